#pragma once
// Analog to parallel code and back over a user-set range, 2 to 16 bits.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

namespace vk {

// The row's caption is the glyph in the body.
class TConverterBase : public TGrundBT {
public:
    void Paint(TCanvas& canvas) override;
    void SimStart() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;
    int EditProperties() override;

    // The resolution: the ADC's output count, the DAC's input count.
    virtual int32_t Resolution() const = 0;
    virtual void SetResolution(int32_t n) = 0;

    Extended Minimum = 0, Maximum = 5.0L;
    // One code step; fixed at the start of a run.
    Extended Step = 0;
    // The span and code count behind Step, kept so that the ADC divides by
    // the step without its rounding error (2.5 over 0..5 is exactly 127.5).
    Extended StepSpan = 0, StepCodes = 0;

    static constexpr int kMinBits = 2;
    static constexpr int kMaxBits = 16;
};

extern const TComponentRow kADCRow, kDACRow;

// Outputs from the top "D<n-1>" down to "D0".
class TBTADC : public TStamped<TConverterBase, kADCRow> {
    VK_CLASS(TBTADC)
public:
    void NameOutputs() override;
    void Calculate() override;
    int32_t Resolution() const override { return OutputCount; }
    void SetResolution(int32_t n) override { SetOutputCount(n); }
    // One output per bit of any resolution the dialog offers.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in == InputCount && out >= kMinBits && out <= kMaxBits;
    }

    // The code for one input value with the current limits and step.
    uint16_t Code(Extended x) const;
};

class TBTDAC : public TStamped<TConverterBase, kDACRow> {
    VK_CLASS(TBTDAC)
public:
    void Calculate() override;
    int32_t Resolution() const override { return InputCount; }
    void SetResolution(int32_t n) override { SetInputCount(n); }
};

// Registers the integer components and the converters.
void RegisterConverterClasses();

} // namespace vk
