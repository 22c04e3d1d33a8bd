// Gates in a circuit on a sheet, prepared and stepped as a run does.
#include "components/Gates.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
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
