#pragma once
// Game controllers as hardware components: the joystick (three axes, four
// buttons) and the game pad (six axes, the direction pad, the button mask).
// The controller number (1-based, 0: none) is kept in the base address. Each
// port polls the controller at most every 25 ms.
#include "hardware/framework/Io_ports.h"

#include <chrono>

namespace vk {

struct TJoystickState;

// What every controller port shares: the number, whether the controller
// answered at the start of the run, and when it was last read.
class TJoystickPortBase {
public:
    bool Inactive = true;
    std::chrono::steady_clock::time_point LastPoll{};

protected:
    void StartPolling(int number);
    // The controller's state when 25 ms have passed since the last poll.
    bool Poll(int number, TJoystickState& s);
};

class TJoystickAInPort : public TAInPort, public TJoystickPortBase {
public:
    TJoystickAInPort();
    std::string ClassName() const override { return "TJoystickAInPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TJoystickDInPort : public TDInPort, public TJoystickPortBase {
public:
    TJoystickDInPort();
    std::string ClassName() const override { return "TJoystickDInPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TGamePadAchsenPort : public TAInPort, public TJoystickPortBase {
public:
    TGamePadAchsenPort();
    std::string ClassName() const override { return "TGamePadAchsenPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TGamePadSteuerPort : public TDInPort, public TJoystickPortBase {
public:
    TGamePadSteuerPort();
    std::string ClassName() const override { return "TGamePadSteuerPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

class TGamePadButtonPort : public TDInPort, public TJoystickPortBase {
public:
    TGamePadButtonPort();
    std::string ClassName() const override { return "TGamePadButtonPort"; }
    void SimStart() override;
    void MachEsJetzt() override;
};

// Settings shared by both: the controller row and the "Joystick#" key.
class TJoystickInterfaceBase : public TIOInterface {
public:
    std::string Praefix() override { return "JS"; }
    void getKonfigData() override;
    void ApplyConfig() override;
    const TSettingsTable& Settings() const override;
};

class TJoystick : public TJoystickInterfaceBase {
public:
    TJoystick();
    static constexpr const char* kClassName = "TJoystick";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "Joystick"; }
    std::string Beschriftung() override { return "Joystick"; }
};

class TGamePad : public TJoystickInterfaceBase {
public:
    TGamePad();
    static constexpr const char* kClassName = "TGamePad";
    std::string ClassName() const override { return kClassName; }
    std::string BiboName() override { return "GamePad"; }
    std::string Beschriftung() override { return "GamePad"; }
};

} // namespace vk
