#pragma once
// Two small instruments on a COM port, each with one input port:
// - the Voltcraft AN-80 anemometer (9600 baud, 8N1), which sends 16-character
//   records of its own accord: a speed in one of five units, or a
//   temperature in °C or °F;
// - the Dostmann P500 thermometer (2400 baud, 8N2), asked with "A" once a
//   second while a run is on, which answers with a text line ended by LF.
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/Mm_multi.h"
#include "hardware/serial/SerialInstruments.h"

#include <cstdint>
#include <string_view>

namespace vk {

// What an AN-80 record sets: Quantity 0 none, 1 temperature, 2 speed.
struct TAn80Reading {
    int Quantity = 0;
    Extended Value = 0;
    // Temperature: °C/F flag (5.0 for °C); speed: unit code 0..4.
    Extended Unit = 0;
};

// Decodes a record of exactly 16 characters; false for any other length or
// a value field that is no decimal integer.
bool DecodeAn80(std::string_view record, TAn80Reading& out);

class TAN80Port : public TSerialPort {
public:
    TAN80Port();
    std::string ClassName() const override { return "TAN80Port"; }
    void SimStart() override;
    void MachEsJetzt() override;

private:
    TReceivedText text_;
};

class TAN80 : public TSerialInterface {
public:
    TAN80();
    static constexpr const char* kClassName = "TAN80";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "AN80-"; }
    std::string BiboName() override { return "Voltcraft AN-80\rAnemometer"; }
    std::string Beschriftung() override { return "Voltcraft AN-80"; }
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;
};

constexpr uint32_t kP500RequestMs = 1000;
// A line longer than this without its LF is no answer of the thermometer.
constexpr size_t kP500MaxLine = 80;

class TP500InPort : public TSerialPort {
public:
    TP500InPort();
    std::string ClassName() const override { return "TP500InPort"; }
    void MachEsJetzt() override;
    // Sends the request while a run is on (user-interface thread).
    TMeterWatchdogTimer RequestTimer;
    void ClearLine() { length_ = 0; }

private:
    void Ask();
    char line_[kP500MaxLine];
    size_t length_ = 0;
};

class TP500 : public TSerialInterface {
public:
    TP500();
    static constexpr const char* kClassName = "TP500";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "TMP-"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "TMP"; }
    void SetComDefaults() override;
    void SimStart() override;
    void SimStop() override;
    const TSettingsTable& Settings() const override;

private:
    TP500InPort& InPort() const;
};

} // namespace vk
