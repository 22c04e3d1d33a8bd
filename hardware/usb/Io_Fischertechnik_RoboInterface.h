#pragma once
// The fischertechnik ROBO Interface (93293) with up to three extension
// modules, through the library of DLL_Fischertechnik_RoboInterface.h. The
// library exchanges a transfer area with the interface in the background;
// during a run the ports only copy bytes between the area and the pins, and
// no step calls the library.
//
// Layout used: 0..3 digital inputs (E1..E32), 14 IR control, 16..47 sixteen
// analog words, 48..59 six timer words, 64..67 digital outputs (O1..O32),
// 80..111 PWM levels 0..7 of outputs 1..32. Words are low byte first and are
// read whole, so a word the library is writing is never seen half new.
//
// The device number (the base address) picks the n-th interface the library
// finds; 0 is none, and nothing is opened then, nor for a number beyond those found.
#include "hardware/framework/Io_ports.h"

#include <cstdint>

namespace vk {

class TRoboInterfacePort : public TIOPort {
public:
    std::string ClassName() const override { return "TRoboInterfacePort"; }
    uint8_t* Area = nullptr;
    uint8_t Offset = 0;
};

class TRoboInterfaceDINPort : public TRoboInterfacePort {
public:
    TRoboInterfaceDINPort(int module);
    std::string ClassName() const override { return "TRoboInterfaceDINPort"; }
    void MachEsJetzt() override;
};

class TRoboInterfaceDOUTPort : public TRoboInterfacePort {
public:
    TRoboInterfaceDOUTPort(int module);
    std::string ClassName() const override { return "TRoboInterfaceDOUTPort"; }
    void MachEsJetzt() override;
};

class TRoboInterfaceAINPort : public TRoboInterfacePort {
public:
    TRoboInterfaceAINPort();
    std::string ClassName() const override { return "TRoboInterfaceAINPort"; }
    void MachEsJetzt() override;
};

class TRoboInterfaceRFPort : public TRoboInterfacePort {
public:
    TRoboInterfaceRFPort();
    std::string ClassName() const override { return "TRoboInterfaceRFPort"; }
    void MachEsJetzt() override;
};

class TRoboInterfacePWMPort : public TRoboInterfacePort {
public:
    TRoboInterfacePWMPort();
    std::string ClassName() const override { return "TRoboInterfacePWMPort"; }
    void MachEsJetzt() override;
};

class TRoboInterfaceTimerPort : public TRoboInterfacePort {
public:
    TRoboInterfaceTimerPort();
    std::string ClassName() const override { return "TRoboInterfaceTimerPort"; }
    void MachEsJetzt() override;
};

// The 16-bit word at offset of the area (low byte first), read whole.
uint16_t RoboWord(const uint8_t* area, int offset);
// The PWM level 0..7 of a pin value in percent (clamped, ties to even).
uint8_t RoboPwmLevel(Extended percent);

class TRoboInterface : public TIOInterface {
public:
    TRoboInterface();
    static constexpr const char* kClassName = "TRoboInterface";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "ROBO Interface-"; }
    std::string BiboName() override { return "fischertechnik\rROBO Interface"; }
    std::string Beschriftung() override { return "ROBO Interface (93293)"; }

    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    int RunConfigDialog() override;
    void CopyAddressToPorts() override;
    const TSettingsTable& Settings() const override;

    // Loads the library; says so once when it is missing.
    bool CheckLibrary();
    int DeviceNumber() const { return BaseAddress & 0xFF; }

    void* Handle = nullptr;
    uint8_t* Area = nullptr;
    bool Opened = false;
};

} // namespace vk
