#pragma once
// The KALO12 module's channel configuration as the host keeps it: twelve pins
// B0..B5 and C0..C5 and four channels that compare two C inputs, each with a
// mode, a name, limits, an alarm and a linear sensor scaling. The same
// configuration serves the serial and the network module, the ".KALO12"
// files and the interfaces' stream data.
//
// Typed values through the project's filer: a channel record is twelve
// values; the configuration block writes the four difference channels first
// (index -1), then B0..C5. Blocks of the old layout (twelve records, first
// index 0) read as well.
//
// Also here: the module's upload records and data request, the parsing of
// its 226-character answer and the decoding of its value texts.
#include "platform/Clock.h"
#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vk {

class TReader;
class TWriter;

constexpr int kKalo12Channels = 16;
constexpr int kKalo12RecordSize = 21;
constexpr int kKalo12AnswerSize = 226;

enum TKalo12Mode : uint8_t { kmDisabled = 0, kmDs18b20 = 1, kmInput = 2, kmOutput = 3, kmAlarm = 4, kmAdc = 5 };

// The mode's name in the form language (0 German, else English).
const char* Kalo12ModeName(int mode, int language);

struct TChannelData {
    explicit TChannelData(int index = 0);

    int32_t Index = 0;
    uint8_t Mode = kmDisabled;
    std::string Name;
    double HighLimit = 22.0;
    double LowLimit = 0.0;
    uint8_t AlarmCondition = 0; // 0..15 high, 16..31 low, 32..47 high or low
    uint8_t AlarmMode = 0;      // 0 normal, 1 blink
    float Factor = 1.0f;
    float Offset = 0.0f;
    std::string Unit;
    uint8_t VrefSource = 2; // 0 external, 1 internal 1.1 V, 2 VCC
    int32_t Vref = 5000;    // mV
    std::string ValueText;  // the module's last value (not stored)

    std::string DefaultName() const;
    std::string DefaultUnit() const;
    double DefaultHighLimit() const;
    double DefaultLowLimit() const;
    // Between the user's unit and the sensor's (degrees Celsius, volts). A
    // factor of 0 has no inverse: it counts as 1 (and reads as 1 from a block).
    double ToSensorValue(double x) const;
    double FromSensorValue(double x) const;
    // What the module compares its readings with: sixteenths of a degree,
    // 10-bit steps of the reference, 0 for the other modes.
    int32_t RawValue(double x) const;
    int16_t RawLimit(double x) const;
    // The mode's defaults: name, limits, factor 1, offset 0, unit.
    void ResetToModeDefaults();

    void WriteChannel(TWriter& w, int32_t indexValue) const;
    void ReadChannel(TReader& r);
};

class TKalo12Config {
public:
    TKalo12Config();

    std::array<TChannelData, kKalo12Channels> Channels;
    uint8_t ErrorFlag = 0;

    void WriteConfig(TWriter& w) const;
    // Throws StreamError on a damaged block; the configuration is unchanged then.
    void ReadConfig(TReader& r);
    void Assign(const TKalo12Config& source);
    void DeriveDiffChannels();

    static std::string ToDeviceText(const std::string& utf8);
    static std::string FromDeviceText(const std::string& bytes);

    // The 16 value texts of an answer, found by their separators.
    void ParseValues(const std::string& answer);
};

bool ChannelsEqual(const TChannelData& a, const TChannelData& b);

// The number of a value text: ON/EIN 5, OFF/AUS 0, a text with ERR 1E12.
Extended DecodeKalo12Value(const std::string& text);

using TKalo12Record = std::array<uint8_t, kKalo12RecordSize>;
// The upload records in their order (25, 26 when permanent): language as the
// module shows its texts, now the host's local time.
std::vector<TKalo12Record> BuildKalo12Upload(TKalo12Config& config, bool permanent, int language, TDateTime now);
// "B", twelve of '1', '0' or 'x', eight '-'.
std::string Kalo12Request(const char states[12]);
// An answer the interfaces take: 226 characters, CR at 225 (from 1).
bool Kalo12AnswerAccepted(const std::string& answer);

// ".KALO12" files. The serial form keeps the COM number, the network form
// the module's address and port after the configuration.
struct TKalo12File {
    TKalo12Config Config;
    bool Network = false;
    int32_t ComNumber = 3;
    int32_t Language = 0;
    int32_t MemorySel = 0;
    std::optional<std::string> Address;
    std::optional<std::string> Port;
};
// Written beside the file and renamed over it. Throws std::runtime_error.
void SaveKalo12File(const std::string& path, const TKalo12File& file);
// Throws std::runtime_error naming the file when it cannot be read or ends
// inside the configuration; missing settings after it keep their defaults.
TKalo12File LoadKalo12File(const std::string& path, bool network);

} // namespace vk
