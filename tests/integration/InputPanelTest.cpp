// Input elements in the program: a numeric input placed from the palette
// feeds a numeric display through a wire while the circuit runs, and the
// settings-file list loads real settings files through the panel window.
#include "EndToEndParts.h"
#include "ProgramFolderTest.h"

#include "panel/controls/BT_NumEingabe.h"
#include "panel/controls/BT_SetListe.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_Setliste.h"
#include "panel/controls/PanelControls.h"
#include "app/PalettePanel.h"
#include "app/RunDriver.h"
#include "core/ClassRegistry.h"
#include "core/ui/Bibo.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>

#include <filesystem>

namespace vk {
namespace {

class InputPanel : public e2e::EndToEnd {
protected:
    // The main window's palette panel, and the part library shown inside it; `Place` reads the
    // library's parts and their heights through these.
    TPalettePanel& Palette() const { return *Main().P_Bibo; }
    TBibo& Bibo() const { return *Palette().Bibo; }

    // Shows the palette library that offers cls and picks that part with
    // the mouse; a click at `where` (sheet units) places it.
    TIOBauteil* Place(const std::string& cls, int category, TPoint where)
    {
        // Every group-menu action whose data equals `category` is triggered, so the library
        // holding that category is the one shown before its parts are searched.
        for (QMenu* m : Palette().GroupMenus)
            for (QAction* a : m->actions())
                if (a->data().isValid() && a->data().toInt() == category)
                    a->trigger();
        // `i` ends on the last part whose class is `cls`; it stays -1 when the shown library has
        // none, and `Place` then gives up.
        int i = -1;
        for (size_t k = 0; k < Bibo().Parts.size(); ++k)
            if (Bibo().Parts[k]->ClassName() == cls)
                i = int(k);
        if (i < 0)
            return nullptr;
        // `PartBottoms` holds each part's lower edge in library units, so a part spans from the
        // previous part's bottom (or 0 for the first) to its own. For example, bottoms 400 and 900
        // put part 1 between 400 and 900, and the click aims at unit 650.
        const int32_t bottom = Bibo().PartBottoms[size_t(i)];
        const int32_t top = i == 0 ? 0 : Bibo().PartBottoms[size_t(i - 1)];
        // The pixel lies 10 to the right of the library's middle, at the part's vertical centre
        // converted from units.
        const QPoint pixel(Bibo().width() / 2 + 10, Bibo().UnitsToPixels((top + bottom) / 2));
        // The library sits in a scroll area, so the point is scrolled into view first; otherwise
        // the press could fall outside the visible part of the list.
        Palette().SB_Bibliothek->ensureVisible(pixel.x(), pixel.y());
        QTest::mousePress(&Bibo(), Qt::LeftButton, {}, pixel);
        QTest::mouseRelease(&Bibo(), Qt::LeftButton, {}, pixel);
        // Picking a part must switch the sheet into placing mode; any other mode means the press
        // hit nothing placeable.
        if (View().ToolMode() != TSheetView::tmPlace)
            return nullptr;
        // The pointer is moved to the spot before the click, as a real mouse would arrive there.
        Move(At(where));
        Click(At(where));
        auto& objects = Main().RootSheet().Objects;
        // The newest component is searched from the end of the sheet's objects. Only the first
        // `TIOBauteil` met is checked: it is returned if its class matches, and otherwise the
        // result is null without looking further back.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (auto* c = dynamic_cast<TIOBauteil*>(it->get()))
                return c->ClassName() == cls ? c : nullptr;
        return nullptr;
    }
};

TEST_F(InputPanel, NumericInputFeedsADisplayInARun)
{
    Launch({});
    Main().resize(1400, 900);
    ShowPoints({TPoint{1000, 1000}, TPoint{4000, 2000}});
    // Each call shows the library for its category number and places the part at the given sheet
    // point.
    TIOBauteil* input = Place("TBTNumEingabe", 1, TPoint{1000, 1000});
    TIOBauteil* display = Place("TBTNumDisplay", 16, TPoint{3000, 1000});
    ASSERT_TRUE(input && display);
    auto* field = dynamic_cast<TNumEingabe*>(input->FrontElement);
    auto* shown = dynamic_cast<TNumDisplay*>(display->FrontElement);
    ASSERT_TRUE(field && shown) << "both got their elements on the panel";

    // A wire from the input's output to the display's input, with the mouse.
    const TBauteilPin& from = input->Out(0);
    const TBauteilPin& to = display->In(0);
    ShowPoints({TPoint{from.X, from.Y}, TPoint{to.X, to.Y}});
    // A click on the output pin starts a wire and puts the view in wiring mode.
    Click(At(from));
    ASSERT_EQ(View().ToolMode(), TSheetView::tmWire);
    // The wire bends at (from.X, to.Y), then ends on the display's input pin.
    Move(At(TPoint{from.X, to.Y}));
    Click(At(TPoint{from.X, to.Y}));
    Click(At(to));
    Click(At(to), Qt::RightButton);
    Click(At(TPoint{to.X + 5000, to.Y + 5000}), Qt::RightButton);

    // Any message box raised while the run starts is answered with OK.
    answer = IDOK;
    Main().Run()->StartRun();
    ASSERT_TRUE(Program().Running);
    // The wire made the input's output pin the driver of the display's input.
    EXPECT_EQ(display->In(0).Driver, &input->Out(0));
    // The comma is typed as the decimal separator; the value only takes effect on Return.
    QTest::keyClicks(field->Edit, "7,5");
    QTest::qWait(50);
    EXPECT_DOUBLE_EQ(shown->GetNDValue(), 0.0) << "typed but not confirmed";
    QTest::keyClick(field->Edit, Qt::Key_Return);
    // The display follows the run asynchronously, so the value is polled for up to 3000 ms rather
    // than read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->GetNDValue() == 7.5; }, 3000)) << shown->GetNDValue();
    EXPECT_EQ(input->Out(0).Value, 7.5L);

    // From the web link's side, on its own thread.
    std::atomic<bool> done{false};
    // `WebSubmit` is called off the GUI thread. `qWaitFor` keeps Qt events running while it waits
    // for `done`, which a bare `join` would not.
    std::thread web([&] {
        field->WebSubmit("-2");
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 3000));
    web.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->GetNDValue() == -2.0; }, 3000)) << shown->GetNDValue();
    // The panel and the sheet as they look now, beside the build.
    Panel().grab().save(QString(VK_BINARY_DIR) + "/look-panel-inputs.png");
    View().viewport()->grab().save(QString(VK_BINARY_DIR) + "/look-sheet-inputs.png");
    Main().Run()->StopRun();
    EXPECT_FALSE(Program().Running);
}

// ---------------------------------------------------------------------------
// The settings-file list against settings files in the project folder

class SetListFiles : public test::ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The base fixture sets up `dir` first; the projects folder below points at it.
        ProgramFolderTest::SetUp();
        // The checked message texts are those shown with this UI language; `TearDown` sets it back
        // to 0.
        SetUiLanguage(1);
        RegisterCoreClasses();
        RegisterPanelElementClasses();
        RegisterPanelControlClasses();
        win = std::make_unique<TFrontplatte>();
        win->Binding().AttachSheet(sheet);
        Program().ProjectsFolder = dir.path();
        // The list and the numeric input sit at x 1000, y 1000 and 2000. Their names SL1 and NI1
        // are the section names the test files use.
        list = AddPart<TSetliste>("TBTSetliste", 1000);
        number = AddPart<TNumEingabe>("TBTNumEingabe", 2000);
        ASSERT_TRUE(list && number);
        ASSERT_EQ(list->ElementName, "SL1");
        ASSERT_EQ(number->ElementName, "NI1");
        // The input starts at 1, so a later load that changes nothing is told apart from the value
        // 42.5.
        number->WebSubmit("1");
        win->SetRunMode(true);
        win->setGeometry(100, 120, 700, 500);
    }
    void TearDown() override
    {
        // The sheet's parts are removed before the window holding their panel elements is
        // destroyed.
        sheet.Objects.clear();
        win.reset();
        SetUiLanguage(0);
        ProgramFolderTest::TearDown();
    }
    template <class E>
    E* AddPart(const char* cls, int y)
    {
        auto o = CreateObjectByName(cls);
        o->MoveBy(1000 - o->X, y - o->Y);
        auto& c = static_cast<TIOBauteil&>(sheet.AddObject(std::move(o)));
        return dynamic_cast<E*>(win->Binding().CreateComponentElement(c, *win->Binding().DesignerOf(sheet)));
    }
    // Selects the entry and loads it as a click does.
    void Load(const std::string& name)
    {
        const auto at = std::find(list->Names.begin(), list->Names.end(), name);
        ASSERT_NE(at, list->Names.end()) << name;
        list->SetIndex(int(at - list->Names.begin()));
        list->LoadSelected();
    }

    TPlatine sheet;
    std::unique_ptr<TFrontplatte> win;
    TSetliste* list = nullptr;
    TNumEingabe* number = nullptr;
};

TEST_F(SetListFiles, LoadsAGoodFileAndRefusesDamagedOnes)
{
    // The element sections as the panel window names them: its root panel, then the element.
    const std::string sl = "[MainModul." + win->Opt.Title + ".SL1]\nIndex=0\n";
    const std::string ni = "[MainModul." + win->Opt.Title + ".NI1]\n";
    // "Value= 42,5" has a leading space and a decimal comma, and must load as 42.5. The file's
    // Left/Top/Width/Height must not move the window.
    dir.write("good.EST", "[Velmarok]\nProject=P\nLeft=1\nTop=2\nWidth=300\nHeight=200\n" + sl + ni + "Value= 42,5\n");
    // This file has no settings header section, only the element's section.
    dir.write("damaged.EST", "\x01\x02 no settings here\n" + ni + "Value=3\n");
    dir.write("mismatch.EST", "[Velmarok]\nProject=P\n" + sl + ni + "Value=abc\n");
    dir.write("gone.EST", "[Velmarok]\nProject=P\n" + sl + ni + "Value=9\n");
    // Preparing the run fills the list with the files' names, without extension, in sorted order.
    sheet.PrepareSimulation();
    ASSERT_EQ(list->Names, (TStringList{"damaged", "gone", "good", "mismatch"}));

    Load("good");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(number->CurrentValue, 42.5);
    EXPECT_EQ(win->geometry(), QRect(100, 120, 700, 500)) << "the window stays where it is";
    // Index 2 is "good" in the sorted list of four.
    EXPECT_EQ(list->SelectedIndex(), 2);

    Load("damaged");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "No valid setting found in this file!");
    EXPECT_EQ(number->CurrentValue, 42.5) << "nothing changes";

    Load("mismatch");
    ASSERT_EQ(boxes.size(), 2u) << "the question whether to load anyway, answered No";
    EXPECT_NE(boxes[1].find("does not match"), std::string::npos) << boxes[1];
    EXPECT_EQ(number->CurrentValue, 42.5);

    // The file is deleted after the list was filled, so its entry still exists when it is loaded.
    std::filesystem::remove(dir.file("gone.EST"));
    Load("gone");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2], "No valid setting found in this file!");
    EXPECT_EQ(number->CurrentValue, 42.5);
    EXPECT_EQ(list->Names, (TStringList{"damaged", "good", "mismatch"})) << "refilled after the load";
}

} // namespace
} // namespace vk
