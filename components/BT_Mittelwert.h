#pragma once
// Moving mean of an analog input over the last n samples, sampled on the
// engine's 50 ms tick at an interval chosen from a fixed list (0.1 s to
// 30 min), so the sampling keeps real time whatever the step rate.
#include "components/TimedBT.h"
#include "core/ComponentRow.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vk {

extern const TComponentRow kMeanValueRow;

class TBTMittelwert : public TStamped<TTimedBT, kMeanValueRow> {
    VK_CLASS(TBTMittelwert)
public:
    static constexpr int32_t kMinN = 2, kMaxN = 1000;
    static constexpr int kRateCount = 14;
    // The list entries, the same in every language.
    static const std::vector<std::string>& RateTexts();
    // Seconds of a list entry; out-of-range indexes give the first.
    static double RateSeconds(int index);

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    void TimerTick() override;
    int EditProperties() override;
    void SimStart() override;

    // Takes the interval of a list entry (as the file keeps it) and the
    // ticks it spans; the next tick takes a sample.
    void SetSampleRate(int index);

    int16_t RateIndex = 0;
    double SampleInterval = 0.1;   // seconds
    uint16_t TicksPerSample = 2;
    uint16_t TickCounter = 1;
    int32_t N = 2;
    int32_t Count = 0;             // position of the latest sample, 1..N
    bool Filling = true;
    std::array<Extended, kMaxN + 1> Samples{};   // positions 1..1000

protected:
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;

private:
    void SetInterval(double seconds);
};

void RegisterMeanValueClasses();

} // namespace vk
