/*
 * Drives a BMC PC20 card through its vendor control. Six ports (sixteen analog inputs, two analog
 * outputs, four groups of eight digital lines) call the control directly in their own step, each
 * after a short wait. The interface creates the control. At SimStart it sets the card number, the
 * analog range and the four group directions on it, then hands it to the ports as Karte. A port
 * without Karte returns at once, so SimStop and every failed start leave the card alone. Each
 * group's direction is both a choice on the page and a hidden stored flag, and both read and write
 * the port's IsInputPort.
 */
#include "hardware/usb/IO_BMC_PC20.h"

#include "core/Translation.h"
#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"

#include <QComboBox>
#include <QLoggingCategory>

namespace vk {

Q_LOGGING_CATEGORY(lcBmcPc20, "velmarok.driver.bmc.pc20")

namespace {

// Milliseconds every port step lets the circuit step on first.
constexpr double kPc20Wait = 0.1;

const char* const kGroupRow[] = {"Dir1", "Dir2", "Dir3", "Dir4"};
const char* const kGroupSuffix[] = {" [01..08]", " [09..16]", " [17..24]", " [25..32]"};

} // namespace

TBMC_PC20_AInPort::TBMC_PC20_AInPort()
{
    // Sixteen input pins numbered 1 to 16, each from 0 to 10.
    NumberedPins(*this, "Analog In", "Analogue In", "Analogique In", "An", 1, 16, true, 0, 10);
    Name = ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
}

void TBMC_PC20_AInPort::MachEsJetzt()
{
    if (!Karte || !Running || !Pc20Loaded)
        return;
    // Lets the circuit step on before the card is called.
    Wait(kPc20Wait);
    for (int c = 1; c <= 16; ++c)
        Pins[size_t(c - 1)]->SetValue(Pc20.AnalogIn(Karte, int16_t(c)));
}

TBMC_PC20_AOutPort::TBMC_PC20_AOutPort()
{
    // Two output pins, AO1 and AO2, from 0 to 10.
    NumberedPins(*this, "Analog Out", "Analogue Out", "Analogique Out", "AO", 1, 2, false, 0, 10);
    Name = ByLanguage("Analogausg\u00E4nge", "Analogue outputs", "Sorties analogiques");
}

void TBMC_PC20_AOutPort::MachEsJetzt()
{
    if (!Karte || !Running || !Pc20Loaded)
        return;
    Wait(kPc20Wait);
    for (int c = 1; c <= 2; ++c)
        Pc20.AnalogOut(Karte, int16_t(c), double(Pins[size_t(c - 1)]->GetValue()));
}

// First is 1, 9, 17 or 25, the first line of the group's eight pins.
TBMC_PC20_DigitalPort::TBMC_PC20_DigitalPort(int first) : First(first)
{
    NumberedPins(*this, "Digital ", "Digital ", "Digitale ", "D", first, 8, true);
    const std::string span = std::to_string(first) + ".." + std::to_string(first + 7);
    Name = ByLanguage("Digital ", "Digital ", "Digitale ") + span;
}

std::string TBMC_PC20_DigitalPort::ClassName() const
{
    // Any First other than 1, 9 or 17 gives the name of the last group.
    switch (First) {
    case 1: return "TBMC_PC20_Digital1bis8";
    case 9: return "TBMC_PC20_Digital9bis16";
    case 17: return "TBMC_PC20_Digital17bis24";
    default: return "TBMC_PC20_Digital25bis32";
    }
}

void TBMC_PC20_DigitalPort::MachEsJetzt()
{
    if (!Karte || !Running || !Pc20Loaded)
        return;
    Wait(kPc20Wait);
    for (size_t i = 0; i < Pins.size(); ++i) {
        // The group's eight lines run from First to First + 7.
        const int16_t line = int16_t(First + int(i));
        if (IsInputPort)
            Pins[i]->SetBool(Pc20.LineRead(Karte, line) > 0);
        else
            Pc20.LineWrite(Karte, line, Pins[i]->GetValue() > 2.5L ? 1 : 0);
    }
}

// The control is built from the library and its create and free calls; Make tries to create it at
// once.
TBMC_PC20::TBMC_PC20() : Control(&Pc20Library, Pc20.Create, Pc20.Free)
{
    Legacy = true;
    Control.Make();
    Name = "BMC-PC20";
    Ports.push_back(std::make_unique<TBMC_PC20_AInPort>());
    Ports.push_back(std::make_unique<TBMC_PC20_AOutPort>());
    for (int first : {1, 9, 17, 25})
        Ports.push_back(std::make_unique<TBMC_PC20_DigitalPort>(first));
    // Range 0 is the first choice, 10 V.
    JumperRange = 0;
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

namespace {

// Choice 0 is input and 1 is output, matching the order of the directions list.
TSettingAccess DirectionAccess(int group)
{
    TSettingAccess a;
    a.GetNumber = [group](TIOInterface& i) {
        return int64_t(static_cast<TBMC_PC20&>(i).Digital(group).IsInputPort ? 0 : 1);
    };
    a.SetNumber = [group](TIOInterface& i, int64_t v) { static_cast<TBMC_PC20&>(i).Digital(group).SetInputPort(v == 0); };
    return a;
}

// The stored flag has the opposite sense to the choice, 1 for input; both write the same
// IsInputPort, so neither can drift from the other.
TSettingAccess InputFlagAccess(int group)
{
    TSettingAccess a;
    a.GetNumber = [group](TIOInterface& i) { return int64_t(static_cast<TBMC_PC20&>(i).Digital(group).IsInputPort); };
    a.SetNumber = [group](TIOInterface& i, int64_t v) { static_cast<TBMC_PC20&>(i).Digital(group).SetInputPort(v != 0); };
    return a;
}

const char* const kInputFlag[] = {"Input1", "Input2", "Input3", "Input4"};

} // namespace

const TSettingsTable& TBMC_PC20::Settings() const
{
    static const TSettingsTable table = [] {
        // The direction rows appear only while CardTypeEditable allows it.
        auto editable = [](TIOInterface& i) { return CardTypeEditable(i); };
        const std::vector<TDriverText> directions{TDriverText::Word(HwTranslate, "Eingang"),
                                                  TDriverText::Word(HwTranslate, "Ausgang")};
        std::vector<TSettingRow> rows{
            BaseAddressIniRow(),
            {.Kind = TSettingKind::Integer,
             .Id = "Card",
             .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t"),
             .Access = Field(&TIOPort::BaseAddress),
             .Min = 0,
             .Max = 9999,
             .Bad = TBadValue::Keep,
             .Width = 50,
             .MaxLength = 4},
            {.Kind = TSettingKind::Caption, .Id = "Voltage", .Label = TDriverText::Word(HwTranslate, "Spannung")},
            {.Kind = TSettingKind::Choice,
             .Id = "Range",
             .Label = TDriverText::Word(HwTranslate, "Bereich", " [Jumper]"),
             .Access = Field(&TBMC_PC20::JumperRange),
             .Max = 3,
             .Width = 130,
             .Choices = {"10 V", " 5 V", " 2 V", " 1 V"}},
            {.Kind = TSettingKind::Caption,
             .Id = "Direction",
             .Label = TDriverText::Word(HwTranslate, "Richtung"),
             .Shown = editable}};
        for (int g = 0; g < 4; ++g)
            rows.push_back({.Kind = TSettingKind::Choice,
                            .Id = kGroupRow[g],
                            .Label = TDriverText::Word(HwTranslate, "Digital", kGroupSuffix[g]),
                            .Access = DirectionAccess(g),
                            .Max = 1,
                            .Width = 130,
                            .Choices = directions,
                            .Shown = editable});
        // Only the range and the four input flags go to the stream; the flags default to 1, so a
        // group with no stored flag is an input.
        std::vector<TStreamField> stream{{"Range"}};
        for (int g = 0; g < 4; ++g) {
            rows.push_back({.Kind = TSettingKind::Flag,
                            .Id = kInputFlag[g],
                            .Access = InputFlagAccess(g),
                            .Max = 1,
                            .Default = 1,
                            .OnPage = false});
            stream.push_back({kInputFlag[g]});
        }
        return TSettingsTable{std::move(rows), std::move(stream)};
    }();
    return table;
}

int TBMC_PC20::RunConfigDialog()
{
    // The page opens all the same: the card is set up at a start.
    if (!Control && !Control.Make())
        ShowDriverMissing(Name);
    return TIOInterface::RunConfigDialog();
}

void TBMC_PC20::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (!d)
        return;
    QComboBox* rows[4];
    // All four boxes must exist before any is connected.
    for (int g = 0; g < 4; ++g)
        if (!(rows[g] = qobject_cast<QComboBox*>(SettingsEditor(kGroupRow[g]))))
            return; // a run is on: the directions stay
    // The pins follow a new direction at once; Cancel brings the stored ones back.
    for (QComboBox* row : rows)
        QObject::connect(row, &QComboBox::currentIndexChanged, d, [this, rows] {
            for (int g = 0; g < 4; ++g)
                Digital(g).SetInputPort(rows[g]->currentIndex() == 0);
            BuildPinList();
            PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
        });
}

void TBMC_PC20::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    CopyAddressToPorts();
    BuildPinList();
}

void TBMC_PC20::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    CopyAddressToPorts();
    BuildPinList();
}

void TBMC_PC20::HandPorts(void* control)
{
    // Every port of this interface is a TBMC_PC20Port.
    for (auto& p : Ports)
        static_cast<TBMC_PC20Port&>(*p).Karte = control;
}

void TBMC_PC20::SimStart()
{
    // Taken away first, so each early return below leaves the ports idle.
    HandPorts(nullptr);
    // A missing control is said whatever the card number: a new interface
    // (card 0) would otherwise keep still without saying why.
    if (!Control && !Control.Make()) {
        TVendorLibrary& lib = Pc20Library();
        qCInfo(lcBmcPc20) << Name.c_str() << lib.ErrorText().c_str();
        if (!lib.Loaded())
            ShowDriverMissing(Name);
        else
            HwWarning(Name, ByLanguage("Das PC20-Steuerelement l\u00E4sst sich nicht anlegen; die Karte bleibt in "
                                       "diesem Lauf unber\u00FChrt.",
                                       "The PC20 control cannot be created; the card is left alone in this run.",
                                       "Le contr\u00F4le PC20 ne peut pas \u00EAtre cr\u00E9\u00E9 ; la carte n'est "
                                       "pas utilis\u00E9e pendant cette ex\u00E9cution."));
        return;
    }
    // Without a card number the ports have no card to talk to: they stay idle.
    if (BaseAddress < 1) {
        qCInfo(lcBmcPc20) << Name.c_str() << "has no card number: idle in this run";
        return;
    }
    void* c = Control.Get();
    // Card number, range and directions reach the control before any port can use it.
    Pc20.SetCardId(c, BaseAddress);
    Pc20.SetAnalogInRange(c, JumperRange);
    Pc20.SetDirPin01to08(c, Digital(0).IsInputPort ? 0 : 1);
    Pc20.SetDirPin09to16(c, Digital(1).IsInputPort ? 0 : 1);
    Pc20.SetDirPin17to24(c, Digital(2).IsInputPort ? 0 : 1);
    Pc20.SetDirPin25to32(c, Digital(3).IsInputPort ? 0 : 1);
    CopyAddressToPorts();
    // Only now can the ports' steps call the card.
    HandPorts(c);
    TIOInterface::SimStart();
}

void TBMC_PC20::SimStop()
{
    // The base stop runs first; the ports lose the control after it.
    TIOInterface::SimStop();
    HandPorts(nullptr);
}

} // namespace vk
