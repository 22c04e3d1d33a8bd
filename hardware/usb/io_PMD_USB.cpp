/*
 * Drives the PMD USB modules' ports and boards: each port's MachEsJetzt queues Universal Library
 * calls through Ask and rests kWaitMs after each one, and StepPorts runs the ports in the board's
 * StepOrder. Input calls carry a pin or the port plus a Take mode, so results land on the pins in
 * a later step. Output ports and direction lines compare against state that SimStart resets, so
 * only changes go out, and everything goes out in a run's first step. ApplyConfig, readFromStream
 * and SimStart copy the board address to the ports, send or skip ApplyHardwareConfig, and rebuild
 * the pin list.
 */
#include "hardware/usb/io_PMD_USB.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/UniLab.h"
#include "platform/Filer.h"

#include <QComboBox>

#include <algorithm>
#include <cmath>

namespace vk {

namespace {
// The rest after each single-channel call; the loops pause even when the library function is
// absent, so a step takes the same time.
constexpr int kWaitMs = 2;
// The port argument that every bitwise call (DBitIn, DBitOut, DConfigBit) passes.
constexpr int32_t kBitLines = 1;
// Direction codes for cbDConfigPort and cbDConfigBit; a high direction pin or an input port gives
// kIn.
constexpr int32_t kOut = 1, kIn = 2;
constexpr int32_t kBipolar10 = 1; // +-10 V, the single-ended inputs' range
// The range code the 1008's outputs use when written as raw counts (port Code 0).
constexpr int32_t kAOut1008 = 101;
// cbSetConfig: board information, analog input channels.
constexpr int32_t kBoardInfo = 2, kNumAdChans = 7;
} // namespace

// RangeIndex indexes this table; new differential pins get index 1, whose code 1 matches
// kBipolar10.
const pmdusb::TRange pmdusb::k1008Ranges[8] = {
    {"+/- 20.0 V", 20, 15}, {"+/- 10.0 V", 10, 1}, {"+/- 5.00 V", 5, 0},   {"+/- 4.00 V", 4, 16},
    {"+/- 2.50 V", 2.5, 2}, {"+/- 2.00 V", 2, 14}, {"+/- 1.25 V", 1.25, 3}, {"+/- 1.00 V", 1, 4},
};
// Used by the 1608's inputs; new pins get index 0, +/- 10 V with code 1.
const pmdusb::TRange pmdusb::k1608Ranges[4] = {
    {"+/- 10 V", 10, 1}, {"+/- 5 V", 5, 0}, {"+/- 2 V", 2, 14}, {"+/- 1 V", 1, 4}};

// Only a differential pin (DriverByte1 1) uses its range: index 4 gives code 2, while index 9 or
// -1 falls back to 1. A single-ended pin's index is ignored.
int32_t pmdusb::InputCode(const TPin& p)
{
    if (p.DriverByte1 != 1)
        return kBipolar10;
    const int32_t i = p.DriverInts[1];
    return i >= 0 && i < 8 ? k1008Ranges[i].Code : kBipolar10;
}

namespace {
// The language's word plus the suffix, e.g. "Analog IN"; the pins then take names like "Analog
// IN0".
std::string AnalogName(const char* which)
{
    return std::string(ByLanguage("Analog ", "Analogue ", "Analogique ")) + which;
}
} // namespace

// ---- ports --------------------------------------------------------------------------------------

TPMD1008_AInPort::TPMD1008_AInPort(bool engineeringUnits) : EngUnits(engineeringUnits)
{
    Name = AnalogName("IN");
    SetInputPort(true);
    // Called after Name is set, because each pin's name starts with it; the port starts with eight
    // single-ended pins.
    SetDiffInputs(false);
}

void TPMD1008_AInPort::SetDiffInputs(bool differential)
{
    // Eight single-ended or four differential pins. If the count and mode already match, nothing
    // changes, so the pins keep their ranges; a rebuild resets every range to index 1.
    const size_t n = differential ? 4 : 8;
    if (Pins.size() == n && !Pins.empty() && (Pins[0]->DriverByte1 == 1) == differential)
        return;
    Pins.clear();
    for (size_t i = 0; i < n; ++i) {
        TPin* p = AddPin(Name + std::to_string(i), "CH" + std::to_string(i), -10, 10, differential);
        // Raw counts 0..4095 span the pin's -10..10 V.
        p->RawMin = 0;
        p->RawMax = 4095;
        p->DriverByte1 = differential ? 1 : 0;
        pmdusb::RangeIndex(*p) = 1;
    }
}

void TPMD1008_AInPort::MachEsJetzt()
{
    if (!Active())
        return;
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        // Differential pins use their range's code; single-ended pins use +/- 10 V.
        const int32_t code = pmdusb::InputCode(p);
        if (Cbw32.cbAIn) {
            // Raw counts on the 1008, volts when cbToEngUnits exists; otherwise the call goes out
            // with no pin to take its result.
            if (!EngUnits)
                Ask({.Kind = TCbwCall::AIn, .Take = TCbwCall::Raw, .A = int32_t(i), .B = code, .Pin = &p});
            else if (Cbw32.cbToEngUnits)
                Ask({.Kind = TCbwCall::AInVolts, .Take = TCbwCall::Value, .A = int32_t(i), .B = code, .Pin = &p});
            else
                Ask({.Kind = TCbwCall::AIn, .A = int32_t(i), .B = code});
        }
        Pause(kWaitMs);
    }
}

TPMD1008_AOutPort::TPMD1008_AOutPort(int32_t code) : Code(code)
{
    Name = AnalogName("OUT");
    // Two outputs, raw 0..1023 over 0..5 V; the port is made an output after its pins exist.
    for (int i = 0; i < 2; ++i) {
        TPin* p = AddPin(Name + std::to_string(i), "DA" + std::to_string(i), 0, 5, false);
        p->RawMin = 0;
        p->RawMax = 1023;
    }
    SetInputPort(false);
}

void TPMD1008_AOutPort::MachEsJetzt()
{
    if (!Active() || !Cbw32.cbAOut)
        return;
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        // Code 0 sends the pin's raw count with kAOut1008; any other Code sends volts, and only if
        // cbFromEngUnits is loaded. Either way every pin is written every step.
        if (Code == 0)
            Ask({.Kind = TCbwCall::AOut, .A = int32_t(i), .B = kAOut1008, .C = int32_t(uint16_t(p.GetRaw()))});
        else if (Cbw32.cbFromEngUnits)
            Ask({.Kind = TCbwCall::AOutVolts, .A = int32_t(i), .B = Code, .F = float(p.GetValue())});
        Pause(kWaitMs);
    }
}

TPMD1008_BitPort::TPMD1008_BitPort(TKind kind) : Kind(kind)
{
    // Four pins named by kind, e.g. "Digital IN2" / "DI2"; only the direction pins' names are
    // translated.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        switch (kind) {
        case In: AddPin("Digital IN" + n, "DI" + n, 0, 5, false); break;
        case Out: AddPin("Digital OUT" + n, "DO" + n, 0, 5, false); break;
        case Dir: AddPin(ByLanguage("Richtung DR", "Direction DR", "Direction DR") + n, "DR" + n, 0, 5, false); break;
        }
    }
    switch (kind) {
    case In: Name = "Digital IN DI0..DI3"; break;
    case Out: Name = "Digital OUT DO0..DO3"; break;
    case Dir:
        Name = ByLanguage("Richtung DR0..DR3 (Low=Ausgang)", "Direction DR0..DR3 (Low=Output)",
                          "Direction DR0..DR3 (Bas=Sortie)");
        break;
    }
    // Only the DI lines are read; DO and DR are outputs of the circuit.
    SetInputPort(kind == In);
}

std::string TPMD1008_BitPort::ClassName() const
{
    // These names depend on Kind, so one class serves three stream class names.
    switch (Kind) {
    case In: return "TPMD1008_IO_IN0bis3";
    case Out: return "TPMD1008_IO_OUT0bis3";
    default: return "TPMD1008_DIR0bis3";
    }
}

void TPMD1008_BitPort::SimStart()
{
    TPMDPort::SimStart();
    // No line's direction is known at a start: the module may have been
    // plugged in anew, so the first step sends every direction.
    LastMask = -1;
    // kNotWritten never equals 0 or 1, so the level check below sends every line in the first
    // step.
    for (auto& p : Pins)
        p->SentLevel = TPMD_DIOPort::kNotWritten;
}

void TPMD1008_BitPort::MachEsJetzt()
{
    if (!Active())
        return;
    switch (Kind) {
    case In: {
        // One timestamp taken before the loop is shared by all four reads of the step.
        const int64_t now = PerformanceCounter();
        for (size_t i = 0; i < Pins.size(); ++i) {
            if (Cbw32.cbDBitIn)
                Ask({.Kind = TCbwCall::DBitIn,
                     .Take = TCbwCall::LevelIsOne,
                     .A = kBitLines,
                     .B = int32_t(i),
                     .Pin = Pins[i].get(),
                     .Stamp = now});
            Pause(kWaitMs);
        }
        break;
    }
    case Out:
        for (size_t i = 0; i < Pins.size(); ++i) {
            if (Cbw32.cbDBitOut)
                Ask({.Kind = TCbwCall::DBitOut, .A = kBitLines, .B = int32_t(i), .C = Pins[i]->IsHigh() ? 1 : 0});
            Pause(kWaitMs);
        }
        break;
    case Dir: {
        // Bit i set for a high DR i: DR0 and DR2 high give 5. Because LastMask starts at -1, a
        // first step with mask 0 still passes.
        int32_t mask = 0;
        for (size_t i = 0; i < Pins.size(); ++i)
            if (Pins[i]->IsHigh())
                mask |= 1 << i;
        // No change: the step returns with no call and no pause.
        if (mask == LastMask)
            return;
        LastMask = mask;
        for (size_t i = 0; i < Pins.size(); ++i) {
            TPin& p = *Pins[i];
            const uint8_t level = p.IsHigh() ? 1 : 0;
            // Only the lines that changed are sent: going from mask 5 to 4 sends DR0 alone.
            if (level == p.SentLevel)
                continue;
            p.SentLevel = level;
            // High: input, low: output.
            if (Cbw32.cbDConfigBit)
                Ask({.Kind = TCbwCall::DConfigBit, .A = kBitLines, .B = int32_t(i), .C = level ? kIn : kOut});
            Pause(kWaitMs);
        }
        break;
    }
    }
}

TPMDDigitalPort::TPMDDigitalPort(char letter) : Letter(letter)
{
    const std::string l(1, letter);
    Name = "Digital Port " + l;
    // Eight lines named by the letter, e.g. "Digital A3" / "A3"; an input port until the page says
    // otherwise.
    for (int i = 0; i < 8; ++i)
        AddPin("Digital " + l + std::to_string(i), l + std::to_string(i), 0, 5, false);
    SetInputPort(true);
}

std::string TPMDDigitalPort::ClassName() const { return std::string("TPMD1008_Port") + Letter; }

void TPMDDigitalPort::ConfigureDirection()
{
    // Runs at once through CbwCall rather than the worker's queue, with Note reporting the result;
    // without the library it does nothing.
    if (!Cbw32Loaded || !Cbw32.cbDConfigPort)
        return;
    const int32_t d = IsInputPort ? kIn : kOut;
    auto config = [&](int32_t port) {
        Note(CbwCall([&] { return Cbw32.cbDConfigPort(BaseAddress, port, d); }), "cbDConfigPort");
    };
    // Port C is configured as two nibbles (12, 13), both taking the port's one direction; A is 10
    // and B is 11.
    if (Letter == 'C') {
        config(12);
        config(13);
    } else {
        config(Letter == 'A' ? 10 : 11);
    }
}

void TPMDDigitalPort::SimStart()
{
    TPMDPort::SimStart();
    // -1 lies outside 0..255, so the first step writes the port (or both nibbles of C).
    Last[0] = Last[1] = -1;
}

void TPMDDigitalPort::MachEsJetzt()
{
    if (!Active())
        return;
    if (IsInputPort) {
        if (!Cbw32.cbDIn)
            return;
        // Inputs are read every step with no pause; C is read as both nibbles, and the results go
        // to the port's bits.
        if (Letter == 'C')
            Ask({.Kind = TCbwCall::DInNibbles, .Take = TCbwCall::Bits, .Port = this});
        else
            Ask({.Kind = TCbwCall::DIn, .Take = TCbwCall::Bits, .A = Letter == 'A' ? 10 : 11, .Port = this});
        return;
    }
    if (!Cbw32.cbDOut)
        return;
    const uint16_t v = GetBits16();
    if (Letter == 'C') {
        // For C, bits 0xA5 split into low 5 (port 12) and high 10 (port 13); the high nibble goes
        // first, and each is sent only if it changed.
        const int32_t nibble[2] = {v & 15, (v >> 4) & 15};
        for (int k : {1, 0}) {
            if (nibble[k] == Last[k])
                continue;
            Last[k] = nibble[k];
            Ask({.Kind = TCbwCall::DOut, .A = k ? 13 : 12, .C = nibble[k]});
            Pause(kWaitMs);
        }
        return;
    }
    // A and B compare and send the low byte only.
    if (int32_t(v & 0xFF) == Last[0])
        return;
    Last[0] = v & 0xFF;
    Ask({.Kind = TCbwCall::DOut, .A = Letter == 'A' ? 10 : 11, .C = v & 0xFF});
    Pause(kWaitMs);
}

TPMD1608_DPort::TPMD1608_DPort()
{
    Name = "Digital I/O";
    for (int i = 0; i < 8; ++i) {
        // Each line's direction comes from IsOutput, set in ConfigurePin; DirectionSelectable 1
        // marks these as digital for that dialog.
        TPin* p = AddPin("DIO " + std::to_string(i), "DIO" + std::to_string(i), 0, 5, true);
        p->DirectionSelectable = 1;
    }
    SetInputPort(true);
}

void TPMD1608_DPort::SetConfig()
{
    if (!Cbw32Loaded || !Cbw32.cbDConfigBit)
        return;
    // Sends every line's direction at once through CbwCall, one Note per line.
    for (size_t i = 0; i < Pins.size(); ++i)
        Note(CbwCall([&] {
                 return Cbw32.cbDConfigBit(BaseAddress, kBitLines, int32_t(i), Pins[i]->IsOutput ? kOut : kIn);
             }),
             "cbDConfigBit");
}

void TPMD1608_DPort::MachEsJetzt()
{
    if (!Active())
        return;
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        // Outputs are written every step, and inputs are read as levels into the pin.
        if (p.IsOutput) {
            if (Cbw32.cbDBitOut)
                Ask({.Kind = TCbwCall::DBitOut, .A = kBitLines, .B = int32_t(i), .C = p.IsHigh() ? 1 : 0});
        } else if (Cbw32.cbDBitIn) {
            Ask({.Kind = TCbwCall::DBitIn, .Take = TCbwCall::Level, .A = kBitLines, .B = int32_t(i), .Pin = &p});
        }
        Pause(kWaitMs);
    }
}

TPMD1608_AInPort::TPMD1608_AInPort()
{
    Name = AnalogName("IN");
    for (int i = 0; i < 8; ++i) {
        TPin* p = AddPin(Name + std::to_string(i), "CH" + std::to_string(i), -10, 10, true);
        p->RawMin = 0;
        // 16-bit counts 0..65535 over -10..10 V. DirectionSelectable 0 sends ConfigurePin to the
        // range dialog, and index 0 is +/- 10 V.
        p->RawMax = 65535;
        p->DirectionSelectable = 0;
        pmdusb::RangeIndex(*p) = 0;
    }
    SetInputPort(true);
}

void TPMD1608_AInPort::MachEsJetzt()
{
    if (!Active() || !Cbw32.cbAIn)
        return;
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        // Clamped to the four-entry table: a stored 7 reads with index 3 (+/- 1 V, code 4), and a
        // negative index reads with 0.
        const int32_t ri = std::clamp(pmdusb::RangeIndex(p), 0, 3);
        Ask({.Kind = TCbwCall::AIn,
             .Take = TCbwCall::Raw,
             .A = int32_t(i),
             .B = pmdusb::k1608Ranges[ri].Code,
             .Pin = &p});
        Pause(kWaitMs);
    }
}

// ---- interfaces -----------------------------------------------------------------------------------

void TPMDUsbInterface::AddPort(std::unique_ptr<TPMDPort> p)
{
    // A port's index in Ports is its add order, so the boards add ports in their enum's order.
    p->Board = this;
    Ports.push_back(std::move(p));
}

void TPMDUsbInterface::StepPorts()
{
    // The whole step is skipped while the shared flag is set or AnyWaiting reports true. The flag
    // stays set across the port loop, so a step started during a Pause returns at once.
    if ((BusyFlag && *BusyFlag) || AnyWaiting())
        return;
    if (BusyFlag)
        *BusyFlag = true;
    // Ports left out of StepOrder never step.
    for (size_t i : StepOrder)
        Ports[i]->MachEsJetzt();
    if (BusyFlag)
        *BusyFlag = false;
}

TSettingRow TPMDUsbInterface::DirectionRow(const char* id, const char* label, size_t port)
{
    TSettingAccess a;
    // 0 means input and 1 means output, the same order as the choices Eingang, Ausgang.
    a.GetNumber = [port](TIOInterface& i) -> int64_t { return i.Ports[port]->IsInputPort ? 0 : 1; };
    a.SetNumber = [port](TIOInterface& i, int64_t v) { i.Ports[port]->SetInputPort(v == 0); };
    return {.Kind = TSettingKind::Choice,
            .Id = id,
            .Label = label,
            .Access = a,
            .Max = 1,
            .Width = 120,
            .Choices = {TDriverText::Word(HwTranslate, "Eingang"), TDriverText::Word(HwTranslate, "Ausgang")}};
}

void TPMDUsbInterface::InstallPinHook()
{
    // Captures this; dialogs that clear the hook must install it again.
    PinPortDialog()->PinEdit->OnConfigurePin = [this](TPinEdit* e) { ConfigurePin(e); };
}

void TPMDUsbInterface::getKonfigData()
{
    TIOInterface::getKonfigData();
    // The pin editor lists this board's ports before the hook goes in.
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    InstallPinHook();
}

void TPMDUsbInterface::ApplyConfig()
{
    // The pins may be made anew: no result of the batch under way is kept.
    ForgetBatch();
    TIOInterface::ApplyConfig();
    // The ports take the board chosen on the page before the configuration
    // goes to it.
    CopyAddressToPorts();
    ApplyHardwareConfig();
    // Rebuilt last, since ApplyHardwareConfig may make the analog pins anew.
    BuildPinList();
}

void TPMDUsbInterface::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    // Loading sends nothing to the module; the configuration goes out on OK or at the start.
    CopyAddressToPorts();
    BuildPinList();
}

void TPMDUsbInterface::SimStart()
{
    // The ports must know the address before any call; the configuration is sent only if
    // CheckLibrary succeeds, and the base start runs last.
    CopyAddressToPorts();
    ClearFault();
    if (CheckLibrary())
        ApplyHardwareConfig();
    BuildPinList();
    TCbwInterface::SimStart();
}

void TPMDUsbInterface::ConfigurePin(TPinEdit* editor)
{
    // Boards without pin dialogs only redisplay the pin.
    if (editor)
        editor->ShowPin(editor->CurrentPin);
}

namespace {
// A range drop-down over a pin; OK sets the pin's limits to the range.
void RangeDialog(TPin& pin, const pmdusb::TRange* ranges, int count)
{
    auto d = std::make_unique<THwPropDialog>();
    d->HelpContext = 0;
    d->SetCaption(pin.Name);
    d->SetPinButtonVisible(false);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(ranges[i].Text);
    // A stored index outside the table starts the combo at its nearest end.
    int index = std::clamp(pmdusb::RangeIndex(pin), 0, count - 1);
    d->AddCombo(HwTranslate("Bereich"), index, 100, texts);
    // Cancel leaves the pin's range and limits unchanged.
    if (d->ShowModal() != 1)
        return;
    // After OK, index holds the choice: index 4 (+/- 2.50 V) gives Max 2.5 and Min -2.5, and the
    // raw range stays as it was.
    pmdusb::RangeIndex(pin) = index;
    pin.Max = ranges[index].Limit;
    pin.Min = -pin.Max;
}
} // namespace

// ---- single-ended or differential -----------------------------------------------------------------

void TPMDModeInterface::SetDifferential(bool differential, bool send)
{
    Differential = differential;
    // Dropped before the pins are made anew, so pending results never reach removed pins.
    ForgetBatch();
    AnalogIn().SetDiffInputs(differential);
    if (send)
        SendInputMode();
    BuildPinList();
}

void TPMDModeInterface::SendInputMode()
{
    // Tells the board 4 or 8 channels through cbSetConfig, at once rather than queued, with Note
    // reporting the result.
    if (Cbw32Loaded && Cbw32.cbSetConfig)
        Note(CbwCall([this] {
                 return Cbw32.cbSetConfig(kBoardInfo, BaseAddress, 0, kNumAdChans, Differential ? 4 : 8);
             }),
             "cbSetConfig");
}

TSettingRow TPMDModeInterface::ModeRow()
{
    // Assumes the interface is a TPMDModeInterface; only the mode boards' tables use this row.
    // pageMode_ holds the combo's index: 0 single-ended, 1 differential.
    return {.Kind = TSettingKind::Custom, .Id = "Mode", .Build = [](TIOInterface& i, THwPropDialog& d) {
                auto& m = static_cast<TPMDModeInterface&>(i);
                m.pageMode_ = m.Differential ? 1 : 0;
                auto* box = qobject_cast<QComboBox*>(
                    d.AddCombo(HwTranslate("Modus"), m.pageMode_, 120, {"Single-ended", "Differential"}));
                if (!box)
                    return;
                // The pin list of the open page follows the mode at once.
                QObject::connect(box, &QComboBox::currentIndexChanged, box, [&m](int index) {
                    // The address is copied first so the mode goes to the board chosen on the
                    // page, and the editor's port list is refreshed to the new pins.
                    m.CopyAddressToPorts();
                    m.SetDifferential(index != 0, true);
                    PinPortDialog()->PinEdit->SetPortlisteOf(m.Ports);
                });
            }};
}

void TPMDModeInterface::writeToStream(TStream& s, TWriter& w)
{
    // Written before the base records so that readFromStream can build the matching pins first.
    w.WriteBoolean(Differential);
    TPMDUsbInterface::writeToStream(s, w);
}

void TPMDModeInterface::readFromStream(TStream& s, TReader& r)
{
    // The analog pins of the stored mode exist before their records are read.
    SetDifferential(r.ReadBoolean(), false);
    TPMDUsbInterface::readFromStream(s, r);
}

void TPMDModeInterface::ConfigurePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin)
        return;
    // Only configurable differential pins have ranges; other pins are just shown again.
    if (pin->Configurable && pin->DriverByte1 == 1)
        RangeDialog(*pin, pmdusb::k1008Ranges, 8);
    // Freeing the dialog cleared the pin editor's hook.
    InstallPinHook();
    editor->ShowPin(pin);
}

// ---- PMD-1008 -------------------------------------------------------------------------------------

namespace {
// One flag that every TPMD1008 points to; the other boards leave BusyFlag null.
bool pmd1008Busy = false;
}

TPMD1008::TPMD1008()
{
    // The library is loaded before any port exists, and the ports are added in the order of the
    // enum.
    LoadCbw32DLL();
    Name = "PMD-1008";
    HelpContext = 18832;
    AddPort(std::make_unique<TPMD1008_AInPort>());
    AddPort(std::make_unique<TPMD1008_AOutPort>());
    AddPort(std::make_unique<TPMD1008_BitPort>(TPMD1008_BitPort::In));
    AddPort(std::make_unique<TPMD1008_BitPort>(TPMD1008_BitPort::Out));
    AddPort(std::make_unique<TPMD1008_BitPort>(TPMD1008_BitPort::Dir));
    AddPort(std::make_unique<TPMDDigitalPort>('A'));
    AddPort(std::make_unique<TPMDDigitalPort>('B'));
    AddPort(std::make_unique<TPMDDigitalPort>('C'));
    AddPort(std::make_unique<TPMDCounterControlPort>());
    AddPort(std::make_unique<TPMDCounterPort>());
    // The counter control and direction lines run first, then the ports and outputs, and the reads
    // (AIn, DI) run last.
    StepOrder = {Control, DR, PortA, PortB, PortC, DO, AOut, Counter, AIn, DI};
    BusyFlag = &pmd1008Busy;
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

std::string TPMD1008::Praefix() { return ByLanguage("PMD", "mLb", "mLb"); }

const TSettingsTable& TPMD1008::Settings() const
{
    // Built once and shared by every instance; the rows reach ports by index.
    static const TSettingsTable table = BoardSettings().With({
        {.Kind = TSettingKind::Caption, .Id = "Digital", .Label = TDriverText::Word(HwTranslate, "Digital")},
        DirectionRow("PortA", "Port A", PortA),
        DirectionRow("PortB", "Port B", PortB),
        DirectionRow("PortC", "Port C", PortC),
        {.Kind = TSettingKind::Caption, .Id = "Analog", .Label = TDriverText::Word(HwTranslate, "Analog")},
        ModeRow(),
    });
    return table;
}

void TPMD1008::ApplyHardwareConfig()
{
    // The pins follow the stored mode even without the library; the mode and directions are sent
    // only while it is loaded.
    AnalogIn().SetDiffInputs(Differential);
    if (Cbw32Loaded) {
        SendInputMode();
        for (size_t p : {size_t(PortA), size_t(PortB), size_t(PortC)})
            static_cast<TPMDDigitalPort&>(*Ports[p]).ConfigureDirection();
    }
}

// ---- PMD-1208LS, 1208FS, 1408FS -------------------------------------------------------------------

TPMD1208LS::TPMD1208LS(const char* name, int32_t outputCode)
{
    LoadCbw32DLL();
    Name = name;
    // Volts through cbToEngUnits; the output code is 101 for the LS and 114 for the FS and 1408FS.
    // No BusyFlag, so only AnyWaiting holds a step back.
    AddPort(std::make_unique<TPMD1008_AInPort>(true));
    AddPort(std::make_unique<TPMD1008_AOutPort>(outputCode));
    AddPort(std::make_unique<TPMDDigitalPort>('A'));
    AddPort(std::make_unique<TPMDDigitalPort>('B'));
    AddPort(std::make_unique<TPMDCounterControlPort>());
    AddPort(std::make_unique<TPMDCounterPort>());
    StepOrder = {Control, PortA, PortB, AOut, Counter, AIn};
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

std::string TPMD1208LS::Praefix()
{
    // Decided by ClassName because the three boards share this class; 1208FS and any other name
    // get "1208FS-".
    const std::string c = ClassName();
    if (c == TPMD1208LS::kClassName)
        return "1208LS-";
    if (c == TPMD1408FS::kClassName)
        return "1408FS-";
    return "1208FS-";
}

const TSettingsTable& TPMD1208LS::Settings() const
{
    static const TSettingsTable table = BoardSettings().With({
        {.Kind = TSettingKind::Caption, .Id = "Digital", .Label = TDriverText::Word(HwTranslate, "Digital")},
        DirectionRow("PortA", "Port A", PortA),
        DirectionRow("PortB", "Port B", PortB),
        {.Kind = TSettingKind::Caption, .Id = "Analog", .Label = TDriverText::Word(HwTranslate, "Analog")},
        ModeRow(),
    });
    return table;
}

void TPMD1208LS::ApplyHardwareConfig()
{
    AnalogIn().SetDiffInputs(Differential);
    if (Cbw32Loaded) {
        // A refused mode is reported, and the directions still go out.
        SendInputMode();
        for (size_t p : {size_t(PortA), size_t(PortB)})
            static_cast<TPMDDigitalPort&>(*Ports[p]).ConfigureDirection();
    }
}

// ---- PMD-1608FS -----------------------------------------------------------------------------------

TPMD1608::TPMD1608()
{
    LoadCbw32DLL();
    Name = "PMD-1608FS";
    // No mode: eight inputs, each with its own range.
    AddPort(std::make_unique<TPMD1608_AInPort>());
    AddPort(std::make_unique<TPMDCounterControlPort>());
    AddPort(std::make_unique<TPMDCounterPort>());
    AddPort(std::make_unique<TPMD1608_DPort>());
    StepOrder = {Control, DIO, Counter, AIn};
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

void TPMD1608::ApplyHardwareConfig()
{
    if (!Cbw32Loaded)
        return;
    // A fixed eight channels, then each line's direction; without the library nothing is sent.
    if (Cbw32.cbSetConfig)
        Note(CbwCall([this] { return Cbw32.cbSetConfig(kBoardInfo, BaseAddress, 0, kNumAdChans, 8); }),
             "cbSetConfig");
    static_cast<TPMD1608_DPort&>(*Ports[DIO]).SetConfig();
}

void TPMD1608::ConfigurePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin)
        return;
    // DirectionSelectable 0 marks an analog input, which gets the four 1608 ranges.
    if (pin->DirectionSelectable == 0) {
        RangeDialog(*pin, pmdusb::k1608Ranges, 4);
    } else {
        auto d = std::make_unique<THwPropDialog>();
        d->HelpContext = 0;
        d->SetCaption(pin->Name);
        d->SetPinButtonVisible(false);
        int dir = pin->IsOutput ? 1 : 0;
        d->AddCombo(HwTranslate("Richtung"), dir, 150, {HwTranslate("Eingang"), HwTranslate("Ausgang")});
        if (d->ShowModal() == 1) {
            // Only the pin changes here; the module learns the direction when ApplyHardwareConfig
            // runs on OK or at the start.
            pin->IsOutput = dir == 1 ? 1 : 0;
            BuildPinList();
        }
    }
    // Freeing the dialog cleared the hook, so it is installed again before the pin is shown.
    InstallPinHook();
    editor->ShowPin(pin);
}

// ---- PMD-1024 -------------------------------------------------------------------------------------

TPMD1024::TPMD1024()
{
    LoadCbw32DLL();
    Name = "PMD-1024";
    // Digital only: ports A to C and the counter.
    AddPort(std::make_unique<TPMDDigitalPort>('A'));
    AddPort(std::make_unique<TPMDDigitalPort>('B'));
    AddPort(std::make_unique<TPMDDigitalPort>('C'));
    AddPort(std::make_unique<TPMDCounterControlPort>());
    AddPort(std::make_unique<TPMDCounterPort>());
    StepOrder = {Control, PortA, PortB, PortC, Counter};
    BaseAddress = 0;
    CopyAddressToPorts();
    BuildPinList();
}

const TSettingsTable& TPMD1024::Settings() const
{
    static const TSettingsTable table = BoardSettings().With({
        {.Kind = TSettingKind::Caption, .Id = "Digital", .Label = TDriverText::Word(HwTranslate, "Digital")},
        DirectionRow("PortA", "Port A", PortA),
        DirectionRow("PortB", "Port B", PortB),
        DirectionRow("PortC", "Port C", PortC),
    });
    return table;
}

void TPMD1024::ApplyHardwareConfig()
{
    // No library check here; ConfigureDirection itself returns when the library is not loaded.
    for (size_t p : {size_t(PortA), size_t(PortB), size_t(PortC)})
        static_cast<TPMDDigitalPort&>(*Ports[p]).ConfigureDirection();
}

} // namespace vk
