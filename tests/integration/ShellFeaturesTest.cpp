// The shell's commands as a user reaches them: the program's own composition
// (TProgram, as main builds it), driven through its windows with keys and
// clicks. Nothing of the shell is replaced; dialogs are answered as a user
// would, and what the desktop would open is caught by Qt's URL handler.
#include "app/ComponentsList.h"
#include "app/Frontpl.h"
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "app/main/Program.h"
#include "core/ui/DialogHooks.h"
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"
#include "platform/Canvas.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/ui/Bibo.h"
#include "core/ui/Hintbox.h"
#include "core/ui/SheetView.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/FP_Element.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QCheckBox>
#include <QPushButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <functional>
#include <sys/stat.h>

namespace vk {
namespace {

// A component that fails in every step from its third on.
class TFailingBT : public TIOBauteil {
    VK_CLASS(TFailingBT)
public:
    TFailingBT() { Prefix = "FAIL"; }
    void Calculate() override
    {
        // Steps counts the calls: calls 1 and 2 pass, and every call from the third on throws. A
        // run therefore meets a stream of failing steps.
        if (++Steps >= 3)
            throw std::runtime_error("sensor lost");
    }
    int Steps = 0;
};

} // namespace

// What the desktop is asked to open.
class TUrlCatcher : public QObject {
    Q_OBJECT
public slots:
    // Called by name through the handler set with QDesktopServices::setUrlHandler, in place of the
    // desktop. Only the local path of each file URL is kept, in the order the URLs come in.
    void open(const QUrl& url) { Urls.push_back(url.toLocalFile().toStdString()); }

public:
    std::vector<std::string> Urls;
};

namespace {

// Runs action; the first modal dialog that opens meanwhile is handed to
// answer (which must close it). Returns the dialog's object name.
std::string WithModal(const std::function<void()>& action, const std::function<void(QDialog&)>& answer)
{
    // Stays empty when no modal dialog opened during the action.
    std::string seen;
    // The timer also fires inside the nested event loop of a modal dialog, which is how the dialog
    // is found while action() is still blocked in it.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the answer, so only the first dialog is handed over even if answering
            // it takes longer than one interval.
            poll.stop();
            seen = d->objectName().toStdString();
            answer(*d);
        }
    });
    poll.start();
    action();
    // Stops the timer when no dialog opened, so it cannot act after WithModal returns.
    poll.stop();
    return seen;
}

void Reject(QDialog& d) { d.reject(); }

class ShellFeaturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered so that CreateObjectByName("TFailingBT") can build the failing component.
        RegisterClass<TFailingBT>();
        const char* rt = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime = rt ? rt : "";
        ::mkdir(dir.file("run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
        SetProgramFolder(dir.path());
        Program() = ProgramState{};
        dir.write("Settings/SPEED.INI", "[Speed]\r\nFast=0\r\n");
        // Each message text is recorded for the step-error test and answered IDNO, so no box
        // blocks.
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r.text);
            return IDNO;
        });
        // File URLs go to the catcher instead of the desktop; TearDown removes the handler.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        program = std::make_unique<TProgram>();
        program->Create(dir.path() + "velmarok40");
        program->Show({});
        form = &program->Main();
        panel = form->PanelWindow();
        // The window is taken out of any maximised state and given a fixed size.
        form->setWindowState(Qt::WindowNoState);
        form->resize(900, 700);
    }
    void TearDown() override
    {
        // A run a test left going is stopped before the window closes.
        if (Program().Running)
            form->Run()->StopRun();
        form->RequestQuietClose();
        // The program is destroyed before the URL handler, the message-box handler and the program
        // folder are reset.
        program.reset();
        QDesktopServices::unsetUrlHandler("file");
        SetMessageBoxHandler({});
        SetProgramFolder("");
        Program() = ProgramState{};
        if (savedRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    }

    // A part as the palette hands it over: no element data behind it.
    TIOBauteil& PastePalettePart(const char* cls)
    {
        // The part is passed through the clipboard and placed by the drop that follows the paste
        // command, as a palette part would be.
        auto part = CreateObjectByName(cls);
        TBibo::WritePickStream(*part, form->Clipboard());
        form->Einfgen1Click();
        form->PlatineScrollbox->Drop(Qt::LeftButton);
        // The part is not always the last object, since the drop may add wire stubs, so the last
        // component is looked up.
        return *LastComponent();
    }
    // The component pasted last (the drop may add wire stubs behind it).
    TIOBauteil* LastComponent()
    {
        auto& objects = form->RootSheet().Objects;
        // Searches from the back and skips objects that are not components; the result is null on
        // an empty sheet.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (auto* c = dynamic_cast<TIOBauteil*>(it->get()))
                return c;
        return nullptr;
    }
    void StartRun()
    {
        form->Run()->StartRun();
        ASSERT_TRUE(Program().Running);
        ASSERT_TRUE(panel->RunMode());
    }

    test::TempDir dir;
    std::string savedRuntime;
    std::vector<std::string> boxes;
    TUrlCatcher catcher;
    std::unique_ptr<TProgram> program;
    TForm1* form = nullptr;
    TFrontplatte* panel = nullptr;
};

TEST_F(ShellFeaturesTest, StepErrorsShowOncePerRunAndTheRunGoesOn)
{
    // Added straight to the sheet; only its Calculate matters here.
    auto& failing = static_cast<TFailingBT&>(form->RootSheet().AddObject(CreateObjectByName("TFailingBT")));
    StartRun();
    // Waiting for more than 20 steps means many steps have failed after the third.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failing.Steps > 20; }, 5000));
    EXPECT_EQ(boxes, std::vector<std::string>{"sensor lost"}) << "once, not at every failing step";
    EXPECT_TRUE(Program().Running) << "the run goes on";
    form->Run()->StopRun();
    StartRun();
    // The box list from the first run is kept, so a second entry shows that the new run reported
    // its own first error.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, 5000)) << "a new run shows its first error";
}

TEST_F(ShellFeaturesTest, PanelWindowListensInTheUsersRuntimeFolder)
{
    const std::string socket = dir.file("run/velmarok-panel");
    // With XDG_RUNTIME_DIR pointing at the test's run folder, the socket lies directly in it.
    EXPECT_EQ(PanelWindowServerName(), socket);
    ASSERT_TRUE(panel->MessageServerListening());
    struct stat st = {};
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Only the user may read, write or enter it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second panel makes two tabs. Tab 0 is shown, so the message with 2 must switch the window
    // to tab index 1.
    panel->NeueFrontplatte1Click();
    panel->TabControl1->setCurrentIndex(0);
    ASSERT_TRUE(SendPanelWindowMessage(WM_FPActivate, 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->TabIndex() == 1; }, 3000));
}

TEST_F(ShellFeaturesTest, WithoutRuntimeFolderThePanelSocketGoesIntoAPrivateFolder)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    // The private folder is TMPDIR followed by velmarok- and the user id; dir.path() already ends
    // with a separator.
    const std::string folder = dir.path() + "velmarok-" + std::to_string(::getuid());
    struct stat st = {};
    EXPECT_EQ(PanelMessageFolder(), folder);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(PanelMessageFolder(), folder);
    ::stat(folder.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "opened up folders are closed again";
    ::rmdir(folder.c_str());
    // A plain file with the folder's name blocks it, so the folder name, the server name and
    // sending all fail.
    dir.write("velmarok-" + std::to_string(::getuid()), "not a folder");
    EXPECT_EQ(PanelMessageFolder(), "");
    EXPECT_EQ(PanelWindowServerName(), "");
    EXPECT_FALSE(SendPanelWindowMessage(WM_FPActivate, 1));
    // XDG_RUNTIME_DIR is restored by TearDown; TMPDIR is restored here.
    if (savedTmp.empty())
        ::unsetenv("TMPDIR");
    else
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
}

TEST_F(ShellFeaturesTest, HelpOpensTheProjectsDocumentInARunAndTheProgramHelpInDesignMode)
{
    const std::string manual = dir.write("manual.pdf", "%PDF");
    // HelpBtn in the options makes the help button usable in a run, and HelpFile is the project's
    // document.
    panel->Opt.HelpBtn = true;
    panel->Opt.HelpFile = manual;
    QTest::keyClick(panel, Qt::Key_F1);
    ASSERT_EQ(catcher.Urls.size(), 1u);
    // Outside a run F1 opens the program's help, even though the project has a document.
    EXPECT_EQ(ExtractFileName(catcher.Urls[0]), "Velmarok40.CHM") << "design mode: the program's help";
    StartRun();
    QTest::mouseClick(panel->HelpBtn, Qt::LeftButton);
    QTest::keyClick(panel, Qt::Key_F1);
    // During a run, the button click and F1 each open the project's document, which gives URLs 1
    // and 2.
    ASSERT_EQ(catcher.Urls.size(), 3u);
    EXPECT_EQ(catcher.Urls[1], manual);
    EXPECT_EQ(catcher.Urls[2], manual);
}

TEST_F(ShellFeaturesTest, HardwareButtonAndF6OpenTheHardwareConnections)
{
    // In design mode the button opens the dialog without the option being set.
    EXPECT_EQ(WithModal([&] { QTest::mouseClick(panel->HWBtn, Qt::LeftButton); }, Reject), "Hardware_Dlg");
    panel->Opt.HWBtn = true;
    StartRun();
    bool pausedMeanwhile = false;
    EXPECT_EQ(WithModal([&] { QTest::keyClick(panel, Qt::Key_F6); },
                        [&](QDialog& d) {
                            // Read while the dialog is open: the run must be paused here and
                            // running again after the accept.
                            pausedMeanwhile = !Program().Running;
                            d.accept();
                        }),
              "Hardware_Dlg");
    EXPECT_TRUE(pausedMeanwhile) << "no step runs while the dialog is open";
    EXPECT_TRUE(Program().Running);
}

TEST_F(ShellFeaturesTest, InternalButtonShowsTheTreeOfComponents)
{
    TIOBauteil& led = PastePalettePart("TBTLed");
    // Adjustable parts are the ones marked in the tree outside a run.
    led.RuntimeAdjustable = true;
    std::vector<std::string> top;
    // Adjustable nodes stand out (bold, green) outside a run only.
    std::vector<bool> standsOut;
    auto look = [&](QDialog& d) {
        auto* tree = d.findChild<QTreeWidget*>("TreeView1");
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            top.push_back(item->text(0).toStdString());
            // The mark is bold text in the green QColor(0, 0x80, 0); either of the two alone does
            // not count.
            standsOut.push_back(item->font(0).bold() && item->foreground(0).color() == QColor(0, 0x80, 0));
        }
        d.reject();
    };
    EXPECT_EQ(WithModal([&] { QTest::mouseClick(panel->InternalBtn, Qt::LeftButton); }, look), "Objektliste");
    ASSERT_FALSE(top.empty());
    EXPECT_NE(top[0].find(led.Name()), std::string::npos) << top[0];
    // Two top-level nodes: the LED first, marked because it is adjustable, then its front element,
    // unmarked.
    ASSERT_EQ(standsOut.size(), 2u) << "the component and its element";
    EXPECT_TRUE(standsOut[0]);
    EXPECT_FALSE(standsOut[1]);
    panel->Opt.InternalBtn = true;
    StartRun();
    top.clear();
    standsOut.clear();
    EXPECT_EQ(WithModal([&] { QTest::mouseClick(panel->InternalBtn, Qt::LeftButton); }, look), "Objektliste");
    ASSERT_FALSE(standsOut.empty());
    // With the option set, the button also works in a run, where no node is marked.
    EXPECT_EQ(std::count(standsOut.begin(), standsOut.end(), true), 0) << "in a run every node is plain";
}

TEST_F(ShellFeaturesTest, PrintButtonAndF5ShowThePrintPreview)
{
    // The print button opens the preview in design mode; during a run it needs Opt.PrintBtn, as F5
    // does.
    EXPECT_EQ(WithModal([&] { QTest::mouseClick(panel->PrintBtn, Qt::LeftButton); }, Reject), "PreviewDlg");
    panel->Opt.PrintBtn = true;
    StartRun();
    EXPECT_EQ(WithModal([&] { QTest::keyClick(panel, Qt::Key_F5); }, Reject), "PreviewDlg");
}

TEST_F(ShellFeaturesTest, VendorInformationOfAHardwarePartKeepsItsLinks)
{
    auto obj = CreateObjectByName("TBTHardware");
    auto& hw = static_cast<TBTHardware&>(*obj);
    // A hardware part with an interface set, so the menu offers the vendor information entry.
    hw.SetInterface(CreateInterface("TK8055"));
    form->RootSheet().AddObject(std::move(obj));
    form->RootSheet().SelectAll(false);
    // Only this part is selected, so the component menu is built for it.
    form->RootSheet().SelectObject(&hw, true);
    form->ShowComponentMenu(false);
    ASSERT_TRUE(form->HerstellerDatenblattVertrieb1->isVisible());
    EXPECT_EQ(WithModal([&] { form->HerstellerDatenblattVertrieb1->trigger(); },
                        [](QDialog& d) {
                            d.findChild<QLineEdit*>("Link1")->setText("https://example.invalid/k8055");
                            d.accept();
                        }),
              "HerstellerDlg");
    TIniFile ini(dir.file("Settings/HardwareLinks.ini"));
    // The link is stored under the interface's class name in the Settings folder, and nothing was
    // opened on the desktop.
    EXPECT_EQ(ini.ReadString(hw.Interface->ClassName(), "Link1", ""), "https://example.invalid/k8055");
    EXPECT_TRUE(catcher.Urls.empty());
}

TEST_F(ShellFeaturesTest, F12ShowsTheFrontPanel)
{
    panel->hide();
    // Both calls make the main window the one that gets the key on the test platform.
    form->activateWindow();
    QApplication::setActiveWindow(form);
    QTest::keyClick(form, Qt::Key_F12);
    EXPECT_TRUE(panel->isVisible());
}

// Every entry of the main menu has the key its menu shows, and no other.
// F12 (show the panel) belongs to the window, so that it still works while a
// run locks the menus; F1 opens the help from anywhere in the window.
TEST_F(ShellFeaturesTest, MenuEntriesHaveTheirKeys)
{
    const struct {
        const char* item;
        const char* key;            // empty: no key
        // When holder is set, the key sits on the holder and the menu item itself must have none.
        const char* holder = nullptr;   // the action that carries it, when not the item
    } keys[] = {
        {"DateiNeuBtn", "Ctrl+N"},
        {"ffnen2", "Ctrl+L"},
        {"Speichern1", "Ctrl+S"},
        {"Speichernals1", ""},
        {"Beispiele1", "Ctrl+B"},
        {"Makroimportieren1", "Ctrl+J"},
        {"MakroSpeichern1", "Ctrl+M"},
        {"Drucken1", "Ctrl+P"},
        {"Compilieren", ""},
        {"Beenden1", ""},
        {"Ausschneiden1", "Ctrl+X"},
        {"Kopieren1", "Ctrl+C"},
        {"Einfgen1", "Ctrl+V"},
        {"Duplizieren1", "Ctrl+D"},
        {"Allesauswhlen1", "Ctrl+A"},
        {"Aufrumen1", "Ctrl+Del"},
        {"Lschen1", "Del"},
        {"Nachvornesetzen1", "Shift+PgUp"},
        {"Nachhintensetzen1", "Shift+PgDown"},
        {"Eigenschaften1", "Ctrl+F"},
        {"NeueFrontplatteerzeugen1", "Ctrl+O"},
        {"Lschen3", ""},
        {"FPAnzeigen", "F12", "ShowFrontPanel"},
        {"Drucken2", ""},
        {"Zwischenablage1", ""},
        {"Anwendung1", "Ctrl+I"},
        {"Hardware2", "Ctrl+H"},
        {"Raster", "Ctrl+G"},
        {"Hinweistexte", ""},
        {"Stueckliste", ""},
        {"naechstes1", "Ctrl+Tab"},
        {"Makrofensterschliessen1", "Ctrl+F4"},
        {"Index", "Ctrl+F1"},
        {"UntersttzeHardware1", ""},
        {"InternetUpdate1", ""},
        {"InternetForum1", ""},
        {"Info", ""},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.item);
        auto* item = form->findChild<QAction*>(k.item);
        ASSERT_NE(item, nullptr);
        auto* holder = k.holder ? form->findChild<QAction*>(k.holder) : item;
        ASSERT_NE(holder, nullptr);
        // Compared as portable text, so a failure shows both keys in a readable form; an empty key
        // string gives an empty sequence.
        EXPECT_EQ(holder->shortcut().toString(QKeySequence::PortableText).toStdString(),
                  QKeySequence(k.key).toString(QKeySequence::PortableText).toStdString());
        if (k.holder) {
            EXPECT_TRUE(holder->shortcut() == QKeySequence(k.key));
            // Two actions with one key would make that key ambiguous in Qt.
            EXPECT_TRUE(item->shortcut().isEmpty()) << "one key, one action";
        }
    }
    // The help menu's F1 goes through the window's own keys.
    form->activateWindow();
    QApplication::setActiveWindow(form);
    QTest::keyClick(form, Qt::Key_F1);
    // Only this key press has opened a URL so far in this test.
    ASSERT_EQ(catcher.Urls.size(), 1u);
    EXPECT_EQ(ExtractFileName(catcher.Urls[0]), "Velmarok40.CHM");
}

// Ctrl+P shows the circuit's print preview, as File > Print does.
TEST_F(ShellFeaturesTest, CtrlPShowsTheCircuitsPrintPreview)
{
    PastePalettePart("TBTAnd");
    const TPrintServices savedServices = PrintServices();
    const auto savedRunModal = DialogHooks().RunModal;
    // No printer names and a printer that writes a PDF into the temp folder, so the command never
    // reaches a real printer.
    PrintServices().PrinterNames = [] { return std::vector<std::string>{}; };
    PrintServices().MakePrinter = [&](int) {
        auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QString::fromStdString(dir.file("sheet.pdf")));
        return p;
    };
    std::string shown;
    // Replaces showing the dialog: the class of the dialog is recorded, and 2 is returned, the
    // answer the circuit print test below uses for cancel.
    DialogHooks().RunModal = [&](QDialog& d) {
        shown = d.metaObject()->className();
        if (dynamic_cast<TPreviewDlg*>(&d))
            shown = "preview";
        return 2;
    };
    form->activateWindow();
    QApplication::setActiveWindow(form);
    QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
    // Put back right after the key press, so the services and the hook are normal again for the
    // rest of the test and for TearDown.
    PrintServices() = savedServices;
    DialogHooks().RunModal = savedRunModal;
    EXPECT_EQ(shown, "preview");
}

// A pin is marked, and drawn, as connected only when a wire ends on it:
// a part from the palette has open pins, a wire connects one of them, and a
// saved and loaded project (the shipped example too) keeps exactly those.
TEST_F(ShellFeaturesTest, OnlyWiredPinsAreMarkedAndDrawnConnected)
{
    TPlatine& sheet = form->RootSheet();
    // The colour of a pin's stub as the sheet draws it.
    auto stubColour = [](TIOBauteil& c, const TBauteilPin& pin) {
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            TCanvas canvas(&p);
            canvas.SetWindowOrg(pin.X - 100, pin.Y - 100);
            c.Paint(canvas);
        }
        return QColor(img.pixel(pin.IsOutput ? 90 : 110, 100));
    };
    const QColor silver(0xC0, 0xC0, 0xC0);
    // Every pin of every part on the sheet against the wires ending on it.
    auto checkAgainstWires = [&](const char* what) {
        SCOPED_TRACE(what);
        // The end points of real wires only; stubs do not count as wires.
        std::set<std::pair<int32_t, int32_t>> ends;
        for (auto& o : sheet.Objects)
            if (auto* s = dynamic_cast<TSegment*>(o.get()); s && !s->IsStub()) {
                ends.insert({s->Start().x, s->Start().y});
                ends.insert({s->End().x, s->End().y});
            }
        int open = 0, wired = 0;
        sheet.SelectAll(false);
        for (auto& o : sheet.Objects) {
            auto* c = dynamic_cast<TIOBauteil*>(o.get());
            // Wires are skipped here even where they cast to a component, so only the pins of
            // parts are compared.
            if (!c || dynamic_cast<TSegment*>(o.get()))
                continue;
            for (auto* list : {&c->Inputs, &c->Outputs})
                for (auto& pin : *list) {
                    const bool onWire = ends.count({pin->X, pin->Y}) > 0;
                    // A pin counts as connected exactly when a wire ends on its point.
                    EXPECT_EQ(pin->Connected, onWire) << c->GetLabel() << " " << pin->Name;
                    (onWire ? wired : open)++;
                }
        }
        return std::make_pair(open, wired);
    };

    TIOBauteil& gate = PastePalettePart("TBTAnd");
    // An AND gate has two inputs and one output, so 3 pins are open and none is wired.
    EXPECT_EQ(checkAgainstWires("placed from the palette"), std::make_pair(3, 0));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(stubColour(gate, gate.In(i)), silver) << "open input " << i;
    EXPECT_EQ(stubColour(gate, gate.Out(0)), silver) << "open output";
    const TBauteilPin& out = gate.Out(0);
    sheet.AddWire({out.X, out.Y}, {out.X + 200, out.Y});
    // The wire from the output leaves 2 pins open and 1 wired.
    EXPECT_EQ(checkAgainstWires("one wire drawn"), std::make_pair(2, 1));
    // The selection is cleared before the pin is drawn again.
    sheet.SelectAll(false);
    EXPECT_EQ(stubColour(gate, gate.Out(0)), QColor(Qt::black));
    EXPECT_EQ(stubColour(gate, gate.In(0)), silver);

    const std::string file = dir.file("gate.prj");
    form->Files()->SaveProject(file);
    ASSERT_TRUE(form->Files()->LoadProject(file, false));
    EXPECT_EQ(checkAgainstWires("loaded"), std::make_pair(2, 1));

    // The example is copied into the temp folder first, so loading it does not touch the source
    // tree.
    const std::string example =
        dir.write("first-circuit.prj", test::TempDir::read(std::string(VK_TEST_SOURCE_DIR) + "/../examples/first-circuit.prj"));
    ASSERT_TRUE(form->Files()->LoadProject(example, false));
    EXPECT_GT(checkAgainstWires("the example").second, 0);
}

TEST_F(ShellFeaturesTest, HintSwitchAndF8DecideWhetherElementHintsShow)
{
    TIOBauteil& led = PastePalettePart("TBTLed");
    ASSERT_NE(led.FrontElement, nullptr);
    led.FrontElement->SetHint("Boiler");
    panel->Opt.HintBtn = true;
    StartRun();
    TFP_Element* e = led.FrontElement;
    // Sends a tooltip help event to the element's centre and returns the text if a tooltip came
    // up; an empty string means no tip was shown.
    auto tip = [&] {
        QToolTip::hideText();
        const QPoint at = e->rect().center();
        QHelpEvent he(QEvent::ToolTip, at, e->mapToGlobal(at));
        QApplication::sendEvent(e, &he);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(tip(), "Boiler");
    // The hint button turns ShowHint off; F8 turns it back on and checks the button again.
    QTest::mouseClick(panel->HintBtn, Qt::LeftButton);
    EXPECT_FALSE(panel->Opt.ShowHint);
    EXPECT_EQ(tip(), "");
    QTest::keyClick(panel, Qt::Key_F8);
    EXPECT_TRUE(panel->Opt.ShowHint);
    EXPECT_TRUE(panel->HintBtn->isChecked());
    EXPECT_EQ(tip(), "Boiler");
    QToolTip::hideText();
}

TEST_F(ShellFeaturesTest, DesignModeShowsTheHintOfTheElementUnderTheMouse)
{
    TIOBauteil& led = PastePalettePart("TBTLed");
    ASSERT_NE(led.FrontElement, nullptr);
    TFP_Element* e = led.FrontElement;
    e->SetHint("Boiler");
    form->RootSheet().SelectAll(false); // a selected element sits in its frame
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // Disabled in design mode, so the element itself never gets the move; the hint has to come
    // from the panel window.
    ASSERT_FALSE(e->isEnabled()) << "design mode: the designer takes the mouse";
    // The offscreen desktop hands a move to the first window under the point:
    // the main window goes below the panel window.
    form->move(0, panel->frameGeometry().bottom() + 40);
    const QPoint mouse = e->rect().center();
    ASSERT_EQ(QApplication::topLevelAt(e->mapToGlobal(mouse)), panel);
    QTest::mouseMove(e, mouse);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->HintBox()->isVisible(); }, 2000));
    // The design-mode hint shows the element's hint followed by its element name.
    EXPECT_EQ(panel->HintBox()->Text(), "Boiler " + e->ElementName);
    // Whole within the panel area and clear of the mouse.
    const QRect box = panel->HintBox()->geometry();
    const QWidget* area = panel->HintBox()->parentWidget();
    EXPECT_TRUE(area->rect().contains(box)) << box.x() << "," << box.y() << " in " << area->width() << "x"
                                            << area->height();
    // The mouse point is mapped into the box's parent to check that the box does not cover it.
    EXPECT_FALSE(box.contains(e->mapTo(area, mouse)));
}

TEST_F(ShellFeaturesTest, PastedPartsGetTheirElementOnTheShownPanelAndDuplicatesMoveOff)
{
    panel->NeueFrontplatte1Click();
    // The new panel is shown as tab 1, so the pasted part's element belongs to panel 1.
    ASSERT_EQ(panel->TabIndex(), 1);
    TIOBauteil& led = PastePalettePart("TBTLed");
    ASSERT_NE(led.FrontElement, nullptr) << "a palette part has no element data and still gets its element";
    EXPECT_EQ(led.FrontElement->FrontplattenNR, 1);
    form->RootSheet().SelectAll(false);
    // This place is where the later paste puts its element.
    led.FrontElement->move(40, 32);

    // Duplicate on the same panel: the copy's element lies beside the original's.
    form->RootSheet().SelectAll(false);
    form->RootSheet().SelectObject(&led, true);
    form->Duplizieren1Click();
    form->PlatineScrollbox->Drop(Qt::LeftButton);
    auto& copy = *LastComponent();
    form->RootSheet().SelectAll(false); // out of their frames
    ASSERT_NE(&copy, &led);
    ASSERT_NE(copy.FrontElement, nullptr);
    EXPECT_EQ(copy.FrontElement->FrontplattenNR, 1);
    // The copy lies 4 px right of and below the original, which stands at (40, 32).
    EXPECT_EQ(copy.FrontElement->pos(), QPoint(44, 36));

    // Pasted while another panel is shown: it lands there, in its place.
    panel->TabControl1->setCurrentIndex(0);
    form->Einfgen1Click();
    form->PlatineScrollbox->Drop(Qt::LeftButton);
    auto& pasted = *LastComponent();
    form->RootSheet().SelectAll(false);
    ASSERT_NE(pasted.FrontElement, nullptr);
    EXPECT_EQ(pasted.FrontElement->FrontplattenNR, 0);
    // On another panel the element keeps the original's place without the offset.
    EXPECT_EQ(pasted.FrontElement->pos(), QPoint(40, 32));
}

// The print command of the main window: a preview of the sheet with its
// objects centred, settings kept on OK and print, left on cancel, and a
// printout that shows the circuit.
TEST_F(ShellFeaturesTest, CircuitPrintsThroughThePreview)
{
    PastePalettePart("TBTInverter");
    PastePalettePart("TBTAnd");
    TPlatine& sheet = form->RootSheet();
    const TPrintServices savedServices = PrintServices();
    const auto savedRunModal = DialogHooks().RunModal;
    // Counts the printers made; each one writes its own sheetN.pdf, starting with sheet0.pdf.
    int printers = 0;
    PrintServices().PrinterNames = [] { return std::vector<std::string>{}; };
    PrintServices().MakePrinter = [&](int) {
        auto p = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QString::fromStdString(dir.file("sheet" + std::to_string(printers++) + ".pdf")));
        return p;
    };
    QImage preview;
    bool optionsHidden = false;
    // 2 takes the cancel path; it is switched to mrPrint for the second command.
    int answer = 2;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TPreviewDlg&>(d);
        dlg.resize(600, 500);
        dlg.FormResize();
        // Set when the preview offers only the black-and-white option and hides the background and
        // text controls.
        optionsHidden = dlg.cb_Hintergrund->isHidden() && dlg.TextBtn->isHidden() && !dlg.CB_SW->isHidden();
        dlg.ZoomScroller->setValue(40);   // s = 0.0x25: the parts are some pixels wide
        preview = QImage(dlg.pvPaintBox->width(), dlg.pvPaintBox->height(), QImage::Format_RGB32);
        preview.fill(Qt::black);
        QPainter p(&preview);
        TCanvas c(&p);
        // The preview is drawn into an image filled with black, so the white checked below comes
        // from the preview's own clearing.
        dlg.OnPaintPreview(c);
        return answer;
    };
    // Cancel: every stored setting stays, also the scale the zoom bar set.
    form->Drucken1->trigger();
    EXPECT_TRUE(optionsHidden);
    // After cancel, the stored zoom position and scale keep their values even though the zoom bar
    // was moved to 40.
    EXPECT_EQ(sheet.Print.PrintZoomPosition, 120);
    EXPECT_EQ(double(sheet.Print.PrintScale), 0.5);
    // The preview made one printer; cancel made no printout.
    EXPECT_EQ(printers, 1) << "only the preview's printer";

    // The preview is cleared white and shows the parts round its centre.
    int left = preview.width(), right = -1, top = preview.height(), bottom = -1;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            if (preview.pixelColor(x, y) != QColor(Qt::white)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "the parts are drawn";
    EXPECT_NEAR((left + right) / 2.0, preview.width() / 2.0, 4.0);
    EXPECT_NEAR((top + bottom) / 2.0, preview.height() / 2.0, 4.0);

    // Print: the settings are kept and the page shows the circuit.
    answer = TPreviewDlg::mrPrint;
    form->Drucken1->trigger();
    // After print, the zoom bar's position and the scale derived from it are stored, and the sheet
    // is set to print centred.
    EXPECT_EQ(sheet.Print.PrintZoomPosition, 40);
    EXPECT_NEAR(double(sheet.Print.PrintScale), 3.981072, 1e-6);
    EXPECT_TRUE(sheet.Print.PrintCentred);
    PrintServices() = savedServices;
    DialogHooks().RunModal = savedRunModal;
    // The second preview made printer 1 and the printout made printer 2, so the page is in
    // sheet2.pdf.
    ASSERT_EQ(printers, 3) << "preview, then the printout's own printer";
    const std::string pdf = dir.file("sheet2.pdf");
    ASSERT_EQ(test::TempDir::read(pdf).substr(0, 4), "%PDF");
    QProcess raster;
    // pdftoppm turns the one page into page.png at 40 dpi; -singlefile leaves the page number out
    // of the file name.
    raster.start("pdftoppm", {"-png", "-r", "40", "-singlefile", QString::fromStdString(pdf),
                              QString::fromStdString(dir.file("page"))});
    ASSERT_TRUE(raster.waitForFinished(20000));
    ASSERT_EQ(raster.exitCode(), 0) << raster.readAllStandardError().toStdString();
    QImage page(QString::fromStdString(dir.file("page.png")));
    ASSERT_FALSE(page.isNull());

    // Pixels with a lightness under 128 count as ink; more than 20 of them mean the circuit was
    // printed.
    int inked = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            inked += page.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(inked, 20) << "the printed page shows the parts";
}

// The components-list command lists the sheet from the installed libraries
// and builds the list again when an option changes.
TEST_F(ShellFeaturesTest, ComponentsListCommandListsTheSheet)
{
    PastePalettePart("TBTInverter");
    PastePalettePart("TBTInverter");
    form->Stueckliste->trigger();
    ASSERT_NE(form->SList, nullptr);
    EXPECT_TRUE(form->SList->isVisible());
    auto lines = form->SList->Lines();
    // Three lines: the title, a second line, and one entry for the two equal inverters, which
    // begins with "2x ".
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Stückliste");
    EXPECT_EQ(lines[2].substr(0, 3), "2x ");
    // Grouping rebuilds the list into five lines, with a group heading starting with "--- " at
    // index 3.
    form->SList->CB_Gruppen->click();
    lines = form->SList->Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].substr(0, 4), "--- ");
}

// The help menu's updater keeps the automatic notification as the option.
TEST_F(ShellFeaturesTest, UpdaterCommandKeepsTheNotificationOption)
{
    // The notification option starts off.
    EXPECT_FALSE(form->UpdateInfo);
    bool shown = false;
    EXPECT_EQ(WithModal([&] { form->InternetUpdate1->trigger(); },
                        [&](QDialog& d) {
                            auto* box = d.findChild<QCheckBox*>("cb_Auto");
                            // The check box must be visible and unchecked; it is then checked and
                            // the dialog accepted, which must switch UpdateInfo on.
                            shown = box && box->isVisible() && !box->isChecked();
                            if (box)
                                box->setChecked(true);
                            d.accept();
                        }),
              "IUpdater");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(form->UpdateInfo);
}

} // namespace
} // namespace vk

#include "ShellFeaturesTest.moc"
