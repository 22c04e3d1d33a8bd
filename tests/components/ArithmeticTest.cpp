// The arithmetic components, the mathematical function, the polynomial and
// the fixed value: values, pins, dialogs, stream records and circuits.
#include "components/Arithmetic.h"
#include "components/FiniteResult.h"
#include "components/Library.h"
#include "components/MathFunctions.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/NumberFormat.h"
#include "core/ui/Props.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "support/AllocCounter.h"
#include "support/CircuitParts.h"
#include "support/ComponentKit.h"
#include "support/DialogKit.h"
#include "support/GermanNumbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Pi to long double precision, used for the expected values of the angle functions.
constexpr Extended kPi = 3.14159265358979323846264338327950288L;
// An empty optional. drive() leaves an input given this value with a null Driver.
const std::optional<Extended> open;   // an unconnected input

// Drives a component's inputs from free outputs, as wires would after a
// run's preparation, then runs one step.
struct ArithmeticBench {
    // Owns the one-pin sources that the inputs point at. They are destroyed by the clear at the
    // start of each drive, but the loop then sets or nulls every input's Driver again.
    std::vector<std::unique_ptr<TIOBauteil>> sources;
    void drive(TIOBauteil& c, const std::vector<std::optional<Extended>>& values)
    {
        sources.clear();
        for (int i = 0; i < c.InputCount; ++i) {
            // Inputs beyond the given list are treated as open.
            const auto v = i < int(values.size()) ? values[size_t(i)] : open;
            if (!v) {
                c.In(i).Driver = nullptr;
                continue;
            }
            auto s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
            s->Out(0).Value = *v;
            c.In(i).Driver = &s->Out(0);
            sources.push_back(std::move(s));
        }
        c.Calculate();
    }
};

// Loads a fresh T from bytes at format version 46. The test fails when LoadFromStream leaves bytes
// unread.
template <class T>
std::unique_ptr<T> reload(const std::vector<uint8_t>& bytes, int version = 46)
{
    TStream s(bytes, false);
    TReader r(s);
    auto c = MakeObject<T>();
    c->LoadFromStream(r, version);
    EXPECT_EQ(s.remaining(), 0u);
    return c;
}

// Answers the next dialog through fill, then presses OK or Cancel.

} // namespace

// Each case builds a fresh component, sets its input count to the length of the case's list,
// drives it and compares output A.
TEST(Arithmetic, Results)
{
    struct Case {
        std::unique_ptr<TIOBauteil> (*make)();
        std::vector<std::optional<Extended>> in;
        Extended out;
    } cases[] = {
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTAdd>()); }, {1.5L, 2.25L, -4}, -0.25L},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTAdd>()); }, {open, open}, 0},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTSub>()); }, {10, 3, 2}, 5},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTSub>()); }, {open, 7}, -7},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTMul>()); }, {3, open}, 0},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTMul>()); }, {-2, 3, 0.5L}, -3},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTDiv>()); }, {12, 3, 2}, 2},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTDiv>()); }, {7, open}, 1E12L},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTDiv>()); }, {-5, 0}, 1E12L},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTDiv>()); }, {-6, 2, 0, 4}, 1E12L},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTDiv>()); }, {0, 4}, 0},
    };
    ArithmeticBench b;
    for (auto& c : cases) {
        auto a = c.make();
        // The inputs are only resized when the case differs from the default of two.
        if (int(c.in.size()) != a->InputCount)
            a->SetInputCount(int(c.in.size()));
        b.drive(*a, c.in);
        // &c - cases gives the case's index for the failure message.
        EXPECT_EQ(a->Out(0).Value, c.out) << a->ClassName() << " case " << &c - cases;
    }
}

TEST(Arithmetic, InvertedPinsNegate)
{
    ArithmeticBench b;
    auto sub = MakeObject<TBTSub>();
    // An inverted input is negated before it is used: 4 - (-3) = 7. Inverting the output then
    // negates the result to -7.
    sub->In(1).Inverted = true;   // 4 - (-3)
    b.drive(*sub, {4, 3});
    EXPECT_EQ(sub->Out(0).Value, 7);
    sub->Out(0).Inverted = true;
    b.drive(*sub, {4, 3});
    EXPECT_EQ(sub->Out(0).Value, -7);
}

TEST(Arithmetic, ClassValuesAndNames)
{
    LanguageGuard guard;
    struct Case {
        std::unique_ptr<TIOBauteil> (*make)();
        const char* prefix;
        int32_t help;
        const char* names[3];
    } cases[] = {
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTAdd>()); }, "ADD", 18465,
         {"Addierer", "Addition", "Addition"}},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTSub>()); }, "SUB", 18470,
         {"Subtrahierer", "Subtraction", "Soustraction"}},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTMul>()); }, "MUL", 18475,
         {"Multiplizierer", "Multiplication", "Multiplication"}},
        {[] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTDiv>()); }, "DIV", 18480,
         {"Dividierer", "Division", "Division"}},
    };
    // Each component is built after switching the language, so Prefix, Label and the default name
    // come from that language.
    for (auto& c : cases)
        for (int lang = 0; lang < 3; ++lang) {
            SetUiLanguage(lang);
            auto a = c.make();
            EXPECT_EQ(a->Prefix, c.prefix);
            EXPECT_EQ(a->HelpContext, c.help);
            EXPECT_TRUE(a->HasDialog);
            EXPECT_FALSE(a->WantsTicks);
            EXPECT_EQ(a->GetDefaultName(), c.names[lang]);
            EXPECT_EQ(a->Label, c.names[lang]);
            ASSERT_EQ(a->InputCount, 2);
            ASSERT_EQ(a->OutputCount, 1);
            EXPECT_EQ(a->In(0).Name, "E0");
            EXPECT_EQ(a->In(1).Name, "E1");
            EXPECT_EQ(a->Out(0).Name, "A");
            // Growing to 16 inputs names them E0 to E15.
            a->SetInputCount(16);
            EXPECT_EQ(a->In(15).Name, "E15");
            a->Out(0).Value = 9;   // left from a previous run
            // SimStart clears the 9 left from a previous run to 0.
            a->SimStart();
            EXPECT_EQ(a->Out(0).Value, 0);
        }
}

TEST(Arithmetic, InputCountDialog)
{
    // The combo has 15 entries starting at index 0 for two inputs, so index i means i + 2 inputs:
    // 3 gives 5 and 14 gives 16. Cancel leaves the 2 inputs.
    struct Case { int pick; bool ok; int expected; } cases[] = {{3, true, 5}, {14, true, 16}, {3, false, 2}};
    for (auto c : cases) {
        auto d = MakeObject<TBTDiv>();
        std::string caption;
        int32_t help = 0;
        // The lambda runs on the next dialog, and then OK or Cancel is pressed according to c.ok.
        // The ASSERT inside it only returns from the lambda.
        answer([&](TDefault_Dlg& dlg) {
            caption = dlg.Caption();
            help = dlg.HelpContext;
            ASSERT_EQ(dlg.PropScrollbox->Rows.size(), 1u);
            auto* combo = editor<TComboPropEditor>(dlg, 0);
            EXPECT_EQ(combo->Combo->count(), 15);
            EXPECT_EQ(combo->Combo->currentIndex(), 0);
            combo->Combo->setCurrentIndex(c.pick);
        }, c.ok);
        EXPECT_EQ(d->EditProperties(), c.ok ? 1 : 2);
        // The caption is the German default name, and the help context is the one of TBTDiv.
        EXPECT_EQ(caption, "Dividierer");
        EXPECT_EQ(help, 18480);
        EXPECT_EQ(d->InputCount, c.expected);
        EXPECT_EQ(d->In(d->InputCount - 1).Name, "E" + std::to_string(c.expected - 1));
    }
    DialogHooks() = TDialogHooks{};
}

TEST(Arithmetic, NoOwnStreamFields)
{
    auto a = MakeObject<TBTMul>();
    a->SetInputCount(7);
    const auto bytes = saved(*a);
    TStream base;
    TWriter w(base);
    // Calling the base class's SaveToStream directly gives the bytes to compare with. Equal bytes
    // show that the arithmetic components add no fields of their own, while the input count still
    // round-trips.
    a->TGrundBT::SaveToStream(w);
    EXPECT_EQ(bytes, base.bytes());
    auto back = reload<TBTMul>(bytes);
    EXPECT_EQ(back->InputCount, 7);
    EXPECT_EQ(back->In(6).Name, "E6");
}

// ---- power ----

TEST(Power, IntegralAndFractionalExponents)
{
    // These cases cover 0^0 = 1, the sign of a negative base with integral exponents ((-2)^3 = -8,
    // (-2)^-2 = 0.25), zero bases, and no value for 0^-1 or for a negative base with a fractional
    // exponent. Results out of range give a signed infinity, and (1E3000)^-2 gives 0.
    struct Case { Extended b, p; std::optional<Extended> r; } cases[] = {
        {0, 0, 1}, {-2, 3, -8}, {-2, -2, 0.25L}, {2, 10, 1024}, {5, 0, 1}, {0, 0.5L, 0}, {0, -0.5L, 0},
        {4, 0.5L, 2}, {0, -1, std::nullopt}, {-8, 1.0L / 3, std::nullopt},
        // beyond the range: an infinity of the result's sign for the caller's rule
        {10, 5000, HUGE_VALL}, {1E300L, 1E300L, HUGE_VALL}, {-1E3000L, 3, -HUGE_VALL}, {1E3000L, -2, 0},
    };
    for (auto c : cases) {
        const auto r = Power(c.b, c.p);
        ASSERT_EQ(r.has_value(), c.r.has_value()) << c.b << " ^ " << double(c.p);
        // Infinities are compared exactly, because the difference of two infinities is NaN and
        // would fail EXPECT_NEAR.
        if (r && std::isinf(*c.r))
            EXPECT_EQ(*r, *c.r) << c.b << " ^ " << double(c.p);
        else if (r)
            EXPECT_NEAR(double(*r), double(*c.r), 1e-15) << c.b << " ^ " << double(c.p);
    }
    // Large integral exponents stay exact and fast.
    EXPECT_EQ(*Power(1, 2147483647.0L), 1);
    EXPECT_EQ(*Power(-1, 2147483647.0L), -1);
}

// ---- mathematical function ----

namespace {

int indexOf(const char* name)
{
    // A linear search over FunctionNames. On a miss it records a failure and returns 0, so the
    // test goes on with the first function.
    for (int i = 0; i < TBTMath::kFunctionCount; ++i)
        if (std::string(TBTMath::FunctionNames[i]) == name)
            return i;
    ADD_FAILURE() << "no function " << name;
    return 0;
}

} // namespace

TEST(MathFunction, Results)
{
    struct Case { const char* f; std::vector<std::optional<Extended>> in; Extended out0; Extended out1; };
    // NaN in out1 marks the second output as not checked, because isnan skips it below.
    const Extended nan = NAN;   // out1 not checked
    const Case cases[] = {
        {"sin", {kPi / 2}, 1, nan}, {"cos", {0}, 1, nan}, {"tan", {kPi / 4}, 1, nan},
        {"cotan", {kPi / 4}, 1, nan}, {"pi", {}, kPi, nan}, {"2*pi", {}, 2 * kPi, nan},
        {"pi/2", {}, kPi / 2, nan}, {"deg", {kPi}, 180, nan}, {"rad", {90}, kPi / 2, nan},
        {"arcsin", {1}, kPi / 2, nan}, {"arccos", {-1}, kPi, nan}, {"arctan", {1}, kPi / 4, nan},
        {"sinh", {0}, 0, nan}, {"cosh", {0}, 1, nan}, {"tanh", {0}, 0, nan},
        {"arcsinh", {0}, 0, nan}, {"arccosh", {1}, 0, nan}, {"arccosh", {2}, std::acosh(2.0L), nan},
        {"arctanh", {0.5L}, std::atanh(0.5L), nan}, {"arctanh", {1}, kLargestFinite, nan},
        {"arctanh", {-1}, -kLargestFinite, nan},
        {"ln", {std::exp(1.0L)}, 1, nan}, {"lg10", {1000}, 3, nan}, {"lg2", {8}, 3, nan},
        {"exp", {0}, 1, nan}, {"exp10", {3}, 1000, nan}, {"exp2", {-1}, 0.5L, nan},
        {"x^y", {0, 0}, 1, nan}, {"x^y", {-2, 3}, -8, nan}, {"x^y", {0, 0.5L}, 0, nan},
        {"e", {}, std::exp(1.0L), nan}, {"1/x", {4}, 0.25L, nan}, {"rt2", {9}, 3, nan},
        {"rt", {27, 3}, 3, nan}, {"abs", {-2.5L}, 2.5L, nan}, {"int", {-2.5L}, -3, nan},
        {"int", {2.5L}, 2, nan}, {"frac", {-2.5L}, -0.5L, nan}, {"frac", {2.25L}, 0.25L, nan},
        {"pol", {-1, 0}, kPi, 1}, {"pol", {0, -2}, 3 * kPi / 2, 2}, {"pol", {1, -1}, 7 * kPi / 4, std::sqrt(2.0L)},
        {"pol", {0, 0}, 0, 0}, {"pol", {0, 3}, kPi / 2, 3}, {"pol", {1, 1}, kPi / 4, std::sqrt(2.0L)},
        {"cart", {2, kPi / 2}, 2, 0}, {"comp", {5, -1}, -1, 5}, {"comp", {2, 2}, 2, 2},
        {"signum", {0}, 0, nan}, {"signum", {-0.1L}, -1, nan}, {"signum", {3}, 1, nan},
    };
    ArithmeticBench b;
    for (auto& c : cases) {
        auto m = MakeObject<TBTMath>();
        m->SetFunction(indexOf(c.f));
        b.drive(*m, c.in);
        const double got = double(m->Out(0).Value);
        // ±kLargestFinite is compared exactly, because converting it to double overflows to
        // infinity and EXPECT_NEAR would fail.
        if (std::fabs(c.out0) == kLargestFinite)
            EXPECT_EQ(m->Out(0).Value, c.out0) << c.f;
        else
            EXPECT_NEAR(got, double(c.out0), 1e-12) << c.f << " case " << &c - cases;
        if (!std::isnan(c.out1))
            EXPECT_NEAR(double(m->Out(1).Value), double(c.out1), 1e-12) << c.f << " case " << &c - cases;
    }
}

TEST(MathFunction, FaultsKeepTheOutputs)
{
    struct Case { const char* f; std::vector<std::optional<Extended>> in; } cases[] = {
        {"ln", {0}}, {"ln", {-1}}, {"lg10", {0}}, {"lg2", {-4}}, {"rt2", {-1}}, {"arcsin", {1.5L}},
        {"arccos", {-2}}, {"arccosh", {0.5L}}, {"arctanh", {1.5L}}, {"1/x", {0}}, {"1/x", {open}},
        {"cotan", {0}}, {"rt", {8, 0}}, {"rt", {-8, 3}}, {"x^y", {0, -1}}, {"x^y", {-8, 1.0L / 3}},
        {"ln", {NAN}}, {"sin", {NAN}}, {"rt", {1, 1E-4940L}},
        // beyond the range
        {"exp", {1E6L}}, {"sinh", {1E6L}}, {"exp10", {1E6L}}, {"exp2", {1E6L}}, {"cosh", {-1E6L}},
        {"deg", {1.1E4931L}}, {"x^y", {10, 5000}}, {"x^y", {1E300L, 1E300L}}, {"1/x", {1E-4940L}},
        {"rt", {1E4000L, 0.5L}},
    };
    ArithmeticBench b;
    for (auto& c : cases) {
        auto m = MakeObject<TBTMath>();
        m->SetFunction(indexOf(c.f));
        m->SimStart();
        // For domain errors, poles, NaN and out-of-range results, Calculate writes nothing. The
        // output is 0 after SimStart, and a hand-written 42 survives the second step.
        b.drive(*m, c.in);
        EXPECT_EQ(m->Out(0).Value, 0) << c.f << " case " << &c - cases;   // 0 at the start
        m->Out(0).Value = 42;
        b.drive(*m, c.in);
        EXPECT_EQ(m->Out(0).Value, 42) << c.f << " case " << &c - cases;
    }
}

// ---- the overflow rule ----

TEST(FiniteResult, OverflowClampsAndNotANumberIsZero)
{
    const Extended inf = HUGE_VALL;
    // Infinities become ±kLargestFinite and NaN of either sign becomes 0. Finite values, the
    // subnormal 1E-4940 among them, pass unchanged.
    struct Case { Extended in, out; } cases[] = {
        {inf, kLargestFinite}, {-inf, -kLargestFinite}, {NAN, 0}, {-NAN, 0},
        {kLargestFinite, kLargestFinite}, {-2.5L, -2.5L}, {0, 0}, {1E-4940L, 1E-4940L},
    };
    for (auto c : cases)
        EXPECT_EQ(FiniteResult(c.in), c.out) << double(c.in);
}

// Every arithmetic step that leaves the range puts the largest finite value of
// the result's sign on its pin, never an infinity or NaN; the function
// component's poles of arctanh do the same (its other overflows are faults
// that keep the outputs).
TEST(FiniteResult, StepsThatOverflow)
{
    using Make = std::unique_ptr<TIOBauteil> (*)();
    const Make add = [] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTAdd>()); };
    const Make sub = [] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTSub>()); };
    const Make mul = [] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTMul>()); };
    const Make div = [] { return std::unique_ptr<TIOBauteil>(MakeObject<TBTDiv>()); };
    // 1E4000 is finite in the 80-bit type, but its square overflows.
    const Extended big = 1E4000L, max = kLargestFinite;
    // Here big × big × 0 is an overflow times zero, which is NaN and so gives 0. max + max is
    // clamped to max, and the following -max keeps it there. NaN / 2 gives 0.
    struct Case { Make make; const char* f; std::vector<std::optional<Extended>> in; Extended out; } cases[] = {
        {mul, nullptr, {big, big}, max},
        {mul, nullptr, {-big, big}, -max},
        {mul, nullptr, {big, big, 0}, 0},               // 0 times infinity: not a number
        {mul, nullptr, {big, -big, -big}, max},
        {add, nullptr, {max, max}, max},
        {add, nullptr, {-max, -max, 1}, -max},
        {add, nullptr, {max, max, -max}, max},          // stays beyond the range once there
        {sub, nullptr, {-max, max}, -max},
        {div, nullptr, {big, 1E-4000L}, max},
        {div, nullptr, {-big, 1E-4000L}, -max},
        {div, nullptr, {NAN, 2}, 0},
        {div, nullptr, {5, 0}, TBTDiv::kZeroDivisorResult},   // the zero divisor keeps its own value
        {nullptr, "arctanh", {1}, max},
        {nullptr, "arctanh", {-1}, -max},
    };
    ArithmeticBench b;
    for (auto& c : cases) {
        std::unique_ptr<TIOBauteil> a;
        if (c.make) {
            a = c.make();
            a->SetInputCount(int(c.in.size()));
        } else {
            auto m = MakeObject<TBTMath>();
            m->SetFunction(indexOf(c.f));
            a = std::move(m);
        }
        // The 42 shows whether this step wrote the output at all.
        a->Out(0).Value = 42;
        b.drive(*a, c.in);
        EXPECT_EQ(a->Out(0).Value, c.out) << a->ClassName() << " case " << &c - cases;
        for (int i = 0; i < a->OutputCount; ++i)
            EXPECT_TRUE(std::isfinite(a->Out(i).Value)) << a->ClassName() << " case " << &c - cases;
    }
    // A radius within the range comes out exactly; one beyond it is a fault
    // that keeps the output.
    auto pol = MakeObject<TBTMath>();
    pol->SetFunction(indexOf("pol"));
    // Squaring 3E4000 or 4E4000 would leave the range, yet the radius of 5E4000 comes out. With
    // {max, max} the radius √2·max is beyond the range, so the fault keeps the 5E4000 from before.
    b.drive(*pol, {3E4000L, 4E4000L});
    EXPECT_NEAR(double(pol->Out(1).Value / 5E4000L), 1.0, 1e-15);
    b.drive(*pol, {max, max});
    EXPECT_NEAR(double(pol->Out(1).Value / 5E4000L), 1.0, 1e-15);
}

// The overflow rule keeps the step free of allocation.
TEST(FiniteResult, StepsDoNotAllocate)
{
    VK_REQUIRE_ALLOC_COUNTING();
    // Every input is driven from the two outputs of one source, taking outputs 0 and 1 in turn by
    // pin index.
    std::vector<std::unique_ptr<TIOBauteil>> parts;
    parts.push_back(MakeObject<TBTAdd>());
    parts.push_back(MakeObject<TBTSub>());
    parts.push_back(MakeObject<TBTMul>());
    parts.push_back(MakeObject<TBTDiv>());
    for (const char* f : {"exp", "x^y", "arctanh", "pol"}) {
        auto m = MakeObject<TBTMath>();
        m->SetFunction(indexOf(f));
        parts.push_back(std::move(m));
    }
    auto source = MakeObject<TIOBauteil>();
    source->SetOutputCount(2);
    for (auto& p : parts)
        for (int i = 0; i < p->InputCount; ++i)
            p->In(i).Driver = &source->Out(i % 2);
    const Extended values[] = {1E4000L, -1E4000L, 1, 0, NAN, 1E-4940L};
    AllocCounter allocations;
    bool finite = true;
    // The 100 steps cycle the two outputs through pairs of the six values, which include
    // overflowing, NaN, zero and subnormal values. The counter started before the loop must report
    // no allocation at Stop.
    for (int k = 0; k < 100; ++k) {
        source->Out(0).Value = values[k % 6];
        source->Out(1).Value = values[(k / 6) % 6];
        for (auto& p : parts) {
            p->Calculate();
            finite = finite && std::isfinite(p->Out(0).Value);
        }
    }
    EXPECT_EQ(allocations.Stop(), 0);
    EXPECT_TRUE(finite);
}

TEST(MathFunction, PinsFollowTheFunction)
{
    struct Case { const char* f; std::vector<std::string> in, out; } cases[] = {
        {"sin", {"x"}, {"y"}}, {"pi", {}, {"y"}}, {"e", {}, {"y"}}, {"x^y", {"x", "y"}, {"y"}},
        {"rt", {"x", "y"}, {"y"}}, {"pol", {"x", "y"}, {"w", "r"}}, {"cart", {"r", "w"}, {"y", "x"}},
        {"comp", {"x", "y"}, {"L", "H"}}, {"signum", {"x"}, {"y"}},
    };
    auto m = MakeObject<TBTMath>();
    // A fresh component starts with function 0, prefix MATH and label Math.
    EXPECT_EQ(m->Function(), 0);
    EXPECT_EQ(m->Prefix, "MATH");
    EXPECT_EQ(m->HelpContext, 18495);
    EXPECT_EQ(m->Label, "Math");
    for (auto& c : cases) {
        // One component is switched through the cases in order, so each case also checks the pins
        // left after the previous function's pins.
        m->SetFunction(indexOf(c.f));   // from the previous function, pol to cart renames only
        ASSERT_EQ(m->InputCount, int(c.in.size())) << c.f;
        ASSERT_EQ(m->OutputCount, int(c.out.size())) << c.f;
        for (size_t i = 0; i < c.in.size(); ++i)
            EXPECT_EQ(m->In(int(i)).Name, c.in[i]) << c.f;
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(m->Out(int(i)).Name, c.out[i]) << c.f;
        // The last line of the hint text, after the final carriage return, is the function's name.
        EXPECT_EQ(m->GetHintText().substr(m->GetHintText().rfind('\r') + 1), c.f);
    }
}

TEST(MathFunction, DialogSetsTheFunction)
{
    for (bool ok : {true, false}) {
        auto m = MakeObject<TBTMath>();
        answer([&](TDefault_Dlg& dlg) {
            EXPECT_EQ(dlg.Caption(), "Math");
            EXPECT_EQ(dlg.HelpContext, 18495);
            auto* combo = editor<TComboPropEditor>(dlg, 0);
            // The combo lists 36 functions, and entry 32 is "pol". OK sets it, which gives pol's
            // two outputs. Cancel keeps function 0 with one output.
            ASSERT_EQ(combo->Combo->count(), 36);
            EXPECT_EQ(combo->Combo->itemText(32).toStdString(), "pol");
            combo->Combo->setCurrentIndex(32);
        }, ok);
        EXPECT_EQ(m->EditProperties(), ok ? 1 : 2);
        EXPECT_EQ(m->Function(), ok ? 32 : 0);
        EXPECT_EQ(m->OutputCount, ok ? 2 : 1);
    }
    DialogHooks() = TDialogHooks{};
}

TEST(MathFunction, StreamRecord)
{
    auto m = MakeObject<TBTMath>();
    m->SetFunction(32);
    const auto bytes = saved(*m);
    // the function index as a one-byte integer after the component record
    ASSERT_GE(bytes.size(), 2u);
    // The last two bytes are the function field, and the final one holds the index 32.
    EXPECT_EQ(bytes[bytes.size() - 2], 0x02);
    EXPECT_EQ(bytes[bytes.size() - 1], 0x20);
    auto back = reload<TBTMath>(bytes);
    EXPECT_EQ(back->Function(), 32);
    // The reload rebuilds the pins for pol, so input 1 is "y" and output 1 is "r".
    EXPECT_EQ(back->In(1).Name, "y");
    EXPECT_EQ(back->Out(1).Name, "r");

    // A damaged index is a clear error, not a read beyond the table.
    for (uint8_t bad : {uint8_t(36), uint8_t(0xFF)}) {
        auto damaged = bytes;
        damaged.back() = bad;
        TStream s(damaged, false);
        TReader r(s);
        auto c = MakeObject<TBTMath>();
        EXPECT_THROW(c->LoadFromStream(r, 46), StreamError);
    }
}

TEST(MathFunction, FunctionChangeOnASheetDropsTheWire)
{
    RegisterCoreClasses();
    TPlatine sheet;
    auto& src = Place(sheet, MakeObject<TTestSource>(), 400, 960);
    auto& m = Place(sheet, MakeObject<TBTMath>(), 1000, 1000);
    src.Value = kPi / 2;
    sheet.AddWire(WiringPoint(src.Out(0)), WiringPoint(m.In(0)));
    auto& probe = Place(sheet, MakeObject<TTestProbe>(), m.Out(0).X + 200, m.Out(0).Y - 40);
    sheet.AddWire(WiringPoint(m.Out(0)), WiringPoint(probe.In(0)));
    // Counts the TSegment objects on the sheet, that is, the wire segments.
    auto wires = [&] {
        int n = 0;
        for (auto& o : sheet.Objects)
            n += dynamic_cast<TSegment*>(o.get()) ? 1 : 0;
        return n;
    };
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    sheet.SimStep();
    // With the default function the source's π/2 gives 1 at the probe.
    EXPECT_NEAR(double(probe.Value), 1.0, 1e-15);
    // The run is stopped before the function is changed.
    sheet.SimStopAll();
    const int before = wires();

    // Switching to "pi" leaves no inputs, and the wire to the former input 0 disappears from the
    // sheet. After a new preparation the probe reads π.
    m.SetFunction(indexOf("pi"));
    EXPECT_EQ(m.InputCount, 0);
    EXPECT_LT(wires(), before);
    sheet.PrepareSimulation();
    sheet.SimStep();
    EXPECT_NEAR(double(probe.Value), double(kPi), 1e-15);
    sheet.SimStopAll();
}

// ---- polynomial ----

TEST(Polynomial, Values)
{
    // The inputs are X followed by C0 to Cn, and the output is the sum of Ci·X^i. For X = 3 with C
    // = 1, 0, 1 it gives 1 + 9 = 10. An open C0 reads 0, so 4·2 = 8. X = -2 with all ones gives 1
    // - 2 + 4 - 8 = -5. (1E400)^15 and 1E4000·1E4000 overflow and give kFaultResult.
    struct Case { int degree; std::vector<std::optional<Extended>> in; Extended out; } cases[] = {
        {2, {3, 1, 0, 1}, 10},
        {2, {0, 1, 0, 1}, 1},         // power(0, 0) = 1
        {1, {2, open, 4}, 8},
        {0, {5, 7}, 7},
        {3, {-2, 1, 1, 1, 1}, -5},
        {15, {1E400L, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, TBTPolynom::kFaultResult},
        {1, {1E4000L, 0, 1E4000L}, TBTPolynom::kFaultResult},
    };
    ArithmeticBench b;
    for (auto& c : cases) {
        auto p = MakeObject<TBTPolynom>();
        // The input count is the degree plus two, one pin for X and n + 1 coefficient pins.
        p->SetInputCount(c.degree + 2);
        ASSERT_EQ(p->Degree(), c.degree);
        b.drive(*p, c.in);
        EXPECT_EQ(p->Out(0).Value, c.out) << "case " << &c - cases;
    }
}

TEST(Polynomial, PinsAndDialog)
{
    LanguageGuard guard;
    SetUiLanguage(1);
    auto p = MakeObject<TBTPolynom>();
    EXPECT_EQ(p->Prefix, "Poly");
    EXPECT_EQ(p->HelpContext, 18496);
    EXPECT_EQ(p->Label, "Polynomial");
    // The default degree is 1, which gives X, C0 and C1.
    ASSERT_EQ(p->InputCount, 3);
    EXPECT_EQ(p->In(0).Name, "X");
    EXPECT_EQ(p->In(1).Name, "C0");
    EXPECT_EQ(p->In(2).Name, "C1");
    EXPECT_EQ(p->Out(0).Name, "Y");

    // The spin box covers degrees 0 to 15 and the resulting input count is degree + 2. Cancel
    // keeps the default 3, and the last input is named after the highest coefficient.
    struct Case { int degree; bool ok; int inputs; } cases[] = {{15, true, 17}, {0, true, 2}, {4, false, 3}};
    for (auto c : cases) {
        auto q = MakeObject<TBTPolynom>();
        answer([&](TDefault_Dlg& dlg) {
            EXPECT_EQ(dlg.Caption(), "Polynomial");
            EXPECT_EQ(dlg.PropScrollbox->Rows.at(0)->Label, "n-Polynom");
            auto* spin = editor<TSpinPropEditor>(dlg, 0);
            EXPECT_EQ(spin->Spin->value(), 1);
            EXPECT_EQ(spin->Spin->minimum(), 0);
            EXPECT_EQ(spin->Spin->maximum(), 15);
            spin->Spin->setValue(c.degree);
        }, c.ok);
        EXPECT_EQ(q->EditProperties(), c.ok ? 1 : 2);
        EXPECT_EQ(q->InputCount, c.inputs);
        EXPECT_EQ(q->In(q->InputCount - 1).Name, "C" + std::to_string(c.inputs - 2));
    }
    DialogHooks() = TDialogHooks{};
}

// ---- fixed value ----

TEST(FixedValue, PrefixAndNamesByLanguage)
{
    LanguageGuard guard;
    struct Case { int lang; const char* prefix; const char* name; } cases[] = {
        {0, "FW", "Festwert"}, {1, "FV", "Fixed value"}, {2, "VF", "Valeur fixe"},
    };
    // The component is created after each language switch. Only the prefix and the label change;
    // the help context, the pins and the default value of 1 stay the same.
    for (auto c : cases) {
        SetUiLanguage(c.lang);
        auto f = MakeObject<TBTFest>();
        EXPECT_EQ(f->Prefix, c.prefix);
        EXPECT_EQ(f->Label, c.name);
        EXPECT_EQ(f->HelpContext, 18440);
        EXPECT_EQ(f->InputCount, 0);
        ASSERT_EQ(f->OutputCount, 1);
        EXPECT_EQ(f->Out(0).Name, "");
        EXPECT_EQ(f->FixedValue, 1);
    }
}

TEST(FixedValue, StreamRecordIsTenRawBytes)
{
    auto f = MakeObject<TBTFest>();
    const auto bytes = saved(*f);
    // The record ends with the value in 10 raw bytes. Cutting 3 of them must throw.
    const std::vector<uint8_t> one = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};   // 1.0, 80-bit
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 10, bytes.end()), one);
    f->FixedValue = -0.1L;
    auto back = reload<TBTFest>(saved(*f));
    EXPECT_EQ(back->FixedValue, -0.1L);
    // a record cut short is an error, not a half-read value
    auto cut = bytes;
    cut.resize(cut.size() - 3);
    TStream s(cut, false);
    TReader r(s);
    EXPECT_THROW(MakeObject<TBTFest>()->LoadFromStream(r, 46), StreamError);
}

TEST(FixedValue, WrittenAtTheStartOnly)
{
    RegisterCoreClasses();
    TPlatine sheet;
    auto& f = Place(sheet, MakeObject<TBTFest>(), 400, 1000);
    auto& probe = Place(sheet, MakeObject<TTestProbe>(), f.Out(0).X + 200, f.Out(0).Y - 40);
    sheet.AddWire(WiringPoint(f.Out(0)), WiringPoint(probe.In(0)));
    f.FixedValue = 3.5L;
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    sheet.SimStep();
    EXPECT_EQ(probe.Value, 3.5L);
    // The new value is not passed on while the run goes on. It reaches the probe only after
    // SimStopAll and a new PrepareSimulation.
    f.FixedValue = 8;   // changed while running
    sheet.SimStep();
    EXPECT_EQ(probe.Value, 3.5L);
    sheet.SimStopAll();
    sheet.PrepareSimulation();
    sheet.SimStep();
    EXPECT_EQ(probe.Value, 8);
    sheet.SimStopAll();
}

TEST(FixedValue, Dialog)
{
    // A point separator makes the editor show "1.2345679" and read "2.5".
    SetDecimalSeparator(".");
    // Rows 0, 2 and 3 are the value, the label and the check box. On OK, "abc" gives 0. On Cancel
    // the value is re-read from the shown 8 digits, while the label stays "FW1" and
    // RuntimeAdjustable stays false.
    struct Case { std::string text; bool ok; Extended value; std::string label; } cases[] = {
        {"2.5", true, 2.5L, "Offset"},
        {"abc", true, 0, "Offset"},
        {"2.5", false, 1.2345679L, "FW1"},   // Cancel re-reads the shown 8 digits
    };
    for (auto& c : cases) {
        auto f = MakeObject<TBTFest>();
        f->SetLabel("FW1");
        f->FixedValue = 1.23456789L;
        answer([&](TDefault_Dlg& dlg) {
            EXPECT_EQ(dlg.Caption(), "FW1");
            EXPECT_EQ(dlg.HelpContext, 18440);
            auto& rows = dlg.PropScrollbox->Rows;
            ASSERT_EQ(rows.size(), 4u);
            EXPECT_EQ(rows[0]->Label, "Wert");
            auto* value = editor<TEditPropEditor>(dlg, 0);
            EXPECT_EQ(value->Edit->text().toStdString(), "1.2345679");
            value->Edit->setText(QString::fromStdString(c.text));
            editor<TEditPropEditor>(dlg, 2)->Edit->setText("Offset");
            editor<TCheckPropEditor>(dlg, 3)->Check->setChecked(true);
        }, c.ok);
        EXPECT_EQ(f->EditProperties(), c.ok ? 1 : 2);
        EXPECT_NEAR(double(f->FixedValue), double(c.value), 1e-12);
        EXPECT_EQ(f->Label, c.label);
        EXPECT_EQ(f->RuntimeAdjustable, c.ok);
    }
    // during a run there is no options section
    Program().Running = true;
    auto f = MakeObject<TBTFest>();
    // While Program().Running is set, only the value row is shown.
    size_t rows = 0;
    answer([&](TDefault_Dlg& dlg) { rows = dlg.PropScrollbox->Rows.size(); }, true);
    f->EditProperties();
    EXPECT_EQ(rows, 1u);
    Program().Running = false;
    DialogHooks() = TDialogHooks{};
}

TEST(FixedValue, SymbolAndHintTexts)
{
    SetDecimalSeparator(",");
    // FormatGeneral3 keeps three significant digits and uses the set separator. 999.6 rounds up to
    // 1E3, and 0.000001234 switches to E notation while 0.001234 does not.
    struct Case { Extended x; const char* text; } cases[] = {
        {1, "1"}, {-2.5L, "-2,5"}, {3.14159L, "3,14"}, {123.4L, "123"}, {999.6L, "1E3"},
        {123456, "1,23E5"}, {0.001234L, "0,00123"}, {0.000001234L, "1,23E-6"}, {0, "0"},
    };
    for (auto c : cases)
        EXPECT_EQ(FormatGeneral3(c.x), c.text) << double(c.x);
    auto f = MakeObject<TBTFest>();
    f->FixedValue = 0.5L;
    const std::string hint = f->GetHintText();
    // The hint's last line shows the value with the comma separator.
    EXPECT_EQ(hint.substr(hint.rfind('\r')), "\r= 0,5");
    SetDecimalSeparator(".");
}

TEST(FixedValue, SymbolTextKeepsThePointOnAGermanDesktop)
{
    test::GermanNumbers de;
    // The test fails with a setup hint when the German locale is not installed.
    ASSERT_TRUE(de.ok()) << "the locale de_DE.UTF-8 is missing: run scripts/setup.sh";
    SetDecimalSeparator(".");
    // Even with German number settings active, the explicit "." separator is used.
    EXPECT_EQ(FormatGeneral3(-2.5L), "-2.5");
    EXPECT_EQ(FormatGeneral3(3.14159L), "3.14");
    EXPECT_EQ(FormatGeneral3(0.000001234L), "1.23E-6");
    SetDecimalSeparator("");
}

TEST(ArithmeticLibrary, RegisteredByName)
{
    RegisterCoreClasses();
    RegisterComponentClasses();
    for (const char* cls : {"TBTAdd", "TBTSub", "TBTMul", "TBTDiv", "TBTMath", "TBTPolynom", "TBTFest"}) {
        // Each class must be found by name, and the object made must report that same name.
        auto o = CreateObjectByName(cls);
        ASSERT_NE(o, nullptr) << cls;
        EXPECT_EQ(o->ClassName(), cls);
    }
}

#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>

namespace {

QImage paint(TGrundBT& c, bool glyph)
{
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    TCanvas canvas(&painter);
    // The component is moved to (100, 100). Then either its own Paint is called or only the base
    // TGrundBT::Paint, so that the two images can be compared.
    c.MoveBy(100 - c.X, 100 - c.Y);
    if (glyph)
        c.Paint(canvas);
    else
        c.TGrundBT::Paint(canvas);
    return img;
}

// Red pixels inside the body: the glyph of a selected component.
int redInBody(const QImage& img, const TIOBauteil& c)
{
    int n = 0;
    // A 2-pixel margin inside the body is skipped, so the frame is not counted. Only strongly red
    // pixels are counted.
    for (int y = c.Body.top + 2; y < c.Body.bottom - 2; ++y)
        for (int x = c.Body.left + 2; x < c.Body.right - 2; ++x) {
            const QRgb p = img.pixel(x, y);
            n += qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100;
        }
    return n;
}

} // namespace

TEST(ArithmeticSymbols, GlyphInsideTheBody)
{
    std::vector<std::unique_ptr<TGrundBT>> all;
    all.push_back(MakeObject<TBTAdd>());
    all.push_back(MakeObject<TBTDiv>());
    all.push_back(MakeObject<TBTMath>());
    all.push_back(MakeObject<TBTPolynom>());
    all.push_back(MakeObject<TBTFest>());
    for (auto& c : all) {
        // A full paint that differs from the base paint shows that a glyph is drawn. After
        // selection, red pixels must appear inside the body.
        EXPECT_NE(paint(*c, true), paint(*c, false)) << c->ClassName();
        c->SetSelected(true);
        EXPECT_GT(redInBody(paint(*c, true), *c), 0) << c->ClassName();
    }
}
