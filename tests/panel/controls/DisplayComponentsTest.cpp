// The display components in a run: value or text transfer, the LED colour
// and enable inputs, the text selection and the start and stop values.
#include "panel/controls/BT_NumDisplay.h"
#include "panel/controls/BT_String_Display.h"
#include "panel/controls/BT_TextDisplay.h"
#include "panel/controls/FP_NumDisplay.h"
#include "panel/controls/SwitchDisplayClasses.h"

#include "panel/base/Bt_Front.h"
#include "core/ClassRegistry.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "platform/Canvas.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <QDialog>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vk;

namespace {

// A one-output component whose output carries whatever Value holds; setting Value and then
// stepping the sheet drives a display input to a chosen level.
class TDisplayValueSource : public TIOBauteil {
    VK_CLASS(TDisplayValueSource)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        // The single output is created after the base construction, so Out(0) exists when the rig
        // reads its position for wiring.
        SetOutputCount(1);
        Prefix = "V";
    }
    // Value is copied to the output only when the sheet calculates this component, so a new Value
    // shows at the next SimStep, not at once.
    void Calculate() override { SetOutputValue(0, Value); }
    Extended Value = 0;
};

// A display component with a source on each of the given inputs.
template <class E>
struct DisplayComponentsRig {
    // Declared first, so it is destroyed last, after the sheet that owns the linked component.
    std::unique_ptr<E> element = std::make_unique<E>();
    TPlatine sheet;
    // Points into the object the sheet takes over at the end of the constructor; moving the
    // unique_ptr keeps the address, so the pointer stays valid while the sheet lives.
    TIOBauteil* comp = nullptr;
    // Keyed by input index; the sources themselves are owned by the sheet.
    std::map<int, TDisplayValueSource*> sources;

    DisplayComponentsRig(const char* cls, std::initializer_list<int> wired)
    {
        RegisterCoreClasses();
        RegisterSwitchDisplayClasses();
        auto obj = CreateObjectByName(cls);
        comp = static_cast<TIOBauteil*>(obj.get());
        // Moving by the difference to 1000 places the component at (1000, 1000) whatever its
        // default position: from X 40 it moves by 960.
        comp->MoveBy(1000 - comp->X, 1000 - comp->Y);
        for (int i : wired) {
            auto src = MakeObject<TDisplayValueSource>();
            // Each source goes to x 300 with its Y 40 units above the Y of the input it will feed,
            // so each wired pin gets its own source to the left of the component.
            src->MoveBy(300 - src->X, comp->In(i).Y - 40 - src->Y);
            sources[i] = &static_cast<TDisplayValueSource&>(sheet.AddObject(std::move(src)));
        }
        sheet.AddObject(std::move(obj));
        for (auto [i, s] : sources)
            sheet.AddWire({s->Out(0).X, s->Out(0).Y}, {comp->In(i).X, comp->In(i).Y});
        // Linking and then preparing come only after every object and wire is on the sheet.
        LinkFrontElement(*comp, *element);
        sheet.PrepareSimulation();
    }
};

class DisplayComponentsTest : public ::testing::Test {
protected:
    // Language 0 and a point as decimal separator make prefixes and number texts predictable;
    // TearDown sets the separator back to empty.
    void SetUp() override
    {
        SetUiLanguage(0);
        SetDecimalSeparator(".");
    }
    void TearDown() override { SetDecimalSeparator(""); }
};

// Each display class is made by name and checked for its prefix, its front element class, having
// no outputs, and its input pin names in order: one unnamed pin, IN R G B EN, four select bits E0
// to E3, or a single $ pin.
TEST_F(DisplayComponentsTest, NamesAndPins)
{
    struct Row {
        const char* cls;
        const char* prefix;
        const char* element;
        std::vector<std::string> pins;
    };
    const Row rows[] = {
        {"TBTNumDisplay", "ND", "TNumDisplay", {""}},
        {"TBTLEDDisplay", "LD", "TLEDDisplay", {"IN", "R", "G", "B", "EN"}},
        {"TBTTextDisplay", "TD", "TTDisplay", {"E0", "E1", "E2", "E3"}},
        {"TBTStrDisplay", "$DSP", "TTDisplay", {"$"}},
    };
    RegisterCoreClasses();
    RegisterSwitchDisplayClasses();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cls);
        auto obj = CreateObjectByName(row.cls);
        auto& c = static_cast<TIOBauteil&>(*obj);
        EXPECT_EQ(c.Prefix, row.prefix);
        EXPECT_EQ(c.FrontElementClass, row.element);
        EXPECT_EQ(c.OutputCount, 0);
        std::vector<std::string> pins;
        for (auto& p : c.Inputs)
            pins.push_back(p->Name);
        EXPECT_EQ(pins, row.pins);
    }
}

TEST_F(DisplayComponentsTest, NumericDisplayPassesChangedValuesAndTexts)
{
    DisplayComponentsRig<TNumDisplay> rig("TBTNumDisplay", {0});
    rig.sources[0]->Value = 2.5;
    rig.sheet.SimStep();
    // The value reaches the element after a single step, with no further call.
    EXPECT_DOUBLE_EQ(rig.element->GetNDValue(), 2.5);
    // Unformatted: the input's text.
    rig.element->SetNDFormat(fmtUnformatted);
    rig.sources[0]->Value = 7;
    rig.sheet.SimStep();
    // With the unformatted format the element shows exactly the text the component reads on input
    // 0, and that text must not be empty.
    EXPECT_EQ(rig.element->GetNDUserText(), rig.comp->InputText(0));
    EXPECT_FALSE(rig.element->GetNDUserText().empty());
    // Stop runs the start again: 0.
    rig.element->SetNDFormat(fmtFloat);
    rig.sheet.SimStopAll();
    EXPECT_EQ(rig.element->GetNDValue(), 0);
}

TEST_F(DisplayComponentsTest, LedDisplayColourAndEnable)
{
    {
        // Sources on all five pins: 0 is IN, 1 to 3 are R, G and B, 4 is EN, in the pin order
        // checked in NamesAndPins.
        DisplayComponentsRig<TLEDDisplay> rig("TBTLEDDisplay", {0, 1, 2, 3, 4});
        // R at 2.5 V is half of 5 V, 127.5 of 255, and lands on 128; EN at 5 V switches the LED
        // on; IN carries the shown value 42.
        rig.sources[1]->Value = 2.5;
        rig.sources[4]->Value = 5;
        rig.sources[0]->Value = 42;
        rig.sheet.SimStep();
        EXPECT_EQ(rig.element->Label->ActiveColor(), 128u);   // 127.5 to even
        EXPECT_TRUE(rig.element->GetNDEingeschaltet());
        EXPECT_DOUBLE_EQ(rig.element->GetNDValue(), 42);
        rig.sources[4]->Value = 0;
        rig.sources[2]->Value = 9;   // above 5 V: full
        rig.sheet.SimStep();
        EXPECT_FALSE(rig.element->GetNDEingeschaltet());
        // The colour packs red in the low byte and green in the next: R stays 128, G at 9 V is
        // clamped to 255, B at 0 V gives 0, so 128 | 255 << 8.
        EXPECT_EQ(rig.element->Label->ActiveColor(), 128u | (255u << 8));
    }
    // Unwired: white and on.
    DisplayComponentsRig<TLEDDisplay> open("TBTLEDDisplay", {});
    // Colour and enable are forced to black and off first, so the step itself must bring back
    // white and on from the unwired inputs.
    open.element->Label->SetActiveColor(0);
    open.element->SetNDEingeschaltet(false);
    open.sheet.SimStep();
    EXPECT_EQ(open.element->Label->ActiveColor(), 0xFFFFFFu);
    EXPECT_TRUE(open.element->GetNDEingeschaltet());
}

TEST_F(DisplayComponentsTest, TextDisplaySelectsItsText)
{
    DisplayComponentsRig<TTDisplay> rig("TBTTextDisplay", {0, 1, 2, 3});
    auto& td = static_cast<TBTTextDisplay&>(*rig.comp);
    // Sixteen texts, one for each value of the four select bits.
    for (int i = 0; i < 16; ++i)
        td.SetText(i, "t" + std::to_string(i));
    // Before any step the element shows its own default text, not one of the sixteen.
    EXPECT_EQ(rig.element->GetNDUserText(), "Text");
    const int cases[] = {0, 1, 6, 9, 15};
    for (int n : cases) {
        for (int b = 0; b < 4; ++b)
            rig.sources[b]->Value = (n >> b) & 1 ? 5 : 0;
        rig.sheet.SimStep();
        EXPECT_EQ(rig.element->GetNDUserText(), "t" + std::to_string(n));
    }
    rig.sheet.SimStopAll();
    // Stopping puts the default text back.
    EXPECT_EQ(rig.element->GetNDUserText(), "Text");

    // Unwired inputs read high: text 15; empty texts blank the display.
    DisplayComponentsRig<TTDisplay> open("TBTTextDisplay", {});
    EXPECT_EQ(open.element->GetNDUserText(), "Text");
    open.sheet.SimStep();
    EXPECT_EQ(open.element->GetNDUserText(), "");
    // A changed text takes effect at the next step.
    static_cast<TBTTextDisplay&>(*open.comp).SetText(15, "fifteen");
    open.sheet.SimStep();
    EXPECT_EQ(open.element->GetNDUserText(), "fifteen");
}

TEST_F(DisplayComponentsTest, TextDisplayStreamAndDialog)
{
    RegisterCoreClasses();
    RegisterSwitchDisplayClasses();
    auto obj = CreateObjectByName("TBTTextDisplay");
    auto& td = static_cast<TBTTextDisplay&>(*obj);
    // The 70 characters are cut to 50 when set, as the size check below shows.
    td.SetText(3, std::string(70, 'x'));
    td.SetText(4, "Grüße");
    EXPECT_EQ(td.Texts[3].size(), 50u);
    TStream st;
    TWriter w(st);
    td.SaveToStream(w);
    auto bytes = st.bytes();
    // Damage the length byte of text 0: it stays inside its 51 bytes.
    const size_t at = bytes.size() - 16 * 51;
    bytes[at] = 255;
    auto back = CreateObjectByName("TBTTextDisplay");
    TStream in(bytes, false);
    TReader r(in);
    // A version 46 read must consume exactly the saved bytes: the damaged length does not make it
    // read past slot 0, and text 0 comes back at the 50-character limit.
    back->LoadFromStream(r, 46);
    EXPECT_EQ(in.remaining(), 0u);
    auto& tb = static_cast<TBTTextDisplay&>(*back);
    EXPECT_EQ(tb.Texts[3], std::string(50, 'x'));
    // The non-ASCII text survives the round trip unchanged.
    EXPECT_EQ(tb.Texts[4], "Grüße");
    EXPECT_EQ(tb.Texts[0].size(), 50u);

    // The hook ends the dialog at once with result 1, as if accepted, and EditProperties passes
    // that result on.
    DialogHooks().RunModal = [](QDialog& d) { d.done(1); return 1; };
    EXPECT_EQ(td.EditProperties(), 1);
    // Cleared so the hook does not carry into later tests.
    DialogHooks().RunModal = nullptr;
    // Accepting without edits leaves the texts as they were.
    EXPECT_EQ(td.Texts[4], "Grüße");
}

TEST_F(DisplayComponentsTest, NumericSymbolFollowsTheShownText)
{
    DisplayComponentsRig<TNumDisplay> rig("TBTNumDisplay", {0});
    auto& nd = static_cast<TBTNumDisplay&>(*rig.comp);
    rig.sources[0]->Value = 12.5;
    rig.sheet.SimStep();
    // A 2000 by 2000 image leaves room for the component drawn at (1000, 1000).
    QImage img(2000, 2000, QImage::Format_RGB32);
    QPainter p(&img);
    TCanvas canvas(&p);
    // Running is raised for the pin-state drawing and lowered again before every object is
    // painted; that last pass has no expectations and only has to complete.
    Program().Running = true;
    nd.DrawPinStates(canvas);
    // The symbol draws the same number text the element shows.
    EXPECT_EQ(nd.DrawnText, rig.element->NumberText());
    const std::string before = nd.DrawnText;
    rig.sheet.SimStep();   // same value: nothing to redraw
    EXPECT_FALSE(nd.SymbolStateChanged());
    Program().Running = false;
    for (auto& o : rig.sheet.Objects)
        o->Paint(canvas);
}

TEST_F(DisplayComponentsTest, StringDisplay)
{
    // The string display shows "$String" until a value arrives, the input's text once stepped, and
    // "$String" again after stop.
    DisplayComponentsRig<TTDisplay> rig("TBTStrDisplay", {0});
    EXPECT_EQ(rig.element->GetNDUserText(), "$String");
    rig.sources[0]->Value = 3;
    rig.sheet.SimStep();
    EXPECT_EQ(rig.element->GetNDUserText(), rig.comp->InputText(0));
    rig.sheet.SimStopAll();
    EXPECT_EQ(rig.element->GetNDUserText(), "$String");
}

} // namespace
