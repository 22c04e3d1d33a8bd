// Clocks and timing components in a circuit on a sheet, created by class
// name, prepared and stepped as a run does.
#include "components/Library.h"
#include "components/Timing.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "support/CircuitParts.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

TIOBauteil& placeByName(TPlatine& sheet, const char* cls, int32_t x, int32_t y)
{
    std::unique_ptr<TBauteil> obj = CreateObjectByName(cls);
    EXPECT_TRUE(obj) << cls;
    auto* c = static_cast<TIOBauteil*>(obj.get());
    c->MoveBy(x - c->X, y - c->Y);
    sheet.AddObject(std::move(obj));
    return *c;
}

void wire(TPlatine& sheet, const TBauteilPin& from, const TBauteilPin& to)
{
    sheet.AddWire(WiringPoint(from), WiringPoint(to));
}

} // namespace

class TimingCircuits : public ::testing::Test {
protected:
    void SetUp() override { RegisterCoreClasses(); RegisterComponentClasses(); }
};

TEST_F(TimingCircuits, SlowClockThroughStepDelay)
{
    TPlatine sheet;
    auto& clk = placeByName(sheet, "TBTTaktgeber", 200, 1000);
    auto& dly = placeByName(sheet, "TBTVerzoegerung", 800, 1000);
    auto& lamp = Place(sheet, MakeObject<TTestProbe>(), 1400, 1000);
    wire(sheet, clk.Out(0), dly.In(0));
    wire(sheet, dly.Out(0), lamp.In(0));
    static_cast<TBTVerzoegerung&>(dly).N = 2;
    sheet.SelectAll(false);
    sheet.PrepareSimulation();

    // the clock changes on every tick (N = 1); the delay line shows each
    // level two steps later
    std::vector<int> clock, seen;
    for (int step = 0; step < 8; ++step) {
        if (step % 2 == 0)
            sheet.TimerTickAll();
        sheet.SimStep();
        clock.push_back(clk.Out(0).Value == kHigh);
        seen.push_back(lamp.Value == kHigh);
    }
    EXPECT_EQ(clock, (std::vector<int>{1, 1, 0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 1, 0, 0, 1, 1}));
}

TEST_F(TimingCircuits, MonoFlopPulseSurvivesARestart)
{
    FakeClock clock;
    ScopedClock use(clock);
    TPlatine sheet;
    auto& trigger = Place(sheet, MakeObject<TTestSource>(), 200, 1000);
    auto& mf = placeByName(sheet, "TBTMonoFlop", 800, 1000);
    auto& lamp = Place(sheet, MakeObject<TTestProbe>(), 1400, 1000);
    wire(sheet, trigger.Out(0), mf.In(0));
    wire(sheet, mf.Out(1), lamp.In(0));
    sheet.SelectAll(false);
    sheet.PrepareSimulation();

    trigger.SetHigh(true);
    sheet.SimStep();
    trigger.SetHigh(false);
    sheet.SimStep();
    EXPECT_TRUE(lamp.High);
    clock.AdvanceMs(700);
    sheet.SimStep();
    EXPECT_TRUE(lamp.High);

    // end of the run with the pulse on, a new start much later
    TIniFile ini(std::string(VK_BINARY_DIR) + "/timing-circuit-never-written.ini");
    sheet.SaveStates(ini);
    sheet.SimStopAll();
    sheet.SimStep();
    EXPECT_FALSE(lamp.High);
    clock.AdvanceSeconds(30);
    sheet.SimStartAll();
    sheet.LoadStates(ini);
    sheet.SimStep();
    EXPECT_TRUE(lamp.High);
    clock.AdvanceMs(999);
    sheet.SimStep();
    EXPECT_TRUE(lamp.High);   // the full duration again, not the 300 ms left
    clock.AdvanceMs(1);
    sheet.SimStep();
    EXPECT_FALSE(lamp.High);
}
