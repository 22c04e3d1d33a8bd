// An oscilloscope on a front panel: saved and loaded with a project, its
// window recreated with the stored settings and docked into its element,
// then a sine recorded in real time under a hand-moved clock.
#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/instruments/BT_Oszillograph.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/InstrumentRegister.h"
#include "panel/instruments/Oszillograph.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <cmath>

using namespace vk;

namespace {

// 4 sin(2 pi t / 0.5 s) of the clock's time since the start of the run.
class TScopeSine : public TIOBauteil {
    // Gives the component one output and the label prefix "SIN", after the base class has done its
    // own set-up.
    VK_CLASS(TScopeSine)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "SIN";
    }
    // Amplitude 4 and period 0.5 s. For example, At(0.125) = 4 sin(pi/2) = 4 and At(0.25) = 0.
    static double At(double t) { return 4 * std::sin(2 * M_PI * t / 0.5); }
    // Stores the clock's counter when the run starts, so Calculate measures time from that point
    // and not from when the clock was created.
    void SimStart() override { start = GetClock().PerformanceCounter(); }
    void Calculate() override
    {
        const IClock& c = GetClock();
        // Dividing the tick difference by ticks per second gives seconds. With the FakeClock, this
        // time moves only when the test calls AdvanceMs.
        SetOutputValue(0, At(double(c.PerformanceCounter() - start) / double(c.PerformanceFrequency())));
    }
    int64_t start = 0;
};

// A front panel bound to one sheet. The constructor attaches the sheet and installs the binding as
// the panel seam, so elements created later belong to this panel.
struct ScopePanelBench {
    TFrontplatte win;
    TPlatine sheet;
    ScopePanelBench()
    {
        win.Binding().AttachSheet(sheet);
        SetPanelSeam(&win.Binding());
    }
    // Empties the sheet's objects in the destructor body, which runs before the members are
    // destroyed (sheet first, then win, in reverse declaration order).
    ~ScopePanelBench() { sheet.Objects.clear(); }

    void Build()
    {
        auto scope = CreateObjectByName("TBT_Scope");
        // MoveBy is relative, so moving by (target minus current) puts the scope at (1000, 1000)
        // whatever its default position.
        scope->MoveBy(1000 - scope->X, 1000 - scope->Y);
        auto* comp = static_cast<TIOBauteil*>(scope.get());
        auto s = CreateObjectByName("TScopeSine");
        // Puts the source at x 400, 40 units above the scope's input 0.
        s->MoveBy(400 - s->X, comp->In(0).Y - 40 - s->Y);
        auto& src = static_cast<TIOBauteil&>(sheet.AddObject(std::move(s)));
        // The wire runs from the source's output 0 to the scope's input 0. Both points are read
        // through the object pointers before the scope is added to the sheet.
        const TPoint a{src.Out(0).X, src.Out(0).Y}, b{comp->In(0).X, comp->In(0).Y};
        auto& c = static_cast<TIOBauteil&>(sheet.AddObject(std::move(scope)));
        sheet.AddWire(a, b);
        // Creates the scope's front-panel element in the designer of this sheet. The scope's
        // window is later docked into that element.
        win.Binding().CreateComponentElement(c, *win.Binding().DesignerOf(sheet));
    }
    std::vector<uint8_t> Save()
    {
        TStream s(true);
        TWriter w(s);
        // Renumbers the elements before writing the design.
        win.RootDesign()->RenumberElements();
        // The sheet objects are written first and the design second. Load reads them in the same
        // order.
        sheet.SaveObjects(w, false);
        win.RootDesign()->WriteDesign(w);
        return s.bytes();
    }
    void Load(const std::vector<uint8_t>& bytes)
    {
        TStream s(bytes, true);
        TReader r(s);
        sheet.LoadObjects(r, kCurrentVersion);
        win.RootDesign()->ReadDesign(r, kCurrentVersion);
        // Checks that nothing is left unread, so the save and load formats match byte for byte.
        EXPECT_EQ(s.remaining(), 0u);
    }
    TBT_Scope& Scope()
    {
        for (auto& o : sheet.Objects)
            if (auto* t = dynamic_cast<TBT_Scope*>(o.get()))
                return *t;
        // Reached only when no object on the sheet is a TBT_Scope.
        throw std::runtime_error("no scope");
    }
};

} // namespace

TEST(ScopePanel, SavedScopeRecordsASineInRealTime)
{
    SetUiLanguage(0);
    // The classes must be registered before CreateObjectByName and LoadObjects can build them by
    // name.
    RegisterCoreClasses();
    RegisterPanelElementClasses();
    RegisterInstrumentClasses();
    RegisterClass<TScopeSine>();
    // While `scoped` lives, GetClock() returns this fake clock, so the simulation's time moves
    // only with AdvanceMs.
    FakeClock clock;
    ScopedClock scoped(clock);

    std::vector<uint8_t> bytes;
    {
        // Built, configured and saved inside a block, so the bench is destroyed before a fresh one
        // loads the bytes.
        ScopePanelBench b;
        b.Build();
        TOscillograph* w = b.Scope().Window();
        ASSERT_NE(w, nullptr);
        w->CB_TimeBase->setCurrentIndex(6);   // 100 ms/div: 10 ms per sample
        w->SetTriggerIndex(2);
        w->SetTriggerPositiv(true);
        // A small positive threshold, so the sine rising from 0 crosses it in the first step.
        w->Threshold = 0.0001;
        w->RangeACombo->setCurrentIndex(19);   // 2 V
        w->Headline = "Sinus";
        bytes = b.Save();
    }
    ScopePanelBench b;
    b.Load(bytes);
    TBT_Scope& scope = b.Scope();
    auto* element = dynamic_cast<TFP_Scope*>(scope.FrontElement);
    ASSERT_NE(element, nullptr);
    TOscillograph* w = scope.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(element->Window(), w);
    EXPECT_EQ(w->parentWidget(), element);
    EXPECT_EQ(w->CB_TimeBase->currentIndex(), 6);
    EXPECT_EQ(w->GetTriggerIndex(), 2);
    EXPECT_DOUBLE_EQ(w->GetRangeA(), 2.0);
    EXPECT_EQ(w->Headline, "Sinus");
    // Saving the loaded bench gives the same bytes, so a load followed by a save loses nothing.
    EXPECT_EQ(b.Save(), bytes);

    b.sheet.SelectAll(false);
    b.sheet.PrepareSimulation();
    // The first step triggers (the sine rises through the threshold); then
    // one sample every 10 ms of clock time, steps 2 ms apart.
    int steps = 0;
    // Each pass moves the clock 2 ms and runs one step. The loop ends when GetAufnahme() turns
    // false after at least two steps, or after 1000 steps as a safety limit. Expecting 500 steps
    // means exactly 1000 ms of recording.
    do {
        clock.AdvanceMs(2);
        b.sheet.SimStep();
        ++steps;
    } while ((w->GetAufnahme() || steps < 2) && steps < 1000);
    EXPECT_EQ(steps, 500);
    EXPECT_TRUE(w->ChannelShown[0]);
    EXPECT_FALSE(w->ChannelShown[1]);
    // Sample i is taken at (i + 1) × 10 ms. For example, sample 0 is At(0.01) = 4 sin(0.04 pi),
    // about 0.50.
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(w->Samples[0][i], TScopeSine::At((i + 1) * 0.01), 1e-5) << i;
    EXPECT_EQ(w->Samples[0][100], 0.0f);   // cleared at the start
    // Stops the run that PrepareSimulation and the steps began.
    b.sheet.SimStopAll();
}
