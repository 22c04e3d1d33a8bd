/*
 * Reads the HYGROSENS devices, which send text lines ended by CR at 4800 baud. The temperature
 * port collects bytes into LineBuffer, cuts one line per step and parses it; the humidity and
 * weather ports define only their own ParseLine. Value records start with 'V' and carry a
 * two-hex-digit channel at column 1 and a four-hex-digit value at column 3. The temperature system
 * instead binds each 'I' record to a pin by sensor identifier and puts the 'V' values that follow
 * on that pin. Its pin count follows the channel setting while the dialog is edited and when it is
 * applied.
 */
#include "hardware/serial/IO_HT_Sensors.h"
#include "hardware/serial/SerialReads.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/DRV_Com.h"

#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vk {

namespace {

// The most a step reads, and the most of a line kept without its end: a
// device that never ends a line cannot make the buffer grow.
constexpr int kReadChunk = kLineBytesPerStep;
// Limits the buffer length; the number of characters kept from one line is limited as well.
constexpr size_t kBufferLimit = 2000;
constexpr size_t kLineLimit = 50;

// Takes the low 16 bits as a two's-complement value: 0xFF38 gives -200.
int16_t Signed16(uint32_t w) { return int16_t(uint16_t(w)); }

void SetLine4800(TCate& c)
{
    c.SetBaudRate(TBaudRate::___4800);
    c.SetDatabits(TDataBits::_8);
    c.SetParity(TParity::None);
    c.SetStopbits(TStopBits::_1);
    c.SetMultimeter(false);
}

TSettingRow ChannelRow()
{
    return {.Kind = TSettingKind::Integer,
            .Id = "Channels",
            .Label = TDriverText::Word(HwTranslate, "Kan\u00E4le"),
            .Access = Number<THT_Temp16>([](THT_Temp16& t) { return int64_t(t.Sensors().PinCount()); },
                                         [](THT_Temp16& t, int64_t v) { t.ChannelCount = int32_t(v); }),
            .Min = 1,
            .Max = 64,
            .Editor = TSettingEditor::Spin,
            .Width = 90};
}

} // namespace

// Non-hex characters count as digit 0, a start past the end gives 0, and a field cut short by the
// line end uses what is there. Example: "V0109C4" gives 1 for (1,2) and 2500 for (3,4).
uint32_t HexField(std::string_view line, size_t pos, size_t len)
{
    if (pos >= line.size())
        return 0;
    const std::string_view f = line.substr(pos, len);
    uint32_t r = 0;
    for (char ch : f) {
        const char c = char(std::toupper(static_cast<unsigned char>(ch)));
        uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = uint32_t(c - 'A' + 10);
        r = r * 16 + d;
    }
    return r;
}

// ---- temperature system ----

THT_Temp16AInPort::THT_Temp16AInPort()
{
    Name = ByLanguage("Temperatursensoren", "Temperature sensors", "Capteurs temp\u00E9rature");
    SetPinCount(20);
    SetInputPort(true);
}

void THT_Temp16AInPort::SetPinCount(int n)
{
    // Limited to 0..64: shrinking drops the last pins, and growing appends "Sensor k" / "Tk" pins
    // with raw range 0..65535.
    n = std::clamp(n, 0, 64);
    while (int(Pins.size()) > n)
        Pins.pop_back();
    while (int(Pins.size()) < n) {
        const std::string k = std::to_string(Pins.size() + 1);
        TPin* p = AddPin("Sensor " + k, "T" + k, -55, 125, false);
        p->RawMin = 0;
        p->RawMax = 65535;
    }
    SetInputPort(true);
}

void THT_Temp16AInPort::SimStart()
{
    TSerialPort::SimStart();
    // With no sensor bound, 'V' lines before the first 'I' record set nothing.
    CurrentSensor = -1;
    LineBuffer.clear();
    // The steps append to it without growing it.
    LineBuffer.reserve(kBufferLimit + kReadChunk + 16);
}

void THT_Temp16AInPort::MachEsJetzt()
{
    if (BaseAddress == 0 || !Comm || !Comm->IsOpen())
        return;
    const int waiting = Comm->InQueCount();
    if (waiting > 0) {
        char buf[kReadChunk];
        const int n = Comm->Read(buf, std::min(waiting, kReadChunk));
        if (n > 0) {
            // Without a line end in sight the oldest part goes.
            if (LineBuffer.size() + size_t(n) > kBufferLimit + kReadChunk)
                LineBuffer.erase(0, LineBuffer.size() + size_t(n) - kBufferLimit);
            LineBuffer.append(buf, size_t(n));
        }
    }
    // Only one line is parsed per step; further complete lines wait in the buffer.
    const size_t end = LineBuffer.find('\r');
    if (end == std::string::npos)
        return;
    char line[kLineLimit];
    // A line whose CR is at position 70 keeps only its first 50 characters, yet the whole line and
    // its CR leave the buffer.
    const size_t len = std::min(end, kLineLimit);
    std::memcpy(line, LineBuffer.data(), len);
    LineBuffer.erase(0, end + 1);
    ParseLine(std::string_view(line, len));
}

void THT_Temp16AInPort::ParseLine(std::string_view line)
{
    // Lines of six characters or fewer are ignored.
    if (line.size() <= 6)
        return;
    if (line[0] == 'I') {
        // A sensor announces itself with its 12-character identifier; one
        // cut short would match pins of other sensors, so it binds nothing.
        CurrentSensor = -1;
        if (line.size() < 7 + 12)
            return;
        // The identifier occupies columns 7 to 18.
        const std::string_view id = line.substr(7, 12);
        for (size_t i = 0; i < Pins.size(); ++i)
            if (Pins[i]->Name.find(id) != std::string::npos) {
                CurrentSensor = int32_t(i);
                std::replace(Pins[i]->Name.begin(), Pins[i]->Name.end(), '?', '#');
                return;
            }
        // Otherwise the first pin without '#' in its name is renamed "#" plus the identifier. When
        // every pin has '#' the sensor stays unbound.
        for (size_t i = 0; i < Pins.size(); ++i)
            if (Pins[i]->Name.find('#') == std::string::npos) {
                CurrentSensor = int32_t(i);
                Pins[i]->Name.assign(1, '#');
                Pins[i]->Name.append(id);
                return;
            }
    } else if (line[0] == 'V') {
        if (CurrentSensor >= 0 && size_t(CurrentSensor) < Pins.size())
            Pins[size_t(CurrentSensor)]->SetValue(Extended(Signed16(HexField(line, 3, 4))) / 100);
    }
}

THT_Temp16::THT_Temp16()
{
    Name = BiboName();
    HelpContext = 18830;
    Legacy = false;
    OutputPinCount = 0;
    Ports.push_back(std::make_unique<THT_Temp16AInPort>());
    BuildPinList();
    CopyAddressToPorts();
}

std::string THT_Temp16::BiboName()
{
    return ByLanguage("HYGROSENS\rTemperatursystem", "HYGROSENS\rtemperature system",
                      "Temp\u00E9rature sys.\rHYGROSENS");
}

void THT_Temp16::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetLine4800(*GetComm());
}

const TSettingsTable& THT_Temp16::Settings() const
{
    static const TSettingsTable table{{SerialComRow(), ChannelRow()}, {{"COM", TStreamForm::Byte}}};
    return table;
}

void THT_Temp16::getKonfigData()
{
    TSerialInterface::getKonfigData();
    // The pin list follows the channel count while it is edited.
    auto* spin = qobject_cast<QSpinBox*>(SettingsEditor("Channels"));
    if (spin && ConfigDialog)
        QObject::connect(spin, &QSpinBox::valueChanged, ConfigDialog, [this](int n) {
            // The port's pins and the pin editor's list change at once with the spin box.
            Sensors().SetPinCount(n);
            BuildPinList();
            PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
        });
}

void THT_Temp16::ApplyConfig()
{
    // The count edited in the dialog is already on the port; it is saved first and put back on the
    // port after the base class has applied the rest.
    ChannelCount = Sensors().PinCount();
    TSerialInterface::ApplyConfig();
    Sensors().SetPinCount(ChannelCount);
    BuildPinList();
}

// ---- humidity and temperature sensor ----

THT_FeuchteAInPort::THT_FeuchteAInPort()
{
    Name = ByLanguage("Feuchte/Temperatursensor", "Humidity/temperature sensor",
                      "Capteur Humidit\u00E9/temp\u00E9rature");
    FreePins();
    AddPin(ByLanguage("Temperatur", "Temperature", "Temp\u00E9rature"), "T", -55, 125, false);
    AddPin(ByLanguage("Feuchte", "Humidity", "Humidit\u00E9"), ByLanguage("F", "H", "H"), 0, 100, false);
    SetInputPort(true);
}

void THT_FeuchteAInPort::ParseLine(std::string_view line)
{
    // Leading spaces and control characters are skipped here only, so a line may start after a
    // stray LF.
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ')
        line.remove_prefix(1);
    if (line.size() < 7 || line[0] != 'V')
        return;
    const uint32_t channel = HexField(line, 1, 2);
    const int16_t value = Signed16(HexField(line, 3, 4));
    // Channel 1 is temperature in hundredths; channel 2 is humidity in 1/200 %, so 0x3E80 (16000)
    // gives 80 %. Other channels are ignored.
    if (channel == 1)
        Pins[0]->SetValue(Extended(value) / 100);
    else if (channel == 2)
        Pins[1]->SetValue(Extended(value) / 200);
}

THT_Feuchte::THT_Feuchte()
{
    Name = "HYGROSENS";
    Ports.clear();
    Ports.push_back(std::make_unique<THT_FeuchteAInPort>());
    BuildPinList();
    CopyAddressToPorts();
}

std::string THT_Feuchte::BiboName()
{
    return ByLanguage("HYGROSENS Feuchte-\rTemperatursensor", "HYGROSENS humidity-\rtemperature sens.",
                      "Capteur humidit\u00E9-\rtemp\u00E9rature HYGROSENS");
}

const TSettingsTable& THT_Feuchte::Settings() const
{
    // Two channels, always.
    static const TSettingsTable table{{SerialComRow()}, {{"COM", TStreamForm::Byte}}};
    return table;
}

void THT_Feuchte::getKonfigData() { TSerialInterface::getKonfigData(); }

void THT_Feuchte::ApplyConfig() { TSerialInterface::ApplyConfig(); }

// ---- weather station ----

THT_WetterAInPort::THT_WetterAInPort()
{
    Name = HwTranslate("Kan\u00E4le");
    FreePins();
    AddPin("Air temperature [\u00B0C]", "TA", -300, 300, false);
    AddPin("Rel. humidity [%]", "RH", 0, 100, false);
    AddPin("Dew point [\u00B0C]", "TD", -300, 300, false);
    AddPin("Abs. humidity [g/m3]", "AH", 0, 100, false);
    for (int n = 1; n <= 4; ++n)
        AddPin("Light" + std::to_string(n) + "/AUX" + std::to_string(n) + " [Lx]", "L" + std::to_string(n), 0,
               65535, false);
    AddPin("Air pressure [Pa]", "PA", 0, 1000000, false);
    SetInputPort(true);
}

void THT_WetterAInPort::ParseLine(std::string_view line)
{
    if (line.size() <= 6 || line[0] != 'V')
        return;
    const uint32_t c = HexField(line, 1, 2);
    // Accepts only channels 1 to 9 that also have a pin.
    if (c < 1 || c > 9 || c > Pins.size())
        return;
    const uint32_t w = HexField(line, 3, 4);
    Extended v = 0;
    switch (c) {
    case 1:
    // Channels 1 and 3 are signed hundredths, 2 signed 1/200, 4 unsigned hundredths, and 5 to 8
    // are taken unscaled.
    case 3: v = Extended(Signed16(w)) / 100; break;
    case 2: v = Extended(Signed16(w)) / 200; break;
    case 4: v = Extended(w) / 100; break;
    case 9: {
        // Channel 9 carries eight hex digits holding the bits of a float; the value is limited to
        // ±1e15 and rounded to an integer, and a non-finite value becomes 0.
        const uint32_t bits = HexField(line, 3, 8);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        v = std::isfinite(f) ? Extended(std::llround(std::clamp(double(f), -1e15, 1e15))) : 0;
        break;
    }
    default: v = Extended(w); break;
    }
    // Channel c goes to pin c-1, in the order TA, RH, TD, AH, L1 to L4, PA.
    Pins[c - 1]->SetValue(v);
}

THT_Wetter::THT_Wetter()
{
    Name = "HYGROSENS " + HwTranslate("Wetter");
    HelpContext = 35500;
    Legacy = true;
    OutputPinCount = 0;
    Ports.push_back(std::make_unique<THT_WetterAInPort>());
    BuildPinList();
    CopyAddressToPorts();
}

std::string THT_Wetter::BiboName() { return "HYGROSENS\r" + HwTranslate("Wetter"); }

void THT_Wetter::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetLine4800(*GetComm());
}

const TSettingsTable& THT_Wetter::Settings() const
{
    static const TSettingsTable table{{SerialComRow()}, {{"COM", TStreamForm::Byte}}};
    return table;
}

} // namespace vk
