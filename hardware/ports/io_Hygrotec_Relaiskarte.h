#pragma once
// The HYGROSENS relay card with watchdog on a parallel port: 8 relays on the
// data register, 4 opto inputs for mains voltage in the status register. The
// card keeps its relays only while bit 0 of the control register is pulsed,
// so every output cycle (at least 5 ms apart) writes the relays and pulses
// it for 2 ms through the port's wait.
//
// Without port access the inputs are left as they are: a read that reaches
// no port would show a made-up input state.
#include "hardware/ports/PortIO.h"

namespace vk {

class TWatchdogRelOutPort : public TDOutPort {
public:
    TWatchdogRelOutPort();
    std::string ClassName() const override { return "TWatchdogRelOutPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
    uint32_t LastCycle = 0;
};

class TWatchdogRelInPort : public TDInPort {
public:
    TWatchdogRelInPort();
    std::string ClassName() const override { return "TWatchdogRelInPort"; }
    void MachEsJetzt() override;
    // Whether this run reaches the ports (directly or through the library).
    bool Access = false;
};

class TWatchdogRel : public TTVicInterface {
public:
    TWatchdogRel();
    static constexpr const char* kClassName = "TWatchdogRel";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "Rel-"; }
    std::string BiboName() override;
    std::string Beschriftung() override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    int RequestPortAccess() override;
};

} // namespace vk
