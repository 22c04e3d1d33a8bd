#pragma once
// The CompuLAB USB board: 8 digital outputs, 8 digital inputs and 3 analog
// inputs of 0..5 V (10 bits). Either group of four digital inputs can be
// read as analog lines instead; the board's multiplexer then cycles through
// the analog inputs and those groups, one selection a step.
//
// The board is reached through its own device driver ("\\.\CompuLABusb_n":
// a register write and an exchange of outputs for an 8-byte reply). That
// driver exists only for Windows, so on this system a run says once that the
// board cannot be reached; projects holding it load, edit and save as usual.
#include "hardware/framework/Io_ports.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vk {

class TDeviceChannel;

class TCompulabUSBAnalogInPort : public TAInPort {
public:
    TCompulabUSBAnalogInPort();
    std::string ClassName() const override { return "TCompulabUSBAnalogInPort"; }
};

class TCompulab_USB : public TIOInterface {
public:
    TCompulab_USB();
    ~TCompulab_USB() override;
    static constexpr const char* kClassName = "TCompulab_USB";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "CLAB"; }
    std::string BiboName() override { return "CompuLAB USB"; }
    std::string Beschriftung() override { return "CompuLAB USB"; }

    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    // The multiplexer's selections (register 0x34).
    static constexpr uint8_t kMuxAnalog = 0x80, kMuxLow = 0x00, kMuxHigh = 0x40;
    static constexpr uint8_t kMuxRegister = 0x34;

    int Device() const { return BaseAddress; } // 0 none, 1..9
    // The driver's name of the device: "\\.\CompuLABusb_" and the number from 0.
    std::string DeviceName() const;
    void WriteRegister(uint8_t reg, uint8_t value);

    bool AnalogLow = false;  // DI0..DI3 read as analog lines
    bool AnalogHigh = false; // DI4..DI7
    uint8_t MuxState = kMuxAnalog;

private:
    bool Exchange(uint8_t outputs, uint8_t reply[8]);
    void Lost();
    std::unique_ptr<TDeviceChannel> channel_;
    bool running_ = false;
};

} // namespace vk
