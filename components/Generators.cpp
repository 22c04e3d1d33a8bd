/*
 * Holds the table rows of the four components and how they behave during a run. The three
 * generators take a performance-counter reading in SimStart. On each Calculate they add the
 * seconds since the last reading to a phase time, or they measure from a start reading, so their
 * outputs follow wall time rather than the step count. The limiter has no time state and maps its
 * inputs afresh on every step.
 */
#include "components/Generators.h"

#include "core/ClassRegistry.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"

#include <cmath>
#include <numbers>

namespace vk {

const TComponentRow kSignalGeneratorRow{
    .ClassName = "TBTFktGenerator", .Prefix = {"SG", "SG", "GS"},
    .DefaultName = {"Signalgenerator", "Signal generator", "Générateur\rde signal"},
    .HelpContext = 18445, .Inputs = 2, .Outputs = 5, .InputNames = "f A", .OutputNames = "SIN REC TRI RUP DWN"};
const TComponentRow kPulseGeneratorRow{
    .ClassName = "TBTPulse", .Prefix = {"PG"},
    .DefaultName = {"Pulsgenerator", "Pulse generator", "Générateur\rde impulsion"},
    .HelpContext = 18296, .Inputs = 2, .Outputs = 1, .InputNames = "TH TL", .OutputNames = "CLK"};
const TComponentRow kRampGeneratorRow{
    .ClassName = "TBTRampenGenerator", .Prefix = {"RG"},
    .DefaultName = {"Rampengenerator", "Ramp generator", "Rampe"},
    .HelpContext = 18446, .Inputs = 5, .Outputs = 3, .InputNames = "Y1 Y2 T Y0 |RUN", .OutputNames = "Y T RUN"};
const TComponentRow kLimiterRow{
    .ClassName = "TBTLimiter", .Prefix = {"LIM"},
    .DefaultName = {"Begrenzer\rLimiter", "Limiter", "Limiteur"},
    .HelpContext = 18450, .Inputs = 4, .Outputs = 3, .InputNames = "EN IN LiH LiL", .OutputNames = "A ClpH ClpL"};

namespace {

int64_t counterNow() { return GetClock().PerformanceCounter(); }

double secondsBetween(int64_t from, int64_t to)
{
    return double(to - from) / double(GetClock().PerformanceFrequency());
}

// A polyline of offsets around (x, y).
void polyline(TCanvas& canvas, int32_t x, int32_t y, std::initializer_list<TPoint> offsets)
{
    // The first offset moves the pen and each later offset draws a line to itself; an empty list
    // draws nothing.
    bool first = true;
    for (TPoint p : offsets) {
        if (first)
            canvas.MoveTo(x + p.x, y + p.y);
        else
            canvas.LineTo(x + p.x, y + p.y);
        first = false;
    }
}

} // namespace

// ---- signal generator ----

void TBTFktGenerator::SimStart()
{
    // Only the falling saw is zeroed here, and the other outputs are written on the first step;
    // taking the counter now makes that step measure from the start of the run.
    SetOutputValue(4, 0);
    PhaseTime = 0;
    LastCounter = counterNow();
}

void TBTFktGenerator::Calculate()
{
    const int64_t now = counterNow();
    PhaseTime += secondsBetween(LastCounter, now);
    double f = double(InputValue(0));
    if (!(f >= kMinFrequency))   // also a frequency that is not a number
        f = kMinFrequency;
    const Extended a = InputValue(1);
    const double period = 1 / f;
    // A step longer than a period (a pause, a slow step) would carry the
    // phase past the period and the saw and triangle beyond -A..A: the
    // phase stays inside one period.
    if (PhaseTime > period)
        PhaseTime = std::fmod(PhaseTime, period);
    // u is the fraction of the period reached: with f = 2 Hz and 0.125 s of phase, u = 0.25, and
    // with A = 2 that gives SIN 2, REC 2, TRI 0, RUP -1 and DWN 1.
    const Extended u = PhaseTime / period;
    const Extended r = a * u;
    const Extended s = a * std::sin(2 * std::numbers::pi_v<Extended> * u);
    SetOutputValue(0, s);
    // The sign of the sine splits the period into halves: in the first the square is A and the
    // triangle rises from -A to A, and in the second the square is -A and the triangle falls back.
    if (s >= 0) {
        SetOutputValue(1, a);
        SetOutputValue(2, 4 * r - a);
    } else {
        SetOutputValue(1, -a);
        SetOutputValue(2, 4 * (a - r) - a);
    }
    SetOutputValue(3, 2 * r - a);
    SetOutputValue(4, a - 2 * r);
    LastCounter = now;
}

void TBTFktGenerator::PaintGlyph(TCanvas& canvas, int32_t, int32_t)
{
    canvas.Pen.Width = 2;
    // The five wave pictures sit beside the five outputs, 40 pixels apart, counted from the top
    // or, when mirrored, from the bottom.
    const int32_t x = Mirrored ? Body.left + 30 : Body.right - 30;
    const auto yAt = [this](int k) { return Mirrored ? Body.bottom - 40 * (k + 1) : Body.top + 40 * (k + 1); };
    polyline(canvas, x, yAt(0),
             {{-15, 0}, {-13, -4}, {-12, -5}, {-10, -7}, {-8, -8}, {-6, -7}, {-4, -5}, {-2, -2}, {-1, 0}, {0, 2},
              {2, 5}, {4, 7}, {6, 8}, {8, 7}, {10, 5}, {13, 0}});
    polyline(canvas, x, yAt(1), {{-15, 0}, {-15, -8}, {-1, -8}, {-1, 8}, {13, 8}, {13, 0}});
    polyline(canvas, x, yAt(2), {{-15, 0}, {-8, -8}, {6, 8}, {13, 0}});
    polyline(canvas, x, yAt(3), {{-15, 8}, {13, -8}, {13, 8}});
    polyline(canvas, x, yAt(4), {{-15, 8}, {-15, -8}, {13, 8}});
}

// ---- pulse generator ----

void TBTPulse::SimStart()
{
    SetOutputHigh(0, false);
    OutputHigh = false;
    PhaseTime = 0;
    LastCounter = counterNow();
}

void TBTPulse::Calculate()
{
    const int64_t now = counterNow();
    PhaseTime += secondsBetween(LastCounter, now);
    double th = double(InputValue(0)), tl = double(InputValue(1));
    // Negative times count as zero, and a zero time ends its phase on the next step in which any
    // time has passed.
    if (th < 0)
        th = 0;
    if (tl < 0)
        tl = 0;
    // The ended phase's length is taken off, not the whole phase time, so
    // the period keeps real time however the steps fall.
    if (OutputHigh && PhaseTime > th) {
        // With TH = 0.5 s and 0.62 s of phase time, the low phase starts already 0.12 s in; at
        // most one phase change happens per step.
        PhaseTime -= th;
        OutputHigh = false;
        SetOutputHigh(0, false);
    } else if (!OutputHigh && PhaseTime > tl) {
        PhaseTime -= tl;
        OutputHigh = true;
        SetOutputHigh(0, true);
    }
    LastCounter = now;
}

void TBTPulse::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t)
{
    PaintLine(canvas, {{-25, 40}, {-20, 40}, {-20, 20}, {-10, 20}, {-10, 40}, {20, 40}, {20, 20}, {25, 20}}, cx,
              Body.top);
}

// ---- ramp generator ----

void TBTRampenGenerator::SimStart()
{
    // The last level starts low, so a high "|RUN" on the first step is taken as a rising edge,
    // while a low one starts nothing and Y follows Y0.
    SetOutputHigh(2, false);
    StartCounter = counterNow();
    Elapsed = 0;
    Running = false;
    LastRunLevel = false;
}

void TBTRampenGenerator::Calculate()
{
    const bool level = InputHigh(4);
    // Only an edge acts: a rising one stops the ramp, and a falling one restarts the clock and
    // latches Y1, Y2 and T, so later input changes do not bend a running ramp; Y and T are not
    // written in the edge's step.
    if (level != LastRunLevel) {
        LastRunLevel = level;
        if (level) {
            Running = false;
            SetOutputHigh(2, false);
        } else {
            StartCounter = counterNow();
            Running = true;
            SetOutputHigh(2, true);
            StartValue = InputValue(0);
            EndValue = InputValue(1);
            RampTime = InputValue(2);
        }
    } else if (Running) {
        Elapsed = secondsBetween(StartCounter, counterNow());
        // Y1 = 0, Y2 = 10, T = 4 s and 1 s elapsed give 2.5; a zero T passes this test only when
        // no time has elapsed, and then Y jumps straight to Y2 instead of dividing by zero.
        if (RampTime >= Elapsed) {
            SetOutputValue(0, RampTime == 0 ? EndValue
                                             : StartValue + (EndValue - StartValue) * Extended(Elapsed) / RampTime);
            SetOutputValue(1, Elapsed);
        } else {
            // Once T has passed (at once if T is negative), RUN goes low and the T output shows
            // the full ramp time; Y keeps its last value until the next step sets it to Y0.
            SetOutputHigh(2, false);
            Running = false;
            SetOutputValue(1, RampTime);
        }
    } else {
        SetOutputValue(0, InputValue(3));
    }
}

void TBTRampenGenerator::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Width = 2;
    polyline(canvas, cx, cy, {{40, 6}, {30, 6}, {30, -34}, {-30, 6}, {-40, 6}});
}

// ---- limiter ----

void TBTLimiter::SimStart()
{
    SetOutputValue(0, 0);
    SetOutputValue(1, 0);
    SetOutputValue(2, 0);
}

void TBTLimiter::Calculate()
{
    const bool enabled = InputHigh(0);
    const Extended x = InputValue(1), hi = InputValue(2), lo = InputValue(3);
    // With EN high, LiH = 5 and LiL = -5, an IN of 7 gives 5 and ClpH high; with LiH = 4 and LiL =
    // 6, an IN of 5 fails both tests, so A is 6 and both flags go high.
    const bool above = enabled && x > hi;
    const bool below = enabled && x < lo;
    Extended a = x;
    if (above)
        a = hi;
    if (below)   // a lower limit above the upper one wins
        a = lo;
    SetOutputValue(0, a);
    SetOutputHigh(1, above);
    SetOutputHigh(2, below);
}

void TBTLimiter::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Brush.Style = bsClear;
    canvas.Pen.Width = 2;
    canvas.Pen.Color = clBlack;
    // Black axes first, then the clipping curve in red: flat, a rising slope, then flat again.
    polyline(canvas, cx, cy, {{-40, -14}, {40, -14}});
    polyline(canvas, cx, cy, {{0, -54}, {0, 26}});
    canvas.Pen.Color = clRed;
    polyline(canvas, cx, cy, {{-30, 16}, {-15, 16}, {15, -44}, {30, -44}});
}

void RegisterGeneratorClasses()
{
    RegisterClass<TBTFktGenerator>();
    RegisterClass<TBTPulse>();
    RegisterClass<TBTRampenGenerator>();
    RegisterClass<TBTLimiter>();
}

} // namespace vk
