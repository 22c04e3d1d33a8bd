/*
 * Implements an integrator and a differentiator driven by elapsed time. The second input acts as
 * an active-low reset: while it is low the integral, or the differentiator's sampling state and
 * filter, return to their start values. With a sample time set in Rate.T both work on a fixed
 * schedule kept in TimeBase; without one they use the time since the previous step. The integral
 * can also be saved to and restored from an ini section tied to the sheet path.
 */
#include "components/Integrator.h"

#include "core/Translation.h"
#include "platform/IniFile.h"

namespace vk {

namespace {
constexpr TOtherLanguage kEnglish = TOtherLanguage::English;
} // namespace

const TComponentRow kIntegratorRow{
    .ClassName = "TBTIntegrierer", .Prefix = {"INT"},
    .DefaultName = {"Integrierer", "Integral", "Intégrale", kEnglish},
    .HelpContext = 18485, .Inputs = 2, .Outputs = 1, .InputNames = "E /RST", .OutputNames = "A", .HasDialog = true};
const TComponentRow kDifferentiatorRow{
    .ClassName = "TBTDifferenzierer", .Prefix = {"DIF"},
    .DefaultName = {"Differenzierer", "Differential", "Différentiel", kEnglish},
    .HelpContext = 18490, .Inputs = 2, .Outputs = 1, .InputNames = "X /RST", .OutputNames = "Y", .HasDialog = true};

// ---- integrator ----

void TBTIntegrierer::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    PaintCentred(canvas, 50, "d(+)");
}

void TBTIntegrierer::Calculate()
{
    const int64_t now = Now();
    // While /RST is low the time base follows the clock, so integration restarts from the moment
    // reset is released.
    if (!InputHigh(1)) {
        Integral = 0;
        SetOutputValue(0, 0);
        TimeBase = now;
        return;
    }
    // With Rate.T of 0.1 and input 2, each sample adds 0.2 once at least 0.1 has passed.
    if (Rate.T > 0) {
        if (Since(TimeBase, now) < Rate.T)
            return;
        // One sample per step: a slow step rate falls behind real time.
        Integral += InputValue(0) * Rate.T;
        SetOutputValue(0, Integral);
        // The base moves on by exactly one sample time, not to now, so late steps do not stretch
        // the schedule.
        TimeBase += SecondsToCounter(Rate.T);
        return;
    }
    // Without a sample time, the current input is held over the whole interval since the last
    // step.
    Integral += InputValue(0) * Since(TimeBase, now);
    SetOutputValue(0, Integral);
    TimeBase = now;
}

void TBTIntegrierer::SimStart()
{
    TimeBase = Now();
    Integral = 0;
    SetOutputValue(0, 0);
}

void TBTIntegrierer::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    ini.WriteFloat(StateSection(sheetPath), "Value", double(Integral));
}

void TBTIntegrierer::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    // The mode argument is ignored; a missing entry restores 0.
    Integral = ini.ReadFloat(StateSection(sheetPath), "Value", 0);
    SetOutputValue(0, Integral);
}

// ---- differentiator ----

void TBTDifferenzierer::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    PaintCentred(canvas, 44, "dx/dt");
}

void TBTDifferenzierer::Calculate()
{
    if (!InputHigh(1)) {
        SimStart();
        return;
    }
    const Extended x = InputValue(0);
    const int64_t now = Now();
    const Extended dt = Since(TimeBase, now);
    const Extended xf = Filter.Process(x);   // stepped whether or not a sample follows
    // Sample k is due once dt reaches k sample times; SampleCount starts at 1, so the first is due
    // one sample time after start.
    if (Rate.T > 0) {
        if (dt < Rate.T * SampleCount)
            return;
        SetOutputValue(0, (xf - Previous) / Rate.T);
        Previous = xf;
        // With Rate.T of 0.01, the sample at 9.99 brings the count to 1000; the base moves 10.0
        // ahead and the count drops to 0, so the next sample is due at once, at 10.0.
        if (++SampleCount >= kScheduleSpan) {
            TimeBase += SecondsToCounter(Extended(kScheduleSpan) * Rate.T);
            SampleCount = 0;
        }
        return;
    }
    // Two steps in the same counter tick have no slope between them: wait
    // for time to pass and take the slope over the whole interval.
    if (dt <= 0)
        return;
    SetOutputValue(0, (xf - Previous) / dt);
    Previous = xf;
    TimeBase = now;
}

void TBTDifferenzierer::SimStart()
{
    TimeBase = Now();
    // Starting at 1 makes the first sample wait one full sample time.
    SampleCount = 1;
    Previous = 0;
    SetOutputValue(0, 0);
    Filter.Reset();
}

} // namespace vk
