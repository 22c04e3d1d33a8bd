#include "components/Arithmetic.h"

#include "components/FiniteResult.h"
#include "components/MathFunctions.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

namespace {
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

void TBTAdd::Calculate()
{
    Extended sum = 0;
    for (int i = 0; i < InputCount; ++i)
        sum += InputValue(i);
    SetOutputValue(0, FiniteResult(sum));
}

void TBTSub::Calculate()
{
    Extended d = InputValue(0);
    for (int i = 1; i < InputCount; ++i)
        d -= InputValue(i);
    SetOutputValue(0, FiniteResult(d));
}

void TBTMul::Calculate()
{
    Extended p = InputValue(0);
    for (int i = 1; i < InputCount; ++i)
        p *= InputValue(i);
    SetOutputValue(0, FiniteResult(p));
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
