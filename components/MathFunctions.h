#pragma once
// Value components: one of 36 mathematical functions chosen in the dialog
// (its pins follow the function), a polynomial whose coefficients come in on
// pins, and a fixed value that is written once at the start of a run.
#include "core/ComponentRow.h"
#include "core/GrundBT.h"

#include <optional>

namespace vk {

// b to the power p as the function and polynomial components compute it:
// integral exponents by repeated squaring (power(b, 0) = 1, also for b = 0),
// others through the logarithm (0 for b = 0). Empty where the arithmetic
// faults: 0 to a negative integral power or a negative base with a
// fractional exponent. A result beyond the range is an infinity of its sign,
// left to the caller's overflow rule.
std::optional<Extended> Power(Extended b, Extended p);

extern const TComponentRow kMathRow, kPolynomialRow, kFixedValueRow;

class TBTMath : public TStamped<TGrundBT, kMathRow> {
    VK_CLASS(TBTMath)
public:
    static constexpr int kFunctionCount = 36;
    // The function names in list order, as the symbol, hint and dialog show them.
    static const char* const FunctionNames[kFunctionCount];

    void AfterConstruction() override;
    void NameInputs() override;
    void NameOutputs() override;
    // A function that faults (outside its domain, division by 0) writes
    // nothing in that step: the outputs keep their values. A result beyond
    // the range follows FiniteResult: the largest finite value of its sign.
    void Calculate() override;
    void Paint(TCanvas& canvas) override;
    int EditProperties() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;

    // Stores the index and sets and names the pins to fit the function.
    void SetFunction(int index);
    int Function() const { return function_; }
    // The pins of any function: the function index follows the pins in the
    // record and sets them again.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override;

private:
    uint8_t function_ = 0;
};

// Y = C0 + C1 X + ... + Cn X^n; the degree n is the input count minus 2.
// A fault (an overflow) gives 1E99.
class TBTPolynom : public TStamped<TGrundBT, kPolynomialRow> {
    VK_CLASS(TBTPolynom)
public:
    static constexpr Extended kFaultResult = 1E99L;
    static constexpr int kMaxDegree = 15;

    void NameInputs() override;
    void Calculate() override;
    void Paint(TCanvas& canvas) override;
    int EditProperties() override;
    int Degree() const { return InputCount - 2; }
};

// A constant source: the output is written at the start of a run only, so a
// value changed during a run takes effect at the next start.
class TBTFest : public TStamped<TGrundBT, kFixedValueRow> {
    VK_CLASS(TBTFest)
public:
    void SimStart() override;
    void Paint(TCanvas& canvas) override;
    int EditProperties() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetHintText() const override;

    Extended FixedValue = 1;
};

// The general number format with 3 significant digits (the fixed value's
// symbol): plain digits while at most 3 stand before the point and the value
// is not below 0.00001, otherwise mantissa and exponent ("1.23E5").
std::string FormatGeneral3(Extended x);

} // namespace vk
