/*
 * Checks the gate components on their own, without a sheet. `GatesBench` feeds each input from a
 * fresh single-output object holding 5 or 0, or leaves it unconnected, and then calls `Calculate`.
 * The tests compare output 0 with 5 or 0. Further tests check the class values and the UI
 * language, and the negation flag by painting into an image and reading pixels. The last test
 * drives the input-count dialog through a `DialogHooks` handler that is cleared at its end.
 */
#include "components/Gates.h"
#include "core/Translation.h"
#include "support/ComponentKit.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Drives a gate's inputs from free outputs, as wires would after a run's
// preparation; -1 leaves an input unconnected.
struct GatesBench {
    std::vector<std::unique_ptr<TIOBauteil>> sources;
    // A level of 1 puts 5 on the driver, 0 puts 0, and -1 or a missing entry leaves the pin
    // unconnected. `Calculate` runs at the end, so the output can be read at once.
    void drive(TIOBauteil& gate, const std::vector<int>& levels)
    {
        sources.clear();
        for (int i = 0; i < gate.InputCount; ++i) {
            int l = i < int(levels.size()) ? levels[size_t(i)] : -1;
            if (l < 0) {
                // The driver from an earlier drive was freed by the clear above, so an unconnected
                // pin must lose its pointer.
                gate.In(i).Driver = nullptr;
                continue;
            }
            auto s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
            s->Out(0).Value = l ? 5.0L : 0.0L;
            gate.In(i).Driver = &s->Out(0);
            sources.push_back(std::move(s));
        }
        gate.Calculate();
    }
};


} // namespace

// Unconnected inputs read high: AND(-1,-1) is high, NAND(-1,-1) and the inverter on -1 are low,
// and OR(-1,0) is high.
TEST(Gates, TruthTables)
{
    struct Case {
        std::unique_ptr<TIOBauteil> (*make)();
        std::vector<int> in;
        bool out;
    } cases[] = {
        {make<TBTInverter>, {0}, true}, {make<TBTInverter>, {1}, false}, {make<TBTInverter>, {-1}, false},
        {make<TBTAnd>, {0, 0}, false}, {make<TBTAnd>, {1, 0}, false}, {make<TBTAnd>, {1, 1}, true},
        {make<TBTAnd>, {-1, -1}, true},
        {make<TBTNand>, {1, 1}, false}, {make<TBTNand>, {0, 1}, true}, {make<TBTNand>, {-1, -1}, false},
        {make<TBTOr>, {0, 0}, false}, {make<TBTOr>, {0, 1}, true}, {make<TBTOr>, {-1, 0}, true},
        {make<TBTNor>, {0, 0}, true}, {make<TBTNor>, {1, 0}, false}, {make<TBTNor>, {-1, -1}, false},
        {make<TBTExor>, {0, 0}, false}, {make<TBTExor>, {1, 0}, true}, {make<TBTExor>, {1, 1}, false},
    };
    GatesBench b;
    for (auto& c : cases) {
        auto g = c.make();
        b.drive(*g, c.in);
        // The pointer difference gives the failing case's index in the array.
        EXPECT_EQ(g->Out(0).Value, c.out ? 5.0L : 0.0L) << g->ClassName() << " case " << &c - cases;
    }
}

TEST(Gates, SixteenInputsAndInversions)
{
    GatesBench b;
    auto x = MakeObject<TBTExor>();
    x->SetInputCount(3);
    // Three highs make an odd count, so EXOR is high. With two the count is even, so it is low.
    b.drive(*x, {-1, -1, -1});   // three unconnected inputs read high: odd
    EXPECT_EQ(x->Out(0).Value, 5.0L);
    x->SetInputCount(2);
    b.drive(*x, {-1, -1});
    EXPECT_EQ(x->Out(0).Value, 0.0L);

    auto a = MakeObject<TBTAnd>();
    a->SetInputCount(16);
    // Added inputs get empty names.
    EXPECT_EQ(a->In(15).Name, "");
    std::vector<int> all(16, 1);
    b.drive(*a, all);
    EXPECT_EQ(a->Out(0).Value, 5.0L);
    all[9] = 0;
    b.drive(*a, all);
    EXPECT_EQ(a->Out(0).Value, 0.0L);
    // an inverted pin turns the low input high again
    a->In(9).Inverted = true;
    b.drive(*a, all);
    EXPECT_EQ(a->Out(0).Value, 5.0L);
    // an inverted unconnected input reads low
    auto o = MakeObject<TBTOr>();
    o->In(0).Inverted = o->In(1).Inverted = true;
    b.drive(*o, {-1, -1});
    EXPECT_EQ(o->Out(0).Value, 0.0L);
    // an inverted output
    o->Out(0).Inverted = true;
    b.drive(*o, {-1, -1});
    EXPECT_EQ(o->Out(0).Value, 5.0L);
}

TEST(Gates, ClassValues)
{
    struct Case { std::unique_ptr<TIOBauteil> (*make)(); const char* prefix; int32_t help; int inputs; };
    for (auto c : {Case{make<TBTInverter>, "INV", 18230, 1}, Case{make<TBTAnd>, "AND", 18235, 2},
                   Case{make<TBTNand>, "NAND", 18240, 2}, Case{make<TBTOr>, "OR", 18245, 2},
                   Case{make<TBTNor>, "NOR", 18250, 2}, Case{make<TBTExor>, "EXOR", 18255, 2}}) {
        auto g = c.make();
        EXPECT_EQ(g->Prefix, c.prefix);
        EXPECT_EQ(g->HelpContext, c.help);
        EXPECT_EQ(g->InputCount, c.inputs);
        EXPECT_EQ(g->OutputCount, 1);
        // A new gate's label is its default name.
        EXPECT_EQ(g->Label, g->GetDefaultName());
        EXPECT_EQ(g->Out(0).Name, "");
    }
    // Language 2 changes the label of gates made from then on. The language is set back to 0 by
    // hand afterwards.
    SetUiLanguage(2);
    EXPECT_EQ(MakeObject<TBTInverter>()->Label, "Inverseur");
    SetUiLanguage(0);
}

#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>

namespace {

// Paints a gate at (100, 100) with one sheet unit per pixel.
QImage paintGate(TIOBauteil& g)
{
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    TCanvas canvas(&painter);
    // `MoveBy` takes an offset, so subtracting the current position puts the gate's origin at
    // (100, 100).
    g.MoveBy(100 - g.X, 100 - g.Y);
    g.Paint(canvas);
    return img;
}

bool dark(const QImage& img, int x, int y)
{
    // A pixel counts as drawn when its gray value is below 100.
    return qGray(img.pixel(x, y)) < 100;
}

} // namespace

TEST(Gates, NegationFlagOnTheOutputSide)
{
    for (bool mirrored : {false, true}) {
        auto nand = MakeObject<TBTNand>();
        auto andg = MakeObject<TBTAnd>();
        nand->SetMirrored(mirrored);
        andg->SetMirrored(mirrored);
        QImage a = paintGate(*nand), b = paintGate(*andg);
        // The middle height of the body; for example, a top of 100 and a bottom of 140 give 120.
        const int cy = nand->Body.top + (nand->Body.bottom - nand->Body.top) / 2;
        // the middle of the flag's slanted line, outside the body
        const int x = mirrored ? nand->Body.left - 9 : nand->Body.right + 8;
        EXPECT_TRUE(dark(a, x, cy - 8)) << "NAND mirrored=" << mirrored;
        EXPECT_FALSE(dark(b, x, cy - 8)) << "AND mirrored=" << mirrored;
    }
}

#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"

#include <QComboBox>
#include <QPushButton>
#include <QDialog>

// The combo lists 15 counts starting at 2, so index i picks i + 2 inputs: 3 gives 5, 14 gives 16
// and 0 gives 2. Cancel keeps the 2 a NOR starts with.
TEST(Gates, InputCountDialog)
{
    struct Case { int pick; bool ok; int expected; } cases[] = {{3, true, 5}, {14, true, 16}, {3, false, 2}, {0, true, 2}};
    for (auto c : cases) {
        auto g = MakeObject<TBTNor>();
        std::string caption;
        // Replaces the modal run with a handler that reads the dialog, picks an entry and presses
        // OK or Cancel. It hands back the dialog's result, which `EditProperties` answers as 1 or
        // 2.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            auto* combo = dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor);
            EXPECT_EQ(combo->Combo->count(), 15);
            EXPECT_EQ(combo->Combo->currentIndex(), 0);
            combo->Combo->setCurrentIndex(c.pick);
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        EXPECT_EQ(g->EditProperties(), c.ok ? 1 : 2);
        // The dialog's caption is the gate's prefix.
        EXPECT_EQ(caption, "NOR");
        EXPECT_EQ(g->InputCount, c.expected);
        for (int i = 0; i < g->InputCount; ++i)
            EXPECT_EQ(g->In(i).Name, "");
    }
    // Clears the handler so later tests show dialogs normally.
    DialogHooks() = TDialogHooks{};
}
