#include "SheetTestParts.h"

#include "core/BtPin.h"
#include "core/Makro.h"
#include "core/Segment.h"
#include "core/SheetUi.h"
#include "core/StepPins.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vktest;

namespace {

// Drives its one output with Level in every step.
class TSrc : public TIOBauteil {
    VK_CLASS(TSrc)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "S";
    }
    void Calculate() override { SetOutputValue(0, Level); }
    Extended Level = 0;
};

// Records what its input reads in every step.
class TProbe : public TIOBauteil {
    VK_CLASS(TProbe)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetInputCount(1);
        Prefix = "P";
    }
    void Calculate() override { Seen.push_back(InputValue(0)); }
    std::vector<Extended> Seen;
};

// Copies its input to its output.
class TCopy : public TIOBauteil {
    VK_CLASS(TCopy)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetInputCount(1);
        SetOutputCount(1);
        Prefix = "C";
    }
    void Calculate() override { SetOutputValue(0, InputValue(0)); }
};

// Copies its input to its output as a step kernel does, on the plan's arrays.
void copyLogic(const TRefPins& p) { p.SetValue(0, p.Value(0)); }
class TKernelCopy : public TCopy {
    VK_CLASS(TKernelCopy)
public:
    TStepKernel StepKernel() const override { return KernelIfWhole(*this, &PlainKernel<&copyLogic>); }
    // The kernel keeps no state: its slot gets no component, which a step
    // after it leaves the kernel must find again.
    const void* StepKernelState() const override { return nullptr; }
};

// Keeps a counter across runs through the state file.
class TCounter : public TIOBauteil {
    VK_CLASS(TCounter)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        Prefix = "CNT";
    }
    void SimStart() override { Count = 0; }
    void Calculate() override
    {
        ++Count;
        if (NestOnce) {   // a driver waiting inside its step keeps the circuit running
            NestOnce = false;
            NestedInStep = Sheet->InStep();
            Sheet->TopSheet()->SimStep();
        }
    }
    void SaveState(TIniFile& ini, const std::string& path) override
    {
        ini.WriteInteger(StateSection(path), "Value", Count);
    }
    void LoadState(TIniFile& ini, const std::string& path, int) override
    {
        Count = ini.ReadInteger(StateSection(path), "Value", 0);
    }
    int Count = 0;
    bool NestOnce = false;
    bool NestedInStep = false;
};

TPoint wp(const TBauteilPin& p) { return {p.X, p.Y}; }

} // namespace

class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestClasses();
        Program().MeasuredStepRate = 0;
    }
    void TearDown() override
    {
        SetSheetUi(nullptr);
        Program().MeasuredStepRate = 0;
    }
    TPlatine sheet;
};

TEST_F(Engine, TwoOutputsOnOneNetShareItAndTheFirstDrives)
{
    auto& a = Add<TSrc>(sheet, 100, 100);
    auto& b = Add<TSrc>(sheet, 100, 300);
    auto& p = Add<TProbe>(sheet, 600, 100);
    // a's output to the probe; b's output joins the same wire from below
    sheet.AddWire(wp(a.Out(0)), wp(p.In(0)));
    sheet.AddWire(wp(b.Out(0)), {b.Out(0).X, a.Out(0).Y});
    sheet.PrepareSimulation();

    EXPECT_EQ(a.Out(0).NetOutputs, (std::vector<TBauteilPin*>{&a.Out(0), &b.Out(0)}));
    EXPECT_EQ(b.Out(0).NetOutputs, a.Out(0).NetOutputs);
    EXPECT_EQ(p.In(0).Driver, &a.Out(0));

    a.Level = 5;
    b.Level = 5;
    sheet.SimStep();
    EXPECT_EQ(p.Seen.back(), 10.0L);   // values on a shared net add up

    // drawing order decides which output drives
    sheet.SelectAll(false);
    sheet.SelectObject(&b, true);
    sheet.SendToBack();
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    EXPECT_EQ(p.In(0).Driver, &b.Out(0));
    EXPECT_EQ(a.Out(0).NetOutputs, (std::vector<TBauteilPin*>{&b.Out(0), &a.Out(0)}));
}

TEST_F(Engine, AWireThatOnlyCrossesAPinDoesNotConnect)
{
    auto& s = Add<TSrc>(sheet, 100, 100);
    auto& p = Add<TProbe>(sheet, 600, 100);
    const TPoint in = wp(p.In(0));
    // Pieces laid without the editor's normalisation (which would split the
    // vertical piece at the pin): a vertical piece through the probe's wiring
    // point, and the source's wire to its upper end.
    sheet.AddWirePiece({in.x, in.y - 100}, {in.x, in.y + 100});
    sheet.AddWirePiece(wp(s.Out(0)), {s.Out(0).X, in.y - 100});
    sheet.AddWirePiece({s.Out(0).X, in.y - 100}, {in.x, in.y - 100});
    sheet.PrepareSimulation();
    EXPECT_EQ(p.In(0).Driver, nullptr);
    for (TSegment* w : sheet.Plan.Wires)
        EXPECT_GT(w->NetNumber, 0);
}

TEST_F(Engine, MacroInputReachesTheInsideInTheSameStep)
{
    auto& src = Add<TSrc>(sheet, 100, 100);
    auto& m = static_cast<TMakro&>(sheet.AddObject(MakeObject<TMakro>()));
    TPlatine& inner = *m.OwnSheet();
    auto& pinIn = Add<TBTPin>(inner, 100, 100);
    auto& pinOut = Add<TBTPin>(inner, 100, 400);
    inner.UpdateOwnerMacroPins();
    ASSERT_EQ(m.InputCount, 1);
    ASSERT_EQ(m.OutputCount, 1);
    auto& copy = Add<TCopy>(inner, 400, 100);
    auto& innerProbe = Add<TProbe>(inner, 700, 400);
    // pin 1 (the macro's input) -> copy -> pin 2 (the macro's output); probe on the way
    sheet.AddWire(wp(src.Out(0)), {m.In(0).X, src.Out(0).Y});
    sheet.AddWire({m.In(0).X, src.Out(0).Y}, wp(m.In(0)));
    inner.AddWire(wp(pinIn.In(0)), {copy.In(0).X, pinIn.In(0).Y});
    inner.AddWire({copy.In(0).X, pinIn.In(0).Y}, wp(copy.In(0)));
    inner.AddWire(wp(copy.Out(0)), {copy.Out(0).X, pinOut.In(0).Y});
    inner.AddWire({copy.Out(0).X, pinOut.In(0).Y}, wp(pinOut.In(0)));
    inner.AddWire({copy.Out(0).X, pinOut.In(0).Y}, wp(innerProbe.In(0)));
    // outside, a probe on the macro's output
    auto& outerProbe = Add<TProbe>(sheet, 900, 500);
    sheet.AddWire(wp(m.Out(0)), {m.Out(0).X, outerProbe.In(0).Y});
    sheet.AddWire({m.Out(0).X, outerProbe.In(0).Y}, wp(outerProbe.In(0)));

    sheet.PrepareSimulation();
    EXPECT_EQ(copy.In(0).Driver, &src.Out(0));
    EXPECT_EQ(innerProbe.In(0).Driver, &copy.Out(0));
    EXPECT_EQ(outerProbe.In(0).Driver, &copy.Out(0));
    EXPECT_EQ(m.InputDrivers, (std::vector<TBauteilPin*>{&src.Out(0)}));
    EXPECT_EQ(m.OutputDrivers, (std::vector<TBauteilPin*>{&copy.Out(0)}));
    EXPECT_EQ(pinIn.In(0).Driver, nullptr);

    src.Level = 3;
    sheet.SimStep();
    // the macro sheet runs after the enclosing sheet: the copy sees 3 now
    EXPECT_EQ(innerProbe.Seen.back(), 3.0L);
    // the outer probe was calculated before the macro: one step later
    EXPECT_EQ(outerProbe.Seen.back(), 0.0L);
    sheet.SimStep();
    EXPECT_EQ(outerProbe.Seen.back(), 3.0L);
}

// Macro sheets step after the sheet that holds them, depth first, every
// component once; kernels run on across macro borders and one that leaves
// its kernel mid-run cuts only its own place. The macro sheet shown in the
// editor gets the live redraw.
TEST_F(Engine, NestedMacrosStepInOrderFromTheTopSheet)
{
    // src -> k0 -> [ pin -> k1 -> k2 -> [ pin -> k3 -> probe, counter ] ]
    auto wire = [](TPlatine& s, TPoint a, TPoint b) {
        s.AddWire(a, {b.x, a.y});
        s.AddWire({b.x, a.y}, b);
    };
    auto& src = Add<TSrc>(sheet, 100, 100);
    auto& k0 = Add<TKernelCopy>(sheet, 300, 100);
    wire(sheet, wp(src.Out(0)), wp(k0.In(0)));
    auto& m1 = Add<TMakro>(sheet, 700, 400);
    TPlatine& s1 = *m1.OwnSheet();
    auto& p1 = Add<TBTPin>(s1, 100, 100);
    s1.UpdateOwnerMacroPins();
    ASSERT_EQ(m1.InputCount, 1);
    wire(sheet, wp(k0.Out(0)), wp(m1.In(0)));
    auto& k1 = Add<TKernelCopy>(s1, 300, 100);
    auto& k2 = Add<TKernelCopy>(s1, 500, 100);
    wire(s1, wp(p1.In(0)), wp(k1.In(0)));
    wire(s1, wp(k1.Out(0)), wp(k2.In(0)));
    auto& m2 = Add<TMakro>(s1, 900, 400);
    TPlatine& s2 = *m2.OwnSheet();
    auto& p2 = Add<TBTPin>(s2, 100, 100);
    s2.UpdateOwnerMacroPins();
    ASSERT_EQ(m2.InputCount, 1);
    wire(s1, wp(k2.Out(0)), wp(m2.In(0)));
    auto& k3 = Add<TKernelCopy>(s2, 300, 100);
    auto& probe = Add<TProbe>(s2, 500, 100);
    auto& counter = Add<TCounter>(s2, 500, 300);
    wire(s2, wp(p2.In(0)), wp(k3.In(0)));
    wire(s2, wp(k3.Out(0)), wp(probe.In(0)));

    sheet.PrepareSimulation();
    for (TKernelCopy* k : {&k0, &k1, &k2, &k3}) {
        ASSERT_NE(k->StepSlot, nullptr);
        ASSERT_NE(k->StepSlot->Kernel, nullptr);
    }
    src.Level = 3;
    sheet.SimStep();
    EXPECT_EQ(probe.Seen, (std::vector<Extended>{3.0L}));   // all in one step
    EXPECT_EQ(counter.Count, 1);

    EXPECT_EQ(k2.StepSlot->Component, nullptr);
    LeaveStepKernel(*k2.StepSlot, k2);   // its pins were made anew
    src.Level = 5;
    sheet.SimStep();
    EXPECT_EQ(probe.Seen.back(), 5.0L);
    EXPECT_EQ(k2.Out(0).Number(), 5.0L);
    EXPECT_EQ(counter.Count, 2);

    struct TCountingUi : TSheetUi {
        std::vector<TPlatine*> redrawn;
        void ProgressBegin(const std::string&, bool) override {}
        void ProgressStep(int) override {}
        void ProgressEnd() override {}
        void CopyAsMetafile(TPlatine&) override {}
        void LineStateRedraw(TPlatine& s) override { redrawn.push_back(&s); }
        void LiveStateRedraw(TPlatine&) override {}
    } ui;
    SetSheetUi(&ui);
    sheet.ShowLineStates = true;
    s2.Visible = true;
    Program().MeasuredStepRate = 114;   // every second step
    sheet.Plan.StepCount = 0;
    for (int i = 0; i < 4; ++i)
        sheet.SimStep();
    EXPECT_EQ(ui.redrawn, (std::vector<TPlatine*>{&s2, &s2}));
    EXPECT_EQ(counter.Count, 6);
}

TEST_F(Engine, RestartNumbersTheNetsFromOne)
{
    auto& s = Add<TSrc>(sheet, 100, 100);
    auto& p = Add<TProbe>(sheet, 600, 100);
    sheet.AddWire(wp(s.Out(0)), wp(p.In(0)));
    sheet.PrepareSimulation();
    std::vector<int32_t> first;
    for (TSegment* w : sheet.Plan.Wires)
        first.push_back(w->NetNumber);
    sheet.SimStopAll();
    EXPECT_EQ(p.In(0).Driver, &s.Out(0));   // kept after a stop
    sheet.PrepareSimulation();
    std::vector<int32_t> second;
    for (TSegment* w : sheet.Plan.Wires)
        second.push_back(w->NetNumber);
    EXPECT_EQ(first, second);
    EXPECT_EQ(*std::min_element(second.begin(), second.end()), 1);
    // one net: the wire and both stubs
    EXPECT_EQ(*std::max_element(second.begin(), second.end()), 1);
}

TEST_F(Engine, LiveRedrawIsPacedByTheStepRate)
{
    Add<TSrc>(sheet, 100, 100);
    struct TCountingUi : TSheetUi {
        int redraws = 0;
        void ProgressBegin(const std::string&, bool) override {}
        void ProgressStep(int) override {}
        void ProgressEnd() override {}
        void CopyAsMetafile(TPlatine&) override {}
        void LineStateRedraw(TPlatine&) override { ++redraws; }
        void LiveStateRedraw(TPlatine&) override {}
    } ui;
    SetSheetUi(&ui);
    int& redraws = ui.redraws;
    sheet.Visible = true;
    sheet.ShowLineStates = true;
    sheet.PrepareSimulation();
    struct Case { int rate; int steps; int expected; } cases[] = {
        {0, 10, 0}, {60, 10, 0}, {114, 10, 5}, {171, 9, 3}, {1000, 34, 2}};
    for (auto c : cases) {
        Program().MeasuredStepRate = c.rate;
        sheet.Plan.StepCount = 0;
        redraws = 0;
        for (int i = 0; i < c.steps; ++i)
            sheet.SimStep();
        EXPECT_EQ(redraws, c.expected) << "rate " << c.rate;
    }
    sheet.Visible = false;
    Program().MeasuredStepRate = 114;
    redraws = 0;
    sheet.SimStep();
    sheet.SimStep();
    EXPECT_EQ(redraws, 0);   // only the sheet shown in the editor redraws
}

TEST_F(Engine, NestedStepFromInsideAComponent)
{
    auto& c = Add<TCounter>(sheet, 100, 100);
    sheet.PrepareSimulation();
    EXPECT_FALSE(sheet.InStep());
    c.NestOnce = true;
    sheet.SimStep();
    EXPECT_TRUE(c.NestedInStep);
    EXPECT_EQ(c.Count, 2);
    EXPECT_EQ(sheet.Plan.StepCount, 2);
    EXPECT_FALSE(sheet.InStep());
}

TEST_F(Engine, RunPlanFollowsDrawingOrderAndIsBuiltAfreshEachPreparation)
{
    auto& a = Add<TSrc>(sheet, 100, 100);
    auto& c = Add<TCounter>(sheet, 100, 300);
    auto& p = Add<TProbe>(sheet, 600, 100);
    c.WantsTicks = true;
    sheet.AddWire(wp(a.Out(0)), wp(p.In(0)));
    auto wiresOnSheet = [&] {
        std::vector<TSegment*> out;
        for (auto& o : sheet.Objects)
            if (auto* w = dynamic_cast<TSegment*>(o.get()))
                out.push_back(w);
        return out;
    };
    TRunPlan& plan = sheet.Plan;
    plan.Prepare();
    EXPECT_EQ(plan.Components, (std::vector<TIOBauteil*>{&a, &c, &p}));
    EXPECT_EQ(plan.TickObjects, (std::vector<TBauteil*>{&c}));
    EXPECT_EQ(plan.Wires, wiresOnSheet());
    a.Level = 3;
    plan.Step();
    EXPECT_EQ(c.Count, 1);
    EXPECT_EQ(p.Seen.back(), 3.0L);
    EXPECT_EQ(plan.StepCount, 1);

    // A deleted component leaves the next plan; nothing is appended twice.
    sheet.DeleteObject(&c);
    plan.Prepare();
    EXPECT_EQ(plan.Components, (std::vector<TIOBauteil*>{&a, &p}));
    EXPECT_TRUE(plan.TickObjects.empty());
    EXPECT_EQ(plan.Wires, wiresOnSheet());
    EXPECT_EQ(plan.StepCount, 0);
    plan.Step();
    EXPECT_EQ(p.Seen.size(), 2u);
}

// Large circuits take another loop than small ones; around the switch and
// at its ends every component runs once per step.
TEST_F(Engine, EveryComponentRunsOncePerStepAtEverySize)
{
    for (int n : {1, 2047, 2048, 2049, 2080, 2081, 5003}) {
        TPlatine big;
        std::vector<TCounter*> counters;
        for (int i = 0; i < n; ++i)
            counters.push_back(&Add<TCounter>(big, 100 + (i % 100) * 40, 100 + (i / 100) * 40));
        big.Plan.Prepare();
        big.Plan.Step();
        big.Plan.Step();
        int wrong = 0;
        for (TCounter* c : counters)
            wrong += c->Count != 2;
        EXPECT_EQ(wrong, 0) << n << " components";
    }
}

TEST_F(Engine, RetainedStateSurvivesARun)
{
    vk::test::TempDir dir;
    const std::string file = dir.path() + "/DEMO_Default.set";
    auto& m = static_cast<TMakro&>(sheet.AddObject(MakeObject<TMakro>()));
    auto& inside = Add<TCounter>(*m.OwnSheet(), 100, 100);
    auto& outside = Add<TCounter>(sheet, 100, 500);
    sheet.PrepareSimulation();
    for (int i = 0; i < 3; ++i)
        sheet.SimStep();
    {
        TIniFile ini(file);
        sheet.SaveStates(ini);
        ini.UpdateFile();
        EXPECT_EQ(ini.ReadInteger("MAIN_MCR1.CNT1", "Value", -1), 3);
        EXPECT_EQ(ini.ReadInteger("MAIN.CNT1", "Value", -1), 3);
    }
    sheet.SimStopAll();
    sheet.PrepareSimulation();
    EXPECT_EQ(inside.Count, 0);
    TIniFile ini(file);
    sheet.LoadStates(ini);
    EXPECT_EQ(inside.Count, 3);
    EXPECT_EQ(outside.Count, 3);
}

TEST_F(Engine, StateFileNames)
{
    EXPECT_EQ(StateFileName("/p/demo.prj"), "/p/DEMO_Default.set");
    EXPECT_EQ(StateFileName("C:\\P\\demo.prj"), "C:\\P\\DEMO_Default.set");
    EXPECT_EQ(StateFileName(""), ProgramFolder() + "UNSAVED_Default.set");
}

TEST_F(Engine, LooseWiresAreSelectedChainByChain)
{
    auto& p = Add<TProbe>(sheet, 600, 100);
    const TPoint pin = wp(p.In(0));
    // an L from the pin to a free end
    sheet.AddWire(pin, {pin.x - 200, pin.y});
    sheet.AddWire({pin.x - 200, pin.y}, {pin.x - 200, pin.y + 200});
    sheet.SelectAll(false);
    auto selectedWires = [&] {
        std::vector<TSegment*> out;
        for (auto& o : sheet.Objects)
            if (auto* w = dynamic_cast<TSegment*>(o.get()); w && w->Selected)
                out.push_back(w);
        return out;
    };
    ASSERT_TRUE(sheet.SelectLooseWire());
    auto first = selectedWires();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->Y2, pin.y + 200);   // the piece with the free end
    ASSERT_TRUE(sheet.SelectLooseWire());
    EXPECT_EQ(selectedWires().size(), 2u);
    EXPECT_FALSE(sheet.SelectLooseWire());
}

#include "core/BT_Jump.h"

namespace {

// A component with a dialog, adjustable during a run or not.
class TDialogPart : public TIOBauteil {
    VK_CLASS(TDialogPart)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        Prefix = "DP";
        HasDialog = true;
    }
    std::string GetDefaultName() const override { return "Teil"; }
};

std::vector<std::string> texts(const std::vector<TObjectTreeNode>& nodes)
{
    std::vector<std::string> out;
    for (auto& n : nodes)
        out.push_back(n.Text);
    return out;
}

} // namespace

TEST_F(Engine, ObjectTreeGroupsByMacroAndFollowsTheRunRules)
{
    auto& b = Add<TDialogPart>(sheet, 100, 100);
    auto& a = Add<TDialogPart>(sheet, 100, 400);
    b.SetLabel("Beta");
    a.SetLabel("Alpha");
    a.RuntimeAdjustable = true;
    auto& m = static_cast<TMakro&>(sheet.AddObject(MakeObject<TMakro>()));
    m.SetName("Regler");
    Add<TDialogPart>(*m.OwnSheet(), 100, 100).SetLabel("Innen");
    auto& empty = static_cast<TMakro&>(sheet.AddObject(MakeObject<TMakro>()));
    empty.SetName("Leer");

    std::vector<TObjectTreeNode> tree;
    sheet.FillObjectTree(tree);
    EXPECT_EQ(texts(tree), (std::vector<std::string>{"Alpha (DP2)", "Beta (DP1)", "Regler (MCR1)"}));
    ASSERT_EQ(tree[2].Children.size(), 1u);
    EXPECT_EQ(tree[2].Children[0].Text, "Innen (DP1)");

    // during a run only what may be adjusted then
    Program().Running = true;
    tree.clear();
    sheet.FillObjectTree(tree);
    Program().Running = false;
    EXPECT_EQ(texts(tree), (std::vector<std::string>{"Alpha (DP2)"}));
}

TEST_F(Engine, JumpListAndRubberBands)
{
    auto& j1 = Add<TBTJump>(sheet, 100, 100);
    Add<TSrc>(sheet, 100, 300);
    auto& j2 = Add<TBTJump>(sheet, 100, 500);
    sheet.CollectJumps();
    EXPECT_EQ(sheet.JumpList, (std::vector<TBauteil*>{&j1, &j2}));

    // one selected wire joined to an unselected one: one line from the joint
    sheet.AddWire({1000, 1000}, {1200, 1000});
    sheet.AddWire({1200, 1000}, {1200, 1200});
    sheet.SelectAll(false);
    for (auto& o : sheet.Objects)
        if (auto* w = dynamic_cast<TSegment*>(o.get()); w && w->X1 == 1000 && w->Y1 == 1000)
            sheet.SelectObject(w, true);
    std::vector<TGummibandPoint> bands = sheet.RubberBandPoints();
    ASSERT_EQ(bands.size(), 1u);
    TGummibandPoint& line = bands[0];
    EXPECT_EQ((TPoint{line.StartX, line.StartY}), (TPoint{1200, 1000}));
    EXPECT_FALSE(line.IsStraight());   // not moved yet
    line.MoveBy(0, 60);
    EXPECT_TRUE(line.IsStraight());
    line.MoveBy(20, 0);
    EXPECT_FALSE(line.IsStraight());
}

TEST_F(Engine, OutputValuesOutliveTheRunAndAnEditedComponentReadsItsPinsAgain)
{
    auto& s = Add<TSrc>(sheet, 100, 100);
    auto& c = Add<TCopy>(sheet, 400, 100);
    auto& p = Add<TProbe>(sheet, 700, 100);
    sheet.AddWire(wp(s.Out(0)), wp(c.In(0)));
    sheet.AddWire(wp(c.Out(0)), wp(p.In(0)));
    sheet.PrepareSimulation();
    s.Level = 3;
    sheet.SimStep();
    EXPECT_EQ(p.Seen.back(), 3.0L);
    // A value written on the pin during the run is what the next reader sees.
    c.Out(0).Value = 4.0L;
    p.Calculate();
    EXPECT_EQ(p.Seen.back(), 4.0L);
    sheet.SimStep();
    EXPECT_EQ(c.Out(0).Value, 3.0L);

    // The run ends: the values stay on the pins.
    sheet.SimStopAll();
    EXPECT_EQ(s.Out(0).Value, 3.0L);
    c.Out(0).Value = 7.0L;
    EXPECT_EQ(c.Out(0).Value, 7.0L);

    // New pins after the run: the component reads and writes them one by one.
    c.SetInputCount(2);
    c.Calculate();
    EXPECT_EQ(c.Out(0).Value, 0.0L);   // its new inputs are open

    // The next preparation takes the edited circuit in.
    sheet.PrepareSimulation();
    s.Level = 2;
    sheet.SimStep();
    EXPECT_EQ(s.Out(0).Value, 2.0L);
    EXPECT_EQ(c.Out(0).Value, c.InputValue(0));
}
