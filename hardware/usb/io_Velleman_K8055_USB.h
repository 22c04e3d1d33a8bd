#pragma once
// Velleman K8055 USB experiment board through its board library: two analog
// and five digital inputs, two analog and eight digital outputs, two counters
// with a reset pin each. The card address (0..3, jumpers on the board) is the
// interface's base address.
//
// Each port makes one library call per step and then waits 10 ms (the board's
// pace; the circuit steps on meanwhile). Outputs are sent only when they
// change; the first step of a run sends them all. A missing library leaves the
// interface idle for the run without a message.
#include "hardware/usb/VellemanUsb.h"

#include <cstdint>

namespace vk {

// Milliseconds waited after every device call.
constexpr double kK8055Wait = 10;

class TK8055_AInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_AInPort"; }
    void MachEsJetzt() override;
};

class TK8055_DInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_DInPort"; }
    void MachEsJetzt() override;
};

class TK8055_AOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_AOutPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    uint16_t LastSent[2] = {65535, 65535};
};

class TK8055_DOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_DOutPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    uint16_t LastMask = 65535;
};

class TK8055_CInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_CInPort"; }
    void MachEsJetzt() override;
};

// The counters' reset pins: a counter is reset on the step its pin goes low.
class TK8055_CCPort : public TIOPort {
public:
    std::string ClassName() const override { return "TK8055_CCPort"; }
    void MachEsJetzt() override;
    void SimStart() override;
    bool WasLow[2] = {false, false};
};

class TK8055 : public TVellemanUsbInterface {
public:
    TK8055();
    static constexpr const char* kClassName = "TK8055";
    std::string ClassName() const override { return kClassName; }
    void SimStart() override;
    void SimStop() override;
    const TSettingsTable& Settings() const override;
    std::string Praefix() override { return "UIO"; }
    std::string BiboName() override { return "Velleman K8055\rUSB-Interface"; }
    std::string Beschriftung() override { return "Velleman K8055"; }
};

} // namespace vk
