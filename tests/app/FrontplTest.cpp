// The panel window: its project section, modes, tabs, keys and messages.
#include "panel/base/ElementRepaints.h"
#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "core/ui/Hintbox.h"
#include "panel/base/PanelGlobals.h"
#include "panel/base/PanelTestParts.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QPrinterInfo>
#include <gtest/gtest.h>

#include <unistd.h>

namespace vk {
namespace {

using FrontplBytes = std::vector<uint8_t>;

void Append(FrontplBytes& b, std::initializer_list<int> v)
{
    for (int x : v)
        b.push_back(uint8_t(x));
}
void AppendText(FrontplBytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

class PanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::RegisterTestPanelClasses();
        // The expected texts in these tests, such as the tab name "Front panel 1" and the message
        // box texts, are those of this language setting; TearDown sets the language back to 0.
        SetUiLanguage(1);
        // Program() state is global and outlives each test, so the fixture starts every window in
        // design mode whatever an earlier test left behind.
        Program().RunOnly = false;
        Program().Running = false;
        // The window is built only after the global program flags are set.
        win = std::make_unique<TFrontplatte>();
        SetPanelSeam(&win->Binding());
        // Message boxes are never shown: each request is recorded in boxes in order, and the
        // handler returns answer, which is IDOK unless a test changes it.
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r);
            return answer;
        });
    }
    // The handler captures this, so it is removed first; the window is destroyed before the
    // language is reset.
    void TearDown() override
    {
        SetMessageBoxHandler({});
        win.reset();
        SetUiLanguage(0);
    }
    // Creates a test lamp on the root designer and then moves it to the given panel number, which
    // need not have a tab yet (see TabsAreAddedForElementsOfLaterPanels).
    TFP_Element* AddLamp(int panel, const std::string& name)
    {
        TFP_Element* e = win->RootDesign()->CreateElement("TTestLamp");
        e->SetFrontplattenNR(panel);
        e->ElementName = name;
        return e;
    }
    // Serialises the window's project section into a fresh in-memory stream and returns the raw
    // bytes, so tests can compare, cut or patch them.
    FrontplBytes Section()
    {
        TStream s(true);
        TWriter w(s);
        win->WriteProjectSection(w);
        return s.bytes();
    }

    std::unique_ptr<TFrontplatte> win;
    // Every message box request made during the test, oldest first.
    std::vector<MessageRequest> boxes;
    int answer = IDOK;
};

// Compares byte for byte, so any change to the order, size or default of a field written by
// WriteProjectSection breaks this test.
TEST_F(PanelWindowTest, ProjectSectionBytesOfAFreshPanel)
{
    win->setGeometry(-20, 30, 600, 400);
    win->Opt.AutoSave = true; // every new project sets it
    win->Web.ServerPath = "C:\\x.exe";
    FrontplBytes want;
    Append(want, {0xEC, 0xFF, 0x1E, 0x00, 0x58, 0x02, 0x90, 0x01, 11});
    AppendText(want, "Front panel");
    // The title is a fixed-size field of a length byte and 50 bytes, so the 11 characters of
    // "Front panel" are followed by 39 zero bytes; the other tests rely on the same 8 + 51 layout.
    want.resize(want.size() + 39, 0);
    Append(want, {0x02, 0x01, 0x06, 0x0D});
    AppendText(want, "Front panel 1");
    Append(want, {0x02, 0x00, 0x09, 0x09, 0x09, 0x08, 0x08, 0x08, 0x09, 0x06, 0x00, 0x09, 0x08, 0x09, 0x09,
                  0x06, 0x00, 0x08, 0xEC, 0xE9, 0xD8, 0x00, 0x08});
    Append(want, {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x64, 0x05, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F, 0x06, 0x00, 0x08, 0x09, 0x08, 0x02, 0xFF, 0x02, 0x00,
                  0x02, 0x00, 0x02, 0x00});
    Append(want, {0x06, 0x08});
    AppendText(want, "C:\\x.exe");
    Append(want, {0x02, 0x00, 0x02, 0x05, 0x02, 0x00, 0x08});
    EXPECT_EQ(Section(), want);
}

// Writes a section, reads it into a second window, checks the fields, and writes again, expecting
// the very same bytes.
TEST_F(PanelWindowTest, ProjectSectionRoundTrip)
{
    win->setGeometry(-20, 30, 200, 150);
    // A 60-character title comes back as 50 characters; since the second write equals the first,
    // the cut to 50 also happens when writing.
    win->SetTitle(std::string(60, 'T'));
    // Tab names have no such limit: the 300-character name survives the round trip whole.
    win->TabControl1->addTab(QString::fromStdString(std::string(300, 'n')));
    win->TabControl1->setCurrentIndex(1);
    win->Opt.HelpBtn = true;
    win->Opt.IconFile = "";
    win->Print.PrintComments = {"one", "two"};
    win->Print.PrintHeadline = "Head";
    win->Web.PublishMode = 0;
    win->Web.RefreshInterval = 9;
    win->Web.ServerPath = "srv";
    const FrontplBytes first = Section();

    // Reading into this second window also sets PanelGlobals().RootPanelName, a global shared by
    // all windows, as checked below.
    TFrontplatte other;
    TStream s(first, true);
    TReader r(s);
    other.ReadProjectSection(r, 46);
    // Nothing is left over, so for version 46 the reader consumes exactly what the writer wrote.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(other.Opt.Title, std::string(50, 'T'));
    EXPECT_EQ(PanelGlobals().RootPanelName, std::string(50, 'T'));
    EXPECT_EQ(other.geometry(), QRect(-20, 30, 200, 150));
    ASSERT_EQ(other.TabNames().size(), 2u);
    EXPECT_EQ(other.TabNames()[1], std::string(300, 'n'));
    EXPECT_EQ(other.TabIndex(), 1);
    EXPECT_TRUE(other.Opt.HelpBtn);
    EXPECT_EQ(other.Print.PrintComments, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(other.Web.RefreshInterval, 9);

    TStream again(true);
    TWriter w(again);
    other.WriteProjectSection(w);
    EXPECT_EQ(again.bytes(), first);
}

// Older files hold fewer fields; what they do not hold keeps its value,
// except what the reader sets for them.
TEST_F(PanelWindowTest, OlderProjectSectionsKeepOrResetByVersion)
{
    // A version-2 section: bounds and title only.
    FrontplBytes v2;
    Append(v2, {10, 0, 10, 0, 100, 0, 100, 0, 2, 'T', 'T'});
    // The title field is fixed-size, so a version-2 section is always 8 + 51 = 59 bytes, whatever
    // the length of the title.
    v2.resize(8 + 51, 0);
    struct Case {
        int version;
        FrontplBytes bytes;
    };
    // These values differ from the defaults, which shows which fields a version-2 read keeps and
    // which it resets.
    win->Opt.InternalBtn = true;
    win->Print.PrintHeadline = "kept";
    win->Web.PublishMode = 2;
    win->Web.ServerPath = "mine";
    win->Opt.ToolbarMode = 2;
    {
        TStream s(v2, true);
        TReader r(s);
        // A version-2 read resets the tabs to one default tab, sets Skalierbar, AutoSave and
        // ShowHint, clears the listed buttons and sets ToolbarMode to 0, but keeps InternalBtn,
        // PrintHeadline and PublishMode.
        win->ReadProjectSection(r, 2);
        EXPECT_EQ(win->TabNames(), (std::vector<std::string>{"Front panel 1"}));
        EXPECT_TRUE(win->Opt.Skalierbar);
        EXPECT_TRUE(win->Opt.AutoSave);
        EXPECT_TRUE(win->Opt.ShowHint);
        EXPECT_FALSE(win->Opt.OpenBtn || win->Opt.SaveBtn || win->Opt.DlgBtn || win->Opt.PrintBtn ||
                     win->Opt.CopyBtn || win->Opt.HWBtn || win->Opt.HintBtn || win->Opt.HelpBtn);
        EXPECT_TRUE(win->Opt.InternalBtn);
        EXPECT_EQ(win->Print.PrintHeadline, "kept");
        EXPECT_EQ(win->Web.PublishMode, 2);
        EXPECT_EQ(win->Opt.ToolbarMode, 0);
    }
    // A full current section cut at the end of each older version.
    win->Opt.InternalBtn = true;
    win->Web.PublishMode = 0;
    win->Web.ServerPath = "srv";
    win->Print.PrintHeadline = "new";
    const FrontplBytes full = Section();
    // Field 24 (InternalBtn) starts right after the colour; find its offset
    // from the end: everything after the colour belongs to version 40+.
    const size_t afterColour = 8 + 51 + 2 + 15 + 2 + 7 + 2 + 4 + 2 + 1 + 4;
    {
        win->Opt.InternalBtn = true;
        win->Print.PrintHeadline = "kept";
        FrontplBytes v39(full.begin(), full.begin() + long(afterColour));
        TStream s(v39, true);
        TReader r(s);
        // Version 39 stops exactly at the colour, so the whole prefix is consumed; InternalBtn is
        // reset to false, while PrintHeadline keeps its value.
        win->ReadProjectSection(r, 39);
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_FALSE(win->Opt.InternalBtn);
        EXPECT_EQ(win->Print.PrintHeadline, "kept");
    }
    {
        win->Web.PublishMode = 2;
        win->Web.ServerPath = "elsewhere";
        // For version 42 the server path is derived from the program folder rather than read; the
        // folder is global, so it is cleared again afterwards.
        SetProgramFolder("/opt/vk/");
        TStream s(full, true);
        TReader r(s);
        // Read as version 42, the section still yields PrintHeadline "new" from the stream, while
        // ServerPath is built from the folder plus a fixed relative path and PublishMode is set to
        // 0.
        win->ReadProjectSection(r, 42);
        // The web fields of the stream are not read: they are left over.
        EXPECT_GT(s.remaining(), 0u);
        EXPECT_EQ(win->Web.ServerPath, "/opt/vk/VKWebServer\\VKWebServer10.exe");
        EXPECT_EQ(win->Web.PublishMode, 0);
        EXPECT_EQ(win->Print.PrintHeadline, "new");
        SetProgramFolder("");
    }
}

TEST_F(PanelWindowTest, DamagedProjectSectionFailsAndChangesNothing)
{
    // A second tab makes a partly applied read visible as a change in the tab count.
    win->TabControl1->addTab("Second");
    FrontplBytes full = Section();
    const std::string title = win->Opt.Title;
    // Cutting 5 bytes makes the reader run out near the end; the test requires that the
    // StreamError leaves the title and the tabs exactly as they were.
    full.resize(full.size() - 5);
    win->SetTitle("Before");
    TStream s(full, true);
    TReader r(s);
    EXPECT_THROW(win->ReadProjectSection(r, 46), StreamError);
    EXPECT_EQ(win->Opt.Title, "Before");
    EXPECT_EQ(win->TabNames().size(), 2u);

    // A tab count far beyond reason is refused before anything is allocated.
    FrontplBytes wild(full.begin(), full.begin() + 59);
    Append(wild, {0x04, 0xFF, 0xFF, 0xFF, 0x7F});
    TStream w2(wild, true);
    TReader r2(w2);
    EXPECT_THROW(win->ReadProjectSection(r2, 46), StreamError);
}

// One row of the table: six mode and option inputs, then the expected style and whether minimise
// and maximise icons are shown.
struct BorderCase {
    bool design, run, runOnly, skalierbar, toolTitel, fullScreen;
    TBorderStyle style;
    bool minMax;
};

TEST(PanelBorderStyle, ChosenByModeAndOptions)
{
    // With run or runOnly set, fullScreen wins and gives None; in plain design mode fullScreen is
    // ignored; toolTitel picks the tool-window styles; skalierbar makes a run resizable with
    // icons; runOnly in design acts like a run.
    const BorderCase cases[] = {
        {true, false, false, false, false, false, TBorderStyle::Sizeable, true},
        {true, false, false, false, true, false, TBorderStyle::SizeToolWin, true},
        {true, false, false, false, false, true, TBorderStyle::Sizeable, true},
        {false, true, false, false, false, false, TBorderStyle::Single, false},
        {false, true, false, true, false, false, TBorderStyle::Sizeable, true},
        {false, true, false, false, true, false, TBorderStyle::ToolWindow, false},
        {false, true, false, true, true, false, TBorderStyle::SizeToolWin, true},
        {false, true, false, true, false, true, TBorderStyle::None, false},
        {true, false, true, false, false, false, TBorderStyle::Single, false},
        {true, false, true, false, false, true, TBorderStyle::None, false},
    };
    for (const auto& c : cases) {
        const TBorderChoice b = ChooseBorderStyle(c.design, c.run, c.runOnly, c.skalierbar, c.toolTitel, c.fullScreen);
        // Streams the six inputs, so a failing row can be identified in the output.
        EXPECT_EQ(b.Style, c.style) << c.design << c.run << c.runOnly << c.skalierbar << c.toolTitel << c.fullScreen;
        EXPECT_EQ(b.MinMaxIcons, c.minMax);
    }
}

TEST_F(PanelWindowTest, RunModeShowsOnlyPermittedButtons)
{
    win->Opt.OpenBtn = false;
    win->Opt.SaveBtn = true;
    win->Opt.PrintBtn = false;
    win->Opt.HWBtn = false;
    // In a run, each button is shown or hidden by its own Opt flag; the status bar is hidden and
    // the designer stops editing.
    win->SetRunMode(true);
    // A run's changes of the elements are repainted in batches.
    EXPECT_TRUE(BatchedRepaints());
    EXPECT_TRUE(win->OpenBtn->isHidden());
    EXPECT_FALSE(win->SaveBtn->isHidden());
    EXPECT_TRUE(win->PrintBtn->isHidden());
    EXPECT_TRUE(win->HWBtn->isHidden());
    EXPECT_TRUE(win->Statusbar->isHidden());
    EXPECT_FALSE(win->RootDesign()->isEditing);
    // Returning to design restores the Sizeable border and the minimise and maximise icons,
    // whatever the run used.
    win->SetRunMode(false);
    EXPECT_FALSE(BatchedRepaints());
    // Design mode offers the configuration buttons, never open and save.
    EXPECT_TRUE(win->SaveBtn->isHidden());
    EXPECT_FALSE(win->PrintBtn->isHidden());
    EXPECT_FALSE(win->HWBtn->isHidden());
    EXPECT_FALSE(win->Statusbar->isHidden());
    EXPECT_TRUE(win->RootDesign()->isEditing);
    EXPECT_EQ(win->BorderStyle(), TBorderStyle::Sizeable);
    EXPECT_TRUE(win->HasMinMaxIcons());
}

TEST_F(PanelWindowTest, FullScreenRunMaximisesWithoutBorder)
{
    // Full screen applies only to a run, so leaving the run restores the Sizeable border and state
    // code 0.
    win->Opt.FullScreen = true;
    win->SetRunMode(true);
    EXPECT_EQ(win->BorderStyle(), TBorderStyle::None);
    EXPECT_EQ(win->WindowStateCode(), 2);
    win->SetRunMode(false);
    EXPECT_EQ(win->BorderStyle(), TBorderStyle::Sizeable);
    EXPECT_EQ(win->WindowStateCode(), 0);
}

TEST_F(PanelWindowTest, LeavingARunRestoresNormalBoundsWithoutAutoSave)
{
    win->setGeometry(50, 60, 500, 300);
    // NormalBounds holds left, top, right and bottom: {50, 60, 550, 360} is the rectangle at (50,
    // 60) with size 500 x 300, which the window gets back after the run.
    win->NormalBounds = {50, 60, 550, 360};
    win->SetRunMode(true);
    // The size used during the run is dropped on leaving, because the fixture does not turn
    // AutoSave on.
    win->setGeometry(0, 0, 900, 700);
    win->SetRunMode(false);
    EXPECT_EQ(win->geometry(), QRect(50, 60, 500, 300));
}

TEST_F(PanelWindowTest, DeletingPanels)
{
    // Two new panels make three tabs, at indexes 0 to 2.
    win->NeueFrontplatte1Click();
    win->NeueFrontplatte1Click();
    ASSERT_EQ(win->TabNames().size(), 3u);
    // Panel numbers are zero-based, like tab indexes, so this lamp is on the third tab.
    TFP_Element* onLast = AddLamp(2, "L1");
    // A panel with an element stays, with a message.
    win->TabControl1->setCurrentIndex(2);
    // Lschen1Click deletes the current panel only if no element is on it; otherwise it records one
    // message box and keeps the tab.
    win->Lschen1Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Only empty front panels can be deleted!");
    EXPECT_EQ(boxes[0].caption, "Delete front panel");
    EXPECT_EQ(win->TabNames().size(), 3u);
    // A middle panel goes; the index stays and shows the next panel, whose
    // elements move down by one.
    win->TabControl1->setCurrentIndex(1);
    win->Lschen1Click();
    EXPECT_EQ(win->TabNames(), (std::vector<std::string>{"Front panel 1", "Front panel 3"}));
    EXPECT_EQ(win->TabIndex(), 1);
    // Deleting index 1 moves the lamp from panel 2 to panel 1, so element numbers stay equal to
    // tab indexes.
    EXPECT_EQ(onLast->FrontplattenNR, 1);
    // The last panel, when empty, gives way to the previous one.
    win->NeueFrontplatte1Click();
    EXPECT_EQ(win->TabIndex(), 2);
    win->Lschen1Click();
    EXPECT_EQ(win->TabIndex(), 1);
    EXPECT_EQ(win->TabNames().size(), 2u);
}

TEST_F(PanelWindowTest, MovingAPanelSwapsNumbersAndNames)
{
    win->NeueFrontplatte1Click();
    TFP_Element* a = AddLamp(0, "A");
    TFP_Element* b = AddLamp(1, "B");
    win->TabControl1->setCurrentIndex(1);
    // Nachlinks1Click swaps the current panel with its left neighbour: tab names and the elements'
    // panel numbers are swapped, and the current index follows the moved panel.
    win->Nachlinks1Click();
    EXPECT_EQ(win->TabIndex(), 0);
    EXPECT_EQ(win->TabNames(), (std::vector<std::string>{"Front panel 2", "Front panel 1"}));
    EXPECT_EQ(a->FrontplattenNR, 1);
    EXPECT_EQ(b->FrontplattenNR, 0);
    // Elements of the shown panel sit on the designer, the others are parked.
    EXPECT_EQ(b->parentWidget(), win->RootDesign());
    EXPECT_EQ(a->parentWidget(), win->HiddenPanel);
}

TEST(PanelGeometry, StoredSizesAreBoundToTheScreen)
{
    const QSize screen(1920, 1080);
    const struct {
        QRect in, out;
    } cases[] = {
        {{10, 20, 600, 400}, {10, 20, 600, 400}},
        {{0, 0, 32767, 32767}, {0, 0, 1920, 1080}},          // the largest a project holds
        {{-5, -7, -32768, 0}, {-5, -7, 1, 1}},               // nothing negative or empty
        {{2000000, -2000000, 2000000000, 3}, {32767, -32768, 1920, 3}}, // settings files hold 32 bits
    };
    // Worked numbers: a width of 32767 is cut to the screen's 1920, a negative width becomes 1,
    // and an x of 2000000 is bounded to 32767, the largest 16-bit value.
    for (const auto& c : cases)
        EXPECT_EQ(TFrontplatte::BoundPanelGeometry(c.in.x(), c.in.y(), c.in.width(), c.in.height(), screen), c.out)
            << c.in.width() << "x" << c.in.height();
}

TEST_F(PanelWindowTest, AHugeStoredPanelSizeComesBackAsLargeAsTheScreen)
{
    FrontplBytes bytes = Section();
    // Width and height are the raw 16-bit values at offsets 4 and 6.
    bytes[4] = 0xFF, bytes[5] = 0x7F, bytes[6] = 0xFF, bytes[7] = 0x7F;
    TStream s(bytes, true);
    TReader r(s);
    // The size 0x7FFF by 0x7FFF patched in is bounded by the virtual size of the primary screen,
    // and NormalBounds is set to the same bounded width.
    win->ReadProjectSection(r, 46);
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    EXPECT_LE(win->width(), screen.width());
    EXPECT_LE(win->height(), screen.height());
    EXPECT_EQ(win->NormalBounds.right - win->NormalBounds.left, win->width());
}

TEST_F(PanelWindowTest, ActivationMessageSelectsAndPrints)
{
    win->NeueFrontplatte1Click();
    win->NeueFrontplatte1Click();
    // Printed at once: this machine has no printer, so the window says so
    // (once per print), and asks nothing.
    ASSERT_TRUE(QPrinterInfo::availablePrinters().isEmpty()) << "the test expects a machine without printers";
    // With three tabs, 0x1002 selects index 1 and prints, while 3 selects index 2 without
    // printing; 0x1000 and 4 name no existing panel and change nothing.
    win->wm_FPActivate(0x1002);
    EXPECT_EQ(win->TabIndex(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No printer installed.");
    win->wm_FPActivate(3);
    EXPECT_EQ(win->TabIndex(), 2);
    EXPECT_EQ(boxes.size(), 1u);
    // Panels that do not exist are ignored.
    win->wm_FPActivate(0x1000);
    win->wm_FPActivate(4);
    EXPECT_EQ(win->TabIndex(), 2);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(PanelWindowTest, ActivationFromAnotherProgramOverTheLocalSocket)
{
    win->NeueFrontplatte1Click();
    win->TabControl1->setCurrentIndex(0);
    // The process id makes the server name unique, so parallel test runs on one machine do not
    // collide.
    const std::string name = "vk-test-panel-" + std::to_string(::getpid());
    ASSERT_TRUE(win->StartMessageServer(name));
    // A second window cannot take the same name.
    TFrontplatte second;
    EXPECT_FALSE(second.StartMessageServer(name));
    // Delivery goes through the local socket, so the loop pumps events until the tab changes or 3
    // seconds pass.
    ASSERT_TRUE(SendPanelWindowMessage(WM_FPActivate, 2, name));
    QElapsedTimer t;
    t.start();
    while (win->TabIndex() != 1 && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(win->TabIndex(), 1);
    win->StopMessageServer();
    // Once the server is stopped, nobody listens under the name, so sending fails.
    EXPECT_FALSE(SendPanelWindowMessage(WM_FPActivate, 1, name));
}

TEST_F(PanelWindowTest, HintNearTheRightEdgeEndsTenPixelsInside)
{
    win->resize(400, 300);
    win->layout()->activate();
    // The scroll box lies below the tool bar, so window coordinates and scroll box coordinates
    // differ, and a mix-up between them would show in the checks below.
    ASSERT_GT(win->ScrollBox->y(), 0); // below the tool bar
    // At x = 390 the box would pass the 400-pixel edge, so it is moved left until its right edge
    // is at 390 and sits 5 pixels above the point; at x = 20 it keeps the x asked for.
    win->ShowHintText("A hint text", {390, 100});
    THintBox* box = win->HintBox();
    EXPECT_FALSE(box->isHidden());
    // The point asked for is in window coordinates, whatever the box's parent.
    const auto inWindow = [&] { return box->mapTo(win.get(), QPoint(0, 0)); };
    EXPECT_EQ(inWindow().x() + box->width(), 400 - 10);
    EXPECT_EQ(inWindow().y(), 100 - box->height() - 5);
    win->ShowHintText("Short", {20, 100});
    EXPECT_EQ(inWindow(), QPoint(20, 100 - box->height() - 5));
    // An empty text hides the box instead of showing an empty one.
    win->ShowHintText("", {20, 100});
    EXPECT_TRUE(box->isHidden());
}

TEST_F(PanelWindowTest, KeysInARunReachHotkeysAndReceivers)
{
    auto* lamp = static_cast<test::TTestLamp*>(AddLamp(0, "L1"));
    THotkey receiver;
    receiver.Key = 'A';
    int received = 0;
    receiver.OnKeyDown = [&](THotkey&) { ++received; };
    // HotkeyReceivers() is a global list holding a pointer to this stack object, so the test
    // clears it before returning.
    HotkeyReceivers().push_back(&receiver);
    int stops = 0, starts = 0;
    win->OnStop = [&] { ++stops; };
    win->OnStart = [&] { ++starts; };

    // In design mode no key reaches the elements' hotkeys.
    win->FormKeyDown(Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(lamp->Downs, 0); // design mode: no hotkeys
    win->SetRunMode(true);
    win->FormKeyDown(Qt::Key_A, Qt::NoModifier);
    win->FormKeyUp(Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(lamp->Downs, 1);
    EXPECT_EQ(lamp->Ups, 1);
    EXPECT_EQ(received, 1);
    // Shift+A is a different key for the lamp's hotkey, so its count stays at 1.
    win->FormKeyDown(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(lamp->Downs, 1);
    // In a run Escape calls OnStop and F9 calls OnStart, each exactly once here.
    win->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    win->FormKeyDown(Qt::Key_F9, Qt::NoModifier);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(starts, 1);
    HotkeyReceivers().clear();
}

TEST_F(PanelWindowTest, KeysOfAFocusedChildReachTheHotkeysOnce)
{
    auto* lamp = static_cast<test::TTestLamp*>(AddLamp(0, "L1"));
    win->SetRunMode(true);
    win->show();
    win->activateWindow();
    // The focused button receives the key first; the window must pass it to the hotkeys exactly
    // once, not once for the child and once for itself.
    win->HelpBtn->setFocusPolicy(Qt::StrongFocus);
    win->HelpBtn->setFocus();
    QApplication::setActiveWindow(win.get());
    // Falls back to the window when no widget has focus, which the ancestor check below then
    // reports.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : win.get();
    EXPECT_TRUE(win->isAncestorOf(target)); // the key starts at a child
    QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
    EXPECT_EQ(lamp->Downs, 1);
    EXPECT_EQ(lamp->Ups, 1);
    // A repeated press counts again, so handling it only once does not swallow later presses.
    QApplication::sendEvent(target, &down);
    EXPECT_EQ(lamp->Downs, 2);
    win->hide();
}

TEST_F(PanelWindowTest, ArrowKeysMoveTheSelectionByTheGrid)
{
    TDesign* d = win->RootDesign();
    d->resize(400, 300);
    TFP_Element* e = AddLamp(0, "L1");
    // With a grid step of 16, Right moves the selection from x 64 to 80, while Ctrl+Down moves it
    // a single pixel, from y 64 to 65; the grid step itself stays unchanged.
    e->setGeometry(64, 64, 30, 20);
    d->Select(0);
    PanelGlobals().GridStep = 16;
    win->FormKeyDown(Qt::Key_Right, Qt::NoModifier);
    win->FormKeyDown(Qt::Key_Down, Qt::ControlModifier);
    d->Unselect(-1);
    EXPECT_EQ(e->pos(), QPoint(80, 65));
    EXPECT_EQ(PanelGlobals().GridStep, 16);
}

TEST_F(PanelWindowTest, ClosingInARunStopsInsteadOfClosing)
{
    int stops = 0, quits = 0;
    win->OnStop = [&] { ++stops; };
    win->OnCloseApplication = [&] { ++quits; };
    win->SetRunMode(true);
    // In a run, closing is allowed and FormClose only calls OnStop; with RunOnly, FormCloseQuery
    // refuses the close and calls OnCloseApplication instead.
    EXPECT_TRUE(win->FormCloseQuery());
    win->FormClose();
    EXPECT_EQ(stops, 1);
    Program().RunOnly = true;
    EXPECT_FALSE(win->FormCloseQuery());
    EXPECT_EQ(quits, 1);
    Program().RunOnly = false;
}

// The options dialog: rows bound to the options; OK applies them and writes
// the options to the default-settings file at once, Cancel changes nothing.
class PanelOptionsDialogTest : public PanelWindowTest {
protected:
    void TearDown() override
    {
        // The hook's lambdas capture locals of the test that has just ended, so the hook is
        // cleared before the base teardown.
        DialogHooks().RunModal = nullptr;
        PanelWindowTest::TearDown();
    }
    // Returns the first row whose label matches exactly, or nullptr when none does.
    static TProp* Row(TDefault_Dlg& dlg, const std::string& label)
    {
        for (auto& r : dlg.PropScrollbox->Rows)
            if (r->Label == label)
                return r.get();
        return nullptr;
    }
    // Holds the project file and the default-settings file written next to it.
    test::TempDir dir;
};

TEST_F(PanelOptionsDialogTest, OkAppliesTheRowsAndWritesTheDefaultOptions)
{
    // The default-settings file is named after the project: Plant.prj leads to PLANT_Default.set
    // in the same folder, as read below.
    win->ProjectFileName = dir.file("Plant.prj");
    auto* lamp = static_cast<test::TTestLamp*>(AddLamp(0, "LMP1"));
    // A non-default state shows whether applying the options resets the elements.
    lamp->State = 3;
    std::vector<std::string> labels;
    // Takes the place of the modal loop: it checks and edits the rows, clicks a button and returns
    // the dialog's result, as the real loop would.
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        EXPECT_EQ(dlg.Caption(), "Front panel");
        EXPECT_EQ(dlg.HelpContext, 5400);
        for (auto& r : dlg.PropScrollbox->Rows)
            labels.push_back(r->Label);
        static_cast<TEditPropEditor*>(Row(dlg, "Name")->Editor)->Edit->setText("Boilers");
        static_cast<TEditPropEditor*>(Row(dlg, "Title")->Editor)->Edit->setText("Plant");
        static_cast<TCheckPropEditor*>(Row(dlg, "Configuration: Hardware")->Editor)->Check->setChecked(true);
        // Combo indexes map straight to the option values: index 2 gives ToolbarMode 2 and, below,
        // index 1 gives PublishMode 1.
        static_cast<TComboPropEditor*>(Row(dlg, "Toolbar")->Editor)->Combo->setCurrentIndex(2);
        static_cast<TComboPropEditor*>(Row(dlg, "Publish")->Editor)->Combo->setCurrentIndex(1);
        dlg.OKBtn->click();
        return dlg.result();
    };
    win->SetupBtnClick();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Configuration: Front panel"), labels.end());
    // The Name row renames the current tab, while the Title row sets Opt.Title, the window title
    // and RootPanelName.
    EXPECT_EQ(win->TabNames()[0], "Boilers");
    EXPECT_EQ(win->Opt.Title, "Plant");
    EXPECT_EQ(win->windowTitle().toStdString(), "Plant");
    EXPECT_EQ(PanelGlobals().RootPanelName, "Plant");
    EXPECT_TRUE(win->Opt.HWBtn);
    EXPECT_EQ(win->Opt.ToolbarMode, 2);
    EXPECT_EQ(win->Web.PublishMode, 1);
    // Without kept settings the elements return to their defaults.
    EXPECT_EQ(lamp->State, 0);
    TIniFile ini(dir.file("PLANT_Default.set"));
    // Both options are written to the Velmarok section as integers.
    EXPECT_EQ(ini.ReadInteger("Velmarok", "HWBtn", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Velmarok", "ToolbarMode", 0), 2);
}

TEST_F(PanelOptionsDialogTest, CancelChangesNothingAndRunsOfferNoPanelRow)
{
    win->ProjectFileName = dir.file("Plant.prj");
    std::vector<std::string> labels;
    // In a run the dialog omits the row for configuring the front panel.
    win->SetRunMode(true);
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        for (auto& r : dlg.PropScrollbox->Rows)
            labels.push_back(r->Label);
        static_cast<TEditPropEditor*>(Row(dlg, "Title")->Editor)->Edit->setText("Changed");
        dlg.CancelBtn->click();
        return dlg.result();
    };
    win->SetupBtnClick();
    EXPECT_FALSE(labels.empty());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "Configuration: Front panel"), labels.end());
    EXPECT_EQ(win->Opt.Title, "Front panel");
    // Cancel writes no settings file.
    EXPECT_FALSE(FileExists(dir.file("PLANT_Default.set")));
    // In a run the dialog is there only while its button is.
    labels.clear();
    win->Opt.DlgBtn = false;
    win->SetRunMode(true);
    // With DlgBtn off, F7 opens no dialog in a run, so the hook is never called and labels stays
    // empty.
    win->FormKeyDown(Qt::Key_F7, Qt::NoModifier);
    EXPECT_TRUE(labels.empty());
}

TEST_F(PanelWindowTest, CopyPutsThePanelPictureOnTheClipboard)
{
    QGuiApplication::clipboard()->clear();
    win->resize(300, 200);
    win->CopyBtnClick();
    const QImage img = QGuiApplication::clipboard()->image();
    EXPECT_FALSE(img.isNull());
    // The picture covers the whole window, not just the designer.
    EXPECT_EQ(img.size(), win->size());
}

TEST_F(PanelWindowTest, MacroPanelShownInTheWindowAndBack)
{
    win->NeueFrontplatte1Click();
    // Created while the new panel, index 1, is current, so the macro belongs to that panel.
    auto* macro = static_cast<TDesign*>(win->RootDesign()->CreateElement("TDesign"));
    macro->ElementName = "Valve";
    macro->setGeometry(40, 50, 120, 80);
    macro->CreateElement("TTestLamp");
    win->TabControl1->setCurrentIndex(0);
    // Showing the macro switches to its panel, titles the window with the upper-cased element name
    // and hides the tabs and the root designer.
    win->ShowDesign(macro);
    EXPECT_EQ(win->CurrentDesign(), macro);
    EXPECT_EQ(win->windowTitle().toStdString(), "VALVE");
    EXPECT_EQ(win->TabIndex(), 1);
    EXPECT_TRUE(win->TabControl1->isHidden());
    EXPECT_FALSE(win->RootDesign()->isWindow());
    EXPECT_FALSE(win->RootDesign()->isVisibleTo(win.get()));
    // Going back reparents the macro to the root designer with its geometry unchanged and restores
    // Opt.Title as the window title.
    win->ShowDesign(win->RootDesign());
    EXPECT_TRUE(win->RootDesign()->isVisibleTo(win.get()));
    EXPECT_EQ(macro->parentWidget(), win->RootDesign());
    EXPECT_EQ(macro->geometry(), QRect(40, 50, 120, 80));
    EXPECT_EQ(win->windowTitle().toStdString(), "Front panel");
}

TEST_F(PanelWindowTest, AutoHidingToolBarOpensUnderTheMouse)
{
    win->resize(600, 400);
    win->Opt.ToolbarMode = 1;
    // In mode 1, with the mouse far from the bars at (300, 300), the tool bar and status bar
    // collapse to 2 pixels; mode 0 gives them back 25 and 24.
    win->ToolbarTick({300, 300});
    EXPECT_EQ(win->NewToolPanel->maximumHeight(), 2);
    EXPECT_EQ(win->Statusbar->maximumHeight(), 2);
    win->Opt.ToolbarMode = 0;
    win->ToolbarTick({300, 300});
    EXPECT_EQ(win->NewToolPanel->maximumHeight(), 25);
    EXPECT_EQ(win->Statusbar->maximumHeight(), 24);
}

TEST_F(PanelWindowTest, NestedDesignersFollowTheMode)
{
    auto* full = static_cast<TDesign*>(win->RootDesign()->CreateElement("TDesign"));
    full->CreateElement("TTestLamp");
    auto* empty = static_cast<TDesign*>(win->RootDesign()->CreateElement("TDesign"));
    win->ShowDesign(win->RootDesign());
    // A designer that holds elements stays visible but disabled in design mode; an empty one is
    // hidden.
    EXPECT_FALSE(full->isEnabled()); // design mode: picked by the root
    EXPECT_TRUE(full->isVisibleTo(win->RootDesign()));
    EXPECT_FALSE(empty->isVisibleTo(win->RootDesign()));
    EXPECT_EQ(win->TabControl1->contextMenuPolicy(), Qt::CustomContextMenu);
    win->SetRunMode(true);
    EXPECT_TRUE(full->isEnabled());
    EXPECT_EQ(win->TabControl1->contextMenuPolicy(), Qt::NoContextMenu);
    // A stand-alone program never shows design-mode controls.
    win->SetRunMode(false);
    Program().RunOnly = true;
    // SetRunMode is applied again after RunOnly is set, so design mode is rebuilt with the flag in
    // force.
    win->SetRunMode(false);
    win->ShowDesign(win->RootDesign());
    EXPECT_TRUE(win->Statusbar->isHidden());
    EXPECT_EQ(win->TabControl1->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(win->RootDesign()->isEditing);
    EXPECT_FALSE(empty->isVisibleTo(win->RootDesign()));
    Program().RunOnly = false;
}

TEST_F(PanelWindowTest, TabsAreAddedForElementsOfLaterPanels)
{
    // A lamp on panel 3 makes CheckeFrontplattenNummern add tabs up to index 3, select it and show
    // the tab bar.
    AddLamp(3, "L1");
    win->CheckeFrontplattenNummern();
    EXPECT_EQ(win->TabNames(), (std::vector<std::string>{"Front panel 1", "Front panel 2", "Front panel 3",
                                                         "Front panel 4"}));
    EXPECT_EQ(win->TabIndex(), 3);
    EXPECT_FALSE(win->TabControl1->isHidden());
}

TEST_F(PanelWindowTest, HintGoesWhenTheMouseLeavesOnDeleteAndBeforeAModalDialog)
{
    win->resize(400, 300);
    THintBox* box = win->HintBox();
    const auto showHint = [&] {
        TDesign::HintHandler()("Pump LMP1", {100, 100});
        ASSERT_FALSE(box->isHidden());
    };
    showHint();
    // A Leave event sent to the window itself hides the hint; the same event sent to a child does
    // not.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(win.get(), &leave);
    EXPECT_TRUE(box->isHidden());

    // Leaving a child of the window is no leaving of the window.
    showHint();
    QCoreApplication::sendEvent(win->TabControl1, &leave);
    EXPECT_FALSE(box->isHidden());

    TDesign* d = win->RootDesign();
    // Selecting and deleting an element hides the hint, even though the mouse never left.
    TFP_Element* label = d->CreateElement("TBeschriftung");
    ASSERT_TRUE(label);
    d->Select(d->IndexOfElement(label));
    showHint();
    d->DeleteSelection();
    EXPECT_TRUE(box->isHidden());

    showHint();
    // A modeless dialog leaves the hint shown; showing a modal one hides it.
    QDialog modeless;
    modeless.show();
    EXPECT_FALSE(box->isHidden());
    QDialog modal;
    modal.setModal(true);
    modal.show();
    EXPECT_TRUE(box->isHidden());
}

TEST_F(PanelWindowTest, DesignerHintsReachTheHintBox)
{
    TFP_Element* e = AddLamp(0, "LMP1");
    e->Hint = "Pump";
    e->setGeometry(10, 10, 40, 30);
    win->resize(400, 300);
    // The window installs the static designer hint handler, so designer hints reach this window's
    // box.
    ASSERT_TRUE(TDesign::HintHandler());
    TDesign::HintHandler()("Pump LMP1", {100, 100});
    EXPECT_EQ(win->HintBox()->Text(), "Pump LMP1");
    EXPECT_FALSE(win->HintBox()->isHidden());
    // Refreshing the transparency hides any hint that is shown.
    win->RootDesign()->RefreshTransparency();
    EXPECT_TRUE(win->HintBox()->isHidden());
}

} // namespace
} // namespace vk
