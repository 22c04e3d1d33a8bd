#pragma once
// The HYGROSENS sensor systems that send ASCII lines at 4800 baud over a
// serial port (or its USB twin): the temperature system with up to 64
// addressed sensors, the combined humidity and temperature sensor and the
// weather station. They only listen: every step reads what arrived, gathers
// it into lines ended by a carriage return and interprets at most one line.
//
// The temperature system binds a sensor to a pin the first time the sensor
// reports, by naming the pin "#" and the sensor's 12-character identifier;
// the name is stored with the project, so a sensor keeps its pin from run to
// run. Lines are read by their fixed positions as far as they go: a short
// hexadecimal field counts its missing leading digits as 0.
#include "hardware/serial/IO_srial.h"

#include <string>
#include <string_view>

namespace vk {

// The hexadecimal field of len characters at pos (0-based) as far as the
// line holds it, right-aligned; other characters count as 0.
uint32_t HexField(std::string_view line, size_t pos, size_t len);

class THT_Temp16AInPort : public TSerialPort {
public:
    THT_Temp16AInPort();
    std::string ClassName() const override { return "THT_Temp16AInPort"; }
    void SimStart() override;
    // Reads what arrived; interprets the first complete line.
    void MachEsJetzt() override;
    virtual void ParseLine(std::string_view line);
    // Adds "Sensor k" pins or frees pins from the end (with their bindings).
    void SetPinCount(int n);

    std::string LineBuffer;
    int32_t CurrentSensor = -1;
};

class THT_Temp16 : public TSerialInterface {
public:
    THT_Temp16();
    static constexpr const char* kClassName = "THT_Temp16";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "Tmp"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "HYGROSENS Temp."; }
    // No port yet; 4800 baud 8N1, not in meter mode.
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
    THT_Temp16AInPort& Sensors() const { return static_cast<THT_Temp16AInPort&>(*Ports[0]); }

    // The channel count on the page (1 .. 64).
    int32_t ChannelCount = 20;
};

class THT_FeuchteAInPort : public THT_Temp16AInPort {
public:
    THT_FeuchteAInPort();
    std::string ClassName() const override { return "THT_FeuchteAInPort"; }
    void ParseLine(std::string_view line) override;
};

class THT_Feuchte : public THT_Temp16 {
public:
    THT_Feuchte();
    static constexpr const char* kClassName = "THT_Feuchte";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "HTF"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return "HTF"; }
    const TSettingsTable& Settings() const override;
    void getKonfigData() override;
    void ApplyConfig() override;
};

class THT_WetterAInPort : public THT_Temp16AInPort {
public:
    THT_WetterAInPort();
    std::string ClassName() const override { return "THT_WetterAInPort"; }
    void ParseLine(std::string_view line) override;
};

class THT_Wetter : public TSerialInterface {
public:
    THT_Wetter();
    static constexpr const char* kClassName = "THT_Wetter";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "HSW"; }
    std::string BiboName() override;
    std::string Beschriftung() override { return Name; }
    void SetComDefaults() override;
    const TSettingsTable& Settings() const override;
};

} // namespace vk
