// A circuit that stops itself: a source falls, the simulation-stop component
// asks for the end of the run, and the program's own run driver stops it
// once the step has returned, after every component has finished that step.
#include "app/Main.h"
#include "app/RunDriver.h"
#include "app/main/Program.h"
#include "components/SimChecks.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/CircuitParts.h"
#include "ProgramFolderTest.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace vk {
namespace {

// High in its first steps, low from step FallAt on.
class TFallingSource : public TIOBauteil {
    VK_CLASS(TFallingSource)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "SRC";
    }
    void SimStart() override { Steps = 0; }
    void SimStop() override {}   // keeps the count of the run for the test
    void Calculate() override { SetOutputHigh(0, ++Steps < FallAt); }
    int FallAt = 5;
    int Steps = 0;
};

// Placed after the stop: records what it sees in each of its steps.
class TStepWitness : public TIOBauteil {
    VK_CLASS(TStepWitness)
public:
    void SimStart() override { ++Starts; }
    void Calculate() override
    {
        ++Steps;
        if (!Program().Running)
            ++StepsOutsideRun;
        if (Program().StopRequested && AskedAt == 0)
            AskedAt = Steps;
    }
    int Starts = 0, Steps = 0, StepsOutsideRun = 0, AskedAt = 0;
};

// Counts the whole-symbol paints of a test point.
class TCountingTestpunkt : public TBTTestpunkt {
public:
    void Paint(TCanvas& canvas) override
    {
        ++Paints;
        TBTTestpunkt::Paint(canvas);
    }
    int Paints = 0;
};

class SimStopCircuit : public test::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        p.Create(dir.path() + "velmarok40");
        p.Main().FormShow({});
        p.Main().OnClosed = [this] { closed = true; };
        TPlatine& sheet = p.Main().RootSheet();
        // step order is drawing order: source, stop, witness
        source = &test::Place(sheet, MakeObject<TFallingSource>(), 200, 1000);
        auto stopObj = CreateObjectByName("TBTStop");
        ASSERT_TRUE(stopObj) << "the stop is registered at start-up";
        stop = static_cast<TIOBauteil*>(stopObj.get());
        stop->MoveBy(800 - stop->X, 1000 - stop->Y);
        sheet.AddObject(std::move(stopObj));
        witness = &test::Place(sheet, MakeObject<TStepWitness>(), 1400, 1400);
        const TPoint from = test::WiringPoint(source->Out(0)), to = test::WiringPoint(stop->In(0));
        sheet.AddWire(from, {500, from.y});
        sheet.AddWire({500, from.y}, {500, to.y});
        sheet.AddWire({500, to.y}, to);
        sheet.SelectAll(false);
    }
    void TearDown() override
    {
        if (!closed)
            p.Main().close();
        ProgramFolderTest::TearDown();
    }

    TProgram p;
    TFallingSource* source = nullptr;
    TIOBauteil* stop = nullptr;
    TStepWitness* witness = nullptr;
    bool closed = false;
};

TEST_F(SimStopCircuit, StopsAfterTheStepInWhichItFell)
{
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "slow");
        witness->Starts = witness->Steps = witness->StepsOutsideRun = witness->AskedAt = 0;
        Program().FastMode = fast;
        p.Main().Run()->StartRun();
        // slow mode: the 1 ms timer's ticks, driven here
        for (int tick = 0; tick < 50 && Program().Running; ++tick)
            p.Main().Run()->SlowTick();
        EXPECT_FALSE(Program().Running);
        EXPECT_FALSE(Program().StopRequested);
        EXPECT_EQ(source->Steps, 5) << "no step after the one that asked";
        EXPECT_EQ(witness->Steps, 5) << "the components after the stop finished the step";
        EXPECT_EQ(witness->AskedAt, 5);
        EXPECT_EQ(witness->StepsOutsideRun, 0) << "the stop waited for the step";
        EXPECT_EQ(witness->Starts, 2) << "the start, and the base stop repeating it";
        EXPECT_FALSE(closed) << "the editor stays open";
    }
    EXPECT_TRUE(boxes.empty());

    // an input that never goes high never stops the run
    source->FallAt = 1;
    Program().FastMode = false;
    p.Main().Run()->StartRun();
    for (int tick = 0; tick < 20; ++tick)
        p.Main().Run()->SlowTick();
    EXPECT_TRUE(Program().Running);
    EXPECT_EQ(source->Steps, 20);
    p.Main().Run()->StopRun();
    EXPECT_FALSE(Program().Running);
}

TEST_F(SimStopCircuit, StandAloneProgramEndsWhenItsCircuitStops)
{
    Program().RunOnly = true;
    Program().FastMode = true;
    p.Main().Run()->StartRun();
    EXPECT_FALSE(Program().Running);
    EXPECT_EQ(witness->Steps, 5);
    EXPECT_FALSE(closed) << "never closed from inside the run";
    for (int i = 0; i < 20 && !closed; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(Program().CloseRequested);
}

TEST_F(SimStopCircuit, TestPointOnTheSheetRepaintsOnlyForANewValue)
{
    TPlatine& sheet = p.Main().RootSheet();
    // The view repaints what meets the box around the parts it was asked
    // to: the test point lies apart from the others, which repaint in
    // every display tick.
    auto& value = test::Place(sheet, MakeObject<test::TTestSource>(), 200, 1200);
    auto& tp = test::Place(sheet, MakeObject<TCountingTestpunkt>(), 1000, 200);
    const TPoint from = test::WiringPoint(value.Out(0)), to = test::WiringPoint(tp.In(0));
    sheet.AddWire(from, {700, from.y});
    sheet.AddWire({700, from.y}, {700, to.y});
    sheet.AddWire({700, to.y}, to);
    sheet.SelectAll(false);
    source->FallAt = 1000;   // the stop stays out of this run

    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    // the editor on the screen, the test point in its view
    p.Main().resize(1200, 900);
    p.Main().show();
    settle();
    TRunDriver& run = *p.Main().Run();
    Program().FastMode = false;
    run.SetLiveStates(true);
    run.StartRun();
    settle();
    ASSERT_TRUE(Program().Running);
    // one step and one display tick at a time; the value changes in the
    // first, second and fifth step
    const Extended values[] = {1.5L, 2.5L, 2.5L, 2.5L, -4, -4};
    std::vector<int> repainted;
    for (Extended v : values) {
        value.Value = v;
        const int before = tp.Paints;
        run.SlowTick();
        run.DisplayTick();
        settle();
        repainted.push_back(tp.Paints - before);
    }
    EXPECT_EQ(repainted, (std::vector<int>{1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(tp.SymbolText(), "-4");
    run.StopRun();
}

} // namespace
} // namespace vk
