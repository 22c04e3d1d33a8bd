/*
 * Drives LabJack UE9, U3 and U6 modules through the LabJackUD library. TLabJack holds the module
 * state and one TLabJackBatch, and each TLJPort turns its pins into library requests according to
 * its kind: analog in, DAC, digital, flexible, buzzer or timers. SimStart opens the module, sends
 * a set-up batch at once and then attaches the batch to the library worker; SimStop detaches it
 * and, on the U3 and U6, switches counters and timers off. Every MachEsJetzt first applies the
 * results of the finished batch, then queues this step's writes and reads and hands the batch to
 * the worker, so a read reaches its pin one step later. Settings tables, stream I/O and per-model
 * pin dialogs fill the configuration fields these steps read.
 */
#include "hardware/usb/io_LabJack.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/DLL_LabJackUD.h"
#include "platform/Filer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace vk {

// Warnings from Note and the counter-0 notice of SimStart are logged under this category.
Q_LOGGING_CATEGORY(lcLabJack, "velmarok.driver.labjack")

using namespace labjackud;

// Indexed by the mode number kept in TimerModes, shown as the choices of each timer row and sent
// unchanged with kPutTimerMode; the 14 entries match the clamp to 0..13 in readFromStream and the
// rows' Max of 13.
const char* const labjack::kTimerModes[14] = {"16-bit PWM output",
                                              "8-bit PWM output",
                                              "Period input (32-bit, rising edges)",
                                              "Period input (32-bit, falling edges)",
                                              "Duty cycle input",
                                              "Firmware counter input",
                                              "Firmware counter input (with debounce)",
                                              "Frequency output",
                                              "Quadrature input",
                                              "Timer stop input (odd timers only)",
                                              "System timer low read (default mode)",
                                              "System timer high read",
                                              "Period input (16-bit, rising edges)",
                                              "Period input (16-bit, falling edges)"};

// Turns the range index chosen in the U6 input dialog (an entry of kU6Ranges) into the value sent
// with kPutAinRange in TLJPort::SimStart; index 0 and any index outside 1..3 give 2, and index 2,
// for example, gives 10.
int32_t labjack::U6RangeCode(int32_t index)
{
    switch (index) {
    case 1: return 8;
    case 2: return 10;
    case 3: return 11;
    default: return 2;
    }
}

namespace {
// Labels of the U6 range combo; the chosen index is stored with labjack::Range and translated by
// U6RangeCode.
const std::vector<std::string> kU6Ranges = {"+/- 10.0 V", "+/- 1.0 V", "+/- 100 mV", "+/- 10 mV "};
// NaN compares unequal to every value, so a pin whose SentValue holds it always differs from its
// next value and is sent.
constexpr double kNotSent = std::numeric_limits<double>::quiet_NaN();
// Neither 0 nor 1, so the first level computed for an output never equals SentLevel.
constexpr uint8_t kNoLevel = 2;
} // namespace

// ---- ports --------------------------------------------------------------------------------------

bool TLJPort::IsAnalogIn(TPin& p) const { return Kind == Flexible && labjack::Mode(p) == labjack::AnalogIn; }

// Prepares the module's lines for a run: it resets what was sent, then, only with an opened
// module, configures each line through the owner's Put or, on the UE9 inputs, a direct eGet.
// Owner->Put writes each value at once rather than queuing it in the batch.
void TLJPort::SimStart()
{
    TIOPort::SimStart();
    for (auto& p : Pins) {
        // Nothing is known to be on the module at a start: the first step
        // sends every output, also one the circuit holds at 0 or low.
        p->SentValue = kNotSent;
        p->SentLevel = kNoLevel;
    }
    // Without an opened module the reset markers above still apply, but nothing is written.
    if (!Owner || !Owner->Opened)
        return;
    const bool flexible = Owner->Flexible;
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        const int32_t ch = Offset + int32_t(i);
        switch (Kind) {
        case Ain:
            if (!flexible) {
                // The UE9 keeps polarity in DriverFlag2 and the unipolar range index in
                // DriverInts[2], clamped to 0..3 so a stored index cannot reach past kUE9Unipolar;
                // a bipolar input always gets kUE9Bipolar.
                double code = p.DriverFlag2() ? labjack::kUE9Bipolar
                                              : labjack::kUE9Unipolar[std::clamp(p.DriverInts[2], 0, 3)];
                // eGet takes the code by pointer, hence the local copy; the call goes through the
                // worker's Locked, and a failing status goes to Note, which keeps only the first
                // failure of the run.
                if (LabJackUD.eGet) {
                    const int32_t h = Owner->Handle;
                    Owner->Note(LabJackUDWorker().Locked(
                                    [&] { return LabJackUD.eGet(h, kPutAinRange, int32_t(i), &code, 0); }),
                                "eGet");
                }
            } else {
                // On the U3 and U6 an analog input is enabled and its range sent from the U6 range
                // index; index 1, for example, is sent as 8.
                Owner->Put(kPutAnalogEnableBit, ch, 1);
                Owner->Put(kPutAinRange, ch, labjack::U6RangeCode(labjack::Range(p)));
            }
            break;
        case Dac:
            // Only the U3 and U6 enable or disable DAC channels; a disabled DAC is also skipped in
            // QueueRequests.
            if (flexible)
                Owner->Put(kPutDacEnable, ch, labjack::Disabled(p) ? 0 : 1);
            break;
        case Digital:
        case Flexible:
            if (!flexible)
                break;
            // A pin of a plain digital port gets the digital mode that matches its direction, and
            // IsAnalogIn stays false for it because its port is not of kind Flexible.
            if (Kind == Digital)
                labjack::Mode(p) = p.IsOutput ? labjack::DigitalOut : labjack::DigitalIn;
            // Lines taken by timers or counters (marked by MarkLines) are left to the timer
            // set-up; every other line gets its analog enable bit from its mode.
            if (!labjack::Marked(p))
                Owner->Put(kPutAnalogEnableBit, ch, IsAnalogIn(p) ? 1 : 0);
            break;
        default: break;
        }
    }
}

// Queues this step's library requests into the owner's batch. Each read queued here needs a
// matching Result in TakeResults with the same io and channel, since GetResult looks results up by
// those two.
void TLJPort::QueueRequests()
{
    TLabJack& o = *Owner;
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        const int32_t ch = Offset + int32_t(i);
        switch (Kind) {
        // The buzzer is sent only when its value changed since the last step, as a tone of ten
        // times the rounded value: 3 gives kBuzzer on channel 1 with 30, 5 gives channel 0 with 0,
        // and 0 gives channel 1 with 50.
        case BuzzerPort: {
            const double v = double(p.GetValue());
            if (v == double(p.LastValue))
                break;
            const int32_t tone = int32_t(std::lround(v)) * 10;
            if (tone == 50)
                o.Add(kBuzzer, 0, 0);
            else
                o.Add(kBuzzer, 1, tone == 0 ? 50 : tone);
            p.LastValue = v;
            break;
        }
        // A DAC is written on its index within the port, and only when its value differs from the
        // last one sent; kNotSent makes the first step after a start always write.
        case Dac: {
            if (labjack::Disabled(p))
                break;
            const double v = double(p.GetValue());
            if (v == double(p.SentValue))
                break;
            o.Add(kPutDac, int32_t(i), v);
            p.SentValue = v;
            break;
        }
        // On the U3 and U6 an input below channel 14 that has a negative channel is read
        // differentially against the next channel, e.g. channel 2 against 3; otherwise it is read
        // single ended. TakeResults repeats the same condition.
        case Ain:
            if (labjack::Disabled(p))
                break;
            if (o.Flexible && labjack::Negative(p) && ch < 14)
                o.Add(kGetAinDiff, ch, 0, ch + 1);
            else
                o.Add(kGetAin, ch, 0);
            break;
        case Digital:
        case Flexible: {
            // Marked lines belong to timers or counters and are neither written nor read here.
            if (labjack::Disabled(p) || labjack::Marked(p))
                break;
            if (IsAnalogIn(p)) {
                // The negative-channel index comes from the U3 combo: index k from 1 to 16 names
                // line k-1 (1 is FIO0, 9 is EIO0), while indexes 17 and 18 are sent as channels 30
                // and 32.
                const int32_t neg = labjack::Negative(p);
                if (neg == 0)
                    o.Add(kGetAin, ch, 0);
                else
                    o.Add(kGetAinDiff, ch, 0, neg == 17 ? 30 : neg == 18 ? 32 : neg - 1);
            } else if (p.IsOutput) {
                const uint8_t level = p.IsHigh() ? 1 : 0;
                // The UE9 writes its lines every step, the others on change.
                if (o.Flexible && level == p.SentLevel)
                    break;
                // Level and state are recorded even when the write is made every step, so
                // LastState mirrors the last level sent.
                p.SentLevel = level;
                p.LastState = level != 0;
                o.Add(kPutDigitalBit, ch, level);
            } else {
                o.Add(kGetDigitalBit, ch, 0);
            }
            break;
        }
        default: break;
        }
    }
}

// Registers where each queued read lands once the batch returns; disabled or marked inputs are set
// to 0 at once instead, and outputs that are not analog inputs take nothing.
void TLJPort::TakeResults()
{
    TLabJack& o = *Owner;
    for (size_t i = 0; i < Pins.size(); ++i) {
        TPin& p = *Pins[i];
        const int32_t ch = Offset + int32_t(i);
        switch (Kind) {
        case Ain:
            if (labjack::Disabled(p))
                p.SetValue(0);
            else
                o.Result(o.Flexible && labjack::Negative(p) && ch < 14 ? kGetAinDiff : kGetAin, ch, p,
                         TLabJackBatch::AsValue);
            break;
        case Digital:
        case Flexible:
            if (p.IsOutput && !IsAnalogIn(p))
                break;
            if (labjack::Disabled(p) || labjack::Marked(p))
                p.SetValue(0);
            else if (IsAnalogIn(p))
                o.Result(labjack::Negative(p) ? kGetAinDiff : kGetAin, ch, p, TLabJackBatch::AsValue);
            else
                o.Result(kGetDigitalBit, ch, p, TLabJackBatch::AsLevel);
            break;
        default: break;
        }
    }
}

// ---- the module -----------------------------------------------------------------------------------

int TLabJackBatch::Exchange(TLibraryWorker&)
{
    // Runs on the library worker: it adds every queued request, performs them with one GoOne and
    // fetches every registered read. Without the loaded library it returns 0 and leaves Done
    // unset, so TakeBatch applies nothing.
    if (!LabJackUDLoaded)
        return 0;
    // Only the first failing call and its status are kept; later failures of the same batch are
    // dropped.
    auto note = [this](int32_t result, const char* call) {
        if (result != 0 && !FailedCall) {
            FailedCall = call;
            FailedCode = result;
        }
    };
    for (int i = 0; i < RequestCount; ++i) {
        const TRequest& q = Requests[i];
        note(LabJackUD.AddRequest(Handle, q.Io, q.Channel, q.Value, q.X1, 0), "AddRequest");
    }
    note(LabJackUD.GoOne(Handle), "GoOne");
    for (int i = 0; i < ReadCount; ++i) {
        TRead& r = Reads[i];
        // Each read is zeroed and gets its own status, so TakeBatch can skip a failed read while
        // applying the rest.
        r.Value = 0;
        r.Code = LabJackUD.GetResult(Handle, r.Io, r.Channel, &r.Value);
        note(r.Code, "GetResult");
    }
    // Done tells TakeBatch on the next step that results are ready; the returned RestMs was set
    // from StepWaitMs in SimStart.
    Done = true;
    return RestMs;
}

// Loading the library here lets settings and dialogs check it before any run; readFromStream reads
// the address as text only for streams above version 1 (and for the U3 and U6).
TLabJack::TLabJack(int32_t deviceType, const char* model, const char* prefix, int32_t maxTimers, bool hasTimers)
    : DeviceType(deviceType), Model(model), Prefix(prefix), MaxTimers(maxTimers), HasTimers(hasTimers)
{
    LoadLabJackUDDLL();
    Name = std::string("LabJack ") + model;
    FormatVersion = 2;
}

// The returned reference stays valid after the move, because the port lives on the heap under the
// unique_ptr that Ports keeps.
TLJPort& TLabJack::AddLJPort(TLJPort::TKind kind, int32_t offset, const std::string& name)
{
    auto p = std::make_unique<TLJPort>(kind, offset);
    p->Owner = this;
    p->Name = name;
    TLJPort& ref = *p;
    Ports.push_back(std::move(p));
    return ref;
}

// Lays out the timer port in the order QueueTimerCounter and ReadTimerCounter index it: pins 0 and
// 1 are counter reads, 2 and 3 counter resets, then MaxTimers timer reads from 4, then MaxTimers
// timer values. With MaxTimers 4, Timer 1 Value is pin 9.
void TLabJack::AddTimerPort()
{
    TLJPort& t = AddLJPort(TLJPort::Timers, 0, Flexible ? "Timer/Counter" : "");
    auto add = [&](const std::string& name, const std::string& shortName, Extended max, bool out) {
        TPin* p = t.AddPin(name, shortName, 0, max, false);
        p->IsOutput = out ? 1 : 0;
        labjack::Mode(*p) = labjack::TimerCounter;
        return p;
    };
    add("Counter 0 Read", "CNT0", 5, false);
    add("Counter 1 Read", "CNT1", 5, false);
    // The reset pins are outputs whose direction the user may change.
    add("Counter 0 Reset", "|RST0", 5, true)->DirectionSelectable = 1;
    add("Counter 1 Reset", "|RST1", 5, true)->DirectionSelectable = 1;
    for (int i = 0; i < MaxTimers; ++i)
        add("Timer " + std::to_string(i) + " Read", "T" + std::to_string(i) + "R", 5, false);
    for (int i = 0; i < MaxTimers; ++i)
        add("Timer " + std::to_string(i) + " Value", "T" + std::to_string(i) + "V", 255, true);
}

// Returns the first port of the given kind, or null when the model has none.
TLJPort* TLabJack::Port(TLJPort::TKind kind) const
{
    for (auto& p : Ports)
        if (static_cast<TLJPort&>(*p).Kind == kind)
            return static_cast<TLJPort*>(p.get());
    return nullptr;
}

// Finds the pin of a digital or flexible line by the ports' offsets. Only ports starting below 16
// count, so the CIO ports and the UE9's C and M ports never match, and any other line gives null.
TPin* TLabJack::Line(int32_t line) const
{
    for (auto& port : Ports) {
        auto& p = static_cast<TLJPort&>(*port);
        if ((p.Kind == TLJPort::Digital || p.Kind == TLJPort::Flexible) && line >= p.Offset &&
            line < p.Offset + int32_t(p.Pins.size()) && p.Offset < 16)
            return p.Pins[size_t(line - p.Offset)].get();
    }
    return nullptr;
}

bool TLabJack::CheckLibrary()
{
    if (LoadLabJackUDDLL())
        return true;
    ShowDriverMissing(Name);
    return false;
}

// Keeps the first failing call of a run as text and logs it once; status 0 and every later failure
// are ignored until SimStart clears Fault.
void TLabJack::Note(int32_t result, const char* call)
{
    if (result == 0 || !Fault.empty())
        return;
    Fault = std::string(call) + ": " + std::to_string(result);
    qCWarning(lcLabJack) << Name.c_str() << AddressText.c_str() << Fault.c_str();
}

// Requests beyond kMax are dropped without notice; Result does the same for reads.
void TLabJack::Add(int32_t io, int32_t channel, double value, int32_t x1)
{
    if (batch_.RequestCount < TLabJackBatch::kMax)
        batch_.Requests[batch_.RequestCount++] = {io, channel, x1, value};
}

void TLabJack::Result(int32_t io, int32_t channel, TPin& pin, TLabJackBatch::TTake take)
{
    if (batch_.ReadCount < TLabJackBatch::kMax)
        batch_.Reads[batch_.ReadCount++] = {io, channel, &pin, take, 0, 0};
}

// Applies a finished batch once: Done is cleared first so the same results are not applied twice,
// a failure is passed to Note, and each read with status 0 reaches its pin; a failed read leaves
// its pin as it was.
void TLabJack::TakeBatch()
{
    if (!batch_.Done)
        return;
    batch_.Done = false;
    if (batch_.FailedCall)
        Note(batch_.FailedCode, batch_.FailedCall);
    for (int i = 0; i < batch_.ReadCount; ++i) {
        const TLabJackBatch::TRead& r = batch_.Reads[i];
        if (r.Code != 0)
            continue;
        switch (r.Take) {
        case TLabJackBatch::AsValue: r.Pin->SetValue(r.Value); break;
        case TLabJackBatch::AsLevel: r.Pin->SetBool(r.Value > 0.5); break;
        // Counts are rounded and wrapped into 32 bits, so -1.0 becomes 4294967295.
        case TLabJackBatch::AsCount: r.Pin->SetValue(Extended(uint32_t(int64_t(std::llround(r.Value))))); break;
        }
    }
}

// Writes one value at once, outside the batch, through the worker's Locked; without ePut loaded
// nothing happens.
void TLabJack::Put(int32_t io, int32_t channel, double value)
{
    if (!LabJackUD.ePut)
        return;
    const int32_t h = Handle;
    Note(LabJackUDWorker().Locked([&] { return LabJackUD.ePut(h, io, channel, value, 0); }), "ePut");
}

// Four tables are built on first use and shared by every module of a model: UE9 without timers,
// UE9 with 6 timers, U3 with 2 and U6 with 4; DeviceType and HasTimers pick one.
const TSettingsTable& TLabJack::Settings() const
{
    auto number = [](int32_t TLabJack::*member) { return Field(member); };
    auto mode = [](int t) {
        TSettingAccess a;
        a.GetNumber = [t](TIOInterface& i) -> int64_t { return static_cast<TLabJack&>(i).TimerModes[size_t(t)]; };
        a.SetNumber = [t](TIOInterface& i, int64_t v) { static_cast<TLabJack&>(i).TimerModes[size_t(t)] = int32_t(v); };
        return a;
    };
    auto build = [&](bool flexible, bool timers, int maxTimers) {
        TSettingAccess address;
        address.GetText = [](TIOInterface& i) { return static_cast<TLabJack&>(i).AddressText; };
        address.SetText = [](TIOInterface& i, const std::string& v) {
            // Only a local ID or an IP address reaches the library.
            if (LabJackAddressValid(v))
                static_cast<TLabJack&>(i).AddressText = v;
        };
        std::vector<TSettingRow> rows;
        rows.push_back({.Kind = TSettingKind::Caption,
                        .Id = "AddressNote",
                        .Label = flexible ? "Local ID" : "(@USB: Local ID)   (@Ethernet: IP)"});
        rows.push_back({.Kind = TSettingKind::Text,
                        .Id = "Address",
                        .Label = TDriverText::Word(HwTranslate, "Adresse", " (->LJControlPanel)"),
                        .Access = address,
                        .IniKey = "ADDRESS",
                        .DefaultText = "0",
                        .Width = 120,
                        .MaxLength = 15});
        if (timers) {
            std::vector<TDriverText> lines, bases, modes;
            // The 16 pin-offset choices name the lines FIO0..FIO7 and EIO0..EIO7; i = 9, for
            // example, gives EIO1.
            for (int i = 0; i < 16; ++i)
                lines.push_back(TDriverText::Computed(
                    [i](TIOInterface&) { return (i < 8 ? "FIO" : "EIO") + std::to_string(i % 8); }));
            // The U3 and U6 offer seven clock bases, the last four with the divisor; the UE9
            // offers two. The row's Max follows this count, 6 or 1, matching the clamp in
            // readFromStream.
            for (const char* b : flexible ? std::vector<const char*>{"4 MHz", "12 MHz", "48 MHz", "1 MHz / Divisor",
                                                                     "4 MHz / Divisor", "12 MHz / Divisor",
                                                                     "48 MHz / Divisor"}
                                          : std::vector<const char*>{"750 kHz", "48 MHz"})
                bases.push_back(b);
            for (const char* m : labjack::kTimerModes)
                modes.push_back(m);
            rows.push_back({.Kind = TSettingKind::Caption, .Id = "TimersCaption", .Label = "Timers"});
            rows.push_back({.Kind = TSettingKind::Integer,
                            .Id = "Timers",
                            .Label = "Number of timers enabled",
                            .Access = number(&TLabJack::Timers),
                            .Max = maxTimers,
                            .Editor = TSettingEditor::Spin});
            if (flexible)
                rows.push_back({.Kind = TSettingKind::Choice,
                                .Id = "PinOffset",
                                .Label = "Pin offset",
                                .Access = number(&TLabJack::PinOffset),
                                .Max = 15,
                                .Default = 4,
                                .Choices = lines});
            rows.push_back({.Kind = TSettingKind::Caption, .Id = "ClockCaption", .Label = "Timer clock"});
            rows.push_back({.Kind = TSettingKind::Choice,
                            .Id = "ClockBase",
                            .Label = "Base",
                            .Access = number(&TLabJack::ClockBase),
                            .Max = int64_t(bases.size()) - 1,
                            .Width = 120,
                            .Choices = bases});
            rows.push_back({.Kind = TSettingKind::Integer,
                            .Id = "Divisor",
                            .Label = "Divisor",
                            .Access = number(&TLabJack::Divisor),
                            .Min = 1,
                            .Max = 255,
                            .Default = 1,
                            .Editor = TSettingEditor::Spin});
            rows.push_back({.Kind = TSettingKind::Caption, .Id = "ModeCaption", .Label = "Timer mode"});
            // Six ids and labels cover the largest maxTimers passed to build.
            static const char* const kIds[6] = {"Timer0", "Timer1", "Timer2", "Timer3", "Timer4", "Timer5"};
            static const char* const kLabels[6] = {"Timer 0", "Timer 1", "Timer 2", "Timer 3", "Timer 4", "Timer 5"};
            // Default 10 selects "System timer low read (default mode)" in kTimerModes.
            for (int t = 0; t < maxTimers; ++t)
                rows.push_back({.Kind = TSettingKind::Choice,
                                .Id = kIds[t],
                                .Label = kLabels[t],
                                .Access = mode(t),
                                .Max = 13,
                                .Default = 10,
                                .Width = 220,
                                .Choices = modes});
            rows.push_back({.Kind = TSettingKind::Caption, .Id = "CounterCaption", .Label = "Counter"});
            rows.push_back({.Kind = TSettingKind::Flag,
                            .Id = "Counter0",
                            .Label = "Counter 0 enabled",
                            .Access = Field(&TLabJack::Counter0)});
            rows.push_back({.Kind = TSettingKind::Flag,
                            .Id = "Counter1",
                            .Label = "Counter 1 enabled",
                            .Access = Field(&TLabJack::Counter1)});
        }
        return TSettingsTable{rows};
    };
    static const TSettingsTable ue9 = build(false, false, 0);
    static const TSettingsTable ue9tc = build(false, true, 6);
    static const TSettingsTable u3 = build(true, true, 2);
    static const TSettingsTable u6 = build(true, true, 4);
    if (DeviceType == kU3)
        return u3;
    if (DeviceType == kU6)
        return u6;
    return HasTimers ? ue9tc : ue9;
}

// Without the library the dialog is not shown: the configuration is restored and 2 is returned.
int TLabJack::RunConfigDialog()
{
    if (!CheckLibrary()) {
        RestoreConfig();
        return 2;
    }
    return TIOInterface::RunConfigDialog();
}

// Routes the pin editor's configure request to this module's virtual ConfigurePin, so each model
// shows its own dialog.
void TLabJack::InstallPinHook()
{
    PinPortDialog()->PinEdit->OnConfigurePin = [this](TPinEdit* e) { ConfigurePin(e); };
}

void TLabJack::getKonfigData()
{
    TIOInterface::getKonfigData();
    // The pin editor lists this module's ports before the hook is installed.
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    InstallPinHook();
}

void TLabJack::ApplyConfig()
{
    // The typed address is checked before anything is applied: an entry that is neither a local ID
    // nor an IP address leaves all settings as they were, not only the address.
    if (auto* edit = qobject_cast<QLineEdit*>(SettingsEditor("Address"))) {
        const std::string typed = edit->text().trimmed().toStdString();
        if (!LabJackAddressValid(typed)) {
            HwWarning(Name, std::string(ByLanguage("Keine Local ID und keine IP-Adresse: \"",
                                                   "Neither a local ID nor an IP address: \"",
                                                   "Ni un ID local ni une adresse IP : \"")) +
                                typed +
                                ByLanguage("\"; die Einstellungen bleiben, wie sie waren.",
                                           "\"; the settings stay as they were.",
                                           "\" ; les r\u00E9glages restent inchang\u00E9s."));
            RestoreConfig();
            return;
        }
    }
    // After the base has taken the values, the pin list and the ports' copy of the address are
    // rebuilt from them.
    TIOInterface::ApplyConfig();
    BuildPinList();
    CopyAddressToPorts();
}

// The field order is the one readFromStream reads back: address, then with timers the count, the
// pin offset (U3 and U6 only), clock base, divisor, MaxTimers modes and both counter flags.
void TLabJack::writeToStream(TStream& s, TWriter& w)
{
    TIOInterface::writeToStream(s, w);
    w.WriteString(AddressText);
    if (!HasTimers)
        return;
    w.WriteInteger(Timers);
    if (Flexible)
        w.WriteInteger(PinOffset);
    w.WriteInteger(ClockBase);
    w.WriteInteger(Divisor);
    for (int t = 0; t < MaxTimers; ++t)
        w.WriteInteger(TimerModes[size_t(t)]);
    w.WriteBoolean(Counter0);
    w.WriteBoolean(Counter1);
}

void TLabJack::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    // Before the address became text the stream held its number only.
    if (Flexible || ReadVersion > 1) {
        std::string a = r.ReadString();
        // An invalid stored address keeps the current one, e.g. the model's default from the
        // constructor.
        AddressText = LabJackAddressValid(a) ? a : AddressText;
    } else {
        // Older UE9 streams carried only the address number, taken here from BaseAddress.
        AddressText = std::to_string(BaseAddress);
    }
    if (HasTimers) {
        // Each value is clamped to the range its settings row allows, so a damaged stream cannot
        // give, for example, more timers than MaxTimers.
        Timers = std::clamp(r.ReadInteger(), 0, MaxTimers);
        if (Flexible)
            PinOffset = std::clamp(r.ReadInteger(), 0, 15);
        ClockBase = std::clamp(r.ReadInteger(), 0, Flexible ? 6 : 1);
        Divisor = std::clamp(r.ReadInteger(), 1, 255);
        for (int t = 0; t < MaxTimers; ++t)
            TimerModes[size_t(t)] = std::clamp(r.ReadInteger(), 0, 13);
        Counter0 = r.ReadBoolean();
        Counter1 = r.ReadBoolean();
    }
    BuildPinList();
    CopyAddressToPorts();
}

void TLabJack::MarkLines()
{
    for (int32_t l = 0; l < 16; ++l)
        if (TPin* p = Line(l))
            labjack::Marked(*p) = 0;
    if (!HasTimers)
        return;
    const int32_t o = Flexible ? PinOffset : 0;
    const int32_t n = Timers;
    auto mark = [this](int32_t line) {
        if (TPin* p = Line(line))
            labjack::Marked(*p) = 1;
    };
    for (int32_t k = 0; k < n; ++k)
        mark(o + k);
    if (RunCounter[0])
        mark(o + n);
    if (RunCounter[1])
        mark(o + n + (RunCounter[0] ? 1 : 0));
}

void TLabJack::SimStart()
{
    // Run state is reset before the open, so a failed open leaves Handle 0, Opened false and an
    // empty Fault.
    ResetWasHigh[0] = ResetWasHigh[1] = false;
    Fault.clear();
    CopyAddressToPorts();
    Opened = false;
    Handle = 0;
    // A divisor clock takes counter 0's line on the U3 and U6: the counter
    // stays off in this run, and the setting stays as the user made it.
    RunCounter[0] = HasTimers && Counter0 && !(Flexible && ClockBase > 2);
    RunCounter[1] = HasTimers && Counter1;
    if (HasTimers && Counter0 && !RunCounter[0])
        qCInfo(lcLabJack) << Name.c_str() << "counter 0 is off with a divisor clock";
    // Opened is true only when the open returned 0; a failure is reported through Note and the run
    // goes on without the module.
    if (CheckLibrary()) {
        const int32_t r = LabJackUDWorker().Locked([this] { return LabJackOpen(DeviceType, AddressText, Handle); });
        Note(r, "OpenLabJack");
        Opened = r == 0;
    }
    batch_.Handle = Handle;
    // The wait the module wants after a batch, in whole milliseconds.
    batch_.RestMs = int(std::ceil(StepWaitMs));
    batch_.Clear();
    batch_.Done = false;
    if (Opened) {
        // The pin configuration reset is written at once, before the settings queued below go out
        // together in one batch.
        Put(kPinConfigurationReset, 0, 0);
        if (Flexible)
            Add(kPutConfig, kTimerCounterPinOffset, PinOffset);
        for (int c = 0; c < 2; ++c)
            if (RunCounter[c])
                Add(kPutCounter, c, 1);
        for (int t = 0; t < (HasTimers ? Timers : 0); ++t)
            Add(kPutTimerMode, t, TimerModes[size_t(t)]);
        Add(kPutConfig, kTimerClockDivisor, Divisor);
        // The U3 and U6 are sent the clock base index plus 20, e.g. index 2 as 22; the UE9 gets
        // the index itself.
        Add(kPutConfig, kTimerClockBase, Flexible ? ClockBase + 20 : ClockBase);
        Add(kPutConfig, kNumberTimersEnabled, HasTimers ? Timers : 0);
        Add(kPutDacEnable, 1, 1);
        // The set-up batch, made here: the run starts once the module has it.
        LabJackUDWorker().Locked([this] { batch_.Exchange(LabJackUDWorker()); });
        // TakeBatch passes a failed set-up call to Note; the set-up batch has no reads to apply.
        TakeBatch();
        batch_.Clear();
    }
    // Marks are set before the base start; TLJPort::SimStart and every step skip marked lines.
    MarkLines();
    TIOInterface::SimStart();
    // Only an opened module gets the worker; without it the guard in MachEsJetzt returns at once.
    if (Opened)
        LabJackUDWorker().Attach(batch_);
}

void TLabJack::SimStop()
{
    // The batch under way ends first; one not begun is dropped.
    LabJackUDWorker().Detach(batch_);
    // With the batch detached, a stale Done cannot be applied at the next start.
    batch_.Done = false;
    // Counters and timers are switched off only on the U3 and U6, by direct writes since the batch
    // is no longer attached.
    if (Opened && Flexible && LabJackUDLoaded) {
        for (int c = 0; c < 2; ++c)
            if (RunCounter[c])
                Put(kPutCounter, c, 0);
        Put(kPutConfig, kNumberTimersEnabled, 0);
    }
    Opened = false;
    TIOInterface::SimStop();
}

// Queues counter and timer requests. A counter reset pin resets its counter only on a falling
// edge: a change from low to high is just remembered in ResetWasHigh, and a change from high to
// low adds kPutCounterReset.
void TLabJack::QueueTimerCounter()
{
    TLJPort* port = TimerPort();
    if (!port)
        return;
    auto& pins = port->Pins;
    for (int c = 0; c < 2; ++c) {
        if (!RunCounter[c])
            continue;
        Add(kGetCounter, c, 0);
        const bool high = pins[size_t(2 + c)]->IsHigh();
        if (high != ResetWasHigh[c]) {
            if (!high) {
                Add(kPutCounterReset, c, 1);
                // On the U3 a counter reset also zeroes timer c when that timer runs mode 8,
                // listed as quadrature input.
                if (DeviceType == kU3 && TimerModes[size_t(c)] == 8)
                    Add(kPutTimerValue, c, 0);
            }
            ResetWasHigh[c] = high;
        }
    }
    for (int t = 0; t < Timers; ++t) {
        const int32_t m = TimerModes[size_t(t)];
        // Modes 0, 1 and 7, and on the U3 and U6 also mode 6, get a value written; every enabled
        // timer is also read.
        const bool output = m == 0 || m == 1 || m == 7 || (Flexible && m == 6);
        if (output) {
            // Timer values follow the timer reads in the timer port, at pin 4 + MaxTimers + t.
            TPin& value = *pins[size_t(4 + MaxTimers + t)];
            const double v = double(value.GetValue());
            // The U6 writes a timer value only when it changed; the others write it every step.
            // SentValue starts as kNotSent, so the first step always writes.
            if (!TimerValueOnChange || v != double(value.SentValue)) {
                value.SentValue = v;
                Add(kPutTimerValue, t, v);
            }
        }
        Add(kGetTimer, t, 0);
    }
}

// Registers where timer and counter reads land; timers beyond Timers and stopped counters are set
// to 0 at once.
void TLabJack::ReadTimerCounter()
{
    TLJPort* port = TimerPort();
    if (!port)
        return;
    auto& pins = port->Pins;
    auto take = [this](TPin& p, bool on, int32_t io, int32_t ch) {
        if (on)
            Result(io, ch, p, TLabJackBatch::AsCount);
        else
            p.SetValue(0);
    };
    for (int t = 0; t < MaxTimers; ++t)
        take(*pins[size_t(4 + t)], t < Timers, kGetTimer, t);
    for (int c = 0; c < 2; ++c)
        take(*pins[size_t(c)], RunCounter[c], kGetCounter, c);
}

void TLabJack::MachEsJetzt()
{
    // While the worker makes the last batch the step leaves the module
    // alone: outputs changed meanwhile go with the next batch.
    if (AnyWaiting() || !Opened || !LabJackUDLoaded || !batch_.Attached() || batch_.Busy())
        return;
    // Results of the previous batch reach the pins before new requests replace them, so inputs
    // show what the batch of the step before read.
    TakeBatch();
    batch_.Clear();
    for (auto& p : Ports)
        static_cast<TLJPort&>(*p).QueueRequests();
    QueueTimerCounter();
    // The results in the order the library is asked for them.
    ReadTimerCounter();
    for (auto& p : Ports)
        static_cast<TLJPort&>(*p).TakeResults();
    // The batch goes to the worker; later steps return early in the guard while it is busy.
    batch_.Request();
}

// ---- pin dialogs ----------------------------------------------------------------------------------

namespace {
// Builds a property dialog titled with the pin's name, without help context or pin button.
std::unique_ptr<THwPropDialog> PinDialog(TPin& pin)
{
    auto d = std::make_unique<THwPropDialog>();
    d->HelpContext = 0;
    d->SetCaption(pin.Name);
    d->SetPinButtonVisible(false);
    return d;
}
// Calls f when a combo's index or a check box's state changes; any other widget, or null, is left
// unconnected.
void OnChange(QWidget* w, const std::function<void()>& f)
{
    if (auto* c = qobject_cast<QComboBox*>(w))
        QObject::connect(c, &QComboBox::currentIndexChanged, c, [f](int) { f(); });
    else if (auto* b = qobject_cast<QCheckBox*>(w))
        QObject::connect(b, &QCheckBox::toggled, b, [f](bool) { f(); });
}
// False for null or for a widget that is not a check box.
bool Checked(QWidget* w)
{
    auto* b = qobject_cast<QCheckBox*>(w);
    return b && b->isChecked();
}
} // namespace

// Models without their own dialog only show the pin again.
void TLabJack::ConfigurePin(TPinEdit* editor)
{
    if (editor)
        editor->ShowPin(editor->CurrentPin);
}

// Edits direction and the disabled flag; on cancel the pin is unchanged and false is returned.
// With setMode the chosen index, 0 or 1, is also stored as the pin's mode.
bool TLabJack::DigitalDialog(TPin& pin, bool setMode)
{
    auto d = PinDialog(pin);
    int dir = pin.IsOutput ? 1 : 0;
    bool off = labjack::Disabled(pin) != 0;
    d->AddCombo(HwTranslate("Richtung"), dir, 150, {HwTranslate("Eingang"), HwTranslate("Ausgang")});
    d->AddCheck(HwTranslate("Kanal deaktivieren"), off);
    if (d->ShowModal() != 1)
        return false;
    pin.IsOutput = dir == 1 ? 1 : 0;
    if (setMode)
        labjack::Mode(pin) = dir;
    labjack::Disabled(pin) = off ? 1 : 0;
    return true;
}

// Offers only the disabled flag; the U3 and U6 use it for pins of any kind other than 0 and 1,
// such as the DAC pins with kind 2.
bool TLabJack::DisableDialog(TPin& pin)
{
    auto d = PinDialog(pin);
    bool off = labjack::Disabled(pin) != 0;
    d->AddCheck(HwTranslate("Kanal deaktivieren"), off);
    if (d->ShowModal() != 1)
        return false;
    labjack::Disabled(pin) = off ? 1 : 0;
    return true;
}

// ---- UE9 ------------------------------------------------------------------------------------------

TLabJack_UE9::TLabJack_UE9(bool timers) : TLabJack(kUE9, "UE9", "UE9", timers ? 6 : 0, timers)
{
    // The UE9 starts at local ID 0. The timer port comes first when the model has timers, then 14
    // inputs, 2 DACs and the F, E, C and M lines at offsets 0, 8, 16 and 20.
    AddressText = "0";
    if (timers)
        AddTimerPort();
    TLJPort& ain = AddLJPort(TLJPort::Ain, 0, "AIN 0..13");
    // The UE9 keeps an input's range index where the others keep the mode.
    for (int i = 0; i < 14; ++i)
        ain.AddPin("AIN " + std::to_string(i), "AI" + std::to_string(i), 0, 5, true);
    ain.SetInputPort(true);
    TLJPort& dac = AddLJPort(TLJPort::Dac, 0, "DAC 0..1");
    for (int i = 0; i < 2; ++i)
        labjack::Mode(*dac.AddPin("DAC " + std::to_string(i), "DA" + std::to_string(i), 0.01, 4.86, false)) =
            labjack::AnalogOut;
    dac.SetInputPort(false);
    for (auto [letter, offset, count] : std::initializer_list<std::tuple<char, int, int>>{{'F', 0, 8}, {'E', 8, 8}, {'C', 16, 4}, {'M', 20, 3}}) {
        const std::string l(1, letter);
        TLJPort& port = AddLJPort(TLJPort::Digital, offset, "Port " + l);
        for (int i = 0; i < count; ++i) {
            TPin* p = port.AddPin(l + "IO " + std::to_string(i), l + "IO" + std::to_string(i), 0, 5, true);
            p->DirectionSelectable = 1;
            labjack::Kind(*p) = 1;
        }
        // With timers the E, C and M lines start as outputs.
        port.SetInputPort(!(timers && letter != 'F'));
    }
    CopyAddressToPorts();
    BuildPinList();
}

// Pins with a selectable direction get the digital dialog; configurable inputs get polarity, range
// and the disabled flag.
void TLabJack_UE9::ConfigurePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin)
        return;
    if (pin->DirectionSelectable == 1) {
        DigitalDialog(*pin, false);
    } else if (pin->Configurable) {
        auto d = PinDialog(*pin);
        int polarity = pin->DriverFlag2() ? 1 : 0;
        int range = std::clamp(pin->DriverInts[2], 0, 3);
        bool off = labjack::Disabled(*pin) != 0;
        QWidget* pol = d->AddCombo(HwTranslate("Polarit\u00E4t"), polarity, 150,
                                   {HwTranslate("Unipolar"), HwTranslate("Bipolar")});
        QWidget* rng = d->AddCombo(HwTranslate("Bereich"), range, 150, {"5,000 V", "2,500 V", "1,250 V", "0,625 V"});
        QWidget* chk = d->AddCheck(HwTranslate("Kanal deaktivieren"), off);
        auto update = [pol, rng, chk] {
            const bool disabled = Checked(chk);
            auto* p = qobject_cast<QComboBox*>(pol);
            auto* r = qobject_cast<QComboBox*>(rng);
            if (!p || !r)
                return;
            p->setEnabled(!disabled);
            // A bipolar input has the one range of +-5 V.
            const bool bipolar = p->currentIndex() == 1;
            r->setEnabled(!disabled && !bipolar);
            if (bipolar)
                r->setCurrentIndex(0);
        };
        // The first call sets the enabled states to match the stored values before the dialog
        // shows.
        update();
        OnChange(pol, update);
        OnChange(chk, update);
        if (d->ShowModal() == 1) {
            // A bipolar input is saved with range 0, its Max from kUE9Limit and a Min of -5; a
            // unipolar one keeps its range and a Min of 0.
            pin->DriverFlag2() = uint8_t(polarity);
            pin->DriverInts[2] = polarity ? 0 : range;
            pin->Max = labjack::kUE9Limit[pin->DriverInts[2]];
            pin->Min = polarity ? -5 : 0;
            labjack::Disabled(*pin) = off ? 1 : 0;
        }
    }
    InstallPinHook();
    editor->ShowPin(pin);
}

// ---- U3 -------------------------------------------------------------------------------------------

TLabJack_U3::TLabJack_U3() : TLabJack(kU3, "U3", "U3", 2, true)
{
    // The U3 starts at local ID 1 with pin offset 4 and clock base 2, a base without divisor, so
    // counter 0 may run.
    Flexible = true;
    AddressText = "1";
    PinOffset = 4;
    ClockBase = 2;
    AddTimerPort();
    TLJPort& buzzer = AddLJPort(TLJPort::BuzzerPort, 0, "Buzzer");
    // The buzzer pin takes 0..100; QueueRequests sends ten times its rounded value.
    labjack::Mode(*buzzer.AddPin("Buzzer noise (0..10)", "/BUZ", 0, 100, false)) = labjack::Buzzer;
    buzzer.SetInputPort(false);
    TLJPort& dac = AddLJPort(TLJPort::Dac, 0, "DAC");
    for (int i = 0; i < 2; ++i) {
        TPin* p = dac.AddPin("DAC " + std::to_string(i), "DAC" + std::to_string(i), 0.01, 4.86, true);
        // Kind 2 gives the DACs the disable-only dialog.
        labjack::Kind(*p) = 2;
        labjack::Mode(*p) = labjack::AnalogOut;
    }
    dac.SetInputPort(false);
    TLJPort& cio = AddLJPort(TLJPort::Digital, 16, "CIO");
    for (int i = 0; i < 4; ++i) {
        TPin* p = cio.AddPin("Digital CIO " + std::to_string(i), "CIO" + std::to_string(i), 0, 5, true);
        p->DirectionSelectable = 1;
        labjack::Kind(*p) = 1;
    }
    cio.SetInputPort(true);
    for (auto [letter, offset] : std::initializer_list<std::pair<char, int>>{{'F', 0}, {'E', 8}}) {
        const std::string l(1, letter);
        TLJPort& port = AddLJPort(TLJPort::Flexible, offset, l + "IO");
        for (int i = 0; i < 8; ++i) {
            TPin* p = port.AddPin("Flexible " + l + "IO " + std::to_string(i), l + "IO" + std::to_string(i), 0, 5, true);
            labjack::Mode(*p) = labjack::AnalogIn;
        }
        port.SetInputPort(true);
    }
    CopyAddressToPorts();
    BuildPinList();
}

void TLabJack_U3::ConfigurePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin)
        return;
    // Kind 0 pins choose between digital in, digital out and analog in with a negative channel;
    // kind 1 gets the direction dialog; any other kind gets the disable dialog.
    switch (labjack::Kind(*pin)) {
    case 0: {
        auto d = PinDialog(*pin);
        int mode = std::clamp(labjack::Mode(*pin), 0, 2);
        int negative = std::clamp(labjack::Negative(*pin), 0, 18);
        bool off = labjack::Disabled(*pin) != 0;
        // Index 0 is single ended, 1..16 are FIO0..EIO7, then V ref and 0 - 3.6: 19 entries,
        // matching the clamp to 0..18.
        std::vector<std::string> negatives{"Single ended"};
        for (const char* b : {"FIO", "EIO"})
            for (int i = 0; i < 8; ++i)
                negatives.push_back(b + std::to_string(i));
        negatives.push_back("V ref");
        negatives.push_back("0 - 3.6");
        QWidget* m = d->AddCombo("Flexible mode", mode, 150, {"Digital IN", "Digital OUT", "Analog. IN"});
        QWidget* n = d->AddCombo("Neg. Channel", negative, 150, negatives);
        QWidget* chk = d->AddCheck(HwTranslate("Kanal deaktivieren"), off);
        auto update = [m, n, chk] {
            auto* mc = qobject_cast<QComboBox*>(m);
            auto* nc = qobject_cast<QComboBox*>(n);
            if (!mc || !nc)
                return;
            const bool disabled = Checked(chk);
            mc->setEnabled(!disabled);
            const bool analog = mc->currentIndex() == 2;
            nc->setEnabled(!disabled && analog);
            // A non-analog mode resets the negative channel to single ended, but only while the
            // pin is enabled.
            if (!disabled && !analog)
                nc->setCurrentIndex(0);
        };
        update();
        OnChange(m, update);
        OnChange(chk, update);
        if (d->ShowModal() == 1) {
            labjack::Disabled(*pin) = off ? 1 : 0;
            labjack::Mode(*pin) = mode;
            // The negative channel is kept only for analog input; direction follows the mode, and
            // only digital modes may change it. The pin list is rebuilt because the direction may
            // have changed.
            labjack::Negative(*pin) = mode == labjack::AnalogIn ? negative : 0;
            pin->IsOutput = mode == labjack::DigitalOut ? 1 : 0;
            pin->DirectionSelectable = mode != labjack::AnalogIn ? 1 : 0;
            BuildPinList();
        }
        break;
    }
    case 1:
        if (DigitalDialog(*pin, true))
            BuildPinList();
        break;
    default: DisableDialog(*pin); break;
    }
    InstallPinHook();
    editor->ShowPin(pin);
}

// ---- U6 -------------------------------------------------------------------------------------------

TLabJack_U6::TLabJack_U6() : TLabJack(kU6, "U6", "U6", 4, true)
{
    // The U6 writes timer values only on change and waits 5 ms after each batch (RestMs); like the
    // U3 it starts at local ID 1 with pin offset 4 and clock base 2.
    Flexible = true;
    TimerValueOnChange = true;
    StepWaitMs = 5;
    AddressText = "1";
    PinOffset = 4;
    ClockBase = 2;
    AddTimerPort();
    TLJPort& dac = AddLJPort(TLJPort::Dac, 0, "DAC");
    for (int i = 0; i < 2; ++i) {
        TPin* p = dac.AddPin("DAC " + std::to_string(i), "DAC" + std::to_string(i), 0.01, 4.86, true);
        labjack::Kind(*p) = 2;
        labjack::Mode(*p) = labjack::AnalogOut;
    }
    dac.SetInputPort(false);
    TLJPort& ain = AddLJPort(TLJPort::Ain, 0, "AIN");
    for (int i = 0; i < 14; ++i)
        labjack::Mode(*ain.AddPin("AIN " + std::to_string(i), "AIN" + std::to_string(i), 0, 10, true)) =
            labjack::AnalogIn;
    // The fifteenth input pin sits on channel 14, so the condition ch < 14 for differential reads
    // never holds for it.
    labjack::Mode(*ain.AddPin("Temperature [K]", "TK", 0, 300, false)) = labjack::AnalogIn;
    ain.SetInputPort(true);
    for (auto [letter, offset, count] : std::initializer_list<std::tuple<char, int, int>>{{'C', 16, 4}, {'F', 0, 8}, {'E', 8, 8}}) {
        const std::string l(1, letter);
        TLJPort& port = AddLJPort(TLJPort::Digital, offset, l + "IO");
        for (int i = 0; i < count; ++i) {
            TPin* p = port.AddPin("Digital " + l + "IO " + std::to_string(i), l + "IO" + std::to_string(i), 0, 5, true);
            p->DirectionSelectable = 1;
            labjack::Kind(*p) = 1;
        }
        port.SetInputPort(true);
    }
    CopyAddressToPorts();
    BuildPinList();
}

void TLabJack_U6::ConfigurePin(TPinEdit* editor)
{
    TPin* pin = editor ? editor->CurrentPin : nullptr;
    if (!pin)
        return;
    switch (labjack::Kind(*pin)) {
    case 0: {
        auto d = PinDialog(*pin);
        // Only an even input pairs with the next one.
        const bool even = pin->PinIndex % 2 == 0;
        // An odd input is always single ended; an even one set to differential is read against the
        // next channel, e.g. channel 2 against 3 in QueueRequests.
        int diff = even ? std::clamp(labjack::Negative(*pin), 0, 1) : 0;
        int range = std::clamp(labjack::Range(*pin), 0, 3);
        bool off = labjack::Disabled(*pin) != 0;
        QWidget* m = even ? d->AddCombo(HwTranslate("Modus"), diff, 180, {"Single ended", "Differential"}) : nullptr;
        d->AddCombo(HwTranslate("Bereich"), range, 180, kU6Ranges);
        QWidget* chk = d->AddCheck(HwTranslate("Kanal deaktivieren"), off);
        auto update = [m, chk] {
            if (m)
                m->setEnabled(!Checked(chk));
        };
        update();
        OnChange(chk, update);
        if (d->ShowModal() == 1) {
            labjack::Disabled(*pin) = off ? 1 : 0;
            labjack::Negative(*pin) = even ? diff : 0;
            // The range index is stored as chosen; SimStart translates it with U6RangeCode.
            labjack::Range(*pin) = range;
            // These inputs stay inputs, without a selectable direction.
            pin->IsOutput = 0;
            pin->DirectionSelectable = 0;
        }
        break;
    }
    case 1:
        // The pin list is rebuilt after a confirmed dialog, because the direction may have
        // changed.
        if (DigitalDialog(*pin, true))
            BuildPinList();
        break;
    default: DisableDialog(*pin); break;
    }
    InstallPinHook();
    editor->ShowPin(pin);
}

} // namespace vk
