#pragma once
// Analog sources on the real-time clock and the limiter: the signal
// generator (sine, square, triangle and both saw teeth), the pulse generator
// with separate high and low times, the ramp generator started by a falling
// "|RUN", and the limiter that clips a value and flags the limit it hit.
// The generators measure the time between steps on the performance counter,
// so their waves keep real time whatever the step rate.
#include "components/TimedBT.h"
#include "core/ComponentRow.h"

namespace vk {

extern const TComponentRow kSignalGeneratorRow, kPulseGeneratorRow, kRampGeneratorRow, kLimiterRow;

// Outputs from the top: "SIN", "REC", "TRI", "RUP", "DWN", all between -A
// and A and starting a period together.
class TBTFktGenerator : public TStamped<TTimedBT, kSignalGeneratorRow> {
    VK_CLASS(TBTFktGenerator)
public:
    // Below this frequency the generator runs at it (a 1000 s period).
    static constexpr double kMinFrequency = 0.001;

    void Calculate() override;
    void SimStart() override;

    double PhaseTime = 0;        // seconds into the current period
    int64_t LastCounter = 0;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// "CLK" low for "TL" seconds, then high for "TH" seconds, and so on.
class TBTPulse : public TStamped<TTimedBT, kPulseGeneratorRow> {
    VK_CLASS(TBTPulse)
public:
    void Calculate() override;
    void SimStart() override;

    bool OutputHigh = false;
    double PhaseTime = 0;        // seconds into the current phase
    int64_t LastCounter = 0;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// A falling "|RUN" starts a ramp from "Y1" to "Y2" over "T" seconds (the
// three taken at that moment); a rising one stops it. Between ramps "Y"
// rests at "Y0".
class TBTRampenGenerator : public TStamped<TTimedBT, kRampGeneratorRow> {
    VK_CLASS(TBTRampenGenerator)
public:
    void Calculate() override;
    void SimStart() override;

    double Elapsed = 0;          // seconds since the ramp began
    int64_t StartCounter = 0;
    bool Running = false;
    bool LastRunLevel = false;
    Extended RampTime = 0, StartValue = 0, EndValue = 0;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// With "EN" high, "IN" is clipped to "LiL".."LiH" and the flag of the limit
// it passed goes high; with "EN" low the value passes unchanged.
class TBTLimiter : public TStamped<TTimedBT, kLimiterRow> {
    VK_CLASS(TBTLimiter)
public:
    void Calculate() override;
    void SimStart() override;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

void RegisterGeneratorClasses();

} // namespace vk
