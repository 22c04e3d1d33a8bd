/*
 * Builds the four arithmetic component rows from one shared template and computes each result with
 * one function template per operation. Each template reads its inputs and writes output 0 through
 * a pins object, so the same code serves Calculate, through TObjectPins over the component, and
 * the step kernel, through TRefPins. Every result passes through FiniteResult, except the
 * quotient's zero-divisor case, which writes TBTDiv::kZeroDivisorResult directly.
 */
#include "components/Arithmetic.h"
#include "core/StepPins.h"

#include "components/FiniteResult.h"
#include "components/MathFunctions.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

namespace {
// Every arithmetic row has two default inputs named "E0..15", one output "A", input limits taken
// from TGateBase and a dialog; only the class name, prefix, default name and help context differ
// between them.
constexpr TComponentRow arithmetic(const char* className, const char* prefix, TText3 name, int32_t help)
{
    return {.ClassName = className, .Prefix = {prefix}, .DefaultName = name, .HelpContext = help, .Inputs = 2,
            .Outputs = 1, .InputNames = "E0..15", .OutputNames = "A", .MinInputs = TGateBase::kMinInputs,
            .MaxInputs = TGateBase::kMaxInputs, .HasDialog = true};
}
constexpr TOtherLanguage kEnglish = TOtherLanguage::English;
} // namespace

const TComponentRow kAddRow = arithmetic("TBTAdd", "ADD", {"Addierer", "Addition", "Addition", kEnglish}, 18465);
const TComponentRow kSubtractRow =
    arithmetic("TBTSub", "SUB", {"Subtrahierer", "Subtraction", "Soustraction", kEnglish}, 18470);
const TComponentRow kMultiplyRow =
    arithmetic("TBTMul", "MUL", {"Multiplizierer", "Multiplication", "Multiplication", kEnglish}, 18475);
const TComponentRow kDivideRow = arithmetic("TBTDiv", "DIV", {"Dividierer", "Division", "Division", kEnglish}, 18480);

void TArithmeticBase::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    Glyph(canvas, 80, cx - 20, cy - 50, Sign());
}

namespace {

template <class P>
void Sum(const P& p)
{
    // Starts at 0 and adds every input in order, so inputs 3, 4 and 5 give 12.
    Extended sum = 0;
    for (int i = 0; i < p.Inputs(); ++i)
        sum += p.Value(i);
    p.SetValue(0, FiniteResult(sum));
}

template <class P>
void Difference(const P& p)
{
    // The first input is the minuend and each later one is subtracted in turn: 10, 3, 2 gives 5.
    Extended d = p.Value(0);
    for (int i = 1; i < p.Inputs(); ++i)
        d -= p.Value(i);
    p.SetValue(0, FiniteResult(d));
}

template <class P>
void Product(const P& p)
{
    // Starting from the first input needs only Inputs() - 1 multiplications: 2, 3, 4 gives 24.
    Extended x = p.Value(0);
    for (int i = 1; i < p.Inputs(); ++i)
        x *= p.Value(i);
    p.SetValue(0, FiniteResult(x));
}

template <class P>
void Quotient(const P& p)
{
    // Divides left to right: 100, 5, 2 gives 10. A divisor of exactly 0 ends the loop at once and
    // writes kZeroDivisorResult without FiniteResult, so 100, 0, 5 gives 1E12 whatever the later
    // inputs are.
    Extended q = p.Value(0);
    for (int i = 1; i < p.Inputs(); ++i) {
        const Extended d = p.Value(i);
        if (d == 0) {
            p.SetValue(0, TBTDiv::kZeroDivisorResult);
            return;
        }
        q /= d;
    }
    p.SetValue(0, FiniteResult(q));
}

} // namespace

void TBTAdd::Calculate() { Sum(TObjectPins{*this}); }
void TBTSub::Calculate() { Difference(TObjectPins{*this}); }
void TBTMul::Calculate() { Product(TObjectPins{*this}); }
void TBTDiv::Calculate() { Quotient(TObjectPins{*this}); }
// The kernel wraps the same operation instantiated for TRefPins, so stepping and Calculate share
// one implementation; KernelIfWhole is given the component alongside it.
TStepKernel TBTAdd::StepKernel() const { return KernelIfWhole(*this, &PlainKernel<&Sum<TRefPins>>); }
TStepKernel TBTSub::StepKernel() const { return KernelIfWhole(*this, &PlainKernel<&Difference<TRefPins>>); }
TStepKernel TBTMul::StepKernel() const { return KernelIfWhole(*this, &PlainKernel<&Product<TRefPins>>); }
TStepKernel TBTDiv::StepKernel() const { return KernelIfWhole(*this, &PlainKernel<&Quotient<TRefPins>>); }

void RegisterArithmeticClasses()
{
    RegisterClass<TBTAdd>();
    RegisterClass<TBTSub>();
    RegisterClass<TBTMul>();
    RegisterClass<TBTDiv>();
    RegisterClass<TBTMath>();
    RegisterClass<TBTPolynom>();
    RegisterClass<TBTFest>();
}

} // namespace vk
