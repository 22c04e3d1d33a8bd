// A driver written with the settings and port rows only: its page, the
// values OK takes back, its settings-file keys and its stream fields all come
// from one table, and damaged stored values never reach it out of range.
#include "core/ClassRegistry.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include "HwTestEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace vk;

namespace {

// These two port classes differ only in ClassName, which lets the test tell which factory each
// port row used.
class TPumpInPort : public TIOPort {
public:
    std::string ClassName() const override { return "TPumpInPort"; }
};
class TPumpOutPort : public TIOPort {
public:
    std::string ClassName() const override { return "TPumpOutPort"; }
};

// A pump controller: two level inputs, four valve outputs.
class TPumpBoard : public TIOInterface {
public:
    // The ports come from the rows, and the pin list is built after them, so Pins and
    // OutputPinCount exist before any test reads them.
    TPumpBoard()
    {
        Name = "Pump board";
        // Each row gives the kind, pin count, port names and pin prefixes in three languages, a
        // short prefix, min, max, whether the pins are configurable, the first pin number and a
        // factory; the levels count from 1 and the valves from 0.
        static const std::vector<TPortRow> ports = {
            {TPortKind::AnalogIn, 2, {"Füllstände", "Levels", "Niveaux"}, {"Füllstand ", "Level ", "Niveau "},
             "L", 0, 10, true, 1, MakePort<TPumpInPort>},
            {TPortKind::DigitalOut, 4, {"Ventile", "Valves", "Vannes"}, {"Ventil ", "Valve ", "Vanne "}, "V", 0,
             5, false, 0, MakePort<TPumpOutPort>},
        };
        AddPorts(*this, ports);
        BuildPinList();
    }
    std::string ClassName() const override { return "TPumpBoard"; }

    // These initial values are what Cancel and damaged stored values fall back to: Rate's 100
    // matches its row's Default and Host matches its DefaultText.
    int32_t Card = 0;
    int32_t Rate = 100;
    uint8_t Speed = 0;
    std::string Host = "localhost";
    bool Invert = false;
    // Expert has no IniKey and no stream entry, so only the page can change it.
    int32_t Expert = 7;

    // The first list of the table makes the page rows and the settings-file keys; the second lists
    // the stream fields in record order, with Card stored as a single byte.
    const TSettingsTable& Settings() const override
    {
        // The static table is built once and shared by every board.
        static const TSettingsTable table{
            {
                {.Kind = TSettingKind::Caption, .Id = "Head", .Label = {"Karte", "Board", "Carte"}},
                {.Kind = TSettingKind::Integer,
                 .Id = "Card",
                 .Label = {"Adresse", "Address", "Adresse"},
                 .Access = Field(&TPumpBoard::Card),
                 .IniKey = "Card",
                 .Min = 0,
                 .Max = 3,
                 .Editor = TSettingEditor::Spin},
                {.Kind = TSettingKind::Integer,
                 .Id = "Rate",
                 .Label = "Rate [ms]",
                 .Access = Field(&TPumpBoard::Rate),
                 .IniKey = "Rate",
                 .Min = 1,
                 .Max = 1000,
                 .Default = 100,
                 .MaxLength = 4},
                {.Kind = TSettingKind::Hex,
                 .Id = "Base",
                 .Label = "Base",
                 .Access = Field(&TIOPort::BaseAddress),
                 .IniKey = "Basisadresse",
                 .Min = 0,
                 .Max = 0xFFFF,
                 .MaxLength = 4},
                {.Kind = TSettingKind::Choice,
                 .Id = "Speed",
                 .Label = {"Tempo", "Speed", "Vitesse"},
                 .Access = Field(&TPumpBoard::Speed),
                 .IniKey = "Speed",
                 .Choices = {{"Langsam", "Slow", "Lent"}, {"Schnell", "Fast", "Rapide"}}},
                {.Kind = TSettingKind::Text,
                 .Id = "Host",
                 .Label = "Host",
                 .Access = Field(&TPumpBoard::Host),
                 .IniKey = "Host",
                 .DefaultText = "localhost"},
                {.Kind = TSettingKind::Flag,
                 .Id = "Invert",
                 .Label = {"Invertiert", "Inverted", "Inversé"},
                 .Access = Field(&TPumpBoard::Invert),
                 .IniKey = "Invert"},
                {.Kind = TSettingKind::Integer,
                 .Id = "Expert",
                 .Label = "Expert",
                 .Access = Field(&TPumpBoard::Expert),
                 .Min = 0,
                 .Max = 9,
                 .Shown = [](TIOInterface& i) { return !i.IsRunning; }},
            },
            {{"Rate"}, {"Speed"}, {"Host"}, {"Invert"}, {"Card", TStreamForm::Byte}}};
        // The Base row reads and writes TIOPort::BaseAddress and is saved under the key
        // "Basisadresse" as four hex digits.
        return table;
    }
};

// Gives the page's labels in row order, the caption row included.
std::vector<std::string> DriverSettingsLabels(THwPropDialog& d)
{
    std::vector<std::string> v;
    for (int i = 0; i < d.RowCount(); ++i)
        v.push_back(d.PropScrollbox->Row(size_t(i))->Label);
    return v;
}

// Gives null when the id has no editor or when its editor is not of type W.
template <class W> W* EditorOf(TIOInterface& itf, const char* id) { return qobject_cast<W*>(itf.SettingsEditor(id)); }

} // namespace

TEST(DriverSettings, PageRowsComeFromTheTableInTheUiLanguage)
{
    HwTestEnv env;
    struct Case {
        int language;
        std::vector<std::string> labels;
        const char* fast;
    } const cases[] = {
        {0, {"Karte", "Adresse", "Rate [ms]", "Base", "Tempo", "Host", "Invertiert", "Expert"}, "Schnell"},
        {1, {"Board", "Address", "Rate [ms]", "Base", "Speed", "Host", "Inverted", "Expert"}, "Fast"},
        {2, {"Carte", "Adresse", "Rate [ms]", "Base", "Vitesse", "Host", "Inversé", "Expert"}, "Rapide"},
    };
    for (const Case& c : cases) {
        // Languages 0, 1 and 2 are German, English and French; the board and its page are made
        // after the switch so that they take the new language.
        SetUiLanguage(c.language);
        TPumpBoard b;
        b.BaseAddress = 0x3BC;
        std::unique_ptr<QDialog> dlg(b.CreateConfigDialog());
        b.ConfigDialog = dlg.get();
        b.getKonfigData();
        auto& d = *qobject_cast<THwPropDialog*>(dlg.get());
        EXPECT_EQ(DriverSettingsLabels(d), c.labels);
        auto* card = EditorOf<QSpinBox>(b, "Card");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(std::make_pair(card->minimum(), card->maximum()), std::make_pair(0, 3));
        EXPECT_EQ(EditorOf<QComboBox>(b, "Speed")->itemText(1).toStdString(), c.fast);
        // The hex row shows 0x3BC as four digits, "03BC", padded to its MaxLength.
        EXPECT_EQ(EditorOf<QLineEdit>(b, "Base")->text(), "03BC");
        EXPECT_EQ(EditorOf<QLineEdit>(b, "Rate")->maxLength(), 4);
        EXPECT_NE(EditorOf<QCheckBox>(b, "Invert"), nullptr);
        // Restoring the configuration drops the page, and SettingsEditor finds no controls after
        // that.
        b.RestoreConfig();
        EXPECT_EQ(b.SettingsEditor("Card"), nullptr) << "the controls go with the page";
    }

    // A row the driver hides this time is neither shown nor taken back.
    SetUiLanguage(1);
    TPumpBoard b;
    // While the board is running, the Expert row's Shown test is false, so the page ends at
    // "Inverted".
    b.IsRunning = true;
    std::unique_ptr<QDialog> dlg(b.CreateConfigDialog());
    b.ConfigDialog = dlg.get();
    b.getKonfigData();
    EXPECT_EQ(DriverSettingsLabels(*qobject_cast<THwPropDialog*>(dlg.get())).back(), "Inverted");
    EXPECT_EQ(b.SettingsEditor("Expert"), nullptr);
    qobject_cast<THwPropDialog*>(dlg.get())->OkClick();
    b.ApplyConfig();
    // The hidden row is not taken back, so Expert keeps its initial 7.
    EXPECT_EQ(b.Expert, 7);
}

TEST(DriverSettings, OkTakesTheRowsBackWithinTheirRangeAndCancelKeepsAll)
{
    HwTestEnv env;
    struct Case {
        const char* rate;
        int32_t expected;
    } const cases[] = {
        {"250", 250},  {"5000", 1000}, {"0", 1}, {"-3", 1},
        {" 42 ", 42},  {"abc", 100},   {"", 100},
    };
    for (const Case& c : cases) {
        auto dev = MakeObject<TBTHardware>("TBTHardware");
        dev->SetInterface(std::make_unique<TPumpBoard>());
        auto& b = static_cast<TPumpBoard&>(*dev->Interface);
        // Cancel (2) runs before OK (1): the OK pass checks against the initial values, which
        // holds only because Cancel left them all in place.
        for (int answer : {2, 1}) {
            SetModalRunner([&, answer](QDialog& dr) {
                auto* d = qobject_cast<THwPropDialog*>(&dr);
                EditorOf<QLineEdit>(b, "Rate")->setText(c.rate);
                EditorOf<QSpinBox>(b, "Card")->setValue(2);
                EditorOf<QLineEdit>(b, "Base")->setText("278");
                EditorOf<QComboBox>(b, "Speed")->setCurrentIndex(1);
                EditorOf<QLineEdit>(b, "Host")->setText("pump.local");
                EditorOf<QCheckBox>(b, "Invert")->setChecked(true);
                // The dialog's result is the answer, and EditProperties passes it on.
                answer == 1 ? d->OkClick() : d->CancelClick();
                return dr.result();
            });
            EXPECT_EQ(dev->EditProperties(), answer);
            const bool ok = answer == 1;
            EXPECT_EQ(b.Rate, ok ? c.expected : 100) << c.rate;
            EXPECT_EQ(b.Card, ok ? 2 : 0);
            // The Base text "278" is read as hex, giving 0x278.
            EXPECT_EQ(b.BaseAddress, ok ? 0x278 : 0);
            EXPECT_EQ(b.Speed, ok ? 1 : 0);
            EXPECT_EQ(b.Host, ok ? "pump.local" : "localhost");
            EXPECT_EQ(b.Invert, ok);
        }
    }
}

TEST(DriverSettings, SettingsFileRoundTripAndDamagedValuesFallBack)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("HARDWARE.INI").toStdString());
    TPumpBoard a;
    a.Card = 3;
    a.Rate = 640;
    a.BaseAddress = 0x378;
    a.Speed = 1;
    a.Host = "10.0.0.7";
    a.Invert = true;
    a.SaveSettings(ini, "1.PB1");
    // Name comes first, then every row with an IniKey in table order; the caption and Expert write
    // nothing.
    EXPECT_EQ(ini.ReadSection("1.PB1"),
              (std::vector<std::string>{"Name", "Card", "Rate", "Basisadresse", "Speed", "Host", "Invert"}));
    EXPECT_EQ(ini.ReadString("1.PB1", "Basisadresse", ""), "0378");
    EXPECT_EQ(ini.ReadString("1.PB1", "Rate", ""), "640");

    TPumpBoard b;
    b.LoadSettings(ini, "1.PB1");
    EXPECT_EQ(std::tie(b.Card, b.Rate, b.BaseAddress, b.Speed, b.Host, b.Invert),
              std::tie(a.Card, a.Rate, a.BaseAddress, a.Speed, a.Host, a.Invert));
    // Loading the address also copies it to the ports, so Ports[1] sees 0x378.
    EXPECT_EQ(b.Ports[1]->BaseAddress, 0x378) << "the ports follow the loaded address";

    // A damaged file: every value ends inside its row's range.
    struct Case {
        const char* key;
        const char* stored; // null: the key is missing
        int64_t rate, card, speed;
        bool invert;
    } const cases[] = {
        {"Rate", "99999", 1000, 3, 1, true},
        {"Rate", "-5", 1, 3, 1, true},
        {"Rate", "fast", 100, 3, 1, true},
        {"Rate", nullptr, 100, 3, 1, true},
        {"Card", "7", 640, 3, 1, true},
        {"Card", "-1", 640, 0, 1, true},
        {"Speed", "5", 640, 3, 0, true},
        {"Invert", "2", 640, 3, 1, true},
        {"Invert", "0", 640, 3, 1, false},
    };
    for (const Case& c : cases) {
        // The good record is saved again for each case, so only one key is damaged at a time.
        a.SaveSettings(ini, "2.PB1");
        if (c.stored)
            ini.WriteString("2.PB1", c.key, c.stored);
        else
            ini.DeleteKey("2.PB1", c.key);
        TPumpBoard r;
        r.LoadSettings(ini, "2.PB1");
        EXPECT_EQ(r.Rate, c.rate) << c.key << "=" << (c.stored ? c.stored : "(none)");
        EXPECT_EQ(r.Card, c.card) << c.key;
        EXPECT_EQ(r.Speed, c.speed) << c.key;
        EXPECT_EQ(r.Invert, c.invert) << c.key;
    }
}

TEST(DriverSettings, StreamFieldsFollowThePortsInTheirStoredForm)
{
    TPumpBoard a;
    a.Rate = 300;
    a.Speed = 1;
    a.Host = "Pumpe Süd";
    a.Invert = true;
    a.Card = 2;
    a.Ports[0]->Pins[1]->Name = "Tank";
    TStream s;
    TWriter w(s);
    a.writeToStream(s, w);

    // What the record holds, written field by field.
    TStream e;
    TWriter we(e);
    a.TIOPort::writeToStream(e, we);
    for (auto& p : a.Ports)
        p->writeToStream(e, we);
    we.WriteInteger(300);
    we.WriteInteger(1);
    we.WriteString("Pumpe Süd");
    we.WriteBoolean(true);
    const uint8_t card = 2;
    we.Write(&card, 1);
    EXPECT_EQ(s.bytes(), e.bytes());

    s.seek(0);
    TReader r(s);
    TPumpBoard b;
    b.readFromStream(s, r);
    // Nothing is left over, so the reader took exactly the fields the writer wrote.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(std::tie(b.Rate, b.Speed, b.Host, b.Invert, b.Card), std::tie(a.Rate, a.Speed, a.Host, a.Invert, a.Card));
    EXPECT_EQ(b.Ports[0]->Pins[1]->Name, "Tank");

    // Values out of range in a record are limited as the page limits them.
    TStream d;
    TWriter wd(d);
    a.TIOPort::writeToStream(d, wd);
    for (auto& p : a.Ports)
        p->writeToStream(d, wd);
    // Out-of-range values are limited as on the page: -20 becomes Rate 1, Speed 9 falls back to 0,
    // and Card 200 becomes 3.
    wd.WriteInteger(-20);
    wd.WriteInteger(9);
    wd.WriteString("");
    wd.WriteBoolean(false);
    const uint8_t badCard = 200;
    wd.Write(&badCard, 1);
    d.seek(0);
    TReader rd(d);
    TPumpBoard c;
    c.readFromStream(d, rd);
    EXPECT_EQ(c.Rate, 1);
    EXPECT_EQ(c.Speed, 0);
    EXPECT_EQ(c.Card, 3);

    // A record cut inside the fields fails with the stream's error.
    TStream cut(std::vector<uint8_t>(e.bytes().begin(), e.bytes().end() - 2), false);
    TReader rc(cut);
    TPumpBoard f;
    EXPECT_THROW(f.readFromStream(cut, rc), StreamError);
}

TEST(DriverPorts, RowsGiveNamesNumbersRangesAndDirections)
{
    HwTestEnv env;
    SetUiLanguage(1);
    TPumpBoard b;
    ASSERT_EQ(b.Ports.size(), 2u);
    EXPECT_EQ(b.Ports[0]->ClassName(), "TPumpInPort");
    EXPECT_EQ(b.Ports[0]->Name, "Levels");
    EXPECT_EQ(b.Ports[1]->Name, "Valves");
    EXPECT_EQ(b.Ports[0]->Pins[1]->Name, "Level 2");
    EXPECT_EQ(b.Ports[1]->Pins[0]->Name, "Valve 0");
    EXPECT_EQ(b.Ports[0]->Pins[0]->Max, 10);
    EXPECT_TRUE(b.Ports[0]->Pins[0]->Configurable);
    EXPECT_TRUE(b.Ports[0]->IsInputPort);
    EXPECT_FALSE(b.Ports[1]->IsInputPort);
    std::string names;
    for (auto& p : b.Pins)
        names += p->ShortName + " ";
    // Output pins come first, then the inputs: the valves are numbered from 0 and the levels from
    // 1.
    EXPECT_EQ(names, "V0 V1 V2 V3 L1 L2 ");
    EXPECT_EQ(b.OutputPinCount, 4);
}
