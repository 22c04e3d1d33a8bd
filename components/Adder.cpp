/*
 * Implements the binary full adders and magnitude comparators declared with it. Each class takes
 * its bit width from its component row and computes its outputs in Calculate through object pins.
 * It also offers a step kernel per width that runs the same bit logic through reference pins. The
 * templates AddBits and CompareBits hold that logic once for both paths. A kernel is offered only
 * while the input count still fits the width, and SimStart drives every output low.
 */
#include "components/Adder.h"
#include "core/StepPins.h"

#include "core/ClassRegistry.h"
#include "core/Translation.h"

namespace vk {

// ---- rows ----

namespace {
constexpr int32_t kAdderHelp = 18375, kComparatorHelp = 18380;
constexpr TOtherLanguage kNone = TOtherLanguage::Empty;
// The comparator's prefix follows the language in effect when the object is made.
constexpr TText3 kComparatorPrefix{"VGL", "CMP", "CMP", kNone};
} // namespace

// For every adder row Inputs is 2n + 1 and Outputs n + 1, with n = Param; e.g. 5 and 3 for n = 2.
// StepKernel checks the input count against this.
const TComponentRow kAdd2Row{
    .ClassName = "TBTADD2", .Prefix = {"2ADD"},
    .DefaultName = {"2-bit-Volladdierer", "Full adder (2 bit)", "Additionneur\rcomplet 2 bits", kNone},
    .Caption = {"Addierer (2)", "Full Adder", "Additionneur", kNone},
    .HelpContext = kAdderHelp, .Inputs = 5, .Outputs = 3,
    .InputNames = "A0..1 B0..1 C0", .OutputNames = "C2 S1..0", .Param = 2};
const TComponentRow kAdd4Row{
    .ClassName = "TBTADD4", .Prefix = {"4ADD"},
    .DefaultName = {"4-bit-Volladdierer", "Full adder (4 bit)", "Additionneur\rcomplet 4 bits", kNone},
    .Caption = {"Addierer (4)", "Full adder (4)", "Additionneur (4)", kNone},
    .HelpContext = kAdderHelp, .Inputs = 9, .Outputs = 5,
    .InputNames = "A0..3 B0..3 C0", .OutputNames = "C4 S3..0", .Param = 4};
const TComponentRow kAdd8Row{
    .ClassName = "TBTADD8", .Prefix = {"8ADD"},
    .DefaultName = {"8-bit-Volladdierer", "Full adder (8 bit)", "Additionneur\rcomplet 8 bits", kNone},
    .Caption = {"Addierer (8)", "Full Adder (8)", "Additionneur (8)", kNone},
    .HelpContext = kAdderHelp, .Inputs = 17, .Outputs = 9,
    .InputNames = "A0..7 B0..7 C0", .OutputNames = "C8 S7..0", .Param = 8};
// Comparator rows have 2n + 3 inputs (two n-bit words and three cascade inputs) and 3 outputs;
// Param is n.
const TComponentRow kCompare4Row{
    .ClassName = "TBTVGL4", .Prefix = kComparatorPrefix,
    .DefaultName = {"4-bit Vergleicher", "Comparator (4 bit)", "Comparateur\r4 bits", kNone},
    .Caption = {"Vergleicher (4)", "Comparator (4)", "Comparateur (4)", kNone},
    .HelpContext = kComparatorHelp, .Inputs = 11, .Outputs = 3,
    .InputNames = "A0..3 B0..3 A<B A>B A=B", .OutputNames = "A=B A>B A<B", .Param = 4};
const TComponentRow kCompare8Row{
    .ClassName = "TBTVGL8", .Prefix = kComparatorPrefix,
    .DefaultName = {"8-bit Vergleicher", "Comparator (8 bit)", "Comparateur\r8 bits", kNone},
    .Caption = {"Vergleicher (8)", "Comparator (8)", "Comparateur (8)", kNone},
    .HelpContext = kComparatorHelp, .Inputs = 19, .Outputs = 3,
    .InputNames = "A0..7 B0..7 A<B A>B A=B", .OutputNames = "A=B A>B A<B", .Param = 8};

// ---- adders ----

void TAdderBase::ApplyRow(const TComponentRow& row)
{
    Bits = row.Param;
    TBoxedBlock::ApplyRow(row);
}

namespace {

template <class P>
[[gnu::always_inline]] inline void AddBits(const P& p, int bits)
{
    // The carry-in is input 2n, right after both words. The sum needs at most n + 1 bits (for n =
    // 8 at most 255 + 255 + 1 = 511), so nothing is lost in uint32_t. Example for n = 4: A = 9, B
    // = 8 and carry in high give 18 = 10010b, so output 0 (C4) is 1 and outputs 1..4 (S3..S0) are
    // 0, 0, 1, 0.
    const uint32_t sum = PinBits(p, 0, bits) + PinBits(p, bits, bits) + (p.High(2 * bits) ? 1u : 0u);
    // Output 0 is the carry (bit n), output j the sum bit n - j.
    for (int j = 0; j <= bits; ++j)
        p.SetHigh(j, ((sum >> (bits - j)) & 1u) != 0);
}

template <class P>
[[gnu::always_inline]] inline void CompareBits(const P& p, int bits)
{
    const uint32_t a = PinBits(p, 0, bits), b = PinBits(p, bits, bits);
    bool eq = false, gt = false, lt = false;
    // Only equal words let the cascade inputs at 2n, 2n + 1 and 2n + 2 decide.
    if (a < b) {
        lt = true;
    } else if (a > b) {
        gt = true;
    } else {
        const bool cLt = p.High(2 * bits), cGt = p.High(2 * bits + 1), cEq = p.High(2 * bits + 2);
        // With equal words, A=B in wins over everything, and no cascade input high also counts as
        // equal. A<B in alone gives less, and A>B in without A=B gives greater, so A<B and A>B
        // both high with A=B low yields greater.
        eq = cEq || (!cLt && !cGt);
        lt = cLt && !cEq && !cGt;
        gt = cGt && !cEq;
    }
    p.SetHigh(0, eq);
    p.SetHigh(1, gt);
    p.SetHigh(2, lt);
}

// One kernel per width, so that the bit loops unroll.
template <int Bits>
void AdderLogic(const TRefPins& p) { AddBits(p, Bits); }
template <int Bits>
void ComparatorLogic(const TRefPins& p) { CompareBits(p, Bits); }

} // namespace

void TAdderBase::Calculate() { AddBits(TObjectPins{*this}, Bits); }

TStepKernel TAdderBase::StepKernel() const
{
    // A kernel is offered only while the input count fits the width; otherwise nullptr, as for
    // widths other than 2, 4 and 8.
    if (InputCount != 2 * Bits + 1)
        return nullptr;
    switch (Bits) {
    case 2: return KernelIfWhole(*this, &PlainKernel<&AdderLogic<2>>);
    case 4: return KernelIfWhole(*this, &PlainKernel<&AdderLogic<4>>);
    case 8: return KernelIfWhole(*this, &PlainKernel<&AdderLogic<8>>);
    default: return nullptr;
    }
}

void TAdderBase::SimStart()
{
    for (int j = 0; j < OutputCount; ++j)
        SetOutputHigh(j, false);
}

// ---- comparators ----

void TComparatorBase::ApplyRow(const TComponentRow& row)
{
    Bits = row.Param;
    TBoxedBlock::ApplyRow(row);
}

void TComparatorBase::Calculate() { CompareBits(TObjectPins{*this}, Bits); }

TStepKernel TComparatorBase::StepKernel() const
{
    if (InputCount != 2 * Bits + 3)
        return nullptr;
    switch (Bits) {
    case 4: return KernelIfWhole(*this, &PlainKernel<&ComparatorLogic<4>>);
    case 8: return KernelIfWhole(*this, &PlainKernel<&ComparatorLogic<8>>);
    default: return nullptr;
    }
}

void TComparatorBase::SimStart()
{
    for (int j = 0; j < OutputCount; ++j)
        SetOutputHigh(j, false);
}

void RegisterAdderClasses()
{
    RegisterClass<TBTADD2>();
    RegisterClass<TBTADD4>();
    RegisterClass<TBTADD8>();
    RegisterClass<TBTVGL4>();
    RegisterClass<TBTVGL8>();
}

} // namespace vk
