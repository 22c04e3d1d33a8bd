// A logic analyser on a front panel: a 4-bit counter clocked every second
// step drives four channels; the project is saved and loaded, the window is
// rebuilt with its settings and docked into its element, and a sweep started
// by the counter's top bit captures the count step by step.
#include "app/Frontpl.h"
#include "components/Counters.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/base/FP_Designer.h"
#include "panel/instruments/BT_Logikanalyser.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/InstrumentRegister.h"
#include "panel/instruments/Logikanalyser.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>

using namespace vk;

namespace {

// High and low in turns, one step each.
class TStepSquare : public TIOBauteil {
    VK_CLASS(TStepSquare)
public:
    // Gives the part a single output, which Build wires to the counter's clock input.
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(1);
        Prefix = "SQ";
    }
    // Clearing the level at each simulation start makes the first step drive the output high, so
    // the square rises on steps 1, 3, 5 and so on.
    void SimStart() override { level = false; }
    void Calculate() override
    {
        // Toggling on every call gives one full period per two steps, which is why the count in
        // the test moves once every second step.
        level = !level;
        SetOutputHigh(0, level);
    }
    bool level = false;
};

// Owns the panel window and the circuit sheet; the constructor links the sheet to the window's
// binding and makes that binding the panel seam before any part is built.
struct AnalyserPanelBench {
    TFrontplatte win;
    TPlatine sheet;
    AnalyserPanelBench()
    {
        win.Binding().AttachSheet(sheet);
        SetPanelSeam(&win.Binding());
    }
    // Empties the sheet's object list before the members themselves are destroyed.
    ~AnalyserPanelBench() { sheet.Objects.clear(); }

    // square -> counter |CK; counter Q3..Q0 (outputs 1..4) -> D0..D3.
    void Build()
    {
        auto an = CreateObjectByName("TBT_Analyser");
        // Moves the analyser to 1400,1000 by the difference from where it was created.
        an->MoveBy(1400 - an->X, 1000 - an->Y);
        auto* a = static_cast<TIOBauteil*>(an.get());
        auto cnt = CreateObjectByName("TBTCNT4");
        auto* c = static_cast<TIOBauteil*>(cnt.get());
        // Shifts the counter so its output 1 (Q3) sits level with the analyser's input 0; the
        // square is levelled with the counter's clock input the same way, so those wires run
        // horizontally.
        cnt->MoveBy(800 - cnt->X, a->In(0).Y - c->Out(1).Y);
        auto sq = CreateObjectByName("TStepSquare");
        auto* s = static_cast<TIOBauteil*>(sq.get());
        sq->MoveBy(300 - sq->X, c->In(0).Y - s->Out(0).Y);
        // Wire ends are read through the raw pointers now, after the positions are final and
        // before ownership moves into the sheet.
        std::vector<std::pair<TPoint, TPoint>> wires{{{s->Out(0).X, s->Out(0).Y}, {c->In(0).X, c->In(0).Y}}};
        // Output k goes to input k-1, so Q3 lands on D0 and Q0 on D3.
        for (int k = 1; k <= 4; ++k)
            wires.push_back({{c->Out(k).X, c->Out(k).Y}, {a->In(k - 1).X, a->In(k - 1).Y}});
        sheet.AddObject(std::move(sq));
        sheet.AddObject(std::move(cnt));
        // AddObject hands back the part as it lives on the sheet; the panel element is created for
        // that object, since the moved-from pointer is empty.
        auto& placed = static_cast<TIOBauteil&>(sheet.AddObject(std::move(an)));
        for (auto [p, q] : wires)
            sheet.AddWire(p, q);
        // After loading, the test expects this element to hold the analyser window as its child.
        win.Binding().CreateComponentElement(placed, *win.Binding().DesignerOf(sheet));
    }
    std::vector<uint8_t> Save()
    {
        TStream s(true);
        TWriter w(s);
        // Renumbers the design's elements before writing; the sheet's objects go first and the
        // design second, the same order Load reads them in.
        win.RootDesign()->RenumberElements();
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
        // Every byte must be consumed, so the reads match the writes field for field.
        EXPECT_EQ(s.remaining(), 0u);
    }
    TBT_Analyser& Analyser()
    {
        // Returns the first analyser found on the sheet; a sheet without one throws.
        for (auto& o : sheet.Objects)
            if (auto* t = dynamic_cast<TBT_Analyser*>(o.get()))
                return *t;
        throw std::runtime_error("no analyser");
    }
};

// The count a pattern shows: D0 carries the top bit.
int CountOf(uint8_t pattern)
{
    // Reverses the four low bits: pattern 0001 (only D0) gives 8, pattern 1000 (only D3) gives 1,
    // pattern 0011 gives 12.
    return (pattern & 1) << 3 | (pattern & 2) << 1 | (pattern & 4) >> 1 | (pattern & 8) >> 3;
}

} // namespace

TEST(AnalyserPanel, CounterPatternAfterATriggerOnItsTopBit)
{
    // Chooses the interface language that the caption check below is written for; the test sets
    // language 0 again at its end.
    SetUiLanguage(1);
    RegisterCoreClasses();
    RegisterPanelElementClasses();
    RegisterInstrumentClasses();
    RegisterCounterClasses();
    // Registering the test part lets both Build and Load create it from its class name.
    RegisterClass<TStepSquare>();

    std::vector<uint8_t> bytes;
    {
        AnalyserPanelBench b;
        b.Build();
        TMyAnalyser* w = b.Analyser().Window();
        ASSERT_NE(w, nullptr);
        // The label given to D0 also becomes the text of the trigger list's entry for D0, which
        // the check after loading relies on.
        w->Labels[0]->SetCaption("Q3");
        w->SetTriggerIndex(3);   // D0, rising
        w->SelectClock(0);
        w->CB_Systemtakt->setCurrentIndex(0);   // a pattern every step
        w->Headline = "Counter";
        bytes = b.Save();
    }
    AnalyserPanelBench b;
    b.Load(bytes);
    TBT_Analyser& an = b.Analyser();
    auto* element = dynamic_cast<TFP_Analyser*>(an.FrontElement);
    ASSERT_NE(element, nullptr);
    TMyAnalyser* w = an.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(element->Window(), w);
    EXPECT_EQ(w->parentWidget(), element);
    // The caption carries the analyser's part number from the loaded sheet.
    EXPECT_EQ(w->Caption(), "Logic analyser [" + std::to_string(an.Number) + "]");
    EXPECT_EQ(w->GetTriggerIndex(), 3);
    EXPECT_EQ(w->TriggerCombo->itemText(3).toStdString(), "Q3");
    EXPECT_EQ(w->Headline, "Counter");
    // Saving again must reproduce the loaded bytes exactly, so no setting is lost or changed by
    // the round trip.
    EXPECT_EQ(b.Save(), bytes);

    b.sheet.SelectAll(false);
    // Deselects every part, then prepares the sheet for stepping.
    b.sheet.PrepareSimulation();
    int steps = 0;
    // Steps until the analyser starts recording, giving up after 100 steps.
    while (!w->GetAufnahme() && steps < 100) {
        b.sheet.SimStep();
        ++steps;
    }
    ASSERT_TRUE(w->GetAufnahme()) << "the top bit rose";
    // The square rises at steps 1, 3, and so on up to 15; that eighth rise brings the count to 8
    // and Q3 high.
    EXPECT_GE(steps, 15);   // eight counts at one per two steps
    // Together with the trigger step's own pattern, these 99 steps make 100 patterns.
    for (int i = 1; i < 100; ++i)
        b.sheet.SimStep();
    EXPECT_FALSE(w->GetAufnahme()) << "100 patterns end the sweep";

    // Packs channel k's sample i into bit k of one byte.
    auto sample = [&](int i) {
        uint8_t p = 0;
        for (int k = 0; k < 8; ++k)
            p |= uint8_t(w->Traces[k]->Samples[i] << k);
        return p;
    };
    EXPECT_EQ(CountOf(sample(0)), 8) << "the trigger step's own pattern";
    // The count goes up by one every second step from there, through 15 to 0.
    const int phase = CountOf(sample(1)) == 8 ? 1 : 0;
    for (int i = 0; i < 100; ++i) {
        // Example with phase 0: samples 0 to 3 give 8, 9, 9, 10; with phase 1 they give 8, 8, 9,
        // 9. Sample 99 with phase 0 gives (8 + 50) % 16 = 10.
        EXPECT_EQ(CountOf(sample(i)), (8 + (i + 1 - phase) / 2) % 16) << i;
        // Channels D4 to D7 have no wires, so their bits must match sample 0's throughout.
        EXPECT_EQ(sample(i) & 0xF0, sample(0) & 0xF0) << "the open channels stay as they are";
    }
    // Stops the simulation before the bench is destroyed.
    b.sheet.SimStopAll();
    SetUiLanguage(0);
}
