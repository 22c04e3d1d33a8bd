// The program end to end where things go wrong around it: a terminate
// request under an open dialog, folders it cannot write, a save asked for
// during a run, and the save question after no change.
#include "EndToEndParts.h"

#include "app/ProjectFiles.h"
#include "core/ClassRegistry.h"
#include "core/Makro.h"

#include <QDialog>
#include <QStandardPaths>
#include <QTimer>

#include <cstdlib>

namespace vk::e2e {
namespace {

TEST_F(EndToEnd, TerminateUnderAnOpenPropertyDialogClosesOnlyAfterIt)
{
    Launch({project});
    TIOBauteil* gate = Component("AND1");
    ASSERT_NE(gate, nullptr);
    ShowPoints({TPoint{gate->Body.left, gate->Body.top}, TPoint{gate->Body.right, gate->Body.bottom}});
    bool requested = false;
    int closedUnderTheDialog = -1;
    onDialog = [&](QDialog& d) {
        // The signal arrives while the dialog runs its own event loop.
        QTimer::singleShot(0, &d, [&] {
            program->Terminate();
            requested = true;
            closedUnderTheDialog = closed;
        });
        QTimer::singleShot(3000, &d, [&d] { d.reject(); });   // never left open
        return d.exec();
    };
    DoubleClick(Centre(*gate));
    ASSERT_TRUE(requested);
    EXPECT_EQ(closedUnderTheDialog, 0) << "the sheet must outlive the dialog that writes to it";
    EXPECT_EQ(gate->Inputs.size(), 2u) << "the dialog ended with Cancel";
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 3000)) << "the close follows the dialog";
    EXPECT_TRUE(boxes.empty()) << "a close from outside asks nothing: " << boxes[0];
}

TEST_F(EndToEnd, StopInAProjectFolderThatCannotBeWrittenSaysSoAndKeepsTheEdits)
{
    Launch({project});
    // An edit that must not be lost: a copy of the inverter.
    TIOBauteil* inv = Component("INV1");
    ASSERT_NE(inv, nullptr);
    const TPoint drop{inv->X + 300, inv->Y + 500};
    ShowPoints({TPoint{inv->Body.left, inv->Body.top}, TPoint{drop.x + 200, drop.y + 200}});
    Click(Centre(*inv));
    Press(Main().ToolButton12);
    Move(At(drop));
    Click(At(drop));
    ASSERT_NE(Component("INV2"), nullptr);

    QTest::keyClick(&Main(), Qt::Key_F9);
    ASSERT_TRUE(Program().Running);
    ReadOnlyFolder ro(dir.path() + "work/");
    if (ro.Writable())
        GTEST_SKIP() << "this machine cannot make a folder read-only";
    boxes.clear();
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    ASSERT_FALSE(boxes.empty()) << "the failed write is said";
    int named = 0;
    for (const std::string& b : boxes)
        named += b.find("FIRST-CIRCUIT_Default.set") != std::string::npos;
    EXPECT_EQ(named, 1) << "the settings and the states share the file: said once; " << boxes[0];
    EXPECT_NE(Component("INV2"), nullptr) << "the edit is still there";
    EXPECT_TRUE(Main().Speichernals1->isEnabled()) << "and can be saved elsewhere";
    EXPECT_FALSE(Main().SB_Start->isChecked());
    QTest::qWait(20);
    EXPECT_EQ(Title().rfind('*', 0), 0u) << Title();
}

// A project file can name any element size. A transparent element captures
// what lies behind it at its size, so a damaged one must stay within the
// largest panel; a file the reader refuses brings the project back as it
// was, without drawing the half-read panel.
TEST_F(EndToEnd, DamagedElementSizesStayWithinTheLargestPanel)
{
    Launch({project});
    auto* led = Element<TPLED>("LED1");
    ASSERT_NE(led, nullptr);
    led->resize(37, 41);   // sizes no other element of the example has
    led->SetBisteTransparent(true);
    const std::string file = dir.path() + "work/huge.prj";
    Main().Files()->SaveProject(file);
    std::string bytes = test::TempDir::read(file);
    const std::string size("\x25\x00\x29\x00", 4);
    const size_t at = bytes.find(size);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(size, at + 1), std::string::npos);
    bytes.replace(at, 4, "\xFF\x7F\xFF\x7F");   // 32767 x 32767
    dir.write("work/huge.prj", bytes);
    // The same, cut off a little after the element: the reader refuses it.
    dir.write("work/cut.prj", bytes.substr(0, at + 200));

    const QSize most = TFP_Element::MaxElementSize();
    ASSERT_LT(most.width(), 32767) << "a screen this large leaves nothing to check";
    ASSERT_TRUE(Main().Files()->LoadProject(file, false));
    led = Element<TPLED>("LED1");
    ASSERT_NE(led, nullptr);
    EXPECT_TRUE(led->GetBisteTransparent());
    EXPECT_LE(led->width(), most.width());
    EXPECT_LE(led->height(), most.height());
    // Only what the panel shows of it is captured behind it.
    ASSERT_NE(led->parentWidget(), nullptr);
    const QSize panel = led->parentWidget()->size();
    ASSERT_LT(panel.width(), led->width()) << "the element reaches beyond its panel";
    EXPECT_FALSE(led->BackgroundCapture.isNull());
    EXPECT_LE(led->BackgroundCapture.width(), panel.width() - led->x());
    EXPECT_LE(led->BackgroundCapture.height(), panel.height() - led->y());

    boxes.clear();
    EXPECT_FALSE(Main().Files()->LoadProject(dir.path() + "work/cut.prj", false));
    EXPECT_EQ(boxes.size(), 1u) << "the damage is said";
    led = Element<TPLED>("LED1");
    ASSERT_NE(led, nullptr) << "the project is back";
    EXPECT_LE(led->width(), most.width());
    EXPECT_NE(Component("AND1"), nullptr);
}

// A macro's panel is placed by a record of its own in the project file; a
// damaged size there stays within the largest panel as well.
TEST_F(EndToEnd, ADamagedMacroPanelSizeStaysWithinTheLargestPanel)
{
    Launch({project});
    TPlatine& sheet = Main().RootSheet();
    auto& added = static_cast<TMakro&>(sheet.AddObject(MakeObject<TMakro>()));
    added.SetName("VALVE");
    added.EnsureSheet(sheet);
    const std::string file = dir.path() + "work/macro.prj";
    auto valve = [this]() -> TMakro* {
        for (auto& o : Main().RootSheet().Objects)
            if (auto* m = dynamic_cast<TMakro*>(o.get()); m && m->MacroName == "VALVE")
                return m;
        return nullptr;
    };
    // Saved and read back, the macro has its panel: placed where no other
    // panel of the example is, at a size none has.
    Main().Files()->SaveProject(file);
    ASSERT_TRUE(Main().Files()->LoadProject(file, false));
    ASSERT_NE(valve(), nullptr);
    ASSERT_NE(valve()->Design, nullptr);
    valve()->Design->setGeometry(40, 30, 123, 77);
    Main().Files()->SaveProject(file);

    std::string bytes = test::TempDir::read(file);
    const std::string record("\x02\x28\x02\x1E\x02\x7B\x02\x4D", 8); // left, top, width, height
    const size_t at = bytes.find(record);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(record, at + 1), std::string::npos);
    bytes.replace(at + 4, 4, "\x03\xFF\x7F\x03\xFF\x7F"); // 32767 x 32767
    dir.write("work/macro.prj", bytes);

    const QSize most = TFP_Element::MaxElementSize();
    ASSERT_LT(most.width(), 32767) << "a screen this large leaves nothing to check";
    boxes.clear();
    ASSERT_TRUE(Main().Files()->LoadProject(file, false));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    ASSERT_NE(valve(), nullptr);
    ASSERT_NE(valve()->Design, nullptr);
    EXPECT_EQ(valve()->Design->pos(), QPoint(40, 30));
    EXPECT_LE(valve()->Design->width(), most.width());
    EXPECT_LE(valve()->Design->height(), most.height());
}

TEST_F(EndToEnd, ReadOnlyProgramFolderKeepsBackupAndSettingsInTheUserDataFolder)
{
    test::TempDir home;
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home.path()));
    struct Restore {
        QByteArray value;
        ~Restore()
        {
            if (value.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", value);
        }
    } restore{oldHome};
    const std::string data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString() + "/";
    ASSERT_EQ(data.rfind(home.path(), 0), 0u) << data;

    ReadOnlyFolder ro(dir.path());
    if (ro.Writable())
        GTEST_SKIP() << "this machine cannot make a folder read-only";
    Launch({project});
    ASSERT_FALSE(Program().FastMode) << "the shipped speed setting still counts";
    QTest::keyClick(&Main(), Qt::Key_F9);
    ASSERT_TRUE(Program().Running);
    EXPECT_TRUE(FileExists(data + "Backup.prj"));
    Press(Main().SB_Stop);
    Main().Beenden1->trigger();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_TRUE(FileExists(data + "Settings/VINDAR.INI"));
    EXPECT_FALSE(FileExists(dir.path() + "Backup.prj"));
}

TEST_F(EndToEnd, SaveIsDisabledAndRefusedDuringARun)
{
    Launch({project});
    const std::string before = test::TempDir::read(project);
    EXPECT_TRUE(Main().Speichern1->isEnabled());

    QTest::keyClick(&Main(), Qt::Key_F9);
    ASSERT_TRUE(Program().Running);
    EXPECT_FALSE(Main().Speichern1->isEnabled());
    EXPECT_FALSE(Main().Speichernals1->isEnabled());
    EXPECT_FALSE(Main().ToolButton3->isEnabled());
    auto* s1 = Element<TSchalter>("SW1");
    ASSERT_NE(s1, nullptr);
    ClickPanel(s1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s1->IsOn(); }, 3000));
    QTest::keyClick(&Main(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Main().Files()->Save()) << "refused while running";
    EXPECT_EQ(test::TempDir::read(project), before) << "the project file is not rewritten mid-run";

    QTest::keyClick(&Main(), Qt::Key_Escape);
    EXPECT_FALSE(Program().Running);
    EXPECT_TRUE(Main().Speichern1->isEnabled());
    EXPECT_TRUE(Main().ToolButton3->isEnabled());
}

TEST_F(EndToEnd, SaveQuestionOnlyAfterAChangeAndTheTitleShowsIt)
{
    Launch({project});
    TIOBauteil* inv = Component("INV1");
    ASSERT_NE(inv, nullptr);
    ShowPoints({TPoint{inv->Body.left, inv->Body.top}, TPoint{inv->Body.right, inv->Body.bottom}});
    // Selecting is no change.
    Click(Centre(*inv));
    ASSERT_TRUE(inv->GetSelected());
    QTest::qWait(20);
    EXPECT_EQ(Title().find('*'), std::string::npos) << Title();

    // Cutting is: the title says so and the close asks.
    Press(Main().ToolButton6);
    ASSERT_EQ(Component("INV1"), nullptr);
    QTest::qWait(20);
    EXPECT_EQ(Title().rfind('*', 0), 0u) << Title();
    answer = IDCANCEL;
    EXPECT_FALSE(Main().close());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Save changes?");

    // Saved, nothing is left to ask about.
    Press(Main().ToolButton3);
    QTest::qWait(20);
    EXPECT_EQ(Title().find('*'), std::string::npos) << Title();
    EXPECT_TRUE(Main().close());
    EXPECT_EQ(boxes.size(), 1u) << boxes.back();
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace vk::e2e
