/*
 * Implements the BCD and seven-segment decoders described by their component rows. Each Calculate
 * runs the step on the component's own pins. StepKernel offers a step kernel only when the pin
 * counts are those of the row. A start drives every output high, and the seven-segment decoder
 * also forgets the value shown, which is the state its kernel points at.
 */
#include "components/Decoders.h"

#include "core/ClassRegistry.h"
#include "core/StepPins.h"

namespace vk {

const TComponentRow kBCDDecoderRow{
    .ClassName = "TBTBCDDekoder", .Prefix = {"BCD"},
    .DefaultName = {"BCD-Dekoder", "BCD Decoder", "Décodeur BCD"},
    .Caption = {"BCD-Dekoder", "BCD Decoder", "Décodeur BCD"},
    .HelpContext = 18350, .Inputs = 4, .Outputs = 10, .InputNames = "B0..3", .OutputNames = "D9..0"};
const TComponentRow kSeg7DecoderRow{
    .ClassName = "TBTSeg7Decoder", .Prefix = {"7SDEC"},
    .DefaultName = {"7-Segment-\rDekoder", "7-Segment\rDecoder", "Décodeur\r7 segments"},
    .Caption = {"Seg7-Dekoder", "Seg7-Decoder", "Décodeur 7 seg."},
    .HelpContext = 18355, .Inputs = 4, .Outputs = 7, .InputNames = "S0..3", .OutputNames = "g f e d c b a"};

// ---- BCD ----

namespace {

template <class P>
[[gnu::always_inline]] inline void BcdDigits(const P& p)
{
    // Digit d drives output 9 - d, high only when d equals the value: 3 raises output 6, while 12
    // matches no d and leaves all ten outputs low.
    const uint32_t v = PinBits(p, 0, 4);
    for (uint32_t d = 0; d < 10; ++d)
        p.SetHigh(int(9 - d), d == v);
}

void BcdLogic(const TRefPins& p) { BcdDigits(p); }

} // namespace

void TBTBCDDekoder::Calculate() { BcdDigits(TObjectPins{*this}); }

TStepKernel TBTBCDDekoder::StepKernel() const
{
    // With any pin count other than the row's 4 inputs and 10 outputs, no kernel is returned.
    return InputCount == 4 && OutputCount == 10 ? KernelIfWhole(*this, &PlainKernel<&BcdLogic>) : nullptr;
}

void TBTBCDDekoder::SimStart()
{
    for (int i = 0; i < OutputCount; ++i)
        SetOutputHigh(i, true);
}

// ---- seven segments ----

uint8_t TBTSeg7Decoder::Segments(int32_t value)
{
    // bit 0 a, 1 b, 2 c, 3 d, 4 e, 5 f, 6 g
    static constexpr uint8_t kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    return value >= 0 && value < 10 ? kDigits[value] : 0;
}

template <class P>
void TBTSeg7Decoder::StepWith(const P& p)
{
    const int32_t value = int32_t(PinBits(p, 0, 4));
    // An unchanged value leaves the outputs as they are. After a start LastValue is -1, which no
    // 4-bit value equals, so the first step always writes all seven outputs.
    if (value == LastValue)
        return;
    const uint8_t s = Segments(value);
    // a is output 6, g output 0
    for (int seg = 0; seg < 7; ++seg)
        p.SetHigh(6 - seg, ((s >> seg) & 1) != 0);
    // LastValue is updated only after the outputs are written, so it always names the digit on
    // display.
    LastValue = value;
}

void TBTSeg7Decoder::Calculate() { StepWith(TObjectPins{*this}); }

TStepKernel TBTSeg7Decoder::StepKernel() const
{
    return InputCount == 4 && OutputCount == 7 ? KernelIfWhole(*this, &StateKernel<TBTSeg7Decoder>) : nullptr;
}

void TBTSeg7Decoder::SimStart()
{
    for (int i = 0; i < OutputCount; ++i)
        SetOutputHigh(i, true);
    LastValue = -1;
}

void RegisterDecoderClasses()
{
    RegisterClass<TBTBCDDekoder>();
    RegisterClass<TBTSeg7Decoder>();
}

} // namespace vk
