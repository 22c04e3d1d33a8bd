/*
 * Drives a Meilhaus ME-4600 card through the ME4000 library. The card owns six ports in a fixed
 * order: analog inputs at index 0, analog outputs at 1 and digital ports A to D at 2 to 5, and the
 * Inputs, Outputs and Digital accessors rely on that order. Each analog input pin keeps its range,
 * polarity and mode in its driver fields, and the input port turns them into library codes at each
 * start for use in every conversion. The page edits a channel count and four directions, which
 * getKonfigData copies from the ports and ApplyConfig writes back; while the page is open, its
 * editors rebuild the ports at once. Analog outputs and digital ports remember what they last
 * wrote and write to the card only on a change.
 */
#include "hardware/ports/IO_Meilhaus_ME4600.h"

#include "hardware/framework/CardSupport.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace vk {

namespace {

// Codes passed unchanged to the AISingle, AOSingle and DIOConfig calls below.
constexpr int32_t kAITrigger = 0x20401;
constexpr int32_t kAOTrigger = 0x30101;
constexpr int32_t kDIOInput = 0x40201;
constexpr int32_t kDIOOutput = 0x40202;

// Builds a pin caption from a word in the current language and the index, e.g. 3 gives "Channel 3"
// in English; the constructor and SetChannelCount both use it, so added channels are named like
// the first four.
std::string ChannelName(int i) { return ByLanguage("Kanal ", "Channel ", "Canal ") + std::to_string(i); }

} // namespace

std::string me4600::Describe(TPin& p)
{
    // Only a stored 1 selects 10 V, bipolar or differential, and any other value reads as the
    // other choice; e.g. range 1, polarity 0, mode 1 gives "10 Volt, unipolar, differential".
    return std::string(RangeIndex(p) == 1 ? "10 Volt, " : "2.5 Volt, ") +
           (Polarity(p) == 1 ? "bipolar, " : "unipolar, ") + (InputMode(p) == 1 ? "differential" : "single-ended");
}

// ---- ports --------------------------------------------------------------------------------------

TME4600AInPort::TME4600AInPort()
{
    Name = ByLanguage("Analogeing\u00E4nge", "Analogue inputs", "Entr\u00E9es analogiques");
    LibraryLoaded = &ME4000Loaded;
    // Four channels by default, each spanning -10..10; SetChannelCount later grows or shrinks this
    // list from its end.
    for (int i = 0; i < 4; ++i)
        AddPin(ChannelName(i), "AD" + std::to_string(i), -10, 10, true);
    SetInputPort(true);
}

void TME4600AInPort::SimStart()
{
    TMeilhausPort::SimStart();
    // Without the loaded library no codes are computed, and the pins keep their previous RangeCode
    // and ModeCode.
    if (!LibraryLoaded || !*LibraryLoaded)
        return;
    // Indexed first by polarity, then by range index: a bipolar 10 V input (polarity 1, range 1)
    // takes kRange[1][1].
    static constexpr int32_t kRange[2][2] = {{0x20204, 0x20203}, {0x20202, 0x20201}};
    for (auto& p : Pins) {
        // Settings only a damaged file gives leave the codes as they were.
        const uint8_t pol = me4600::Polarity(*p);
        const int32_t range = me4600::RangeIndex(*p);
        if (pol <= 1 && range >= 0 && range <= 1)
            me4600::RangeCode(*p) = kRange[pol][range];
        if (me4600::InputMode(*p) <= 1)
            me4600::ModeCode(*p) = me4600::InputMode(*p) == 0 ? 0x20301 : 0x20302;
    }
}

void TME4600AInPort::MachEsJetzt()
{
    if (!Active())
        return;
    // The pin index is the channel number passed to the library, so pin 5 reads channel 5.
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        uint16_t digit = 0;
        // A scaling that writes nothing leaves the input as it was.
        double volts = double(p.GetValue());
        ME4000.AISingle(BaseAddress, int32_t(i), me4600::RangeCode(p), me4600::ModeCode(p), kAITrigger, 0, 0, &digit);
        // The digit is converted back to volts with the same range code the conversion used.
        ME4000.AIDigitToVolt(digit, me4600::RangeCode(p), &volts);
        p.SetValue(volts);
    }
}

TME4600AOutPort::TME4600AOutPort()
{
    Name = ByLanguage("Analogausg\u00E4nge", "Analogue outputs", "Sorties analogiques");
    LibraryLoaded = &ME4000Loaded;
    for (int i = 0; i < 4; ++i)
        AddPin(ChannelName(i), "DA" + std::to_string(i), -10, 10, false);
    SetInputPort(false);
    ScalePins(*this, 4095, -10, 10);
}

void TME4600AOutPort::SimStart()
{
    TMeilhausPort::SimStart();
    // No value is -111 V: every output is written in the first step.
    for (auto& p : Pins)
        p->LastValue = -111;
}

void TME4600AOutPort::MachEsJetzt()
{
    if (!Active())
        return;
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        Extended v = p.GetValue();
        // Out-of-range requests are clamped and the clamped value is written back to the pin, e.g.
        // 12.5 V becomes 10 V; because every comparison with NaN is false, the negated test also
        // sends NaN to -10 V.
        if (v > 10) {
            v = 10.0L;
            p.SetValue(v);
        } else if (!(v >= -10)) {
            v = -10.0L;
            p.SetValue(v);
        }
        // The limited value is what the card holds: a circuit that keeps
        // asking for more is not written again.
        if (v == p.LastValue)
            continue;
        uint16_t digit = 0;
        // Only changed values get here; the library turns the volts into a digit, which goes to
        // channel i.
        ME4000.AOVoltToDigit(double(v), &digit);
        ME4000.AOSingle(BaseAddress, int32_t(i), kAOTrigger, 0, 0, digit);
        p.LastValue = v;
    }
}

TME4600DPort::TME4600DPort(char letter) : Letter(letter)
{
    LibraryLoaded = &ME4000Loaded;
    // Replaces any earlier pins with eight 0..5 pins named by letter and bit, e.g. port C gives C0
    // to C7.
    FreePins();
    for (int n = 0; n < 8; ++n)
        AddPin(std::string("Port ") + letter + " - Bit" + std::to_string(n), letter + std::to_string(n), 0, 5, false);
    // Every digital port starts as an input until a stored direction is read or the page sets one.
    SetDirection(0);
}

void TME4600DPort::SetDirection(int direction)
{
    // Any nonzero value counts as output, so Direction is always 0 or 1, and the input flag and
    // the port's name follow it.
    Direction = direction == 0 ? 0 : 1;
    SetInputPort(Direction == 0);
    Name = std::string("Port ") + Letter +
           (Direction == 0 ? ByLanguage(" (Eingang)", " (Input)", " (Entr\u00E9e)")
                           : ByLanguage(" (Ausgang)", " (Output)", " (Sortie)"));
}

void TME4600DPort::writeToStream(TStream& s, TWriter& w)
{
    TMeilhausPort::writeToStream(s, w);
    // Direction is appended after the base data; readFromStream reads it back in the same order.
    w.WriteInteger(Direction);
}

void TME4600DPort::readFromStream(TStream& s, TReader& r)
{
    TMeilhausPort::readFromStream(s, r);
    // Goes through SetDirection, so a stored value other than 0 or 1 still becomes a valid
    // direction and the name is rebuilt.
    SetDirection(r.ReadInteger());
}

void TME4600DPort::SimStart()
{
    TMeilhausPort::SimStart();
    // With Shadow at -1, the first output step writes the byte whatever its value.
    Shadow = -1;
    // The letter gives the library's port number, from A as 0 to D as 3, and the direction selects
    // the input or output configuration code.
    if (Active())
        ME4000.DIOConfig(BaseAddress, Letter - 'A', Direction == 0 ? kDIOInput : kDIOOutput);
}

void TME4600DPort::MachEsJetzt()
{
    if (!Active())
        return;
    const int32_t port = Letter - 'A';
    if (Direction == 0) {
        // A read that writes nothing leaves the inputs as they were.
        uint8_t b = uint8_t(GetBits16());
        ME4000.DIOGetByte(BaseAddress, port, &b);
        SetBits16(b);
        return;
    }
    // Only the low eight bits go to the card, and only when they differ from the last byte
    // written; e.g. pins giving 0xA5 in two steps in a row are written once.
    const uint16_t m = uint16_t(GetBits16() & 0xFF);
    if (m != Shadow) {
        ME4000.DIOSetByte(BaseAddress, port, m);
        Shadow = m;
    }
}

// ---- interface ------------------------------------------------------------------------------------

TME4600::TME4600()
{
    Legacy = true;
    ME4000Library().Load();
    Name = ByLanguage("Meilhaus ME-4600-Karte", "Meilhaus ME-4600 card", "Carte d\u00B4extension Meilhaus ME-4600");
    auto add = [this](std::unique_ptr<TMeilhausPort> p) {
        p->Card = this;
        Ports.push_back(std::move(p));
    };
    // The push order fixes the indices that Inputs, Outputs and Digital cast: 0, 1 and 2 to 5.
    add(std::make_unique<TME4600AInPort>());
    add(std::make_unique<TME4600AOutPort>());
    for (char l = 'A'; l <= 'D'; ++l)
        add(std::make_unique<TME4600DPort>(l));
    BuildPinList();
    BaseAddress = 0;
    // Spreads board 0 to all six ports, whose library calls use their own BaseAddress.
    CopyAddressToPorts();
}

void TME4600::SetChannelCount(int n)
{
    // The count is held to 1..32, e.g. 40 gives 32 and 0 gives 1; pins are removed or added only
    // at the end, so the channels that remain keep their settings.
    n = std::clamp(n, 1, 32);
    TIOPort& in = Inputs();
    while (in.PinCount() > n)
        in.Pins.pop_back();
    while (in.PinCount() < n) {
        const int i = in.PinCount();
        in.AddPin(ChannelName(i), "AD" + std::to_string(i), -10, 10, true);
    }
    in.SetInputPort(true);
    // The merged pin list is rebuilt so that it holds the new or removed input pins.
    BuildPinList();
}

const TSettingsTable& TME4600::Settings() const
{
    // Builds one choice row bound to a card field, with index 0 for input and 1 for output,
    // matching SetDirection.
    auto direction = [](const char* id, const char* label, int32_t TME4600::*member) {
        return TSettingRow{.Kind = TSettingKind::Choice,
                           .Id = id,
                           .Label = label,
                           .Access = Field(member),
                           .Max = 1,
                           .Width = 130,
                           .Choices = {TDriverText::Word(HwTranslate, "Eingang"),
                                       TDriverText::Word(HwTranslate, "Ausgang")}};
    };
    // Static: the table is built on the first call and shared by every ME-4600 card, so each row
    // reaches its card only through its field binding.
    static const TSettingsTable table{{
        BaseAddressIniRow(),
        {.Kind = TSettingKind::Choice,
         .Id = "Board",
         .Label = TDriverText::Word(HwTranslate, "Karte"),
         .Access = Field(&TIOPort::BaseAddress),
         .Max = 31,
         .Width = 130,
         .ChoiceList = [](TIOInterface&) { return MeilhausBoardList(); }},
        {.Kind = TSettingKind::Caption, .Id = "AD", .Label = TDriverText::Word(HwTranslate, "A/D")},
        {.Kind = TSettingKind::Integer,
         .Id = "Channels",
         .Label = TDriverText::Word(HwTranslate, "Kan\u00E4le"),
         .Access = Field(&TME4600::ChannelCount),
         .Min = 1,
         .Max = 32,
         .Default = 4,
         .Editor = TSettingEditor::Spin,
         .Width = 50},
        {.Kind = TSettingKind::Caption, .Id = "Directions", .Label = TDriverText::Word(HwTranslate, "Richtung")},
        direction("PortA", "Port A", &TME4600::DirectionA),
        direction("PortB", "Port B", &TME4600::DirectionB),
        direction("PortC", "Port C", &TME4600::DirectionC),
        direction("PortD", "Port D", &TME4600::DirectionD),
    }};
    return table;
}

void TME4600::InstallPinHooks()
{
    TPinEdit* e = PinPortDialog()->PinEdit;
    e->OnConfigurePin = [this](TPinEdit* ed) { ConfigurePin(ed); };
    e->OnPinShown = [this](TPinEdit* ed) { DescribePin(ed); };
}

void TME4600::getKonfigData()
{
    // The page fields are first taken from the current ports, so the page starts from what the
    // ports hold.
    ChannelCount = Inputs().PinCount();
    int32_t* dirs[4] = {&DirectionA, &DirectionB, &DirectionC, &DirectionD};
    for (int i = 0; i < 4; ++i)
        *dirs[i] = Digital(i).Direction;
    TMeilhausCard::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    auto* spin = qobject_cast<QSpinBox*>(SettingsEditor("Channels"));
    QComboBox* lists[4] = {
        qobject_cast<QComboBox*>(SettingsEditor("PortA")), qobject_cast<QComboBox*>(SettingsEditor("PortB")),
        qobject_cast<QComboBox*>(SettingsEditor("PortC")), qobject_cast<QComboBox*>(SettingsEditor("PortD"))};
    // Live updates are installed only when the dialog and all five editors are found with the
    // expected widget types.
    if (d && spin && lists[0] && lists[1] && lists[2] && lists[3]) {
        // The pin editor follows the page at once; Cancel brings the stored ports back.
        auto changed = [this, spin, lists] {
            SetChannelCount(spin->value());
            for (int i = 0; i < 4; ++i)
                Digital(i).SetDirection(lists[i]->currentIndex());
            BuildPinList();
            PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
        };
        // With the dialog as the connection context, these connections end when the dialog is
        // destroyed.
        QObject::connect(spin, &QSpinBox::valueChanged, d, changed);
        for (QComboBox* c : lists)
            QObject::connect(c, &QComboBox::currentIndexChanged, d, changed);
        // Run once straight away so the pin editor matches the page before any edit.
        changed();
    }
    InstallPinHooks();
}

void TME4600::ApplyConfig()
{
    // Base first, then the page fields go into the ports: the channel count, each direction, the
    // merged pin list and finally the board address for every port.
    TMeilhausCard::ApplyConfig();
    SetChannelCount(ChannelCount);
    const int32_t dirs[4] = {DirectionA, DirectionB, DirectionC, DirectionD};
    for (int i = 0; i < 4; ++i)
        Digital(i).SetDirection(dirs[i]);
    BuildPinList();
    CopyAddressToPorts();
}

int TME4600::RunConfigDialog()
{
    // The page opens without the library too: its settings are stored all the same.
    CheckVendorLibrary(ME4000Library(), "ME4600");
    return TMeilhausCard::RunConfigDialog();
}

void TME4600::SimStart()
{
    // The ports' starts already talk to the card: board and library first.
    CopyAddressToPorts();
    CheckVendorLibrary(ME4000Library(), "ME4600");
    TMeilhausCard::SimStart();
}

void TME4600::ConfigurePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin || !pin->Configurable)
        return;
    // Stored values are held to the combo ranges before the dialog shows them, e.g. a range index
    // of 5 opens as 10 V and a polarity of 200 as bipolar.
    int range = std::clamp(me4600::RangeIndex(*pin), 0, 1);
    int polarity = std::min<int>(me4600::Polarity(*pin), 1);
    int mode = std::min<int>(me4600::InputMode(*pin), 1);
    {
        // The dialog lives only in this block, so it is destroyed before the hooks are installed
        // again below.
        auto d = std::make_unique<THwPropDialog>();
        d->HelpContext = 0;
        d->SetCaption(pin->Name);
        d->SetPinButtonVisible(false);
        d->AddCombo(HwTranslate("Bereich"), range, 120, {"2,5 V", "10 V"});
        d->AddCombo(HwTranslate("Polarit\u00E4t"), polarity, 120, {HwTranslate("Unipolar"), HwTranslate("Bipolar")});
        d->AddCombo(HwTranslate("Modus"), mode, 120, {"Single-ended", "Differential"});
        // The pin changes only when the dialog returns 1; any other result leaves its settings as
        // they were.
        if (d->ShowModal() == 1) {
            me4600::RangeIndex(*pin) = range;
            me4600::Polarity(*pin) = uint8_t(polarity);
            me4600::InputMode(*pin) = uint8_t(mode);
        }
    }
    // Freeing the dialog cleared the pin editor's hooks.
    InstallPinHooks();
    editor->ShowPin(pin);
}

void TME4600::DescribePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    // Pins that are not configurable keep the editor's own range text.
    if (pin && pin->Configurable)
        editor->RangeLabel()->setText(QString::fromStdString(me4600::Describe(*pin)));
}

} // namespace vk
