/*
 * Implements the three value components and the helpers they share. TBTMath keeps one function
 * index that drives everything: SetFunction looks up the pin layout in pinsOf, resizes and names
 * the pins, and Calculate, Paint, the hint and the stream record all key on that index, so the
 * enum, pinsOf and FunctionNames must stay in the same order. Power is the exponent routine behind
 * exp10, exp2, x^y, rt and every polynomial term. TBTPolynom sums coefficient pins times powers of
 * X, TBTFest writes its stored value only in SimStart, and FormatGeneral3 renders that value on
 * the symbol.
 */
#include "components/MathFunctions.h"

#include "components/FiniteResult.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/NumberFormat.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace vk {

namespace {

// π in long-double precision, used by the constant functions, the deg/rad conversions and the pol
// angle.
constexpr Extended kPi = 3.14159265358979323846264338327950288L;

// Pins of each function: inputs, outputs and their names.
struct FunctionPins {
    // The counts are the layout SetFunction applies; an empty name marks a pin slot the function
    // does not have.
    int inputs;
    int outputs;
    const char* in0;
    const char* in1;
    const char* out0;
    const char* out1;
};

// Indices follow the order of FunctionNames; the index is what SaveToStream writes, so inserting
// or reordering entries would change the meaning of stored projects.
enum : int {
    fSin, fCos, fTan, fCotan, fPi, f2Pi, fPiHalf, fDeg, fRad, fArcsin, fArccos, fArctan,
    fSinh, fCosh, fTanh, fArcsinh, fArccosh, fArctanh, fLn, fLg10, fLg2, fExp, fExp10,
    fExp2, fPow, fE, fRecip, fRt2, fRt, fAbs, fInt, fFrac, fPol, fCart, fComp, fSignum
};

// Five layouts cover all 36 functions: constants have no input, x^y and rt take x and y, pol, cart
// and comp have two inputs and two outputs, and every other function is one in, one out. For cart
// the outputs are named y then x, matching Calculate writing r·sin w to output 0.
FunctionPins pinsOf(int f)
{
    switch (f) {
    case fPi: case f2Pi: case fPiHalf: case fE:
        return {0, 1, "", "", "y", ""};
    case fPow: case fRt:
        return {2, 1, "x", "y", "y", ""};
    case fPol:
        return {2, 2, "x", "y", "w", "r"};
    case fCart:
        return {2, 2, "r", "w", "y", "x"};
    case fComp:
        return {2, 2, "x", "y", "L", "H"};
    default:
        return {1, 1, "x", "", "y", ""};
    }
}

// The fault guard: a result that is not a finite number stands for the
// processor fault that would have interrupted the computation.
bool ok(Extended v)
{
    return std::isfinite(v);
}

// A text centred in the body, in the selection or line colour.
void centredText(TCanvas& canvas, const TIOBauteil& c, const std::string& text)
{
    const TColor colour = c.Selected ? kSelectedColor : c.Colour;
    canvas.Pen.Color = colour;
    canvas.Font.Color = colour;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 30;
    // The centre of the body; the text is shifted by half its own width and height so it sits
    // centred at the current font size.
    const int32_t cx = c.Body.left + (c.Body.right - c.Body.left) / 2;
    const int32_t cy = c.Body.top + (c.Body.bottom - c.Body.top) / 2;
    canvas.TextOut(cx - canvas.TextWidth(text) / 2, cy - canvas.TextHeight(text) / 2, text);
}

} // namespace

std::optional<Extended> Power(Extended b, Extended p)
{
    // Integral exponents within the 32-bit range take the exact multiplication path; fractional
    // and larger ones go through the logarithm.
    if (p == std::trunc(p) && std::fabs(p) <= 2147483647.0L) {
        uint64_t n = uint64_t(std::fabs(p));
        Extended result = 1, base = b;
        // Square-and-multiply over the bits of |p|: for p = 5 (binary 101) result picks up b while
        // base becomes b², then b⁴, and result ends as b·b⁴ = b⁵. There is one pass per bit, so at
        // most 31.
        while (n) {
            if (n & 1)
                result *= base;
            n >>= 1;
            // The base is squared only while bits remain, so no square is computed that the result
            // would not use.
            if (n)
                base *= base;
        }
        // A negative exponent inverts the product: Power(2, -3) = 1/8, while Power(0, -1) has a
        // zero product and returns empty.
        if (p < 0) {
            if (result == 0)
                return std::nullopt;   // division by zero
            result = 1 / result;
        }
        // A NaN base makes the product NaN, which is reported as empty rather than passed on.
        if (std::isnan(result))
            return std::nullopt;
        return result;
    }
    // A zero base with a fractional or very large exponent gives 0 whatever the sign of p.
    if (b == 0)
        return 0.0L;
    if (b < 0)
        return std::nullopt;           // logarithm of a negative base
    // b^p as 2^(p·log2 b): Power(8, 1/3) = 2^(3/3) = 2, which is how rt takes a cube root.
    const Extended result = std::exp2(p * std::log2(b));
    if (std::isnan(result))
        return std::nullopt;
    return result;
}

// The function's pins are named by the function.
const TComponentRow kMathRow{
    .ClassName = "TBTMath", .Prefix = {"MATH"}, .DefaultName = {"Math"}, .HelpContext = 18495, .Inputs = 1,
    .Outputs = 1, .HasDialog = true};
// Inputs "X", then the coefficients "C0".. of the degree set in the dialog,
// 0..kMaxDegree.
const TComponentRow kPolynomialRow{
    .ClassName = "TBTPolynom", .Prefix = {"Poly"},
    .DefaultName = {"Polynom", "Polynomial", "Polynomial", TOtherLanguage::English}, .HelpContext = 18496,
    .Inputs = 3, .Outputs = 1, .OutputNames = "Y", .MinInputs = 2, .MaxInputs = TBTPolynom::kMaxDegree + 2,
    .HasDialog = true};
// The prefix follows the language in effect when the object is made.
const TComponentRow kFixedValueRow{
    .ClassName = "TBTFest", .Prefix = {"FW", "FV", "VF", TOtherLanguage::Empty},
    .DefaultName = {"Festwert", "Fixed value", "Valeur fixe", TOtherLanguage::English}, .HelpContext = 18440,
    .Inputs = 0, .Outputs = 1, .OutputNames = "", .HasDialog = true};

// ---- mathematical function ----

const char* const TBTMath::FunctionNames[kFunctionCount] = {
    "sin", "cos", "tan", "cotan", "pi", "2*pi", "pi/2", "deg", "rad", "arcsin", "arccos", "arctan",
    "sinh", "cosh", "tanh", "arcsinh", "arccosh", "arctanh", "ln", "lg10", "lg2", "exp", "exp10",
    "exp2", "x^y", "e", "1/x", "rt2", "rt", "abs", "int", "frac", "pol", "cart", "comp", "signum",
};

// Starts on function 0 (sin), which also sets the one-in, one-out pin layout and its names.
void TBTMath::AfterConstruction()
{
    TStamped::AfterConstruction();
    SetFunction(0);
}

// A pair passes if any function uses it, so only 0/1, 1/1, 2/1 and 2/2 are accepted;
// LoadFromStream then sets the exact layout from the stored index.
bool TBTMath::AcceptsPinCounts(int32_t in, int32_t out) const
{
    for (int f = 0; f < kFunctionCount; ++f)
        if (pinsOf(f).inputs == in && pinsOf(f).outputs == out)
            return true;
    return false;
}

void TBTMath::SetFunction(int index)
{
    // An out-of-range index falls back to sin rather than reading past pinsOf and FunctionNames.
    if (index < 0 || index >= kFunctionCount)
        index = 0;
    function_ = uint8_t(index);
    const FunctionPins pins = pinsOf(index);
    SetInputCount(pins.inputs);
    SetOutputCount(pins.outputs);
    // The counts may be unchanged while the names differ ("pol" and "cart").
    NameInputs();
    NameOutputs();
}

void TBTMath::NameInputs()
{
    const FunctionPins pins = pinsOf(function_);
    for (int i = 0; i < InputCount; ++i)
        In(i).SetName(i == 0 ? pins.in0 : i == 1 ? pins.in1 : "");
}

void TBTMath::NameOutputs()
{
    const FunctionPins pins = pinsOf(function_);
    for (int i = 0; i < OutputCount; ++i)
        Out(i).SetName(i == 0 ? pins.out0 : i == 1 ? pins.out1 : "");
}

void TBTMath::Calculate()
{
    const int f = function_;
    // A damaged pin layout must not read beyond the pins.
    const FunctionPins pins = pinsOf(f);
    if (InputCount < pins.inputs || OutputCount < pins.outputs)
        return;
    // Pins the function does not have read as 0.
    const Extended x = pins.inputs > 0 ? InputValue(0) : 0.0L;
    const Extended y = pins.inputs > 1 ? InputValue(1) : 0.0L;
    Extended r = 0;
    switch (f) {
    case fSin: r = std::sin(x); break;
    case fCos: r = std::cos(x); break;
    case fTan: r = std::tan(x); break;
    // tan exactly 0 would make the division by zero, so the step writes nothing.
    case fCotan: {
        const Extended t = std::tan(x);
        if (t == 0)
            return;
        r = 1 / t;
        break;
    }
    case fPi: r = kPi; break;
    case f2Pi: r = 2 * kPi; break;
    case fPiHalf: r = kPi / 2; break;
    // x = π gives 180; rad is the inverse, so 180 gives π.
    case fDeg: r = x * (180 / kPi); break;
    case fRad: r = x * (kPi / 180); break;
    case fArcsin:
        // Written as !(… <= 1) so that a NaN input faults too; arccos uses the same test.
        if (!(std::fabs(x) <= 1))
            return;
        r = std::asin(x);
        break;
    case fArccos:
        if (!(std::fabs(x) <= 1))
            return;
        r = std::acos(x);
        break;
    case fArctan: r = std::atan(x); break;
    case fSinh: r = std::sinh(x); break;
    case fCosh: r = std::cosh(x); break;
    case fTanh: r = std::tanh(x); break;
    case fArcsinh: r = std::asinh(x); break;
    case fArccosh:
        if (!(x >= 1))
            return;
        // sqrt((x−1)/(x+1))·(x+1) equals sqrt(x²−1) for x ≥ 1 without forming x², so a large x
        // does not overflow before the logarithm; x = 1 gives log 1 = 0.
        r = std::log(x + std::sqrt((x - 1) / (x + 1)) * (x + 1));
        break;
    case fArctanh:
        // The two poles go to infinity, which the overflow rule makes the
        // largest value of their sign; beyond them is a fault.
        if (x == 1 || x == -1) {
            SetOutputValue(0, FiniteResult(x * HUGE_VALL));
            return;
        }
        if (!(std::fabs(x) < 1))
            return;
        r = std::atanh(x);
        break;
    case fLn:
    case fLg10:
    case fLg2:
        if (!(x > 0))
            return;
        // One domain check covers the three logarithms; the base is picked here.
        r = f == fLn ? std::log(x) : f == fLg10 ? std::log10(x) : std::log2(x);
        break;
    case fExp: r = std::exp(x); break;
    case fExp10:
    case fExp2:
    case fPow: {
        // exp10 and exp2 are Power with base 10 or 2 and exponent x; x^y is Power(x, y). exp10 of
        // 2 takes the integral path and gives exactly 100.
        const auto v = Power(f == fExp10 ? 10.0L : f == fExp2 ? 2.0L : x, f == fPow ? y : x);
        if (!v)
            return;
        r = *v;
        break;
    }
    case fE: r = std::exp(1.0L); break;
    case fRecip:
        if (x == 0)
            return;
        r = 1 / x;
        break;
    case fRt2:
        if (!(x >= 0))
            return;
        r = std::sqrt(x);
        break;
    case fRt: {
        // rt(x, y) is x to the power 1/y. y = 0.5 gives Power(x, 2), so x = −3 yields 9; y = 3
        // gives a fractional exponent, so a negative x faults through the logarithm path.
        if (y == 0)
            return;
        const auto v = Power(x, 1 / y);
        if (!v)
            return;
        r = *v;
        break;
    }
    case fAbs: r = std::fabs(x); break;
    // int rounds toward −∞ while frac removes the truncated part: for −2.75, int gives −3 and frac
    // gives −0.75, so int + frac is not x for negative non-integers.
    case fInt: r = std::floor(x); break;
    case fFrac: r = x - std::trunc(x); break;
    case fPol: {
        // hypot: squares beyond the range must not overflow a radius within it.
        const Extended radius = std::hypot(x, y);
        if (!std::isfinite(radius))
            return;
        // The radius goes to output 1 ("r") before the angle is worked out.
        SetOutputValue(1, radius);
        Extended w = 0;
        // The angle lies in [0, 2π): on the y axis it is π/2 or 3π/2, and the origin gives 0.
        if (x == 0)
            w = y > 0 ? kPi / 2 : y < 0 ? 3 * kPi / 2 : 0.0L;
        else {
            const Extended q = y / x;   // beyond the range its arctan is still right
            if (std::isnan(q))
                return;
            w = std::atan(q);
            // atan gives (−π/2, π/2) and the quadrant shifts fix it: x = −1, y = −1 gives π/4 + π
            // = 5π/4, and x = 1, y = −1 gives −π/4 + 2π = 7π/4.
            if (x > 0 && y < 0)
                w += 2 * kPi;
            else if (x < 0)
                w += kPi;
        }
        r = w;
        break;
    }
    case fCart: {
        // r·sin w goes to output 0 ("y") and r·cos w to output 1 ("x"); both are checked before
        // either is written, so a fault leaves both untouched.
        const Extended s = x * std::sin(y), c = x * std::cos(y);
        if (!ok(s) || !ok(c))
            return;
        SetOutputValue(0, s);
        SetOutputValue(1, c);
        return;
    }
    case fComp:
        // Equal values: both outputs take y. Comparing NaN is a fault.
        if (std::isnan(x) || std::isnan(y))
            return;
        // Output 0 ("L") takes the smaller value and output 1 ("H") the larger.
        SetOutputValue(0, x < y ? x : y);
        SetOutputValue(1, x > y ? x : y);
        return;
    case fSignum: r = x > 0 ? 1.0L : x < 0 ? -1.0L : 0.0L; break;
    default: return;
    }
    // A result that is not a number or beyond the range is a fault: the
    // outputs keep their values.
    if (!std::isfinite(r))
        return;
    SetOutputValue(0, r);
}

void TBTMath::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    // The symbol shows the function's name from FunctionNames.
    centredText(canvas, *this, FunctionNames[function_]);
}

int TBTMath::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    int index = function_;
    TStringList names;
    for (const char* n : FunctionNames)
        names.push_back(n);
    dlg.PropScrollbox->AddCombo(Translate("Funktion"), index, names, 80);
    const int result = dlg.ShowModal();
    // SetFunction runs whatever ShowModal returned, so the pins are resized and renamed from the
    // combo's index even when that index is unchanged.
    SetFunction(index);
    return result;
}

void TBTMath::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    // Only the index follows the base record; the pin layout is rebuilt from it on loading.
    w.WriteInteger(function_);
}

void TBTMath::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    // The position before the index, so a failure message points at the stored value.
    const size_t at = r.stream().position();
    const int32_t index = r.ReadInteger();
    if (index < 0 || index >= kFunctionCount)
        r.fail("function index " + std::to_string(index) + " out of range", at);
    // Sets the pin counts too, so a damaged record cannot leave fewer pins
    // than the function reads.
    SetFunction(index);
}

std::string TBTMath::GetHintText() const
{
    // The hint adds the function name on its own line.
    return TGrundBT::GetHintText() + "\r" + FunctionNames[function_];
}

// ---- polynomial ----

void TBTPolynom::NameInputs()
{
    // Input 0 is X, and the remaining InputCount − 1 inputs are named C0, C1, …, one per
    // coefficient.
    NamePins(true, 0, {"X"});
    NameRun(true, 1, "C", InputCount - 1);
}

void TBTPolynom::Calculate()
{
    if (OutputCount < 1)
        return;
    const Extended x = InputCount > 0 ? InputValue(0) : 0.0L;
    Extended sum = 0;
    // Input k+1 holds Ck and is multiplied by x^k: with X = 2, C0 = 1 and C1 = 3 the sum is 1 +
    // 3·2 = 7. Power(x, 0) is 1 even for x = 0, so C0 always counts.
    for (int k = 0; k + 1 < InputCount; ++k) {
        const auto xk = Power(x, Extended(k));
        const Extended term = xk ? InputValue(k + 1) * *xk : 0.0L;
        // A missing power or any non-finite term or running sum writes kFaultResult, where TBTMath
        // would leave the output as it was.
        if (!xk || !ok(term) || !ok(sum += term)) {
            SetOutputValue(0, kFaultResult);
            return;
        }
    }
    SetOutputValue(0, sum);
}

void TBTPolynom::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    centredText(canvas, *this, "Poly");
}

int TBTPolynom::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    int degree = Degree();
    dlg.PropScrollbox->AddSpin("n-Polynom", degree, 0, kMaxDegree, 80);
    const int result = dlg.ShowModal();
    // The spin value is clamped to 0..kMaxDegree and becomes the pin count: degree 3 gives 5
    // inputs, X and C0..C3.
    degree = degree < 0 ? 0 : degree > kMaxDegree ? kMaxDegree : degree;
    SetInputCount(degree + 2);
    return result;
}

// ---- fixed value ----

void TBTFest::SimStart()
{
    // The only write of the output in this class, so FixedValue reaches it at each run start.
    SetOutputValue(0, FixedValue);
}

void TBTFest::Paint(TCanvas& canvas)
{
    TGrundBT::Paint(canvas);
    // The symbol shows the value with 3 significant digits.
    centredText(canvas, *this, FormatGeneral3(FixedValue));
}

int TBTFest::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetLabel(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    std::string text = FloatToText(FixedValue);
    box.AddEdit(Translate("Wert"), text, 0, 64);
    // The option rows come after the value field and are applied once the dialog has closed, on
    // Cancel as well.
    const TOptionRows optionRows(box, *this);
    const int result = dlg.ShowModal();
    // The text is read back whatever the result; on Cancel it still holds
    // the shown value.
    FixedValue = TextToValue(text);
    optionRows.Apply(*this);
    return result;
}

void TBTFest::SaveToStream(TWriter& w) const
{
    TGrundBT::SaveToStream(w);
    // Stored as a raw extended value, read back by ReadRawExtended from the same position.
    WriteRawExtended(w, FixedValue);
}

void TBTFest::LoadFromStream(TReader& r, int version)
{
    TGrundBT::LoadFromStream(r, version);
    FixedValue = ReadRawExtended(r);
}

std::string TBTFest::GetHintText() const
{
    return TGrundBT::GetHintText() + "\r= " + FloatToText(FixedValue);
}

std::string FormatGeneral3(Extended x)
{
    // Non-finite values and zero are answered before the scientific split.
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x < 0 ? "-INF" : "INF";
    if (x == 0)
        return "0";
    const ScientificParts sci = ToScientific(x, 2);   // d.dd, rounded to 3 digits
    std::string s = sci.mantissa;
    const bool neg = s[0] == '-';
    if (neg)
        s.erase(0, 1);
    const int exp = sci.exponent;
    // Drops the point from the "d.dd" mantissa and trims trailing zeros: "1.20" becomes "12",
    // "1.00" becomes "1".
    std::string digits = s.substr(0, 1) + s.substr(2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out;
    // Plain form for exponents below 3 and values not below 0.00001: 12.3 has exponent 1 and
    // digits "123", giving "12" + "." + "3"; 100 has digits "1" padded to "100"; 0.0123 has
    // exponent −2, giving "0.0123".
    if (exp < 3 && std::fabs(x) >= 0.00001L) {
        if (exp >= 0) {
            if (digits.size() <= size_t(exp) + 1)
                out = digits + std::string(size_t(exp) + 1 - digits.size(), '0');
            else
                out = digits.substr(0, size_t(exp) + 1) + "." + digits.substr(size_t(exp) + 1);
        } else {
            out = "0." + std::string(size_t(-exp - 1), '0') + digits;
        }
    } else {
        // Mantissa form: 1234 has exponent 3 and gives "1.23E3"; 0.000001 gives "1E-6".
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exp);
    }
    if (neg)
        out.insert(0, "-");
    // The point is localized last, after all the slicing around '.' is done.
    return LocalizeDecimalPoint(std::move(out));
}

} // namespace vk
