#pragma once
// The BMC PC16 and PC20 cards through the PC20 control: 16 analog inputs
// whose range a jumper sets, 2 analog outputs and 32 digital lines in four
// groups of 8, each group an input or an output. The card number (1 and
// up; 0: no card, the interface stays idle), the jumper range and the
// directions go to the control at every start; the lines are read and
// written one by one in every step. A control that cannot be made (its
// library missing) is said at every start, whatever the card number.
#include "hardware/usb/BmcControls.h"

#include <cstdint>

namespace vk {

class TBMC_PC20;

class TBMC_PC20Port : public TIOPort {
public:
    // The control while a run is on with a card, else null.
    void* Karte = nullptr;
};

class TBMC_PC20_AInPort : public TBMC_PC20Port {
public:
    TBMC_PC20_AInPort();
    std::string ClassName() const override { return "TBMC_PC20_AInPort"; }
    void MachEsJetzt() override;
};

class TBMC_PC20_AOutPort : public TBMC_PC20Port {
public:
    TBMC_PC20_AOutPort();
    std::string ClassName() const override { return "TBMC_PC20_AOutPort"; }
    void MachEsJetzt() override;
};

// Lines First .. First + 7, input when created.
class TBMC_PC20_DigitalPort : public TBMC_PC20Port {
public:
    explicit TBMC_PC20_DigitalPort(int first);
    std::string ClassName() const override;
    void MachEsJetzt() override;
    const int First;
};

class TBMC_PC20 : public TIOInterface {
public:
    TBMC_PC20();
    static constexpr const char* kClassName = "TBMC_PC20";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "PC20-"; }
    std::string BiboName() override { return "BMC\rPC16/PC20"; }
    std::string Beschriftung() override { return "BMC-PC16/PC20"; }
    const TSettingsTable& Settings() const override;
    int RunConfigDialog() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;

    TBMC_PC20_DigitalPort& Digital(int group) { return static_cast<TBMC_PC20_DigitalPort&>(*Ports[size_t(2 + group)]); }

    TBmcControl Control;
    int32_t JumperRange = 0;

private:
    void HandPorts(void* control);
};

} // namespace vk
