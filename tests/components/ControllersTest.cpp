// The P, PI, PID and PD controllers stepped under a hand-moved clock, their
// records and dialogs, and a PI in a circuit on a sheet.
#include "components/Controllers.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/CircuitParts.h"
#include "support/ComponentKit.h"
#include "support/DialogKit.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace vk;
using namespace vk::test;

namespace {

// Inputs driven by free outputs whose values the test sets.
struct ControllersBench {
    // Owns the source components so the pointers in in and the controller's Driver links stay
    // valid while the bench lives.
    std::vector<std::unique_ptr<TIOBauteil>> outs;
    // Output pins of the sources in input order: in[i] drives input i.
    std::vector<TBauteilPin*> in;
    // Wires one new single-output component to each input of c, so a P controller gets three
    // sources and a PID six.
    explicit ControllersBench(TIOBauteil& c)
    {
        for (int i = 0; i < c.InputCount; ++i) {
            auto s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
            c.In(i).Driver = &s->Out(0);
            in.push_back(&s->Out(0));
            outs.push_back(std::move(s));
        }
    }
    // Sets values in input order. A shorter list leaves later inputs unchanged, as set({-1})
    // changes only X+. A longer list throws from at().
    void set(std::initializer_list<Extended> values)
    {
        size_t i = 0;
        for (Extended v : values)
            in.at(i++)->Value = v;
    }
};

// Written to the output before a step; any other value afterwards means the step wrote the output.
constexpr Extended kUnwritten = -12345.0L;

class Controllers : public ::testing::Test {
protected:
    FakeClock clock;
    ScopedClock scoped{clock};
    // Clears DialogHooks after each test so an answer installed by one test cannot reach another.
    void TearDown() override { DialogHooks() = TDialogHooks{}; }
    // Steps c every stepMs for ms milliseconds.
    void run(TIOBauteil& c, double ms, double stepMs = 1)
    {
        // The 1e-9 slack keeps the last step despite rounding in t: run(c, 1000) makes 1000 steps
        // of 1 ms, and run(c, 300, 150) makes two steps of 150 ms.
        for (double t = stepMs; t <= ms + 1e-9; t += stepMs) {
            clock.AdvanceMs(stepMs);
            c.Calculate();
        }
    }
    // One step; true when it wrote the output.
    bool wrote(TIOBauteil& c, double ms)
    {
        c.Out(0).Value = kUnwritten;
        clock.AdvanceMs(ms);
        c.Calculate();
        return c.Out(0).Value != kUnwritten;
    }
};

// Answers the next property dialog through fill, then OK or Cancel.

std::vector<uint8_t> ownBytes(const TIOBauteil& c)
{
    // Writes the full record to all and only the TGrundBT part to record; the bytes of all past
    // that length are what the controller class adds.
    TStream all, record;
    TWriter w(all), wr(record);
    c.SaveToStream(w);
    // The qualified call skips virtual dispatch so only the base part is written; the slice relies
    // on that part being a prefix of the full record.
    static_cast<const TGrundBT&>(c).TGrundBT::SaveToStream(wr);
    return {all.bytes().begin() + long(record.size()), all.bytes().end()};
}

void appendFloat(std::vector<uint8_t>& v, Extended x)
{
    uint8_t b[10];
    ExtendedToBytes(x, b);
    // Each float takes 11 bytes, the marker 5 and 10 bytes from ExtendedToBytes, which is where
    // the 11 in the size checks below comes from.
    v.push_back(5);
    v.insert(v.end(), b, b + 10);
}

} // namespace

TEST(ControllerClasses, Values)
{
    struct Case {
        std::function<std::unique_ptr<TGrundBT>()> make;
        const char* prefix;
        int32_t help;
        std::vector<std::string> inputs;
        const char* names[3];
    };
    const Case cases[] = {
        {[] { return MakeObject<TBT_P_Regler>(); }, "P-", 18844, {"X+", "X-", "KP"},
         {"P-Regler", "P controller", "Contrôleur-P"}},
        {[] { return MakeObject<TBT_PI_Regler>(); }, "PI-", 18847, {"X+", "X-", "KP", "KI", "/RST"},
         {"PI-Regler", "PI controller", "Contrôleur-PI"}},
        {[] { return MakeObject<TBT_PID_Regler>(); }, "PID-", 18853, {"X+", "X-", "KP", "KI", "KD", "/RST"},
         {"PID-Regler", "PID controller", "Contrôleur-PID"}},
        {[] { return MakeObject<TBT_PD_Regler>(); }, "PD-", 18850, {"X+", "X-", "KP", "KD"},
         {"PD-Regler", "PD controller", "Contrôleur-PD"}},
    };
    for (const Case& k : cases) {
        auto c = k.make();
        EXPECT_EQ(c->Prefix, k.prefix);
        EXPECT_EQ(c->HelpContext, k.help);
        ASSERT_EQ(c->InputCount, int(k.inputs.size()));
        for (int i = 0; i < c->InputCount; ++i)
            EXPECT_EQ(c->In(i).Name, k.inputs[size_t(i)]);
        ASSERT_EQ(c->OutputCount, 1);
        EXPECT_EQ(c->Out(0).Name, "Y");
        // Of the four classes, only the P controller has no dialog.
        EXPECT_EQ(c->HasDialog, std::string(k.prefix) != "P-");
        EXPECT_FALSE(c->WantsTicks);
        EXPECT_TRUE(c->FrontElementClass.empty());
        for (int lang = 0; lang < 3; ++lang) {
            SetUiLanguage(lang);
            // Label is read from an object built after the language switch.
            EXPECT_EQ(k.make()->Label, k.names[lang]);
        }
        SetUiLanguage(0);
        // For the TReglerBT classes the defaults are limits of ±1E12, rate index 0 and T of -1.
        if (auto* r = dynamic_cast<TReglerBT*>(c.get())) {
            EXPECT_EQ(r->Lower, -1E12L);
            EXPECT_EQ(r->Upper, 1E12L);
            EXPECT_EQ(r->Rate.Index, 0);
            EXPECT_EQ(r->Rate.T, -1);
        }
    }
    EXPECT_FALSE(MakeObject<TBT_PID_Regler>()->Filter.Enabled);
    // The default filter corner of 10 Hz is held as an angular frequency, 2π·10 rad/s.
    EXPECT_NEAR(double(MakeObject<TBT_PD_Regler>()->Filter.Omega), 2 * std::numbers::pi * 10, 1e-12);
}

TEST(ControllerClasses, CreatedByName)
{
    // Both registries are filled so CreateObjectByName finds the controller classes by name.
    RegisterCoreClasses();
    RegisterComponentClasses();
    for (const char* n : {"TBT_P_Regler", "TBT_PI_Regler", "TBT_PID_Regler", "TBT_PD_Regler"})
        EXPECT_NE(CreateObjectByName(n), nullptr) << n;
}

TEST(PController, ProportionalWithoutLimits)
{
    struct Case {
        Extended xp, xm, kp, y;
    } cases[] = {{5, 3, 2, 4}, {3, 5, 2, -4}, {1E10L, 0, 1E10L, 1E20L}, {7, 7, 100, 0}};
    for (const Case& k : cases) {
        auto c = MakeObject<TBT_P_Regler>();
        ControllersBench b(*c);
        b.set({k.xp, k.xm, k.kp});
        c->Calculate();
        EXPECT_EQ(c->Out(0).Value, k.y);
    }
    auto open = MakeObject<TBT_P_Regler>();
    // With nothing connected every input reads 0, so the preset 9 becomes 0.
    open->Out(0).Value = 9;
    open->Calculate();
    EXPECT_EQ(open->Out(0).Value, 0);
}

TEST_F(Controllers, PIAtMaxFollowsRealTimeWithoutWindUp)
{
    auto c = MakeObject<TBT_PI_Regler>();
    ControllersBench b(*c);
    // X+ 1, X- 0, KP 0, KI 1, /RST 5 (high): a pure integral of e = 1, growing 0.001 per 1 ms
    // step.
    b.set({1, 0, 0, 1, 5});
    c->SimStart();
    run(*c, 1000);
    EXPECT_NEAR(double(c->Out(0).Value), 1.0, 1e-9);

    c->Upper = 2;
    // Unlimited, 2000 more ms would carry the integral to 3; it stops at 2.
    run(*c, 2000);
    EXPECT_EQ(c->Out(0).Value, 2);
    EXPECT_EQ(c->I, 2);   // the integral is held at the limit too
    b.set({-1});
    run(*c, 1);
    // Because the integral was held at 2, a reversed error lowers the output after a single 1 ms
    // step.
    EXPECT_NEAR(double(c->Out(0).Value), 2 - 0.001, 1e-9);

    // proportional part on top, the sum limited
    b.set({1, 0, 10, 0, 5});
    run(*c, 1);
    EXPECT_EQ(c->Out(0).Value, 2);
    c->Lower = 3;   // crossed limits: the lower one wins
    run(*c, 1);
    EXPECT_EQ(c->Out(0).Value, 3);
}

TEST_F(Controllers, PIResetLow)
{
    // "Max": the output is e * KP + Init while /RST is low
    auto c = MakeObject<TBT_PI_Regler>();
    c->Init = 3;
    ControllersBench b(*c);
    // KI is 1 but /RST is 0, so after 500 ms only Init shows and nothing has been integrated.
    b.set({1, 0, 0, 1, 0});
    c->SimStart();
    run(*c, 500);
    EXPECT_EQ(c->Out(0).Value, 3);
    b.set({1, 0, 2, 1, 0});
    run(*c, 1);
    // e of 1 times KP 2 plus Init 3.
    EXPECT_EQ(c->Out(0).Value, 5);

    // "1 s": nothing is written while /RST is low
    auto s = MakeObject<TBT_PI_Regler>();
    s->Rate.SetIndex(10);
    ControllersBench sb(*s);
    sb.set({1, 0, 0, 1, 5});
    s->SimStart();
    run(*s, 1500, 10);
    // 1500 ms of 10 ms steps covers one 1 s sample: e * KI * 1 s = 1.
    EXPECT_NEAR(double(s->Out(0).Value), 1.0, 1e-9);
    sb.set({1, 0, 0, 1, 0});
    for (int i = 0; i < 300; ++i)
        ASSERT_FALSE(wrote(*s, 10)) << i;
}

TEST_F(Controllers, PIFixedSampleTimeKeepsItsGrid)
{
    // steps much faster than T: close to e * KI * t. The stored 100 ms is a
    // hair above 0.1 s, so each computation comes one 1 ms step late and
    // counts 0.101 s, but the grid still advances by 100 ms.
    auto c = MakeObject<TBT_PI_Regler>();
    c->Rate.SetIndex(7);
    ControllersBench b(*c);
    b.set({1, 0, 0, 1, 5});
    c->SimStart();
    run(*c, 1001);
    EXPECT_NEAR(double(c->Out(0).Value), 1.01, 1e-9);

    // steps slower than T: the base advances by T only, so lateness counts
    // again: 0.15 at 150 ms, then 0.2 more at 300 ms
    auto slow = MakeObject<TBT_PI_Regler>();
    slow->Rate.SetIndex(7);
    ControllersBench sb(*slow);
    sb.set({1, 0, 0, 1, 5});
    slow->SimStart();
    run(*slow, 300, 150);
    EXPECT_NEAR(double(slow->Out(0).Value), 0.35, 1e-6);
}

TEST_F(Controllers, FixedSampleTimeWritesEveryTenthStep)
{
    std::unique_ptr<TReglerBT> cases[] = {MakeObject<TBT_PID_Regler>(), MakeObject<TBT_PD_Regler>()};
    for (auto& c : cases) {
        c->Rate.SetIndex(7);   // 100 ms
        ControllersBench b(*c);
        // Six inputs marks the PID; the PD takes X+, X-, KP and KD.
        if (c->InputCount == 6)
            b.set({1, 0, 1, 1, 1, 5});
        else
            b.set({1, 0, 1, 1});
        c->SimStart();
        // steps a little over 10 ms: the stored 100 ms is a hair above 0.1 s
        std::vector<int> written;
        // Ten steps of 10.001 ms make 100.01 ms, just past the stored 100 ms, so every tenth step
        // writes; nine steps (90.009 ms) do not.
        for (int step = 1; step <= 30; ++step)
            if (wrote(*c, 10.001))
                written.push_back(step);
        EXPECT_EQ(written, (std::vector<int>{10, 20, 30})) << c->ClassName();
    }
}

TEST_F(Controllers, PIDTerms)
{
    auto c = MakeObject<TBT_PID_Regler>();
    ControllersBench b(*c);
    b.set({3, 1, 2, 10, 0.5L, 5});   // e = 2
    c->SimStart();
    run(*c, 1);
    // 2 * 2 + 10 * 2 * 0.001 + 0.5 * 2 / 0.001
    EXPECT_NEAR(double(c->Out(0).Value), 4 + 0.02 + 1000, 1e-6);
    run(*c, 1);   // the error is constant: no derivative part
    // P part 4 plus the integral after 2 ms, 10 * 2 * 0.002.
    EXPECT_NEAR(double(c->Out(0).Value), 4 + 0.04, 1e-9);

    // /RST low restarts the integral from Init in every step
    c->Init = 7;
    b.set({3, 1, 2, 10, 0.5L, 0});
    // With /RST low each step gives Init 7 plus that one step's integral 0.02, so two steps give
    // the same value.
    run(*c, 1);
    EXPECT_NEAR(double(c->Out(0).Value), 4 + 7 + 0.02, 1e-9);
    run(*c, 1);
    EXPECT_NEAR(double(c->Out(0).Value), 4 + 7 + 0.02, 1e-9);

    // crossed limits give the lower one
    c->Lower = 5;
    c->Upper = -5;
    b.set({3, 1, 2, 10, 0.5L, 5});
    run(*c, 1);
    EXPECT_EQ(c->Out(0).Value, 5);
}

TEST_F(Controllers, NoTimePassedComputesNothing)
{
    std::unique_ptr<TReglerBT> cases[] = {MakeObject<TBT_PID_Regler>(), MakeObject<TBT_PD_Regler>()};
    for (auto& c : cases) {
        ControllersBench b(*c);
        // KD is the only nonzero gain, so the output is the derivative alone.
        if (c->InputCount == 6)
            b.set({1, 0, 0, 0, 1, 5});
        else
            b.set({1, 0, 0, 1});
        c->SimStart();
        // No time has passed since SimStart, so nothing is written.
        EXPECT_FALSE(wrote(*c, 0)) << c->ClassName();
        ASSERT_TRUE(wrote(*c, 1)) << c->ClassName();
        // The error goes from 0 to 1 in 1 ms, giving KD * 1 / 0.001 = 1000; the previous error
        // after SimStart counts as 0.
        EXPECT_NEAR(double(c->Out(0).Value), 1000, 1e-6) << c->ClassName();
        EXPECT_FALSE(wrote(*c, 0)) << c->ClassName();
        EXPECT_EQ(c->Out(0).Value, kUnwritten);
        ASSERT_TRUE(wrote(*c, 1));
        // Constant error over 1 ms gives a derivative of 0.
        EXPECT_EQ(c->Out(0).Value, 0);
    }
}

TEST_F(Controllers, RestartDoesNotIntegrateThePause)
{
    auto pid = MakeObject<TBT_PID_Regler>();
    auto pi = MakeObject<TBT_PI_Regler>();
    ControllersBench b(*pid), bi(*pi);
    // KI is 1 and /RST is high for both, so 100 ms of e = 1 gives 0.1.
    b.set({1, 0, 0, 1, 0, 5});
    bi.set({1, 0, 0, 1, 5});
    for (TReglerBT* c : {static_cast<TReglerBT*>(pid.get()), static_cast<TReglerBT*>(pi.get())}) {
        c->SimStart();
        run(*c, 100);
        EXPECT_NEAR(double(c->Out(0).Value), 0.1, 1e-9);
        clock.AdvanceSeconds(10);   // stopped
        c->SimStart();
        run(*c, 1);
        // 0.001, not 0.101: SimStart restarts the integral and the time base, so neither the old
        // integral nor the 10 s pause carries over.
        EXPECT_NEAR(double(c->Out(0).Value), 0.001, 1e-9) << c->ClassName();
    }
}

TEST_F(Controllers, FilteredDerivativeStaysFinite)
{
    // long after the counter's origin, a new PID or PD and a restarted one
    clock.AdvanceSeconds(3600);
    std::unique_ptr<TReglerBT> cases[] = {MakeObject<TBT_PID_Regler>(), MakeObject<TBT_PD_Regler>()};
    for (auto& c : cases) {
        TFilter& f = c->InputCount == 6 ? static_cast<TBT_PID_Regler&>(*c).Filter
                                         : static_cast<TBT_PD_Regler&>(*c).Filter;
        f.Enabled = true;
        ControllersBench b(*c);
        for (int runNo = 0; runNo < 2; ++runNo) {
            // the error changes while stopped
            const Extended e = runNo + 1;
            if (c->InputCount == 6)
                b.set({e, 0, 1, 0, 0.01L, 5});
            else
                b.set({e, 0, 1, 0.01L});
            c->SimStart();
            Extended peak = 0;
            for (int i = 0; i < 2000; ++i) {
                clock.AdvanceMs(1);
                c->Calculate();
                peak = std::max(peak, std::fabs(c->Out(0).Value));
            }
            // Unfiltered, a step of e in 1 ms would add 0.01 * e / 0.001 = 10e, so a peak below 10
            // shows the filter smooths the step; the output then settles at KP * e.
            EXPECT_LT(peak, 10) << c->ClassName() << " run " << runNo;
            EXPECT_NEAR(double(c->Out(0).Value), double(e), 1e-3) << c->ClassName();
            clock.AdvanceSeconds(60);
        }
    }
}

TEST_F(Controllers, RetainedIntegral)
{
    TempDir dir;
    TIniFile ini(dir.file("state.set"));
    auto pi = MakeObject<TBT_PI_Regler>();
    auto pid = MakeObject<TBT_PID_Regler>();
    pi->I = 1.5L;
    pid->I = -2.25L;
    pi->SaveState(ini, "Main");
    pid->SaveState(ini, "Main");
    EXPECT_EQ(ini.ReadFloat("Main.PI-" + std::to_string(pi->Number), "Value", 0), 1.5);
    EXPECT_EQ(ini.ReadFloat("Main.PID-" + std::to_string(pid->Number), "Value", 0), -2.25);

    auto pi2 = MakeObject<TBT_PI_Regler>();
    auto pid2 = MakeObject<TBT_PID_Regler>();
    ControllersBench b(*pi2), bd(*pid2);
    b.set({0, 0, 0, 0, 5});
    bd.set({0, 0, 0, 0, 0, 5});
    // the engine starts the run, then loads the states
    pi2->SimStart();
    pid2->SimStart();
    // LoadState follows SimStart because SimStart restarts the integral, as
    // RestartDoesNotIntegrateThePause shows.
    pi2->LoadState(ini, "Main", 0);
    pid2->LoadState(ini, "Main", 0);
    run(*pi2, 1);
    run(*pid2, 1);
    // All gains and the error are 0, so after one step the output is the loaded integral alone.
    EXPECT_EQ(pi2->Out(0).Value, 1.5);
    EXPECT_EQ(pid2->Out(0).Value, -2.25);

    pi2->LoadState(ini, "Other", 0);
    EXPECT_EQ(pi2->I, 0);
}

TEST(ControllerStream, RecordLayout)
{
    auto pi = MakeObject<TBT_PI_Regler>();
    pi->Lower = -3;
    pi->Upper = 4.5L;
    pi->Init = 0.25L;
    // Eight leading bytes come before the three floats Lower, Upper and Init.
    std::vector<uint8_t> expected = {0x81, 0, 0, 0, 0, 0x80, 0, 0};
    appendFloat(expected, -3);
    appendFloat(expected, 4.5L);
    appendFloat(expected, 0.25L);
    EXPECT_EQ(ownBytes(*pi), expected);
    auto back = reload(*pi, 50);
    EXPECT_EQ(back->Lower, -3);
    EXPECT_EQ(back->Upper, 4.5L);
    EXPECT_EQ(back->Init, 0.25L);

    auto pid = MakeObject<TBT_PID_Regler>();
    pid->Rate.SetIndex(7);
    pid->Init = 2;
    pid->Filter.Enabled = true;
    pid->Filter.Omega = 6.5L;
    std::vector<uint8_t> own = ownBytes(*pid);
    std::vector<uint8_t> tail = {2, 1, 9};
    appendFloat(tail, 6.5L);
    tail.insert(tail.end(), {2, 0, 2, 4});
    // The PID record is 8 bytes, three 11-byte floats and the tail; only the tail is compared byte
    // for byte.
    ASSERT_EQ(own.size(), 8 + 3 * 11 + tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), own.end() - long(tail.size())));
    auto pidBack = reload(*pid, 50);
    EXPECT_EQ(pidBack->Rate.Index, 7);
    EXPECT_EQ(pidBack->Init, 2);
    EXPECT_TRUE(pidBack->Filter.Enabled);
    EXPECT_EQ(pidBack->Filter.Omega, 6.5L);

    auto pd = MakeObject<TBT_PD_Regler>();
    pd->Upper = 9;
    pd->Filter.Enabled = true;
    // The PD has no Init, so it stores two floats where the PID stores three, with a tail of the
    // same length.
    EXPECT_EQ(ownBytes(*pd).size(), 8 + 2 * 11 + tail.size());
    auto pdBack = reload(*pd, 50);
    EXPECT_EQ(pdBack->Upper, 9);
    EXPECT_TRUE(pdBack->Filter.Enabled);

    // the P controller stores nothing after the component record
    EXPECT_TRUE(ownBytes(*MakeObject<TBT_P_Regler>()).empty());
}

TEST(ControllerStream, TruncatedRecordIsAnError)
{
    auto pid = MakeObject<TBT_PID_Regler>();
    TStream s;
    TWriter w(s);
    pid->SaveToStream(w);
    // Drops the last 3 bytes of a complete PID record; the load must throw StreamError.
    TStream cut(std::vector<uint8_t>(s.bytes().begin(), s.bytes().end() - 3), false);
    TReader r(cut);
    auto copy = MakeObject<TBT_PID_Regler>();
    EXPECT_THROW(copy->LoadFromStream(r, 50), StreamError);
}

TEST_F(Controllers, DialogRows)
{
    struct Case {
        std::unique_ptr<TReglerBT> c;
        std::vector<std::string> labels;
    };
    // Labels are the texts of UI language 0.
    const std::vector<std::string> head = {"Abtastrate", "Ausgang", "Grenze [min/max]"};
    const std::vector<std::string> integration = {"Integration", "Init"};
    const std::vector<std::string> filter = {"Filter", "Aktivieren", "Filter fo [Hz]"};
    const std::vector<std::string> options = {"Optionen", "Name", "Zur Laufzeit einstellbar"};
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    Case cases[] = {
        {MakeObject<TBT_PI_Regler>(), join({head, integration, options})},
        {MakeObject<TBT_PID_Regler>(), join({head, integration, filter, options})},
        {MakeObject<TBT_PD_Regler>(), join({head, filter, options})},
    };
    for (auto& k : cases) {
        std::vector<std::string> labels;
        std::string low, high;
        answer([&](TDefault_Dlg& dlg) {
            for (auto& row : dlg.PropScrollbox->Rows)
                labels.push_back(row->Label);
            // Row 2 is the limit range; its texts are read before they are changed, so the initial
            // ±1E12 can be checked.
            auto* range = editor<TRangePropEditor>(dlg, 2);
            low = range->Edit1->text().toStdString();
            high = range->Edit2->text().toStdString();
            range->Edit1->setText("-5");
            range->Edit2->setText("7.5");
            editor<TComboPropEditor>(dlg, 0)->Combo->setCurrentIndex(4);
            // Row 4 is Init only for PI and PID; for the PD it is the filter heading.
            if (labels.at(4) == "Init")
                editor<TEditPropEditor>(dlg, 4)->Edit->setText("1.5");
        }, true);
        EXPECT_EQ(k.c->EditProperties(), 1);
        EXPECT_EQ(labels, k.labels) << k.c->ClassName();
        EXPECT_EQ(low, FloatToText(-1E12L));
        EXPECT_EQ(high, FloatToText(1E12L));
        EXPECT_EQ(k.c->Lower, -5);
        EXPECT_EQ(k.c->Upper, 7.5L);
        EXPECT_EQ(k.c->Rate.Index, 4);
        // Choosing index 4 also sets T to the table value for that index.
        EXPECT_EQ(k.c->Rate.T, TSampleRate::TableValue(4));
    }
    EXPECT_EQ(static_cast<TBT_PI_Regler&>(*cases[0].c).Init, 1.5L);
    EXPECT_EQ(static_cast<TBT_PID_Regler&>(*cases[1].c).Init, 1.5L);
}

TEST_F(Controllers, CancelReadsTheTextsBack)
{
    auto c = MakeObject<TBT_PID_Regler>();
    c->Lower = -1.234567891234L;
    c->Upper = 98765.4321012L;
    c->Init = 0.123456789123L;
    answer([&](TDefault_Dlg& dlg) {
        editor<TRangePropEditor>(dlg, 2)->Edit1->setText("0");
        editor<TEditPropEditor>(dlg, 4)->Edit->setText("0");
    }, false);
    EXPECT_EQ(c->EditProperties(), 2);
    // After Cancel the values equal their shown texts, eight significant digits: -1.234567891234
    // becomes -1.2345679 and 98765.4321012 becomes 98765.432. The typed 0s are dropped.
    EXPECT_NEAR(double(c->Lower), -1.2345679, 1e-15);
    EXPECT_NEAR(double(c->Upper), 98765.432, 1e-10);
    EXPECT_NEAR(double(c->Init), 0.12345679, 1e-15);
}

TEST(ControllerSymbols, ResponseSketch)
{
    std::unique_ptr<TGrundBT> all[] = {MakeObject<TBT_P_Regler>(), MakeObject<TBT_PI_Regler>(),
                                       MakeObject<TBT_PID_Regler>(), MakeObject<TBT_PD_Regler>()};
    for (auto& c : all) {
        QImage img(400, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            TCanvas canvas(&painter);
            // Moves each symbol to (100, 100) so the sampling window lies inside the 400 by 400
            // image.
            c->MoveBy(100 - c->X, 100 - c->Y);
            c->Paint(canvas);
        }
        int red = 0;
        const int cx = c->Body.left + (c->Body.right - c->Body.left) / 2;
        const int cy = c->Body.top + (c->Body.bottom - c->Body.top) / 2;
        // Counts strongly red pixels in an 81 by 81 window, from 54 above to 26 below the body
        // centre; each class must show more than 50.
        for (int y = cy - 54; y <= cy + 26; ++y)
            for (int x = cx - 40; x <= cx + 40; ++x) {
                QRgb p = img.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
            }
        EXPECT_GT(red, 50) << c->ClassName();
    }
}

// A PI on a sheet: source -> X+, source -> KI, output -> probe; its
// integral is carried across runs through the state file.
TEST(ControllerCircuit, PIOnASheetKeepsItsIntegralAcrossRuns)
{
    RegisterCoreClasses();
    RegisterComponentClasses();
    FakeClock clock;
    ScopedClock scoped(clock);
    TempDir dir;
    TIniFile ini(dir.file("state.set"));
    Extended carried = 0;
    for (int runNo = 0; runNo < 2; ++runNo) {
        TPlatine sheet;
        auto& err = Place(sheet, MakeObject<TTestSource>(), 400, 1000);
        auto& ki = Place(sheet, MakeObject<TTestSource>(), 400, 1600);
        std::unique_ptr<TBauteil> obj = CreateObjectByName("TBT_PI_Regler");
        ASSERT_TRUE(obj);
        auto* pi = static_cast<TIOBauteil*>(obj.get());
        pi->MoveBy(1000 - pi->X, 1000 - pi->Y);
        sheet.AddObject(std::move(obj));
        auto& probe = Place(sheet, MakeObject<TTestProbe>(), pi->Out(0).X + 200, pi->Out(0).Y - 40);
        // err feeds X+ (input 0) and ki feeds KI (input 3); KP and the other inputs stay
        // unconnected.
        sheet.AddWire(WiringPoint(err.Out(0)), WiringPoint(pi->In(0)));
        sheet.AddWire(WiringPoint(ki.Out(0)), WiringPoint(pi->In(3)));
        sheet.AddWire(WiringPoint(pi->Out(0)), WiringPoint(probe.In(0)));
        sheet.SelectAll(false);
        sheet.PrepareSimulation();
        // States are loaded after PrepareSimulation, the same order as LoadState after SimStart in
        // RetainedIntegral.
        sheet.LoadStates(ini);
        err.Value = 2;
        ki.Value = 0.5L;
        // 500 steps of 1 ms with e 2 and KI 0.5 add 2 * 0.5 * 0.5 = 0.5 per run, so run 0 ends at
        // 0.5 and run 1 at 1.0.
        for (int i = 0; i < 500; ++i) {
            clock.AdvanceMs(1);
            sheet.SimStep();
        }
        EXPECT_NEAR(double(probe.Value), double(carried) + 0.5, 1e-6) << "run " << runNo;
        carried = probe.Value;
        // Saved before SimStopAll, the file holds this run's integral for the next sheet.
        sheet.SaveStates(ini);
        sheet.SimStopAll();
    }
}
