// Sample-rate setting, the low-pass filter, the integrator and the
// differentiator, stepped under a hand-moved clock.
#include "components/Integrator.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/ComponentKit.h"
#include "support/DialogKit.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vk;
using namespace vk::test;
using vk::test::TempDir;

namespace {

// Free outputs that drive a component's inputs, as wires would.
struct Drivers {
    std::vector<std::unique_ptr<TIOBauteil>> outs;
    TBauteilPin& wire(TIOBauteil& c, int input, Extended v)
    {
        auto s = MakeObject<TIOBauteil>();
        s->SetOutputCount(1);
        s->Out(0).Value = v;
        c.In(input).Driver = &s->Out(0);
        outs.push_back(std::move(s));
        return outs.back()->Out(0);
    }
};

std::vector<uint8_t> ownBytes(const TSampledBT& c)
{
    TStream all, record;
    TWriter w(all), wr(record);
    c.SaveToStream(w);
    c.TGrundBT::SaveToStream(wr);
    return {all.bytes().begin() + long(record.size()), all.bytes().end()};
}

// The component record as files before version 40 hold it (before 3
// without the pin inversions).
void oldRecord(const TIOBauteil& c, TWriter& w, int version)
{
    c.TBauteil::SaveToStream(w);
    w.WriteInteger(c.X);
    w.WriteInteger(c.Y);
    w.WriteInteger(c.InputCount);
    w.WriteInteger(c.OutputCount);
    w.WriteBoolean(c.Mirrored);
    if (version >= 3)
        for (int i = 0; i < c.InputCount + c.OutputCount; ++i)
            w.WriteBoolean(false);
}

// Answers the next property dialog through fill, then OK or Cancel.

class Timed : public ::testing::Test {
protected:
    FakeClock clock;
    ScopedClock scoped{clock};
    Drivers drv;
    void TearDown() override { DialogHooks() = TDialogHooks{}; }
};

} // namespace

TEST(SampleRate, TableTimesAreStoredAsSixByteReals)
{
    const auto& texts = TSampleRate::Texts();
    ASSERT_EQ(texts.size(), 21u);
    EXPECT_EQ(texts[0], "Max");
    EXPECT_EQ(texts[7], "100 ms");
    EXPECT_EQ(texts[20], "30 min");
    EXPECT_EQ(TSampleRate::TableValue(0), -1);
    EXPECT_LT(TSampleRate::TableValue(1), 0.001);   // the nearest 6-byte real lies below
    EXPECT_NEAR(TSampleRate::TableValue(1), 0.001, 1e-15);
    EXPECT_EQ(TSampleRate::TableValue(20), 1800);

    auto c = MakeObject<TBTIntegrierer>();
    EXPECT_EQ(ownBytes(*c), (std::vector<uint8_t>{0x81, 0, 0, 0, 0, 0x80, 0, 0}));
    c->Rate.SetIndex(1);
    EXPECT_EQ(ownBytes(*c), (std::vector<uint8_t>{0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03, 1, 0}));
    c->Rate.SetIndex(15);
    auto back = reload(*c, 46);
    EXPECT_EQ(back->Rate.Index, 15);
    EXPECT_EQ(back->Rate.T, 60);
}

TEST(SampleRate, OldAndDamagedIndexes)
{
    struct Case { uint16_t stored; int version; int index; } cases[] = {
        {0, 2, 7}, {3, 2, 10}, {0, 3, 0}, {20, 46, 20}, {21, 46, 20}, {0x7FFF, 46, 20}, {0xFFFF, 46, 0},
    };
    for (auto c : cases) {
        TStream s;
        TWriter w(s);
        auto integ = MakeObject<TBTIntegrierer>();
        if (c.version < 40)
            oldRecord(*integ, w, c.version);
        else
            integ->TGrundBT::SaveToStream(w);
        const uint8_t raw[8] = {0x81, 0, 0, 0, 0, 0x80, uint8_t(c.stored), uint8_t(c.stored >> 8)};
        w.Write(raw, 8);
        s.seek(0);
        TReader r(s);
        auto back = MakeObject<TBTIntegrierer>();
        back->LoadFromStream(r, c.version);
        EXPECT_EQ(back->Rate.Index, c.index) << c.stored << " v" << c.version;
        EXPECT_EQ(back->Rate.T, -1);   // the stored time stays until the dialog sets it
    }
    // A cut record is an error, not a half-read component: each record cut
    // short, read from its start, fails; the whole one reads to its end.
    TStream whole;
    TWriter w(whole);
    MakeObject<TBTIntegrierer>()->SaveToStream(w);
    const std::vector<uint8_t>& bytes = whole.bytes();
    for (size_t n = 0; n < bytes.size(); ++n) {
        TStream cut(std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(n)), false);
        ASSERT_EQ(cut.position(), 0u);
        TReader r(cut);
        EXPECT_THROW(MakeObject<TBTIntegrierer>()->LoadFromStream(r, 46), StreamError) << n << " bytes";
    }
    TStream full(bytes, false);
    TReader r(full);
    MakeObject<TBTIntegrierer>()->LoadFromStream(r, 46);
    EXPECT_EQ(full.remaining(), 0u);
}

TEST_F(Timed, FilterStagesAndLimits)
{
    TFilter f;
    EXPECT_NEAR(double(f.Omega), 2 * std::numbers::pi * 10, 1e-12);
    EXPECT_EQ(f.Process(3.5L), 3.5L);   // disabled: unchanged
    f.Enabled = true;
    clock.AdvanceSeconds(100);
    // never reset: the first call starts the clock instead of leaping
    EXPECT_EQ(f.Process(1), 0);
    Extended prev = 0;
    for (int i = 0; i < 200; ++i) {
        clock.AdvanceMs(1);
        Extended y = f.Process(1);
        EXPECT_GE(y, prev);
        EXPECT_LT(y, 1);
        prev = y;
    }
    EXPECT_GT(prev, 0.5);
    // a long pause with a huge input: the stages stop at the limits
    clock.AdvanceSeconds(1);
    EXPECT_EQ(f.Process(1E30L), 1E20L);
    clock.AdvanceSeconds(1);
    EXPECT_EQ(f.Process(-1E30L), -1E20L);
    // a reset clears the counted stages only
    f.Stage[5] = 7;
    f.Reset();
    EXPECT_EQ(f.Stage[0], 0);
    EXPECT_EQ(f.Stage[5], 7);
}

TEST_F(Timed, IntegratorMaxFollowsRealTime)
{
    auto c = MakeObject<TBTIntegrierer>();
    drv.wire(*c, 0, 1);
    c->SimStart();
    for (int stepMs : {1, 8, 250}) {
        c->SimStart();
        for (int t = 0; t < 1000; t += stepMs) {
            clock.AdvanceMs(stepMs);
            c->Calculate();
        }
        EXPECT_NEAR(double(c->Out(0).Value), 1.0, 1e-9) << stepMs << " ms steps";
    }
}

TEST_F(Timed, IntegratorFixedSampleTime)
{
    auto c = MakeObject<TBTIntegrierer>();
    c->Rate.SetIndex(7);   // 100 ms
    drv.wire(*c, 0, 1);
    c->SimStart();
    // stepped every 500 ms it adds one sample per step and falls behind
    for (int i = 1; i <= 4; ++i) {
        clock.AdvanceMs(500);
        c->Calculate();
        EXPECT_NEAR(double(c->Out(0).Value), 0.1 * i, 1e-9);
    }
    // stepped every 10 ms it keeps up: ten samples per second
    c->SimStart();
    int changes = 0;
    Extended last = 0;
    for (int i = 0; i < 205; ++i) {
        clock.AdvanceMs(10);
        c->Calculate();
        changes += c->Out(0).Value != last;
        last = c->Out(0).Value;
    }
    EXPECT_EQ(changes, 20);
    EXPECT_NEAR(double(last), 2.0, 1e-9);
    // /RST low clears it in that step
    drv.wire(*c, 1, 0);
    clock.AdvanceMs(10);
    c->Calculate();
    EXPECT_EQ(c->Out(0).Value, 0);
    EXPECT_EQ(c->Integral, 0);
}

TEST_F(Timed, IntegratorRetainsItsValue)
{
    TempDir dir;
    TIniFile ini(dir.file("state.set"));
    auto c = MakeObject<TBTIntegrierer>();
    c->SetNumber(3);
    c->Integral = 2.75L;
    c->SaveState(ini, "Main");
    EXPECT_EQ(ini.ReadFloat("Main.INT3", "Value", 0), 2.75);
    auto d = MakeObject<TBTIntegrierer>();
    d->SetNumber(3);
    d->LoadState(ini, "Main", 0);
    EXPECT_EQ(d->Integral, 2.75L);
    EXPECT_EQ(d->Out(0).Value, 2.75L);
    d->SetNumber(4);   // no section: the start value
    d->LoadState(ini, "Main", 0);
    EXPECT_EQ(d->Out(0).Value, 0);
}

TEST_F(Timed, DifferentiatorSamples)
{
    auto c = MakeObject<TBTDifferenzierer>();
    c->Rate.SetIndex(1);   // 1 ms
    TBauteilPin& x = drv.wire(*c, 0, 5);
    c->SimStart();
    // the first sample divides the input itself by T
    clock.AdvanceMs(1);
    c->Calculate();
    EXPECT_NEAR(double(c->Out(0).Value), 5000, 1e-6);
    clock.AdvanceMs(1);
    c->Calculate();
    EXPECT_EQ(c->Out(0).Value, 0);

    // a ramp of slope 1 per second gives 1 in every sample, across the
    // moves of the time base
    c->SimStart();
    double t = 0;
    for (int i = 1; i <= 2500; ++i) {
        t += 0.001;
        clock.AdvanceMs(1);
        x.Value = t;
        c->Calculate();
        ASSERT_NEAR(double(c->Out(0).Value), 1.0, 1e-6) << "sample " << i;
    }

    // /RST low restarts it: 0 until the next sample after it goes high
    TBauteilPin& rst = drv.wire(*c, 1, 0);
    clock.AdvanceMs(1);
    c->Calculate();
    EXPECT_EQ(c->Out(0).Value, 0);
    rst.Value = 5;
    clock.AdvanceNs(500000);
    c->Calculate();
    EXPECT_EQ(c->Out(0).Value, 0);
    clock.AdvanceNs(500000);
    c->Calculate();
    EXPECT_NE(c->Out(0).Value, 0);
}

TEST_F(Timed, DifferentiatorMaxAndZeroTime)
{
    auto c = MakeObject<TBTDifferenzierer>();
    TBauteilPin& x = drv.wire(*c, 0, 0);
    c->SimStart();
    clock.AdvanceMs(10);
    x.Value = 0.5;
    c->Calculate();
    EXPECT_NEAR(double(c->Out(0).Value), 50, 1e-9);
    // no time since the last step: the output holds, no division by zero
    x.Value = 1;
    c->Calculate();
    EXPECT_NEAR(double(c->Out(0).Value), 50, 1e-9);
    clock.AdvanceMs(10);
    c->Calculate();   // the slope over the whole interval
    EXPECT_NEAR(double(c->Out(0).Value), 50, 1e-9);
}

TEST_F(Timed, FilteredStepIsSmooth)
{
    auto c = MakeObject<TBTDifferenzierer>();
    c->Rate.SetIndex(1);
    c->Filter.Enabled = true;
    TBauteilPin& x = drv.wire(*c, 0, 0);
    c->SimStart();
    std::vector<double> out;
    for (int i = 0; i < 400; ++i) {
        clock.AdvanceMs(1);
        x.Value = i >= 10 ? 1 : 0;
        c->Calculate();
        out.push_back(double(c->Out(0).Value));
    }
    auto peak = std::max_element(out.begin(), out.end());
    EXPECT_LT(*peak, 100);   // unfiltered the step is one spike of 1000
    EXPECT_GT(*peak, 1);
    EXPECT_GT(peak - out.begin(), 12);   // it rises over several samples
    EXPECT_LT(out.back(), *peak / 10);   // and falls again
}

TEST(Differentiator, FilterFieldsInTheStream)
{
    auto c = MakeObject<TBTDifferenzierer>();
    c->Filter.Enabled = true;
    c->Filter.Omega = 6.5L;
    std::vector<uint8_t> own = ownBytes(*c);
    uint8_t omega[10];
    ExtendedToBytes(6.5L, omega);
    std::vector<uint8_t> expected = {0x81, 0, 0, 0, 0, 0x80, 0, 0, 2, 1, 9, 5};
    expected.insert(expected.end(), omega, omega + 10);
    expected.insert(expected.end(), {2, 0, 2, 4});
    EXPECT_EQ(own, expected);
    EXPECT_TRUE(reload(*c, 40)->Filter.Enabled);

    // before version 40 the record ends after the sample rate
    TStream s;
    TWriter w(s);
    oldRecord(*c, w, 39);
    c->Rate.WriteTo(w);
    s.seek(0);
    TReader r(s);
    auto old = MakeObject<TBTDifferenzierer>();
    old->LoadFromStream(r, 39);
    EXPECT_FALSE(old->Filter.Enabled);
    EXPECT_EQ(s.remaining(), 0u);

    // a damaged stage count cannot reach past the stages
    c->Filter.StageCount = 1000;
    auto back = reload(*c, 46);
    EXPECT_EQ(back->Filter.StageCount, TFilter::kStages);
    back->Filter.Reset();
}

TEST(Integrator, ClassValues)
{
    auto i = MakeObject<TBTIntegrierer>();
    auto d = MakeObject<TBTDifferenzierer>();
    EXPECT_EQ(i->Prefix, "INT");
    EXPECT_EQ(i->HelpContext, 18485);
    EXPECT_EQ(d->Prefix, "DIF");
    EXPECT_EQ(d->HelpContext, 18490);
    for (TIOBauteil* c : {static_cast<TIOBauteil*>(i.get()), static_cast<TIOBauteil*>(d.get())}) {
        EXPECT_TRUE(c->HasDialog);
        EXPECT_FALSE(c->WantsTicks);
        EXPECT_TRUE(c->FrontElementClass.empty());
    }
    EXPECT_EQ(i->In(0).Name, "E");
    EXPECT_EQ(i->In(1).Name, "/RST");
    EXPECT_EQ(i->Out(0).Name, "A");
    EXPECT_EQ(d->In(0).Name, "X");
    EXPECT_EQ(d->Out(0).Name, "Y");
    EXPECT_EQ(i->Rate.Index, 0);
    EXPECT_EQ(i->Rate.T, -1);
    const char* names[3][2] = {{"Integrierer", "Differenzierer"}, {"Integral", "Differential"},
                               {"Intégrale", "Différentiel"}};
    for (int lang = 0; lang < 3; ++lang) {
        SetUiLanguage(lang);
        EXPECT_EQ(MakeObject<TBTIntegrierer>()->Label, names[lang][0]);
        EXPECT_EQ(MakeObject<TBTDifferenzierer>()->Label, names[lang][1]);
    }
    SetUiLanguage(0);
}

TEST_F(Timed, SampleRateDialogAppliesWhateverTheResult)
{
    // a version-2 file keeps its stored time until the dialog closes
    auto c = MakeObject<TBTIntegrierer>();
    c->Rate.Index = 7;
    c->Rate.T = -1;
    c->SetLabel("Speed");
    std::string caption;
    int count = 0;
    answer([&](TDefault_Dlg& dlg) {
        caption = dlg.Caption();
        auto* combo = editor<TComboPropEditor>(dlg, 0);
        count = combo->Combo->count();
        EXPECT_EQ(combo->Combo->currentIndex(), 7);
        combo->Combo->setCurrentIndex(2);
        editor<TEditPropEditor>(dlg, 2)->Edit->setText("Other");
    }, false);
    EXPECT_EQ(c->EditProperties(), 2);
    EXPECT_EQ(caption, "Speed");
    EXPECT_EQ(count, 21);
    EXPECT_EQ(c->Rate.Index, 7);
    EXPECT_EQ(c->Rate.T, TSampleRate::TableValue(7));
    EXPECT_EQ(c->Label, "Speed");

    answer([&](TDefault_Dlg& dlg) {
        editor<TComboPropEditor>(dlg, 0)->Combo->setCurrentIndex(3);
        editor<TEditPropEditor>(dlg, 2)->Edit->setText("Other");
        editor<TCheckPropEditor>(dlg, 3)->Check->setChecked(true);
    }, true);
    EXPECT_EQ(c->EditProperties(), 1);
    EXPECT_EQ(c->Rate.Index, 3);
    EXPECT_EQ(c->Rate.T, TSampleRate::TableValue(3));
    EXPECT_EQ(c->Label, "Other");
    EXPECT_TRUE(c->RuntimeAdjustable);
}

TEST_F(Timed, FilterRowsOfTheDifferentiator)
{
    auto c = MakeObject<TBTDifferenzierer>();
    std::vector<std::string> labels;
    std::string shown;
    answer([&](TDefault_Dlg& dlg) {
        for (auto& row : dlg.PropScrollbox->Rows)
            labels.push_back(row->Label);
        shown = editor<TEditPropEditor>(dlg, 3)->Edit->text().toStdString();
        editor<TCheckPropEditor>(dlg, 2)->Check->setChecked(true);
        editor<TEditPropEditor>(dlg, 3)->Edit->setText("2.5");
    }, true);
    c->EditProperties();
    EXPECT_EQ(labels, (std::vector<std::string>{"Abtastrate", "Filter", "Aktivieren", "Filter fo [Hz]", "Optionen",
                                                "Name", "Zur Laufzeit einstellbar"}));
    EXPECT_EQ(shown, "10");
    EXPECT_TRUE(c->Filter.Enabled);
    EXPECT_NEAR(double(c->Filter.Omega), 2 * std::numbers::pi * 2.5, 1e-12);

    // Cancel still reads the frequency back from its text: cut to 8 digits
    c->Filter.Omega = 2 * std::numbers::pi_v<Extended> * 1.23456789012L;
    answer([&](TDefault_Dlg& dlg) { editor<TCheckPropEditor>(dlg, 2)->Check->setChecked(false); }, false);
    c->EditProperties();
    EXPECT_TRUE(c->Filter.Enabled);
    EXPECT_NEAR(double(c->Filter.Omega / (2 * std::numbers::pi_v<Extended>)), 1.2345679, 1e-12);
}
