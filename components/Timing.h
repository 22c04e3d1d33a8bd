#pragma once
// Timing components: monoflops, the switch delay counted in 50 ms ticks,
// the step delay line and the power-on reset pulse.
#include "components/Edge.h"
#include "components/TimedBT.h"
#include "core/ComponentRow.h"

#include <array>

namespace vk {

extern const TComponentRow kMonoFlopRow, kMonoFlopDynRow, kOnOffDelayRow, kDelayLineRow, kPowerOnResetRow;

// What both monoflops share: "|E" falling edge starts a pulse on "Q" (and
// "/Q" low), the active-low reset input ends it.
class TMonoFlopBase : public TTimedBT {
public:
    void SimStart() override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;

    bool Retrigger = true;
    bool Triggered = false;
    int64_t Start = 0;           // performance-counter stamp of the trigger
    TEdge Trigger;

protected:
    // One step; expired tells from the stamp whether the pulse is over.
    template <class Expired> void Step(int resetInput, Expired expired);
    void PaintPulse(TCanvas& canvas, int32_t cx, int32_t y0, int32_t y1);
};

class TBTMonoFlop : public TStamped<TMonoFlopBase, kMonoFlopRow> {
    VK_CLASS(TBTMonoFlop)
public:
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;
    int EditProperties() override;
    void Calculate() override;

    Extended Duration = 1.0L;    // seconds

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// The pulse length in seconds comes from "T" in every step.
class TBTMonoFlopDyn : public TStamped<TMonoFlopBase, kMonoFlopDynRow> {
    VK_CLASS(TBTMonoFlopDyn)
public:
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void Calculate() override;

    // Milliseconds; 64 bits so that every "T" up to 2147483647 s fits.
    int64_t DurationMs = 1;

    static int64_t DurationFromSeconds(Extended t);

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// Separate on and off delays in 50 ms ticks.
class TBTOnOffDelay : public TStamped<TTimedBT, kOnOffDelayRow> {
    VK_CLASS(TBTOnOffDelay)
public:
    static constexpr int32_t kMaxDelay = 9999;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void Calculate() override;
    void TimerTick() override;
    void SimStart() override;

    int32_t OnDelay = 0, OffDelay = 0;
    bool Direction = false;      // true after a rising input edge
    int32_t TickCount = 0;
    bool Level = false;
    TEdge Input;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// Delay line: "A" carries the level "E" had N steps before.
class TBTVerzoegerung : public TStamped<TTimedBT, kDelayLineRow> {
    VK_CLASS(TBTVerzoegerung)
public:
    static constexpr int32_t kMaxN = 100;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;
    int EditProperties() override;
    void Calculate() override;
    void SimStart() override;

    int32_t N = 1;
    std::array<Extended, kMaxN + 1> Ring{};   // positions 1..100
    int32_t Position = 1;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// High for more than 10 ms, low for more than 10 ms, then high to the end.
class TBTPowerOnReset : public TStamped<TTimedBT, kPowerOnResetRow> {
    VK_CLASS(TBTPowerOnReset)
public:
    static constexpr uint32_t kPhaseMs = 10;

    void Calculate() override;
    void SimStart() override;

    bool Active = false;
    bool Started = false;
    uint32_t Stamp = 0;          // system tick count, ms
    bool Level = false;

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

void RegisterTimingClasses();
// The clocks and the timing components together.
void RegisterClockAndTimingClasses();

} // namespace vk
