// Components with a step kernel run it when all their pins are cells of the
// plan, and Calculate otherwise: both must give the same outputs step after
// step. Each case runs two copies of one circuit (sources on the inputs,
// some pins inverted, one input open) on the same input sequence, one with
// the kernel and one sent back to Calculate.
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/PinCell.h"
#include "core/Schaltung.h"
#include "support/CircuitParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace vk;
using namespace vk::test;

namespace {

struct TCopy {
    TPlatine sheet;
    TIOBauteil* comp = nullptr;
    std::vector<TTestSource*> sources;   // by input; null for the open ones

    TCopy(const std::string& cls, int inputs, std::vector<int> open, const std::vector<int>& invertedIns,
          const std::vector<int>& invertedOuts)
    {
        auto o = CreateObjectByName(cls);
        auto* c = static_cast<TIOBauteil*>(o.get());
        if (inputs > 0)
            c->SetInputCount(inputs);
        c->MoveBy(1000 - c->X, 1000 - c->Y);
        for (int i : invertedIns)
            c->In(i).Inverted = true;
        for (int j : invertedOuts)
            c->Out(j).Inverted = true;
        std::vector<std::pair<TPoint, TPoint>> wires;
        for (int i = 0; i < c->InputCount; ++i) {
            if (std::find(open.begin(), open.end(), i) != open.end()) {
                sources.push_back(nullptr);
                continue;
            }
            auto& src = Place(sheet, MakeObject<TTestSource>(), 400, c->In(i).Y - 40);
            wires.push_back({WiringPoint(src.Out(0)), WiringPoint(c->In(i))});
            sources.push_back(&src);
        }
        comp = &static_cast<TIOBauteil&>(sheet.AddObject(std::move(o)));
        for (auto [a, b] : wires)
            sheet.AddWire(a, b);
        sheet.SelectAll(false);
        sheet.PrepareSimulation();
    }
};

struct TCase {
    const char* cls;
    int inputs;          // 0: the class's own count
    bool analog;         // inputs take numbers, not levels
    int openInput;       // -1: none
    std::vector<int> invertedIns, invertedOuts;
    int alsoOpen = -1;   // a second open input
};

bool Same(Extended a, Extended b) { return a == b || (std::isnan(a) && std::isnan(b)); }

} // namespace

TEST(StepKernels, KernelsAndCalculateGiveTheSameOutputs)
{
    RegisterCoreClasses();
    RegisterComponentClasses();
    RegisterClass<TTestSource>();
    const TCase cases[] = {
        {"TBTADD2", 0, false, -1, {}, {}},
        {"TBTADD4", 0, false, 8, {1}, {2}},
        {"TBTADD8", 0, false, -1, {0, 9}, {0}},
        {"TBTVGL4", 0, false, 9, {}, {1}},
        {"TBTVGL8", 0, false, -1, {3, 16}, {}},
        {"TBTAdd", 3, true, -1, {1}, {}},
        {"TBTSub", 2, true, -1, {}, {0}},
        {"TBTMul", 4, true, 3, {2}, {}},
        {"TBTDiv", 3, true, -1, {}, {}},
        {"TBTCNT4", 0, false, -1, {}, {}},
        {"TBTCNT8", 0, false, 2, {}, {3}},
        {"TBTCNT16", 0, false, -1, {0}, {}},
        {"TBTCNT4D", 0, false, -1, {2}, {0}},
        {"TBTCNTLD", 0, false, -1, {}, {}},
        {"TBTCNTL", 0, false, 7, {5}, {}},
        {"TBTCNTL8", 0, false, -1, {}, {1}},
        {"TBTCNTL16", 0, false, -1, {6}, {}},
        {"TBTRSFF", 0, false, -1, {}, {}},
        {"TBTRSFFZ", 0, false, -1, {1}, {0}},
        {"TBTDFFZ", 0, false, -1, {}, {1}},
        {"TBTRSFFF", 0, false, -1, {}, {}},
        {"TBTJKFF", 0, false, 1, {2}, {}},
        {"TBTJKFF", 0, false, -1, {}, {0}},
        // "/S" and "/R" open, as in counters: the kernel reads only the clock
        // and J, K; an inverted open "/R" holds the reset instead.
        {"TBTJKFF", 0, false, 0, {}, {}, 4},
        {"TBTJKFF", 0, false, 0, {2, 3}, {1}, 4},
        {"TBTJKFF", 0, false, 0, {4}, {0}, 4},
        {"TBTDFFF", 0, false, -1, {3}, {}},
        {"TBTMUX2", 0, false, -1, {}, {}},
        {"TBTMUX4", 0, false, 4, {1}, {0}},
        {"TBTMUX8", 0, false, -1, {0, 5}, {}},
        {"TBTMUX16", 0, false, 10, {}, {1}},
        {"TBTDMUX2", 0, false, -1, {}, {}},
        {"TBTDMUX4", 0, false, -1, {1}, {3}},
        {"TBTDMUX8", 0, false, 2, {}, {}},
        {"TBTDMUX16", 0, false, -1, {0}, {7}},
        {"TBTBCDDekoder", 0, false, -1, {}, {}},
        {"TBTBCDDekoder", 0, false, 3, {1}, {4}},
        {"TBTSeg7Decoder", 0, false, -1, {2}, {}},
        {"TBTSeg7Decoder", 0, false, 0, {}, {6}},
        {"TBTSREG", 0, false, -1, {}, {}},
        {"TBTSREG8", 0, false, 3, {2}, {5}},
        {"TBTSREG16", 0, false, -1, {1}, {}},
        {"TBTSREGL", 0, false, -1, {5}, {}},
        {"TBTSREGL8", 0, false, 7, {}, {0}},
        {"TBTSREGL16", 0, false, -1, {0, 9}, {}},
        {"TBTREG2", 0, false, -1, {}, {}},
        {"TBTREG8", 0, false, 4, {1}, {2}},
        {"TBTREG16", 0, false, -1, {0}, {}},
        {"TBTREG4_T", 0, false, -1, {}, {3}},
        {"TBTREG16_T", 0, false, 5, {1}, {}},
        {"TBTVerstaerker", 0, true, -1, {}, {}},
        {"TBTVerstaerker", 0, true, 2, {0}, {}},
        {"TBTAnalogVgl", 0, true, -1, {1}, {0}},
        {"TBTSample", 0, true, -1, {}, {}},
        {"TBTRelais", 0, true, -1, {0}, {}},
        {"TBTRelais_2", 0, true, 0, {}, {1}},
        {"TBTTrigger", 0, true, -1, {}, {0}},
    };
    // Levels around the threshold and beyond; numbers of every size and sign,
    // and 0 for the divider.
    const Extended levels[] = {0, 5, 5, 0, 2.5L, 2.4999L, -5, 1E6L, 5, 0};
    const Extended numbers[] = {0, 1, -2.5L, 3.75L, 1E-30L, -1E30L, 7, 0.5L, 1E4000L, -3};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.cls);
        TCopy kernel(c.cls, c.inputs, {c.openInput, c.alsoOpen}, c.invertedIns, c.invertedOuts);
        TCopy calc(c.cls, c.inputs, {c.openInput, c.alsoOpen}, c.invertedIns, c.invertedOuts);
        ASSERT_NE(kernel.comp->StepSlot, nullptr);
        ASSERT_NE(kernel.comp->StepSlot->Kernel, nullptr) << "no kernel";
        LeaveStepKernel(*calc.comp->StepSlot, *calc.comp);
        ASSERT_EQ(calc.comp->StepSlot->Kernel, nullptr);
        std::mt19937 random(7);
        for (int step = 0; step < 400; ++step) {
            // Inputs change with some inertia, so clocks and loads see long
            // runs as well as edges.
            for (size_t i = 0; i < kernel.sources.size(); ++i) {
                if (!kernel.sources[i] || random() % 3 != 0)
                    continue;
                const size_t pick = random() % 10;
                const Extended v = c.analog ? numbers[pick] : levels[pick];
                kernel.sources[i]->Value = calc.sources[i]->Value = v;
            }
            kernel.sheet.SimStep();
            calc.sheet.SimStep();
            for (int j = 0; j < kernel.comp->OutputCount; ++j)
                ASSERT_TRUE(Same(kernel.comp->Out(j).Value, calc.comp->Out(j).Value))
                    << "step " << step << " output " << j << ": " << double(kernel.comp->Out(j).Value) << " vs "
                    << double(calc.comp->Out(j).Value);
        }
        kernel.sheet.SimStopAll();
        calc.sheet.SimStopAll();
    }
}

// A pin the kernel cannot take (an output sharing its net) leaves the
// component on Calculate.
TEST(StepKernels, ASharedOutputKeepsCalculate)
{
    RegisterCoreClasses();
    RegisterComponentClasses();
    RegisterClass<TTestSource>();
    TPlatine sheet;
    auto& ff = static_cast<TIOBauteil&>(Place(sheet, CreateObjectByName("TBTDFFF"), 1000, 1000));
    auto& other = Place(sheet, MakeObject<TTestSource>(), 3000, ff.Out(1).Y - 40);
    sheet.AddWire(WiringPoint(ff.Out(1)), WiringPoint(other.Out(0)));
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    ASSERT_NE(ff.StepSlot, nullptr);
    EXPECT_EQ(ff.StepSlot->Kernel, nullptr);
    sheet.SimStopAll();
}
