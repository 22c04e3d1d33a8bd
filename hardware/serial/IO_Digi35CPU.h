#pragma once
// Voltcraft DIGI 35 CPU laboratory power supply on a COM port (9600 baud,
// 8N1, no flow control): voltage, current limit and keyboard lock are sent
// as short text commands whenever their pins change, every one once at the
// start of a run; the end of a run gives the keyboard back.
//
// Commands: "V" + volts in 0.1 V and "C" + amperes in 0.01 A, at least
// three digits, each ended by CR LF; "E" CR enables the keyboard, "L" CR
// locks it. Values are limited to 0..35 V and 0..2.5 A before sending.
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/SerialInstruments.h"

#include <cstdint>

namespace vk {

constexpr Extended kDigi35MaxVoltage = 35;
constexpr Extended kDigi35MaxCurrent = 2.5;
constexpr double kDigi35WaitMs = 75;

// x × 10 rounded to the nearest integer (halves to even), at least three
// digits ("005"); the length written to out (at least 24 characters).
size_t Digi35Number(Extended x, char* out);

class TVoltcraft_Digi35CPUStatusPort : public TSerialPort {
public:
    TVoltcraft_Digi35CPUStatusPort();
    std::string ClassName() const override { return "TVoltcraft_Digi35CPUStatusPort"; }
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    // The pin values last sent, before limiting, and the keyboard state.
    Extended SentVoltage = 0;
    Extended SentCurrent = 0;
    int32_t SentEnable = 0;

private:
    void Pass();
    void Send(const char* text, size_t length);
};

class TVoltcraft_Digi35CPU : public TSerialInterface {
public:
    TVoltcraft_Digi35CPU();
    static constexpr const char* kClassName = "TVoltcraft_Digi35CPU";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "PS"; }
    std::string BiboName() override { return "Voltcraft\rDIGI 35 CPU"; }
    std::string Beschriftung() override { return "DIGI 35"; }
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;
};

} // namespace vk
