#pragma once
// MOTECH LPS-300 series dual laboratory power supply on a COM port (2400
// baud, 8N1), with text commands ended by CR. A control port turns changes
// of its 11 output pins into set commands (each followed by the supply's
// pause); a status port asks for the two output voltages and the status
// word in turn. The interface serves one of the two ports per step.
//
// Set values are limited to what the supply can do before they are sent
// (the unlimited pin value is remembered, so an out-of-range pin does not
// send at every step), and numbers go out as plain decimals with a point.
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/SerialInstruments.h"

#include <cstdint>
#include <limits>

namespace vk {

constexpr Extended kLpsMaxVoltage = 30;
constexpr Extended kLpsMaxCurrent = 2.5;
constexpr double kLpsSetWaitMs = 100;
constexpr double kLpsSwitchWaitMs = 80;
constexpr double kLpsQueryWaitMs = 150;
constexpr size_t kLpsMaxLine = 50;

class TMotech_LPS305ControlPort : public TSerialPort {
public:
    TMotech_LPS305ControlPort();
    std::string ClassName() const override { return "TMotech_LPS305ControlPort"; }
    void SimStart() override;
    void MachEsJetzt() override;

    // What was last sent (the pin values before limiting).
    Extended SentV1 = 0, SentV2 = 0, SentI1 = 0, SentI2 = 0;
    int32_t SentOutput = 0, SentTracking = 0, SentDigital = 0, SentBeeper = 0, SentCompensation = 0;

private:
    void Pass();
    void Send(const char* text, size_t length, double waitMs);
    void SendNumber(const char* command, Extended value, Extended max);
};

class TMotech_LPS305StatusPort : public TSerialPort {
public:
    TMotech_LPS305StatusPort();
    std::string ClassName() const override { return "TMotech_LPS305StatusPort"; }
    void MachEsJetzt() override;
    // 0 VOUT1, 1 VOUT2, 2 STATUS; kept from run to run.
    int32_t QueryState = 0;
    bool ReplyPending = false;

private:
    void HandleLine(std::string_view line);
    TReceivedText text_;
};

class TMotech_LPS305 : public TSerialInterface {
public:
    TMotech_LPS305();
    static constexpr const char* kClassName = "TMotech_LPS305";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "LPS"; }
    std::string BiboName() override;
    std::string Beschriftung() override;
    void SetComDefaults() override;
    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    // The port served by the next step (0 control, 1 status).
    int32_t NextPort = 0;
};

} // namespace vk
