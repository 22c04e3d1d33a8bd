#pragma once
// Sum, difference, product and quotient of 2 to 16 inputs "E0".."En" on one
// output "A". The input count is their only parameter and travels in the
// component record, so they write no own stream fields. Results beyond the
// range or not a number follow FiniteResult.
#include "components/Gates.h"

namespace vk {

class TArithmeticBase : public TGateBase {
public:
    void SimStart() override { SetOutputValue(0, 0.0L); }

protected:
    // The operator sign in the middle of the body.
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    virtual const char* Sign() const = 0;
};

extern const TComponentRow kAddRow, kSubtractRow, kMultiplyRow, kDivideRow;

class TBTAdd : public TStamped<TArithmeticBase, kAddRow> {
    VK_CLASS(TBTAdd)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;

protected:
    const char* Sign() const override { return "+"; }
};

class TBTSub : public TStamped<TArithmeticBase, kSubtractRow> {
    VK_CLASS(TBTSub)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;

protected:
    const char* Sign() const override { return "-"; }
};

class TBTMul : public TStamped<TArithmeticBase, kMultiplyRow> {
    VK_CLASS(TBTMul)
public:
    void Calculate() override;
    TStepKernel StepKernel() const override;

protected:
    const char* Sign() const override { return "*"; }
};

// A divisor of exactly 0 gives 1E12 and stops the chain.
class TBTDiv : public TStamped<TArithmeticBase, kDivideRow> {
    VK_CLASS(TBTDiv)
public:
    static constexpr Extended kZeroDivisorResult = 1E12L;
    void Calculate() override;
    TStepKernel StepKernel() const override;

protected:
    const char* Sign() const override { return "/"; }
};

// Registers the arithmetic components, the mathematical function, the
// polynomial and the fixed value.
void RegisterArithmeticClasses();

} // namespace vk
