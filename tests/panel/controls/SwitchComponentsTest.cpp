// The six switch and push-button components in a run: logic levels and the
// routing of analog values by the element's state.
#include "panel/controls/BT_Schalter.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/controls/SwitchDisplayClasses.h"

#include "panel/base/Bt_Front.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vk;

namespace {

// A source driving a fixed value.
class TSwitchValueSource : public TIOBauteil {
    // Registered under its own class name so that CreateObjectByName can build it like any other
    // component.
    VK_CLASS(TSwitchValueSource)
public:
    // Calls the base construction first, then gives the source a single output and the prefix V.
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "V";
    }
    // Each step drives output 0 with Value. A test sets Value before start(), so the wired
    // component input sees it from the first step.
    void Calculate() override { SetOutputValue(0, Value); }
    Extended Value = 0;
};

// Builds one switch component, chosen by class name, on a sheet. Each of its inputs is wired to
// its own value source, and the component is linked to a TSchalter front element that the rig
// owns.
struct SwitchComponentsRig {
    // Declared before the sheet, so the front element is destroyed after the sheet and its linked
    // component.
    std::unique_ptr<TSchalter> element = std::make_unique<TSchalter>();
    TPlatine sheet;
    // Points at the object that the sheet stores. The rig does not own it.
    TSwitchComponentBase* comp = nullptr;
    // Also point into the sheet; entry i feeds input i of comp.
    std::vector<TSwitchValueSource*> sources;

    explicit SwitchComponentsRig(const char* cls)
    {
        // Both sets of classes must be registered before CreateObjectByName can find the switch
        // classes by name.
        RegisterCoreClasses();
        RegisterSwitchDisplayClasses();
        auto obj = CreateObjectByName(cls);
        // The result is used without a null check, so cls must name a class derived from
        // TSwitchComponentBase.
        comp = dynamic_cast<TSwitchComponentBase*>(obj.get());
        // MoveBy takes an offset, so subtracting the current position places the component at
        // (1000, 1000) wherever it was created.
        comp->MoveBy(1000 - comp->X, 1000 - comp->Y);
        for (int i = 0; i < comp->InputCount; ++i) {
            auto src = MakeObject<TSwitchValueSource>();
            const TBauteilPin& in = comp->In(i);
            // Puts each source at x 400, 40 above the input it feeds, left of the component.
            src->MoveBy(400 - src->X, in.Y - 40 - src->Y);
            // After the move src is empty, so the pointer is taken from the reference that
            // AddObject returns.
            auto& s = static_cast<TSwitchValueSource&>(sheet.AddObject(std::move(src)));
            sources.push_back(&s);
        }
        // Moving the unique_ptr does not move the object, so comp stays valid once the sheet owns
        // it.
        sheet.AddObject(std::move(obj));
        // Wires run from each source's output point to the matching input point; pins join by
        // these coordinates.
        for (int i = 0; i < comp->InputCount; ++i)
            sheet.AddWire({sources[size_t(i)]->Out(0).X, sources[size_t(i)]->Out(0).Y},
                          {comp->In(i).X, comp->In(i).Y});
        // Linking makes the element the component's front element, which later tests read and
        // change.
        LinkFrontElement(*comp, *element);
    }
    void start() { sheet.PrepareSimulation(); }
    void step() { sheet.SimStep(); }
    // Reads the pin value directly, without running a step.
    Extended out(int i) const { return comp->Out(i).Value; }
};

// For each of the six classes, checks the pin counts, the prefix, the front element class, whether
// linking turns the element into a push button, and the pin names (inputs first, then outputs).
TEST(SwitchComponentsTest, NamesPinsAndPushButtons)
{
    SetUiLanguage(0);
    struct Row {
        const char* cls;
        int inputs, outputs;
        const char* prefix;
        bool push;
        std::vector<std::string> pins;
    };
    // The analog types with one input list their outputs as A1 then A0, so Out(0) is A1.
    const Row rows[] = {
        {"TBTSchalter", 0, 1, "S", false, {""}},
        {"TBTAnalogSchalter", 2, 1, "SB", false, {"E0", "E1", ""}},
        {"TBTAnalogSchalter2", 1, 2, "SA", false, {"", "A1", "A0"}},
        {"TBTTaster", 0, 1, "T", true, {""}},
        {"TBTAnalogTaster", 2, 1, "TB", true, {"E0", "E1", ""}},
        {"TBTAnalogTaster2", 1, 2, "TA", true, {"", "A1", "A0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cls);
        SwitchComponentsRig rig(row.cls);
        EXPECT_EQ(rig.comp->InputCount, row.inputs);
        EXPECT_EQ(rig.comp->OutputCount, row.outputs);
        EXPECT_EQ(rig.comp->Prefix, row.prefix);
        EXPECT_EQ(rig.comp->FrontElementClass, "TSchalter");
        EXPECT_EQ(rig.element->GetTaster(), row.push);
        std::vector<std::string> pins;
        for (auto& p : rig.comp->Inputs)
            pins.push_back(p->Name);
        for (auto& p : rig.comp->Outputs)
            pins.push_back(p->Name);
        EXPECT_EQ(pins, row.pins);
    }
    // The UI language is global state. Languages 2 and 1 change default names and prefixes, and
    // language 0 is restored before the test ends so later tests see it.
    SetUiLanguage(2);
    EXPECT_EQ(static_cast<TIOBauteil&>(*CreateObjectByName("TBTAnalogTaster2")).GetDefaultName(), "Bouton-poussoir\r2 Sorties");
    EXPECT_EQ(static_cast<TIOBauteil&>(*CreateObjectByName("TBTTaster")).Prefix, "BP");
    SetUiLanguage(1);
    EXPECT_EQ(static_cast<TIOBauteil&>(*CreateObjectByName("TBTAnalogTaster2")).Prefix, "PBA");
    SetUiLanguage(0);
}

TEST(SwitchComponentsTest, LogicSwitchFollowsItsElement)
{
    SwitchComponentsRig rig("TBTSchalter");
    rig.element->SetEingeschaltet(true);
    rig.start();
    // On at the start: high before any step.
    EXPECT_EQ(rig.out(0), 5.0L);
    rig.step();
    EXPECT_EQ(rig.out(0), 5.0L);
    // A left press toggles the switch, so the element that was on is now off and the next step
    // writes 0.
    rig.element->MouseDown(Qt::LeftButton);
    rig.step();
    EXPECT_EQ(rig.out(0), 0.0L);
    // Written only on a change: a value put on the net meanwhile stays.
    rig.comp->Out(0).Value = 3.0L;
    rig.step();
    EXPECT_EQ(rig.out(0), 3.0L);
    // The inverted output gives 0 while on.
    rig.comp->Out(0).Inverted = true;
    rig.comp->PinInversionChanged();
    // Switching on again is a change, so the next step writes the output, now inverted to 0.
    rig.element->SetEingeschaltet(true);
    rig.step();
    EXPECT_EQ(rig.out(0), 0.0L);
}

// A push button is high only while the mouse button is held: MouseDown gives 5 at the next step
// and MouseUp gives 0.
TEST(SwitchComponentsTest, PushButtonFollowsThePress)
{
    SwitchComponentsRig rig("TBTTaster");
    rig.start();
    EXPECT_EQ(rig.out(0), 0.0L);
    rig.element->MouseDown(Qt::LeftButton);
    rig.step();
    EXPECT_EQ(rig.out(0), 5.0L);
    rig.element->MouseUp(Qt::LeftButton);
    rig.step();
    EXPECT_EQ(rig.out(0), 0.0L);
}

// With two inputs, off passes E0 and on passes E1; for example, off gives 1.5 from {1.5, 7.25}.
// With one input, on puts the value on Out(0) (A1) and off on Out(1) (A0), and the other output
// reads 0.
TEST(SwitchComponentsTest, AnalogRoutingTable)
{
    struct Row {
        const char* cls;
        bool on;
        std::vector<Extended> in;
        std::vector<Extended> out;
    };
    const Row rows[] = {
        {"TBTAnalogSchalter", false, {1.5, 7.25}, {1.5}},
        {"TBTAnalogSchalter", true, {1.5, 7.25}, {7.25}},
        {"TBTAnalogTaster", true, {-3, 4}, {4}},
        {"TBTAnalogSchalter2", true, {6.5}, {6.5, 0}},
        {"TBTAnalogSchalter2", false, {6.5}, {0, 6.5}},
        {"TBTAnalogTaster2", false, {-2.75}, {0, -2.75}},
        {"TBTAnalogTaster2", true, {-2.75}, {-2.75, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.cls) + (row.on ? " on" : " off"));
        SwitchComponentsRig rig(row.cls);
        for (size_t i = 0; i < row.in.size(); ++i)
            rig.sources[i]->Value = row.in[i];
        // Source values are set before start so they are present at the first step. The element
        // state set after PrepareSimulation still takes effect at that step.
        rig.start();
        rig.element->SetEingeschaltet(row.on);
        rig.step();
        for (size_t i = 0; i < row.out.size(); ++i)
            EXPECT_EQ(rig.out(int(i)), row.out[i]) << "output " << i;
    }
}

// No sources are wired here, so the E1 input that the on state selects reads 0.
TEST(SwitchComponentsTest, UnconnectedInputReadsZeroWhileOn)
{
    RegisterCoreClasses();
    RegisterSwitchDisplayClasses();
    TPlatine sheet;
    auto& c = static_cast<TSwitchComponentBase&>(sheet.AddObject(CreateObjectByName("TBTAnalogSchalter")));
    TSchalter e;
    LinkFrontElement(c, e);
    e.SetEingeschaltet(true);
    sheet.PrepareSimulation();
    sheet.SimStep();
    EXPECT_EQ(c.Out(0).Value, 0.0L);
    // e is declared after the sheet and so is destroyed first; the link is cleared before that
    // happens.
    c.SetFrontElement(nullptr);
}

// DrawnState records which element state the symbol last showed; DrawPinStates updates it while
// the program is running.
TEST(SwitchComponentsTest, SymbolRedrawsWhenTheElementChanges)
{
    SwitchComponentsRig rig("TBTTaster");
    QImage img(2000, 2000, QImage::Format_RGB32);
    QPainter p(&img);
    TCanvas canvas(&p);
    // Running is global state and is set back to false before the final Paint.
    Program().Running = true;
    rig.comp->DrawPinStates(canvas);
    EXPECT_EQ(rig.comp->DrawnState, 0);
    rig.element->SetEingeschaltet(true);
    rig.comp->DrawPinStates(canvas);
    EXPECT_EQ(rig.comp->DrawnState, 1);
    Program().Running = false;
    rig.comp->Paint(canvas);   // with the cap and plunger
}

} // namespace
