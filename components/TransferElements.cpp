/*
 * Implements the PT1, PT2 and DT1 transfer elements. Each Calculate reads its parameter pins,
 * measures the time since TimeBase with Now and Since, advances its state by one Euler step and
 * writes output 0. With a fixed sample time (Rate.T > 0), PT1 and PT2 wait until that much time
 * has passed, step by exactly Rate.T and move TimeBase on by the same amount. Without one, they
 * step over the measured interval and set TimeBase to now. SimStart clears the state and restamps
 * TimeBase; SaveState and LoadState keep the state in the sheet's ini section.
 */
#include "components/TransferElements.h"

#include "components/Integrator.h"
#include "core/ClassRegistry.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>

namespace vk {

namespace {

Extended limit(Extended v, Extended bound)
{
    // Symmetric clamp: limit(3E12, 1E12) gives 1E12 and limit(-3E12, 1E12) gives -1E12.
    return std::clamp(v, -bound, bound);
}

// Step-response sketches, relative to the body centre, inside the frame
// (-40, -54) .. (40, 26).
template <class F>
std::vector<TPoint> sketch(F f)
{
    std::vector<TPoint> pts;
    // 25 samples, x = -36, -33, … 36, are passed to f as t = 0 … 72, and the results are rounded
    // to whole y offsets.
    for (int x = -36; x <= 36; x += 3)
        pts.push_back({x, int32_t(std::lround(f(x + 36.0)))});
    return pts;
}

} // namespace

const TComponentRow kPT1Row{
    .ClassName = "TBTPT1", .Prefix = {"PT1-"}, .DefaultName = {"PT1"},
    .HelpContext = 18838, .Inputs = 4, .Outputs = 1, .InputNames = "X P 1/T1 /RST", .OutputNames = "Y",
    .HasDialog = true};
const TComponentRow kPT2Row{
    .ClassName = "TBTPT2", .Prefix = {"PT2-"}, .DefaultName = {"PT2"},
    .HelpContext = 18841, .Inputs = 5, .Outputs = 1, .InputNames = "X P 1/T D /RST", .OutputNames = "Y",
    .HasDialog = true};
const TComponentRow kDT1Row{
    .ClassName = "TBTDT1", .Prefix = {"DT1-"}, .DefaultName = {"DT1"},
    .HelpContext = 18842, .Inputs = 3, .Outputs = 1, .InputNames = "X KD T1", .OutputNames = "Y",
    .HasDialog = true};

// ---- PT1 ----

void TBTPT1::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    PaintResponseSketch(canvas, BodyCentre(), sketch([](double t) { return 20 - 62 * (1 - std::exp(-t / 16)); }));
}

void TBTPT1::Calculate()
{
    const int64_t now = Now();
    // A low "/RST" clears the state and keeps TimeBase at now, so the first step after release
    // does not integrate over the time spent in reset.
    if (!InputHigh(3)) {
        Y = 0;
        SetOutputValue(0, 0);
        TimeBase = now;
        return;
    }
    const Extended x = InputValue(0), p = InputValue(1), c1 = InputValue(2);
    if (Rate.T > 0) {
        // Advancing TimeBase by Rate.T rather than setting it to now keeps the steps on a fixed
        // grid; if calls lag behind, each later call that finds another full period gone makes one
        // more step.
        if (Since(TimeBase, now) < Rate.T)
            return;
        // Explicit Euler with c1 = 1/T1: with Y = 0, x = 1, Rate.T = 0.1 and c1 = 2, Y becomes 0.2
        // and the output is p * 0.2.
        Y = Y + Rate.T * (x - Y) * c1;
        SetOutputValue(0, p * Y);
        TimeBase += SecondsToCounter(Rate.T);
        return;
    }
    // Free-running step over the measured interval, with the state held within ±1E12.
    Y = limit(Y + Since(TimeBase, now) * (x - Y) * c1, 1E12L);
    SetOutputValue(0, p * Y);
    TimeBase = now;
}

void TBTPT1::SimStart()
{
    TimeBase = Now();
    Y = 0;
    SetOutputValue(0, 0);
}

void TBTPT1::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    ini.WriteFloat(StateSection(sheetPath), "Value", double(Y));
}

void TBTPT1::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    Y = ini.ReadFloat(StateSection(sheetPath), "Value", 0);
    SetOutputValue(0, Y);   // the state itself until the next computation applies P
}

// ---- PT2 ----

void TBTPT2::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    PaintResponseSketch(canvas, BodyCentre(), sketch([](double t) {
        return 20 - 50 * (1 - std::exp(-t / 14) * std::cos(t / 6));
    }));
}

void TBTPT2::Calculate()
{
    const int64_t now = Now();
    if (!InputHigh(4)) {
        V = 0;
        Y = 0;
        SetOutputValue(0, 0);
        TimeBase = now;
        return;
    }
    const Extended x = InputValue(0), p = InputValue(1), c = InputValue(2), d = InputValue(3);
    if (Rate.T > 0) {
        if (Since(TimeBase, now) < Rate.T)
            return;
        const Extended t = Rate.T;
        // Semi-implicit Euler: V is updated first, and the new V moves Y. c is 1/T0, and P already
        // sits in the equation, so Y is output without further scaling. Both values are held
        // within ±1E20.
        V = limit(V + t * (p * x - Y - 2 * d * V) * c, 1E20L);
        Y = limit(Y + t * V * c, 1E20L);
        SetOutputValue(0, Y);
        TimeBase += SecondsToCounter(t);
        return;
    }
    const Extended dt = Since(TimeBase, now);
    // The same V-then-Y update, taken over the measured interval.
    V = V + (p * x - Y - 2 * d * V) * dt * c;
    Y = Y + dt * V * c;
    SetOutputValue(0, Y);
    TimeBase = now;
}

void TBTPT2::SimStart()
{
    TimeBase = Now();
    V = 0;
    Y = 0;
    SetOutputValue(0, 0);
}

void TBTPT2::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    const std::string section = StateSection(sheetPath);
    ini.WriteFloat(section, "Value1", double(V));
    ini.WriteFloat(section, "Value2", double(Y));
}

void TBTPT2::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    const std::string section = StateSection(sheetPath);
    V = ini.ReadFloat(section, "Value1", 0);
    Y = ini.ReadFloat(section, "Value2", 0);
    SetOutputValue(0, Y);
}

// ---- DT1 ----

void TBTDT1::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    // The DT1 sketch stays flat from x = -36 to -30, then continues with the decay curve's samples
    // from x = -30 on, which draws the jump of the step response.
    std::vector<TPoint> pts = {{-36, 20}, {-30, 20}};
    for (TPoint p : sketch([](double t) { return 20 - 64 * std::exp(-t / 12); }))
        if (p.x >= -30)
            pts.push_back(p);
    PaintResponseSketch(canvas, BodyCentre(), pts);
}

void TBTDT1::Calculate()
{
    const int64_t now = Now();
    const Extended dt = Since(TimeBase, now);
    const Extended x = InputValue(0), kd = InputValue(1), t1 = InputValue(2);
    // The filter runs before the early returns, so its state advances on calls that compute
    // nothing.
    const Extended xf = Filter.Process(x);   // stepped in every step
    // A sample time only delays the computation; the step below still uses the measured dt.
    if (Rate.T != 0 && dt < Rate.T)
        return;
    // No time constant and no time passed: no defined step; wait for time
    // to pass and take the whole interval then.
    if (t1 + dt == 0)
        return;
    // Backward Euler of T1 * y' + y = KD * X': Y(T1 + dt) = T1 * Y + KD * (xf - Previous). With Y
    // = 0, T1 = 0.9, dt = 0.1, KD = 1 and xf jumping from 0 to 1, Y = 1; with no further change
    // the next step gives 0.9.
    Y = (Y * t1 + (xf - Previous) * kd) / (t1 + dt);
    SetOutputValue(0, Y);
    Previous = xf;
    TimeBase = now;
}

void TBTDT1::SimStart()
{
    // The previous filtered input and the filter carry over from the last run.
    TimeBase = Now();
    // Only Y is cleared here.
    Y = 0;
    SetOutputValue(0, 0);
}

void TBTDT1::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    // Only Y is saved; Previous and the filter are not part of the stored state.
    ini.WriteFloat(StateSection(sheetPath), "Value", double(Y));
}

void TBTDT1::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    Y = ini.ReadFloat(StateSection(sheetPath), "Value", 0);
    SetOutputValue(0, Y);
}

// Registers the integrator and differentiator from Integrator.h together with the three elements
// of this file.
void RegisterControlClasses()
{
    RegisterClass<TBTIntegrierer>();
    RegisterClass<TBTDifferenzierer>();
    RegisterClass<TBTPT1>();
    RegisterClass<TBTPT2>();
    RegisterClass<TBTDT1>();
}

} // namespace vk
