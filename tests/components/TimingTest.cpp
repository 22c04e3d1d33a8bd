/*
 * Unit tests for the timing components: the monoflop, the adjustable monoflop, the switch delay,
 * the step delay and the power-on reset, plus the painted symbols of clocks and timers. Components
 * are made with MakeObject, and their inputs are fed through Drive helpers. Time-based ones run
 * under a FakeClock installed by ScopedClock, so each Calculate sees exactly the time the test
 * advanced. The tests cover class constants in each UI language, pulse and delay timing, stream
 * round trips including older versions, retained state in an in-memory ini, and the property
 * dialogs through a RunModal hook. They also sample painted glyphs on a QImage.
 */
#include "components/Timing.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "support/ComponentKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk;
using namespace vk::test;

namespace {

using vk::test::Bytes;
using vk::test::Drive;
using vk::test::saved;
using vk::test::tail;

// One monoflop step after the clock moved by ms; returns "Q".
template <class M>
bool stepAfter(FakeClock& clock, M& m, double ms)
{
    // The clock moves before Calculate, so the monoflop measures the ms that passed since the
    // previous step.
    clock.AdvanceMs(ms);
    m.Calculate();
    EXPECT_NE(high(m, 0), high(m, 1));   // "/Q" is always the opposite of "Q"
    return high(m, 1);
}

} // namespace

TEST(Timing, ClassValues)
{
    struct Case {
        std::unique_ptr<TIOBauteil> obj;
        const char* prefix;
        int32_t help;
        std::vector<std::string> in, out;
        bool dialog, ticks;
        const char* names[3];
    };
    // Both delay classes use the prefix "DLY". Only the switch delay wants timer ticks, and the
    // power-on reset has no inputs, one unnamed output and no dialog.
    Case cases[] = {
        {MakeObject<TBTMonoFlop>(), "MF", 18280, {"|E", "/RST"}, {"/Q", "Q"}, true, false,
         {"MonoFlop", "Mono-flop", "Monoflop"}},
        {MakeObject<TBTMonoFlopDyn>(), "MFD", 18281, {"|E", "T", "/RST"}, {"/Q", "Q"}, true, false,
         {"MonoFlop, einstellbar", "Mono-flop", "Monoflop ajustable"}},
        {MakeObject<TBTOnOffDelay>(), "DLY", 18295, {"In"}, {"Out"}, true, true,
         {"Schaltverzögerung", "Switch delay", "Interrupteur\rtemporisé"}},
        {MakeObject<TBTVerzoegerung>(), "DLY", 18535, {"E"}, {"A"}, true, false,
         {"Verzögerung", "Delay", "Délais"}},
        {MakeObject<TBTPowerOnReset>(), "PON", 18540, {}, {""}, false, false,
         {"Power-On-Reset", "Power-On-Reset", "Reset à la mise\rsous tension"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.obj->ClassName()));
        EXPECT_EQ(c.obj->Prefix, c.prefix);
        EXPECT_EQ(c.obj->HelpContext, c.help);
        EXPECT_EQ(c.obj->HasDialog, c.dialog);
        EXPECT_EQ(c.obj->WantsTicks, c.ticks);
        ASSERT_EQ(c.obj->InputCount, int(c.in.size()));
        ASSERT_EQ(c.obj->OutputCount, int(c.out.size()));
        for (size_t i = 0; i < c.in.size(); ++i)
            EXPECT_EQ(c.obj->In(int(i)).Name, c.in[i]);
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(c.obj->Out(int(i)).Name, c.out[i]);
        // The default name depends on the UI language index 0..2. The language goes back to 0
        // after each class so later checks and tests see the first one.
        for (int lang = 0; lang < 3; ++lang) {
            SetUiLanguage(lang);
            EXPECT_EQ(c.obj->GetDefaultName(), c.names[lang]);
        }
        SetUiLanguage(0);
    }
}

TEST(Timing, MonoFlopPulse)
{
    FakeClock clock;
    ScopedClock use(clock);
    // Times are ms after the first falling edge, and the pulse lasts 1000 ms. With retrigger, the
    // second edge at t = 599 moves the end to 1599. Without it, the pulse ends at t = 1000 and the
    // edge at 599 changes nothing.
    for (bool retrigger : {true, false}) {
        SCOPED_TRACE(retrigger ? "retrigger" : "no retrigger");
        auto m = MakeObject<TBTMonoFlop>();
        m->Retrigger = retrigger;
        Drive e(*m, 0);
        e.set(true);
        // SimStart runs with E already high, so the first step sees no falling edge and Q stays
        // low.
        m->SimStart();
        EXPECT_FALSE(stepAfter(clock, *m, 1));   // "/RST" unconnected reads high: no reset
        e.set(false);
        EXPECT_TRUE(stepAfter(clock, *m, 1));    // falling edge at t = 0
        EXPECT_TRUE(stepAfter(clock, *m, 500));  // low level alone does not retrigger
        e.set(true);
        EXPECT_TRUE(stepAfter(clock, *m, 1));
        e.set(false);
        EXPECT_TRUE(stepAfter(clock, *m, 98));   // second edge at t = 599
        EXPECT_EQ(stepAfter(clock, *m, 401), retrigger);   // t = 1000
        EXPECT_EQ(stepAfter(clock, *m, 598), retrigger);   // t = 1598
        EXPECT_FALSE(stepAfter(clock, *m, 1));             // t = 1599
    }

    // duration 0: the same step that starts the pulse ends it
    auto z = MakeObject<TBTMonoFlop>();
    z->Duration = 0;
    Drive e(*z, 0);
    e.set(true);
    z->SimStart();
    // This Calculate lets the monoflop see E high before the drop, so the next step finds a
    // falling edge.
    z->Calculate();
    e.set(false);
    EXPECT_FALSE(stepAfter(clock, *z, 0));

    // the reset input ends a pulse and holds the monoflop
    auto r = MakeObject<TBTMonoFlop>();
    Drive e2(*r, 0), rst(*r, 1);
    // /RST is active low: driven high it lets pulses run, and driven low it ends the running pulse
    // at once.
    rst.set(true);
    e2.set(true);
    r->SimStart();
    r->Calculate();
    e2.set(false);
    EXPECT_TRUE(stepAfter(clock, *r, 1));
    rst.set(false);
    EXPECT_FALSE(stepAfter(clock, *r, 1));
    e2.set(true);
    EXPECT_FALSE(stepAfter(clock, *r, 1));
    e2.set(false);                                // edge seen while in reset: ignored
    EXPECT_FALSE(stepAfter(clock, *r, 1));
    rst.set(true);
    EXPECT_FALSE(stepAfter(clock, *r, 1));
}

TEST(Timing, MonoFlopDurationFromInput)
{
    struct Case { Extended t; int64_t ms; } cases[] = {
        {0, 0}, {-1, 0}, {NAN, 0}, {1.5L, 1500}, {0.0014L, 1}, {0.0016L, 2},
        {3000000.0L, 3000000000LL}, {2147483647.0L, 2147483647000LL}};
    for (auto c : cases)
        EXPECT_EQ(TBTMonoFlopDyn::DurationFromSeconds(c.t), c.ms) << double(c.t);
    // beyond the largest 32-bit integer the pulse is 1073741.8235 s
    EXPECT_NEAR(double(TBTMonoFlopDyn::DurationFromSeconds(3e9L)), 1073741823.5, 0.6);

    FakeClock clock;
    ScopedClock use(clock);
    auto m = MakeObject<TBTMonoFlopDyn>();
    Drive e(*m, 0);
    e.set(true);
    m->SimStart();
    m->Calculate();
    EXPECT_EQ(m->DurationMs, 0);   // "T" unconnected
    e.set(false);
    EXPECT_FALSE(stepAfter(clock, *m, 1));

    // a change of "T" during the pulse moves its end
    Drive t(*m, 1);
    t = 0.2L;
    e.set(true);
    // T = 0.2 s sets a 200 ms pulse, which is still on 150 ms after the edge. Lowering T to 0.1 s
    // moves the end to 100 ms, which has already passed, so the next step at 151 ms ends it.
    stepAfter(clock, *m, 1);
    e.set(false);
    EXPECT_TRUE(stepAfter(clock, *m, 1));
    EXPECT_TRUE(stepAfter(clock, *m, 150));
    t = 0.1L;
    EXPECT_FALSE(stepAfter(clock, *m, 1));
}

TEST(Timing, MonoFlopStreamAndState)
{
    auto m = MakeObject<TBTMonoFlop>();
    m->Retrigger = false;
    m->Duration = 1.0L;
    EXPECT_EQ(tail(saved(*m), 14), (Bytes{2, 0, 8, 5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
    // The hint text ends with the duration in seconds.
    EXPECT_TRUE(m->GetHintText().ends_with("\r1 s"));

    TStream s(saved(*m), true);
    TReader r(s);
    auto m2 = MakeObject<TBTMonoFlop>();
    // Loading at version 46 must use exactly the bytes that saving wrote.
    m2->LoadFromStream(r, 46);
    EXPECT_FALSE(m2->Retrigger);
    EXPECT_EQ(m2->Duration, 1.0L);
    EXPECT_EQ(s.remaining(), 0u);

    // version 39: the duration in 50 ms ticks, retrigger left at its default
    Bytes v39 = {2, 0, 3, 0x2C, 1, 3, 0x2C, 1, 2, 2, 2, 2, 8, 8, 8, 8, 8, 2, 20};
    TStream s39(v39, true);
    TReader r39(s39);
    auto old = MakeObject<TBTMonoFlop>();
    old->LoadFromStream(r39, 39);
    EXPECT_EQ(old->Duration, 1.0L);
    EXPECT_TRUE(old->Retrigger);
    EXPECT_EQ(s39.remaining(), 0u);

    auto d = MakeObject<TBTMonoFlopDyn>();
    d->Retrigger = false;
    EXPECT_EQ(tail(saved(*d), 1), (Bytes{8}));

    // retained state: a running pulse lasts its full duration from the start
    FakeClock clock;
    ScopedClock use(clock);
    TIniFile ini(std::string(VK_BINARY_DIR) + "/timing-test-never-written.ini");   // kept in memory
    m->Number = 3;
    m->SimStart();
    // Triggered is set directly to stand for a running pulse. The state is stored under a section
    // made of the section name, a dot, the prefix and the number, here "Main.MF3".
    m->Triggered = true;
    m->SaveState(ini, "Main");
    EXPECT_TRUE(ini.ReadBool("Main.MF3", "Triggered", false));
    auto next = MakeObject<TBTMonoFlop>();
    next->Number = 3;
    next->SimStart();
    // 50 s pass between the runs, yet after loading the pulse lasts its 1000 ms counted from the
    // load: on at +999 and off at +1000.
    clock.AdvanceSeconds(50);
    next->LoadState(ini, "Main", 0);
    EXPECT_TRUE(high(*next, 1));
    EXPECT_FALSE(high(*next, 0));
    EXPECT_TRUE(stepAfter(clock, *next, 999));
    EXPECT_FALSE(stepAfter(clock, *next, 1));
    // no key: untriggered
    auto fresh = MakeObject<TBTMonoFlop>();
    fresh->LoadState(ini, "Other", 0);
    EXPECT_FALSE(fresh->Triggered);
    // An untriggered monoflop shows "/Q" high.
    EXPECT_TRUE(high(*fresh, 0));
}

TEST(Timing, SwitchDelay)
{
    struct Case { int32_t on, off; std::vector<int> input; std::vector<int> output; } cases[] = {
        // one input level per 50 ms tick; a pulse shorter than the on delay never passes
        {10, 0, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, 0, {0, 1, 1, 1, 1, 1, 0, 0}, {0, 0, 0, 1, 1, 1, 0, 0}},
        // no on delay: at once; the off delay still holds the output high
        {0, 3, {1, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0, 0, 0}},
        {2, 2, {1, 0, 1, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 1, 0, 0}},
    };
    for (auto& c : cases) {
        auto d = MakeObject<TBTOnOffDelay>();
        d->OnDelay = c.on;
        d->OffDelay = c.off;
        Drive in(*d, 0);
        in.set(false);
        d->SimStart();
        std::vector<int> out;
        // Each iteration runs Calculate, then TimerTick, and reads the output after the tick. The
        // output switches on the tick where the input's unbroken run reaches the delay. With on =
        // 3 and input high from tick 1, the output is high from tick 3. With off = 3 and input low
        // from tick 2, it is low from tick 4.
        for (int level : c.input) {
            in.set(level != 0);
            d->Calculate();
            d->TimerTick();
            out.push_back(high(*d));
        }
        EXPECT_EQ(out, c.output) << "on=" << c.on << " off=" << c.off;
    }
    // the start of a run copies the input
    auto d = MakeObject<TBTOnOffDelay>();
    d->OnDelay = 9;
    d->SimStart();   // unconnected: high
    EXPECT_TRUE(high(*d));
    Drive in(*d, 0);
    in.set(false);
    // Once Drive feeds a low level, SimStop leaves the output equal to that input as well.
    d->SimStop();
    EXPECT_FALSE(high(*d));

    d->OnDelay = 12;
    d->OffDelay = 300;
    EXPECT_EQ(tail(saved(*d), 5), (Bytes{2, 12, 3, 0x2C, 1}));
}

TEST(Timing, StepDelay)
{
    auto d = MakeObject<TBTVerzoegerung>();
    d->N = 3;
    Drive e(*d, 0);
    for (int run = 0; run < 2; ++run) {
        e = 0;
        d->SimStart();
        int rise = 0;
        for (int step = 1; step <= 12; ++step) {
            // The input becomes 7.5 at step 5 and appears at the output at step 8, N = 3 steps
            // later, in both runs. This shows that SimStart resets the delay line.
            e = step >= 5 ? 7.5L : 0;
            d->Calculate();
            if (!rise && d->Out(0).Value == 7.5L)
                rise = step;
        }
        EXPECT_EQ(rise, 8) << "run " << run;
    }
    // a second run starts from zeros, nothing of the first
    d->N = 50;
    e = 5;
    d->SimStart();
    for (int i = 0; i < 60; ++i)
        d->Calculate();
    // The restart after 60 steps of 5 must give 50 steps of zeros, then 5 at step 51.
    d->SimStart();
    for (int step = 1; step <= 50; ++step) {
        d->Calculate();
        ASSERT_EQ(d->Out(0).Value, 0.0L) << step;
    }
    d->Calculate();
    EXPECT_EQ(d->Out(0).Value, 5.0L);
    // N lowered during the run keeps reading inside the ring
    d->N = 4;
    for (int i = 0; i < 10; ++i)
        d->Calculate();
    EXPECT_EQ(d->Out(0).Value, 5.0L);

    EXPECT_TRUE(d->GetHintText().ends_with("\r= 4"));
    d->N = 100;
    EXPECT_EQ(tail(saved(*d), 2), (Bytes{2, 100}));
    // Stored N is clamped on loading to 1..100: 5000 becomes 100, 0 and -2 become 1, and 37 stays
    // 37.
    for (auto [stored, n] : {std::pair{5000, 100}, {0, 1}, {-2, 1}, {37, 37}}) {
        d->N = stored;
        TStream s(saved(*d), true);
        TReader r(s);
        auto d2 = MakeObject<TBTVerzoegerung>();
        d2->LoadFromStream(r, 46);
        EXPECT_EQ(d2->N, n);
    }
}

TEST(Timing, PowerOnReset)
{
    FakeClock clock;
    ScopedClock use(clock);
    // The tick count starts 16 ms before it wraps to zero. The cumulative times below are 0, 10,
    // 11, 21, 22, 122 and 172 ms: high up to 10 ms, low from 11 to 21 ms, then high again. The
    // wrap at 16 ms falls in the low phase, so elapsed time must be computed across it.
    clock.SetTickCountMs(0xFFFFFFF0u);   // across the wrap of the tick count
    auto p = MakeObject<TBTPowerOnReset>();
    p->SimStart();
    EXPECT_TRUE(high(*p));
    std::vector<std::pair<double, bool>> steps = {
        {0, true}, {10, true}, {1, false}, {10, false}, {1, true}, {100, true}, {50, true}};
    for (auto [ms, h] : steps) {
        clock.AdvanceMs(ms);
        p->Calculate();
        EXPECT_EQ(high(*p), h) << ms;
    }
    EXPECT_FALSE(p->Active);
    p->SimStop();
    // SimStop makes the output high and the component active again, ready for the next run.
    EXPECT_TRUE(high(*p));
    EXPECT_TRUE(p->Active);
}

TEST(Timing, Dialogs)
{
    // monoflop: duration text converted on OK only
    struct Case { const char* text; bool ok; Extended duration; bool retrigger; } cases[] = {
        {"2,5", true, 2.5L, false}, {"0,25", true, 0.25L, false}, {"7", false, 1.0L, true}};
    for (auto c : cases) {
        auto m = MakeObject<TBTMonoFlop>();
        // The hook stands in for the modal loop: it edits the widgets, clicks a button and returns
        // the dialog's result. EditProperties is expected to return 1 for OK and 2 for Cancel.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            auto& rows = dlg.PropScrollbox->Rows;
            EXPECT_EQ(rows.size(), 5u);
            auto* edit = dynamic_cast<TEditPropEditor*>(rows.at(0)->Editor);
            EXPECT_EQ(edit->Edit->text().toStdString(), "1");
            edit->Edit->setText(c.text);
            dynamic_cast<TCheckPropEditor*>(rows.at(1)->Editor)->Check->setChecked(false);
            EXPECT_EQ(rows.at(1)->Label, "Retrigger");
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        EXPECT_EQ(m->EditProperties(), c.ok ? 1 : 2);
        EXPECT_EQ(m->Duration, c.duration) << c.text;
        EXPECT_EQ(m->Retrigger, c.retrigger);
    }

    // switch delay: two spin rows 0..9999
    auto d = MakeObject<TBTOnOffDelay>();
    DialogHooks().RunModal = [&](QDialog& dl) {
        auto& dlg = static_cast<TDefault_Dlg&>(dl);
        for (int i = 0; i < 2; ++i) {
            auto* spin = dynamic_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows.at(size_t(i))->Editor);
            EXPECT_EQ(spin->Spin->maximum(), 9999);
            EXPECT_EQ(spin->Spin->minimum(), 0);
            spin->Spin->setValue(i ? 4 : 6);
        }
        dlg.OKBtn->click();
        return dlg.result();
    };
    EXPECT_EQ(d->EditProperties(), 1);
    EXPECT_EQ(d->OnDelay, 6);
    EXPECT_EQ(d->OffDelay, 4);

    // step delay during a run: one row, no options
    auto v = MakeObject<TBTVerzoegerung>();
    // With Program().Running set, the step delay dialog shows only the N row, with a maximum of
    // 100. Running is cleared afterwards and the hooks are reset to defaults.
    Program().Running = true;
    DialogHooks().RunModal = [&](QDialog& dl) {
        auto& dlg = static_cast<TDefault_Dlg&>(dl);
        EXPECT_EQ(dlg.PropScrollbox->Rows.size(), 1u);
        auto* spin = dynamic_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor);
        EXPECT_EQ(spin->Spin->maximum(), 100);
        spin->Spin->setValue(20);
        dlg.OKBtn->click();
        return dlg.result();
    };
    EXPECT_EQ(v->EditProperties(), 1);
    Program().Running = false;
    EXPECT_EQ(v->N, 20);
    DialogHooks() = TDialogHooks{};
}

#include "components/Clocks.h"
#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>

TEST(Timing, SymbolLines)
{
    // (class, a point on its line glyph, a point between its lines), relative
    // to the body's middle x and its top (or middle y for the adjustable monoflop)
    struct Case {
        std::unique_ptr<TIOBauteil> obj;
        TPoint on, off;
        bool fromMiddle;
    };
    Case cases[] = {
        {MakeObject<TBTTaktgeber>(), {-15, 40}, {-15, 30}, false},
        {MakeObject<TBTVCO>(), {5, 40}, {5, 30}, false},
        {MakeObject<TBTMonoFlop>(), {0, 24}, {0, 32}, false},
        {MakeObject<TBTMonoFlopDyn>(), {0, -56}, {0, -48}, true},
        {MakeObject<TBTOnOffDelay>(), {0, 20}, {0, 30}, false},
    };
    for (auto& c : cases) {
        QImage img(600, 600, QImage::Format_RGB32);
        img.fill(Qt::white);
        // Puts the object's position at 150,150 so its whole symbol fits inside the 600 x 600
        // image.
        c.obj->MoveBy(150 - c.obj->X, 150 - c.obj->Y);
        {
            QPainter painter(&img);
            TCanvas canvas(&painter);
            c.obj->Paint(canvas);
        }
        const TRect& b = c.obj->Body;
        const int cx = b.left + (b.right - b.left) / 2;
        const int y0 = c.fromMiddle ? b.top + (b.bottom - b.top) / 2 : b.top;
        // On the glyph, gray must be below 100; between its lines, it must be above 150.
        EXPECT_LT(qGray(img.pixel(cx + c.on.x, y0 + c.on.y)), 100) << c.obj->ClassName();
        EXPECT_GT(qGray(img.pixel(cx + c.off.x, y0 + c.off.y)), 150) << c.obj->ClassName();
    }
}
