// The program end to end, as a user works it: open the example, edit on the
// sheet with the mouse, run it from the panel window, save and reopen.
#include "EndToEndParts.h"

#include "core/BT_Textlabel.h"
#include "core/ClassRegistry.h"
#include "core/Makro.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

namespace vk::e2e {
namespace {

TEST_F(EndToEnd, OpensTheProjectGivenOnTheCommandLine)
{
    Launch({project});
    // The streamed message is evaluated only when the expectation fails, and then boxes holds at
    // least one entry, so boxes[0] is in range.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_EQ(Main().Files()->ProjectFileName(), project);
    EXPECT_NE(Title().find("first-circuit.prj"), std::string::npos) << Title();
    // The title carries a '*' only after an edit, so a fresh load must show none.
    EXPECT_EQ(Title().find('*'), std::string::npos) << "nothing changed yet: " << Title();
    EXPECT_TRUE(Panel().isVisible());
    // These names are the components BuildFirstCircuit places, numbered by class, so a missing one
    // means the example did not load completely.
    for (const char* name : {"SW1", "SW2", "PB1", "AND1", "INV1", "LED1", "LED2", "ND1"})
        EXPECT_NE(Component(name), nullptr) << name;
    EXPECT_NE(Element<TSchalter>("SW1"), nullptr) << "the switch has its element on the panel";
}

TEST_F(EndToEnd, DoubleClickOpensTheComponentDialogAndItsAnswerCounts)
{
    Launch({project});
    TIOBauteil* gate = Component("AND1");
    ASSERT_NE(gate, nullptr);
    ASSERT_EQ(gate->Inputs.size(), 2u);
    // ShowPoints clicks zoom-out up to ten times until both body corners lie at least 30 pixels
    // inside the viewport; otherwise the test fails there.
    ShowPoints({TPoint{gate->Body.left, gate->Body.top}, TPoint{gate->Body.right, gate->Body.bottom}});
    // If the combo box or OK button is missing, this returns 2, the same value the fixture's modal
    // runner gives any unexpected dialog.
    onDialog = [](QDialog& d) {
        // The inputs box: one more input, then OK.
        auto* box = d.findChild<QComboBox*>();
        auto* ok = d.findChild<QPushButton*>("OKBtn");
        if (!box || !ok)
            return 2;
        // Moving one entry down raises the input count from 2 to 3, which the check below relies
        // on.
        box->setCurrentIndex(box->currentIndex() + 1);
        QTest::mouseClick(ok, Qt::LeftButton);
        return d.result();
    };
    DoubleClick(Centre(*gate));
    ASSERT_EQ(dialogs.size(), 1u) << "the double click opens the dialog";
    EXPECT_NE(dialogs[0].find("AND"), std::string::npos) << dialogs[0];
    EXPECT_EQ(gate->Inputs.size(), 3u);
    // The short wait lets the event loop update the title; rfind('*', 0) == 0 holds only when the
    // title starts with '*'.
    QTest::qWait(20);
    EXPECT_EQ(Title().rfind('*', 0), 0u) << "the edit marks the title: " << Title();
}

TEST_F(EndToEnd, DoubleClickOpensTheTextLabelDialog)
{
    Launch({project});
    TPlatine& sheet = Main().RootSheet();
    // The label goes into the model directly; MoveBy with the difference puts its origin at sheet
    // point (1400, 200).
    auto& label = static_cast<TText&>(sheet.AddObject(MakeObject<TText>()));
    label.MoveBy(1400 - label.X, 200 - label.Y);
    label.SetText("Plant");
    const TRect b = label.GetBounds();
    ShowPoints({TPoint{b.left, b.top}, TPoint{b.right, b.bottom}});
    onDialog = [](QDialog& d) {
        d.reject();
        return 2;
    };
    // DoubleClick begins with a plain click, so the label is selected before the dialog opens.
    DoubleClick(At(TPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2}));
    ASSERT_TRUE(label.GetSelected()) << "the click selects the label";
    ASSERT_EQ(dialogs.size(), 1u) << "the double click opens the text label's dialog";
    EXPECT_EQ(label.Text, "Plant") << "Cancel keeps the text";
}

TEST_F(EndToEnd, DoubleClickOpensTheMacroDialog)
{
    Launch({project});
    TPlatine& sheet = Main().RootSheet();
    auto& m = static_cast<TMakro&>(sheet.AddObject(MakeObject<TMakro>()));
    m.SetName("VALVE");
    // The macro gets its sheet before GetBounds, so the bounds used for the click are those of the
    // finished object.
    m.EnsureSheet(sheet);
    m.MoveBy(1400 - m.X, 1000 - m.Y);
    const TRect b = m.GetBounds();
    ShowPoints({TPoint{b.left, b.top}, TPoint{b.right, b.bottom}});
    onDialog = [](QDialog& d) {
        d.reject();
        return 2;
    };
    DoubleClick(At(TPoint{(b.left + b.right) / 2, (b.top + b.bottom) / 2}));
    ASSERT_TRUE(m.GetSelected()) << "the click selects the macro";
    ASSERT_EQ(dialogs.size(), 1u) << "the double click opens the macro's dialog";
    EXPECT_EQ(m.MacroName, "VALVE") << "Cancel keeps the name";
}

TEST_F(EndToEnd, DuplicateAndAWireDrawnWithTheMouseSurviveSaveAndReopen)
{
    Launch({project});
    TIOBauteil* inv = Component("INV1");
    TIOBauteil* pb = Component("PB1");
    ASSERT_TRUE(inv && pb);
    const size_t before = Main().RootSheet().Objects.size();
    // The copy goes below everything, the wire runs down from the button and across.
    const TPoint drop{inv->X + 300, inv->Y + 500};
    ShowPoints({TPoint{pb->Body.left, pb->Body.top}, TPoint{drop.x + 200, drop.y + 200},
                TPoint{inv->Body.right, inv->Body.bottom}});

    // Select with a click, duplicate with the tool button, place with the mouse.
    Click(Centre(*inv));
    ASSERT_TRUE(inv->GetSelected());
    ASSERT_TRUE(Main().ToolButton12->isEnabled());
    Press(Main().ToolButton12);
    ASSERT_EQ(View().ToolMode(), TSheetView::tmPlace) << "the copy follows the mouse";
    // The copy follows the mouse in tmPlace, and the click lands where the last move left it,
    // which ends placing and returns to tmSelect.
    Move(At(drop));
    Move(At(TPoint{drop.x, drop.y + 20}));
    Click(At(TPoint{drop.x, drop.y + 20}));
    EXPECT_EQ(View().ToolMode(), TSheetView::tmSelect);
    // The duplicate takes the next free number after INV1.
    TIOBauteil* copy = Component("INV2");
    ASSERT_NE(copy, nullptr) << "the duplicate is numbered on";
    // A Y more than 300 below the original shows the copy landed near the drop point and not on
    // top of INV1.
    EXPECT_GT(copy->Y, inv->Y + 300);

    // A wire from the button's output down and across to the copy's input.
    const TBauteilPin& from = pb->Out(0);
    const TBauteilPin& to = copy->In(0);
    // A click on a pin starts tmWire; the corner click at (from.X, to.Y) makes the route run down
    // first, then across.
    Click(At(from));
    EXPECT_EQ(View().ToolMode(), TSheetView::tmWire);
    Move(At(TPoint{from.X, to.Y}));
    Click(At(TPoint{from.X, to.Y}));
    Click(At(to));
    Click(At(to), Qt::RightButton);
    Click(At(TPoint{drop.x + 1000, drop.y + 1000}), Qt::RightButton);
    EXPECT_EQ(View().ToolMode(), TSheetView::tmSelect);
    // PrepareSimulation resolves the wires into drivers, so the pin's Driver can be compared with
    // PB1's output pin.
    Main().RootSheet().PrepareSimulation();
    EXPECT_EQ(copy->In(0).Driver, &pb->Out(0)) << "the wire joins the button to the copy";
    // More than two new objects: the copy plus at least two wire segments.
    EXPECT_GT(Main().RootSheet().Objects.size(), before + 2);
    QTest::qWait(20);
    EXPECT_EQ(Title().rfind('*', 0), 0u) << Title();

    // Save with the tool button, quit from the menu (nothing left to ask),
    // start again on the project.
    const ProjectShot shot = Shoot(Main());
    Press(Main().ToolButton3);
    QTest::qWait(20);
    EXPECT_EQ(Title().find('*'), std::string::npos) << Title();
    Main().Beenden1->trigger();
    // closed counts calls of the OnClosed replacement set in Launch.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    // Launch destroys the old program before starting a new one on the same file.
    Launch({project});
    EXPECT_EQ(Shoot(Main()), shot) << "saved:" << shot << "\nreopened:" << Shoot(Main());
    Main().RootSheet().PrepareSimulation();
    ASSERT_NE(Component("INV2"), nullptr);
    EXPECT_EQ(Component("INV2")->In(0).Driver, &Component("PB1")->Out(0));
}

TEST_F(EndToEnd, RunFromTheKeyboardDrivesThePanelAndItsStatesSurviveSaveAndReopen)
{
    Launch({project});
    auto* s1 = Element<TSchalter>("SW1");
    auto* s2 = Element<TSchalter>("SW2");
    auto* pb = Element<TSchalter>("PB1");
    auto* led1 = Element<TPLED>("LED1");
    auto* led2 = Element<TPLED>("LED2");
    auto* nd1 = Element<TNumDisplay>("ND1");
    ASSERT_TRUE(s1 && s2 && pb && led1 && led2 && nd1);

    // F9 starts the run in slow mode, as set in SPEED.INI by SetUp, so the event loop keeps
    // running and qWaitFor can poll.
    QTest::keyClick(&Main(), Qt::Key_F9);
    ASSERT_TRUE(Program().Running);
    EXPECT_TRUE(Main().SB_Start->isChecked());
    // LED2 lights because the inverter turns the released push button into a high input.
    EXPECT_TRUE(QTest::qWaitFor([&] { return led2->Eingeschaltet; }, 3000)) << "the released button, inverted";
    EXPECT_FALSE(led1->Eingeschaltet);

    ClickPanel(s1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s1->IsOn(); }, 3000));
    // The pause gives the run steps in which a wrong LED1 would show.
    QTest::qWait(50);
    EXPECT_FALSE(led1->Eingeschaltet) << "one switch is not enough";
    ClickPanel(s2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return led1->Eingeschaltet; }, 3000));
    // The text must match exactly, including the leading space, for the display's fixed format of
    // one digit and one decimal.
    EXPECT_TRUE(QTest::qWaitFor([&] { return nd1->NumberText() == " 5.0"; }, 3000)) << nd1->NumberText();
    EXPECT_DOUBLE_EQ(nd1->GetNDValue(), 5.0);

    // The push button holds the lamp off only while it is held.
    QTest::mousePress(pb, Qt::LeftButton, {}, pb->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !led2->Eingeschaltet; }, 3000));
    QTest::mouseRelease(pb, Qt::LeftButton, {}, pb->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return led2->Eingeschaltet; }, 3000));

    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    EXPECT_TRUE(s1->IsOn() && s2->IsOn()) << "the panel keeps its settings";
    // Starting and stopping a run must not mark the project as changed.
    EXPECT_EQ(Title().find('*'), std::string::npos) << "a run is no edit: " << Title();

    // The panel goes with the project, its kept states come back with the
    // next run.
    const ProjectShot shot = Shoot(Main());
    Press(Main().ToolButton3);
    Main().Beenden1->trigger();
    EXPECT_EQ(closed, 1);
    Launch({project});
    // The retained SW1 state comes back with the second run; the snapshot is compared while it
    // runs.
    QTest::keyClick(&Main(), Qt::Key_F9);
    ASSERT_TRUE(Program().Running);
    auto* again = Element<TSchalter>("SW1");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return again->IsOn(); }, 3000));
    EXPECT_EQ(Shoot(Main()), shot) << "saved:" << shot << "\nreopened:" << Shoot(Main());
    // Escape stops the run as SB_Stop does.
    QTest::keyClick(&Main(), Qt::Key_Escape);
    EXPECT_FALSE(Program().Running);
    // No message box may have appeared at any point of the test.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

} // namespace
} // namespace vk::e2e
