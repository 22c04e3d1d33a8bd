/*
 * Reads weather sensor records from a receiver on a COM port and turns them into pin values. One
 * TWeatherReceiver per port-table slot is shared by every sensor interface on that port. It
 * assembles eight-byte records from the byte stream and keeps the latest data and a count per
 * sensor code. Each TWettersensorInPort drains the new bytes in its step and decodes the record
 * for its own code only when that record's count has moved. A sensor code, a type's base plus an
 * address 0..7, picks the port's name and pins from a fixed type table, and the configuration
 * dialog rebuilds those pins while type and address are edited.
 */
#include "hardware/serial/IO_Wetter.h"

#include "core/Translation.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/SerialInstruments.h"
#include "hardware/serial/SerialReads.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QLoggingCategory>
#include <QSpinBox>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcWeather, "velmarok.driver.weather")

namespace {

struct TText3 {
    const char* De;
    const char* En;
    const char* Fr;
    // With v12, the last "V1.1" in the chosen language becomes "V1.2", so "Rain sensor V1.1" reads
    // "Rain sensor V1.2". One text thus serves both versions of a type.
    std::string Text(bool v12) const
    {
        std::string s = ByLanguage(De, En, Fr);
        if (v12)
            if (size_t at = s.rfind("V1.1"); at != std::string::npos)
                s.replace(at, 4, "V1.2");
        return s;
    }
};

struct TSensorPin {
    TText3 Name;
    TText3 Short;
    Extended Min, Max;
};

const TSensorPin kTemperature{{"Temperatur", "Temperature", "Température"}, {"T", "T", "T"}, -30, 70};
const TSensorPin kHumidity{{"Feuchte", "Humidity", "Humidité"}, {"F", "H", "H"}, 0, 100};

// List is the dialog's choice text, Base the first of eight codes, V12 selects the V1.2 wording,
// Port the port name, and Pins the pins the port gets, in this order.
struct TSensorType {
    TText3 List;
    uint8_t Base;
    bool V12;
    TText3 Port;
    std::vector<TSensorPin> Pins;
};

const std::vector<TSensorType>& SensorTypes()
{
    static const TText3 outdoor{"Aussensensor V1.1", "Outdoor sensor V1.1", "Capteur extérieur V1.1"};
    static const TText3 outdoorI{"Aussensensor I   V1.1", "Outdoor sensor I  V1.1", "Capteur extérieur I  V1.1"};
    static const TText3 outdoorII{"Aussensensor II  V1.1", "Outdoor sensor II V1.1", "Capteur extérieur II V1.1"};
    static const TText3 humid{"Aussensensor V1.1 mit Feuchte", "Outdoor sensor V1.1 with humidity",
                              "Capteur extérieur V1.1 avec humidité"};
    static const TText3 rain{"Regensensor V1.1", "Rain sensor V1.1", "Capteur de pluie V1.1"};
    static const TText3 wind{"Windsensor V1.1", "Wind sensor V1.1", "Anémomètre V1.1"};
    static const TText3 indoor{"Innensensor V1.1", "Indoor sensor V1.1", "Capteur intérieur V1.1"};
    static const std::vector<TSensorPin> counter{{{"Zählerstand", "Counter", "Compteur"}, {"Z", "Z", "Z"}, 0, 4095}};
    static const std::vector<TSensorPin> windPins{
        {{"Geschwindigkeit", "Velocity", "Vélocité"}, {"V", "V", "V"}, 0, 500},
        {{"Richtung", "Direction", "Direction"}, {"W", "D", "D"}, 0, 360},
        {{"Schwankungsbreite", "Variation", "Variation"}, {"D", "R", "R"}, 0, 3}};
    static const std::vector<TSensorPin> indoorPins{
        kTemperature, kHumidity, {{"Luftdruck", "Pressure", "Pression"}, {"P", "P", "P"}, 0, 0}};
    // TypeOf matches entry 0 only through RemoteCode, never through its Base. Each later entry
    // covers the codes Base..Base+7, and Decode fills pins in the order they are listed here.
    static const std::vector<TSensorType> types{
        {{"Fernbedienung", "Remote control", "Commande"}, 127, false, {"Fernbedienung", "Remote control", "Commandes"},
         {{{"Hauscode", "ID", "ID"}, {"C", "I", "I"}, 0, 7},
          {{"Typ", "Type", "Type"}, {"T", "T", "T"}, 0, 7},
          {{"Gruppe", "Group", "Groupe"}, {"G", "G", "G"}, 0, 7},
          {{"Adresse", "Address", "Addresse"}, {"A", "A", "A"}, 0, 7},
          {{"Befehl", "Command", "Commande"}, {"B", "C", "C"}, 0, 7}}},
        {outdoorI, 0, false, outdoor, {kTemperature}},
        {outdoorI, 8, true, outdoor, {kTemperature}},
        {outdoorII, 16, false, humid, {kTemperature, kHumidity}},
        {outdoorII, 24, true, humid, {kTemperature, kHumidity}},
        {rain, 32, false, rain, counter},
        {rain, 40, true, rain, counter},
        {wind, 48, false, wind, windPins},
        {wind, 56, true, wind, windPins},
        {indoor, 64, false, indoor, indoorPins},
        {indoor, 72, true, indoor, indoorPins},
        {{"Helligkeitssensor V1.2", "Luminocity sensor V1.2", "Capteur de luminosité V1.2"}, 88, false,
         {"Helligkeitssensor V1.2", "Luminocity sensor V1.2", "Luxmètre V1.2"},
         {{{"Helligkeit", "Luminocity", "Luminosité"}, {"H", "L", "L"}, 0, 0}}},
        {{"Pyranometer V1.2", "Pyranometer V1.2", "Pyranomètre V1.2"}, 104, false,
         {"Pyranometer V1.2", "Pyranometer V1.2", "Pyranomètre V1.2"},
         {{{"Strahlungsleistung", "Radiation", "Radiation"}, {"P", "P", "P"}, 0, 0}}},
    };
    return types;
}

// A signed 13-bit value: bit 6 of the high byte is the sign.
int Signed13(uint8_t h, uint8_t l)
{
    // h = 0x01, l = 0x05 gives 133; h = 0x40, l = 0 gives -8192; h = 0x7F, l = 0x7F gives -1.
    int v = (h & 0x3F) * 128 + l;
    return h & 0x40 ? v - 8192 : v;
}

} // namespace

// ---- the receiver ----

void TWeatherReceiver::Clear()
{
    // The next byte is again awaited as a start byte, and every slot's Count goes back to 0.
    fill_ = 0;
    latest_.fill({});
}

bool TWeatherReceiver::Receive(uint8_t b)
{
    if (fill_ == 0) {
        // Bytes between records are noise.
        if (b == 0x02)
            record_[fill_++] = b;
        return true;
    }
    record_[fill_++] = uint8_t(b & 0x7F);
    if (fill_ < 8)
        return true;
    // Byte 1 selects the slot, bytes 2..6 are the data and byte 7 is the end. Count grows even for
    // an unchanged record, so readers see each arrival.
    if (b == 0x03) {
        TRecord& r = latest_[record_[1]];
        std::copy(record_ + 2, record_ + 7, r.Data);
        ++r.Count;
        fill_ = 0;
        return true;
    }
    // No end where it belongs: the next record may have begun inside this one.
    int i = 1;
    while (i < 8 && record_[i] != 0x02)
        ++i;
    std::copy(record_ + i, record_ + 8, record_);
    fill_ = 8 - i;
    return false;
}

int TWeatherReceiver::ReadFrom(TCate& port)
{
    int damaged = 0;
    // Every byte TakeLineBytes yields goes through Receive, and each resynchronisation counts as
    // one damaged record.
    TakeLineBytes(port, kLineBytesPerStep, [&](uint8_t b) {
        damaged += Receive(b) ? 0 : 1;
        return false;
    });
    return damaged;
}

TWeatherReceiver& TWeatherReceiver::OfPort(int n)
{
    // Slots are created on first use and shared by every sensor on that number. n is clamped, so
    // numbers beyond the table share its first or last slot.
    static std::array<TWeatherReceiver, TSerialPortTable::Size> receivers;
    return receivers[size_t(std::clamp(n, 0, TSerialPortTable::Size - 1))];
}

// ---- the port ----

TWettersensorInPort::TWettersensorInPort()
{
    SetInputPort(true);
    SetCode(0);
}

void TWettersensorInPort::SetCode(uint8_t code)
{
    // Pins are rebuilt only on a new code. A code TypeOf rejects leaves the port without pins and
    // with its old name.
    if (code == code_)
        return;
    code_ = code;
    FreePins();
    const int t = TWettersensor::TypeOf(code);
    if (t < 0)
        return;
    const TSensorType& type = SensorTypes()[size_t(t)];
    // V1.2 entries get "V1.2" in the port name, but pin names always use the plain text.
    Name = type.Port.Text(type.V12);
    for (const TSensorPin& p : type.Pins)
        AddPin(p.Name.Text(false), p.Short.Text(false), p.Min, p.Max, false);
    SetInputPort(true);
}

void TWettersensorInPort::SimStart()
{
    // Reset before a run, so a slot whose Count is still 0 is not decoded until a record arrives.
    seen_ = 0;
    TSerialPort::SimStart();
}

void TWettersensorInPort::MachEsJetzt()
{
    if (!Running || !PortOpen(Comm))
        return;
    // The port looks up its receiver by BaseAddress, and the first sensor to read in a step takes
    // the bytes for every sensor on that port.
    TWeatherReceiver& receiver = TWeatherReceiver::OfPort(BaseAddress);
    if (int damaged = receiver.ReadFrom(*Comm))
        qCWarning(lcWeather) << "COM" << BaseAddress << ":" << damaged << "damaged record(s) dropped";
    const TWeatherReceiver::TRecord& r = receiver.Latest(code_);
    // An unchanged count means no new record since the last decode, so the pins keep their values.
    if (r.Count == seen_)
        return;
    seen_ = r.Count;
    Decode(r.Data);
}

void TWettersensorInPort::Decode(const uint8_t (&d)[5])
{
    // Pin indices the port lacks are skipped.
    auto set = [this](int i, Extended v) {
        if (TPin* p = Pin(i))
            p->SetValue(v);
    };
    const uint8_t c = code_;
    // The branches group codes as the type table does: 0..15 covers the entries with bases 0 and
    // 8, 16..31 those with 16 and 24, and so on up to 79. For example, d[0] = 0x01 and d[1] = 0x05
    // give 13.3.
    if (c <= 15) {
        set(0, Signed13(d[0], d[1]) / 10.0L);
    } else if (c <= 31) {
        set(0, Signed13(d[0], d[1]) / 10.0L);
        set(1, d[2]);
    } else if (c <= 47) {
        set(0, (d[0] & 0x0F) * 128 + d[1]);
    } else if (c <= 63) {
        set(0, Signed13(d[0], d[1]) / 10.0L);
        set(1, (d[3] & 0x7F) * 128 + d[4]);
        set(2, d[2] & 3);
    } else if (c <= 79) {
        set(0, Signed13(d[0], d[1]) / 10.0L);
        set(1, d[2]);
        set(2, Signed13(d[3], d[4]));
    } else if ((c >= 88 && c <= 95) || (c >= 104 && c <= 111)) {
        // d[0] = 0x01, d[1] = 0 and d[2] = 2 give 128 * 100 = 12800.
        static const int factor[] = {1, 10, 100, 1000};
        set(0, Extended((d[0] & 0x7F) * 128 + d[1]) * factor[d[2] & 3]);
    } else if (c == TWettersensor::RemoteCode) {
        for (int i = 0; i < 5; ++i)
            set(i, d[i] & 7);
    }
}

// ---- the interface ----

TWettersensor::TWettersensor()
{
    Name = ByLanguage("ELV-Wettersensor", "ELV weather sensor", "Capteur météo ELV");
    Ports.push_back(std::make_unique<TWettersensorInPort>());
    Legacy = true;
    BuildPinList();
    OutputPinCount = 0;
    CopyAddressToPorts();
}

std::string TWettersensor::BiboName()
{
    return std::string("ELV\n") + ByLanguage("Wettersensor", "Weather sensor", "Capteur météo");
}

void TWettersensor::SetComDefaults()
{
    TSerialInterface::SetComDefaults();
    SetModuleLine(*this, TBaudRate::__19200, TStopBits::_2, false, TParity::Odd);
}

uint8_t TWettersensor::BaseCode(int type)
{
    const auto& types = SensorTypes();
    // Out-of-range types are clamped: -1 selects entry 0 and 99 the last entry.
    return types[size_t(std::clamp(type, 0, int(types.size()) - 1))].Base;
}

int TWettersensor::TypeOf(uint8_t code)
{
    if (code == RemoteCode)
        return 0;
    const auto& types = SensorTypes();
    // Code 42 falls in the entry with base 40, index 6. Codes in gaps such as 80..87 return -1.
    for (size_t t = 1; t < types.size(); ++t)
        if (code >= types[t].Base && code < types[t].Base + 8)
            return int(t);
    return -1;
}

uint8_t TWettersensor::CodeOf(int type, int address)
{
    const uint8_t base = BaseCode(type);
    // Type 6 with address 3 gives 43. A type whose base equals RemoteCode ignores the address.
    return base == RemoteCode ? base : uint8_t(base + std::clamp(address, 0, 7));
}

void TWettersensor::SimStart()
{
    TSerialInterface::SimStart();
    // A new run reads the receiver afresh; every sensor on its port starts
    // before the first step, so none loses a record to this.
    TWeatherReceiver::OfPort(ComNumber()).Clear();
}

void TWettersensor::MachEsJetzt()
{
    if (!Running || AnyWaiting())
        return;
    Sensor().MachEsJetzt();
}

const TSettingsTable& TWettersensor::Settings() const
{
    static const TSettingsTable table = TSettingsTable{{SerialComRow()}}.With(
        {{.Kind = TSettingKind::Choice,
          .Id = "Sensor",
          .Label = TDriverText::Word(HwTranslate, "Sensor"),
          .Access = Field(&TWettersensor::TypeIndex),
          .Max = TypeCount - 1,
          .Default = 1,
          .Width = 180,
          .ChoiceList =
              [](TIOInterface&) {
                  std::vector<std::string> list;
                  for (const TSensorType& t : SensorTypes())
                      list.push_back(t.List.Text(t.V12));
                  return list;
              },
          .OnPage = true,
          .Shown = [](TIOInterface& i) { return CardTypeEditable(i); }},
         {.Kind = TSettingKind::Integer,
          .Id = "Address",
          .Label = TDriverText::Word(HwTranslate, "Adresse"),
          .Access = Field(&TWettersensor::Address),
          .Min = 0,
          .Max = 7,
          .Editor = TSettingEditor::Spin,
          .Width = 50,
          .Shown = [](TIOInterface& i) { return CardTypeEditable(i); }}},
        {{"COM", TStreamForm::Byte}});
    return table;
}

void TWettersensor::getKonfigData()
{
    // The editors start from the current code: 43 gives type 6 and address 3. An unknown code
    // keeps the old TypeIndex.
    const uint8_t code = Sensor().Code();
    if (int t = TypeOf(code); t >= 0)
        TypeIndex = t;
    Address = code & 7;
    TSerialInterface::getKonfigData();
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (!d)
        return;
    // Each edit rebuilds the pins at once through Preview.
    if (auto* type = qobject_cast<QComboBox*>(SettingsEditor("Sensor")))
        QObject::connect(type, &QComboBox::currentIndexChanged, d, [this] { Preview(); });
    if (auto* address = qobject_cast<QSpinBox*>(SettingsEditor("Address")))
        QObject::connect(address, &QSpinBox::valueChanged, d, [this] { Preview(); });
    // Run once so that the pins match the editors when the dialog opens.
    Preview();
}

void TWettersensor::Preview()
{
    auto* type = qobject_cast<QComboBox*>(SettingsEditor("Sensor"));
    auto* address = qobject_cast<QSpinBox*>(SettingsEditor("Address"));
    // While a run is on the rows are not shown and the sensor stays.
    const int t = type ? type->currentIndex() : TypeIndex;
    const int a = address ? address->value() : Address;
    // SetCode rebuilds the port only when the code changes; the pin list and the pin editor then
    // follow.
    Sensor().SetCode(CodeOf(t, a));
    BuildPinList();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    // CodeOf ignores the address for the remote code, so its editor is disabled.
    if (address)
        address->setEnabled(Sensor().Code() != RemoteCode);
}

void TWettersensor::ApplyConfig()
{
    TSerialInterface::ApplyConfig();
    // The committed TypeIndex and Address decide the final code, replacing whatever the preview
    // set.
    Sensor().SetCode(CodeOf(TypeIndex, Address));
    BuildPinList();
}

void TWettersensor::writeToStream(TStream& s, TWriter& w)
{
    // The code comes first: it decides the port's pins.
    w.WriteInteger(Sensor().Code());
    TSerialInterface::writeToStream(s, w);
}

void TWettersensor::readFromStream(TStream& s, TReader& r)
{
    // Only the low byte counts, and a stored 255 loads as RemoteCode.
    auto code = uint8_t(r.ReadInteger() & 0xFF);
    Sensor().SetCode(code == 255 ? RemoteCode : code);
    TSerialInterface::readFromStream(s, r);
}

} // namespace vk
