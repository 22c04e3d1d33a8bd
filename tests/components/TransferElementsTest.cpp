// PT1, PT2 and DT1 stepped under a hand-moved clock, and the control
// elements in a circuit on a sheet.
#include "components/Integrator.h"
#include "components/Library.h"
#include "components/TransferElements.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/CircuitParts.h"
#include "support/TempDir.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace vk;
using namespace vk::test;

namespace {

// Inputs driven by free outputs whose values the test sets.
struct TransferElementsBench {
    // Owns one free driver per input, so the pins stay valid as long as the bench does.
    std::vector<std::unique_ptr<TIOBauteil>> outs;
    std::vector<TBauteilPin*> in;
    explicit TransferElementsBench(TIOBauteil& c)
    {
        for (int i = 0; i < c.InputCount; ++i) {
            auto s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
            // Setting Driver directly lets set() change what each input reads without any wiring
            // on a sheet.
            c.In(i).Driver = &s->Out(0);
            in.push_back(&s->Out(0));
            outs.push_back(std::move(s));
        }
    }
    // Values are assigned in input order. More values than inputs throw from at().
    void set(std::initializer_list<Extended> values)
    {
        size_t i = 0;
        for (Extended v : values)
            in.at(i++)->Value = v;
    }
};

class Transfer : public ::testing::Test {
protected:
    FakeClock clock;
    ScopedClock scoped{clock};
    // Steps c every stepMs for ms milliseconds.
    void run(TIOBauteil& c, double ms, double stepMs = 1)
    {
        // The 1e-9 tolerance keeps the last step when repeated addition drifts, so run(c, 1000)
        // makes 1000 steps and run(c, 10, 10) makes exactly one.
        for (double t = stepMs; t <= ms + 1e-9; t += stepMs) {
            clock.AdvanceMs(stepMs);
            c.Calculate();
        }
    }
};

} // namespace

TEST(TransferElements, ClassValues)
{
    struct Case {
        std::unique_ptr<TSampledBT> c;
        const char* prefix;
        int32_t help;
        std::vector<std::string> inputs;
    };
    Case cases[] = {
        {MakeObject<TBTPT1>(), "PT1-", 18838, {"X", "P", "1/T1", "/RST"}},
        {MakeObject<TBTPT2>(), "PT2-", 18841, {"X", "P", "1/T", "D", "/RST"}},
        {MakeObject<TBTDT1>(), "DT1-", 18842, {"X", "KD", "T1"}},
    };
    for (auto& k : cases) {
        EXPECT_EQ(k.c->Prefix, k.prefix);
        EXPECT_EQ(k.c->HelpContext, k.help);
        ASSERT_EQ(k.c->InputCount, int(k.inputs.size()));
        for (int i = 0; i < k.c->InputCount; ++i)
            EXPECT_EQ(k.c->In(i).Name, k.inputs[size_t(i)]);
        EXPECT_EQ(k.c->OutputCount, 1);
        EXPECT_EQ(k.c->Out(0).Name, "Y");
        // The label is the first three characters of the prefix, e.g. "PT1" from "PT1-".
        EXPECT_EQ(k.c->Label, std::string(k.prefix).substr(0, 3));
        EXPECT_TRUE(k.c->HasDialog);
        EXPECT_FALSE(k.c->WantsTicks);
        EXPECT_EQ(k.c->Rate.Index, 0);
    }
}

TEST_F(Transfer, PT1LagAndGain)
{
    for (Extended p : {1.0L, 2.0L}) {
        auto c = MakeObject<TBTPT1>();
        TransferElementsBench b(*c);
        // Inputs are X = 1, P, 1/T1 = 1 and /RST = 5, which is high and so no reset. After 1 s the
        // state reaches 1 - e^-1 ≈ 0.632 for either gain, because P scales only the output.
        b.set({1, p, 1, 5});
        c->SimStart();
        run(*c, 1000);
        EXPECT_NEAR(double(c->Y), 0.632, 0.001);
        EXPECT_EQ(c->Out(0).Value, p * c->Y);
    }
    // /RST low holds it at 0
    auto c = MakeObject<TBTPT1>();
    TransferElementsBench b(*c);
    b.set({1, 1, 1, 0});
    c->SimStart();
    run(*c, 100);
    EXPECT_EQ(c->Out(0).Value, 0);
    // "Max" keeps the state within 1E12
    b.set({1E30L, 1, 1E6L, 5});
    run(*c, 10);
    EXPECT_EQ(c->Y, 1E12L);
}

TEST_F(Transfer, PT1FixedStepSwingsWhenTooCoarse)
{
    auto c = MakeObject<TBTPT1>();
    c->Rate.SetIndex(4);   // 10 ms: T * c1 = 3
    TransferElementsBench b(*c);
    b.set({1, 1, 300, 5});
    c->SimStart();
    std::vector<double> dev;
    for (int i = 0; i < 6; ++i) {
        // One 10 ms step per iteration gives exactly one sample each time. dev records Y - X after
        // it.
        run(*c, 10, 10);
        dev.push_back(double(c->Y) - 1);
    }
    for (size_t i = 1; i < dev.size(); ++i) {
        EXPECT_LT(dev[i] * dev[i - 1], 0);   // around the input
        EXPECT_GT(std::fabs(dev[i]), std::fabs(dev[i - 1]));   // growing
    }
}

TEST_F(Transfer, PT1RetainedState)
{
    TempDir dir;
    TIniFile ini(dir.file("s.set"));
    auto c = MakeObject<TBTPT1>();
    c->SetNumber(1);
    c->Y = 2;
    c->SaveState(ini, "P");
    // The key's section joins the given name, the prefix and the number, giving "P.PT1-1".
    EXPECT_EQ(ini.ReadFloat("P.PT1-1", "Value", 0), 2);

    auto d = MakeObject<TBTPT1>();
    d->SetNumber(1);
    TransferElementsBench b(*d);
    b.set({2, 3, 1, 5});
    d->SimStart();
    d->LoadState(ini, "P", 0);
    EXPECT_EQ(d->Out(0).Value, 2);   // the state itself until the next computation
    run(*d, 1);
    // The loaded state 2 already equals X = 2, so one step keeps Y at 2 and the output becomes P ·
    // Y = 3 · 2 = 6.
    EXPECT_NEAR(double(d->Out(0).Value), 6, 1e-9);
}

TEST_F(Transfer, PT2Damping)
{
    struct Case { Extended d; bool overshoots; } cases[] = {{0, true}, {1, false}};
    for (auto k : cases) {
        auto c = MakeObject<TBTPT2>();
        TransferElementsBench b(*c);
        // Inputs are X = 1, P = 1, 1/T = 10 and /RST high, and the damping D varies per case over
        // 3 s of 1 ms steps.
        b.set({1, 1, 10, k.d, 5});
        c->SimStart();
        double top = 0;
        for (int i = 0; i < 3000; ++i) {
            run(*c, 1);
            top = std::max(top, double(c->Y));
        }
        if (k.overshoots) {
            EXPECT_GT(top, 1.9);   // undamped: swings up to twice the input
        } else {
            EXPECT_LE(top, 1.0);
            EXPECT_NEAR(double(c->Y), 1.0, 0.01);
        }
    }
}

TEST_F(Transfer, PT2FixedStepAndRetainedState)
{
    auto c = MakeObject<TBTPT2>();
    c->Rate.SetIndex(6);   // 50 ms
    TransferElementsBench b(*c);
    b.set({1, 2, 1, 0.5, 5});
    c->SimStart();
    run(*c, 40, 10);
    EXPECT_EQ(c->Out(0).Value, 0);   // no sample due yet
    run(*c, 20, 20);   // one step past the sample time
    // The expected values use the table sample time t, not the 60 ms that passed: V = 2t and Y = t
    // · V after one sample from zero.
    const Extended t = TSampleRate::TableValue(6);
    const Extended v = t * 2;
    EXPECT_NEAR(double(c->V), double(v), 1e-12);
    EXPECT_NEAR(double(c->Y), double(t * v), 1e-12);

    TempDir dir;
    TIniFile ini(dir.file("s.set"));
    c->SetNumber(2);
    c->SaveState(ini, "M");
    auto d = MakeObject<TBTPT2>();
    d->SetNumber(2);
    // LoadState restores V, and it restores Y onto the output without a SimStart.
    d->LoadState(ini, "M", 0);
    EXPECT_NEAR(double(d->V), double(c->V), 1e-12);
    EXPECT_NEAR(double(d->Out(0).Value), double(c->Y), 1e-12);
    // /RST low clears both states
    b.set({1, 2, 1, 0.5, 0});
    run(*c, 10, 10);
    EXPECT_EQ(c->V, 0);
    EXPECT_EQ(c->Out(0).Value, 0);
}

TEST_F(Transfer, DT1JumpAndDecay)
{
    auto c = MakeObject<TBTDT1>();
    TransferElementsBench b(*c);
    b.set({0, 1, 1});
    c->SimStart();
    run(*c, 5);
    b.set({1, 1, 1});
    run(*c, 1);
    const double dt = 0.001;
    // With KD = 1 and T1 = 1 s, a unit jump over dt = 0.001 s gives 1 - 0.001 / 1.001 ≈ 0.999.
    // After a further second it has decayed to about e^-1.
    EXPECT_NEAR(double(c->Out(0).Value), 1 - dt / (1 + dt), 1e-9);
    run(*c, 1000);
    EXPECT_NEAR(double(c->Out(0).Value), std::exp(-1.0), 0.002);

    // a restart differentiates against the last run's input: no new jump
    c->SimStart();
    run(*c, 1);
    EXPECT_EQ(c->Out(0).Value, 0);

    // T1 = 0 and no time passed: the output holds instead of dividing by 0
    b.set({2, 1, 0});
    c->Calculate();
    EXPECT_TRUE(std::isfinite(double(c->Out(0).Value)));
    EXPECT_EQ(c->Out(0).Value, 0);
    run(*c, 1);
    // The rise of X from 1 to 2 then shows up over one 1 ms step with T1 = 0 as (2 - 1) / 0.001 =
    // 1000.
    EXPECT_NEAR(double(c->Out(0).Value), 1 / dt, 1e-6);
}

TEST_F(Transfer, DT1FixedSampleTimeOnlySpacesComputations)
{
    auto c = MakeObject<TBTDT1>();
    c->Rate.SetIndex(4);   // 10 ms
    TransferElementsBench b(*c);
    b.set({0, 1, 1});
    c->SimStart();
    run(*c, 3);
    b.set({1, 1, 1});
    run(*c, 6);
    EXPECT_EQ(c->Out(0).Value, 0);
    run(*c, 2, 2);   // past the sample time: the measured 11 ms are used
    // 3 + 6 ms pass with no computation. The step to 11 ms passes the 10 ms sample time, and the
    // measured dt gives 1 / (1 + 0.011).
    EXPECT_NEAR(double(c->Out(0).Value), 1 / 1.011, 1e-9);
}

TEST(DT1, FilterFieldsFromVersion45)
{
    auto c = MakeObject<TBTDT1>();
    c->Filter.Enabled = true;
    c->Rate.SetIndex(2);
    TStream s;
    TWriter w(s);
    // Written in the current format. Reading it as version 44 leaves the filter bytes unread and
    // the filter off, while version 45 consumes everything.
    c->SaveToStream(w);
    for (int version : {44, 45}) {
        s.seek(0);
        TReader r(s);
        auto d = MakeObject<TBTDT1>();
        d->LoadFromStream(r, version);
        EXPECT_EQ(d->Rate.Index, 2);
        EXPECT_EQ(d->Filter.Enabled, version >= 45);
        EXPECT_EQ(s.remaining() == 0, version >= 45);
    }
}

TEST(TransferElements, ResponseSketch)
{
    std::unique_ptr<TSampledBT> all[] = {MakeObject<TBTPT1>(), MakeObject<TBTPT2>(), MakeObject<TBTDT1>()};
    for (auto& c : all) {
        QImage img(400, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            TCanvas canvas(&painter);
            c->MoveBy(100 - c->X, 100 - c->Y);
            c->Paint(canvas);
        }
        int red = 0;
        const int cx = c->Body.left + (c->Body.right - c->Body.left) / 2;
        const int cy = c->Body.top + (c->Body.bottom - c->Body.top) / 2;
        // Counts strongly red pixels in an 81 x 81 window around the body's middle. More than 50
        // means the response sketch was drawn.
        for (int y = cy - 54; y <= cy + 26; ++y)
            for (int x = cx - 40; x <= cx + 40; ++x) {
                QRgb p = img.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
            }
        EXPECT_GT(red, 50) << c->ClassName();
    }
}

// The integrator in a circuit: source -> INT -> probe, its state kept
// across runs under its own section.
TEST(ControlCircuit, IntegratorOnASheetKeepsItsStateAcrossRuns)
{
    // Registration lets CreateObjectByName build "TBTIntegrierer" by class name.
    RegisterCoreClasses();
    RegisterComponentClasses();
    FakeClock clock;
    ScopedClock scoped(clock);
    TempDir dir;
    TIniFile ini(dir.file("state.set"));
    Extended carried = 0;
    for (int runNo = 0; runNo < 2; ++runNo) {
        TPlatine sheet;
        auto& src = Place(sheet, MakeObject<TTestSource>(), 400, 1000);
        std::unique_ptr<TBauteil> obj = CreateObjectByName("TBTIntegrierer");
        ASSERT_TRUE(obj);
        auto* integ = static_cast<TIOBauteil*>(obj.get());
        integ->MoveBy(1000 - integ->X, 1000 - integ->Y);
        sheet.AddObject(std::move(obj));
        auto& probe = Place(sheet, MakeObject<TTestProbe>(), integ->Out(0).X + 200, integ->Out(0).Y - 40);
        sheet.AddWire(WiringPoint(src.Out(0)), WiringPoint(integ->In(0)));
        sheet.AddWire(WiringPoint(integ->Out(0)), WiringPoint(probe.In(0)));
        sheet.SelectAll(false);
        sheet.PrepareSimulation();
        // States load before the first step. On the first run the ini is empty and the integrator
        // starts at 0; on the second it resumes from the saved value.
        sheet.LoadStates(ini);
        src.Value = 2;
        for (int i = 0; i < 500; ++i) {
            clock.AdvanceMs(1);
            sheet.SimStep();
        }
        // Input 2 for 500 steps of 1 ms adds 2 × 0.5 s = 1.0 per run, so the second run ends at
        // 2.0.
        EXPECT_NEAR(double(probe.Value), double(carried) + 1.0, 1e-9) << "run " << runNo;
        carried = probe.Value;
        sheet.SaveStates(ini);
        sheet.SimStopAll();
    }
    // At least one section must have been written to the ini.
    EXPECT_FALSE(ini.ReadSections().empty());
}
