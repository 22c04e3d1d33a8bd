/*
 * Implements the form model: the list and label texts built from the channel names and the form
 * language, the setters that parse edit text and fall back to defaults on text that is no number,
 * the file load and save turned into message strings, and the network form's live values.
 * Selecting a channel, choosing a mode and loading a file all call Config.DeriveDiffChannels
 * afterwards. TakeLiveAnswer fills LiveValues and DropLiveValues clears them; AlarmValueText and
 * ToggleRequest read them.
 */
#include "comm/Kalo12Form.h"

#include "platform/NumberText.h"

#include <cstdio>

namespace vk {

namespace {

// Language 0 gives the German text; every other value gives the English one.
const char* L(int language, const char* de, const char* en) { return language == 0 ? de : en; }

// Commas become points, so "1,5" parses as 1.5.
bool ParseFormNumber(const std::string& text, double& v)
{
    std::string t = text;
    for (char& c : t)
        if (c == ',')
            c = '.';
    return ParseNumber(t, v);
}

const char* kDiffNames[4] = {"DIFF C0-C1", "DIFF C0-C2", "DIFF C0-C3", "DIFF C4-C5"};

// Index 0..5 gives B0..B5, 6..11 gives C0..C5, and 12..15 gives a kDiffNames entry; callers pass
// 0..15.
std::string ChannelShort(int i)
{
    if (i < 6)
        return "B" + std::to_string(i);
    if (i < 12)
        return "C" + std::to_string(i - 6);
    return kDiffNames[i - 12];
}

// The first n characters of a UTF-8 text.
std::string Utf8Chars(const std::string& s, size_t n)
{
    // Each step passes one lead byte and its continuation bytes (10xxxxxx), so n counts
    // characters: "25°C" with n = 3 gives "25°", which is four bytes.
    size_t i = 0;
    for (size_t count = 0; i < s.size() && count < n; ++count) {
        ++i;
        while (i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80)
            ++i;
    }
    return s.substr(0, i);
}

} // namespace

std::string TKalo12FormModel::NumberText(double v) { return ToGeneral(v, 15); }

// Entry i belongs to channel i: twelve "Kanal B0" / "Channel B0" style entries, then the four
// difference names without the word.
std::vector<std::string> TKalo12FormModel::ChannelEntries() const
{
    const std::string word = L(Language, "Kanal", "Channel");
    std::vector<std::string> out;
    for (int i = 0; i < 12; ++i)
        out.push_back(word + " " + ChannelShort(i));
    for (int i = 12; i < 16; ++i)
        out.push_back(ChannelShort(i));
    return out;
}

// 48 entries: high for channels 0..15, then low, then high or low, so an entry's index equals its
// AlarmCondition value.
std::vector<std::string> TKalo12FormModel::AlarmEntries() const
{
    const char* kinds[3] = {L(Language, " ist hoch", " is high"), L(Language, " ist tief", " is low"),
                            L(Language, " ist hoch oder tief", " is high or low")};
    std::vector<std::string> out;
    for (auto* k : kinds)
        for (int i = 0; i < 16; ++i)
            out.push_back(ChannelShort(i) + k);
    return out;
}

// Channels 0..5 (B) get modes 0..4; channels 6 and up also get mode 5, ADC.
std::vector<std::string> TKalo12FormModel::ModeEntries() const
{
    std::vector<std::string> out;
    const int n = Channel >= 6 ? 6 : 5;
    for (int m = 0; m < n; ++m)
        out.push_back(Kalo12ModeName(m, Language));
    return out;
}

std::vector<std::string> TKalo12FormModel::ChannelListLines() const
{
    const auto entries = ChannelEntries();
    std::vector<std::string> out;
    for (int i = 0; i < 12; ++i) {
        const int ch = 11 - i;
        const char* mode = Kalo12ModeName(Config.Channels[size_t(ch)].Mode, Language);
        if (Network)
            out.push_back(entries[size_t(ch)].substr(entries[size_t(ch)].size() - 2) + "-" + mode);
        else
            out.push_back(entries[size_t(ch)] + " - " + mode);
    }
    return out;
}

// An index outside 0..15 is ignored.
void TKalo12FormModel::SelectChannel(int index)
{
    if (index < 0 || index >= kKalo12Channels)
        return;
    Channel = index;
    Config.DeriveDiffChannels();
}

void TKalo12FormModel::ChooseMode(int mode)
{
    // Difference channels (12..15) take no mode, and a mode beyond ModeEntries, such as ADC on a B
    // channel, is refused.
    if (Channel >= 12 || mode < 0 || mode >= int(ModeEntries().size()))
        return;
    TChannelData& c = Selected();
    c.Mode = uint8_t(mode);
    c.ResetToModeDefaults();
    Config.DeriveDiffChannels();
}

void TKalo12FormModel::SetName(const std::string& text)
{
    // Six characters, as the edit allows: a byte count would split "°" or "µ".
    if (Channel < 12)
        Selected().Name = Utf8Chars(text, 6);
}

void TKalo12FormModel::SetHighText(const std::string& text)
{
    double v;
    // Text that is no number gives the mode's default limit rather than keeping the old one.
    Selected().HighLimit = ParseFormNumber(text, v) ? v : Selected().DefaultHighLimit();
}

void TKalo12FormModel::SetLowText(const std::string& text)
{
    double v;
    Selected().LowLimit = ParseFormNumber(text, v) ? v : Selected().DefaultLowLimit();
}

void TKalo12FormModel::SetFactorText(const std::string& text)
{
    double v;
    // The zero test is made on the float, so a value that becomes 0 as a float also gives 1.
    Selected().Factor = ParseFormNumber(text, v) && float(v) != 0.0f ? float(v) : 1.0f;
}

void TKalo12FormModel::SetOffsetText(const std::string& text)
{
    double v;
    Selected().Offset = ParseFormNumber(text, v) ? float(v) : 0.0f;
}

void TKalo12FormModel::SetUnit(const std::string& text) { Selected().Unit = text; }
// Only the low 8 bits are kept: 300 becomes 44.
void TKalo12FormModel::SetAlarm(int condition) { Selected().AlarmCondition = uint8_t(condition & 0xFF); }
void TKalo12FormModel::SetAlarmMode(int mode) { Selected().AlarmMode = uint8_t(mode == 1 ? 1 : 0); }

// Source 0 (external) keeps the current Vref. Any other source stores no new Vref.
void TKalo12FormModel::SetVrefSource(int source)
{
    TChannelData& c = Selected();
    c.VrefSource = uint8_t(source);
    if (source == 1)
        c.Vref = 1100;
    else if (source == 2)
        c.Vref = 5000;
}

// The value is clamped to 1..5500 mV: 0 gives 1, and 6000 gives 5500.
void TKalo12FormModel::SetVref(int mv) { Selected().Vref = mv < 1 ? 1 : (mv > 5500 ? 5500 : mv); }

TKalo12Groups TKalo12FormModel::Groups() const
{
    TKalo12Groups g;
    const int mode = Selected().Mode;
    // B and C channels show limits and scaling only for DS18B20 and ADC, the alarm group only in
    // alarm mode, and Vref only for ADC. Difference channels show limits and scaling but cannot
    // edit the mode, the name or the scaling.
    if (Channel < 12) {
        g.Limits = g.Sensor = mode == kmDs18b20 || mode == kmAdc;
        g.Alarm = mode == kmAlarm;
        g.Vref = mode == kmAdc;
        g.LimitInfo = g.Limits;
        g.Toggle = Network && mode == kmOutput;
    } else {
        g.ModeEnabled = g.NameEnabled = false;
        g.Limits = g.Sensor = g.LimitInfo = true;
        g.SensorEnabled = false;
    }
    return g;
}

std::string TKalo12FormModel::HighLimitLabel() const
{
    const TChannelData& c = Selected();
    // The limit is shown in the sensor's unit with two decimals. For ADC the raw limit follows as
    // four hex digits of its 16-bit pattern: 512 gives "0200h" and -1 gives "FFFFh".
    std::string s = ToFixed(c.ToSensorValue(c.HighLimit), 2) + " " + c.DefaultUnit();
    if (c.Mode == kmAdc) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04Xh", unsigned(uint16_t(c.RawLimit(c.HighLimit))));
        s += std::string(" = ") + hex;
    }
    return s;
}

std::string TKalo12FormModel::LowLimitLabel() const
{
    const TChannelData& c = Selected();
    std::string s = ToFixed(c.ToSensorValue(c.LowLimit), 2) + " " + c.DefaultUnit();
    if (c.Mode == kmAdc) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04Xh", unsigned(uint16_t(c.RawLimit(c.LowLimit))));
        s += std::string(" = ") + hex;
    }
    return s;
}

std::string TKalo12FormModel::HighRangeLabel() const
{
    const TChannelData& c = Selected();
    // The sensor's range mapped into the user's unit: 125 °C for DS18B20, and Vref in volts for
    // ADC (5000 mV gives 5).
    if (c.Mode == kmDs18b20)
        return ToFixed(c.FromSensorValue(125), 2) + " " + c.Unit;
    if (c.Mode == kmAdc)
        return ToFixed(c.FromSensorValue(double(c.Vref) / 1000), 2) + " " + c.Unit;
    return {};
}

std::string TKalo12FormModel::LowRangeLabel() const
{
    const TChannelData& c = Selected();
    if (c.Mode == kmDs18b20)
        return ToFixed(c.FromSensorValue(-55), 2) + " " + c.Unit;
    if (c.Mode == kmAdc)
        return ToFixed(c.FromSensorValue(0), 2) + " " + c.Unit;
    return {};
}

std::string TKalo12FormModel::Load(const std::string& path)
{
    try {
        // Nothing is assigned until LoadKalo12File returns, so a throw leaves the model as it was.
        // The COM number is taken only by the serial form, and the address and port only when the
        // file holds them.
        TKalo12File f = LoadKalo12File(path, Network);
        Config.Assign(f.Config);
        Language = f.Language;
        MemorySel = f.MemorySel;
        if (!Network)
            ComNumber = f.ComNumber;
        if (f.Address)
            Address = *f.Address;
        if (f.Port)
            PortText = *f.Port;
        Config.DeriveDiffChannels();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string TKalo12FormModel::Save(const std::string& path) const
{
    TKalo12File f;
    f.Config.Assign(Config);
    f.Network = Network;
    f.ComNumber = ComNumber;
    f.Language = Language;
    f.MemorySel = MemorySel;
    // A serial file carries no address or port.
    if (Network) {
        f.Address = Address;
        f.Port = PortText;
    }
    try {
        SaveKalo12File(path, f);
        return {};
    } catch (const std::exception& e) {
        return "Cannot write " + path + ": " + e.what();
    }
}

std::string TKalo12FormModel::ProposedSaveName() const
{
    std::string name = Address + "-" + PortText;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            c = '_';
    // A name of dots alone would still lead upwards.
    if (name.find_first_not_of('.') == std::string::npos)
        name = "KALO12";
    return name + ".KALO12";
}

bool TKalo12FormModel::PortNumber(int& port) const
{
    double v;
    // Only whole numbers 0..65535 are accepted: "80.5" and "70000" give false and leave port
    // unchanged.
    if (!ParseNumber(PortText, v) || v < 0 || v > 65535 || v != double(int(v)))
        return false;
    port = int(v);
    return true;
}

std::pair<std::string, std::string> TKalo12FormModel::UploadFailedMessage() const
{
    if (Language == 0)
        return {"Übertragung zum Gerät fehlgeschlagen!", "Upload"};
    return {"Upload to device failed", "Upload!"};
}

bool TKalo12FormModel::TakeLiveAnswer(const std::string& answer)
{
    // Channel i's value is the six characters from 0-based index 14*i + 7: channel 0 at 7..12,
    // channel 15 at 217..222.
    if (answer.size() != size_t(kKalo12AnswerSize))
        return false;
    for (int i = 0; i < kKalo12Channels; ++i)
        LiveValues[i] = TKalo12Config::FromDeviceText(answer.substr(size_t(14 * i + 7), 6));
    LiveValid = true;
    return true;
}

void TKalo12FormModel::DropLiveValues()
{
    for (auto& v : LiveValues)
        v.clear();
    LiveValid = false;
}

std::string TKalo12FormModel::AlarmValueText() const
{
    if (!LiveValid)
        return {};
    // Mod 16 maps high, low and both to one channel: condition 35 gives channel 3, B3.
    const int c = Selected().AlarmCondition % 16;
    return ChannelEntries()[size_t(c)] + " = " + LiveValues[c];
}

std::pair<std::string, std::string> TKalo12FormModel::LimitTexts() const
{
    // Uses the channel the alarm condition watches, not the selected channel, and needs no live
    // answer.
    const TChannelData& c = Config.Channels[size_t(Selected().AlarmCondition % 16)];
    return {HighWord() + " > " + NumberText(c.HighLimit) + " " + c.Unit,
            LowWord() + " < " + NumberText(c.LowLimit) + " " + c.Unit};
}

std::string TKalo12FormModel::HighWord() const { return L(Language, "\"HOCH\"", "\"HIGH\""); }
std::string TKalo12FormModel::LowWord() const { return L(Language, "\"TIEF\"", "\"LOW\""); }

std::string TKalo12FormModel::ToggleRequest() const
{
    if (Channel >= 12)
        return {};
    // The channel's character sits at Channel + 1 because 'B' takes position 0: channel 2 reading
    // "OFF" gives "Bxx1xxxxxxxxx--------".
    std::string r = kIdleRequest;
    const std::string& v = LiveValues[Channel];
    if (v.find("OFF") != std::string::npos || v.find("AUS") != std::string::npos)
        r[size_t(Channel + 1)] = '1';
    else if (v.find("ON") != std::string::npos || v.find("EIN") != std::string::npos)
        r[size_t(Channel + 1)] = '0';
    else
        return {};
    return r;
}

} // namespace vk
