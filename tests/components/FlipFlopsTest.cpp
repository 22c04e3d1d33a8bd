#include "components/FlipFlops.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/IniFile.h"
#include "support/CircuitParts.h"
#include "support/ComponentKit.h"
#include "support/TempDir.h"

#include <random>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Drives a component's inputs from free outputs as wires would after a run's
// preparation; levels: 1 high, 0 low, -1 unconnected.
struct FlipFlopsBench {
    std::vector<std::unique_ptr<TIOBauteil>> sources;
    TIOBauteil& part;

    explicit FlipFlopsBench(TIOBauteil& p) : part(p)
    {
        for (int i = 0; i < part.InputCount; ++i) {
            auto s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
            sources.push_back(std::move(s));
        }
    }
    void set(const std::vector<int>& levels)
    {
        for (int i = 0; i < part.InputCount; ++i) {
            const int l = i < int(levels.size()) ? levels[size_t(i)] : -1;
            part.In(i).Driver = l < 0 ? nullptr : &sources[size_t(i)]->Out(0);
            sources[size_t(i)]->Out(0).Value = l > 0 ? kHigh : kLow;
        }
    }
    // One step with these levels; answers Q (and checks that "/Q" is its negation).
    bool step(const std::vector<int>& levels)
    {
        set(levels);
        part.Calculate();
        const bool q = part.Out(1).Value == kHigh;
        EXPECT_EQ(part.Out(0).Value, q ? kLow : kHigh) << "/Q is not the negation of Q";
        return q;
    }
};

bool QHigh(const TIOBauteil& p) { return p.Out(1).Value == kHigh; }

template <class T>
std::unique_ptr<TFlipFlopBase> make() { return MakeObject<T>(); }

} // namespace

TEST(FlipFlops, ClassValuesByLanguage)
{
    LanguageGuard guard;
    struct Case {
        std::unique_ptr<TFlipFlopBase> (*make)();
        const char* prefix[3];
        const char* name[3];
        int32_t help;
        std::vector<std::string> inputs;
    } cases[] = {
        {make<TBTRSFF>, {"RS", "RS", "RS"}, {"RS-FlipFlop", "RS-FF", "RS-FF"}, 18300, {"S", "R"}},
        {make<TBTRSFFZ>, {"RSZ", "RSC", "RSC"},
         {"RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge"}, 18305, {"1S", "C1", "1R"}},
        {make<TBTRSFFF>, {"RSF", "RS-MS", "RS-MS"},
         {"RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(maître-esclave)"}, 18310,
         {"/S", "1S", "|C1", "1R", "/R"}},
        {make<TBTJKFF>, {"JK", "JK", "JK"},
         {"JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(maître-esclave)"}, 18315,
         {"/S", "1J", "|C1", "1K", "/R"}},
        {make<TBTDFFZ>, {"DZ", "DL", "LT"},
         {"D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)"}, 18320, {"1D", "C1"}},
        {make<TBTDFFF>, {"DF", "D-MS", "D-MS"},
         {"D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(maître-esclave)"}, 18325,
         {"/S", "1D", "|C1", "/R"}},
    };
    for (auto& c : cases) {
        for (int lang = 0; lang < 4; ++lang) {
            SetUiLanguage(lang);
            auto ff = c.make();
            SCOPED_TRACE(std::string(ff->ClassName()) + " language " + std::to_string(lang));
            // outside 0..2 the prefix is empty and the name German
            EXPECT_EQ(ff->Prefix, lang < 3 ? c.prefix[lang] : "");
            EXPECT_EQ(ff->GetDefaultName(), c.name[lang < 3 ? lang : 0]);
            EXPECT_EQ(ff->HelpContext, c.help);
            EXPECT_FALSE(ff->HasDialog);
            EXPECT_FALSE(ff->WantsTicks);
            ASSERT_EQ(ff->InputCount, int(c.inputs.size()));
            for (int i = 0; i < ff->InputCount; ++i)
                EXPECT_EQ(ff->In(i).Name, c.inputs[size_t(i)]);
            ASSERT_EQ(ff->OutputCount, 2);
            EXPECT_EQ(ff->Out(0).Name, "/Q");
            EXPECT_EQ(ff->Out(1).Name, "Q");
        }
    }
}

TEST(FlipFlops, StartValuesAndStop)
{
    struct Case { std::unique_ptr<TFlipFlopBase> (*make)(); bool q; } cases[] = {
        {make<TBTRSFF>, false}, {make<TBTRSFFZ>, true}, {make<TBTRSFFF>, true},
        {make<TBTJKFF>, true},  {make<TBTDFFZ>, true},  {make<TBTDFFF>, false},
    };
    for (auto& c : cases) {
        auto ff = c.make();
        SCOPED_TRACE(std::string(ff->ClassName()));
        ff->SimStart();
        EXPECT_EQ(QHigh(*ff), c.q);
        EXPECT_EQ(ff->Out(0).Value, c.q ? kLow : kHigh);
        // a run flips Q; the end of the run returns the outputs to the start
        ff->Q = !c.q;
        ff->SetOutputHigh(1, !c.q);
        ff->SetOutputHigh(0, c.q);
        ff->SimStop();
        EXPECT_EQ(QHigh(*ff), c.q);
        EXPECT_EQ(ff->Q, c.q);
    }
}

TEST(FlipFlops, LevelKinds)
{
    // each row: input levels, expected Q after the step
    struct Row { std::vector<int> in; bool q; };
    auto run = [](TFlipFlopBase& ff, const std::vector<Row>& rows) {
        ff.SimStart();
        FlipFlopsBench b(ff);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(b.step(rows[i].in), rows[i].q) << ff.ClassName() << " row " << i;
    };
    // S, R: both high resets; both low holds
    auto rs = MakeObject<TBTRSFF>();
    run(*rs, {{{0, 0}, false}, {{1, 0}, true}, {{0, 0}, true}, {{1, 1}, false}, {{1, 0}, true},
              {{0, 1}, false}, {{-1, -1}, false}});
    // 1S, C1, 1R: acts only while C1 is high; both high or both low hold
    auto rsz = MakeObject<TBTRSFFZ>();
    run(*rsz, {{{0, 1, 1}, false}, {{1, 0, 0}, false}, {{1, 1, 0}, true}, {{1, 1, 1}, true},
               {{0, 1, 1}, false}, {{1, 1, 1}, false}, {{0, 1, 0}, false}, {{0, 0, 1}, false}});
    // 1D, C1: transparent while C1 is high, holding while low
    auto dl = MakeObject<TBTDFFZ>();
    run(*dl, {{{0, 1}, false}, {{1, 0}, false}, {{1, 1}, true}, {{0, 0}, true}, {{0, 1}, false},
              {{-1, -1}, true}});
}

TEST(FlipFlops, MasterSlaveKinds)
{
    struct Row { std::vector<int> in; bool q; };
    auto run = [](TFlipFlopBase& ff, const std::vector<Row>& rows) {
        ff.SimStart();
        FlipFlopsBench b(ff);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(b.step(rows[i].in), rows[i].q) << ff.ClassName() << " row " << i;
    };
    // JK (/S, 1J, |C1, 1K, /R), starting with Q high: J = K = 1 toggles once per pulse, on the fall
    auto jk = MakeObject<TBTJKFF>();
    run(*jk, {{{1, 1, 0, 1, 1}, true},
              {{1, 1, 1, 1, 1}, true},    // rise: the master takes J and K
              {{1, 0, 1, 0, 1}, true},    // inputs change while the clock is high: no effect
              {{1, 0, 0, 0, 1}, false},   // fall: toggle
              {{1, 0, 0, 0, 1}, false},
              {{1, 1, 1, 0, 1}, false},   // rise with J only
              {{1, 0, 0, 1, 1}, true},    // fall: set
              {{1, 0, 1, 1, 1}, true},    // rise with K only
              {{1, 0, 0, 0, 1}, false},   // fall: reset
              {{1, 0, 1, 0, 1}, false},   // rise with neither
              {{1, 1, 0, 1, 1}, false}}); // fall: hold
    // D master-slave (/S, 1D, |C1, /R), starting low: the data at the rise shows after the fall
    auto d = MakeObject<TBTDFFF>();
    run(*d, {{{1, 1, 0, 1}, false}, {{1, 1, 1, 1}, false}, {{1, 0, 1, 1}, false}, {{1, 0, 0, 1}, true},
             {{1, 0, 1, 1}, true}, {{1, 0, 0, 1}, false},
             {{0, 0, 0, 1}, true},     // /S low sets at once
             {{1, 0, 0, 0}, false},    // /R low resets at once
             {{0, 1, 1, 0}, false},    // both low: reset wins; the rise is lost
             {{1, 1, 1, 1}, false},
             {{1, 1, 0, 1}, false}});  // fall hands over the master, which never took the 1
    // RS master-slave (/S, 1S, |C1, 1R, /R), starting high; the asynchronous inputs also set the master
    auto rs = MakeObject<TBTRSFFF>();
    run(*rs, {{{1, 0, 0, 1, 1}, true}, {{1, 0, 1, 1, 1}, true}, {{1, 0, 0, 0, 1}, false},
              {{1, 1, 1, 1, 1}, false},   // both high at the rise: the master resets
              {{1, 0, 0, 0, 1}, false},
              {{1, 1, 1, 0, 1}, false}, {{1, 0, 0, 0, 1}, true},
              {{1, 0, 0, 0, 0}, false},   // /R low: Q and master false
              {{1, 0, 1, 0, 1}, false}, {{1, 0, 0, 0, 1}, false}});
    EXPECT_FALSE(rs->Master);
}

// The JK kind against its rules written out step by step, on random
// inputs that include the asynchronous ones: /R wins over /S, both block
// the clock and an edge while they act is lost; the master takes J and K at
// the rise, the fall toggles, sets, resets or holds.
TEST(FlipFlops, JKFollowsItsRulesOnRandomInputs)
{
    auto jk = MakeObject<TBTJKFF>();
    jk->SimStart();
    FlipFlopsBench b(*jk);
    bool q = jk->Q, j = false, k = false, lastClock = jk->Clock.Last;
    std::mt19937 random(11);
    for (int step = 0; step < 2000; ++step) {
        // The asynchronous inputs act rarely, so that edges reach the master.
        const int ns = random() % 8 != 0, nr = random() % 8 != 0;
        const int jIn = int(random() % 2), clock = int(random() % 2), kIn = int(random() % 2);
        if (!nr) {
            q = false;
        } else if (!ns) {
            q = true;
        } else if (lastClock && !clock) {
            if (j && k)
                q = !q;
            else if (j != k)
                q = j;
        } else if (!lastClock && clock) {
            j = jIn;
            k = kIn;
        }
        lastClock = clock;
        ASSERT_EQ(b.step({ns, jIn, clock, kIn, nr}), q) << "step " << step;
    }
}

TEST(FlipFlops, UnconnectedClockRisesOnceAndNeverFalls)
{
    auto d = MakeObject<TBTDFFF>();   // fresh: the kept clock level is low
    d->SimStart();
    FlipFlopsBench b(*d);
    b.step({1, 1, -1, 1});
    EXPECT_TRUE(d->Master);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(b.step({1, 0, -1, 1}));
    // the kept clock level survives a restart: no new rise
    d->SimStart();
    b.step({1, 1, -1, 1});
    EXPECT_FALSE(d->Master);
}

TEST(FlipFlops, OutputsOfMasterSlaveKindsAreWrittenOnlyOnChange)
{
    auto jk = MakeObject<TBTJKFF>();
    jk->SimStart();
    FlipFlopsBench b(*jk);
    b.step({1, 0, 0, 0, 1});
    jk->Out(1).Value = 1.0L;   // a mark that a write would overwrite
    b.set({1, 0, 1, 0, 1});    // a rise moves the master only
    jk->Calculate();
    EXPECT_EQ(jk->Out(1).Value, 1.0L);
    // the level kinds write every step
    auto rs = MakeObject<TBTRSFF>();
    rs->SimStart();
    FlipFlopsBench r(*rs);
    rs->Out(1).Value = 1.0L;
    r.set({0, 0});
    rs->Calculate();
    EXPECT_EQ(rs->Out(1).Value, kLow);
}

TEST(FlipFlops, RetainedState)
{
    TempDir dir;
    TIniFile ini(dir.file("state.ini"));
    auto jk = MakeObject<TBTJKFF>();
    jk->SetNumber(3);
    jk->Q = false;
    jk->J = true;
    jk->K = false;
    jk->SaveState(ini, "Main");
    EXPECT_EQ(ini.ReadString("Main.JK3", "Q", "?"), "0");
    EXPECT_EQ(ini.ReadString("Main.JK3", "J1internal", "?"), "1");
    EXPECT_EQ(ini.ReadString("Main.JK3", "K1internal", "?"), "0");

    auto back = MakeObject<TBTJKFF>();
    back->SetNumber(3);
    back->SimStart();
    back->LoadState(ini, "Main", 0);
    EXPECT_FALSE(back->Q);
    EXPECT_TRUE(back->J);
    EXPECT_FALSE(QHigh(*back));   // written at once

    auto rsf = MakeObject<TBTRSFFF>();
    rsf->SetNumber(1);
    rsf->Master = false;
    rsf->SaveState(ini, "Main");
    EXPECT_EQ(ini.ReadString("Main.RSF1", "Qinternal", "?"), "0");

    // without a section every key gives the start value
    auto fresh = MakeObject<TBTDFFF>();
    fresh->SetNumber(9);
    fresh->Q = true;
    fresh->Master = true;
    fresh->LoadState(ini, "Main", 0);
    EXPECT_FALSE(fresh->Q);
    EXPECT_FALSE(fresh->Master);

    // the level kinds restore Q but leave the outputs to the next step
    ini.WriteBool("Main.RS1", "Q", true);
    auto rs = MakeObject<TBTRSFF>();
    rs->SetNumber(1);
    rs->SimStart();
    rs->LoadState(ini, "Main", 0);
    EXPECT_TRUE(rs->Q);
    EXPECT_FALSE(QHigh(*rs));
    FlipFlopsBench b(*rs);
    EXPECT_TRUE(b.step({0, 0}));
}

TEST(FlipFlops, RestoredQWithResetActiveGoesLowInTheFirstStep)
{
    TempDir dir;
    TIniFile ini(dir.file("state.ini"));
    ini.WriteBool("Main.DF1", "Q", true);
    auto d = MakeObject<TBTDFFF>();
    d->SetNumber(1);
    d->SimStart();
    EXPECT_FALSE(QHigh(*d));
    d->LoadState(ini, "Main", 0);
    EXPECT_TRUE(QHigh(*d));
    EXPECT_EQ(d->Out(0).Value, kLow);
    FlipFlopsBench b(*d);
    EXPECT_FALSE(b.step({1, 0, 0, 0}));
}

TEST(FlipFlops, PrefixFollowsLanguageSoStateUnderAnotherNameIsNotFound)
{
    LanguageGuard guard;
    TempDir dir;
    TIniFile ini(dir.file("state.ini"));
    SetUiLanguage(1);
    auto en = MakeObject<TBTRSFFZ>();
    en->SetNumber(1);
    EXPECT_EQ(en->Prefix, "RSC");
    en->Q = false;
    en->SaveState(ini, "Main");
    EXPECT_EQ(ini.ReadString("Main.RSC1", "Q", "?"), "0");

    SetUiLanguage(0);
    auto de = MakeObject<TBTRSFFZ>();
    de->SetNumber(1);
    EXPECT_EQ(de->Prefix, "RSZ");
    de->LoadState(ini, "Main", 0);
    EXPECT_TRUE(de->Q);   // the start value: nothing under "Main.RSZ1"
}

TEST(FlipFlops, ClockMarkOnMasterSlaveKinds)
{
    auto paint = [](TIOBauteil& p) {
        QImage img(400, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        TCanvas canvas(&painter);
        p.MoveBy(100 - p.X, 100 - p.Y);
        p.Paint(canvas);
        return img;
    };
    auto jk = MakeObject<TBTJKFF>();
    QImage img = paint(*jk);
    // the tip of the triangle lies inside the body, on the clock pin's height
    const int y = jk->In(2).Y;
    const int tip = jk->Body.left + 18;
    bool dark = false;
    for (int dy = -2; dy <= 2; ++dy)
        dark = dark || qGray(img.pixel(tip, y + dy)) < 100;
    EXPECT_TRUE(dark);
}

// A JK flip-flop on a sheet, registered by name, toggled by a clock source,
// across two runs with the state file between them.
TEST(FlipFlops, CircuitAcrossRuns)
{
    RegisterComponentClasses();
    TempDir dir;
    TIniFile ini(dir.file("state.ini"));
    TPlatine sheet;
    sheet.Name = "Main";
    auto& clock = Place(sheet, MakeObject<TTestSource>(), 400, 1000);
    std::unique_ptr<TBauteil> obj = CreateObjectByName("TBTJKFF");
    ASSERT_TRUE(obj);
    auto* jk = static_cast<TIOBauteil*>(obj.get());
    jk->MoveBy(1000 - jk->X, 1000 - jk->Y);
    const TPoint ck = WiringPoint(jk->In(2));
    const TPoint q = WiringPoint(jk->Out(1));
    sheet.AddObject(std::move(obj));
    auto& lamp = Place(sheet, MakeObject<TTestProbe>(), q.x + 200, q.y - 40);
    sheet.AddWire(WiringPoint(clock.Out(0)), ck);
    sheet.AddWire(q, WiringPoint(lamp.In(0)));
    sheet.SelectAll(false);

    auto pulse = [&] {
        clock.SetHigh(true);
        sheet.SimStep();
        clock.SetHigh(false);
        sheet.SimStep();
        return lamp.High;
    };
    sheet.PrepareSimulation();
    sheet.LoadStates(ini);
    clock.SetHigh(false);
    sheet.SimStep();
    EXPECT_TRUE(lamp.High);   // start value
    EXPECT_FALSE(pulse());    // J and K unconnected read high: toggles
    EXPECT_TRUE(pulse());
    EXPECT_FALSE(pulse());
    sheet.SaveStates(ini);
    sheet.SimStopAll();

    sheet.PrepareSimulation();
    sheet.LoadStates(ini);
    sheet.SimStep();
    EXPECT_FALSE(lamp.High);  // restored, not the start value
    EXPECT_TRUE(pulse());
}
