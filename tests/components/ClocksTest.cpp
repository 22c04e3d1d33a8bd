/*
 * Checks the four clock components: their fixed class values and their names in three UI
 * languages, the tick-counted slow clocks, the fast clocks stepped under a FakeClock, the saved
 * record and hint, and the interval dialog answered through DialogHooks. Slow clocks count
 * TimerTick calls. Fast clocks read time from the clock that ScopedClock installs. Global state
 * that a test changes (UI language, Program().Running, DialogHooks) is put back before the test
 * ends.
 */
#include "components/Clocks.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/Globals.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <QCheckBox>
#include <QDialog>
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

} // namespace

TEST(Clocks, ClassValues)
{
    struct Case {
        std::unique_ptr<TIOBauteil> obj;
        const char* prefix;
        int32_t help;
        std::vector<std::string> in, out;
        bool dialog, ticks;
        const char* names[3];
    };
    Case cases[] = {
        {MakeObject<TBTTaktgeber>(), "G", 18270, {}, {""}, true, true,
         {"Taktgenerator\r0,1s...1000s", "Pulse generator\r0,1s...1000s", "Impulsion\r0,1s...1000s"}},
        {MakeObject<TBTHiTakt>(), "G", 18275, {}, {""}, true, false,
         {"Taktgenerator\r1Hz...1kHz", "Pulse generator\r1Hz...1kHz", "Impulsion\r1Hz...1kHz"}},
        {MakeObject<TBTTaktgeber_ES>(), "G", 18285, {"f"}, {"CLK"}, false, true,
         {"Takt, einstellbar\r0,1s...1000s", "Pulse, adjustable\r0,1s...1000s",
          "Impulsion ajustable\r0,1s...1000s"}},
        {MakeObject<TBTVCO>(), "VCO", 18290, {"f"}, {"CLK"}, false, false,
         {"Takt, einstellbar\r0.01Hz...1kHz", "Pulse, adjustable\r0.01Hz...1kHz",
          "Impulsion ajustable\r0.01Hz...1kHz"}},
    };
    for (auto& c : cases) {
        // Tags each failure with the class name, since all cases share the same EXPECT lines.
        SCOPED_TRACE(std::string(c.obj->ClassName()));
        EXPECT_EQ(c.obj->Prefix, c.prefix);
        EXPECT_EQ(c.obj->HelpContext, c.help);
        EXPECT_EQ(c.obj->HasDialog, c.dialog);
        EXPECT_EQ(c.obj->WantsTicks, c.ticks);
        // ASSERT stops the case on a count mismatch, because the loops below index In and Out by
        // the expected counts.
        ASSERT_EQ(c.obj->InputCount, int(c.in.size()));
        ASSERT_EQ(c.obj->OutputCount, int(c.out.size()));
        for (size_t i = 0; i < c.in.size(); ++i)
            EXPECT_EQ(c.obj->In(int(i)).Name, c.in[i]);
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(c.obj->Out(int(i)).Name, c.out[i]);
        // Language indices 0, 1 and 2 select the entries of names in that order.
        for (int lang = 0; lang < 3; ++lang) {
            SetUiLanguage(lang);
            EXPECT_EQ(c.obj->GetDefaultName(), c.names[lang]);
        }
        // Restores language 0 so later cases and tests see the default names.
        SetUiLanguage(0);
    }
}

TEST(Clocks, SlowClockTogglesEveryNTicks)
{
    auto g = MakeObject<TBTTaktgeber>();
    for (int32_t n : {1, 10}) {
        // N counts ticks between level changes: for N=10 the level flips at ticks 10, 20 and 30.
        g->N = n;
        // SimStart clears the tick count, so each N starts counting from zero.
        g->SimStart();
        std::vector<int> changes;
        bool last = g->Level;
        for (int t = 1; t <= 3 * n; ++t) {
            g->TimerTick();
            g->Calculate();
            if (high(*g) != last)
                changes.push_back(t);
            last = high(*g);
        }
        EXPECT_EQ(changes, (std::vector<int>{n, 2 * n, 3 * n})) << "N=" << n;
    }
    // a new run keeps the level and restarts the count
    g->N = 3;
    g->TimerTick();
    const bool level = g->Level;
    g->SimStart();
    EXPECT_EQ(g->Level, level);
    EXPECT_EQ(g->TickCount, 0);
    // an interval lowered below the running count changes at the next tick
    g->N = 100;
    for (int i = 0; i < 50; ++i)
        g->TimerTick();
    // With 50 ticks already counted, the next tick (count 51, above the new N of 10) is expected
    // to flip the level and clear the count.
    g->N = 10;
    g->TimerTick();
    EXPECT_NE(g->Level, level);
    EXPECT_EQ(g->TickCount, 0);
}

TEST(Clocks, SlowClockFromInput)
{
    auto g = MakeObject<TBTTaktgeber_ES>();
    // The expected N fits the input scaled by ten, rounded and kept in 1..10000: 0.04 gives 0.4
    // and so 1, and 999.99 gives 9999.9 and so 10000. The ties 2.5 and 7.5 give 2 and 8, while
    // zero, negative and NaN inputs give 1.
    struct Case { Extended f; int32_t n; } cases[] = {
        {1.0L, 10}, {0.04L, 1}, {0.25L, 2}, {0.75L, 8}, {0, 1}, {-3, 1}, {2000, 10000},
        {NAN, 1}, {1000, 10000}, {999.99L, 10000}};
    Drive f(*g, 0);
    for (auto c : cases) {
        f = c.f;
        g->Calculate();
        EXPECT_EQ(g->N, c.n) << double(c.f);
    }
    g->In(0).Driver = nullptr;   // unconnected reads 0
    // N is preset to 5 to show that Calculate replaces it and does not keep the old interval.
    g->N = 5;
    g->Calculate();
    EXPECT_EQ(g->N, 1);

    // f = 1.0: the level changes every 11 ticks (550 ms)
    Drive f2(*g, 0);
    f2 = 1.0L;
    g->SimStart();
    // This Calculate sets N to 10 from the input before the first tick.
    g->Calculate();
    std::vector<int> changes;
    bool last = g->Level;
    for (int t = 1; t <= 33; ++t) {
        g->TimerTick();
        g->Calculate();
        if (g->Level != last)
            changes.push_back(t);
        last = g->Level;
    }
    // For this input-set clock the changes come every N+1 ticks, one more than the plain clock
    // above.
    EXPECT_EQ(changes, (std::vector<int>{11, 22, 33}));
}

TEST(Clocks, FastClockSchedule)
{
    FakeClock clock;
    // The fast clocks read time from this fake clock while use is in scope.
    ScopedClock use(clock);
    auto g = MakeObject<TBTHiTakt>();

    // 10 Hz stepped every 1 ms: an edge every 50 ms, exactly on schedule
    // across the re-basing after 1000 edges
    g->F = 10;
    g->SimStart();
    EXPECT_FALSE(high(*g));
    int edges = 0, lastEdgeMs = 0;
    bool last = false, regular = true;
    // 60000 ms at one edge per 50 ms is 1200 edges; the 1000th edge falls at 50000 ms, so the run
    // crosses the re-basing.
    for (int ms = 1; ms <= 60000; ++ms) {
        clock.AdvanceMs(1);
        g->Calculate();
        if (high(*g) != last) {
            ++edges;
            regular = regular && ms - lastEdgeMs == 50;
            lastEdgeMs = ms;
        }
        last = high(*g);
    }
    EXPECT_EQ(edges, 1200);
    EXPECT_TRUE(regular);

    // 1000 Hz with 500 steps per second: one change per step, falling behind
    g->F = 1000;
    // At 1000 Hz an edge is due every 0.5 ms, four per 2 ms step, yet only one change per step is
    // expected: 500 steps, 500 changes.
    g->SimStart();
    last = false;
    int changes = 0;
    for (int i = 0; i < 500; ++i) {
        clock.AdvanceMs(2);
        g->Calculate();
        changes += high(*g) != last;
        last = high(*g);
    }
    EXPECT_EQ(changes, 500);
    // the end of a run leaves the output low
    g->SimStop();
    EXPECT_FALSE(high(*g));
}

TEST(Clocks, VoltageControlledClock)
{
    FakeClock clock;
    ScopedClock use(clock);
    auto g = MakeObject<TBTVCO>();

    // unconnected: 0.001 Hz and no edge at all
    g->SimStart();
    for (int i = 0; i < 2000; ++i) {
        clock.AdvanceMs(1000);
        g->Calculate();
        EXPECT_FALSE(high(*g));
    }
    EXPECT_EQ(g->F, TBTVCO::kMinF);

    Drive f(*g, 0);
    f = 5000;
    g->Calculate();
    EXPECT_EQ(g->F, 1000.0L);

    // 2 Hz: an edge every 250 ms
    f = 2;
    // At 2 Hz the half period is 250 ms, giving four edges in 1000 ms; only the gaps after the
    // first edge are checked.
    g->SimStart();
    std::vector<int> edges;
    bool last = false;
    for (int ms = 1; ms <= 1000; ++ms) {
        clock.AdvanceMs(1);
        g->Calculate();
        if (high(*g) != last)
            edges.push_back(ms);
        last = high(*g);
    }
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges[2] - edges[1], 250);
    EXPECT_EQ(edges[3] - edges[2], 250);

    // a change of frequency after a long silence starts the new grid now:
    // 10 Hz gives exactly two edges in the next 100 ms
    g->In(0).Driver = nullptr;
    g->Calculate();
    clock.AdvanceSeconds(100000);
    g->Calculate();
    // Reconnects input 0 to the Drive's source that was removed above.
    g->In(0).Driver = &f.src->Out(0);
    f = 10;
    int changes = 0;
    last = high(*g);
    for (int ms = 1; ms <= 100; ++ms) {
        clock.AdvanceMs(1);
        g->Calculate();
        changes += high(*g) != last;
        last = high(*g);
    }
    // At 10 Hz an edge comes every 50 ms, so exactly two changes in 100 ms; no edges owed for the
    // 100000 s gap are replayed.
    EXPECT_EQ(changes, 2);
}

TEST(Clocks, StreamAndHint)
{
    auto g = MakeObject<TBTTaktgeber>();
    g->N = 10;
    // Compares only the end of the saved record, which ends with the value 10 set above.
    EXPECT_EQ(tail(saved(*g), 2), (Bytes{2, 10}));
    // With 50 ms ticks (11 ticks are 550 ms above), N=10 flips the level every 500 ms, a period of
    // 1000 ms.
    EXPECT_TRUE(g->GetHintText().ends_with("\rT = 1000 ms"));
    auto h = MakeObject<TBTHiTakt>();
    // The fast clock is left at its default, which the hint shows as 1000 Hz.
    EXPECT_EQ(tail(saved(*h), 3), (Bytes{3, 0xE8, 0x03}));
    EXPECT_TRUE(h->GetHintText().ends_with("\rf = 1000 Hz"));

    // round trip, and a damaged value kept in range
    struct Case { int32_t stored; int32_t n; int32_t f; } cases[] = {{250, 250, 250}, {0, 1, 1}, {-7, 1, 1},
                                                                     {70000, 9999, 1000}};
    for (auto c : cases) {
        g->N = c.stored;
        h->F = c.stored;
        TStream s1(saved(*g), true), s2(saved(*h), true);
        TReader r1(s1), r2(s2);
        auto g2 = MakeObject<TBTTaktgeber>();
        auto h2 = MakeObject<TBTHiTakt>();
        g2->LoadFromStream(r1, 46);
        h2->LoadFromStream(r2, 46);
        EXPECT_EQ(g2->N, c.n);
        EXPECT_EQ(h2->F, c.f);
        // Zero remaining shows that each load consumed exactly the saved record.
        EXPECT_EQ(s1.remaining(), 0u);
        EXPECT_EQ(s2.remaining(), 0u);
    }
}

TEST(Clocks, IntervalDialog)
{
    struct Case { int value; bool ok; bool running; int expect; } cases[] = {
        {25, true, false, 25}, {25, false, false, 7}, {40, true, true, 40}};
    for (auto c : cases) {
        auto g = MakeObject<TBTTaktgeber>();
        g->N = 7;
        Program().Running = c.running;
        int rows = 0;
        std::string caption;
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            rows = int(dlg.PropScrollbox->Rows.size());
            // Row 0 is the interval spinner, limited to 1..9999 and showing the current N of 7.
            auto* spin = dynamic_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor);
            EXPECT_EQ(spin->Spin->minimum(), 1);
            EXPECT_EQ(spin->Spin->maximum(), 9999);
            EXPECT_EQ(spin->Spin->value(), 7);
            spin->Spin->setValue(c.value);
            if (!c.running) {
                // Row 3 is the runtime-adjustable check box, present only outside a run.
                auto* check = dynamic_cast<TCheckPropEditor*>(dlg.PropScrollbox->Rows.at(3)->Editor);
                check->Check->setChecked(true);
            }
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        // EditProperties returns the dialog result, 1 for OK and 2 for Cancel; after Cancel N
        // stays 7.
        EXPECT_EQ(g->EditProperties(), c.ok ? 1 : 2);
        Program().Running = false;
        EXPECT_EQ(caption, g->GetLabel());
        EXPECT_EQ(rows, c.running ? 1 : 4);   // the options only outside a run
        EXPECT_EQ(g->N, c.expect);
        // During a run the check box is never set, so RuntimeAdjustable stays false even after OK.
        EXPECT_EQ(g->RuntimeAdjustable, c.ok && !c.running);
    }
    // Clears the hook, whose lambda holds references to locals of the loop, so later dialogs are
    // not answered by it.
    DialogHooks() = TDialogHooks{};
}
