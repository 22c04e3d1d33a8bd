// The moving mean, sampled on the 50 ms tick.
#include "components/BT_Mittelwert.h"
#include "core/Globals.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "platform/Filer.h"

#include "support/ComponentKit.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace vk;
using vk::test::Bytes;
using vk::test::Drive;
using vk::test::saved;
using vk::test::tail;

// Trace of the first case: rate 0 samples at ticks 1, 3 and 5, taking 4, 8 and 0. The outputs are
// 4, then (4+8)/2=6, then, with N=2, (8+0)/2=4. Each value holds between samples.
TEST(MeanValue, MeanOfTheSamplesSoFarThenOfTheLastN)
{
    struct Case {
        int rate, n;
        // input value at each tick, and the output after it
        std::vector<double> input, output;
    } cases[] = {
        // 0.1 s: the first tick samples, then every second tick
        {0, 2, {4, 8, 8, 0, 0, 2}, {4, 4, 6, 6, 4, 4}},
        // n = 3 over 0.1 s samples 1, 2, 3, 4, 5: the window slides after three
        {0, 3, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}, {1, 1, 1.5, 1.5, 2, 2, 3, 3, 4, 4}},
        // a constant gives itself from the first sample on
        {3, 5, {7, 7, 7}, {7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " n " << c.n);
        auto m = MakeObject<TBTMittelwert>();
        m->SetSampleRate(c.rate);
        m->N = c.n;
        Drive e(*m, 0);
        // The input is set before SimStart, so the output starts at the input value.
        e = c.input.front();
        m->SimStart();
        EXPECT_EQ(double(m->Out(0).Value), c.input.front()) << "the start puts the input through";
        std::vector<double> out;
        for (double v : c.input) {
            e = v;
            m->TimerTick();
            out.push_back(double(m->Out(0).Value));
        }
        EXPECT_EQ(out, c.output);
    }
}

// Each index maps to a count of 50 ms ticks per sample; for example 0.1 s is 2 ticks and index 13,
// 30 min, is 36000.
TEST(MeanValue, SampleRatesInTicks)
{
    struct Case { int index; uint16_t ticks; } cases[] = {
        {0, 2}, {1, 4}, {2, 10}, {3, 20}, {7, 600}, {8, 1200}, {13, 36000}};
    for (const Case& c : cases) {
        auto m = MakeObject<TBTMittelwert>();
        m->SetSampleRate(c.index);
        EXPECT_EQ(m->TicksPerSample, c.ticks) << TBTMittelwert::RateTexts()[size_t(c.index)];
    }
    // "30 min": a sample at the first tick, the next 36000 ticks later
    auto m = MakeObject<TBTMittelwert>();
    m->SetSampleRate(13);
    m->N = 2;
    Drive e(*m, 0);
    e = 10;
    m->SimStart();
    // The first tick samples 10. The next sample comes 36000 ticks after it and takes 20, giving
    // (10+20)/2=15.
    m->TimerTick();
    e = 20;
    for (int i = 1; i < 36000; ++i)
        m->TimerTick();
    EXPECT_EQ(m->Out(0).Value, 10.0L);
    m->TimerTick();
    EXPECT_EQ(m->Out(0).Value, 15.0L);
}

TEST(MeanValue, StreamKeepsIntervalIndexAndCount)
{
    auto m = MakeObject<TBTMittelwert>();
    m->N = 300;
    // 0.1 s as a 6-byte real, index 0 raw, then the count as an integer
    EXPECT_EQ(tail(saved(*m), 11), (Bytes{0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C, 0, 0, 3, 0x2C, 1}));

    m->RateIndex = 9;
    m->SetSampleRate(9);
    // Each pair is the N saved and the N loaded back. Loading clamps N to 2..1000, so 1 and -7
    // become 2 and 5000 becomes 1000.
    for (auto [stored, n] : {std::pair{300, 300}, {1, 2}, {5000, 1000}, {-7, 2}}) {
        m->N = stored;
        TStream s(saved(*m), true);
        TReader r(s);
        auto back = MakeObject<TBTMittelwert>();
        back->LoadFromStream(r, 46);
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_EQ(back->N, n);
        EXPECT_EQ(back->RateIndex, 9);
        // Index 9 is 120 s, which is 120/0.05 = 2400 ticks.
        EXPECT_EQ(back->SampleInterval, 120.0);
        EXPECT_EQ(back->TicksPerSample, 2400);
    }
}

// Whether the dialog closes with OK or Cancel, the mean restarts: Count goes to 0 and the output
// becomes the current input. While running only 2 rows are shown, in design 5.
TEST(MeanValue, DialogRestartsTheMeanEvenWhenCancelled)
{
    for (bool running : {false, true}) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(testing::Message() << (running ? "running" : "design") << (ok ? " OK" : " Cancel"));
            auto m = MakeObject<TBTMittelwert>();
            Drive e(*m, 0);
            e = 3;
            m->SimStart();
            m->TimerTick();
            e = 9;
            m->TimerTick();
            m->TimerTick();
            // Samples at ticks 1 and 3 take 3 and 9, so the mean is 6.
            ASSERT_EQ(m->Out(0).Value, 6.0L);
            Program().Running = running;
            DialogHooks().RunModal = [&](QDialog& d) {
                auto& dlg = static_cast<TDefault_Dlg&>(d);
                auto& rows = dlg.PropScrollbox->Rows;
                EXPECT_EQ(rows.size(), running ? 2u : 5u);
                auto* combo = dynamic_cast<TComboPropEditor*>(rows.at(0)->Editor);
                EXPECT_EQ(combo->Combo->count(), 14);
                combo->Combo->setCurrentIndex(3);
                auto* spin = dynamic_cast<TSpinPropEditor*>(rows.at(1)->Editor);
                EXPECT_EQ(spin->Spin->minimum(), 2);
                EXPECT_EQ(spin->Spin->maximum(), 1000);
                spin->Spin->setValue(50);
                (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
                return dlg.result();
            };
            EXPECT_EQ(m->EditProperties(), ok ? 1 : 2);
            // Clears Running so later tests start in design mode.
            Program().Running = false;
            EXPECT_EQ(m->Out(0).Value, 9.0L) << "afresh: the input now";
            EXPECT_EQ(m->Count, 0);
            // OK applies N=50 and rate index 3, which is 20 ticks; Cancel keeps the defaults N=2
            // and 2 ticks.
            EXPECT_EQ(m->N, ok ? 50 : 2);
            EXPECT_EQ(m->TicksPerSample, ok ? 20 : 2);
        }
    }
    DialogHooks() = TDialogHooks{};
}
