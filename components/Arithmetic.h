#pragma once
// Sum, difference, product and quotient of 2 to 16 inputs "E0".."En" on one
// output "A". The input count is their only parameter and travels in the
// component record, so they write no own stream fields. Results beyond the
// range or not a number follow FiniteResult.
#include "components/Gates.h"

namespace vk {

class TArithmeticBase : public TGateBase {
public:
    void NameInputs() override;
    void NameOutputs() override;
    void SimStart() override { SetOutputValue(0, 0.0L); }

protected:
    // The operator sign in the middle of the body.
    void PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy) override;
    virtual const char* Sign() const = 0;
};

class TBTAdd : public TArithmeticBase {
    VK_CLASS(TBTAdd)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void Calculate() override;

protected:
    const char* Sign() const override { return "+"; }
};

class TBTSub : public TArithmeticBase {
    VK_CLASS(TBTSub)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void Calculate() override;

protected:
    const char* Sign() const override { return "-"; }
};

class TBTMul : public TArithmeticBase {
    VK_CLASS(TBTMul)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void Calculate() override;

protected:
    const char* Sign() const override { return "*"; }
};

// A divisor of exactly 0 gives 1E12 and stops the chain.
class TBTDiv : public TArithmeticBase {
    VK_CLASS(TBTDiv)
public:
    static constexpr Extended kZeroDivisorResult = 1E12L;
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void Calculate() override;

protected:
    const char* Sign() const override { return "/"; }
};

// Registers the arithmetic components, the mathematical function, the
// polynomial and the fixed value.
void RegisterArithmeticClasses();

} // namespace vk
