// Gates in a circuit on a sheet, prepared and stepped as a run does.
#include "components/Gates.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "support/AllocCounter.h"
#include "support/CircuitParts.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// A gate with n inputs, each driven by a level source wired straight to it
// (except those left open), and a lamp on its output.
struct GateCircuit {
    TPlatine sheet;
    TIOBauteil* gate;
    std::vector<TTestSource*> levels;
    TTestProbe* lamp;

    GateCircuit(const char* cls, int n, const std::vector<bool>& open = {})
    {
        // Sources first in drawing order, so the gate sees this step's levels.
        std::unique_ptr<TBauteil> obj = CreateObjectByName(cls);
        gate = static_cast<TIOBauteil*>(obj.get());
        gate->MoveBy(1000 - gate->X, 1000 - gate->Y);
        if (gate->InputCount != n)
            gate->SetInputCount(n);
        std::vector<std::pair<TPoint, TPoint>> wires;
        for (int i = 0; i < n; ++i) {
            if (i < int(open.size()) && open[size_t(i)])
                continue;
            const TBauteilPin& in = gate->In(i);
            auto& lv = Place(sheet, MakeObject<TTestSource>(), 400, in.Y - 40);
            wires.push_back({{lv.Out(0).X, lv.Out(0).Y}, {in.X, in.Y}});
            levels.push_back(&lv);
        }
        sheet.AddObject(std::move(obj));
        for (auto [a, b] : wires)
            sheet.AddWire(a, b);
        const TBauteilPin& out = gate->Out(0);
        lamp = &Place(sheet, MakeObject<TTestProbe>(), out.X + 200, out.Y - 40);
        sheet.AddWire({out.X, out.Y}, {lamp->In(0).X, lamp->In(0).Y});
        sheet.SelectAll(false);
        sheet.PrepareSimulation();
    }
    bool run(unsigned bits)
    {
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i]->SetHigh((bits >> i) & 1);
        sheet.SimStep();   // sources and gate in drawing order, the lamp after them
        return lamp->High;
    }
};

} // namespace

class GateCircuits : public ::testing::Test {
protected:
    void SetUp() override { RegisterCoreClasses(); RegisterComponentClasses(); }
};

TEST_F(GateCircuits, TruthTablesThroughWires)
{
    struct Case { const char* cls; bool (*expect)(unsigned bits, int n); } cases[] = {
        {"TBTAnd", [](unsigned b, int n) { return b == (1u << n) - 1; }},
        {"TBTNand", [](unsigned b, int n) { return b != (1u << n) - 1; }},
        {"TBTOr", [](unsigned b, int) { return b != 0; }},
        {"TBTNor", [](unsigned b, int) { return b == 0; }},
        {"TBTExor", [](unsigned b, int) { return __builtin_popcount(b) % 2 == 1; }},
    };
    for (auto c : cases)
        for (int n : {2, 3}) {
            GateCircuit g(c.cls, n);
            for (unsigned bits = 0; bits < (1u << n); ++bits)
                EXPECT_EQ(g.run(bits), c.expect(bits, n)) << c.cls << " n=" << n << " bits=" << bits;
        }
    GateCircuit inv("TBTInverter", 1);
    EXPECT_TRUE(inv.run(0));
    EXPECT_FALSE(inv.run(1));
}

TEST_F(GateCircuits, SixteenInputsOpenPinsAndInversions)
{
    // 15 driven inputs, the last left open (reads high)
    std::vector<bool> open(16, false);
    open[15] = true;
    GateCircuit g("TBTAnd", 16, open);
    ASSERT_EQ(g.levels.size(), 15u);
    EXPECT_TRUE(g.run(0x7FFF));
    EXPECT_FALSE(g.run(0x7FFE));
    // the open input inverted by the user reads low
    g.gate->In(15).Inverted = true;
    g.gate->PinInversionChanged();
    EXPECT_FALSE(g.run(0x7FFF));
    // an inverted driven input turns its low level high
    g.gate->In(15).Inverted = false;
    g.gate->In(0).Inverted = true;
    g.gate->PinInversionChanged();
    EXPECT_TRUE(g.run(0x7FFE));
}

// In a prepared run the gates step on the plan's arrays without their
// objects; that path must give what Calculate gives through the pins, for
// inverted inputs and outputs, and open inputs, of every gate.
TEST_F(GateCircuits, StepOnThePlanAgreesWithCalculate)
{
    for (const char* cls : {"TBTInverter", "TBTAnd", "TBTNand", "TBTOr", "TBTNor", "TBTExor"}) {
        const int n = std::string(cls) == "TBTInverter" ? 1 : 3;
        for (unsigned inv = 0; inv < (2u << n); ++inv) {
            std::vector<bool> open(size_t(n), false);
            if (n > 1)
                open[1] = (inv & 1) != 0;   // the middle input open in half the cases
            GateCircuit g(cls, n, open);
            for (int i = 0; i < n; ++i)
                g.gate->In(i).Inverted = (inv >> i) & 1;
            g.gate->Out(0).Inverted = (inv >> n) & 1;
            g.gate->PinInversionChanged();
            for (unsigned bits = 0; bits < (1u << g.levels.size()); ++bits) {
                const bool stepped = g.run(bits);
                const Extended out = g.gate->Out(0).Value;
                g.gate->Calculate();
                EXPECT_EQ(g.gate->Out(0).Value, out) << cls << " inv=" << inv << " bits=" << bits;
                g.sheet.SimStep();
                EXPECT_EQ(g.lamp->High, stepped) << cls << " inv=" << inv << " bits=" << bits;
            }
        }
    }
}

// A gate whose pins change in a run reads its new pins one by one: its
// step must not go on with the plan's view of the old ones.
TEST_F(GateCircuits, NewPinsInARunLeaveThePlanView)
{
    GateCircuit g("TBTAnd", 2);
    EXPECT_TRUE(g.run(3));
    EXPECT_FALSE(g.run(1));
    g.gate->SetInputCount(3);   // three new, open inputs: high
    EXPECT_TRUE(g.run(0));
}

// Gates in a row run as one batch; when the middle one gets new pins in a
// run, the batch must end before it.
TEST_F(GateCircuits, NewPinsInTheMiddleOfARowOfGates)
{
    TPlatine sheet;
    auto& src = Place(sheet, MakeObject<TTestSource>(), 100, 100);
    TBauteilPin* prev = &src.Out(0);
    std::vector<TIOBauteil*> inv;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TBauteil> obj = CreateObjectByName("TBTInverter");
        auto* g = static_cast<TIOBauteil*>(obj.get());
        g->MoveBy(400 + 300 * i - g->X, 100 - g->Y);
        sheet.AddObject(std::move(obj));
        sheet.AddWire({prev->X, prev->Y}, {g->In(0).X, g->In(0).Y});
        inv.push_back(g);
        prev = &g->Out(0);
    }
    auto& lamp = Place(sheet, MakeObject<TTestProbe>(), 1400, prev->Y - 40);
    sheet.AddWire({prev->X, prev->Y}, {lamp.In(0).X, lamp.In(0).Y});
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    src.SetHigh(true);
    sheet.SimStep();
    EXPECT_FALSE(lamp.High);
    inv[1]->SetInputCount(2);   // its new inputs are open: high, so it drives low
    sheet.SimStep();
    EXPECT_TRUE(lamp.High);
}

TEST_F(GateCircuits, StepsAllocateNothing)
{
    VK_REQUIRE_ALLOC_COUNTING();
    GateCircuit g("TBTNand", 4, {false, true, false, false});
    g.run(5);
    AllocCounter count;
    for (unsigned bits = 0; bits < 100; ++bits)
        g.run(bits & 7);
    EXPECT_EQ(count.Stop(), 0);
}
