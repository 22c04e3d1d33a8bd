#pragma once
// TCTEC's FTDI modules: the Super-4 relay module (four relays on the chip's
// bit-bang pins) and the TOP16 I/O module, one channel of it per component,
// spoken to in short ASCII commands ending in a carriage return.
//
// Several TOP16 components may use channels of one module: the first to
// start opens it and owns the handle (closing it at its stop); the others
// use that handle, and each module has at most one request outstanding.
// Answers are collected as they arrive; one that is not complete 150 ms after
// its request is given up (its pins keep their values, an unacknowledged PWM
// value is sent again); the receive queue is emptied before every request,
// so that a late answer is not taken for the next one.
//
// Both send their outputs at the first exchange of every run, whatever was
// sent in an earlier run: a module may have been switched off in between.
#include "hardware/usb/io_FTDI_D2XX.h"

#include <cstdint>

namespace vk {

class TSuper4Rel_Port : public TFTDIPort {
public:
    std::string ClassName() const override { return "TSuper4Rel_Port"; }
};

class TSuper4Rel : public TFTDIDevice {
public:
    TSuper4Rel();
    static constexpr const char* kClassName = "TSuper4Rel";
    std::string ClassName() const override { return kClassName; }
    void MachEsJetzt() override;
    void SimStart() override;
    std::string Praefix() override { return "SUP4"; }
    std::string BiboName() override { return "Super-4"; }
    std::string Beschriftung() override { return "Super-4"; }

    // The byte last written (a relay on clears its bit; bits 4-7 stay set).
    uint8_t LastByte = 0;
    // Milliseconds between writes: 1000 before the first one of a run, then 5.
    uint32_t Interval = 1000;

private:
    bool firstWrite_ = true;
};

class TTop16_Port : public TFTDIPort {
public:
    std::string ClassName() const override { return "TTop16_Port"; }
};

class TTop16 : public TFTDIDevice {
public:
    enum TMode : int32_t { DigitalIn = 0, DigitalOut = 1, AnalogIn = 2, PwmOut = 3, CounterIn = 4 };

    TTop16();
    ~TTop16() override;
    static constexpr const char* kClassName = "TTop16";
    std::string ClassName() const override { return kClassName; }
    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void ApplyConfig() override;
    void readFromStream(TStream& s, TReader& r) override;
    const TSettingsTable& Settings() const override;
    std::string Praefix() override { return "TOP-"; }
    std::string BiboName() override { return "Top16"; }
    std::string Beschriftung() override { return "Top16"; }

    // The port's pins for a mode and the current channel.
    void BuildPins(int32_t mode);

    int32_t Mode = DigitalIn;
    int32_t Channel = 1;
    uint32_t Interval = 200;
    // Kept from run to run; only the RESET pin clears it.
    uint32_t CounterTotal = 0;
    bool CounterReset = false;
    // This interface opened the module and closes it at its stop.
    bool OwnsHandle() const { return ownsHandle_; }
    bool Pending() const { return pending_; }

private:
    void SendRequest();
    void ReadAnswer();
    void Answered();
    void LeavePending();
    bool SameModulePending() const;

    bool ownsHandle_ = false;
    bool pending_ = false;
    int64_t requestStamp_ = 0;
    uint8_t answer_[8] = {};
    uint32_t answerLen_ = 0;
    // What the module last confirmed or was sent; -1: nothing yet this run.
    int32_t lastDout_ = -1;
    int32_t lastPwm_ = -1;
    int32_t pwmSent_ = -1;
    bool resetHigh_ = false;
};

} // namespace vk
