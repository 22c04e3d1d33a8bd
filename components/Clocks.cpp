#include "components/Clocks.h"

#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <algorithm>
#include <cmath>

namespace vk {

const TComponentRow kClockRow{
    .ClassName = "TBTTaktgeber", .Prefix = {"G"},
    .DefaultName = {"Taktgenerator\r0,1s...1000s", "Pulse generator\r0,1s...1000s", "Impulsion\r0,1s...1000s"},
    .HelpContext = 18270, .Inputs = 0, .Outputs = 1, .OutputNames = "", .HasDialog = true, .WantsTicks = true};
const TComponentRow kTickClockRow{
    .ClassName = "TBTTaktgeber_ES", .Prefix = {"G"},
    .DefaultName = {"Takt, einstellbar\r0,1s...1000s", "Pulse, adjustable\r0,1s...1000s",
                    "Impulsion ajustable\r0,1s...1000s"},
    .HelpContext = 18285, .Inputs = 1, .Outputs = 1, .InputNames = "f", .OutputNames = "CLK", .WantsTicks = true};
const TComponentRow kFastClockRow{
    .ClassName = "TBTHiTakt", .Prefix = {"G"},
    .DefaultName = {"Taktgenerator\r1Hz...1kHz", "Pulse generator\r1Hz...1kHz", "Impulsion\r1Hz...1kHz"},
    .HelpContext = 18275, .Inputs = 0, .Outputs = 1, .OutputNames = "", .HasDialog = true};
const TComponentRow kVcoRow{
    .ClassName = "TBTVCO", .Prefix = {"VCO"},
    .DefaultName = {"Takt, einstellbar\r0.01Hz...1kHz", "Pulse, adjustable\r0.01Hz...1kHz",
                    "Impulsion ajustable\r0.01Hz...1kHz"},
    .HelpContext = 18290, .Inputs = 1, .Outputs = 1, .InputNames = "f", .OutputNames = "CLK"};

void TClockBase::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t)
{
    PaintLine(canvas,
              {{-25, 20}, {-20, 20}, {-20, 40}, {-10, 40}, {-10, 20}, {0, 20}, {0, 40}, {10, 40},
               {10, 20}, {20, 20}, {20, 40}, {25, 40}},
              cx, Body.top);
}

// ---- slow clock

void TBTTaktgeber::SaveToStream(TWriter& w) const
{
    TClockBase::SaveToStream(w);
    w.WriteInteger(N);
}

void TBTTaktgeber::LoadFromStream(TReader& r, int version)
{
    TClockBase::LoadFromStream(r, version);
    N = std::clamp(r.ReadInteger(), kMinN, kMaxN);
}

std::string TBTTaktgeber::GetHintText() const
{
    return TClockBase::GetHintText() + "\rT = " + std::to_string(int64_t(N) * 100) + " ms";
}

int TBTTaktgeber::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    int n = N;
    dlg.PropScrollbox->AddSpin(Translate("Intervall") + " [x100ms]", n, kMinN, kMaxN, 64);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    N = std::clamp(n, kMinN, kMaxN);
    optionRows.Apply(*this);
    return result;
}

void TBTTaktgeber::TimerTick()
{
    // "Reached", not "equal": an interval lowered during a run below the
    // running count takes effect at the next tick instead of stalling.
    if (++TickCount >= N) {
        Level = !Level;
        TickCount = 0;
    }
}

// ---- slow clock from the input

void TBTTaktgeber_ES::TimerTick()
{
    if (++TickCount > N) {
        Level = !Level;
        TickCount = 0;
    }
}

void TBTTaktgeber_ES::Calculate()
{
    SetOutputHigh(0, Level);
    const Extended x = 10 * InputValue(0);
    if (!(x > 0))             // also not a number
        N = 1;
    else if (x > 10000)
        N = 10000;
    else
        N = std::max<int32_t>(1, int32_t(RoundHalfEven(x)));
}

// ---- fast clock

void TBTHiTakt::SaveToStream(TWriter& w) const
{
    TClockBase::SaveToStream(w);
    w.WriteInteger(F);
}

void TBTHiTakt::LoadFromStream(TReader& r, int version)
{
    TClockBase::LoadFromStream(r, version);
    // A damaged record must not give a zero frequency to divide by.
    F = std::clamp(r.ReadInteger(), kMinF, kMaxF);
}

std::string TBTHiTakt::GetHintText() const
{
    return TClockBase::GetHintText() + "\rf = " + std::to_string(F) + " Hz";
}

int TBTHiTakt::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    int f = F;
    dlg.PropScrollbox->AddSpin(Translate("Frequenz") + " [Hz]", f, kMinF, kMaxF, 64);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    F = std::clamp(f, kMinF, kMaxF);
    optionRows.Apply(*this);
    return result;
}

void TBTHiTakt::SimStart()
{
    Reference = GetClock().PerformanceCounter();
    Level = false;
    SetOutputHigh(0, false);
    Edge = 1;
}

void TBTHiTakt::Calculate()
{
    const Extended elapsed = SecondsSince(Reference);
    if (Extended(Edge) / (2 * Extended(F)) > elapsed)
        return;
    Level = !Level;
    SetOutputHigh(0, Level);
    if (++Edge > 1000) {
        // Re-base every 1000 edges so the schedule's numbers stay small.
        const Extended freq = Extended(GetClock().PerformanceFrequency());
        Reference += RoundHalfEven(1000.0L / (2 * Extended(F)) * freq);
        Edge = 1;
    }
}

// ---- fast clock from the input

void TBTVCO::SimStart()
{
    Reference = GetClock().PerformanceCounter();
    Level = false;
    SetOutputHigh(0, false);
}

namespace {
// Half a period of frequency x in counter units; at least one unit, so the
// schedule always moves on even with a coarse counter.
int64_t halfPeriod(Extended counterFrequency, Extended x)
{
    return std::max<int64_t>(1, RoundHalfEven(counterFrequency / (2 * x)));
}
} // namespace

void TBTVCO::Calculate()
{
    const IClock& clock = GetClock();
    const int64_t now = clock.PerformanceCounter();
    const Extended freq = Extended(clock.PerformanceFrequency());
    const Extended v = InputValue(0);
    Extended g = v;
    if (!(v >= kMinF))        // also not a number
        g = kMinF;
    else if (v > kMaxF)
        g = kMaxF;
    if (g != F) {
        // The next edge: the first point at or after now on a grid of new
        // half-periods that starts one old half-period before the last edge.
        Reference -= halfPeriod(freq, F);
        const int64_t h = halfPeriod(freq, g);
        if (Reference < now)
            Reference += ((now - Reference + h - 1) / h) * h;
        Reference -= h;
        F = g;
    }
    if (Extended(now - Reference) / freq >= 1 / (2 * F)) {
        if (v >= kMinF) {
            Level = !Level;
            SetOutputHigh(0, Level);
        }
        Reference += halfPeriod(freq, F);
    }
}

void RegisterClockClasses()
{
    RegisterClass<TBTTaktgeber>();
    RegisterClass<TBTHiTakt>();
    RegisterClass<TBTTaktgeber_ES>();
    RegisterClass<TBTVCO>();
}

} // namespace vk
