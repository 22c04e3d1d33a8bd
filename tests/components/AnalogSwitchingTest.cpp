/*
 * Exercises seven analog components: their class values and per-step behaviour, stream records,
 * retained state, property dialogs, painting and one wired sheet. Inputs are set through the kit's
 * Drive handles and each Calculate call is one step. The helpers at the top round-trip a component
 * through a byte stream and give a clock pulse, whose falling edge is the one the clocked
 * components act on. Tests that change the UI language, Program().Running or DialogHooks() set
 * them back before they finish, because later tests share that state.
 */
#include "components/AnalogSwitching.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/CircuitParts.h"

#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include "support/ComponentKit.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

using vk::test::Bytes;
using vk::test::Drive;
using vk::test::saved;
using vk::test::tail;

// Rebuilds a T from bytes written by the kit's saved() and passes 46 as the format version. The
// EXPECT on remaining() fails the test when LoadFromStream leaves bytes unread, so every field of
// the record must be consumed exactly.
template <class T>
std::unique_ptr<T> loaded(const Bytes& bytes, int version = 46)
{
    TStream s(bytes, true);
    TReader r(s);
    auto o = MakeObject<T>();
    o->LoadFromStream(r, version);
    EXPECT_EQ(s.remaining(), 0u);
    return o;
}

// One full clock pulse: high for a step, then low (the falling edge acts).
template <class C>
void pulse(C& c, Drive& clk)
{
    clk.set(true);
    c.Calculate();
    // The second Calculate is the one that sees the high-to-low change, so a clocked component
    // updates only on that step.
    clk.set(false);
    c.Calculate();
}

} // namespace

// Each case pairs a fresh component with its prefix, help context, dialog flag, pin names in order
// and its default names for languages 0, 1 and 2.
TEST(AnalogSwitching, ClassValues)
{
    struct Case {
        std::unique_ptr<TIOBauteil> obj;
        const char* prefix;
        int32_t help;
        std::vector<std::string> in, out;
        bool dialog;
        const char* names[3];
    };
    Case cases[] = {
        {MakeObject<TBT_Inkretment>(), "INC", 18426, {"INC", "U/D", "|CLK", "/RST", "RES"}, {"Z"}, false,
         {"Inkrementation", "Incrementation", "Incrémentation"}},
        {MakeObject<TBT_AnalogDelay>(), "ADL", 18427, {"IN", "|CLK"}, {"OUT"}, true,
         {"Analogverzögerung", "Analogue delay", "Délai analogique"}},
        {MakeObject<TBTAnalogVgl>(), "AVG", 18430, {"A", "B"}, {"A<B", "A=B", "A>B"}, false,
         {"Analog-\rVergleicher", "Analogue\rcomparator", "Comparateur\ranalogique"}},
        {MakeObject<TBTSample>(), "S&H", 18425, {"E", "/Hld"}, {"A"}, false,
         {"Sample & Hold", "Sample & Hold", "Echantilloneur\rbloqueur"}},
        {MakeObject<TBTRelais>(), "REL", 18420, {"E0", "E1", "SEL"}, {"A"}, false,
         {"Relais\r2 Eingänge", "Relay\r2 Inputs", "Relais\r2 entrées"}},
        {MakeObject<TBTRelais_2>(), "REL", 18422, {"E", "SEL"}, {"A1", "A0"}, false,
         {"Relais\r2 Ausgänge", "Relay\r2 Outputs", "Relais\r2 sorties"}},
        {MakeObject<TBTTrigger>(), "TRG", 18415, {"E"}, {"A"}, true, {"Trigger", "Trigger", "Trigger"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.obj->ClassName()));
        EXPECT_EQ(c.obj->Prefix, c.prefix);
        EXPECT_EQ(c.obj->HelpContext, c.help);
        EXPECT_EQ(c.obj->HasDialog, c.dialog);
        EXPECT_FALSE(c.obj->WantsTicks);
        EXPECT_TRUE(c.obj->FrontElementClass.empty());
        // These are ASSERTs so that a wrong pin count stops the case before In() or Out() is
        // indexed past the count.
        ASSERT_EQ(c.obj->InputCount, int(c.in.size()));
        ASSERT_EQ(c.obj->OutputCount, int(c.out.size()));
        for (size_t i = 0; i < c.in.size(); ++i)
            EXPECT_EQ(c.obj->In(int(i)).Name, c.in[i]);
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(c.obj->Out(int(i)).Name, c.out[i]);
        for (int lang = 0; lang < 3; ++lang) {
            SetUiLanguage(lang);
            EXPECT_EQ(c.obj->GetDefaultName(), c.names[lang]);
        }
        // Language 0 is restored after each case so that the next case and the comparator checks
        // below start from it.
        SetUiLanguage(0);
    }
    // The comparator takes its prefix from the language at construction.
    SetUiLanguage(1);
    // The table expects "AVG" at language 0, and here a fresh comparator is built after each
    // switch because the prefix is fixed when the object is made.
    EXPECT_EQ(MakeObject<TBTAnalogVgl>()->Prefix, "ACP");
    SetUiLanguage(2);
    EXPECT_EQ(MakeObject<TBTAnalogVgl>()->Prefix, "CPA");
    SetUiLanguage(0);
}

TEST(AnalogSwitching, IncrementCountsFallingEdges)
{
    auto c = MakeObject<TBT_Inkretment>();
    // Pin indexes 0 to 4 match INC, U/D, |CLK, /RST and RES in the order checked by ClassValues.
    Drive inc(*c, 0), ud(*c, 1), clk(*c, 2), rst(*c, 3), res(*c, 4);
    inc = 0.5L;
    ud.set(true);
    // With /RST high the counter runs, and RES = 7 is the value it is held at while /RST is low.
    rst.set(true);
    res = 7;
    c->SimStart();
    clk.set(true);
    c->Calculate();   // rising edge: nothing
    EXPECT_EQ(c->Out(0).Value, 0.0L);
    clk.set(false);
    c->Calculate();
    // With INC = 0.5 and U/D high, each falling edge adds 0.5, so the count goes 0, 0.5, 1.0, and
    // with U/D low the two pulses below bring it back to 0.
    EXPECT_EQ(c->Out(0).Value, 0.5L);
    c->Calculate();   // still low: no edge
    EXPECT_EQ(c->Out(0).Value, 0.5L);
    pulse(*c, clk);
    EXPECT_EQ(c->Out(0).Value, 1.0L);
    ud.set(false);   // down
    pulse(*c, clk);
    pulse(*c, clk);
    EXPECT_EQ(c->Out(0).Value, 0.0L);

    // "/RST" low holds Z at RES whatever the clock does
    rst.set(false);
    for (int i = 0; i < 3; ++i) {
        pulse(*c, clk);
        EXPECT_EQ(c->Out(0).Value, 7.0L);
    }
    rst.set(true);
    clk.set(true);
    c->Calculate();
    clk.set(false);
    c->Calculate();
    // /RST is high again but U/D is still low, so one falling edge takes the held 7 down by 0.5 to
    // 6.5.
    EXPECT_EQ(c->Out(0).Value, 6.5L);

    // A new run starts from 0 and keeps the previous clock level.
    clk.set(true);
    // The clock is left high across SimStart. Z is reset to 0 but the remembered level is kept, so
    // the following low step counts as an edge and gives 0 - 0.5 = -0.5.
    c->Calculate();
    c->SimStart();
    EXPECT_EQ(c->Z, 0.0L);
    clk.set(false);
    c->Calculate();
    EXPECT_EQ(c->Out(0).Value, -0.5L);
}

TEST(AnalogSwitching, IncrementOpenClockAndResetDoNothing)
{
    auto c = MakeObject<TBT_Inkretment>();
    Drive inc(*c, 0);
    inc = 1;
    // Only INC is driven. With the clock open no falling edge ever occurs, so Z stays at its start
    // value of 0 over four steps.
    c->SimStart();
    for (int i = 0; i < 4; ++i)
        c->Calculate();
    EXPECT_EQ(c->Out(0).Value, 0.0L);
}

TEST(AnalogSwitching, AnalogDelayShiftsOnFallingEdges)
{
    auto d = MakeObject<TBT_AnalogDelay>();
    // The ring has one slot more than the length: 100 gives 101 slots.
    EXPECT_EQ(d->Length(), 100);
    EXPECT_EQ(d->Ring().size(), 101u);
    d->SetLength(3);
    Drive in(*d, 0), clk(*d, 1);
    d->SimStart();
    // With length 3, the value fed in at edge i comes out at edge i + 3. Inputs 1, 2, 3 and so on
    // therefore give 0, 0, 0, 1, 2, 3, 4.
    const Extended expected[] = {0, 0, 0, 1, 2, 3, 4};
    for (int i = 0; i < 7; ++i) {
        in = i + 1;
        pulse(*d, clk);
        EXPECT_EQ(d->Out(0).Value, expected[i]) << "edge " << i;
        in = 99;   // no edge while the clock stays low
        // A step with the clock still low must not sample the new input of 99.
        d->Calculate();
        EXPECT_EQ(d->Out(0).Value, expected[i]);
    }
    // A new run clears the stored values.
    d->SimStart();
    // The input is still 99, but with length 3 only the zeros written by SimStart reach the output
    // after three edges.
    for (int i = 0; i < 3; ++i)
        pulse(*d, clk);
    EXPECT_EQ(d->Out(0).Value, 0.0L);

    // A length of 1 delays by one edge.
    d->SetLength(1);
    in = 4;
    pulse(*d, clk);
    EXPECT_EQ(d->Out(0).Value, 0.0L);
    in = 5;
    pulse(*d, clk);
    EXPECT_EQ(d->Out(0).Value, 4.0L);
}

TEST(AnalogSwitching, AnalogDelayStreamBoundsTheLength)
{
    auto d = MakeObject<TBT_AnalogDelay>();
    // The length is the last field of the record, so tail() compares just the final bytes. The
    // larger length 300 below takes one byte more.
    EXPECT_EQ(tail(saved(*d), 2), (Bytes{2, 100}));
    d->SetLength(300);
    EXPECT_EQ(tail(saved(*d), 3), (Bytes{3, 0x2C, 1}));
    EXPECT_EQ(loaded<TBT_AnalogDelay>(saved(*d))->Length(), 300);

    // A damaged length is brought into 1..1000 rather than sizing the ring.
    const Bytes base = saved(*MakeObject<TBT_AnalogDelay>());
    // Each expected length lies in 1..1000, and the check on Ring() shows that the ring was sized
    // from the bounded value, one slot longer.
    struct Case { Bytes field; int32_t length; } cases[] = {
        {{2, 0}, 1},
        {{2, 0xFB}, 1},                          // -5
        {{4, 0x00, 0xCA, 0x9A, 0x3B}, 1000},     // 1e9
        {{3, 0xE8, 0x03}, 1000},
    };
    for (auto& c : cases) {
        Bytes b(base.begin(), base.end() - 2);
        b.insert(b.end(), c.field.begin(), c.field.end());
        auto back = loaded<TBT_AnalogDelay>(b);
        EXPECT_EQ(back->Length(), c.length);
        EXPECT_EQ(back->Ring().size(), size_t(c.length) + 1);
    }
}

TEST(AnalogSwitching, ComparatorAndRelays)
{
    auto v = MakeObject<TBTAnalogVgl>();
    // Right after SimStart all three outputs are 0. With both inputs open they read equal, so only
    // A=B (pin 1) goes high.
    v->SimStart();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v->Out(i).Value, 0.0L);
    v->Calculate();   // both open, both 0
    EXPECT_TRUE(!high(*v, 0) && high(*v, 1) && !high(*v, 2));
    Drive a(*v, 0), b(*v, 1);
    // Each case sets A and B and expects exactly one of A<B, A=B and A>B high. For example, -1
    // against -2 raises A>B.
    struct Case { Extended a, b; bool lt, eq, gt; } cases[] = {
        {1, 1, false, true, false}, {0.5L, 1, true, false, false}, {-1, -2, false, false, true}};
    for (auto c : cases) {
        a = c.a;
        b = c.b;
        v->Calculate();
        EXPECT_EQ(high(*v, 0), c.lt);
        EXPECT_EQ(high(*v, 1), c.eq);
        EXPECT_EQ(high(*v, 2), c.gt);
    }

    auto r = MakeObject<TBTRelais>();
    Drive e0(*r, 0), e1(*r, 1);
    e0 = 1.5L;
    e1 = -3;
    // With SEL open it reads high and E1 (-3) is passed to A, and driving SEL low selects E0
    // (1.5).
    r->Calculate();   // "SEL" open reads high
    EXPECT_EQ(r->Out(0).Value, -3.0L);
    Drive sel(*r, 2);
    sel.set(false);
    r->Calculate();
    EXPECT_EQ(r->Out(0).Value, 1.5L);

    auto r2 = MakeObject<TBTRelais_2>();
    Drive e(*r2, 0), sel2(*r2, 1);
    e = 2.25L;
    // SEL low routes E to A0, which is output pin 1, and writes 0 to A1. SEL high swaps the two.
    sel2.set(false);
    r2->Calculate();
    EXPECT_EQ(r2->Out(1).Value, 2.25L);   // "A0"
    EXPECT_EQ(r2->Out(0).Value, 0.0L);    // "A1"
    sel2.set(true);
    r2->Calculate();
    EXPECT_EQ(r2->Out(0).Value, 2.25L);
    EXPECT_EQ(r2->Out(1).Value, 0.0L);

    // A record with pin counts of the other relay is refused.
    EXPECT_THROW(loaded<TBTRelais_2>(saved(*r)), StreamError);
}

TEST(AnalogSwitching, SampleAndHoldWithRetainedState)
{
    auto s = MakeObject<TBTSample>();
    Drive e(*s, 0);
    e = 1.25L;
    // While /Hld reads high the output follows E, and once it is low the 1.25 is kept even though
    // E becomes 9.
    s->Calculate();   // "/Hld" open reads high: follows
    EXPECT_EQ(s->Out(0).Value, 1.25L);
    Drive hld(*s, 1);
    hld.set(false);
    e = 9;
    s->Calculate();
    EXPECT_EQ(s->Out(0).Value, 1.25L);
    s->SimStart();
    // SimStart clears the output to 0, and the step after it keeps 0 because /Hld is still low.
    EXPECT_EQ(s->Out(0).Value, 0.0L);
    s->Calculate();
    EXPECT_EQ(s->Out(0).Value, 0.0L);

    // Per the trailing comment the entries stay in memory. They are read back through this same
    // ini object only.
    TIniFile ini(std::string(VK_BINARY_DIR) + "/analog-switching-never-written.ini");   // kept in memory
    s->Number = 2;
    s->Held = 4.5L;
    s->SaveState(ini, "Main");
    // The section joins the given "Main", the component's prefix and its Number, and the key
    // "Hold" stores Held.
    EXPECT_EQ(ini.ReadFloat("Main.S&H2", "Hold", 0), 4.5);
    auto next = MakeObject<TBTSample>();
    next->Number = 2;
    next->LoadState(ini, "Main", 0);
    // LoadState puts the restored Held on the output straight away, without a Calculate.
    EXPECT_EQ(next->Out(0).Value, 4.5L);   // written at once
    next->LoadState(ini, "Other", 0);
    // Nothing was saved under "Other", so Held comes back as 0.
    EXPECT_EQ(next->Held, 0.0L);

    auto inc = MakeObject<TBT_Inkretment>();
    inc->Number = 1;
    inc->Z = -2.5L;
    // The increment saves its count Z in the same way, here under section "Main.INC1".
    inc->SaveState(ini, "Main");
    EXPECT_EQ(ini.ReadFloat("Main.INC1", "Z", 0), -2.5);
    auto inc2 = MakeObject<TBT_Inkretment>();
    inc2->Number = 1;
    inc2->LoadState(ini, "Main", 0);
    EXPECT_EQ(inc2->Z, -2.5L);
}

TEST(AnalogSwitching, TriggerThresholdStreamAndHint)
{
    auto t = MakeObject<TBTTrigger>();
    Drive e(*t, 0);
    t->Threshold = 2.5L;
    // The output is high only when E is strictly above Threshold. E equal to 2.5 stays low, 2.6 is
    // high and -3 is low.
    struct Case { Extended e; bool high; } cases[] = {{2.5L, false}, {2.6L, true}, {-3, false}};
    for (auto c : cases) {
        e = c.e;
        t->Calculate();
        EXPECT_EQ(high(*t), c.high) << double(c.e);
    }
    t->SimStart();
    EXPECT_FALSE(high(*t));
    // The record ends with the 10 bytes of the threshold.
    EXPECT_EQ(tail(saved(*t), 10), (Bytes{0, 0, 0, 0, 0, 0, 0, 0xA0, 0, 0x40}));
    EXPECT_EQ(loaded<TBTTrigger>(saved(*t))->Threshold, 2.5L);
    // The hint text ends with a carriage return, "= " and the threshold formatted by FloatToText.
    EXPECT_TRUE(t->GetHintText().ends_with("\r= " + FloatToText(2.5L))) << t->GetHintText();
    // A record cut short is an error, not a made-up threshold.
    Bytes cut = saved(*t);
    // Four of the threshold's ten bytes are dropped, and the load must throw rather than return a
    // value.
    cut.resize(cut.size() - 4);
    EXPECT_THROW(loaded<TBTTrigger>(cut), StreamError);
}

TEST(AnalogSwitching, Dialogs)
{
    // delay: spin row 1..1000; the ring is rebuilt after OK and after Cancel
    for (bool ok : {true, false}) {
        auto d = MakeObject<TBT_AnalogDelay>();
        d->SetLength(3);
        Drive in(*d, 0), clk(*d, 1);
        in = 8;
        pulse(*d, clk);
        // One edge puts 8 in the first slot, so the 0 found there after the dialog shows that the
        // ring was rebuilt.
        ASSERT_EQ(d->Ring()[0], 8.0L);
        // The hook replaces the modal loop. It inspects the TDefault_Dlg, edits a row and clicks a
        // button, and EditProperties then returns 1 for OK and 2 for Cancel.
        DialogHooks().RunModal = [&](QDialog& dl) {
            auto& dlg = static_cast<TDefault_Dlg&>(dl);
            auto& rows = dlg.PropScrollbox->Rows;
            EXPECT_EQ(rows.size(), 4u);
            EXPECT_EQ(rows.at(0)->Label, "Verzögerung [x CLK]");
            auto* spin = dynamic_cast<TSpinPropEditor*>(rows.at(0)->Editor);
            EXPECT_EQ(spin->Spin->minimum(), 1);
            EXPECT_EQ(spin->Spin->maximum(), 1000);
            EXPECT_EQ(spin->Spin->value(), 3);
            // The new value 5 is kept only when OK is clicked. Cancel leaves the length at 3.
            spin->Spin->setValue(5);
            (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        EXPECT_EQ(d->EditProperties(), ok ? 1 : 2);
        EXPECT_EQ(d->Length(), ok ? 5 : 3);
        EXPECT_EQ(d->Ring()[0], 0.0L);
    }

    // trigger: the text is read back after OK; Cancel keeps the value
    struct Case { const char* text; bool ok; Extended threshold; } cases[] = {
        {"2,5", true, 2.5L}, {"7", false, 0.0L}};
    for (auto c : cases) {
        auto t = MakeObject<TBTTrigger>();
        DialogHooks().RunModal = [&](QDialog& dl) {
            auto& dlg = static_cast<TDefault_Dlg&>(dl);
            auto& rows = dlg.PropScrollbox->Rows;
            EXPECT_EQ(rows.at(0)->Label, "Schwelle");
            auto* edit = dynamic_cast<TEditPropEditor*>(rows.at(0)->Editor);
            EXPECT_EQ(edit->Edit->text().toStdString(), "0");
            edit->Edit->setText(c.text);
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        t->EditProperties();
        EXPECT_EQ(t->Threshold, c.threshold) << c.text;
    }

    // during a run: no options
    Program().Running = true;
    auto t = MakeObject<TBTTrigger>();
    DialogHooks().RunModal = [&](QDialog& dl) {
        auto& dlg = static_cast<TDefault_Dlg&>(dl);
        // While Program().Running is set, only one row is left and the option rows are not shown.
        EXPECT_EQ(dlg.PropScrollbox->Rows.size(), 1u);
        dlg.OKBtn->click();
        return dlg.result();
    };
    t->EditProperties();
    Program().Running = false;
    // The default hooks are put back so that later tests do not run this test's RunModal lambda.
    DialogHooks() = TDialogHooks{};
}

TEST(AnalogSwitching, SymbolsDrawInsideTheBody)
{
    RegisterAnalogSwitchingClasses();
    for (const char* cls : {"TBT_Inkretment", "TBT_AnalogDelay", "TBTAnalogVgl", "TBTSample", "TBTRelais",
                            "TBTRelais_2", "TBTTrigger"}) {
        // Each class is created through the registry filled by RegisterAnalogSwitchingClasses. The
        // ASSERT stops the case before a null object would be dereferenced.
        std::unique_ptr<TBauteil> obj = CreateObjectByName(cls);
        ASSERT_TRUE(obj) << cls;
        auto& c = static_cast<TGrundBT&>(*obj);
        // MoveBy takes an offset, so subtracting the current position places the component's
        // origin at (150, 150).
        c.MoveBy(150 - c.X, 150 - c.Y);
        QImage img(600, 600, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The painter lives in its own scope, so painting has ended before the pixels are
            // read.
            QPainter p(&img);
            TCanvas canvas(&p);
            c.Paint(canvas);
        }
        // something is drawn in the middle of the body besides its frame
        const int cx = (c.Body.left + c.Body.right) / 2, cy = (c.Body.top + c.Body.bottom) / 2;
        int dark = 0;
        // Pixels darker than mid-grey are counted in a 31 by 61 window around the body's centre.
        // Pixels outside the image are skipped.
        for (int y = cy - 30; y <= cy + 30; ++y)
            for (int x = cx - 15; x <= cx + 15; ++x)
                if (x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128)
                    ++dark;
        EXPECT_GT(dark, 0) << cls;
    }
}

// An increment counting a clock source through wires on a sheet.
TEST(AnalogSwitching, IncrementInACircuit)
{
    RegisterCoreClasses();
    RegisterComponentClasses();
    TPlatine sheet;
    std::unique_ptr<TBauteil> obj = CreateObjectByName("TBT_Inkretment");
    auto* inc = static_cast<TIOBauteil*>(obj.get());
    // MoveBy with the difference to the current position places the increment's origin at (1000,
    // 1000). The sources are then placed relative to its pin rows.
    inc->MoveBy(1000 - inc->X, 1000 - inc->Y);
    auto& step = Place(sheet, MakeObject<TTestSource>(), 400, inc->In(0).Y - 40);
    auto& clk = Place(sheet, MakeObject<TTestSource>(), 400, inc->In(2).Y - 40 + 200);
    step.Value = 2;
    sheet.AddObject(std::move(obj));
    sheet.AddWire(WiringPoint(step.Out(0)), WiringPoint(inc->In(0)));
    sheet.AddWire(WiringPoint(clk.Out(0)), WiringPoint(inc->In(2)));
    const TBauteilPin& out = inc->Out(0);
    auto& probe = Place(sheet, MakeObject<TTestProbe>(), out.X + 200, out.Y - 40);
    sheet.AddWire(WiringPoint(out), WiringPoint(probe.In(0)));
    sheet.SelectAll(false);
    // PrepareSimulation is called before the first SimStep.
    sheet.PrepareSimulation();
    for (int i = 0; i < 3; ++i) {
        clk.SetHigh(true);
        sheet.SimStep();
        clk.SetHigh(false);
        sheet.SimStep();
    }
    // U/D and /RST are left open. The clock source gives three falling edges with the step source
    // at 2, and the probe reads 3 × 2 = 6.
    EXPECT_EQ(probe.Value, 6.0L);
}
