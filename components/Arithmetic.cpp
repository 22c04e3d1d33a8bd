#include "components/Arithmetic.h"

#include "components/FiniteResult.h"
#include "components/MathFunctions.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

namespace {

} // namespace

void TArithmeticBase::NameInputs()
{
    for (int i = 0; i < InputCount; ++i)
        In(i).SetName("E" + std::to_string(i));
}

void TArithmeticBase::NameOutputs()
{
    for (auto& p : Outputs)
        p->SetName("A");
}

void TArithmeticBase::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    Glyph(canvas, 80, cx - 20, cy - 50, Sign());
}

void TBTAdd::AfterConstruction()
{
    TArithmeticBase::AfterConstruction();
    Setup("ADD", 2, 18465);
}

std::string TBTAdd::GetDefaultName() const
{
    return ByLanguage("Addierer", "Addition", "Addition", TOtherLanguage::English);
}

void TBTAdd::Calculate()
{
    Extended sum = 0;
    for (int i = 0; i < InputCount; ++i)
        sum += InputValue(i);
    SetOutputValue(0, FiniteResult(sum));
}

void TBTSub::AfterConstruction()
{
    TArithmeticBase::AfterConstruction();
    Setup("SUB", 2, 18470);
}

std::string TBTSub::GetDefaultName() const
{
    return ByLanguage("Subtrahierer", "Subtraction", "Soustraction", TOtherLanguage::English);
}

void TBTSub::Calculate()
{
    Extended d = InputValue(0);
    for (int i = 1; i < InputCount; ++i)
        d -= InputValue(i);
    SetOutputValue(0, FiniteResult(d));
}

void TBTMul::AfterConstruction()
{
    TArithmeticBase::AfterConstruction();
    Setup("MUL", 2, 18475);
}

std::string TBTMul::GetDefaultName() const
{
    return ByLanguage("Multiplizierer", "Multiplication", "Multiplication", TOtherLanguage::English);
}

void TBTMul::Calculate()
{
    Extended p = InputValue(0);
    for (int i = 1; i < InputCount; ++i)
        p *= InputValue(i);
    SetOutputValue(0, FiniteResult(p));
}

void TBTDiv::AfterConstruction()
{
    TArithmeticBase::AfterConstruction();
    Setup("DIV", 2, 18480);
}

std::string TBTDiv::GetDefaultName() const
{
    return ByLanguage("Dividierer", "Division", "Division", TOtherLanguage::English);
}

void TBTDiv::Calculate()
{
    Extended q = InputValue(0);
    for (int i = 1; i < InputCount; ++i) {
        const Extended d = InputValue(i);
        if (d == 0) {
            SetOutputValue(0, kZeroDivisorResult);
            return;
        }
        q /= d;
    }
    SetOutputValue(0, FiniteResult(q));
}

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
