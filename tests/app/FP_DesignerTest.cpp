// The front-panel designer: selection, moves, alignment, stacking, panels,
// the designer section and the forwarded state operations.
#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "panel/base/PanelGlobals.h"
#include "panel/base/Sizer.h"
#include "panel/base/PanelTestParts.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "support/TempDir.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <gtest/gtest.h>

namespace vk {
namespace {

using FP_DesignerBytes = std::vector<uint8_t>;

// Each test gets a new front-panel window whose root designer is 400x300 with a grid step of 16
// and UI language 1; the message box handler records every request and answers with answer, IDYES
// unless a test changes it.
class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::RegisterTestPanelClasses();
        RegisterPanelElementClasses();
        SetUiLanguage(1);
        win = std::make_unique<TFrontplatte>();
        SetPanelSeam(&win->Binding());
        d = win->RootDesign();
        // The 400x300 size sets the borders that the move tests run into.
        d->resize(400, 300);
        PanelGlobals().GridStep = 16;
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r);
            return answer;
        });
    }
    // The handler is cleared before the window is destroyed, then the language goes back to 0.
    void TearDown() override
    {
        SetMessageBoxHandler({});
        win.reset();
        SetUiLanguage(0);
    }
    // Elements are added in call order, and that order is the index Select, Unselect and ElementAt
    // use.
    TFP_Element* Add(const char* cls, int x, int y, int w, int h)
    {
        TFP_Element* e = d->CreateElement(cls);
        e->setGeometry(x, y, w, h);
        return e;
    }
    // An element's place on the designer, selected or not.
    QPoint PlaceOf(TFP_Element* e)
    {
        // A selected element sits inside its sizer at (6,6), so its designer place is the sizer
        // position plus 6; a sizer at (44,34) gives (50,40).
        if (TSizer* s = d->SizerOf(e))
            return s->pos() + QPoint(6, 6);
        return e->pos();
    }

    std::unique_ptr<TFrontplatte> win;
    TDesign* d = nullptr;
    std::vector<MessageRequest> boxes;
    int answer = IDYES;
};

TEST_F(DesignerTest, CreatedElementsGetIdsPanelAndEditingState)
{
    // After a new panel is made, created elements get panel number 1, the one now shown.
    win->NeueFrontplatte1Click();
    TFP_Element* a = d->CreateElement("TTestLamp");
    TFP_Element* b = d->CreateElement("TBeschriftung");
    ASSERT_TRUE(a && b);
    // Ids count up from 1 in creation order.
    EXPECT_EQ(a->ElementId, 1);
    EXPECT_EQ(b->ElementId, 2);
    EXPECT_EQ(a->FrontplattenNR, 1);
    // New elements are in editing mode and disabled as widgets, so Qt sends them no input while
    // they are designed.
    EXPECT_TRUE(a->userEdit);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->Designer, d);
    // An unregistered class name yields null rather than an element.
    EXPECT_EQ(d->CreateElement("TNoSuchThing"), nullptr);
    EXPECT_TRUE(TDesign::IsDecoration(*b));
    EXPECT_FALSE(TDesign::IsDecoration(*a));
    // Path and extension are dropped and the rest is upper-cased, spaces kept.
    EXPECT_EQ(TDesign::ProjectBaseName("C:\\Data\\my plant.prj"), "MY PLANT");
}

TEST_F(DesignerTest, SelectionFrameSurroundsTheElement)
{
    TFP_Element* e = Add("TTestLamp", 50, 40, 30, 20);
    d->Select(0);
    TSizer* s = d->SizerOf(e);
    ASSERT_TRUE(s);
    // The frame is 6 pixels larger on each side: (50-6, 40-6, 30+12, 20+12) = (44, 34, 42, 32).
    EXPECT_EQ(s->geometry(), QRect(44, 34, 42, 32));
    // Selecting reparents the element into its sizer at (6,6); Unselect(-1) puts it back on the
    // designer at its old place.
    EXPECT_EQ(e->parentWidget(), s);
    EXPECT_EQ(e->pos(), QPoint(6, 6));
    EXPECT_TRUE(s->Sizeable());
    d->Select(0); // already selected: nothing
    EXPECT_EQ(d->SelectionList.size(), 1u);
    d->Unselect(-1);
    EXPECT_EQ(e->parentWidget(), d);
    EXPECT_EQ(e->pos(), QPoint(50, 40));
}

TEST_F(DesignerTest, ClickWithShiftAddsAndTwoFramesAreNotSizeable)
{
    TFP_Element* a = Add("TTestLamp", 10, 10, 30, 20);
    TFP_Element* b = Add("TTestLamp", 100, 10, 30, 20);
    d->ClickAt({15, 15}, false);
    d->ClickAt({105, 15}, true);
    ASSERT_EQ(d->SelectionList.size(), 2u);
    // With two elements selected neither frame offers resizing.
    EXPECT_FALSE(d->SizerOf(a)->Sizeable());
    EXPECT_FALSE(d->SizerOf(b)->Sizeable());
    // A plain click on an already selected element drops the others.
    d->ClickAt({15, 15}, false);
    ASSERT_EQ(d->SelectionList.size(), 1u);
    EXPECT_TRUE(d->IsSelected(a));
    // Both edges count as inside; empty ground drops the selection.
    d->Unselect(-1);
    // (40,30) is the bottom-right corner of a at (10,10,30,20) and still hits index 0.
    EXPECT_EQ(d->ElementAt({40, 30}), 0);
    d->ClickAt({300, 200}, false);
    EXPECT_TRUE(d->SelectionList.empty());
}

TEST_F(DesignerTest, RubberBandNeedsAnOverlapOfOnePixel)
{
    Add("TTestLamp", 10, 10, 30, 20); // right edge 40
    Add("TTestLamp", 100, 10, 30, 20);
    // The band from x 40 to 90 only touches a's right edge at 40 and stops before b at 100, so
    // neither is selected.
    d->SelectInRect({40, 0, 90, 100});
    EXPECT_TRUE(d->SelectionList.empty());
    d->SelectInRect({101, 100, 39, 0}); // corners in any order
    // From x 39 to 101 the band overlaps a by one pixel (39-40) and b by one (100-101).
    EXPECT_EQ(d->SelectionList.size(), 2u);
}

TEST_F(DesignerTest, MovesAreClampedAtTheBorders)
{
    TFP_Element* e = Add("TTestLamp", 10, 50, 30, 20);
    d->Select(0);
    // 10 - 30 would give -20; the place is clamped to 0.
    d->MoveSelection(-30, 0);
    EXPECT_EQ(PlaceOf(e), QPoint(0, 50));
    // Any move marks the transparency as due.
    EXPECT_TRUE(d->TransparencyDue);
    // 50 - 80 is clamped to the top border, 0.
    d->MoveSelection(0, -80);
    EXPECT_EQ(PlaceOf(e), QPoint(0, 0));
    // Past the right border the horizontal part of the move is dropped.
    d->MoveSelection(380, 16);
    // x 0 + 380 plus the width 30 ends at 410, past 400, so x stays 0 while the vertical 16 is
    // applied.
    EXPECT_EQ(PlaceOf(e), QPoint(0, 16));
    // 370 + 30 ends exactly at 400, which still fits.
    d->MoveSelection(370, 0);
    EXPECT_EQ(PlaceOf(e), QPoint(370, 16));
}

// One alignment case: the mode, the element's geometry and the place expected after snapping.
struct SnapCase {
    int mode, left, top, width, height;
    QPoint want;
};

TEST_F(DesignerTest, AligningOneElementSnapsToTheGrid)
{
    const SnapCase cases[] = {
        {0, 23, 5, 30, 20, {16, 5}},   // 23/16 -> 1
        {0, 24, 5, 30, 20, {32, 5}},   // 24/16 = 1.5 -> 2 (ties to even)
        {0, 40, 5, 30, 20, {32, 5}},   // 2.5 -> 2
        {1, 23, 5, 30, 20, {18, 5}},   // right edge 53 -> 48
        {2, 5, 23, 30, 20, {5, 16}},
        {3, 5, 23, 30, 21, {5, 27}},   // bottom 44 -> 48
        {4, 23, 5, 30, 20, {17, 5}},   // centre 38 -> 32, minus 15
        {5, 5, 23, 30, 21, {5, 22}},   // centre 33.5 -> 32, minus N(10.5) = 10
    };
    // Each case uses a new element and removes it afterwards, so earlier cases never join the
    // selection.
    for (const auto& c : cases) {
        TFP_Element* e = Add("TTestLamp", c.left, c.top, c.width, c.height);
        d->Select(d->IndexOfElement(e));
        d->AlignSelection(c.mode);
        EXPECT_EQ(PlaceOf(e), c.want) << "mode " << c.mode << " left " << c.left;
        // Aligning a single element keeps it selected, unlike aligning several.
        EXPECT_TRUE(d->IsSelected(e));
        d->Unselect(-1);
        d->RemoveElement(e);
    }
    // Without snapping a single element stays.
    PanelGlobals().GridStep = 1;
    TFP_Element* e = Add("TTestLamp", 23, 5, 30, 20);
    d->Select(d->IndexOfElement(e));
    d->AlignSelection(0);
    EXPECT_EQ(PlaceOf(e), QPoint(23, 5));
}

TEST_F(DesignerTest, AligningSeveralUsesTheLastSelected)
{
    TFP_Element* a = Add("TTestLamp", 10, 10, 30, 20);
    TFP_Element* b = Add("TTestLamp", 70, 50, 40, 20);
    TFP_Element* c = Add("TTestLamp", 130, 90, 20, 20);
    // The selection order is a, c, b, so b is the reference and mode 0 moves every left edge to
    // b's 70.
    d->Select(0);
    d->Select(2);
    d->Select(1);
    d->AlignSelection(0);
    // Aligning several drops the selection, so pos() already gives the designer place.
    EXPECT_TRUE(d->SelectionList.empty());
    EXPECT_EQ(a->pos(), QPoint(70, 10));
    EXPECT_EQ(b->pos(), QPoint(70, 50));
    EXPECT_EQ(c->pos(), QPoint(70, 90));
    d->Select(0);
    d->Select(1);
    // b's centre is 70 + 40/2 = 90; a is 30 wide, so its left edge becomes 90 - 15 = 75.
    d->AlignSelection(4); // centre of b: 70 + 20
    EXPECT_EQ(a->pos().x(), 90 - 15);
}

TEST_F(DesignerTest, StackingMovesTheSelectionAndRenumbers)
{
    TFP_Element* a = Add("TTestLamp", 10, 10, 30, 20);
    TFP_Element* b = Add("TTestLamp", 20, 10, 30, 20);
    TFP_Element* c = Add("TTestLamp", 30, 10, 30, 20);
    TFP_Element* e4 = Add("TTestLamp", 40, 10, 30, 20);
    d->Select(2);
    d->Select(0);
    // The selected elements go to the end of the list in list order, and ids are renumbered by
    // position: b 1, e4 2, a 3, c 4.
    d->BringSelectionToFront();
    auto order = [&] {
        std::vector<TFP_Element*> v;
        for (auto& e : d->ElementList)
            v.push_back(e.get());
        return v;
    };
    EXPECT_EQ(order(), (std::vector<TFP_Element*>{b, e4, a, c}));
    EXPECT_EQ(a->ElementId, 3);
    EXPECT_EQ(c->ElementId, 4);
    // a and c are still selected and move to the front: a, c, b, e4, which gives b the id 3.
    d->SendSelectionToBack();
    EXPECT_EQ(order(), (std::vector<TFP_Element*>{a, c, b, e4}));
    EXPECT_EQ(b->ElementId, 3);
    // The drawing order follows the ids.
    d->Unselect(-1);
    // With the smallest id, b moves to the front when the list is restored in id order.
    b->ElementId = 0;
    d->RestoreZOrder();
    EXPECT_EQ(d->ElementList.front().get(), b);
}

TEST_F(DesignerTest, WritingASelectedElementStoresItsTruePlace)
{
    TFP_Element* e = Add("TTestLamp", 50, 40, 30, 20);
    d->Select(0);
    TStream s;
    TWriter w(s);
    // WriteElement writes the designer place (50,40), not the (6,6) inside the sizer, and then the
    // element's data, as the hand-built stream u shows.
    d->WriteElement(*e, w);
    TStream u;
    TWriter wu(u);
    wu.WriteInteger(50);
    wu.WriteInteger(40);
    e->WriteData(wu);
    EXPECT_EQ(s.bytes(), u.bytes());
    // Writing leaves the selection frame where it was.
    EXPECT_EQ(d->SizerOf(e)->geometry(), QRect(44, 34, 42, 32));
}

TEST_F(DesignerTest, PopupEnablingFollowsTheSelection)
{
    Add("TTestLamp", 10, 10, 30, 20);
    Add("TBeschriftung", 60, 10, 30, 20);
    // Refreshes the popup and looks up an action by its text; a text that is not found fails the
    // test.
    auto enabled = [&](const QString& text) {
        d->UpdatePopup();
        for (QAction* a : d->Popup()->actions())
            if (a->text() == text)
                return a->isEnabled();
        ADD_FAILURE() << text.toStdString();
        return false;
    };
    // With nothing selected, Properties is enabled while Delete and To front are not.
    EXPECT_TRUE(enabled("Properties..."));
    EXPECT_FALSE(enabled("Delete"));
    EXPECT_FALSE(enabled("To front"));
    d->Select(1);
    // Only the label, a decoration, is selected, so Delete and Duplicate are enabled.
    EXPECT_TRUE(enabled("Delete"));
    EXPECT_TRUE(enabled("Duplicate"));
    d->Select(0);
    // Adding the lamp to the selection disables both again, and Properties too, since two classes
    // are selected.
    EXPECT_FALSE(enabled("Delete"));
    EXPECT_FALSE(enabled("Duplicate"));
    EXPECT_FALSE(enabled("Properties...")); // two classes
    EXPECT_FALSE(enabled("Frame && Background..."));
    EXPECT_TRUE(enabled("To back"));
    // The root designer offers the panel commands.
    d->UpdatePopup();
    // The root designer carries the panel submenu, found by its object name.
    EXPECT_TRUE(d->Popup()->findChild<QMenu*>("FPLSUB"));
}

TEST_F(DesignerTest, PanelCaptionsCountTheTabs)
{
    // The number at the end of the caption stays the same in each language; only the word changes.
    win->NeueFrontplatte1Click();
    EXPECT_EQ(d->GetPanelCaption(), "Front panel 3");
    SetUiLanguage(0);
    EXPECT_EQ(d->GetPanelCaption(), "Frontplatte 3");
    SetUiLanguage(2);
    EXPECT_EQ(d->GetPanelCaption(), "Panneau de contrôle 3");
    SetUiLanguage(1);
}

TEST_F(DesignerTest, MovingTheSelectionToAnotherPanel)
{
    TFP_Element* a = Add("TTestLamp", 10, 10, 30, 20);
    Add("TTestLamp", 60, 10, 30, 20);
    d->Select(0);
    // A second tab is made and shown, and the selected a moves there, while the unselected element
    // is parked in HiddenPanel.
    d->MoveToNewPanel();
    EXPECT_EQ(win->TabNames().size(), 2u);
    EXPECT_EQ(win->TabIndex(), 1);
    EXPECT_EQ(a->FrontplattenNR, 1);
    EXPECT_EQ(a->parentWidget(), d);
    EXPECT_EQ(d->ElementList[1]->parentWidget(), win->HiddenPanel);
    // Parked elements are neither hit nor selected.
    EXPECT_EQ(d->ElementAt({65, 15}), -1);
    // Selecting a parked element is ignored.
    d->Select(1);
    EXPECT_TRUE(d->SelectionList.empty());
    d->Select(0);
    // a goes back to panel 0, and that tab is shown again.
    d->MoveToPanel(0);
    EXPECT_EQ(a->FrontplattenNR, 0);
    EXPECT_EQ(win->TabIndex(), 0);
    EXPECT_EQ(a->parentWidget(), d);
}

TEST_F(DesignerTest, DeleteAndDuplicateTouchOnlyDecorations)
{
    TFP_Element* lamp = Add("TTestLamp", 10, 10, 30, 20);
    TFP_Element* text = Add("TBeschriftung", 60, 10, 50, 20);
    text->Hint = "copy me";
    d->Select(0);
    d->Select(1);
    // Only the label is copied: the copy sits 4 pixels right and down, keeps its Hint and gets the
    // next id, 3.
    d->DuplicateSelection();
    ASSERT_EQ(d->ElementList.size(), 3u);
    TFP_Element* copy = d->ElementList[2].get();
    EXPECT_EQ(copy->ClassName(), "TBeschriftung");
    EXPECT_EQ(copy->pos(), QPoint(64, 14));
    EXPECT_EQ(copy->Hint, "copy me");
    EXPECT_EQ(copy->ElementId, 3);
    d->Select(0);
    d->Select(1);
    // The list is lamp, label, copy; with lamp and label selected only the label is deleted.
    d->DeleteSelection();
    ASSERT_EQ(d->ElementList.size(), 2u);
    EXPECT_EQ(d->ElementList[0].get(), lamp);
    d->Select(1);
    d->DeleteSelection();
    EXPECT_EQ(d->ElementList.size(), 1u);
}

TEST_F(DesignerTest, CopyingPropertiesKeepsEachElementsPlaceInTheOrder)
{
    TFP_Element* a = Add("TBeschriftung", 10, 10, 30, 20);
    TFP_Element* b = Add("TBeschriftung", 60, 10, 50, 40);
    a->Hint = "shared";
    d->Select(0);
    d->Select(1);
    // The property dialog of the first answers OK.
    DialogHooks().RunModal = [](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        dlg.OKBtn->click();
        return dlg.result();
    };
    // The dialog of the first selected element, a, is confirmed and its Hint reaches b; on the way
    // one message box is shown and answered by the fixture.
    d->EditSelection();
    DialogHooks().RunModal = nullptr;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(b->Hint, "shared");
    // b keeps its own place and id.
    EXPECT_EQ(b->pos(), QPoint(60, 10));
    EXPECT_EQ(b->ElementId, 2);
    EXPECT_TRUE(d->SelectionList.empty());
}

TEST_F(DesignerTest, WebSortRenumbersThePublishedElements)
{
    TFP_Element* a = Add("TTestLamp", 10, 10, 30, 20);
    TFP_Element* b = Add("TTestLamp", 50, 10, 30, 20);
    TFP_Element* c = Add("TTestLamp", 90, 10, 30, 20);
    TFP_Element* hidden = Add("TTestLamp", 130, 10, 30, 20);
    a->WebSort = 1;
    b->WebSort = 2;
    c->WebSort = 3;
    // hidden is not published and starts with WebSort 40.
    hidden->WebPublished = false;
    hidden->WebSort = 40;
    d->Select(2);
    DialogHooks().RunModal = [](QDialog& dlg0) {
        auto& dlg = static_cast<TDefault_Dlg&>(dlg0);
        // Row 3 of the property list is a spin editor; the value 1 set here ends as c's WebSort.
        static_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows[3]->Editor)->Spin->setValue(1);
        dlg.OKBtn->click();
        return dlg.result();
    };
    d->EditSelectionWeb();
    DialogHooks().RunModal = nullptr;
    // The published elements are renumbered 1 to 3 with c first and a, b after it in their old
    // order, while the unpublished one only moves up by one.
    EXPECT_EQ(c->WebSort, 1);
    EXPECT_EQ(a->WebSort, 2);
    EXPECT_EQ(b->WebSort, 3);
    EXPECT_EQ(hidden->WebSort, 41); // moved up, not renumbered
    EXPECT_TRUE(d->SelectionList.empty());
}

TEST_F(DesignerTest, DesignerSectionBytesAndVersions)
{
    Add("TTestLamp", 10, 10, 30, 20);
    TFP_Element* label = Add("TBeschriftung", 60, 10, 50, 20);
    d->WebHead = {"<p>"};
    d->WebSort = 7;
    TStream s(true);
    TWriter w(s);
    d->WriteDesign(w);

    // Count 1, the label's class, place and record, then the panel fields.
    TStream want(true);
    TWriter ww(want);
    // Only decorations are written, so the lamp is left out and the count is 1.
    ww.WriteInteger(1);
    ww.WriteString("TBeschriftung");
    ww.WriteInteger(60);
    ww.WriteInteger(10);
    label->WriteData(ww);
    // Where the decorations end; the bytes after this are the panel fields.
    const size_t decorationsEnd = want.size();
    const uint8_t tail[] = {0x02, 0x00, 0x02, 0x01, 0x02, 0x00, 0x02, 0x00, 0x04, 0xEC, 0xE9, 0xD8, 0x00,
                            0x04, 0xEC, 0xE9, 0xD8, 0x00, 0x09, 0x09, 0x02, 0x07, 0x09, 0x09, 0x02, 0x01,
                            0x06, 0x03, '<',  'p',  '>',  0x02, 0x00};
    // Only the decoration part of the first stream is compared, since its panel fields still hold
    // the default colours.
    EXPECT_EQ(FP_DesignerBytes(s.bytes().begin(), s.bytes().begin() + long(decorationsEnd)), want.bytes());
    // Both colours get the same value so that the second write ends with tail.
    d->HintergrundFarbe = 0xD8E9EC;
    d->Color = 0xD8E9EC;
    TStream s2(true);
    TWriter w2(s2);
    d->WriteDesign(w2);
    EXPECT_EQ(FP_DesignerBytes(s2.bytes().begin() + long(decorationsEnd), s2.bytes().end()), FP_DesignerBytes(std::begin(tail), std::end(tail)));

    // Read back into a fresh window: the decoration is added, the panel
    // fields restored.
    TFrontplatte other;
    TDesign* od = other.RootDesign();
    s2.seek(0);
    TReader r(s2);
    // Version 46 reads the whole section and leaves nothing behind.
    od->ReadDesign(r, 46);
    EXPECT_EQ(s2.remaining(), 0u);
    ASSERT_EQ(od->ElementList.size(), 1u);
    EXPECT_EQ(od->ElementList[0]->pos(), QPoint(60, 10));
    EXPECT_EQ(od->WebSort, 7);
    EXPECT_EQ(od->WebHead, (TStringList{"<p>"}));

    // A version-39 section holds only the decorations.
    TStream v39(true);
    TWriter w39(v39);
    // A decoration count of zero and nothing after it.
    w39.WriteInteger(0);
    v39.seek(0);
    TReader r39(v39);
    // After the version-39 read WebSort equals this ElementId of 5 rather than the earlier 7, so
    // for that version WebSort is taken from ElementId.
    od->ElementId = 5;
    od->ReadDesign(r39, 39);
    EXPECT_EQ(v39.remaining(), 0u);
    EXPECT_EQ(od->WebSort, 5);
}

TEST_F(DesignerTest, DamagedDesignerSectionEndsTheRead)
{
    TStream s(true);
    TWriter w(s);
    // The count says 2, but the second class is unknown: the read throws StreamError after the
    // first decoration was added.
    w.WriteInteger(2);
    w.WriteString("TBeschriftung");
    w.WriteInteger(1);
    w.WriteInteger(2);
    Add("TBeschriftung", 0, 0, 10, 10)->WriteData(w);
    w.WriteString("TUnknownDecoration");
    TFrontplatte other;
    s.seek(0);
    TReader r(s);
    EXPECT_THROW(other.RootDesign()->ReadDesign(r, 46), StreamError);
    EXPECT_EQ(other.RootDesign()->ElementList.size(), 1u);

    // The count says 1, but the stream ends after the x value; the read throws and adds nothing,
    // so the list stays at 1.
    TStream cut(true);
    TWriter wc(cut);
    wc.WriteInteger(1);
    wc.WriteString("TBeschriftung");
    wc.WriteInteger(1);
    cut.seek(0);
    TReader rc(cut);
    EXPECT_THROW(other.RootDesign()->ReadDesign(rc, 46), StreamError);
    EXPECT_EQ(other.RootDesign()->ElementList.size(), 1u);
}

TEST_F(DesignerTest, StateAndNamesGoThroughNestedDesigners)
{
    auto* lamp = static_cast<test::TTestLamp*>(d->CreateElement("TTestLamp"));
    lamp->ElementName = "LMP1";
    auto* macro = static_cast<TDesign*>(d->CreateElement("TDesign"));
    macro->ElementName = "MAK";
    auto* inner = static_cast<test::TTestLamp*>(macro->CreateElement("TTestLamp"));
    inner->ElementName = "LMP2";
    lamp->State = 1;
    inner->State = 2;
    test::TempDir dir;
    TIniFile ini(dir.file("s.ini"));
    // Each state goes into a section named from the prefix, the window title and the path of
    // element names through nested designers.
    d->SaveState(ini, "MainModul");
    const std::string root = "MainModul." + win->Opt.Title;
    EXPECT_EQ(ini.ReadInteger(root + ".LMP1", "State", 0), 1);
    EXPECT_EQ(ini.ReadInteger(root + ".MAK.LMP2", "State", 0), 2);
    EXPECT_TRUE(d->IsNamed("MainModul", root + ".MAK.LMP2"));
    EXPECT_EQ(inner->FullName, root + ".MAK.LMP2");
    EXPECT_FALSE(d->IsNamed("MainModul", root + ".LMP2"));
    lamp->State = inner->State = 0;
    // With true the load returns true but leaves inner at 0; with false the saved states come
    // back.
    EXPECT_TRUE(d->LoadState(ini, "MainModul", true));
    EXPECT_EQ(inner->State, 0);
    EXPECT_TRUE(d->LoadState(ini, "MainModul", false));
    EXPECT_EQ(inner->State, 2);
    ini.EraseSection(root + ".LMP1");
    // Once LMP1's section is erased the load returns false.
    EXPECT_FALSE(d->LoadState(ini, "MainModul", false));
    EXPECT_EQ(inner->State, 2); // asked all the same
    // Nested designers hold only designers: hidden.
    EXPECT_FALSE(d->HasOnlyDesigners());
    auto* empty = static_cast<TDesign*>(d->CreateElement("TDesign"));
    static_cast<TDesign*>(empty->CreateElement("TDesign"));
    EXPECT_TRUE(empty->HasOnlyDesigners());
    // Both lamps, the nested one too, are reset to state 0.
    d->ApplyDefaultState();
    EXPECT_EQ(inner->State, 0);
    EXPECT_EQ(lamp->State, 0);
}

TEST_F(DesignerTest, GridOffsetContinuesAcrossNestedDesigners)
{
    auto* macro = static_cast<TDesign*>(d->CreateElement("TDesign"));
    macro->setGeometry(37, 20, 100, 100);
    TFP_Element* e = macro->CreateElement("TTestLamp");
    e->setGeometry(5, 18, 10, 10);
    d->move(0, 0);
    // With step 16 the macro at (37,20) is off the grid by 37 mod 16 = 5 and 20 mod 16 = 4; e at
    // (5,18) adds 5 and 2 to the macro's offset.
    EXPECT_EQ(TDesign::GridOffset(macro), (TPoint{-5, -4}));
    EXPECT_EQ(TDesign::GridOffset(e), (TPoint{-5 - 5, -2 - 4}));
    // A step of 0 turns the offset off.
    PanelGlobals().GridStep = 0;
    EXPECT_EQ(TDesign::GridOffset(e), (TPoint{0, 0}));
}

TEST_F(DesignerTest, ElementsBoundsOfAMacroPanel)
{
    auto* macro = static_cast<TDesign*>(d->CreateElement("TDesign"));
    // A macro panel without elements gives an empty rectangle.
    EXPECT_EQ(macro->ElementsBounds(), (TRect{}));
    macro->CreateElement("TTestLamp")->setGeometry(10, 20, 30, 40);
    macro->CreateElement("TTestLamp")->setGeometry(50, 5, 10, 10);
    macro->Select(0);
    // The rectangle runs from left 10 and top 5 to right 60 (50 + 10) and bottom 60 (20 + 40); the
    // selected element counts at its true place, and the call drops the selection.
    EXPECT_EQ(macro->ElementsBounds(), (TRect{10, 5, 60, 60}));
    EXPECT_TRUE(macro->SelectionList.empty());
}

} // namespace
} // namespace vk
