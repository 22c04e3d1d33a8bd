#pragma once
// The fischertechnik Intelligent Interface (30402) on a COM port at 9600 8N1,
// alone or with its extension module (16554). Every 20 ms the driver sends
// one command that sets the motors and asks for one analog channel, EX and
// EY in turn; the interface answers with its inputs and the analog value.
//
// Alone: command 197 (asks EX) or 201 (asks EY) and the motor byte; the
// answer is the input byte E1..E8 and the analog word, high byte first. With
// the extension: 198 or 202, both motor bytes; the answer carries E9..E16
// after E1..E8. In a motor byte bit 2(n-1) is motor n "left", the next bit
// motor n "right".
//
// At each poll the answer to the command sent at the poll before is taken
// first, and its analog value goes to the channel that command asked for.
// The answer frames have no marker: a poll that finds part of a frame waiting
// (a byte lost on the line) drops what waits, so the next answer is read from
// its first byte instead of the rest of the run reading shifted frames.
#include "hardware/serial/IO_srial.h"

#include <cstdint>

namespace vk {

constexpr uint32_t kFtPollMs = 20;

class TFT_IntelligentDOutPort : public TSerialPort {
public:
    explicit TFT_IntelligentDOutPort(int firstMotor = 1);
    std::string ClassName() const override { return "TFT_IntelligentDOutPort"; }
    // The motor byte of this port's four motors (a pin above 2.5 sets its bit).
    uint8_t MotorBits();
    // Toggles the command and writes it with the motor byte.
    void MachEsJetzt() override;
    // The command byte last sent; the first command is 201.
    uint8_t Command = 197;
};

class TFT_IntelligentExtensionDOutPort : public TFT_IntelligentDOutPort {
public:
    TFT_IntelligentExtensionDOutPort();
    std::string ClassName() const override { return "TFT_IntelligentExtensionDOutPort"; }
    // Toggles 198/202 and writes the command with both motor bytes.
    void MachEsJetzt() override;
    uint8_t MainMotors = 0;
};

class TFT_IntelligentDInPort : public TSerialPort {
public:
    explicit TFT_IntelligentDInPort(int first = 1);
    std::string ClassName() const override { return "TFT_IntelligentDInPort"; }
    uint16_t AnalogWord = 0;
};

class TFT_IntelligentExtensionDInPort : public TFT_IntelligentDInPort {
public:
    TFT_IntelligentExtensionDInPort();
    std::string ClassName() const override { return "TFT_IntelligentExtensionDInPort"; }
    uint8_t MainInputs = 0;
};

class TFT_IntelligentAInPort : public TSerialPort {
public:
    TFT_IntelligentAInPort();
    std::string ClassName() const override { return "TFT_IntelligentAInPort"; }
    // The word answered to this command: EY for a command that asked for EY
    // (201, 202), EX otherwise.
    void Store(uint16_t word, uint8_t command);
    uint16_t Word = 0;
    uint8_t Command = 0;
};

class TFT_Intelligent : public TSerialInterface {
public:
    TFT_Intelligent();
    static constexpr const char* kClassName = "TFT_Intelligent";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "FTI"; }
    std::string BiboName() override { return "fischertechnik\rInterface 30402"; }
    std::string Beschriftung() override { return "fischertechnik 30402"; }

    void MachEsJetzt() override;
    void SimStart() override;
    void SetComDefaults() override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;

    // Tick count of the last poll (ms); carried over from run to run.
    uint32_t LastPoll = 0;
    // Answers dropped because part of a frame waited.
    int Resyncs = 0;

protected:
    // Bytes of an answer frame.
    virtual int FrameSize() const { return 3; }
    virtual void Decode(const uint8_t* frame);
    virtual TFT_IntelligentDOutPort& Motors();
    TFT_IntelligentAInPort& Analog();
};

class TFT_IntelligentExtension : public TFT_Intelligent {
public:
    TFT_IntelligentExtension();
    static constexpr const char* kClassName = "TFT_IntelligentExtension";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "FTIE"; }
    std::string BiboName() override { return "fischertechnik\r30402 + 16554"; }
    std::string Beschriftung() override { return "fischertechnik 30402 + 16554"; }

protected:
    int FrameSize() const override { return 4; }
    void Decode(const uint8_t* frame) override;
    TFT_IntelligentDOutPort& Motors() override;
};

} // namespace vk
