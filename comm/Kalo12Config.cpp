/*
 * Keeps the KALO12 configuration of sixteen channels: twelve measured channels (B0 to B5 at 0 to
 * 5, C0 to C5 at 6 to 11) and four difference channels at 12 to 15 derived from pairs of C
 * channels. WriteConfig and ReadConfig give its stream form, which Assign and the file functions
 * also use. BuildKalo12Upload turns it into the module's lettered records. ParseValues and
 * DecodeKalo12Value read measured values from an answer. Texts sent to the module go through
 * ToDeviceText, which maps unit signs to single codes.
 */
#include "comm/Kalo12Config.h"

#include "core/Publics.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vk {

namespace {

struct TModeRow {
    const char* De;
    const char* En;
    const char* Suffix;
};
const TModeRow kModes[6] = {
    {"Deaktiviert", "Disabled", "-DIS"},
    {"DS18B20 Temp.-Sensor", "DS18B20 temp. sensor", "-TMP"},
    {"Digitaleingang", "Digital input", "-INP"},
    {"Digitalausgang", "Digital output", "-OUT"},
    {"Alarmausgang", "Alarm output", "-ALM"},
    {"ADC Sensoreingang", "ADC sensor input", "-ADC"},
};

// Nearest integer, halves to the even neighbour, kept inside 32 bits.
int64_t RoundEven(double x)
{
    if (std::isnan(x))
        return 0;
    // The clamp keeps the conversion defined, so 1e12, for example, becomes 2147483647.
    x = std::clamp(x, -2147483648.0, 2147483647.0);
    return int64_t(std::nearbyint(x));
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains from is not
    // replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

void Put16(TKalo12Record& r, int at, int32_t v)
{
    // Low byte first: 0x1234 gives 0x34, 0x12; -1 gives 0xFF, 0xFF.
    r[size_t(at)] = uint8_t(v & 0xFF);
    r[size_t(at + 1)] = uint8_t((v >> 8) & 0xFF);
}

void PutFloat(TKalo12Record& r, int at, float v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4); // little-endian IEEE 754 single on every host we build for
    for (int i = 0; i < 4; ++i)
        r[size_t(at + i)] = b[i];
}

// A text for a field of the module: its codes, cut to the field's width.
std::string DeviceField(const std::string& utf8, size_t width)
{
    std::string s = TKalo12Config::ToDeviceText(utf8);
    if (s.size() > width)
        s.resize(width);
    return s;
}

} // namespace

const char* Kalo12ModeName(int mode, int language)
{
    if (mode < 0 || mode > 5)
        return "";
    // Language 0 gives the German text; any other value gives the English one.
    return language == 0 ? kModes[mode].De : kModes[mode].En;
}

// ---- channel ---------------------------------------------------------------------------

TChannelData::TChannelData(int index) : Index(index)
{
    Name = DefaultName();
    Unit = DefaultUnit();
}

// Example: index 7 in mode 2 gives "C1-INP". Indexes 12 to 15 give their pair name whatever the
// mode, and a mode above 5 gives the "-DIS" suffix.
std::string TChannelData::DefaultName() const
{
    static const char* diff[4] = {"C0-C1 ", "C0-C2 ", "C0-C3 ", "C4-C5 "};
    if (Index >= 12 && Index <= 15)
        return diff[Index - 12];
    const char letter = Index < 6 ? 'B' : 'C';
    const int number = Index < 6 ? Index : Index - 6;
    return std::string(1, letter) + std::to_string(number) + kModes[Mode <= 5 ? Mode : 0].Suffix;
}

std::string TChannelData::DefaultUnit() const
{
    if (Mode == kmDs18b20)
        return "°";
    if (Mode == kmAdc)
        return "V";
    return {};
}

double TChannelData::DefaultHighLimit() const
{
    if (Mode == kmDs18b20)
        return 90;
    if (Mode == kmAdc)
        return 4;
    return 10;
}

double TChannelData::DefaultLowLimit() const { return Mode == kmDs18b20 ? 2 : 1; }

// The inverse of FromSensorValue, with a factor of 0 taken as 1. With factor 2 and offset 1, a
// shown 9 becomes a sensor value of 4.
double TChannelData::ToSensorValue(double x) const
{
    const long double f = Factor == 0.0f ? 1.0L : (long double)Factor;
    return double(((long double)x - (long double)Offset) / f);
}

double TChannelData::FromSensorValue(double x) const { return x * double(Factor) + double(Offset); }

// DS18B20 values count sixteenths of a degree, so 25.5 gives 408. ADC values scale Vref (in mV) to
// 1023, so 2.5 with Vref 5000 gives 511.5, which rounds to 512. Other modes give 0.
int32_t TChannelData::RawValue(double x) const
{
    if (Mode == kmDs18b20)
        return int32_t(RoundEven(ToSensorValue(x) * 16));
    if (Mode == kmAdc) {
        if (Vref <= 0)
            return 0;
        return int32_t(RoundEven(ToSensorValue(x) / (double(Vref) / 1000) * 1023));
    }
    return 0;
}

int16_t TChannelData::RawLimit(double x) const
{
    // ADC limits saturate too: a wrapped word would turn a high limit into a low one.
    return int16_t(std::clamp<int32_t>(RawValue(x), -32768, 32767));
}

void TChannelData::ResetToModeDefaults()
{
    Name = DefaultName();
    HighLimit = DefaultHighLimit();
    LowLimit = DefaultLowLimit();
    Factor = 1;
    Offset = 0;
    Unit = DefaultUnit();
}

void TChannelData::WriteChannel(TWriter& w, int32_t indexValue) const
{
    // indexValue is written in place of Index, and the field order here must match ReadChannel.
    w.WriteInteger(indexValue);
    w.WriteInteger(Mode);
    w.WriteString(Name);
    w.WriteFloat(HighLimit);
    w.WriteFloat(LowLimit);
    w.WriteInteger(AlarmCondition);
    w.WriteInteger(AlarmMode);
    w.WriteFloat(Factor);
    w.WriteFloat(Offset);
    w.WriteString(Unit);
    w.WriteInteger(VrefSource);
    w.WriteInteger(Vref);
}

void TChannelData::ReadChannel(TReader& r)
{
    Index = r.ReadInteger();
    Mode = uint8_t(r.ReadInteger());
    Name = r.ReadString();
    HighLimit = double(r.ReadFloat());
    LowLimit = double(r.ReadFloat());
    AlarmCondition = uint8_t(r.ReadInteger());
    AlarmMode = uint8_t(r.ReadInteger());
    Factor = float(r.ReadFloat());
    // A factor of 0 has no inverse: it is 1 for the form and the module alike.
    if (Factor == 0.0f)
        Factor = 1.0f;
    Offset = float(r.ReadFloat());
    Unit = r.ReadString();
    VrefSource = uint8_t(r.ReadInteger());
    Vref = r.ReadInteger();
}

bool ChannelsEqual(const TChannelData& a, const TChannelData& b)
{
    // Names and limits are not compared, and Vref and its source only count in ADC mode.
    if (a.Mode != b.Mode || a.Factor != b.Factor || a.Offset != b.Offset || a.Unit != b.Unit)
        return false;
    return a.Mode != kmAdc || (a.Vref == b.Vref && a.VrefSource == b.VrefSource);
}

// ---- configuration -----------------------------------------------------------------------

TKalo12Config::TKalo12Config()
{
    for (int i = 0; i < kKalo12Channels; ++i)
        Channels[size_t(i)] = TChannelData(i);
}

void TKalo12Config::WriteConfig(TWriter& w) const
{
    // The difference channels go first, marked by index -1, so a reader can tell this form from a
    // stream of only the twelve measured channels.
    for (int i = 12; i < 16; ++i)
        Channels[size_t(i)].WriteChannel(w, -1);
    for (int i = 0; i < 12; ++i)
        Channels[size_t(i)].WriteChannel(w, Channels[size_t(i)].Index);
}

void TKalo12Config::ReadConfig(TReader& r)
{
    // The records are read into a local array, so a read that throws leaves Channels as it was.
    std::array<TChannelData, kKalo12Channels> read;
    TChannelData first;
    first.ReadChannel(r);
    // A negative first index means sixteen records with the difference channels first. Otherwise
    // there are twelve records, and the difference channels start from their defaults.
    if (first.Index < 0) {
        read[12] = first;
        for (int i = 13; i < 16; ++i)
            read[size_t(i)].ReadChannel(r);
        for (int i = 0; i < 12; ++i)
            read[size_t(i)].ReadChannel(r);
        for (int i = 12; i < 16; ++i)
            read[size_t(i)].Index = i;
    } else {
        read[0] = first;
        for (int i = 1; i < 12; ++i)
            read[size_t(i)].ReadChannel(r);
        for (int i = 12; i < 16; ++i)
            read[size_t(i)] = TChannelData(i);
    }
    // Positions are fixed, whatever index a record claims.
    for (int i = 0; i < 12; ++i)
        read[size_t(i)].Index = i;
    Channels = read;
    // The difference channels' mode, scaling and unit are always derived again, whatever the
    // stream held for them.
    DeriveDiffChannels();
}

void TKalo12Config::Assign(const TKalo12Config& source)
{
    // The copy goes through the stream form, so it gets ReadConfig's rules (factor 0 as 1, fixed
    // positions, derived pairs). Fields that WriteChannel does not write, such as ValueText, are
    // not carried over.
    TStream s;
    TWriter w(s);
    source.WriteConfig(w);
    s.seek(0);
    TReader r(s);
    ReadConfig(r);
}

void TKalo12Config::DeriveDiffChannels()
{
    static const int pairs[4][2] = {{6, 7}, {6, 8}, {6, 9}, {10, 11}};
    for (int k = 0; k < 4; ++k) {
        TChannelData& d = Channels[size_t(12 + k)];
        const TChannelData& a = Channels[size_t(pairs[k][0])];
        const TChannelData& b = Channels[size_t(pairs[k][1])];
        // A difference channel takes its pair's mode, scaling and unit only when both agree by
        // ChannelsEqual and are not disabled; otherwise it is disabled. Its name and limits are
        // kept in both cases.
        if (ChannelsEqual(a, b) && a.Mode != kmDisabled) {
            d.Mode = a.Mode;
            d.Offset = a.Offset;
            d.Factor = a.Factor;
            d.Unit = a.Unit;
            d.Vref = a.Vref;
            d.VrefSource = a.VrefSource;
        } else {
            d.Mode = kmDisabled;
        }
    }
}

std::string TKalo12Config::ToDeviceText(const std::string& utf8)
{
    std::string s = utf8;
    // The combined signs are replaced before the lone degree sign, so "°C" becomes one code and
    // not a degree code followed by C.
    ReplaceAll(s, "°C", "\x03");
    ReplaceAll(s, "°F", "\x04");
    ReplaceAll(s, "°K", "\x05");
    ReplaceAll(s, "°", "\x02");
    ReplaceAll(s, "µ", "\x01");
    ReplaceAll(s, "€", "\x06");
    return Utf8ToCp1252(s);
}

std::string TKalo12Config::FromDeviceText(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        switch (c) {
        case 0x03: out += "°"; break; // the module's "°C" comes back as a lone degree sign
        // "°F" sent out thus comes back as just "F", and "°K" as just "K".
        case 0x04: out += "F"; break;
        case 0x05: out += "K"; break;
        case 0x02: out += "°"; break;
        case 0x01: out += "µ"; break;
        case 0x06: out += "€"; break;
        default: out += Cp1252ToUtf8(std::string(1, char(c)));
        }
    }
    return out;
}

// Each channel skips text up to and including the next ';' and takes the text up to the following
// one. For example, "B0;1.5;B1;2.0" gives "1.5" and "2.0" for the first two channels, and every
// later channel gets an empty text.
void TKalo12Config::ParseValues(const std::string& answer)
{
    std::string rest = answer;
    for (auto& ch : Channels) {
        const size_t label = rest.find(';');
        if (label == std::string::npos) {
            rest.clear();
        } else {
            rest.erase(0, label + 1);
        }
        const size_t end = rest.find(';');
        ch.ValueText = rest.substr(0, end);
        rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
    }
}

Extended DecodeKalo12Value(const std::string& text)
{
    try {
        std::string s = text;
        ReplaceAll(s, "AUS", "false");
        ReplaceAll(s, "OFF", "false");
        ReplaceAll(s, "EIN", "true");
        ReplaceAll(s, "ON", "true");
        // Any text holding ERR becomes 1E12, and a text that cannot be converted gives 0.
        if (s.find("ERR") != std::string::npos)
            s = "1E12";
        return TextToNumber(s);
    } catch (...) {
        return 0;
    }
}

// ---- module records ----------------------------------------------------------------------

std::vector<TKalo12Record> BuildKalo12Upload(TKalo12Config& config, bool permanent, int language, TDateTime now)
{
    // The config is changed here: its difference channels are derived again before the records are
    // built.
    config.DeriveDiffChannels();
    const auto& ch = config.Channels;
    // Records of one buffer keep the bytes an earlier record of it left.
    TKalo12Record bI{}, bA{}, bN{}, bC{}, bQ{}, bU{}, bY{}, bNm{};
    std::vector<TKalo12Record> out;
    auto put = [&out](TKalo12Record& b, char letter) {
        b[0] = uint8_t(letter);
        out.push_back(b);
    };

    const DateTimeParts t = DecodeDateTime(now);
    bI[1] = uint8_t(t.hour);
    bI[2] = uint8_t(t.minute);
    bI[3] = uint8_t(t.second);
    bI[4] = uint8_t(t.day);
    bI[5] = uint8_t(t.month);
    // The year goes out as its offset from 2000, kept to one byte.
    bI[6] = uint8_t((t.year - 2000) & 0xFF);
    put(bI, 'I');

    for (int i = 0; i < 16; ++i)
        bA[size_t(1 + i)] = ch[size_t(i)].Mode;
    bA[17] = uint8_t(language);
    put(bA, 'A');

    for (int i = 0; i < 6; ++i) {
        Put16(bN, 1 + 2 * i, ch[size_t(6 + i)].Vref);
        bN[size_t(13 + i)] = ch[size_t(6 + i)].VrefSource;
    }
    put(bN, 'N');

    for (int i = 0; i < 12; ++i)
        bA[size_t(1 + i)] = ch[size_t(i)].AlarmCondition;
    // bA is used again, so the 'O' record still carries the modes of channels 12 to 15 and the
    // language from 'A' in bytes 13 to 17.
    put(bA, 'O');

    auto limits = [&](bool high, int first, int count, char letter) {
        for (int i = 0; i < count; ++i) {
            const TChannelData& c = ch[size_t(first + i)];
            Put16(bC, 1 + 2 * i, c.RawLimit(high ? c.HighLimit : c.LowLimit));
        }
        put(bC, letter);
    };
    limits(true, 0, 6, 'C');
    limits(true, 6, 6, 'D');
    // bC is shared: 'E' writes bytes 1 to 8, so bytes 9 to 12 still hold the last two limits of
    // the 'D' record.
    limits(true, 12, 4, 'E');
    limits(false, 0, 6, 'F');
    limits(false, 6, 6, 'G');
    limits(false, 12, 4, 'H');

    for (int i = 0; i < 12; ++i)
        bA[size_t(1 + i)] = ch[size_t(i)].AlarmMode;
    put(bA, 'P');

    // The factors go as Q to T and the offsets as U to X, four channels per record as 4-byte
    // floats.
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i)
            PutFloat(bQ, 1 + 4 * i, ch[size_t(4 * k + i)].Factor);
        put(bQ, char('Q' + k));
    }
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 4; ++i)
            PutFloat(bU, 1 + 4 * i, ch[size_t(4 * k + i)].Offset);
        put(bU, char('U' + k));
    }

    // Units of six channels per record, three bytes each: up to two codes, then a zero.
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 6; ++i) {
            const std::string u = DeviceField(ch[size_t(6 * k + i)].Unit, 2);
            size_t at = size_t(1 + 3 * i);
            for (char c : u)
                bY[at++] = uint8_t(c);
            bY[at] = 0;
        }
        put(bY, char('Y' + k));
    }

    // Names of three channels per record, at bytes 1, 8 and 15: up to six codes, then a zero if it
    // still fits in the record.
    for (int k = 0; k < 4; ++k) {
        static const int starts[3] = {1, 8, 15};
        for (int i = 0; i < 3; ++i) {
            const std::string n = DeviceField(ch[size_t(3 * k + i)].Name, 6);
            size_t at = size_t(starts[i]);
            for (char c : n)
                bNm[at++] = uint8_t(c);
            if (at < size_t(kKalo12RecordSize))
                bNm[at] = 0;
        }
        put(bNm, char('[' + k));
    }

    // The time record is sent once more under '_' when the upload is to be kept.
    if (permanent)
        put(bI, '_');
    return out;
}

std::string Kalo12Request(const char states[12])
{
    // states must hold at least 12 characters; no terminator is read.
    return "B" + std::string(states, 12) + "--------";
}

bool Kalo12AnswerAccepted(const std::string& answer)
{
    // The answer must have exactly kKalo12AnswerSize bytes, with a CR at byte 224.
    return answer.size() == size_t(kKalo12AnswerSize) && answer[224] == '\r';
}

// ---- files ----------------------------------------------------------------------------------

void SaveKalo12File(const std::string& path, const TKalo12File& f)
{
    TStream s(true);
    TWriter w(s);
    f.Config.WriteConfig(w);
    // The network form stores 0 as the COM number and appends address and port, while the serial
    // form stores no address.
    w.WriteInteger(f.Network ? 0 : f.ComNumber);
    w.WriteInteger(f.Language);
    w.WriteInteger(f.MemorySel);
    if (f.Network) {
        w.WriteString(f.Address.value_or(""));
        w.WriteString(f.Port.value_or(""));
    }
    s.saveToFile(path);
}

TKalo12File LoadKalo12File(const std::string& path, bool network)
{
    TKalo12File f;
    f.Network = network;
    TStream s = [&] {
        try {
            // Read failures are thrown again with the path in the text.
            return TStream::fromFile(path);
        } catch (const std::exception& e) {
            throw std::runtime_error("Cannot read " + path + ": " + e.what());
        }
    }();
    TReader r(s);
    try {
        f.Config.ReadConfig(r);
    } catch (const std::exception& e) {
        throw std::runtime_error(path + " holds no KALO12 configuration: " + e.what());
    }
    // The settings after the block may be missing (or of the other form).
    try {
        const int32_t com = r.ReadInteger();
        f.Language = r.ReadInteger();
        f.MemorySel = r.ReadInteger();
        if (!network)
            f.ComNumber = com;
        // In the network form the stored COM number is ignored, and address and port are read only
        // if bytes remain.
        if (network && s.remaining() > 0) {
            std::string a = r.ReadString();
            std::string p = r.ReadString();
            f.Address = a;
            f.Port = p;
        }
    } catch (const StreamError&) {
    }
    // Any stored value other than 1 counts as 0.
    f.Language = f.Language == 1 ? 1 : 0;
    f.MemorySel = f.MemorySel == 1 ? 1 : 0;
    return f;
}

} // namespace vk
