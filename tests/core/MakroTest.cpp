/*
 * Tests the macro component and its pin components: construction defaults and name limits, how pin
 * components on a macro's own sheet define its inputs and outputs, the forms of the panel record,
 * the stream written for files compared with the clipboard, a full file round trip, designer
 * section hooks, cutting of names and labels from dialogs and files, and the limit on macro
 * nesting. The Macro fixture registers the test classes before each test and has helpers to put a
 * macro on a sheet, add a labelled pin component inside a macro, and list the macro's pins as
 * in:/out: names. emptyMacro builds the expected bytes of a default macro with the SheetTestParts
 * helpers.
 */
#include "SheetTestParts.h"

#include "core/BtPin.h"
#include "core/Makro.h"
#include "core/ProjectHeader.h"
#include "core/PropertyRequest.h"
#include "core/Segment.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vktest;

namespace {

class Macro : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }

    TMakro& addMacro(TPlatine& sheet)
    {
        // AddObject hands back a base reference to the added object; the cast holds because a
        // TMakro was just passed in.
        return static_cast<TMakro&>(sheet.AddObject(MakeObject<TMakro>()));
    }
    TBTPin& addPin(TMakro& m, int y, const std::string& label)
    {
        // The pin component goes on the macro's own sheet; pin order follows that sheet's drawing
        // order, as the BringToFront step shows.
        TBTPin& p = Add<TBTPin>(*m.OwnSheet(), 100, y);
        p.SetPinLabel(label);
        return p;
    }
    static std::vector<std::string> pinNames(const TMakro& m)
    {
        std::vector<std::string> out;
        for (auto& p : m.Inputs)
            out.push_back("in:" + p->Name);
        for (auto& p : m.Outputs)
            out.push_back("out:" + p->Name);
        return out;
    }
};

// An empty macro at (300,300): component record, empty name, panel record,
// its sheet (with a trailer only in files), the empty designer section and
// the element Boolean.
Bytes emptyMacro(bool file)
{
    // The file flag only adds a trailer after the macro's sheet; everything else matches the
    // clipboard form.
    return Cat({Str("TMakro"),
                B({0x02, 0x00, 0x03, 0x2C, 0x01, 0x03, 0x2C, 0x01, 0x02, 0x01, 0x02, 0x01, 0x08, 0x08, 0x08, 0x08}),
                Str("Makro"), Str(""),
                B({0x02, 0xFE, 0x02, 0x00, 0x08, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00}),
                B({0x02, 0x00}), file ? DefaultTrailer() : Bytes{},
                B({0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x08, 0x08,
                   0x02, 0x00, 0x08, 0x08, 0x02, 0x00, 0x02, 0x00}),
                B({0x08})});
}

} // namespace

TEST_F(Macro, ConstructionAndNames)
{
    auto m = CreateObjectByName("TMakro");
    auto& macro = static_cast<TMakro&>(*m);
    EXPECT_EQ(macro.Prefix, "MCR");
    EXPECT_EQ(macro.InputCount, 1);
    EXPECT_EQ(macro.OutputCount, 1);
    EXPECT_EQ(macro.HelpContext, 13010);
    EXPECT_TRUE(macro.HasDialog);
    EXPECT_EQ(macro.GetDefaultName(), "Makro");
    // The default name follows the UI language until SetName stores a name, cut to 10 characters,
    // which then serves as the default name; German is restored at the end of the test.
    SetUiLanguage(LangFrench);
    EXPECT_EQ(macro.GetDefaultName(), "Macro");
    macro.SetName("ABCDEFGHIJKL");
    EXPECT_EQ(macro.MacroName, "ABCDEFGHIJ");
    EXPECT_EQ(macro.GetDefaultName(), "ABCDEFGHIJ");
    macro.Number = 3;
    // For a macro the hint starts with its name where other components show the prefix.
    EXPECT_EQ(macro.GetHintText(), "ABCDEFGHIJ 3\rABCDEFGHIJ");

    auto p = CreateObjectByName("TBTPin");
    auto& pin = static_cast<TBTPin&>(*p);
    EXPECT_EQ(pin.InputCount, 1);
    EXPECT_EQ(pin.OutputCount, 0);
    EXPECT_EQ(pin.In(0).Name, "");
    EXPECT_EQ(pin.Prefix, "Pin");
    EXPECT_EQ(pin.HelpContext, 18520);
    EXPECT_EQ(pin.GetDefaultName(), "Broche macro");
    // Pin labels are cut to 5 characters.
    pin.SetPinLabel("ABCDEFG");
    EXPECT_EQ(pin.PinLabel, "ABCDE");
    SetUiLanguage(LangGerman);
}

TEST_F(Macro, PinComponentsDefineThePinsInDrawingOrder)
{
    TPlatine sheet;
    TMakro& m = addMacro(sheet);
    ASSERT_NE(m.OwnSheet(), nullptr);
    EXPECT_EQ(m.Sheet, m.OwnSheet());
    EXPECT_EQ(m.OwnSheet()->ParentSheet, &sheet);
    TBTPin& p1 = addPin(m, 0, "a");
    addPin(m, 100, "b");
    addPin(m, 200, "c");

    // 3 pin components: 2 inputs and 2 outputs; the last output has none inside.
    EXPECT_EQ(m.PinCount, 4);
    // The pin count is raised to an even number, the first half inputs and the rest outputs: 3 pin
    // components give 2 + 2, 4 stay at 4, 5 give 6; an output with no pin component gets the name
    // A1.
    EXPECT_EQ(pinNames(m), (std::vector<std::string>{"in:a", "in:b", "out:c", "out:A1"}));
    // MacroPin counts from 1 over inputs, then outputs, so 3 is the first output and 5 is past the
    // 4 pins.
    EXPECT_EQ(m.MacroPin(1), &m.In(0));
    EXPECT_EQ(m.MacroPin(3), &m.Out(0));
    EXPECT_EQ(m.MacroPin(5), nullptr);
    // The macro's stubs on the using sheet follow its new pins.
    size_t stubs = 0;
    // Each macro pin has one segment on the using sheet whose OwnerComponent is the macro, so 4
    // pins give 4.
    for (TSegment* s : All<TSegment>(sheet))
        stubs += s->OwnerComponent == &m;
    EXPECT_EQ(stubs, 4u);

    // Bringing the first pin component to the front makes it the last pin.
    m.OwnSheet()->SelectAll(false);
    m.OwnSheet()->SelectObject(&p1, true);
    m.OwnSheet()->BringToFront();
    // After BringToFront p1 is last in drawing order, so its Number becomes 3 and its pin moves
    // from first input to first output.
    EXPECT_EQ(p1.Number, 3);
    EXPECT_EQ(pinNames(m), (std::vector<std::string>{"in:b", "in:c", "out:a", "out:A1"}));

    // A fourth keeps 4 pins, a fifth makes 6; deleting one goes back to 4.
    addPin(m, 300, "d");
    EXPECT_EQ(m.PinCount, 4);
    TBTPin& p5 = addPin(m, 400, "e");
    EXPECT_EQ(m.PinCount, 6);
    m.OwnSheet()->SelectAll(false);
    m.OwnSheet()->SelectObject(&p5, true);
    // Deleting the fifth pin component returns the count to 4.
    m.OwnSheet()->DeleteSelected();
    EXPECT_EQ(m.PinCount, 4);

    // Renaming a pin component renames the macro's pin.
    p1.SetPinLabel("xyz");
    EXPECT_EQ(m.Out(0).Name, "xyz");
}

TEST_F(Macro, PanelRecordForms)
{
    struct Case {
        const char* what;
        Bytes bytes;
        TMacroPanelRecord want;
    };
    // The first value picks the form: -2 is current with a panel number, -1 has none, and in the
    // oldest form that value is Left itself and no element id or flag follows.
    const Case cases[] = {
        {"current form", B({0x02, 0xFE, 0x02, 0x03, 0x09, 0x02, 0x0A, 0x02, 0x14, 0x03, 0xC8, 0x00, 0x02, 0x64, 0x02, 0x02}),
         {-2, 3, true, 10, 20, 200, 100, 2}},
        {"no panel number", B({0x02, 0xFF, 0x02, 0x03, 0x09, 0x02, 0x0A, 0x02, 0x14, 0x03, 0xC8, 0x00, 0x02, 0x64}),
         {-1, 3, true, 10, 20, 200, 100, 0}},
        {"oldest: the first value is Left", B({0x02, 0x25, 0x02, 0x14, 0x03, 0xC8, 0x00, 0x02, 0x64}),
         {0, 0, false, 37, 20, 200, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStream s(c.bytes, false);
        TReader r(s);
        TMacroPanelRecord got = TMacroPanelRecord::Read(r);
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_EQ(got.Form, c.want.Form);
        EXPECT_EQ(got.ElementId, c.want.ElementId);
        EXPECT_EQ(got.BisteTransparent, c.want.BisteTransparent);
        EXPECT_EQ((TRect{got.Left, got.Top, got.Width, got.Height}),
                  (TRect{c.want.Left, c.want.Top, c.want.Width, c.want.Height}));
        EXPECT_EQ(got.FrontplattenNR, c.want.FrontplattenNR);
    }
}

TEST_F(Macro, FileStreamNestsATrailerAndTheClipboardDoesNot)
{
    TPlatine sheet;
    TMakro& m = addMacro(sheet);
    m.SetSelected(true);

    // Saving without the file flag writes no trailer; on a file stream after WriteProjectHeader, a
    // trailer follows the macro's own sheet and another the outer sheet.
    EXPECT_EQ(Save(sheet, false), Cat({B({0x02, 0x01}), emptyMacro(false)}));

    TStream file(true);
    TWriter w(file);
    WriteProjectHeader(w);
    sheet.SaveObjects(w, false);
    EXPECT_EQ(file.bytes(),
              Cat({B({0x02, 0x00, 0x00, 0x2E, 0x00}), B({0x02, 0x01}), emptyMacro(true), DefaultTrailer()}));

    // The clipboard copy has the same bytes as the saving without the file flag.
    sheet.CopySelection();
    EXPECT_EQ(sheet.ClipboardStream->bytes(), Cat({B({0x02, 0x01}), emptyMacro(false)}));
}

TEST_F(Macro, ContentsRoundTripThroughAFile)
{
    TPlatine sheet;
    TMakro& m = addMacro(sheet);
    m.SetName("Regler");
    addPin(m, 0, "in");
    addPin(m, 100, "out");
    m.OwnSheet()->SelectAll(false);
    m.OwnSheet()->AddWire({60, 40}, {60, 140});
    m.PanelRecord = {-2, 1, true, 5, 6, 70, 80, 1};

    TStream file(true);
    TWriter w(file);
    WriteProjectHeader(w);
    sheet.SaveObjects(w, false);
    file.seek(0);

    // panel exists before the load starts, so it records the panel records applied and the
    // captions set while reading.
    TRecordingPanelSeam panel;
    TPlatine back;
    back.Name = "MAIN";
    TReader r(file);
    const int version = ReadProjectHeader(r);
    EXPECT_EQ(version, 46);
    back.LoadObjects(r, version);
    EXPECT_EQ(file.remaining(), 0u);

    auto macros = All<TMakro>(back);
    ASSERT_EQ(macros.size(), 1u);
    TMakro& m2 = *macros[0];
    EXPECT_EQ(m2.MacroName, "Regler");
    EXPECT_EQ(m2.PinCount, 2);
    EXPECT_EQ(pinNames(m2), (std::vector<std::string>{"in:in", "out:out"}));
    ASSERT_NE(m2.OwnSheet(), nullptr);
    // The own sheet is named from the parent name, "_MCR" and the macro number: "MAIN" gives
    // "MAIN_MCR1".
    EXPECT_EQ(m2.OwnSheet()->Name, "MAIN_MCR1");
    EXPECT_EQ(m2.OwnSheet()->ParentSheet, &back);
    EXPECT_EQ(All<TBTPin>(*m2.OwnSheet()).size(), 2u);
    EXPECT_TRUE(All<TBTPin>(*m2.OwnSheet())[0]->In(0).Connected);
    EXPECT_TRUE(panel.AppliedFromFile);
    ASSERT_FALSE(panel.Applied.empty());
    EXPECT_EQ(panel.Applied.back().Width, 70);
    EXPECT_EQ(panel.Applied.back().FrontplattenNR, 1);
    ASSERT_FALSE(panel.Captions.empty());
    // The caption joins "Makro", the number and the macro name.
    EXPECT_EQ(panel.Captions.back(), "Makro 1: Regler");

    // Selections are cleared on every sheet of both trees so the two file saves are compared in
    // the same state.
    back.SelectAll(false);
    m2.OwnSheet()->SelectAll(false);
    m.OwnSheet()->SelectAll(false);
    sheet.SelectAll(false);
    EXPECT_EQ(Save(back, true), Save(sheet, true));
}

TEST_F(Macro, DesignerHooksWriteAndReadTheirSection)
{
    TPlatine sheet;
    addMacro(sheet);
    Bytes bytes;
    {
        TRecordingPanelSeam panel;
        // While panel is alive its Fill hook adds to the panel record and its Section is written
        // as the designer section, which reading hands back to the seam.
        panel.Fill = [](TMacroPanelRecord& r) { r.ElementId = 7; };
        panel.Section = "designer";
        bytes = Save(sheet, false);
        TPlatine back;
        Load(back, bytes, false);
        EXPECT_EQ(panel.ReadSection, "designer");
        EXPECT_EQ(All<TMakro>(back)[0]->PanelRecord.ElementId, 7);
    }

    // Without the designer, decorations in the section cannot be read.
    TPlatine bare;
    // After panel's scope ends the same bytes fail to load, and the target sheet is left with no
    // objects.
    EXPECT_THROW(Load(bare, bytes, false), StreamError);
    EXPECT_TRUE(bare.Objects.empty());
}

TEST_F(Macro, PinLabelIsCutWhenRead)
{
    TPlatine sheet;
    TBTPin& p = Add<TBTPin>(sheet, 0, 0);
    p.PinLabel = "ABCDEFG";   // as an old or foreign file may hold it
    const Bytes bytes = Save(sheet, false);
    TPlatine back;
    Load(back, bytes, false);
    // The stored 7-character label is cut to 5 on reading.
    EXPECT_EQ(All<TBTPin>(back)[0]->PinLabel, "ABCDE");
}

TEST_F(Macro, NameAndLabelDialogsCutAndNotify)
{
    TPlatine sheet;
    TMakro& m = addMacro(sheet);
    TBTPin& pin = addPin(m, 0, "a");
    std::vector<std::string> asked;
    // One hook answers both dialogs with a 14-character text; the macro keeps 10 characters, the
    // pin component 5, and the pin label also becomes the name of the macro's input.
    PropertyDialogHook = [&](TPropRequest& req) {
        asked.push_back(req.caption + "/" + std::to_string(req.helpContext) + "/" + req.rows.at(0).caption + "/" +
                        std::to_string(req.rows.at(0).maxLength));
        *req.rows.at(0).text = "ABCDEFGHIJKLMN";
        return 1;
    };
    int renamed = 0;
    m.OnNameChanged = [&](TMakro&) { ++renamed; };
    EXPECT_EQ(m.EditProperties(), 1);
    EXPECT_EQ(pin.EditProperties(), 1);
    PropertyDialogHook = nullptr;
    EXPECT_EQ(m.MacroName, "ABCDEFGHIJ");
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(pin.PinLabel, "ABCDE");
    EXPECT_EQ(m.In(0).Name, "ABCDE");
    // Each entry is caption, help context, row caption and maximum length, so the limits 10 and 5
    // reach the dialog as the row's maxLength.
    EXPECT_EQ(asked, (std::vector<std::string>{"Makro/13010/Bezeichnung/10", "Pin (Makros)/18520/Bezeichnung/5"}));
}

TEST(MacroNesting, TooDeepAStreamIsRefusedWithoutCrashing)
{
    RegisterTestClasses();
    // Macros inside macros, deeper than a reader accepts.
    TPlatine top;
    TPlatine* sheet = &top;
    // kMaxMacroNesting + 5 levels must make Load throw a StreamError that mentions nesting rather
    // than recurse without limit.
    for (int i = 0; i < kMaxMacroNesting + 5; ++i) {
        auto& m = static_cast<TMakro&>(sheet->AddObject(MakeObject<TMakro>()));
        // Each new macro is placed on the previous macro's own sheet.
        sheet = m.OwnSheet();
    }
    const Bytes bytes = Save(top, false);
    TPlatine target;
    try {
        Load(target, bytes, false);
        ADD_FAILURE() << "accepted";
    } catch (const StreamError& e) {
        EXPECT_NE(std::string(e.what()).find("nested"), std::string::npos) << e.what();
    }
    // a nesting within the limit still reads
    TPlatine ok;
    TPlatine* s2 = &ok;
    for (int i = 0; i < 10; ++i)
        s2 = static_cast<TMakro&>(s2->AddObject(MakeObject<TMakro>())).OwnSheet();
    TPlatine back;
    EXPECT_NO_THROW(Load(back, Save(ok, false), false));
    // Ten levels load, and the target holds only the outermost macro at its top level.
    EXPECT_EQ(back.Objects.size(), 1u);
}
