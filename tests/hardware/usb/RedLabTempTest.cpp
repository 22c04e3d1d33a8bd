// The RedLab temperature modules against the simulated Universal Library:
// the channels read once a second, unit and filter from the pin editor, the
// lines written from the first step of a run, the counter's reset edge. The
// library's worker makes the calls a step asks for; what they read reaches
// the pins in the next step.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/usb/UniLab.h"
#include "hardware/usb/io_PMD_RL_Temp.h"

#include "CbwSimSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

using namespace vk;
using cardtest::Call;
using cardtest::Count;
using cardtest::Step;
using cardtest::TCbwSim;
using cardtest::TCbwPage;

namespace {

// Fixture that unloads the cbw32 library before and after each test. It also clears the modal
// runner so that one test's dialog hook cannot reach the next test.
class RedLabTemp : public ::testing::Test {
protected:
    cardtest::TRig rig;
    void SetUp() override { UnloadCbw32DLL(); }
    void TearDown() override
    {
        SetModalRunner({});
        UnloadCbw32DLL();
    }
    // Steps the interface after the clock moved on by ms.
    void StepAfter(TIOInterface& itf, int ms)
    {
        // Advancing the fake clock before the step is what lets the once-a-second read fall due
        // inside that step.
        rig.clock.AdvanceMs(ms);
        Step(itf);
    }
};

// The channels cbTIn was asked for, in order.
std::string Channels(const std::string& log, const char* entry)
{
    // Gathers the token after each "<entry> 0 " in the log, up to the next space, so only board 0
    // calls count. For example, "cbTIn 0 3 ..." contributes "3 ".
    std::string out;
    const std::string key = std::string(entry) + " 0 ";
    // Searching again from at + 1 finds every later occurrence without matching the same one
    // twice.
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        const size_t from = at + key.size();
        out += log.substr(from, log.find(' ', from) - from) + ' ';
    }
    return out;
}

} // namespace

TEST_F(RedLabTemp, TemperaturesAreReadOnceASecondFromOneSecondAfterTheStart)
{
    TCbwSim sim;
    TPMD_Temp temp;
    TPMD_RLTempAI ai;
    // 21500 millidegrees on channel 129 of board 0 should show as 21.5.
    sim.Set(0, "mdeg", 129, 21500);
    rig.Start(temp);
    sim.Clear();
    StepAfter(temp, 500);
    EXPECT_EQ(Count(sim.Log(), "cbTIn"), 0u) << "not before a second has passed";
    StepAfter(temp, 500);
    // At 1000 ms the read falls due: channels 0 to 7, then 128 and 129, ten calls in all.
    EXPECT_EQ(Channels(sim.Take(), "cbTIn"), "0 1 2 3 4 5 6 7 128 129 ");
    StepAfter(temp, 0);
    // A zero-millisecond step is needed because the worker's readings reach the pins only in the
    // step after the read.
    EXPECT_EQ(temp.Ports[0]->Pins[9]->GetValue(), Extended(21.5f));
    for (int i = 0; i < 9; ++i)
        StepAfter(temp, 100);
    EXPECT_EQ(Count(sim.Take(), "cbTIn"), 0u) << "at most once a second";
    StepAfter(temp, 100);
    EXPECT_EQ(Count(sim.Take(), "cbTIn"), 10u);
    temp.SimStop();

    rig.Start(ai);
    sim.Clear();
    StepAfter(ai, 1000);
    const std::string log = sim.Take();
    // The AI module reads four temperature channels plus channel 128, then four voltage channels.
    EXPECT_EQ(Channels(log, "cbTIn"), "0 1 2 3 128 ");
    EXPECT_EQ(Channels(log, "cbVIn"), "0 1 2 3 ");
    ai.SimStop();
}

TEST_F(RedLabTemp, UnitAndFilterComeFromThePinEditorAndAVoltagePinOnlyShowsTheNote)
{
    TCbwSim sim;
    TPMD_RLTempAI ai;
    {
        TCbwPage page(ai);
        TPinEdit* edit = PinPortDialog()->PinEdit;
        TPin* t2 = ai.Ports[0]->Pins[2].get();
        edit->ShowPin(t2);
        bool filter = true;
        // This runner stands in for the modal dialog. For a two-row property dialog it sets the
        // unit to index 2 and the filter box to filter, then presses OK. Any other dialog gets 2.
        SetModalRunner([&filter](QDialog& d) {
            auto* p = qobject_cast<THwPropDialog*>(&d);
            if (!p || p->RowCount() != 2)
                return 2;
            qobject_cast<QComboBox*>(p->RowEditor(0))->setCurrentIndex(2); // Kelvin
            qobject_cast<QCheckBox*>(p->RowEditor(1))->setChecked(filter);
            p->OkClick();
            return d.result();
        });
        edit->ConfigureClick();
        EXPECT_EQ(rltemp::Unit(*t2), 2);
        // With the filter checked, the options come to 1024. Unchecked, as for t3, they are 0.
        EXPECT_EQ(rltemp::Options(*t2), 1024);
        TPin* t3 = ai.Ports[0]->Pins[3].get();
        filter = false;
        edit->ShowPin(t3);
        edit->ConfigureClick();
        EXPECT_EQ(rltemp::Options(*t3), 0);
        TPin* v1 = ai.Ports[1]->Pins[1].get();
        const Extended min = v1->Min, max = v1->Max;
        int rows = -1;
        // A voltage pin opens a dialog with a single row, the note. The runner returns 1 without
        // touching it, and the test then checks that Min and Max are unchanged.
        SetModalRunner([&rows](QDialog& d) {
            auto* p = qobject_cast<THwPropDialog*>(&d);
            rows = p ? p->RowCount() : -1;
            return 1;
        });
        edit->ShowPin(v1);
        edit->ConfigureClick();
        EXPECT_EQ(rows, 1) << "only the note";
        EXPECT_EQ(v1->Min, min);
        EXPECT_EQ(v1->Max, max);
        page.Ok();
    }
    rig.Start(ai);
    sim.Clear();
    StepAfter(ai, 1000);
    const std::string log = sim.Take();
    // The cbTIn arguments are board, channel, unit and options. Channel 2 has Kelvin with the
    // filter, channel 3 has Kelvin without it, and the untouched channel 0 has zeros.
    EXPECT_NE(log.find(Call("cbTIn", {0, 2, 2, 1024})), std::string::npos);
    EXPECT_NE(log.find(Call("cbTIn", {0, 3, 2, 0})), std::string::npos);
    EXPECT_NE(log.find(Call("cbTIn", {0, 0, 0, 0})), std::string::npos);
    ai.SimStop();
}

TEST_F(RedLabTemp, OutputsAreWrittenInTheFirstStepOfEveryRunThenOnChange)
{
    TCbwSim sim;
    sim.Name(4, "RedLab TEMP");
    TPMD_RL5203 temp;
    EXPECT_EQ(temp.Praefix(), "RLTEMP-");
    TPin& io5 = *temp.Digital().Pins[5];
    io5.IsOutput = 1;
    {
        TCbwPage page(temp);
        page.Combo("Board")->setCurrentIndex(4);
        sim.Clear();
        page.Ok();
    }
    EXPECT_NE(sim.BoardLog(4).find(Call("cbDConfigBit", {4, 1, 5, 1})), std::string::npos)
        << "the new board learns the directions on OK";
    io5.SetValue(0);
    // Two runs check that the first step of every run writes the output, even when its value is
    // the same as at the end of the last run.
    for (int run = 0; run < 2; ++run) {
        rig.Start(temp);
        sim.Clear();
        Step(temp);
        std::string log = sim.Take();
        EXPECT_EQ(Count(log, Call("cbDBitOut", {4, 1, 5, 0})), 1u) << "run " << run << ": low from the start is written";
        // The first step also reads seven lines through cbDBitIn.
        EXPECT_EQ(Count(log, "cbDBitIn"), 7u);
        Step(temp);
        EXPECT_EQ(Count(sim.Take(), "cbDBitOut"), 0u);
        io5.SetValue(5);
        Step(temp);
        EXPECT_EQ(Count(sim.Take(), Call("cbDBitOut", {4, 1, 5, 1})), 1u);
        temp.SimStop();
        io5.SetValue(0);
    }
}

TEST_F(RedLabTemp, ACounterResetFallClearsOnceAndASteadyLowDoesNot)
{
    TCbwSim sim;
    TPMD_RLTempAI ai;
    ASSERT_NE(ai.Counter(), nullptr);
    // Pin 1 of the counter port is the reset input, and pin 0 carries the count.
    TPin& reset = *ai.Counter()->Pins[1];
    sim.Set(0, "count", 1, 77);
    rig.Start(ai);
    sim.Clear();
    Step(ai);
    Step(ai);
    EXPECT_EQ(ai.Counter()->Pins[0]->GetValue(), 77.0L);
    // The reset going high and then low loads 0 once. The following steps with reset held low load
    // nothing more.
    reset.SetValue(5);
    Step(ai);
    reset.SetValue(0);
    Step(ai);
    Step(ai);
    Step(ai);
    const std::string log = sim.Take();
    EXPECT_EQ(Count(log, Call("cbCLoad32", {0, 1, 0})), 1u);
    // One cbCIn32 per step: six steps, six reads.
    EXPECT_EQ(Count(log, "cbCIn32"), 6u);
    EXPECT_EQ(ai.Counter()->Pins[0]->GetValue(), 0.0L);
    ai.SimStop();
}

// A module that takes its time holds the library's worker, never the step:
// steps go on while a temperature read is held, and the value comes later.
TEST_F(RedLabTemp, StepsGoOnWhileAReadingIsHeldAndTheValueComesLater)
{
    TCbwSim sim;
    TPMD_Temp temp;
    TPin& t0 = *temp.Ports[0]->Pins[0];
    sim.Set(0, "mdeg", 0, 20000);
    rig.Start(temp);
    // With cbTIn held, the first step after 1000 ms queues the channel reads and the worker blocks
    // in the first one.
    sim.Hold("cbTIn");
    rig.clock.AdvanceMs(1000);
    temp.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    for (int i = 0; i < 50; ++i) {
        rig.clock.AdvanceMs(100);
        temp.MachEsJetzt();
    }
    EXPECT_EQ(sim.Holding(), 1) << "the steps returned while the read is held";
    EXPECT_EQ(t0.GetValue(), 0.0L);
    sim.Release();
    ASSERT_TRUE(CbwWorker().WaitIdle(cardtest::kWorkerBoundMs));
    StepAfter(temp, 0);
    // 20000 millidegrees shows as 20.0 once the released read is taken in a step.
    EXPECT_EQ(t0.GetValue(), 20.0L);
    temp.SimStop();
    EXPECT_EQ(sim.Overlaps(), 0);
}
