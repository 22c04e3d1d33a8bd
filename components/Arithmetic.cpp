#include "components/Arithmetic.h"

#include "components/FiniteResult.h"
#include "components/MathFunctions.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

namespace {

const char* byLanguage(const char* de, const char* en, const char* fr)
{
    switch (UiLanguage()) {
    case 0: return de;
    case 2: return fr;
    default: return en;
    }
}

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
    return byLanguage("Addierer", "Addition", "Addition");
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
    return byLanguage("Subtrahierer", "Subtraction", "Soustraction");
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
    return byLanguage("Multiplizierer", "Multiplication", "Multiplication");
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
    return byLanguage("Dividierer", "Division", "Division");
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
