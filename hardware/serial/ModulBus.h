#pragma once
// Four small modules of one bus family, each on its own COM port with byte
// commands: AD210 (two 10-bit analog inputs and a PWM output, asked in a
// cycle), WR64 (eight relays by device and group), RD30 (30 inputs that
// report their changes) and the relay interface (eight relays by device).
// Nothing here waits in a step: start-up pauses and answers are spread over
// steps on the program clock.
#include "hardware/serial/IO_srial.h"

#include <cstdint>
#include <string>

namespace vk {

class TAD210AInPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TAD210AInPort"; }
};
class TAD210DigitalPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TAD210DigitalPort"; }
};
class TWR64DigitalPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TWR64DigitalPort"; }
};
class TRD30DigitalPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TRD30DigitalPort"; }
};
class TRelIntDigitalPort : public TSerialPort {
public:
    std::string ClassName() const override { return "TRelIntDigitalPort"; }
};

class TAD210 : public TSerialInterface {
public:
    TAD210();
    static constexpr const char* kClassName = "TAD210";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "AD210-"; }
    std::string BiboName() override { return "AD210"; }
    std::string Beschriftung() override { return "AD210"; }
    void SetComDefaults() override;
    void SimStart() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;

    // The module's settle time after the port opens, and how long a reply
    // may take before the cycle goes on without it.
    static constexpr uint32_t kSettleMs = 500, kReplyTimeoutMs = 1000;
    // The PWM byte for a pin value: 0..255, halves to even, not a number 0.
    static uint8_t PwmByte(Extended v);

    int32_t RequestDelay = 0; // ms between requests
    char Command = '@';
    bool AwaitingReply = false;
    std::string Reply;
    uint32_t LastSend = 0;

private:
    uint32_t started_ = 0;
    bool settled_ = false;
};

// The two relay modules: a relay byte sent whenever it changes, and at the
// first step of every run.
class TRelayByteModule : public TSerialInterface {
public:
    void SimStart() override;
    void MachEsJetzt() override;
    int32_t Device = 1;
    uint8_t LastByte = 0;

protected:
    virtual std::string Frame(uint8_t relays) const = 0;
    bool sendDue_ = true;
};

class TWR64 : public TRelayByteModule {
public:
    TWR64();
    static constexpr const char* kClassName = "TWR64";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "WR64-"; }
    std::string BiboName() override { return "WR64"; }
    std::string Beschriftung() override { return "WR64"; }
    void SetComDefaults() override;
    void SimStart() override;
    const TSettingsTable& Settings() const override;
    int32_t Group = 1;

protected:
    std::string Frame(uint8_t relays) const override;
};

class TRelInt : public TRelayByteModule {
public:
    TRelInt();
    static constexpr const char* kClassName = "TRelInt";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "RelInt-"; }
    std::string BiboName() override { return "Rel. Interface"; }
    std::string Beschriftung() override { return "Rel. Interface"; }
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;

protected:
    std::string Frame(uint8_t relays) const override;
};

class TRD30 : public TSerialInterface {
public:
    TRD30();
    static constexpr const char* kClassName = "TRD30";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "RD30-"; }
    std::string BiboName() override { return "RD30"; }
    std::string Beschriftung() override { return "RD30"; }
    void SetComDefaults() override;
    void SimStart() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;

    // After the port opens: a pause, the request for all inputs, and up to a
    // second for the four bytes of their mask.
    static constexpr uint32_t kPauseMs = 100, kMaskWaitMs = 1000;
    // A change byte: bit 7 switches input (bits 0..4) on, else bit 6 off.
    void Apply(uint8_t change);

private:
    enum class Phase { Pause, AwaitMask, Changes } phase_ = Phase::Changes;
    uint32_t phaseStart_ = 0;
};

} // namespace vk
