// The panel side of project files: elements of components are created and
// linked while the sheet is read, macro panels nest, and a whole project
// saves to the same bytes after loading.
#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "panel/base/PanelGlobals.h"
#include "panel/base/PanelTestParts.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <QTabBar>
#include <algorithm>
#include <gtest/gtest.h>

namespace vk {
namespace {

class PanelProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCoreClasses();
        RegisterPanelElementClasses();
        test::RegisterTestPanelClasses();
        SetUiLanguage(0);
    }
};

TIOBauteil& AddLampComponent(TFrontplatte& win, TPlatine& sheet, int panel)
{
    auto& c = static_cast<TIOBauteil&>(sheet.AddObject(CreateObjectByName("TTestLampBT")));
    TFP_Element* e = win.CreateComponentElement(c, *win.DesignerOf(sheet));
    e->SetFrontplattenNR(panel);
    e->setGeometry(20 + 40 * panel, 30, 40, 25);
    return c;
}

// What the project writer puts after the header: the circuit, the designer
// section and the window section.
std::vector<uint8_t> SaveProject(TFrontplatte& win, TPlatine& sheet)
{
    TStream s(true);
    TWriter w(s);
    win.RootDesign()->RenumberElements();
    sheet.SaveObjects(w, false);
    win.RootDesign()->WriteDesign(w);
    win.WriteProjectSection(w);
    return s.bytes();
}

void LoadProject(TFrontplatte& win, TPlatine& sheet, const std::vector<uint8_t>& bytes)
{
    TStream s(bytes, true);
    TReader r(s);
    sheet.LoadObjects(r, 46);
    win.RootDesign()->ReadDesign(r, 46);
    win.ReadProjectSection(r, 46);
    win.RootDesign()->RestoreZOrder();
    EXPECT_EQ(s.remaining(), 0u);
}

TEST_F(PanelProjectTest, SaveLoadSaveKeepsEveryByte)
{
    std::vector<uint8_t> first;
    {
        TFrontplatte win;
        TPlatine sheet;
        win.AttachSheet(sheet);
        SetPanelSeam(&win);
        win.NeueFrontplatte1Click();
        win.TabControl1->setTabText(1, "Pumps");
        AddLampComponent(win, sheet, 0);
        AddLampComponent(win, sheet, 1);
        auto& m = static_cast<TMakro&>(sheet.AddObject(CreateObjectByName("TMakro")));
        m.SetName("Valve");
        TPlatine& inner = m.EnsureSheet(sheet);
        TDesign* md = win.EnsureMacroDesign(m, &sheet);
        md->setGeometry(100, 120, 90, 70);
        AddLampComponent(win, inner, 0);
        // The macro's pins follow its (here: no) pin components, as after reading.
        inner.UpdateOwnerMacroPins();
        int x = 200;
        for (const char* cls : {"TBeschriftung", "TFlaeche", "TRahmen", "TLogo", "TSkale"}) {
            TFP_Element* e = win.RootDesign()->CreateElement(cls);
            e->move(x, 10);
            x += 30;
        }
        md->CreateElement("TBeschriftung")->move(3, 4);
        // A macro panel and everything on it lie on one panel.
        md->SetFrontplattenNR(1);
        first = SaveProject(win, sheet);
        sheet.Objects.clear();
    }
    TFrontplatte win;
    TPlatine sheet;
    win.AttachSheet(sheet);
    SetPanelSeam(&win);
    LoadProject(win, sheet, first);
    // Elements are linked both ways and sit on their panels and designers.
    ASSERT_EQ(sheet.Objects.size(), 3u);
    auto* lamp = dynamic_cast<TIOBauteil*>(sheet.Objects[1].get());
    ASSERT_TRUE(lamp && lamp->FrontElement);
    EXPECT_EQ(lamp->FrontElement->OwnerComponent, lamp);
    EXPECT_EQ(lamp->FrontElement->FrontplattenNR, 1);
    EXPECT_EQ(lamp->FrontElement->ElementName, "LMP2");
    auto* m = dynamic_cast<TMakro*>(sheet.Objects[2].get());
    ASSERT_TRUE(m && m->Design);
    EXPECT_EQ(m->Design->geometry(), QRect(100, 120, 90, 70));
    EXPECT_EQ(m->Design->ElementName, "Valve");
    ASSERT_EQ(m->Design->ElementList.size(), 2u);
    auto* innerLamp = dynamic_cast<TIOBauteil*>(m->OwnSheet()->Objects[0].get());
    ASSERT_TRUE(innerLamp && innerLamp->FrontElement);
    EXPECT_EQ(innerLamp->FrontElement->Designer, m->Design);
    EXPECT_EQ(win.TabNames(), (std::vector<std::string>{"Frontplatte 1", "Pumps"}));
    EXPECT_EQ(win.RootDesign()->ElementList.size(), 3u + 5u);

    const std::vector<uint8_t> second = SaveProject(win, sheet);
    EXPECT_EQ(second.size(), first.size());
    const auto diff = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
    EXPECT_TRUE(diff.first == first.end()) << "first difference at byte " << (diff.first - first.begin());

    // Freeing the macro frees its panel; its components forget their elements.
    const size_t before = win.RootDesign()->ElementList.size();
    sheet.DeleteObject(m);
    EXPECT_EQ(win.RootDesign()->ElementList.size(), before - 1);
    sheet.Objects.clear();
}

TEST_F(PanelProjectTest, CopyingAMacroOntoAnotherReplacesItsDecorations)
{
    TFrontplatte win;
    SetPanelSeam(&win);
    TPlatine sheet;
    win.AttachSheet(sheet);
    auto addMacro = [&](const char* name, const char* hint) -> TMakro& {
        auto& m = static_cast<TMakro&>(sheet.AddObject(CreateObjectByName("TMakro")));
        m.SetName(name);
        m.EnsureSheet(sheet);
        TFP_Element* label = win.EnsureMacroDesign(m, &sheet)->CreateElement("TBeschriftung");
        label->Hint = hint;
        return m;
    };
    TMakro& a = addMacro("A", "from A");
    TMakro& b = addMacro("B", "own of B");
    // What the multi-edit of the sheet does for each further selected macro.
    TStream copy(false);
    TWriter w(copy);
    a.SaveToStream(w);
    copy.seek(0);
    TReader r(copy);
    b.LoadFromStream(r, kMemoryCopyVersion);
    ASSERT_TRUE(b.Design);
    std::vector<std::string> hints;
    for (const auto& e : b.Design->ElementList)
        if (TDesign::IsDecoration(*e))
            hints.push_back(e->Hint);
    EXPECT_EQ(hints, std::vector<std::string>{"from A"});
    sheet.Objects.clear();
}

TEST_F(PanelProjectTest, SelectingOnTheSheetSelectsThePanelPart)
{
    TFrontplatte win;
    TPlatine sheet;
    win.AttachSheet(sheet);
    SetPanelSeam(&win);
    TIOBauteil& c = AddLampComponent(win, sheet, 0);
    sheet.SelectObject(&c, true);
    EXPECT_TRUE(win.RootDesign()->IsSelected(c.FrontElement));
    sheet.SelectObject(&c, false);
    EXPECT_FALSE(win.RootDesign()->IsSelected(c.FrontElement));
    sheet.RenumberClass("TTestLampBT");
    EXPECT_EQ(c.FrontElement->ElementName, c.Name());
    // Clearing the panel leaves no component pointing at a freed element.
    win.ClearElements();
    EXPECT_TRUE(win.RootDesign()->ElementList.empty());
    EXPECT_EQ(c.FrontElement, nullptr);
    sheet.Objects.clear();
}

TEST_F(PanelProjectTest, ElementOfAComponentFromAHandBuiltStream)
{
    TFrontplatte win;
    TPlatine sheet;
    win.AttachSheet(sheet);
    SetPanelSeam(&win);
    // One component, its element Boolean, place and record.
    auto build = [&](bool withElement, const char* elementClassOverride) {
        TStream s;
        TWriter w(s);
        w.WriteInteger(1);
        w.WriteString("TTestLampBT");
        auto c = CreateObjectByName("TTestLampBT");
        c->SaveToStream(w);
        w.WriteBoolean(withElement);
        if (withElement) {
            w.WriteInteger(7);
            w.WriteInteger(9);
            test::TTestLamp e;
            e.resize(33, 22);
            e.SetFrontplattenNR(0);
            e.WriteData(w);
        }
        (void)elementClassOverride;
        return s;
    };
    {
        TStream s = build(true, nullptr);
        s.seek(0);
        TReader r(s);
        sheet.LoadObjects(r, 46);
        EXPECT_EQ(s.remaining(), 0u);
        auto& c = static_cast<TIOBauteil&>(*sheet.Objects.back());
        ASSERT_TRUE(c.FrontElement);
        EXPECT_EQ(c.FrontElement->ClassName(), "TTestLamp");
        EXPECT_EQ(c.FrontElement->geometry(), QRect(7, 9, 33, 22));
        EXPECT_EQ(c.FrontElement->OwnerComponent, &c);
        EXPECT_EQ(c.FrontElement->Designer, win.RootDesign());
        // Writing goes through the owner and gives the same element bytes.
        TStream out;
        TWriter w(out);
        sheet.SaveObjects(w, false);
        EXPECT_EQ(out.bytes(), s.bytes());
    }
    {
        TStream s = build(false, nullptr);
        s.seek(0);
        TReader r(s);
        sheet.LoadObjects(r, 46);
        // No element data (a palette part): the element is made fresh all the same.
        auto& c = static_cast<TIOBauteil&>(*sheet.Objects.back());
        ASSERT_NE(c.FrontElement, nullptr);
        EXPECT_EQ(c.FrontElement->ClassName(), "TTestLamp");
        EXPECT_EQ(c.FrontElement->OwnerComponent, &c);
    }
    {
        // A component without an element class cannot carry element data.
        TStream s;
        TWriter w(s);
        w.WriteInteger(1);
        w.WriteString("TIOBauteil");
        CreateObjectByName("TIOBauteil")->SaveToStream(w);
        w.WriteBoolean(true);
        w.WriteInteger(0);
        s.seek(0);
        TReader r(s);
        EXPECT_THROW(sheet.LoadObjects(r, 46), StreamError);
    }
    {
        // A damaged element record fails with the stream's error.
        TStream s = build(true, nullptr);
        s.bytes().resize(s.size() - 4);
        s.seek(0);
        TReader r(s);
        EXPECT_THROW(sheet.LoadObjects(r, 46), StreamError);
    }
    sheet.Objects.clear();
}

} // namespace
} // namespace vk
