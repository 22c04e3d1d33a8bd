#pragma once
// Velleman K8061 USB interface board through its board library: eight analog
// and eight digital inputs, eight analog and eight digital outputs and a
// pulse-width output. The card address (0..7, jumpers on the board) is the
// interface's base address and goes with every library call.
//
// Each port makes one library call per step and then waits 2 ms (the circuit
// steps on meanwhile). Outputs are sent only when they change; the first step
// of a run sends them all. The library is loaded at the start of every run and
// freed at its end; a missing library leaves the interface idle for the run
// without a message.
#include "hardware/usb/VellemanUsb.h"

#include <cstdint>

namespace vk {

// Milliseconds waited after a device call.
constexpr double kK8061Wait = 2;

class TK8061_AInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8061_AInPort"; }
    void MachEsJetzt() override;
};

class TK8061_DInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8061_DInPort"; }
    void MachEsJetzt() override;
};

// Each pin's last raw value sent is kept in its SentValue.
class TK8061_AOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8061_AOutPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
};

class TK8061_DOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8061_DOutPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    uint16_t LastMask = 65535;
};

class TK8061_PWMPort : public TIOPort {
public:
    TK8061_PWMPort();
    std::string ClassName() const override { return "TK8061_PWMPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
};

class TK8061 : public TVellemanUsbInterface {
public:
    TK8061();
    static constexpr const char* kClassName = "TK8061";
    std::string ClassName() const override { return kClassName; }
    void SimStart() override;
    void SimStop() override;
    const TSettingsTable& Settings() const override;
    std::string Praefix() override { return "K8061-"; }
    std::string BiboName() override { return "Velleman K8061\rUSB-Interface"; }
    std::string Beschriftung() override { return "Velleman K8061"; }
};

} // namespace vk
