#pragma once
// The USB SERAI 8/12 converter board: 8 analog inputs of 12 bits (0..4.095 V),
// five digital inputs on ports A and B and an 8-bit Port C that is either an
// input or an output. Its EZ-USB controller has no firmware of its own: every
// start holds the 8051 in reset, loads the firmware into its memory and lets
// it run; a worker thread then reads the converted values and pins out of
// the controller's memory and writes Port C's byte into it, so a step only
// takes what the worker read last.
//
// The firmware is Intel HEX text in "serai812.hex" beside the program (it does
// not ship with it); two of its records are set for Port C's direction
// before each download. Boards are found by the USB ids of the settings
// file (key "USB-ID", by default the controller's own "0547:2131").
#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/Io_ports.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vk {

class TDeviceChannel;

// The firmware as the controller takes it: memory 0..400 and the length to
// load (the highest address written + 1).
struct TSeraiFirmware {
    static constexpr size_t kImageSize = 401;
    std::array<uint8_t, kImageSize> Image{};
    size_t Length = 0;
};

// Reads the board's firmware from Intel HEX text, with record 0's byte 15
// (the value for Port C's output enable) and record 10's bytes 1..2 (the
// address of its Port C store) set for the direction. False, with the
// reason naming the line, for text that is not the board's records: a line
// that is no record, a wrong checksum, a record type other than data and
// end, data outside the image, no end record, or records cut otherwise than
// the board's (ten of 24 bytes at 0x0000, 0x0018 .. 0x00D8, one of 10 bytes
// at 0x00F0, in that order, then the end record).
bool ParseSeraiFirmware(const std::string& text, bool portCOutput, TSeraiFirmware& out, std::string& error);

// What the worker read from the controller in one exchange.
struct TSeraiReading {
    uint8_t Channels[16] = {};
    uint8_t Pins[3] = {}; // ports A, B, C
};

class TSerai812USBAnalogInPort : public TAInPort {
public:
    TSerai812USBAnalogInPort();
    std::string ClassName() const override { return "TSerai812USBAnalogInPort"; }
};

class TSerai812USBPortA : public TIOPort {
public:
    TSerai812USBPortA();
    std::string ClassName() const override { return "TSerai812USBPortA"; }
};

class TSerai812USBPortB : public TIOPort {
public:
    TSerai812USBPortB();
    std::string ClassName() const override { return "TSerai812USBPortB"; }
};

class TSerai812USBPortC : public TIOPort {
public:
    TSerai812USBPortC();
    std::string ClassName() const override { return "TSerai812USBPortC"; }
};

class TSerai812_USB : public TIOInterface {
public:
    TSerai812_USB();
    ~TSerai812_USB() override;
    static constexpr const char* kClassName = "TSerai812_USB";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "SER"; }
    std::string BiboName() override { return "SERAI 8/12 USB"; }
    std::string Beschriftung() override { return "SERAI 8/12 USB"; }

    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;

    // Controller addresses.
    static constexpr uint16_t kCpuControl = 0x7F92; // 1 holds the 8051 in reset
    static constexpr uint16_t kPinStates = 0x7F99;  // ports A, B, C
    static constexpr uint16_t kChannels = 0x0200;
    static constexpr uint16_t kPortCByte = 0x0210;

    int Device() const { return BaseAddress; } // 0 none, 1..9
    // The driver's name of the board: "\\.\ezusb-" and the number from 0.
    std::string DeviceName() const;
    static std::string FirmwarePath();

    bool PortCOutput() const { return portCOutput_; }
    void SetPortCOutput(bool output);
    bool WorkerRunning() const { return worker_.Running(); }

    std::string UsbIds = "0547:2131";

private:
    void Work(TDeviceThread& self);
    bool WriteByte(uint16_t address, uint8_t value);
    bool Read(uint16_t address, uint8_t* data, uint16_t length);

    bool portCOutput_ = false;
    bool running_ = false;
    std::unique_ptr<TDeviceChannel> channel_;
    TSeraiFirmware firmware_;
    TDeviceThread worker_;
    TLatestValue<TSeraiReading> latest_;
    std::atomic<int> portCWanted_{-1};
    std::atomic<bool> lost_{false};
    bool lostSaid_ = false;
    TSeraiReading reading_;
};

} // namespace vk
