/*
 * Exercises how a sheet (TPlatine) writes its objects to a byte stream and reads them back:
 * copying a selection to the shared clipboard stream, saving and loading whole files with their
 * print trailer, and pasting into another sheet. The fixture registers the test classes and
 * empties the clipboard stream before every test, so tests cannot see each other's copies.
 * buildPair gives a two-gate sheet with one joining wire. kPairClipboard is the exact byte image
 * that copying that pair produces, and it is reused as input to load, to cut short and to patch.
 * Later tests cover renumbering after a delete, editing a selection, read errors and sheet names.
 */
#include "SheetTestParts.h"

#include "core/Segment.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vktest;

namespace {

class ObjectStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration comes first because reading a stream finds each class by its name; the
        // unknown-class test depends on only the test classes being known.
        RegisterTestClasses();
        SharedClipboardStream().clear();
    }

    // Two gates and the wire from the first one's output to the second one's
    // first input: (240,160)-(360,160).
    void buildPair(TPlatine& sheet)
    {
        // The gates are kept as members so tests can check their pins after buildPair returns.
        a = &Add<TTestGate>(sheet, 100, 100);
        b = &Add<TTestGate>(sheet, 400, 120);
        sheet.SelectAll(false);
        // The wire's end points lie on a's output stub and b's first input stub, which is what the
        // copy test sees as both pins Connected.
        sheet.AddWire({240, 160}, {360, 160});
    }

    TTestGate* a = nullptr;
    TTestGate* b = nullptr;
};

// Builds one TTestGate record from already encoded X and Y bytes, so the records in kPairClipboard
// and the broken record in the damaged-stream test share a single layout.
Bytes gateRecord(Bytes x, Bytes y)
{
    // Reserved, X, Y, 2 inputs, 1 output, not mirrored, 3 inversions,
    // not adjustable at run time, label; then the element Boolean.
    return Cat({Str("TTestGate"), B({0x02, 0x00}), x, y, B({0x02, 0x02, 0x02, 0x01, 0x08, 0x08, 0x08, 0x08, 0x08}),
                Str("Gate"), B({0x08})});
}

// Both gate records are followed by a single TSegment record for the joining wire; no stub records
// appear, because copying leaves stubs out.
const Bytes kPairClipboard = Cat({
    B({0x02, 0x03}),
    gateRecord(B({0x02, 0x64}), B({0x02, 0x64})),
    gateRecord(B({0x03, 0x90, 0x01}), B({0x02, 0x78})),
    Str("TSegment"), B({0x02, 0x00, 0x03, 0xF0, 0x00, 0x03, 0xA0, 0x00, 0x03, 0x68, 0x01, 0x03, 0xA0, 0x00, 0x08, 0x08}),
});

} // namespace

// With everything selected, copying writes only the gates and the wire and leaves the clipboard
// stream rewound to 0, so a paste reads from the start. OnSelectionChanged fires exactly once.
TEST_F(ObjectStream, CopyWritesComponentsAndWireButNoStubs)
{
    TPlatine sheet;
    buildPair(sheet);
    // Connected pins show that the wire really joins the gates before it is copied.
    EXPECT_TRUE(a->Out(0).Connected);
    EXPECT_TRUE(b->In(0).Connected);
    sheet.SelectAll(true);
    int selectionChanged = 0;
    sheet.OnSelectionChanged = [&](TPlatine&) { ++selectionChanged; };
    sheet.CopySelection();
    EXPECT_EQ(SharedClipboardStream().bytes(), kPairClipboard);
    EXPECT_EQ(SharedClipboardStream().position(), 0u);
    EXPECT_EQ(selectionChanged, 1);
    EXPECT_TRUE(sheet.CanPaste());
}

// With the trailer flag, Save appends DefaultTrailer after the objects; without it, the bytes end
// right after the objects.
TEST_F(ObjectStream, FileStreamEndsWithTheTrailer)
{
    TPlatine empty;
    EXPECT_EQ(Save(empty, true), Cat({B({0x02, 0x00}), DefaultTrailer()}));
    EXPECT_EQ(Save(empty, false), B({0x02, 0x00}));

    TPlatine sheet;
    buildPair(sheet);
    sheet.Print.PrintHeadline = "Kopf";
    sheet.Print.PrintComments = {"eins", "zwei"};
    const Bytes file = Save(sheet, true);
    TPlatine back;
    Load(back, file, true);
    EXPECT_EQ(back.Print.PrintHeadline, "Kopf");
    EXPECT_EQ(back.Print.PrintComments, (std::vector<std::string>{"eins", "zwei"}));
    // Loaded objects come back selected, as ElementBooleanGoesThroughTheOwner checks, so the
    // selection is cleared before saving again and comparing byte for byte.
    back.SelectAll(false);
    back.NormalizeWires();
    EXPECT_EQ(Save(back, true), file);

    // Version 39 and older files have no trailer: the defaults stay.
    TPlatine old;
    // Passing version 39 makes Load skip the trailer, so its bytes are ignored and the print
    // settings keep their defaults, such as zoom position 120.
    Load(old, Cat({B({0x02, 0x00}), DefaultTrailer()}), true, 39);
    EXPECT_TRUE(old.Objects.empty());
    EXPECT_EQ(old.Print.PrintZoomPosition, 120);
    // A headline is set first to show that an old-version load leaves existing print settings
    // untouched rather than resetting them.
    back.Print.PrintHeadline = "x";
    Load(back, Cat({B({0x02, 0x00})}), true, 39);
    EXPECT_EQ(back.Print.PrintHeadline, "x");
}

// Pasting into a sheet that already holds a gate and a lamp continues the gate numbering at 2 and
// 3 and selects only the pasted objects. It also puts the sheet in placing mode (ToolMode 3) and
// passes the area to place to OnPasteStarted.
TEST_F(ObjectStream, PasteGivesNewStubsAndNextNumbers)
{
    TPlatine source;
    buildPair(source);
    source.SelectAll(true);
    source.CopySelection();

    TPlatine sheet;
    TTestGate& existing = Add<TTestGate>(sheet, 1000, 1000);
    Add<TTestLamp>(sheet, 2000, 1000);
    TRect placing;
    sheet.OnPasteStarted = [&](TPlatine&, TRect r) { placing = r; };
    sheet.PasteStream(*sheet.ClipboardStream, kCurrentVersion);

    EXPECT_EQ(sheet.ToolMode, 3);
    EXPECT_EQ(existing.Number, 1);
    auto gates = All<TTestGate>(sheet);
    ASSERT_EQ(gates.size(), 3u);
    EXPECT_EQ(gates[1]->Number, 2);
    EXPECT_EQ(gates[2]->Number, 3);
    EXPECT_EQ(All<TTestLamp>(sheet)[0]->Number, 1);
    // 2 old components with 4 stubs, then 2 gates, the wire and 6 new stubs.
    EXPECT_EQ(sheet.Objects.size(), 2u + 4u + 2u + 1u + 6u);
    // Index 6 is past the two old components and their four stubs, so only the pasted objects are
    // checked.
    for (size_t i = 6; i < sheet.Objects.size(); ++i)
        EXPECT_TRUE(sheet.Objects[i]->Selected) << i;
    EXPECT_FALSE(existing.Selected);
    // Every pasted pin gets a fresh stub, since the stream carried none.
    for (auto* list : {&gates[1]->Inputs, &gates[1]->Outputs})
        for (auto& p : *list)
            ASSERT_NE(p->Stub, nullptr);
    // The pasted gate keeps b's copied position (400,120); its second input's stub starts where it
    // did on the source sheet.
    EXPECT_EQ(static_cast<TSegment*>(gates[2]->In(1).Stub)->Start(), (TPoint{360, 200}));
    EXPECT_EQ(placing, (TRect{32, 92, 568, 248}));

    // A second paste while placing does nothing; an empty stream neither.
    const size_t count = sheet.Objects.size();
    // ToolMode is still 3, so this paste is refused and the object count stays the same.
    sheet.PasteStream(*sheet.ClipboardStream, kCurrentVersion);
    EXPECT_EQ(sheet.Objects.size(), count);
    // Leaving placing mode first makes the empty-stream case the only reason nothing is added.
    sheet.ToolMode = 1;
    TStream empty;
    sheet.PasteStream(empty, kCurrentVersion);
    EXPECT_EQ(sheet.Objects.size(), count);
}

// Deleting the first gate reports only that gate to OnComponentRemoved, renumbers the second gate
// to 1, and renames it to G1 through the panel seam.
TEST_F(ObjectStream, RenumberingAfterDeleteRenamesTheElement)
{
    TPlatine sheet;
    TTestGate& first = Add<TTestGate>(sheet, 0, 0);
    TTestGate& second = Add<TTestGate>(sheet, 400, 0);
    int element = 0;
    // Any non-null address serves here; it is reset at the end so the gate does not keep pointing
    // at a local.
    second.FrontElement = reinterpret_cast<TFP_Element*>(&element);
    TRecordingPanelSeam panel;
    const auto& names = panel.Names;
    std::vector<TIOBauteil*> removed;
    sheet.OnComponentRemoved = [&](TPlatine&, TIOBauteil& c) { removed.push_back(&c); };
    EXPECT_EQ(second.Number, 2);
    sheet.SelectAll(false);
    sheet.SelectObject(&first, true);
    sheet.DeleteSelected();
    EXPECT_EQ(removed, (std::vector<TIOBauteil*>{&first}));
    EXPECT_EQ(second.Number, 1);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), (std::pair<TIOBauteil*, std::string>(&second, "G1")));
    // Both are cleared before the locals they refer to go out of scope.
    second.FrontElement = nullptr;
    sheet.OnComponentRemoved = nullptr;
}

TEST_F(ObjectStream, SelectionWithoutAnyDialogCannotBeEdited)
{
    // Two inverters selected: the right or double click asks whether the
    // selection can be edited; none of them has a dialog.
    TPlatine sheet;
    TTestGate& g1 = Add<TTestGate>(sheet, 0, 0);
    TTestGate& g2 = Add<TTestGate>(sheet, 400, 0);
    g1.HasDialog = g2.HasDialog = false;
    sheet.SelectAll(false);
    sheet.SelectObject(&g1, true);
    EXPECT_FALSE(sheet.CanEditSelection());
    sheet.SelectObject(&g2, true);
    EXPECT_FALSE(sheet.CanEditSelection());
    sheet.EditSelection();   // nothing to edit, nothing happens
}

// CanEditSelection holds for several components of one class and fails once the lamp joins them.
// EditSelection then asks a yes/no question; on Yes, the edited settings go to all selected gates,
// each keeps its position, and its stubs are rebuilt at the new pins.
TEST_F(ObjectStream, CopyingSettingsToSelectedComponentsKeepsPositions)
{
    TPlatine sheet;
    TTestGate& g1 = Add<TTestGate>(sheet, 0, 0);
    TTestGate& g2 = Add<TTestGate>(sheet, 400, 0);
    TTestLamp& lamp = Add<TTestLamp>(sheet, 800, 0);
    TTestGate& g3 = Add<TTestGate>(sheet, 0, 400);
    sheet.SelectAll(true);
    sheet.SelectObject(&lamp, false);
    ASSERT_TRUE(sheet.CanEditSelection());
    sheet.SelectObject(&lamp, true);
    EXPECT_FALSE(sheet.CanEditSelection());   // mixed classes
    sheet.SelectObject(&lamp, false);

    std::string asked;
    // The handler records the caption and text, marks a yes/no question with a question icon, and
    // answers Yes.
    SetMessageBoxHandler([&](const MessageRequest& m) {
        asked = m.caption + ": " + m.text + (m.buttons == MB_YESNO && m.icon == MB_ICONQUESTION ? " (yes/no)" : "");
        return IDYES;
    });
    sheet.EditSelection();
    EXPECT_EQ(asked, "Eigenschaften: Sämtliche Eigenschaften für gewählte Objekte übernehmen? (yes/no)");
    for (TTestGate* g : {&g1, &g2, &g3}) {
        EXPECT_EQ(g->Label, "Edited");
        EXPECT_TRUE(g->In(0).Inverted);
        ASSERT_NE(g->In(0).Stub, nullptr);
        // Stub positions follow each gate's own X and Y, e.g. g2 at (400,0) gives a stub start at
        // (360,40).
        EXPECT_EQ(static_cast<TSegment*>(g->In(0).Stub)->Start(), (TPoint{g->X - 40, g->Y + 40}));
    }
    EXPECT_EQ(g2.X, 400);
    EXPECT_EQ(g3.Y, 400);
    EXPECT_EQ(lamp.Label, "Lamp");
    // 3 × 3 + 1 = 10 segments: the gates' stubs were rebuilt in place, not added on top of the old
    // ones.
    EXPECT_EQ(All<TSegment>(sheet).size(), 3u * 3u + 1u);

    // Answering No copies nothing.
    g2.SetLabel("Own");
    SetMessageBoxHandler([](const MessageRequest&) { return IDNO; });
    sheet.EditSelection();
    // Resetting the handler keeps this lambda, which captures a local, out of later tests.
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(g2.Label, "Own");
}

// Reading stops at the first class name that is not registered. The error names that class and
// gives a stream offset, and the segment read before it stays on the sheet.
TEST_F(ObjectStream, UnknownClassStopsTheReadAndKeepsWhatWasRead)
{
    const Bytes stream = Cat({B({0x02, 0x02}), Str("TSegment"),
                              B({0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x64, 0x02, 0x00, 0x08, 0x08}),
                              Str("TBTFoo"), B({0x02, 0x00})});
    TPlatine sheet;
    try {
        Load(sheet, stream, false);
        // Reaching this line means Load did not throw.
        FAIL() << "no error";
    } catch (const StreamError& e) {
        EXPECT_NE(std::string(e.what()).find("Klasse TBTFoo nicht gefunden"), std::string::npos) << e.what();
        EXPECT_EQ(e.offset(), 24u);
    }
    ASSERT_EQ(sheet.Objects.size(), 1u);
    EXPECT_EQ(static_cast<TSegment*>(sheet.Objects[0].get())->X2, 100);
}

TEST_F(ObjectStream, DamagedStreamsGiveAnErrorNeverAHalfObject)
{
    // Every cut of a good stream fails cleanly, keeping only whole objects.
    for (size_t n = 2; n < kPairClipboard.size(); ++n) {
        SCOPED_TRACE(n);
        TPlatine sheet;
        Bytes cut(kPairClipboard.begin(), kPairClipboard.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(Load(sheet, cut, false), StreamError);
        // Every kept component must have a stub on each input, which shows that no half-read gate
        // stayed.
        for (TIOBauteil* c : All<TIOBauteil>(sheet))
            for (auto& p : c->Inputs)
                EXPECT_NE(p->Stub, nullptr);
        EXPECT_LE(All<TIOBauteil>(sheet).size(), 2u);
    }
    // A count larger than the stream can hold.
    TPlatine sheet;
    try {
        // The declared count cannot fit in the remaining bytes, and the error points at offset 0,
        // before any object.
        Load(sheet, B({0x04, 0xFF, 0xFF, 0xFF, 0x7F, 0x06, 0x00}), false);
        FAIL() << "no error";
    } catch (const StreamError& e) {
        EXPECT_NE(std::string(e.what()).find("object count"), std::string::npos);
        EXPECT_EQ(e.offset(), 0u);
    }
    // An error inside an object names its class.
    TPlatine named;
    Bytes badGate = gateRecord(B({0x02, 0x64}), B({0x06, 0x00}));   // Y is a string
    try {
        Load(named, Cat({B({0x02, 0x01}), badGate}), false);
        FAIL() << "no error";
    } catch (const StreamError& e) {
        EXPECT_EQ(e.className(), "TTestGate");
        EXPECT_EQ(e.offset(), 17u);
    }
    // The broken gate is dropped whole, so nothing stays on the sheet.
    EXPECT_TRUE(named.Objects.empty());
    // One byte or less reads nothing.
    TPlatine tiny;
    EXPECT_NO_THROW(Load(tiny, B({0x02}), false));
    EXPECT_TRUE(tiny.Objects.empty());
}

// Load calls OnComponentRead after each component with the stream version and the reader. Here the
// handler itself reads the element Boolean that follows each gate record, which yields G1-46 and
// G2-46 for the clipboard bytes.
TEST_F(ObjectStream, ElementBooleanGoesThroughTheOwner)
{
    // The owner reads the Boolean (and the element) after each component.
    TPlatine sheet;
    std::vector<std::string> seen;
    sheet.OnComponentRead = [&](TPlatine& s, TIOBauteil& c, int version, TReader& r) {
        seen.push_back(c.Name() + (r.ReadBoolean() ? "+" : "-") + std::to_string(version));
    };
    Load(sheet, kPairClipboard, false);
    EXPECT_EQ(seen, (std::vector<std::string>{"G1-46", "G2-46"}));
    for (auto& o : sheet.Objects)
        EXPECT_TRUE(o->Selected);

    // Without an owner, an element in the stream cannot be read.
    Bytes withElement = kPairClipboard;
    // One byte of the copied image is patched. Without an OnComponentRead handler, the load then
    // throws, and only one component stays.
    withElement[2 + 11 + 2 + 4 + 4 + 4 + 5 + 6] = 0x09;
    TPlatine bare;
    EXPECT_THROW(Load(bare, withElement, false), StreamError);
    EXPECT_EQ(All<TIOBauteil>(bare).size(), 1u);
}

// SetSheetName passes the new name to the component's SetDdeServerPath; the local class records
// each call as name@path.
TEST_F(ObjectStream, SheetNamesReachMacroSheetsAndDdeServers)
{
    TPlatine sheet;
    std::vector<std::string> paths;
    struct TDdeServer : TTestGate {
        std::vector<std::string>* paths = nullptr;
        void SetDdeServerPath(const std::string& p) override { paths->push_back(Name() + "@" + p); }
    };
    auto server = MakeObject<TDdeServer>();
    server->paths = &paths;
    sheet.AddObject(std::move(server));
    // Cleared so that only calls made by SetSheetName are checked.
    paths.clear();
    sheet.SetSheetName("MAIN");
    EXPECT_EQ(paths, (std::vector<std::string>{"G1@MAIN"}));
}
