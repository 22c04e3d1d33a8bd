#pragma once
// The BMC analog modules through their controls: the meM-ADfo (16 analog
// inputs, one analog output, 8 relays, 8 opto-isolated inputs; "MEMADFO")
// and the meM-ADDA and its USB twin USB-AD12 (16 analog inputs, one analog
// output, 4 digital inputs, 4 digital outputs; "MEMADDA"). The controls have
// the same members. The module number is the device number, edited as four
// hex digits; the ports do not need it.
//
// The analog output is held to -5..+5 V and written only when it changes;
// the relays and digital outputs go out as one mask when a pin changes.
// Every output goes to the module in the first step of a run.
//
// The calls run on the library's worker (see BmcControls.h): an input
// reaches its pins in the step after its exchange.
#include "hardware/usb/BmcControls.h"

#include <cstdint>

namespace vk {

class TBmcAnalogModule;

// A port of one of these modules: it reaches the control through its module.
// What its step hands over and what the exchange read are the worker's while
// the module is busy.
class TBmcAnalogPort : public TBmcPort {
public:
    TBmcAnalogModule* Module = nullptr;

protected:
    const TMemAdEntries& Api() const;
    // Whether the module may be called in this step.
    bool Live() const;
};

class TBMCMEMADFO_Relais : public TBmcAnalogPort {
public:
    TBMCMEMADFO_Relais();
    std::string ClassName() const override { return "TBMCMEMADFO_Relais"; }
    void MachEsJetzt() override;
    void Call(void* control) override;
    void SimStart() override;
    int32_t Shadow = -1;

private:
    int32_t write_ = 0;
};

// The digital inputs: 8 of the meM-ADfo's opto inputs, 4 of the meM-ADDA's.
class TBmcDigitalInPort : public TBmcAnalogPort {
public:
    void MachEsJetzt() override;
    void Call(void* control) override;
    void SimStart() override;

protected:
    explicit TBmcDigitalInPort(uint16_t mask) : mask_(mask) {}

private:
    const uint16_t mask_;
    bool read_ = false;
    int32_t value_ = 0;
};

class TBMCMEMADFO_Opto : public TBmcDigitalInPort {
public:
    TBMCMEMADFO_Opto();
    std::string ClassName() const override { return "TBMCMEMADFO_Opto"; }
};

class TBMCMEMADDA_AIN : public TBmcAnalogPort {
public:
    TBMCMEMADDA_AIN();
    std::string ClassName() const override { return "TBMCMEMADDA_AIN"; }
    void MachEsJetzt() override;
    void Call(void* control) override;
    void SimStart() override;

private:
    bool read_ = false;
    float values_[16] = {};
};

class TBMCMEMADDA_AOUT : public TBmcAnalogPort {
public:
    TBMCMEMADDA_AOUT();
    std::string ClassName() const override { return "TBMCMEMADDA_AOUT"; }
    void MachEsJetzt() override;
    void Call(void* control) override;
    void SimStart() override;
    Extended LastValue = -99;

private:
    float write_ = 0;
};

class TBMCMEMADDA_DIN : public TBmcDigitalInPort {
public:
    TBMCMEMADDA_DIN();
    std::string ClassName() const override { return "TBMCMEMADDA_DIN"; }
};

class TBMCMEMADDA_DOUT : public TBMCMEMADFO_Relais {
public:
    TBMCMEMADDA_DOUT();
    std::string ClassName() const override { return "TBMCMEMADDA_DOUT"; }
};

// What the three modules share: the control of their library and the
// device-number page.
class TBmcAnalogModule : public TBmcModule {
public:
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    // The ports need no device number.
    void CopyAddressToPorts() override {}

    const TMemAdEntries& Api;
    const bool& ApiLoaded;

protected:
    TBmcAnalogModule(TVendorLibrary& (*library)(), TLibraryWorker& (*worker)(), TMemAdEntries& api,
                     const bool& loaded);
    template <class P> void AddPort()
    {
        auto p = std::make_unique<P>();
        p->Module = this;
        Ports.push_back(std::move(p));
    }
    void SetDisableErrors() override;
    void SetCardId(int32_t card) override;
    void Service() override;
};

class TBMCMEMADFO : public TBmcAnalogModule {
public:
    TBMCMEMADFO();
    static constexpr const char* kClassName = "TBMCMEMADFO";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "meM-ADfo-"; }
    std::string BiboName() override { return "BMC\rmeM-ADfo"; }
    std::string Beschriftung() override { return "BMC meM-ADfo"; }
};

class TBMCMEMADDA : public TBmcAnalogModule {
public:
    TBMCMEMADDA();
    static constexpr const char* kClassName = "TBMCMEMADDA";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "meM-ADDA-"; }
    std::string BiboName() override { return "BMC\rmeM-ADDA"; }
    std::string Beschriftung() override { return "BMC meM-ADDA"; }
};

class TBMC_USB_AD12 : public TBMCMEMADDA {
public:
    TBMC_USB_AD12();
    static constexpr const char* kClassName = "TBMC_USB_AD12";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "USB-AD12-"; }
    std::string BiboName() override { return "BMC\rUSB-AD12"; }
    std::string Beschriftung() override { return "BMC USB-AD12"; }
};

} // namespace vk
