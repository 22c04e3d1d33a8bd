#pragma once
// Two sources without inputs: the random value, a new draw every fifth step
// as an analogue value in a range or as an integer on logic outputs, and Vcc,
// an output held high for the whole run and after it.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <cstdint>

namespace vk {

// Where the random value's draws come from. The program uses the clock-
// seeded one; a test puts in its own to fix the sequence.
class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // Called at every run start: a fresh seed from the clock.
    virtual void Seed() = 0;
    // Uniform in [0, 1).
    virtual double Unit() = 0;
    // Uniform in 0..n-1; 0 when n is 0.
    virtual uint64_t Below(uint64_t n) = 0;
};

// The one generator of the program, shared like the runtime's own was.
TRandomSource& ClockSeededRandom();

extern const TComponentRow kRandomRow, kVccRow;

// Analogue: one output "A". Digital: n outputs, output i named "B<n-1-i>",
// so the last output "B0" carries bit 0; n is the bit count of the maximum.
class TBTRandom : public TStamped<TGrundBT, kRandomRow> {
    VK_CLASS(TBTRandom)
public:
    // The most outputs a digital member has: the bits of the largest
    // maximum the dialog allows.
    static constexpr int32_t kMaxOutputs = 17;
    static constexpr int32_t kRangeLimit = 99999;

    void Paint(TCanvas& canvas) override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    std::string GetHintText() const override;
    void Calculate() override;
    void SimStart() override;
    void NameOutputs() override;
    bool AcceptsPinCounts(int32_t inputs, int32_t outputs) const override;

    // Outputs a digital member shows for a maximum: 1, plus one for every
    // halving while the rest is above 1 (7 -> 3, 255 -> 8, 256 -> 9).
    static int32_t BitsOf(int32_t maximum);
    // The output count that fits the mode and the maximum.
    int32_t FittingOutputCount() const { return Digital ? BitsOf(Maximum) : 1; }

    bool Digital = false;
    int32_t Minimum = 0;
    int32_t Maximum = 1;
    int32_t StepCounter = 0;
    TRandomSource* Random = &ClockSeededRandom();
};

class TBTVcc : public TStamped<TGrundBT, kVccRow> {
    VK_CLASS(TBTVcc)
public:
    void Paint(TCanvas& canvas) override;
    void Calculate() override {}
    void SimStart() override;
};

void RegisterRandomAndVccClasses();

} // namespace vk
