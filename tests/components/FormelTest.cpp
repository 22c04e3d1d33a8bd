// The formula component: substitution of the inputs, evaluation only on a
// changed text, the error value, its dialog, record and hint.
#include "components/BT_Formel.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "platform/Filer.h"
#include "support/CircuitParts.h"
#include "support/ComponentKit.h"
#include "support/DialogKit.h"
#include "support/GermanNumbers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Drives the inputs from free outputs, as wires do after a run's preparation.
struct FormelBench {
    std::vector<std::unique_ptr<TIOBauteil>> sources;
    // Makes one single-output object per value, for inputs 0 up to the smaller of `InputCount` and
    // the number of values, and makes it that input's `Driver`. The old sources are freed first,
    // so inputs beyond the given values are left alone and the component must be driven again
    // before the next `Calculate`.
    void drive(TIOBauteil& c, const std::vector<Extended>& values)
    {
        sources.clear();
        for (int i = 0; i < c.InputCount && i < int(values.size()); ++i) {
            auto s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
            s->Out(0).Value = values[size_t(i)];
            c.In(i).Driver = &s->Out(0);
            sources.push_back(std::move(s));
        }
    }
};

// Builds a formula component with its input count set before its text, then starts a run, so
// `LastText` is empty and output 0 is 0. The first `Calculate` therefore always evaluates.
std::unique_ptr<TBTFormel> formula(const char* text, int inputs)
{
    auto f = MakeObject<TBTFormel>();
    f->SetInputCount(inputs);
    f->Formula = text;
    f->SimStart();
    return f;
}

} // namespace

// `LanguageGuard` puts back the UI language that the `SetUiLanguage` calls below change.
TEST(FormulaComponent, ClassValues)
{
    LanguageGuard guard;
    auto f = MakeObject<TBTFormel>();
    EXPECT_EQ(f->Prefix, "FRM");
    EXPECT_EQ(f->HelpContext, 18500);
    ASSERT_EQ(f->InputCount, 1);
    EXPECT_EQ(f->In(0).Name, "E0");
    ASSERT_EQ(f->OutputCount, 1);
    EXPECT_EQ(f->Out(0).Name, "A");
    EXPECT_EQ(f->GetDefaultName(), "Formel\runiversell");
    SetUiLanguage(1);
    EXPECT_EQ(f->GetDefaultName(), "Formula");
    SetUiLanguage(2);
    EXPECT_EQ(f->GetDefaultName(), "Formule");
    // The accepted input counts run from 1 to 16 with one output. Both 0 and 17 are turned down.
    EXPECT_TRUE(f->AcceptsPinCounts(16, 1));
    EXPECT_FALSE(f->AcceptsPinCounts(17, 1));
    EXPECT_FALSE(f->AcceptsPinCounts(0, 1));
    // The class can be built by name only once the component classes are registered.
    RegisterComponentClasses();
    EXPECT_NE(CreateObjectByName("TBTFormel"), nullptr);
}

// Each case drives a fresh component and compares with a tolerance of 1e-12 times the larger of 1
// and the expected value. For example, "E0+E1*2" with 1 and 3 gives 1 + 3·2 = 7, while for 1E33
// the tolerance is 1E21.
TEST(FormulaComponent, OutputsFromInputs)
{
    struct Case {
        const char* formula;
        int inputs;
        std::vector<Extended> values;
        Extended out;
    } cases[] = {
        {"E0+E1*2", 2, {1, 3}, 7},
        // substituted values are not bracketed: -(3^2)
        {"E0^2", 1, {-3}, -9},
        // "E12" is input 1's text followed by the digit 2: " 3.00000000000000E+00002"
        {"E12", 2, {0, 3}, 300},
        // with six inputs the "E5" of a number is input 5
        {"1E5", 6, {0, 0, 0, 0, 0, 2}, 12},
        {"1E5", 1, {0}, 1e5},
        {"E15-E1", 16, {0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10}, 6},
        // errors give 1E33
        {"1/E0", 1, {0}, 1e33L},
        {"LN(E0)", 1, {-1}, 1e33L},
        {"SIN(", 1, {0}, 1e33L},
        {"E0*0.1", 1, {3}, 0.3},
    };
    for (const auto& c : cases) {
        auto f = formula(c.formula, c.inputs);
        FormelBench b;
        b.drive(*f, c.values);
        f->Calculate();
        EXPECT_NEAR(double(f->Out(0).Value), double(c.out), 1e-12 * std::max(1.0, std::fabs(double(c.out))))
            << c.formula;
    }
}

// The expected 1.5·2.5 − 0.25 = 3.5 is exact in binary, so the test compares for equality. The
// assert stops the test when the German number settings could not be put in place.
TEST(FormulaComponent, OutputsUnderGermanNumbers)
{
    GermanNumbers german;
    ASSERT_TRUE(german.ok());
    auto f = formula("E0*2.5+E1", 2);
    FormelBench b;
    b.drive(*f, {1.5, -0.25});
    f->Calculate();
    EXPECT_EQ(f->Out(0).Value, 3.5L);
}

TEST(FormulaComponent, EvaluatesOnlyAChangedText)
{
    auto f = formula("E0*2", 1);
    FormelBench b;
    b.drive(*f, {4});
    f->Calculate();
    EXPECT_EQ(f->Out(0).Value, 8.0L);
    // An unchanged text is not evaluated again: a value put on the output
    // stays.
    f->Out(0).Value = 77;
    f->Calculate();
    EXPECT_EQ(f->Out(0).Value, 77.0L);
    // A new input value changes the substituted text, so it is evaluated again: 5·2 = 10.
    b.sources[0]->Out(0).Value = 5;
    f->Calculate();
    EXPECT_EQ(f->Out(0).Value, 10.0L);
    // A new run starts at 0 and evaluates in its first step.
    f->SimStart();
    EXPECT_EQ(f->Out(0).Value, 0.0L);
    // The cleared last text is what forces the first step of a new run to evaluate, even though
    // the inputs are the same as before.
    EXPECT_TRUE(f->LastText.empty());
    f->Calculate();
    EXPECT_EQ(f->Out(0).Value, 10.0L);
    // An empty formula leaves the output alone.
    f->Formula.clear();
    f->Out(0).Value = 3;
    f->Calculate();
    EXPECT_EQ(f->Out(0).Value, 3.0L);
}

TEST(FormulaComponent, DialogStoresTheFormulaInItsForm)
{
    struct Case {
        bool ok;
        int inputs;
        const char* typed;
        int expectInputs;
        const char* expectFormula;
    } cases[] = {
        {true, 3, "sin(0,5)", 3, "SIN(0.5)"},
        {false, 3, "sin(0,5)", 1, "E0.5*X"},   // the old text, still brought to its form
    };
    // With OK, "sin(0,5)" is stored as "SIN(0.5)", with the decimal comma made a point and the
    // letters upper case. Cancel keeps one input and the old "E0,5*x", which is still stored as
    // "E0.5*X".
    for (const auto& c : cases) {
        auto f = MakeObject<TBTFormel>();
        f->Formula = "E0,5*x";
        answer([&](TDefault_Dlg& dlg) {
            EXPECT_EQ(dlg.HelpContext, 18500);
            EXPECT_EQ(dlg.Caption(), f->GetLabel());
            auto& rows = dlg.PropScrollbox->Rows;
            // Row 0 edits the input count, with a spin range of 1 to 16, and row 1 edits the
            // formula text.
            ASSERT_GE(rows.size(), 2u);
            EXPECT_EQ(rows[0]->Label, "Eingänge");
            EXPECT_EQ(rows[1]->Label, "Formel");
            auto* spin = dynamic_cast<TSpinPropEditor*>(rows[0]->Editor);
            auto* edit = dynamic_cast<TEditPropEditor*>(rows[1]->Editor);
            ASSERT_TRUE(spin && edit);
            EXPECT_EQ(spin->Spin->minimum(), 1);
            EXPECT_EQ(spin->Spin->maximum(), 16);
            spin->Spin->setValue(c.inputs);
            edit->Edit->setText(QString::fromUtf8(c.typed));
        }, c.ok);
        // `EditProperties` answers 1 after OK and 2 after Cancel.
        EXPECT_EQ(f->EditProperties(), c.ok ? 1 : 2);
        EXPECT_EQ(f->InputCount, c.expectInputs);
        // Inputs are named E0 onwards, so with three inputs the last one is "E2".
        EXPECT_EQ(f->In(f->InputCount - 1).Name, "E" + std::to_string(c.expectInputs - 1));
        EXPECT_EQ(f->Formula, c.expectFormula);
    }
    // Clears the dialog handler so later tests do not get this one.
    DialogHooks() = TDialogHooks{};
}

TEST(FormulaComponent, RecordAndHint)
{
    auto f = MakeObject<TBTFormel>();
    f->SetInputCount(3);
    f->Formula = "E0+E1*E2";
    TStream s;
    {
        TWriter w(s);
        f->SaveToStream(w);
    }
    TStream in(s.bytes(), false);
    TReader r(in);
    auto g = MakeObject<TBTFormel>();
    g->LoadFromStream(r, 46);
    // Nothing may be left unread: loading must take exactly what saving wrote.
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(g->Formula, "E0+E1*E2");
    EXPECT_EQ(g->InputCount, 3);
    // The hint is the default hint of a fresh formula component, followed by "\r" and the formula.
    EXPECT_EQ(g->GetHintText(), MakeObject<TBTFormel>()->GetHintText() + "\rE0+E1*E2");
}
