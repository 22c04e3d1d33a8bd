// The main window: start-up decisions, settings files, command line, close
// order, recent files, sheet tabs, tool modes and the editing commands.
#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "panel/base/PanelGlobals.h"
#include "app/RunDriver.h"
#include "core/BT_Textlabel.h"
#include "core/ui/Hintbox.h"
#include "core/ui/SheetView.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Makro.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Translation.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QTimer>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vk {
namespace {

// A timer the test fires by hand.
class TManualTimer : public TRunTimer {
public:
    // Only records the flag. Nothing ticks until a test calls Fire.
    void SetEnabled(bool on) override { on_ = on; }
    bool Enabled() const override { return on_; }
    // Calls OnTimer on the caller's stack, which lets a test step the run tick or the delayed
    // close at a chosen point.
    void Fire()
    {
        if (OnTimer)
            OnTimer();
    }
private:
    bool on_ = false;
};

// ---------------------------------------------------------------------------
// Pure start-up decisions

TEST(MainStartup, RunOnlyByProgramFileName)
{
    // Only the program's own base name, in any letter case and with or without a folder, opens the
    // editor. Any other name, including that name with an extension or suffix, means run-only.
    const struct {
        const char* file;
        bool runOnly;
    } cases[] = {
        {"/opt/velmarok/velmarok40", false},
        {"/opt/velmarok/VELMAROK40", false},  // letter case does not count
        {"velmarok40", false},
        {"/home/u/plant/mixer", true},        // a stand-alone copy
        {"/opt/velmarok/velmarok40.exe", true},
        {"/opt/velmarok/velmarok40-old", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TForm1::IsRunOnlyName(c.file), c.runOnly) << c.file;
}

TEST(MainStartup, CommandLine)
{
    // Parameters are joined with blanks. The first " /run" in any case, with its blank in front,
    // is cut out and sets StartAfterLoad: "x.prj /Running" loses " /Run" and leaves "x.prjning". A
    // lone "/RUN" has no blank in front and stays the project name.
    const struct {
        std::vector<std::string> params;
        const char* project;
        bool start;
    } cases[] = {
        {{}, "", false},
        {{"a.prj"}, "a.prj", false},
        {{"/data/my", "plant.prj"}, "/data/my plant.prj", false},     // blanks come back as one
        {{"/data/my", "plant.prj", "/run"}, "/data/my plant.prj", true}, // any case
        {{"x.prj", "/RUN", "/RUN"}, "x.prj /RUN", true},              // only the first goes
        {{"x.prj", "/Running"}, "x.prjning", true},
        {{"/RUN"}, "/RUN", false},                                     // no blank in front
    };
    for (const auto& c : cases) {
        const TCommandLine cl = TForm1::ParseCommandLine(c.params);
        EXPECT_EQ(cl.Project, c.project);
        EXPECT_EQ(cl.StartAfterLoad, c.start) << c.project;
    }
}

TEST(MainStartup, HelpCaptionTurnsLineBreaksIntoBlanks)
{
    // A carriage return in the name becomes a blank. The words around it follow the language, and
    // the name sits between U+00B4 accents.
    EXPECT_EQ(TForm1::HelpCaption("Flip\rFlop", LangEnglish), "Help for \u00B4Flip Flop\u00B4");
    EXPECT_EQ(TForm1::HelpCaption("UND", LangGerman), "Hilfe zu \u00B4UND\u00B4");
    EXPECT_EQ(TForm1::HelpCaption("ET", LangFrench), "Aide pour \u00B4ET\u00B4");
}

TEST(MainStartup, WindowsComeBackOnTheScreen)
{
    // Windows are moved to lie on the screen. At x 1500 with width 800 the right edge would be
    // 2300, so x becomes 1920 - 800 = 1120, and y likewise becomes 1080 - 600 = 480. A window
    // larger than the screen aligns its right and bottom edges, giving -80 and -120.
    const QSize screen(1920, 1080);
    const struct {
        QRect in, out;
    } fit[] = {
        {{-30, -10, 800, 600}, {0, 0, 800, 600}},
        {{1500, 700, 800, 600}, {1120, 480, 800, 600}},
        {{100, 100, 800, 600}, {100, 100, 800, 600}},
        {{0, 0, 2000, 1200}, {-80, -120, 2000, 1200}},  // larger than the screen
    };
    for (const auto& c : fit)
        EXPECT_EQ(TForm1::FitPanelWindow(c.in, screen), c.out);
    // The on-screen form keeps 10,10. The off-screen forms, in list order, get 50,50 and then
    // 70,70.
    const std::vector<QRect> forms = {{2000, 10, 100, 100}, {10, 10, 100, 100}, {10, 1100, 100, 100}};
    EXPECT_EQ(TForm1::BringFormsOnScreen(forms, screen),
              (std::vector<QPoint>{{50, 50}, {10, 10}, {70, 70}}));
}

// ---------------------------------------------------------------------------
// The window in a private program folder

class MainWindowTest : public ::testing::Test {
protected:
    // Class registration comes first, then the program folder becomes the temp dir. The global
    // state is reset so no earlier test leaks options into this one.
    void SetUp() override
    {
        RegisterCoreClasses();
        SetProgramFolder(dir.path());
        Program() = ProgramState{};
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r);
            return answer;
        });
    }
    // The window is destroyed while the recording handler is still installed, so any box it shows
    // on the way out is answered. Then the global state is reset for the next test.
    void TearDown() override
    {
        form.reset();
        SetMessageBoxHandler({});
        SetProgramFolder("");
        SetUiLanguage(0);
        Program() = ProgramState{};
    }

    // Creates the window as the program does; the run driver gets manual timers.
    void Create(const std::string& programName = "velmarok40")
    {
        // Timers are stored by interval. Tests reach the run's 1 ms tick as timers.at(1) and the
        // close delay as timers.at(30).
        form = std::make_unique<TForm1>();
        form->TimerFactory = [this](int ms) {
            auto t = std::make_unique<TManualTimer>();
            timers[ms] = t.get();
            return std::unique_ptr<TRunTimer>(std::move(t));
        };
        form->OnClosed = [this] { ++closedCount; };
        form->IsActiveWindow = [this] { return active; };
        // The program file's name passed here decides run-only mode, as the IsRunOnlyName cases
        // show.
        form->FormCreate(dir.path() + programName);
        form->CreatePanelWindow();
        // The panel's binding has to be set before a run can reach the panel window.
        SetPanelSeam(&form->PanelWindow()->Binding());   // as the program's composition does
    }
    TIniFile Settings() const { return TIniFile(dir.path() + "Settings/VINDAR.INI"); }
    // An empty project saved under the name; the window's project is empty
    // and nameless again afterwards.
    std::string SaveEmptyProject(const std::string& name)
    {
        // Saves the current project under the name, then clears it, so the window starts nameless
        // and empty again.
        const std::string file = dir.path() + name;
        form->Files()->SaveProject(file);
        form->Files()->ClearProject();
        return file;
    }
    // The stand-alone module of an empty project, written by an editor.
    void WriteModule()
    {
        // Writes comp.mod with an editor window, then drops that window and resets the globals and
        // folder. The following Create then starts from a folder that holds only the module and a
        // slow speed setting.
        Create();
        form->Files()->SaveCompMod(dir.path() + "comp.mod");
        form.reset();
        Program() = ProgramState{};
        SetProgramFolder(dir.path());
        dir.write("Settings/SPEED.INI", "[Speed]\r\nFast=0\r\n");
    }
    static std::string Lower(std::string t)
    {
        // Casting through unsigned char keeps std::tolower defined for bytes above 127.
        for (char& c : t)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    }

    TText& AddLabel(TPlatine& sheet)
    {
        return static_cast<TText&>(sheet.AddObject(MakeObject<TText>()));
    }
    TMakro& AddMacro(TPlatine& sheet, const std::string& name)
    {
        // EnsureSheet gives the macro its own sheet below the parent. OpenMacroSheet and OwnSheet
        // depend on that sheet.
        auto& m = static_cast<TMakro&>(sheet.AddObject(MakeObject<TMakro>()));
        m.SetName(name);
        m.EnsureSheet(sheet);
        return m;
    }

    test::TempDir dir;
    std::unique_ptr<TForm1> form;
    std::map<int, TManualTimer*> timers;
    std::vector<MessageRequest> boxes;
    // The save question is answered with No unless a test changes answer.
    int answer = IDNO;
    int closedCount = 0;
    // Read through IsActiveWindow. Delete acts only while this is true.
    bool active = true;
};

TEST_F(MainWindowTest, FreshProgramFolderWritesEveryDefaultAtClose)
{
    Create();
    // Starting with no settings files: fast mode with speed index 0, hints on, the projects folder
    // set to the program folder, and a maximized window.
    form->FormShow({});
    EXPECT_TRUE(Program().FastMode);
    EXPECT_EQ(form->cbSpeed->currentIndex(), 0);
    EXPECT_TRUE(Program().ComponentHints);
    EXPECT_EQ(Program().ProjectsFolder, dir.path());
    EXPECT_TRUE(form->isMaximized() || (form->windowState() & Qt::WindowMaximized));
    EXPECT_FALSE(FileExists(dir.path() + "Settings/VINDAR.INI")) << "nothing is written before the close";

    // close succeeds and OnClosed runs once. Only then is the settings file written, with every
    // default.
    ASSERT_TRUE(form->close());
    EXPECT_EQ(closedCount, 1);
    const TIniFile s = Settings();
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } expected[] = {
        {"OPTIONS", "RASTER", "0"},        {"OPTIONS", "FPGridVisible", "0"},
        {"OPTIONS", "FPGridColor", "12632256"}, {"OPTIONS", "FPGrid", "16"},
        {"OPTIONS", "UpdateInfo", "0"},    {"OPTIONS", "TextOnly", "0"},
        {"OPTIONS", "COMPONENTHINT", "1"}, {"OPTIONS", "HINT", "1"},
        {"HAUPTFENSTER", "MAX", "1"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(s.ReadString(e.section, e.key, "?"), e.value) << e.section << "/" << e.key;
    // Placement values depend on the screen, so only their presence is checked.
    for (const char* key : {"FPMAX", "FPX", "FPY", "FPW", "FPH"})
        EXPECT_TRUE(s.ValueExists("OPTIONS", key)) << key;
    for (const char* key : {"X", "Y", "W", "H"})
        EXPECT_TRUE(s.ValueExists("HAUPTFENSTER", key)) << key;
    EXPECT_EQ(s.ReadString("DIRECTORIES", "MACROS", "?"), dir.path());
    EXPECT_EQ(s.ReadString("DIRECTORIES", "PROJECTS", "?"), dir.path());
    EXPECT_FALSE(FileExists(dir.path() + "Settings/SPEED.INI")) << "the speed is written only when chosen";
}

TEST_F(MainWindowTest, LanguageSpeedAndMacroFolderComeFromTheirFiles)
{
    // Sprache=2 selects French, and the menu, speed list and tab texts follow it.
    dir.write("SPRACHE.INI", "[Sprache]\r\nSprache=2\r\n");
    dir.write("Settings/SPEED.INI", "[Speed]\r\nFast=0\r\n");
    ForceDirectories(dir.path() + "Makros/TTL");
    Create();
    form->FormShow({});
    EXPECT_EQ(UiLanguage(), LangFrench);
    EXPECT_EQ(form->Bearbeiten1->title().toStdString(), "&Editer");
    EXPECT_EQ(form->cbSpeed->itemText(0).toStdString(), "Rapide");
    EXPECT_EQ(form->TabSet->tabText(0).toStdString(), " Circuit principal ");
    EXPECT_FALSE(Program().FastMode);
    // Fast=0 turns fast mode off and selects speed index 1.
    EXPECT_EQ(form->cbSpeed->currentIndex(), 1);
    // The Makros/TTL folder, which exists here, becomes the macro folder with a trailing slash.
    EXPECT_EQ(form->MacroFolder, dir.path() + "Makros/TTL/");
}

TEST_F(MainWindowTest, StoredOptionsAndPlacementAreApplied)
{
    dir.write("Settings/VINDAR.INI",
              "[OPTIONS]\r\nRASTER=1\r\nFPGridVisible=1\r\nFPGrid=8\r\nCOMPONENTHINT=0\r\nHINT=0\r\nUpdateInfo=1\r\n"
              "[HAUPTFENSTER]\r\nMAX=0\r\nX=10\r\nY=20\r\nW=640\r\nH=480\r\n"
              "[DIRECTORIES]\r\nPROJECTS=/data/projects/\r\nMACROS=/data/macros/\r\n");
    Create();
    form->FormShow({});
    EXPECT_TRUE(form->RootGrid);
    EXPECT_TRUE(form->SB_Raster->isChecked());
    EXPECT_TRUE(PanelGlobals().GridShown);
    EXPECT_EQ(PanelGlobals().GridStep, 8);
    EXPECT_TRUE(form->PanelWindow()->findChild<QToolButton*>("SB_R8")->isChecked());
    EXPECT_FALSE(Program().ComponentHints);
    EXPECT_FALSE(form->HintBtn->isChecked());
    EXPECT_FALSE(form->HintsOn);
    // HINT=0 leaves the window's tool tips empty. Triggering the hint action fills them again, in
    // German since no language file exists.
    EXPECT_TRUE(form->ToolButton6->toolTip().isEmpty()) << "the window's tool tips are off";
    form->Hinweistexte->trigger();
    EXPECT_EQ(form->ToolButton6->toolTip().toStdString(), "Ausschneiden");
    EXPECT_TRUE(form->UpdateInfo);
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->geometry(), QRect(10, 20, 640, 480));
    EXPECT_EQ(Program().ProjectsFolder, "/data/projects/");
    EXPECT_EQ(form->MacroFolder, "/data/macros/");
}

TEST_F(MainWindowTest, PanelGridOfNoButtonSizeRaisesTheGridButton)
{
    // 12 matches none of the 4, 8, 16 and 32 buttons, so none is checked. The value is still
    // written back unchanged at close.
    dir.write("Settings/VINDAR.INI", "[OPTIONS]\r\nFPGrid=12\r\n");
    Create();
    form->FormShow({});
    TFrontplatte* p = form->PanelWindow();
    for (const char* name : {"SB_R4", "SB_R8", "SB_R16", "SB_R32"})
        EXPECT_FALSE(p->findChild<QToolButton*>(name)->isChecked()) << name;
    EXPECT_FALSE(p->findChild<QToolButton*>("SB_Raster")->isChecked());
    ASSERT_TRUE(form->close());
    EXPECT_EQ(Settings().ReadInteger("OPTIONS", "FPGrid", 0), 12) << "the stored size survives";
}

TEST_F(MainWindowTest, CommandLineLoadsAndStarts)
{
    dir.write("Settings/SPEED.INI", "[Speed]\r\nFast=0\r\n");
    Create();
    // A name containing a blank arrives split over two parameters, as a shell passes it. With /run
    // the project is loaded and started, and StopRun ends the run before teardown.
    const std::string project = SaveEmptyProject("my plant.prj");
    form->FormShow({dir.path() + "my", "plant.prj", "/run"});
    EXPECT_EQ(form->Files()->ProjectFileName(), project);
    EXPECT_TRUE(Program().Running);
    EXPECT_TRUE(form->PanelWindow()->isVisible());
    EXPECT_TRUE(boxes.empty());
    form->Run()->StopRun();
}

TEST_F(MainWindowTest, FailedCommandLineLoadLeavesTheEditorUsableWithoutARun)
{
    Create();
    // The missing file gives one message from the loader. No run starts, and both the panel and
    // the sheet view stay shown.
    form->FormShow({dir.path() + "missing.prj", "/RUN"});
    EXPECT_EQ(boxes.size(), 1u) << "the loader says why";
    EXPECT_FALSE(Program().Running);
    EXPECT_TRUE(form->PanelWindow()->isVisible());
    EXPECT_FALSE(form->PlatineScrollbox->isHidden());
}

TEST_F(MainWindowTest, NoParametersLoadNothing)
{
    Create();
    form->FormShow({});
    EXPECT_EQ(form->Files()->ProjectFileName(), "");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, RunOnlyWithoutModuleClosesAndWritesNothing)
{
    // "mixer" is a run-only name. Without comp.mod the window closes at once and writes nothing,
    // even with AutoSave on.
    Create("mixer");
    ASSERT_TRUE(Program().RunOnly);
    form->PanelWindow()->Opt.AutoSave = true;
    form->FormShow({});
    EXPECT_EQ(closedCount, 1);
    EXPECT_FALSE(Program().Running);
    EXPECT_FALSE(FileExists(dir.path() + "comp.mod"));
    EXPECT_FALSE(FileExists(dir.path() + "Settings/HARDWARE.INI"));
    EXPECT_FALSE(FileExists(dir.path() + "Settings/VINDAR.INI"));
    EXPECT_TRUE(boxes.empty()) << "no question";
}

TEST_F(MainWindowTest, RunOnlyStartsOffScreenAndKeepsItsModuleWhenAsked)
{
    // With a module present, run-only loads it and runs at once on a window placed at x -4000. It
    // reads the folders but not the options, since RASTER=1 leaves RootGrid off.
    WriteModule();
    const std::string before = test::TempDir::read(dir.path() + "comp.mod");
    dir.write("Settings/VINDAR.INI", "[DIRECTORIES]\r\nMACROS=/data/m/\r\n[OPTIONS]\r\nRASTER=1\r\n");
    Create("Mixer");
    form->FormShow({"ignored.prj"});
    EXPECT_TRUE(form->CompModLoaded);
    EXPECT_TRUE(Program().Running) << "a stand-alone program runs at once";
    EXPECT_EQ(form->x(), -4000);
    EXPECT_EQ(form->MacroFolder, "/data/m/") << "the folders are read in run-only mode too";
    EXPECT_FALSE(form->RootGrid) << "options are not";
    form->Run()->StopRun();
    // With AutoSave the close rewrites comp.mod and writes HARDWARE.INI, but leaves the settings
    // file byte for byte as it was.
    form->PanelWindow()->Opt.AutoSave = true;
    ASSERT_TRUE(form->close());
    EXPECT_TRUE(Program().RunOnly);
    EXPECT_NE(test::TempDir::read(dir.path() + "comp.mod"), before) << "written anew";
    EXPECT_TRUE(FileExists(dir.path() + "Settings/HARDWARE.INI"));
    EXPECT_EQ(test::TempDir::read(dir.path() + "Settings/VINDAR.INI"),
              "[DIRECTORIES]\r\nMACROS=/data/m/\r\n[OPTIONS]\r\nRASTER=1\r\n")
        << "a stand-alone program never writes the settings file";
}

TEST_F(MainWindowTest, RunOnlyWithoutAutoSaveLeavesTheModule)
{
    // With AutoSave off the module keeps its earlier bytes.
    WriteModule();
    const std::string before = test::TempDir::read(dir.path() + "comp.mod");
    Create("mixer");
    form->FormShow({});
    form->Run()->StopRun();
    form->PanelWindow()->Opt.AutoSave = false;
    ASSERT_TRUE(form->close());
    EXPECT_EQ(test::TempDir::read(dir.path() + "comp.mod"), before);
}

TEST_F(MainWindowTest, CloseAsksAndCancelKeepsTheWindow)
{
    Create();
    form->FormShow({});
    AddLabel(form->RootSheet());
    // The added label makes the project ask at close. Cancel keeps the window, and No closes
    // without saving.
    answer = IDCANCEL;
    EXPECT_FALSE(form->close());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(closedCount, 0);
    answer = IDNO;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(closedCount, 1);
}

TEST_F(MainWindowTest, CloseDuringARunStopsFirstAndAsksOnceAfterTheDelay)
{
    Program().FastMode = false;
    dir.write("Settings/SPEED.INI", "[Speed]\r\nFast=0\r\n");
    Create();
    form->FormShow({});
    AddLabel(form->RootSheet());
    form->Run()->StartRun();
    ASSERT_TRUE(Program().Running);

    // A close during a run stops the run, refuses, and sets ClosePending without asking yet.
    EXPECT_FALSE(form->close()) << "refused while the run stops";
    EXPECT_FALSE(Program().Running);
    EXPECT_TRUE(form->ClosePending());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(form->close()) << "a second close before the delay waits for the first";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(closedCount, 0);

    // Firing the 30 ms delay performs the pending close. processEvents lets it finish: one save
    // question, one closed window.
    timers.at(30)->Fire();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.size(), 1u) << "the delayed close asks whether to save";
    EXPECT_EQ(closedCount, 1);
}

// The delayed close can fire in an event the run's slow tick pumps: the
// window waits until the tick has returned before it lets the driver go.
TEST_F(MainWindowTest, DelayedCloseInsideASlowTickWaitsForTheTickToReturn)
{
    Program().FastMode = false;
    dir.write("Settings/SPEED.INI", "[Speed]\r\nFast=0\r\n");
    Create();
    form->FormShow({});
    form->Run()->StartRun();
    ASSERT_TRUE(Program().Running);
    form->PanelWindow()->Opt.AutoSave = false;
    int inTick = -1;
    // Queued on the window, this runs inside the event the 1 ms tick pumps. A close and its delay
    // fired there must not close the window yet, so inTick stays 0.
    QTimer::singleShot(0, form.get(), [&] {
        EXPECT_FALSE(form->close());
        timers.at(30)->Fire();
        inTick = closedCount;
    });
    timers.at(1)->Fire();
    EXPECT_EQ(inTick, 0) << "not closed under the tick";
    EXPECT_EQ(closedCount, 0);
    EXPECT_TRUE(form->ClosePending());
    timers.at(30)->Fire();
    QCoreApplication::processEvents();
    EXPECT_EQ(closedCount, 1);
}

TEST_F(MainWindowTest, QuietCloseDoesNotAsk)
{
    Create();
    form->FormShow({});
    AddLabel(form->RootSheet());
    // A quiet close skips the save question even though the project has a label.
    form->RequestQuietClose();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(closedCount, 1);
}

TEST_F(MainWindowTest, RecentFiles)
{
    Create();
    // Five additions keep the newest four, newest first.
    for (const char* f : {"/p/a.prj", "/p/b.prj", "/p/c.prj", "/p/d.prj", "/p/e.prj"})
        form->AddToHistory(f);
    const std::vector<std::string> top = {"/p/e.prj", "/p/d.prj", "/p/c.prj", "/p/b.prj"};
    EXPECT_EQ(form->Recent().History, top);
    form->AddToHistory("/p/c.prj");          // already listed: keeps its place
    form->AddToHistory("/p/macro.MAK");      // no project
    form->AddToHistory(dir.path() + "Backup.prj"); // the run backup
    EXPECT_EQ(form->Recent().History, top);
    // Menu items show "&n " and the path in lower case, while History keeps the letter case it was
    // given.
    EXPECT_EQ(form->Recent().Items[0]->text().toStdString(), "&1 /p/e.prj");
    EXPECT_TRUE(form->Recent().Items[3]->isVisible());
    form->AddToHistory("/p/Upper.PRJ");
    EXPECT_EQ(form->Recent().History[0], "/p/Upper.PRJ");
    EXPECT_EQ(form->Recent().Items[0]->text().toStdString(), "&1 /p/upper.prj");

    const std::string stored = SaveEmptyProject("Mixed.PRJ");
    form->AddToHistory(stored);
    EXPECT_EQ(form->Recent().Items[0]->text().toStdString(), "&1 " + Lower(stored));
    // HistoryClick counts from 1, so 1 loads the top entry, which is the stored file in its
    // original case.
    form->HistoryClick(1);
    EXPECT_EQ(form->Files()->ProjectFileName(), stored) << "the entry as stored, not as shown";
    form->FormShow({});
    ASSERT_TRUE(form->close());
    // Keys count from 1 as well: D2 is the second entry, the one that was on top before the stored
    // project.
    EXPECT_EQ(Settings().ReadString("History", "D2", ""), "/p/Upper.PRJ");
}

// ---------------------------------------------------------------------------
// Sheet tabs

TEST_F(MainWindowTest, MacroTabsOpenSwitchAndClose)
{
    Create();
    form->FormShow({});
    TPlatine& root = form->RootSheet();
    TMakro& m1 = AddMacro(root, "FIRST");
    TMakro& m2 = AddMacro(root, "SECOND");

    // Each opened macro adds a tab after the root tab and becomes current. Its tab shows the name
    // padded with one blank on each side.
    form->OpenMacroSheet(m1);
    form->OpenMacroSheet(m2);
    ASSERT_EQ(form->TabSet->count(), 3);
    EXPECT_EQ(form->TabSet->tabText(1).toStdString(), " FIRST ");
    EXPECT_EQ(form->CurrentSheet(), m2.OwnSheet());
    EXPECT_EQ(form->PlatineScrollbox->Sheet(), m2.OwnSheet()) << "the view shows the current sheet";
    EXPECT_FALSE(root.Visible);
    EXPECT_TRUE(m2.OwnSheet()->Visible);
    // The save button works only on the root tab.
    EXPECT_FALSE(form->ToolButton3->isEnabled()) << "save only on the root tab";

    form->OpenMacroSheet(m1);  // already open: its tab is selected
    EXPECT_EQ(form->TabSet->count(), 3);
    EXPECT_EQ(form->TabSet->currentIndex(), 1);
    EXPECT_EQ(form->CurrentSheet(), m1.OwnSheet());

    // Closing the middle tab shows the tab that moves into its place.
    form->Makrofensterschliessen1Click();  // the second of three: the third shows
    EXPECT_EQ(form->TabSet->count(), 2);
    EXPECT_EQ(form->CurrentSheet(), m2.OwnSheet());
    EXPECT_EQ(form->OpenSheets(), (std::vector<TPlatine*>{&root, m2.OwnSheet()}));

    form->naechstes1Click();  // after the last tab comes the first
    EXPECT_EQ(form->TabSet->currentIndex(), 0);
    EXPECT_EQ(form->CurrentSheet(), &root);
    EXPECT_EQ(form->PlatineScrollbox->Sheet(), &root);
    EXPECT_TRUE(form->ToolButton3->isEnabled());
    form->Makrofensterschliessen1Click();  // nothing on the root tab
    EXPECT_EQ(form->TabSet->count(), 2);
}

TEST_F(MainWindowTest, ClosingTheLastTabShowsThePreviousAndDeletingAMacroClosesItsTab)
{
    Create();
    form->FormShow({});
    TPlatine& root = form->RootSheet();
    TMakro& m1 = AddMacro(root, "A");
    TMakro& m2 = AddMacro(root, "B");
    form->OpenMacroSheet(m1);
    form->OpenMacroSheet(m2);
    // Closing the last tab shows the one before it.
    form->Makrofensterschliessen1Click();
    EXPECT_EQ(form->CurrentSheet(), m1.OwnSheet());

    // Back on the root tab, deleting the selected macro also closes its open tab. One macro is
    // left on the root sheet.
    form->TabSetChange(0);
    root.SelectAll(false);
    root.SelectObject(&m1, true);
    ASSERT_EQ(form->CurrentSheet(), &root);
    ASSERT_TRUE(m1.Selected);
    form->Lschen1Click();
    EXPECT_EQ(form->TabSet->count(), 1);
    EXPECT_EQ(form->OpenSheets().size(), 1u);
    EXPECT_EQ(std::count_if(root.Objects.begin(), root.Objects.end(),
                            [](auto& o) { return dynamic_cast<TMakro*>(o.get()) != nullptr; }),
              1);
}

TEST_F(MainWindowTest, EditMacroFromTheContextMenuOpensTheSelectedMacro)
{
    Create();
    form->FormShow({});
    TPlatine& root = form->RootSheet();
    AddLabel(root);
    TMakro& m = AddMacro(root, "INNER");
    root.SelectObject(&m, true);
    // For a selected macro the context menu enables Edit, shows Help and hides the data sheet
    // entry.
    form->ShowComponentMenu(false);
    EXPECT_TRUE(form->Bearbeiten2->isEnabled());
    EXPECT_TRUE(form->Hilfe2->isVisible());
    EXPECT_FALSE(form->HerstellerDatenblattVertrieb1->isVisible());
    // Editing the macro from the menu opens its sheet in a new tab and makes it current.
    form->Bearbeiten2Click();
    EXPECT_EQ(form->CurrentSheet(), m.OwnSheet());
    EXPECT_EQ(form->TabSet->count(), 2);
}

// ---------------------------------------------------------------------------
// Tool modes and editing commands

TEST_F(MainWindowTest, ToolButtonsSetTheModeOfEveryOpenSheet)
{
    Create();
    form->FormShow({});
    TMakro& m = AddMacro(form->RootSheet(), "M");
    form->OpenMacroSheet(m);
    const struct {
        int tag;
        int mode;
    } cases[] = {{2, 0}, {3, 2}, {1, 1}};
    for (const auto& c : cases) {
        form->SpeedBtnClick(c.tag);
        for (TPlatine* s : form->OpenSheets()) {
            EXPECT_EQ(s->ToolMode, c.mode) << c.tag;
            EXPECT_EQ(s->PreviousToolMode, c.mode) << c.tag;
        }
        EXPECT_EQ(form->PressedToolTag(), c.tag);
    }
    // A sheet placing pasted objects keeps the buttons as they are.
    form->CurrentSheet()->ToolMode = 3;
    // Mode 3 keeps the button pressed by the last click, tag 1. Mode 2 maps back to tag 3.
    form->SyncToolButtons();
    EXPECT_EQ(form->PressedToolTag(), 1);
    form->CurrentSheet()->ToolMode = 2;
    form->SyncToolButtons();
    EXPECT_EQ(form->PressedToolTag(), 3);
}

TEST_F(MainWindowTest, EditMenuFollowsSelectionAndClipboard)
{
    Create();
    form->FormShow({});
    TPlatine& root = form->RootSheet();
    // Bearbeiten1Click and Fenster1Click refresh the enable state of their menus. With an empty
    // sheet and only the root tab every entry checked here is off.
    form->Bearbeiten1Click();
    for (QAction* a : {form->Ausschneiden1, form->Kopieren1, form->Lschen1, form->Duplizieren1, form->Einfgen1,
                       form->Allesauswhlen1, form->Aufrumen1, form->Nachvornesetzen1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    form->Fenster1Click();
    EXPECT_FALSE(form->Makrofensterschliessen1->isEnabled());
    EXPECT_FALSE(form->naechstes1->isEnabled());

    TText& t = AddLabel(root);
    form->Bearbeiten1Click();
    // A label with nothing selected enables Select All but not Copy.
    EXPECT_TRUE(form->Allesauswhlen1->isEnabled());
    EXPECT_FALSE(form->Kopieren1->isEnabled());
    form->Allesauswhlen1Click();
    EXPECT_TRUE(t.Selected);
    form->Bearbeiten1Click();
    EXPECT_TRUE(form->Kopieren1->isEnabled());
    EXPECT_TRUE(form->ToolButton6->isEnabled());
    // ToolButton8 stays off until the clipboard holds something, as it does after the cut.
    EXPECT_FALSE(form->ToolButton8->isEnabled());

    form->Ausschneiden1Click();
    EXPECT_TRUE(root.Objects.empty());
    EXPECT_GT(form->Clipboard().size(), 0u);
    EXPECT_TRUE(form->ToolButton8->isEnabled());
    // Cut and paste go through the window's own clipboard stream, not a system clipboard.
    EXPECT_EQ(root.ClipboardStream, &form->Clipboard()) << "the window's own clipboard";
    // The pasted label keeps its text.
    form->Einfgen1Click();
    ASSERT_EQ(root.Objects.size(), 1u);
    EXPECT_EQ(static_cast<TText&>(*root.Objects[0]).Text, "Text");

    // Dropping with the left button places the pasted object. Only after that is it selected again
    // and duplicated into a second object.
    form->PlatineScrollbox->Drop(Qt::LeftButton);  // placed
    root.SelectAll(false);
    root.SelectObject(root.Objects[0].get(), true);
    form->Duplizieren1Click();
    EXPECT_EQ(root.Objects.size(), 2u);
}

TEST_F(MainWindowTest, DeleteActsOnlyWhileTheMainWindowIsActive)
{
    Create();
    form->FormShow({});
    TPlatine& root = form->RootSheet();
    AddLabel(root);
    root.SelectAll(true);
    // While IsActiveWindow reports false, Delete leaves the selection in place.
    active = false;
    form->Lschen1Click();
    EXPECT_EQ(root.Objects.size(), 1u);
    active = true;
    form->Lschen1Click();
    EXPECT_TRUE(root.Objects.empty());
}

TEST_F(MainWindowTest, SheetHintGoesOnDeleteAndWhenTheMouseLeavesTheSheet)
{
    Create();
    form->FormShow({});
    TPlatine& root = form->RootSheet();
    AddLabel(root);
    root.SelectAll(true);
    // The HintText signal shows the hint box. Delete hides it, and so does a Leave event on the
    // sheet view's viewport.
    const auto showHint = [&] { emit form->PlatineScrollbox->HintText("TEXT1"); };
    showHint();
    ASSERT_FALSE(form->HintBox->isHidden());
    form->Lschen1Click();
    EXPECT_TRUE(form->HintBox->isHidden());

    showHint();
    ASSERT_FALSE(form->HintBox->isHidden());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form->PlatineScrollbox->viewport(), &leave);
    EXPECT_TRUE(form->HintBox->isHidden());
}

TEST_F(MainWindowTest, GridSwitchesTheRootFlagFromAnyTab)
{
    Create();
    form->FormShow({});
    TMakro& m = AddMacro(form->RootSheet(), "M");
    form->OpenMacroSheet(m);
    // The grid button switches RootGrid even while a macro tab is current.
    form->SB_RasterClick();
    EXPECT_TRUE(form->RootGrid);
    EXPECT_TRUE(form->SB_Raster->isChecked());
    EXPECT_TRUE(form->PlatineScrollbox->GridVisible());
    form->SB_RasterClick();
    EXPECT_FALSE(form->RootGrid);
}

TEST_F(MainWindowTest, RunLocksEditingButKeepsTheRunControls)
{
    Program().FastMode = false;
    dir.write("Settings/SPEED.INI", "[Speed]\r\nFast=0\r\n");
    Create();
    form->FormShow({});
    AddLabel(form->RootSheet());
    form->RootSheet().SelectAll(true);
    form->Run()->StartRun();
    ASSERT_TRUE(Program().Running);
    // Triggering the action, as the Del shortcut does, deletes nothing during a run.
    form->Lschen1->trigger();  // the Del shortcut
    EXPECT_EQ(form->RootSheet().Objects.size(), 1u) << "nothing is edited during a run";
    EXPECT_FALSE(form->ToolButton6->isEnabled());
    EXPECT_FALSE(form->Bearbeiten1->menuAction()->isEnabled());
    EXPECT_FALSE(form->StandardBtn->isEnabled());
    for (QToolButton* b : {form->SB_Start, form->SB_Stop, form->SB_HILO, form->SB_Front, form->SB_Status, form->HintBtn})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(form->cbSpeed->isEnabled());
    // Starting a run writes Backup.prj into the program folder but never adds it to History, whose
    // top entry stays empty.
    EXPECT_TRUE(FileExists(dir.path() + "Backup.prj"));
    EXPECT_TRUE(form->Recent().History[0].empty()) << "the backup is not a recent project";
    form->Run()->StopRun();
    EXPECT_TRUE(form->Bearbeiten1->menuAction()->isEnabled());
    EXPECT_TRUE(form->StandardBtn->isEnabled());
    // After the run stops, editing is enabled again and the status label shows "---".
    EXPECT_EQ(form->Status->text().toStdString(), "---");
}

} // namespace
} // namespace vk

namespace vk {
namespace {

TEST_F(MainWindowTest, DuringARunTheMouseOverAStubNamesItsPin)
{
    Program().FastMode = false;
    dir.write("Settings/SPEED.INI", "[Speed]\r\nFast=0\r\n");
    Create();
    form->FormShow({});
    TPlatine& root = form->RootSheet();
    // Adding a macro puts stubs for its pins on the parent sheet. The loop keeps the last stub it
    // finds.
    auto& m = AddMacro(root, "M");  // a macro has pins with stubs
    TSegment* stub = nullptr;
    for (auto& o : root.Objects)
        if (auto* w = dynamic_cast<TSegment*>(o.get()); w && w->IsStub())
            stub = w;
    ASSERT_NE(stub, nullptr);
    // PinAt with tolerance 2 finds the stub's pin at its midpoint, and finds no pin 500 units
    // below it.
    const TPoint mid{(stub->X1 + stub->X2) / 2, (stub->Y1 + stub->Y2) / 2};
    EXPECT_EQ(TForm1::PinAt(root, mid, 2), stub->Pin());
    EXPECT_EQ(TForm1::PinAt(root, {mid.x, mid.y + 500}, 2), nullptr);

    // The view gets a size and is centred on the midpoint, so SheetToScreen gives a point inside
    // the viewport. A mouse move there during the run sets PinUnderMouse to that stub's pin.
    form->PlatineScrollbox->resize(800, 600);
    form->PlatineScrollbox->CentreOn(mid);
    form->Run()->StartRun();
    ASSERT_TRUE(Program().Running);
    const QPoint at = form->PlatineScrollbox->SheetToScreen(mid);
    QMouseEvent move(QEvent::MouseMove, at, form->PlatineScrollbox->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->PlatineScrollbox->viewport(), &move);
    EXPECT_EQ(form->Run()->PinUnderMouse, stub->Pin());
    (void)m;
    form->Run()->StopRun();
}

} // namespace
} // namespace vk
