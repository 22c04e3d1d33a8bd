#pragma once
// Decoders of a 4-bit value ("B0".."B3", "S0".."S3", bit 0 first; an
// unconnected input reads high, so an unwired decoder sees 15): one-of-ten
// outputs for a BCD digit, and the seven segment signals of a decimal digit.
#include "components/BoxedBlock.h"
#include "core/ComponentRow.h"

namespace vk {

extern const TComponentRow kBCDDecoderRow, kSeg7DecoderRow;

// Outputs from the top "D0".."D9": output list index 9-d is digit d. Each
// step writes all ten; values 10..15 leave every output low.

class TBTBCDDekoder : public TStamped<TBoxedBlock, kBCDDecoderRow> {
    VK_CLASS(TBTBCDDekoder)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return nullptr; }
    void SimStart() override;
};

// Outputs 0..6 are segments g, f, e, d, c, b, a. The outputs are written only
// when the value changes; values 10..15 blank the digit.
class TBTSeg7Decoder : public TStamped<TBoxedBlock, kSeg7DecoderRow> {
    VK_CLASS(TBTSeg7Decoder)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;
    const void* StepKernelState() const override { return &LastValue; }
    void SimStart() override;

    template <class P>
    void StepWith(const P& p);
    // The segments a..g of a value as bits 0..6.
    static uint8_t Segments(int32_t value);

    // The value last shown; -1 after a start.
    int32_t LastValue = -1;
};

void RegisterDecoderClasses();

} // namespace vk
