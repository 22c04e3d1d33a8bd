// The signal, pulse and ramp generators on the fake clock, and the limiter.
#include "components/Generators.h"
#include "platform/Clock.h"

#include "support/ComponentKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk;
using namespace vk::test;
using vk::test::Drive;

namespace {


// The five outputs of the signal generator.
struct Wave {
    double sin, rec, tri, rup, dwn;
};

void expectWave(const TBTFktGenerator& g, const Wave& w, const std::string& where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(double(g.Out(0).Value), w.sin, 1e-6);
    EXPECT_NEAR(double(g.Out(1).Value), w.rec, 1e-6);
    EXPECT_NEAR(double(g.Out(2).Value), w.tri, 1e-6);
    EXPECT_NEAR(double(g.Out(3).Value), w.rup, 1e-6);
    EXPECT_NEAR(double(g.Out(4).Value), w.dwn, 1e-6);
}

} // namespace

TEST(SignalGenerator, WavesOverTwoPeriods)
{
    FakeClock clock;
    ScopedClock use(clock);
    auto g = MakeObject<TBTFktGenerator>();
    Drive f(*g, 0), a(*g, 1);
    f = 1;
    a = 2;
    g->SimStart();
    const double s = 2 * std::sin(0.2 * M_PI);
    // Sampled away from the half period, where the sine's sign decides.
    struct Case { double t; Wave w; } cases[] = {
        {0.1, {s, 2, -1.2, -1.6, 1.6}},   {0.25, {2, 2, 0, -1, 1}},       {0.4, {s, 2, 1.2, -0.4, 0.4}},
        {0.6, {-s, -2, 1.2, 0.4, -0.4}}, {0.75, {-2, -2, 0, 1, -1}},     {0.9, {-s, -2, -1.2, 1.6, -1.6}},
        {1.1, {s, 2, -1.2, -1.6, 1.6}},   {1.75, {-2, -2, 0, 1, -1}},
    };
    double now = 0;
    for (const Case& c : cases) {
        clock.AdvanceNs(std::llround((c.t - now) * 1e9));
        now = c.t;
        g->Calculate();
        expectWave(*g, c.w, "t = " + std::to_string(c.t));
    }

    // A step longer than a period keeps the waves inside -A..A.
    clock.AdvanceSeconds(3.25);   // phase 0.75 + 3.25 -> 0
    g->Calculate();
    clock.AdvanceSeconds(0.25);
    g->Calculate();
    expectWave(*g, {2, 2, 0, -1, 1}, "after a long step");

    // A new run starts a new period.
    g->SimStart();
    clock.AdvanceSeconds(0.1);
    g->Calculate();
    expectWave(*g, {s, 2, -1.2, -1.6, 1.6}, "second run");
}

TEST(SignalGenerator, FrequencyFloorAndZeroAmplitude)
{
    FakeClock clock;
    ScopedClock use(clock);
    for (double freq : {0.0, -5.0, 0.0005}) {
        auto g = MakeObject<TBTFktGenerator>();
        Drive f(*g, 0), a(*g, 1);
        f = freq;
        a = 3;
        g->SimStart();
        clock.AdvanceSeconds(250);   // a quarter of the 1000 s period
        g->Calculate();
        EXPECT_NEAR(double(g->Out(0).Value), 3, 1e-9) << freq;
        EXPECT_NEAR(double(g->Out(3).Value), -1.5, 1e-9) << freq;
    }
    auto g = MakeObject<TBTFktGenerator>();
    Drive f(*g, 0);
    f = 7;
    g->SimStart();   // "A" unconnected reads 0
    for (int i = 0; i < 5; ++i) {
        clock.AdvanceMs(37);
        g->Calculate();
        for (int out = 0; out < 5; ++out)
            EXPECT_EQ(g->Out(out).Value, 0.0L) << "output " << out;
    }
}

TEST(PulseGenerator, LowThenHighPhasesKeepRealTime)
{
    FakeClock clock;
    ScopedClock use(clock);
    auto p = MakeObject<TBTPulse>();
    Drive th(*p, 0), tl(*p, 1);
    th = 1;
    tl = 2;
    p->SimStart();
    EXPECT_FALSE(high(*p, 0));
    // levels at times between the edges (2 s, 3 s, 5 s, 6 s), 100 ms steps
    struct Sample { double t; bool high; } samples[] = {
        {0.5, false}, {1.8, false}, {2.3, true}, {2.8, true}, {3.3, false},
        {4.8, false}, {5.3, true}, {5.8, true}, {6.3, false}};
    int step = 0;
    for (const Sample& s : samples) {
        while (step * 0.1 < s.t - 1e-9) {
            clock.AdvanceMs(100);
            ++step;
            p->Calculate();
        }
        EXPECT_EQ(high(*p, 0), s.high) << "t = " << s.t;
    }

    // a phase shorter than a step: the phase ends at the next step, one
    // change per step at most
    struct Case { double th, tl; std::vector<int> levels; } cases[] = {
        {-1, -1, {1, 0, 1, 0}},
        {10, -1, {1, 1, 1, 1}},
        {-1, 10, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        th = c.th;
        tl = c.tl;
        p->SimStart();
        std::vector<int> levels;
        for (int i = 0; i < 4; ++i) {
            clock.AdvanceMs(1);
            p->Calculate();
            levels.push_back(high(*p, 0));
        }
        EXPECT_EQ(levels, c.levels) << "TH " << c.th << " TL " << c.tl;
    }
}

TEST(RampGenerator, FallingRunStartsARampRisingRunStopsIt)
{
    FakeClock clock;
    ScopedClock use(clock);
    auto r = MakeObject<TBTRampenGenerator>();
    Drive y1(*r, 0), y2(*r, 1), t(*r, 2), y0(*r, 3), run(*r, 4);
    y1 = 0;
    y2 = 10;
    t = 5;
    y0 = -1;
    run.set(true);
    r->SimStart();
    r->Calculate();   // "|RUN" seen high for the first time: nothing else written
    EXPECT_EQ(r->Out(0).Value, 0.0L);
    r->Calculate();
    EXPECT_EQ(r->Out(0).Value, -1.0L) << "idle: Y0";
    EXPECT_FALSE(high(*r, 2));

    run.set(false);   // the ramp begins; no other output in this step
    r->Calculate();
    EXPECT_TRUE(high(*r, 2));
    EXPECT_EQ(r->Out(0).Value, -1.0L);
    y2 = 1000;        // taken when the ramp began
    clock.AdvanceSeconds(2.5);
    r->Calculate();
    EXPECT_NEAR(double(r->Out(0).Value), 5, 1e-9);
    EXPECT_NEAR(double(r->Out(1).Value), 2.5, 1e-9);
    clock.AdvanceSeconds(2.5);
    r->Calculate();
    EXPECT_NEAR(double(r->Out(0).Value), 10, 1e-9);
    EXPECT_TRUE(high(*r, 2));
    clock.AdvanceMs(1);
    r->Calculate();   // over: "RUN" low, "T" the ramp time, "Y" left
    EXPECT_FALSE(high(*r, 2));
    EXPECT_EQ(r->Out(1).Value, 5.0L);
    EXPECT_NEAR(double(r->Out(0).Value), 10, 1e-9);
    r->Calculate();
    EXPECT_EQ(r->Out(0).Value, -1.0L) << "back to Y0 one step later";

    // a rising "|RUN" during a ramp stops it at once
    y2 = 10;
    run.set(true);
    r->Calculate();
    run.set(false);
    r->Calculate();
    clock.AdvanceSeconds(1);
    r->Calculate();
    EXPECT_NEAR(double(r->Out(0).Value), 2, 1e-9);
    run.set(true);
    r->Calculate();
    EXPECT_FALSE(high(*r, 2));
    EXPECT_NEAR(double(r->Out(0).Value), 2, 1e-9);
    clock.AdvanceSeconds(1);
    r->Calculate();
    EXPECT_EQ(r->Out(0).Value, -1.0L);

    // ramp time 0: the end value at once
    t = 0;
    run.set(false);
    r->Calculate();
    r->Calculate();
    EXPECT_EQ(r->Out(0).Value, 10.0L);

    // unconnected "|RUN" reads high: nothing ever starts
    auto idle = MakeObject<TBTRampenGenerator>();
    Drive rest(*idle, 3);
    rest = 4;
    idle->SimStart();
    idle->Calculate();
    for (int i = 0; i < 3; ++i) {
        clock.AdvanceSeconds(1);
        idle->Calculate();
        EXPECT_EQ(idle->Out(0).Value, 4.0L);
        EXPECT_FALSE(high(*idle, 2));
    }
}

TEST(Limiter, ClipsAndFlags)
{
    struct Case { bool en; Extended x, hi, lo, a; bool clpH, clpL; } cases[] = {
        {true, 7, 5, 0, 5, true, false},
        {true, -1, 5, 0, 0, false, true},
        {true, 5, 5, 0, 5, false, false},    // a value on a limit passes unflagged
        {true, 0, 5, 0, 0, false, false},
        {true, 2.5L, 5, 0, 2.5L, false, false},
        {false, 7, 5, 0, 7, false, false},   // disabled: passes
        {false, -9, 5, 0, -9, false, false},
        {true, 3, 0, 5, 5, true, true},      // lower limit above the upper: lo wins
    };
    for (const Case& c : cases) {
        auto l = MakeObject<TBTLimiter>();
        Drive en(*l, 0), in(*l, 1), hi(*l, 2), lo(*l, 3);
        en.set(c.en);
        in = c.x;
        hi = c.hi;
        lo = c.lo;
        l->Calculate();
        SCOPED_TRACE(testing::Message() << "EN " << c.en << " IN " << double(c.x) << " LiH " << double(c.hi)
                                        << " LiL " << double(c.lo));
        EXPECT_EQ(l->Out(0).Value, c.a);
        EXPECT_EQ(high(*l, 1), c.clpH);
        EXPECT_EQ(high(*l, 2), c.clpL);
        l->SimStop();
        for (int out = 0; out < 3; ++out)
            EXPECT_EQ(l->Out(out).Value, 0.0L);
    }
    // "EN" unconnected reads high: the limiter works
    auto l = MakeObject<TBTLimiter>();
    Drive in(*l, 1), hi(*l, 2);
    in = 9;
    hi = 4;
    l->Calculate();
    EXPECT_EQ(l->Out(0).Value, 4.0L);
    EXPECT_TRUE(high(*l, 1));
}
