#pragma once
// DLP-IO8 module on a COM port: eight channels, each an analog input
// (0..5 V), a digital input or output, or a DS18x20 temperature input, or
// switched off; set per pin through the pin editor. One-character commands,
// binary answers. One channel is served per step: an input is asked in one
// step and its answer taken in a later one (given up after a second), an
// output is written when its level changed. Every output goes out in the
// first step of a run, whatever was sent before.
#include "hardware/serial/IO_srial.h"
#include "hardware/framework/CardSupport.h"

#include <cstdint>
#include <string>

namespace vk {

class TPinEdit;

// Where a channel's settings live in its pin (stored with it).
namespace dlpio8 {
enum Mode : uint8_t { Analog = 0, Digital = 1, Temperature = 2 };
enum Sensor : int32_t { DS1820 = 0, DS18S20 = 1, DS18B20 = 2 };
enum Unit : int32_t { Celsius = 0, Fahrenheit = 1, Kelvin = 2 };
// The mode is kept in TPin::DirectionSelectable, the others in DriverInts.
constexpr int kSensorInt = 1, kUnitInt = 2, kDisabledInt = 3;
} // namespace dlpio8

class TDLP_IO8Port : public TSerialPort {
public:
    std::string ClassName() const override { return "TDLP_IO8Port"; }
    void SimStart() override;
    void MachEsJetzt() override;

    // The request byte of channel 0..7 in mode m; the output byte for a level.
    static char RequestByte(int channel, uint8_t mode);
    static char OutputByte(int channel, bool high);
    // The value of an answer of channel pin p (first two answer bytes).
    static Extended Reading(const TPin& p, const uint8_t* answer);

    uint8_t ChannelIndex = 0; // the channel served in the next step
    TAnswerWait Answer;

private:
    void Next() { ChannelIndex = uint8_t((ChannelIndex + 1) & 7); }
    void WriteLevel(TPin& p, int channel);
    bool sendAllDue_ = false;
};

class TDLP_IO8 : public TSerialInterface {
public:
    TDLP_IO8();
    static constexpr const char* kClassName = "TDLP_IO8";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "DLPIO8-"; }
    std::string BiboName() override { return "DLP-IO8"; }
    std::string Beschriftung() override { return "DLP-IO8"; }
    void SetComDefaults() override;
    void getKonfigData() override;
    void ApplyConfig() override;
    const TSettingsTable& Settings() const override;

    // The pin editor's dialog for the pin it shows: mode, direction, sensor,
    // unit and off, taken into the pin on OK.
    void ConfigurePin(TPinEdit* editor);

    TDLP_IO8Port& Channels() const { return static_cast<TDLP_IO8Port&>(*Ports[0]); }

private:
    void InstallPinHook();
};

} // namespace vk
