#pragma once
// The AD-USB 3 and AD-USB 4 data-acquisition modules: 8 analog inputs and 2
// outputs of -10..10 V, 8 digital inputs and 8 outputs, reached through the
// vendor's control ("ADUSB3.dll", "ADUSB4.dll": here libraries with the
// control's members, which none ships for this system). The four ports take
// turns, one a step, with 3 ms for the circuit after every call.
//
// Without the control the page shows the driver-missing box instead of
// opening, and a start says so; a module that does not open leaves the run
// without it; an error the control raises is said once a run and the run
// goes on. The AD-USB 4 control has no close: it is freed at the stop,
// which lets the module go, and made again at the next start.
#include "hardware/core/DriverSettings.h"
#include "hardware/core/Io_ports.h"
#include "hardware/core/VendorControl.h"
#include "platform/vendor/ADUSB3/ADUSB.h"

#include <cstdint>
#include <string>

namespace vk {

class TVendorLibrary;

struct TAdUsbEntries {
    adusb::Create_t Create = nullptr;
    adusb::Free_t Free = nullptr;
    adusb::Open_t Open = nullptr;
    adusb::Close_t Close = nullptr; // AD-USB 3 only
    adusb::AnalogGet_t AnalogGet = nullptr;
    adusb::AnalogPut_t AnalogPut = nullptr;
    adusb::DigitalGet_t DigitalGet = nullptr;
    adusb::DigitalPut_t DigitalPut = nullptr;
};

extern bool AdUsb3Loaded, AdUsb4Loaded;
extern TAdUsbEntries AdUsb3, AdUsb4;
TVendorLibrary& AdUsb3Library();
TVendorLibrary& AdUsb4Library();

class TVoltcraftAdUsb;

class TVoltcraft_AD_USBPort : public TIOPort {
public:
    TVoltcraftAdUsb* Owner = nullptr;
};

class TVoltcraft_AD_USB_AInPort : public TVoltcraft_AD_USBPort {
public:
    TVoltcraft_AD_USB_AInPort();
    std::string ClassName() const override { return "TVoltcraft_AD_USB_AInPort"; }
    void MachEsJetzt() override;
};

class TVoltcraft_AD_USB_AOutPort : public TVoltcraft_AD_USBPort {
public:
    TVoltcraft_AD_USB_AOutPort();
    std::string ClassName() const override { return "TVoltcraft_AD_USB_AOutPort"; }
    void MachEsJetzt() override;
};

class TVoltcraft_AD_USB_DinPort : public TVoltcraft_AD_USBPort {
public:
    TVoltcraft_AD_USB_DinPort();
    std::string ClassName() const override { return "TVoltcraft_AD_USB_DinPort"; }
    void MachEsJetzt() override;
};

class TVoltcraft_AD_USB_DoutPort : public TVoltcraft_AD_USBPort {
public:
    TVoltcraft_AD_USB_DoutPort();
    std::string ClassName() const override { return "TVoltcraft_AD_USB_DoutPort"; }
    void MachEsJetzt() override;
};

// The two modules but for their control.
class TVoltcraftAdUsb : public TIOInterface {
public:
    const TSettingsTable& Settings() const override;
    int RunConfigDialog() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    TVendorControl Control;
    bool Opened = false;
    uint8_t NextPort = 0;
    TControlErrors Errors;
    const TAdUsbEntries& Entries;
    // The device number as the control takes it.
    int16_t Device() const { return int16_t(BaseAddress); }

protected:
    TVoltcraftAdUsb(TVendorLibrary& (*library)(), const TAdUsbEntries& entries, const char* name);
};

class TVoltcraft_AD_USB3 : public TVoltcraftAdUsb {
public:
    TVoltcraft_AD_USB3();
    static constexpr const char* kClassName = "TVoltcraft_AD_USB3";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "AD-USB3-"; }
    std::string BiboName() override { return "Voltcraft\rAD-USB 3"; }
    std::string Beschriftung() override { return "Voltcraft AD-USB 3"; }
};

class TVoltcraft_AD_USB4 : public TVoltcraftAdUsb {
public:
    TVoltcraft_AD_USB4();
    static constexpr const char* kClassName = "TVoltcraft_AD_USB4";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "AD-USB4-"; }
    std::string BiboName() override { return "Voltcraft\rAD-USB 4"; }
    std::string Beschriftung() override { return "Voltcraft AD-USB 4"; }
};

} // namespace vk
