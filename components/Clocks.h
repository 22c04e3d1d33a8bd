#pragma once
// Square-wave sources with one logic output: two slow clocks counted in the
// 50 ms tick and two fast clocks on the performance counter.
#include "components/TimedBT.h"
#include "core/ComponentRow.h"

namespace vk {

// The square wave shared by the four symbols.
class TClockBase : public TTimedBT {
protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

extern const TComponentRow kClockRow, kTickClockRow, kFastClockRow, kVcoRow;

// Slow clock: the level changes every N ticks (period N x 100 ms).
class TBTTaktgeber : public TStamped<TClockBase, kClockRow> {
    VK_CLASS(TBTTaktgeber)
public:
    static constexpr int32_t kMinN = 1, kMaxN = 9999;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;
    int EditProperties() override;
    void TimerTick() override;
    void Calculate() override { SetOutputHigh(0, Level); }
    void SimStart() override { TickCount = 0; }

    int32_t N = 1;
    int32_t TickCount = 0;
    bool Level = false;
};

// Slow clock whose interval comes from "f": N = 10 f ticks, the level
// changes every N + 1 ticks.
class TBTTaktgeber_ES : public TStamped<TClockBase, kTickClockRow> {
    VK_CLASS(TBTTaktgeber_ES)
public:
    void TimerTick() override;
    void Calculate() override;
    void SimStart() override { TickCount = 0; }

    int32_t N = 1;
    int32_t TickCount = 0;
    bool Level = false;
};

// Fast clock, 1 to 1000 Hz, on an absolute schedule of half-periods.
class TBTHiTakt : public TStamped<TClockBase, kFastClockRow> {
    VK_CLASS(TBTHiTakt)
public:
    static constexpr int32_t kMinF = 1, kMaxF = 1000;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;
    int EditProperties() override;
    void Calculate() override;
    void SimStart() override;

    int32_t F = 1000;            // Hz
    int64_t Reference = 0;       // counter value the schedule counts from
    int32_t Edge = 1;            // number of the next edge
    bool Level = false;
};

// Fast clock whose frequency (0.001 to 1000 Hz) comes from "f".
class TBTVCO : public TStamped<TClockBase, kVcoRow> {
    VK_CLASS(TBTVCO)
public:
    static constexpr Extended kMinF = 0.001L, kMaxF = 1000.0L;

    void Calculate() override;
    void SimStart() override;

    Extended F = 1000;           // Hz
    int64_t Reference = 0;       // counter value of the next edge minus a half-period
    bool Level = false;
};

void RegisterClockClasses();

} // namespace vk
