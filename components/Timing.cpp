/*
 * Defines the rows and behaviour of five timing components: two monoflops sharing one pulse step,
 * an on/off delay counted in timer ticks, a step delay through a ring, and a power-on reset. Each
 * component starts from SimStart and advances once per Calculate. Each saves its settings through
 * SaveToStream and LoadFromStream in a fixed field order. The monoflops also save whether a pulse
 * was running, and LoadState restores their outputs from that.
 */
#include "components/Timing.h"

#include "components/Clocks.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace vk {

// Each row gives the class name, prefix, names in three languages, help context and pin counts. In
// the code, /RST resets while low and /Q is high while idle. Only the switch-delay row asks for
// ticks, which drive its TimerTick.
const TComponentRow kMonoFlopRow{
    .ClassName = "TBTMonoFlop", .Prefix = {"MF"}, .DefaultName = {"MonoFlop", "Mono-flop", "Monoflop"},
    .HelpContext = 18280, .Inputs = 2, .Outputs = 2, .InputNames = "|E /RST", .OutputNames = "/Q Q",
    .HasDialog = true};
const TComponentRow kMonoFlopDynRow{
    .ClassName = "TBTMonoFlopDyn", .Prefix = {"MFD"},
    .DefaultName = {"MonoFlop, einstellbar", "Mono-flop", "Monoflop ajustable"},
    .HelpContext = 18281, .Inputs = 3, .Outputs = 2, .InputNames = "|E T /RST", .OutputNames = "/Q Q",
    .HasDialog = true};
const TComponentRow kOnOffDelayRow{
    .ClassName = "TBTOnOffDelay", .Prefix = {"DLY"},
    .DefaultName = {"Schaltverzögerung", "Switch delay", "Interrupteur\rtemporisé"},
    .HelpContext = 18295, .Inputs = 1, .Outputs = 1, .InputNames = "In", .OutputNames = "Out",
    .HasDialog = true, .WantsTicks = true};
const TComponentRow kDelayLineRow{
    .ClassName = "TBTVerzoegerung", .Prefix = {"DLY"}, .DefaultName = {"Verzögerung", "Delay", "Délais"},
    .HelpContext = 18535, .Inputs = 1, .Outputs = 1, .InputNames = "E", .OutputNames = "A",
    .HasDialog = true};
const TComponentRow kPowerOnResetRow{
    .ClassName = "TBTPowerOnReset", .Prefix = {"PON"},
    .DefaultName = {"Power-On-Reset", "Power-On-Reset", "Reset à la mise\rsous tension"},
    .HelpContext = 18540, .Inputs = 0, .Outputs = 1, .OutputNames = ""};

// ---- monoflops

void TMonoFlopBase::SimStart()
{
    // The idle state: /Q high, Q low, no pulse. It also serves as the reset and the end of a
    // pulse.
    SetOutputHigh(0, true);
    SetOutputHigh(1, false);
    Triggered = false;
}

void TMonoFlopBase::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    ini.WriteBool(StateSection(sheetPath), "Triggered", Triggered);
}

void TMonoFlopBase::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    Triggered = ini.ReadBool(StateSection(sheetPath), "Triggered", false);
    // Outputs follow the saved flag, so a pulse that was running shows Q high at once.
    SetOutputHigh(0, !Triggered);
    SetOutputHigh(1, Triggered);
    // A pulse still running at the end of the last run lasts its full
    // duration again from now.
    Start = GetClock().PerformanceCounter();
}

// Shared pulse logic. resetInput is the /RST pin index, 1 or 2, and expired tells per subclass
// whether the pulse time is over.
template <class Expired>
void TMonoFlopBase::Step(int resetInput, Expired expired)
{
    const bool e = InputHigh(0);
    // A low reset input holds the idle state on every pass and ignores E.
    if (!InputHigh(resetInput)) {
        SimStart();
    } else {
        // A pulse starts on a falling edge of E. With Retrigger, an edge during a pulse restarts
        // its time; without it, that edge is ignored.
        if (Trigger.Falling(e) && (Retrigger || !Triggered)) {
            Triggered = true;
            SetOutputHigh(0, false);
            SetOutputHigh(1, true);
            Start = GetClock().PerformanceCounter();
        }
        // Checked in the same pass, so a zero duration ends the pulse right after it starts.
        if (Triggered && expired()) {
            Triggered = false;
            SimStart();
        }
    }
    // Stored on every pass, reset included, so that a fall of E during reset does not fire once
    // reset ends.
    Trigger.Store(e);
}

void TMonoFlopBase::PaintPulse(TCanvas& canvas, int32_t cx, int32_t y0, int32_t y1)
{
    PaintLine(canvas, {{-15, y0}, {-8, y0}, {-8, y1}, {8, y1}, {8, y0}, {15, y0}}, cx, 0);
    PaintEdgeMark(canvas, 0);
}

void TBTMonoFlop::SaveToStream(TWriter& w) const
{
    TMonoFlopBase::SaveToStream(w);
    // Keeps the layout LoadFromStream reads: an integer first, then Retrigger and the float
    // duration.
    w.WriteInteger(0);   // where older files kept the duration in 50 ms ticks
    w.WriteBoolean(Retrigger);
    w.WriteFloat(Duration);
}

void TBTMonoFlop::LoadFromStream(TReader& r, int version)
{
    TMonoFlopBase::LoadFromStream(r, version);
    // Files before version 40 hold only the tick count, so 20 ticks give 1.0 s. Newer files carry
    // a zero here, and the float read below replaces it.
    Duration = r.ReadInteger() * 0.05L;
    if (version >= 40) {
        Retrigger = r.ReadBoolean();
        Duration = r.ReadFloat();
    }
}

std::string TBTMonoFlop::GetHintText() const
{
    return TMonoFlopBase::GetHintText() + "\r" + FloatToText(Duration) + " s";
}

int TBTMonoFlop::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    std::string duration = FloatToText(Duration);
    bool retrigger = Retrigger;
    dlg.PropScrollbox->AddEdit(Translate("Dauer") + " [s]", duration, 0, 64);
    dlg.PropScrollbox->AddCheck("Retrigger", retrigger);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    if (result == 1) {
        Duration = TextToValue(duration);
        Retrigger = retrigger;
    }
    optionRows.Apply(*this);
    return result;
}

void TBTMonoFlop::Calculate()
{
    // The pulse counts as expired once elapsed time is not below Duration. This includes a NaN
    // duration, since any comparison with NaN is false.
    Step(1, [this] { return !(SecondsSince(Start) < Duration); });
}

void TBTMonoFlop::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t)
{
    PaintPulse(canvas, cx, Body.top + 40, Body.top + 24);
}

void TBTMonoFlopDyn::SaveToStream(TWriter& w) const
{
    TMonoFlopBase::SaveToStream(w);
    w.WriteBoolean(Retrigger);
}

void TBTMonoFlopDyn::LoadFromStream(TReader& r, int version)
{
    TMonoFlopBase::LoadFromStream(r, version);
    Retrigger = r.ReadBoolean();
}

int TBTMonoFlopDyn::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    bool retrigger = Retrigger;
    dlg.PropScrollbox->AddCheck("Retrigger", retrigger);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    Retrigger = retrigger;
    optionRows.Apply(*this);
    return result;
}

// Turns the T input in seconds into whole milliseconds, rounding half to even, so 1.5 gives 1500.
// A negative or NaN input gives 0, and values above the int32 range are capped.
int64_t TBTMonoFlopDyn::DurationFromSeconds(Extended t)
{
    if (!(t >= 0))               // negative or not a number
        t = 0;
    else if (t > 2147483647.0L)
        t = 1073741.8235L;
    return RoundHalfEven(t * 1000);
}

void TBTMonoFlopDyn::Calculate()
{
    // T is read on every pass, so changing it during a pulse moves the pulse's end.
    DurationMs = DurationFromSeconds(InputValue(1));
    Step(2, [this] { return !(SecondsSince(Start) * 1000 < Extended(DurationMs)); });
}

void TBTMonoFlopDyn::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    PaintPulse(canvas, cx, cy - 40, cy - 56);
}

// ---- switch delay

void TBTOnOffDelay::SaveToStream(TWriter& w) const
{
    TTimedBT::SaveToStream(w);
    w.WriteInteger(OnDelay);
    w.WriteInteger(OffDelay);
}

void TBTOnOffDelay::LoadFromStream(TReader& r, int version)
{
    TTimedBT::LoadFromStream(r, version);
    // Clamped so that a damaged file cannot give a negative or oversized delay.
    OnDelay = std::clamp(r.ReadInteger(), 0, kMaxDelay);
    OffDelay = std::clamp(r.ReadInteger(), 0, kMaxDelay);
}

int TBTOnOffDelay::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    int on = OnDelay, off = OffDelay;
    dlg.PropScrollbox->AddSpin(Translate("Einschaltverzögerung") + " [x 50ms]", on, 0, kMaxDelay, 64);
    dlg.PropScrollbox->AddSpin(Translate("Ausschaltverzögerung") + " [x 50ms]", off, 0, kMaxDelay, 64);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    OnDelay = std::clamp(on, 0, kMaxDelay);
    OffDelay = std::clamp(off, 0, kMaxDelay);
    optionRows.Apply(*this);
    return result;
}

void TBTOnOffDelay::Calculate()
{
    const bool l = InputHigh(0);
    // Only edges are handled here, and the delay itself runs in TimerTick. An edge resets the
    // count and sets the direction; a zero delay switches the output at once.
    if (Input.Rising(l)) {
        Direction = true;
        TickCount = 0;
        if (OnDelay == 0) {
            Level = true;
            SetOutputHigh(0, true);
        }
    } else if (Input.Falling(l)) {
        Direction = false;
        TickCount = 0;
        if (OffDelay == 0) {
            Level = false;
            SetOutputHigh(0, false);
        }
    }
    Input.Store(l);
}

void TBTOnOffDelay::TimerTick()
{
    ++TickCount;
    // Each delay applies only to its own direction; "reached" rather than
    // "equal", so a delay lowered during a run below the count still ends.
    const int32_t delay = Direction ? OnDelay : OffDelay;
    // With OnDelay 4, the output goes high on the fourth tick after the rising edge. An input
    // pulse shorter than the delay never reaches the output, because the opposite edge flips
    // Direction and resets the count. After each switch the count restarts, so the same level is
    // set again every delay ticks.
    if (TickCount >= delay) {
        Level = Direction;
        SetOutputHigh(0, Level);
        TickCount = 0;
    }
}

void TBTOnOffDelay::SimStart()
{
    TickCount = 0;
    // The output starts at the input level, with no delay pending.
    Level = InputHigh(0);
    SetOutputHigh(0, Level);
}

void TBTOnOffDelay::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t)
{
    const int32_t top = Body.top;
    PaintLine(canvas, {{-25, 40}, {-20, 40}, {-20, 20}, {20, 20}, {20, 40}, {25, 40}}, cx, top);
    PaintLine(canvas, {{-20, 40}, {-10, 40}, {-10, 20}}, cx, top);
    PaintLine(canvas, {{10, 20}, {10, 40}, {20, 40}}, cx, top);
}

// ---- step delay

void TBTVerzoegerung::SaveToStream(TWriter& w) const
{
    TTimedBT::SaveToStream(w);
    w.WriteInteger(N);
}

void TBTVerzoegerung::LoadFromStream(TReader& r, int version)
{
    TTimedBT::LoadFromStream(r, version);
    // The ring has 100 places: a damaged count must not reach beyond it.
    N = std::clamp(r.ReadInteger(), 1, kMaxN);
}

std::string TBTVerzoegerung::GetHintText() const
{
    return TTimedBT::GetHintText() + "\r= " + std::to_string(N);
}

int TBTVerzoegerung::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    int n = N;
    dlg.PropScrollbox->AddSpin(Translate("Systemtakte"), n, 1, kMaxN, 64);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    N = std::clamp(n, 1, kMaxN);
    optionRows.Apply(*this);
    return result;
}

void TBTVerzoegerung::SimStart()
{
    // Positions run from 1 to N and reads never fall below 1, so place 0 is never used. Zeroing
    // clears values left from an earlier run.
    Position = 1;
    Ring.fill(0);
}

void TBTVerzoegerung::Calculate()
{
    // Equal to the position unless N was lowered during the run.
    int32_t read = Position - N;
    if (read < 1)
        read += N;
    // Read before write: the place at Position still holds the input from N passes ago. With N 3,
    // a value written at place 2 is output when Position returns to 2, three passes later.
    SetOutputLevel(0, Ring[size_t(read)]);
    Ring[size_t(Position)] = InputLevel(0);
    if (++Position > N)
        Position = 1;
}

void TBTVerzoegerung::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 60;
    canvas.TextOut(cx - 22, cy - 54, "...");
}

// ---- power-on reset

void TBTPowerOnReset::SimStart()
{
    // The output starts high. The first Calculate only takes the time stamp.
    Active = true;
    Started = false;
    Level = true;
    SetOutputHigh(0, true);
}

void TBTPowerOnReset::Calculate()
{
    if (!Active)
        return;
    const uint32_t now = GetClock().TickCountMs();
    if (!Started) {
        Stamp = now;
        Started = true;
        return;
    }
    // Unsigned subtraction keeps the elapsed time correct across a wrap of the millisecond
    // counter.
    if (uint32_t(now - Stamp) <= kPhaseMs)
        return;
    // When the first phase ends, the output goes low for a second phase. After that it returns
    // high, and the component stays idle until the next SimStart.
    if (Level) {
        Level = false;
        SetOutputHigh(0, false);
        Stamp = now;
    } else {
        Level = true;
        SetOutputHigh(0, true);
        Active = false;
    }
}

void TBTPowerOnReset::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 40;
    canvas.TextOut(cx - 14, cy - 32, "R");
}

void RegisterTimingClasses()
{
    RegisterClass<TBTMonoFlop>();
    RegisterClass<TBTMonoFlopDyn>();
    RegisterClass<TBTOnOffDelay>();
    RegisterClass<TBTVerzoegerung>();
    RegisterClass<TBTPowerOnReset>();
}

// Registers the clock classes first, then the five timing classes.
void RegisterClockAndTimingClasses()
{
    RegisterClockClasses();
    RegisterTimingClasses();
}

} // namespace vk
