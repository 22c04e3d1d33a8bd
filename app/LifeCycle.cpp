// The start-up and the close of the main window: the settings file, the
// sheets, the front-panel window, the project files and the run driver come
// up in order and go down in order; options and window places are read at
// the start and written at the close; a project is compared with its last
// save after each input.

#include "app/Frontpl.h"
#include "app/HardwareSettings.h"
#include "app/InfoDlg.h"
#include "app/PalettePanel.h"
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "app/ClassRegistration.h"
#include "app/SheetTabs.h"
#include "comm/IO_MIDI.h"
#include "comm/NetLinks.h"
#include "core/Globals.h"
#include "core/Gradient_Fill.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Hintbox.h"
#include "core/ui/ModalRun.h"
#include "core/ui/SheetView.h"
#include "hardware/serial/IO_srial.h"
#include "hardware/framework/NT40.h"
#include "hardware/ports/PortIO.h"
#include "hardware/framework/VendorLibrary.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/PanelGlobals.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Canvas.h"
#include "platform/Paths.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QTranslator>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace vk {

namespace {

const char* const kSettingsFile = "Settings/VINDAR.INI";
const char* const kSpeedFile = "Settings/SPEED.INI";

// Sees every user input of the program: the end of a click or a key press
// may have edited a sheet or a panel.
class TInputWatch : public QObject {
public:
    TInputWatch(QObject* parent, std::function<void()> onInput) : QObject(parent), onInput_(std::move(onInput)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::Drop:
            onInput_();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> onInput_;
};


} // namespace

void TForm1::FormCreate(const std::string& programFile)
{
    Program().Gradients = true;
    serial_->Clear();
    Edition = 2;
    SetUiLanguage(ReadLanguageIndex(ProgramFolder()));
    installQtTranslations(UiLanguage());
    TranslateMenus();

    ProgramFile = programFile;
    Program().RunOnly = IsRunOnlyName(programFile);
    if (!Program().RunOnly) {
        splash_ = std::make_unique<TInfoDlg>();
        splash_->SetSplashMode();
        splash_->LoadTitle("TITEL.BMP");
        splash_->show();
        splash_->repaint();
    }
    if (Program().RunOnly) {
        // The icon of a stand-alone program lies beside it, like its other files.
        const std::string icon = FindFileNoCase(ProgramFolder(), "ICON.ICO");
        if (!icon.empty())
            QApplication::setWindowIcon(QIcon(QString::fromStdString(icon)));
    }

    settings_ = std::make_unique<TIniFile>(SettingsFile(kSettingsFile));
    RegisterAllClasses();

    root_ = std::make_unique<TPlatine>();
    tabs_->StartWith(*root_);
    PlatineScrollbox->SetSheet(root_.get());
    PlatineScrollbox->SetGridVisible(RootGrid);
    LibraryFolder = ProgramFolder() + "Bibo/";
    if (!Program().RunOnly)
        InstallLibraries();
    setWindowTitle("Velmarok Tessar 4.0");
    Program().Running = false;
    ReadHistory();
    pressToolButton(1);
    SB_Stop->setChecked(true);
    SB_Start->setChecked(false);
    Program().ProjectsFolder = ProgramFolder();
    Program().LibraryLoadMode = false;
    RemovePortDriver();
    InstallPortDriver();
    UpdateEditButtons();
    HintBox = new THintBox(this);
    HintBox->setObjectName("HintBox");
    HintBox->hide();
    links_ = std::make_unique<TNetLinks>();

    TIniFile speed(SettingsFile(kSpeedFile));
    Program().FastMode = speed.ReadBool("Speed", "Fast", true);
    cbSpeed->setCurrentIndex(Program().FastMode ? 0 : 1);
    created_ = true;
}

void TForm1::CreatePanelWindow()
{
    if (panel_)
        return;
    panel_ = std::make_unique<TFrontplatte>();
    panel_->Web.ServerPath = ProgramFolder() + "VKWebServer/VKWebServer10";
    panel_->Web.RefreshInterval = 5;
    if (!root_)
        return;
    // The files attach the panel window to the sheet; the window's own
    // callbacks go on top of that.
    files_ = std::make_unique<TProjectFiles>(*root_, *panel_);
    CreateRootSheet(*root_);
    files_->MacroFolder = MacroFolder;
    files_->OnTitleChanged = [this](const std::string& t) { setWindowTitle(QString::fromStdString(t)); };
    files_->OnRecentFile = [this](const std::string& f) { AddToHistory(f); };
    files_->OnProjectReplaced = [this] { projectReplaced(); };
    files_->OnMacroFolderChanged = [this] { MacroFolder = files_->MacroFolder; };
    qApp->installEventFilter(new TInputWatch(this, [this] { scheduleModifiedCheck(); }));
    files_->OnChooseSaveFile = [this] {
        QString file = QFileDialog::getSaveFileName(this, ByLanguage("Projekt speichern", "Save project", "Sauvegarder projet"),
                                                    QString::fromStdString(Program().ProjectsFolder),
                                                    ByLanguage("Projektdatei (*.prj)", "Project (*.prj)", "Projet (*.prj)"));
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += ".prj";
        return file.toStdString();
    };

    auto timer = [this](int ms) { return TimerFactory(ms); };
    run_ = std::make_unique<TRunDriver>(*root_, panel_.get(), files_.get(), timer(1), timer(50),
                                          timer(TRunDriver::kCloseAgainMs));
    run_->OnStatusText = [this](const std::string& t) {
        Status->setText(QString::fromStdString(t));
        Status->repaint();
    };
    run_->OnLockEditing = [this](bool running) {
        // A stand-alone program stays locked after a stop.
        LockEditing(running || Program().RunOnly);
        PlatineScrollbox->SetRunMode(running);
        if (!running) {
            settleUnmodified();
            SB_Start->setChecked(false);
            SB_Stop->setChecked(true);
            SyncToolButtons();
            UpdateEditButtons();
        } else {
            SB_Start->setChecked(true);
            SB_Stop->setChecked(false);
        }
        setSaveEnabled();
    };
    run_->OnRepaintSheet = [this] {
        PlatineScrollbox->ObjectsChanged();
    };
    run_->OnPinHint = [this](const std::string& text) {
        if (text.empty()) {
            HintBox->hide();
            return;
        }
        if (HintBox->Text() != text)
            HintBox->SetText(text);
        HintBox->show();
        HintBox->raise();
    };
    // From the event loop, not from inside the timer's own handler: the
    // close frees the run driver with its timers.
    run_->OnCloseAgain = [this] { QTimer::singleShot(0, this, [this] { close(); }); };

    run_->OnStepError = [this](const std::string& text) {
        MessageBox(text, ByLanguage("Fehler", "Error", "Erreur"), MB_OK, MB_ICONERROR);
    };
    panel_->OnStop = [this] { run_->StopRun(); };
    panel_->OnStart = [this] { run_->StartRun(); };
    panel_->OnCloseApplication = [this] { close(); };
    panel_->OnHardware = [this] { HardwareConnections(); };
    panel_->OnConfiguration = [this] { ConfigurationTree(); };
    // Other programs select and print panels through the window's socket;
    // a second instance finds the name taken and goes without.
    panel_->StartMessageServer();
    // Every 10 s the web link comes back after its server went, while the
    // publish mode asks for it and the server kept acknowledging.
    auto* webTimer = new QTimer(this);
    webTimer->setObjectName("Timer10Sec");
    QObject::connect(webTimer, &QTimer::timeout, this, [this] {
        TFrontplatte* p = panel_.get();
        if (p && TForm1::WebLinkRestartDue(true, p->WebLink().Connected(), p->Web.PublishMode, Program().Running,
                                            p->Web.AckCounter))
            p->StartWebLink();
    });
    webTimer->start(10000);
}

void TForm1::projectReplaced()
{
    tabs_->KeepOnly(*root_);
    wireMacros(*root_);
    PlatineScrollbox->SetSheet(CurrentSheet());
    viewZoomObjects(*CurrentSheet(), false);
    UpdateEditButtons();
    setSaveEnabled();
    // A loaded project brings the panel window's place: keep the windows on the screen.
    if (panel_ && panel_->screen()) {
        // Frames, not client areas: a client top of 0 puts the title bar above the screen.
        const QSize screen = panel_->screen()->size();
        const QRect frame = panel_->frameGeometry();
        const QRect fitted = FitPanelWindow(frame, screen);
        if (fitted.topLeft() != frame.topLeft())
            panel_->move(fitted.topLeft());
        const std::vector<QWidget*> forms{this, panel_.get()};
        std::vector<QRect> rects;
        for (QWidget* w : forms)
            rects.push_back(w->frameGeometry());
        const std::vector<QPoint> places = BringFormsOnScreen(rects, screen);
        for (size_t i = 0; i < forms.size(); ++i)
            if (places[i] != rects[i].topLeft())
                forms[i]->move(places[i]);
    }
}

void TForm1::FormShow(const std::vector<std::string>& params)
{
    if (panel_) {
        panel_->hide();
        rootDesign_ = panel_->RootDesign();
        tabs_->SetCurrentDesign(rootDesign_);
    }

    MacroFolder = settings_->ReadString("DIRECTORIES", "MACROS", DefaultMacroFolder(ProgramFolder()));
    if (files_)
        files_->MacroFolder = MacroFolder;
    Program().ProjectsFolder = settings_->ReadString("DIRECTORIES", "PROJECTS", Program().ProjectsFolder);

    if (Program().RunOnly) {
        const std::string mod = FindFileNoCase(ProgramFolder(), "comp.mod");
        bool ok = false;
        if (!mod.empty() && files_) {
            try {
                ok = files_->LoadCompMod(mod);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "comp.mod: %s\n", e.what());
                ok = false;
            }
        }
        CompModLoaded = ok;
        if (!ok) {
            quietClose_ = true;
            close();
            closeNow();
            return;
        }
        setWindowState(Qt::WindowNoState);
        move(-4000, y());
        if (run_)
            run_->StartSimulation();
        return;
    }

    P_Bibo->BuildSearchLists();
    P_Bibo->SelectPaletteCategory();
    splash_.reset();

    applyOptions();
    applyPlacement();
    // After the window is up: the check may wait for the server.
    if (UpdateInfo)
        QTimer::singleShot(0, this, [f = this] { f->CheckForUpdate(); });

    const TCommandLine cl = ParseCommandLine(params);
    bool loaded = true;
    if (!cl.Project.empty() && files_)
        loaded = files_->LoadProject(cl.Project);
    // After a failed load the editor stays usable: sheet and panel window
    // come back and the remaining steps run, but no run starts.
    if (PlatineScrollbox)
        PlatineScrollbox->show();
    if (panel_) {
        panel_->show();
        if (CurrentDesign())
            CurrentDesign()->RefreshTransparency();
    }
    if (files_)
        files_->MarkUnmodified();
    settleUnmodified();
    if (cl.StartAfterLoad && loaded && run_)
        run_->StartRun();
}

void TForm1::applyOptions()
{
    TIniFile& s = *settings_;
    RootGrid = s.ReadBool("OPTIONS", "RASTER", false);
    SB_Raster->setChecked(RootGrid);
    Raster->setChecked(RootGrid);
    PlatineScrollbox->SetGridVisible(RootGrid);

    auto& g = PanelGlobals();
    g.GridShown = s.ReadBool("OPTIONS", "FPGridVisible", false);
    g.GridColor = TColor(s.ReadInteger("OPTIONS", "FPGridColor", 12632256));
    fpGrid_ = s.ReadInteger("OPTIONS", "FPGrid", 16);
    if (panel_) {
        if (auto* b = panel_->findChild<QToolButton*>("SB_ZeichneRaster"))
            b->setChecked(g.GridShown);
        if (auto* b = panel_->findChild<QToolButton*>("GridColorBtn")) {
            const TColor c = g.GridColor;
            b->setStyleSheet(QString("background-color: rgb(%1,%2,%3)").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF));
        }
        const int steps[] = {4, 8, 16, 32};
        const char* names[] = {"SB_R4", "SB_R8", "SB_R16", "SB_R32"};
        bool matched = false;
        for (int i = 0; i < 4; ++i) {
            auto* b = panel_->findChild<QToolButton*>(names[i]);
            if (!b)
                continue;
            const bool on = steps[i] == fpGrid_;
            matched |= on;
            b->setAutoExclusive(false);
            b->setChecked(on);
            b->setAutoExclusive(true);
        }
        if (auto* r = panel_->findChild<QToolButton*>("SB_Raster"))
            r->setChecked(matched);
        panel_->SetRaster(matched ? fpGrid_ : 1);
    } else {
        g.GridStep = fpGrid_;
    }

    UpdateInfo = s.ReadBool("OPTIONS", "UpdateInfo", false);
    P_Bibo->SetTextOnly(s.ReadBool("OPTIONS", "TextOnly", false));
    Program().ComponentHints = s.ReadBool("OPTIONS", "COMPONENTHINT", true);
    HintBtn->setChecked(Program().ComponentHints);
    SetHints(s.ReadBool("OPTIONS", "HINT", true));
}

void TForm1::installQtTranslations(int language)
{
    if (language != 0 && language != 2)
        return;   // Qt speaks English by itself
    const QString name = language == 0 ? "qtbase_de" : "qtbase_fr";
    auto* t = new QTranslator(qApp);
    if (t->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(t);
    else
        delete t;
}

void TForm1::applyPlacement()
{
    TIniFile& s = *settings_;
    StartMaximized = s.ReadBool("HAUPTFENSTER", "MAX", true);
    if (StartMaximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const QRect r = geometry();
    setGeometry(s.ReadInteger("HAUPTFENSTER", "X", r.x()), s.ReadInteger("HAUPTFENSTER", "Y", r.y()),
                s.ReadInteger("HAUPTFENSTER", "W", r.width()), s.ReadInteger("HAUPTFENSTER", "H", r.height()));
}

bool TForm1::ClosePending() const { return run_ && run_->ClosePending(); }

void TForm1::RequestQuietClose()
{
    quietClose_ = true;
    // A dialog open on an object of a sheet ends with Cancel first; the
    // close follows once the dialog's caller has returned, never under it.
    if (ModalDepth() > 0 || QApplication::activeModalWidget()) {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
        QTimer::singleShot(20, this, [this] { RequestQuietClose(); });
        return;
    }
    close();
}

void TForm1::reportWriteError(const std::string& text)
{
    // A close asked for from outside asks nothing, and shows nothing either.
    if (quietClose_)
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        MessageBox(text, "Velmarok", MB_OK, MB_ICONERROR);
}

namespace {

// Paints an element, and the elements of a design that are not hidden, into
// an image: what its first paint on the screen would settle is settled.
void paintOffScreen(TFP_Element& e)
{
    QImage image(std::max(e.width(), 1), std::max(e.height(), 1), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        TCanvas canvas(&painter);
        e.Paint(canvas);
    }
    if (auto* design = dynamic_cast<TDesign*>(&e))
        for (auto& child : design->ElementList)
            if (!child->isHidden())
                paintOffScreen(*child);
}

} // namespace

void TForm1::settleUnmodified()
{
    // Colours that follow the panel's settle when an element first paints:
    // an unchanged project stays unchanged. The panel window may show only
    // later (a window manager places it first, or it is hidden), so the
    // shown design and its elements are painted off the screen before the
    // project counts as unchanged.
    QTimer::singleShot(0, this, [this] {
        if (files_ && !closed_ && !files_->IsModified()) {
            if (TDesign* shown = CurrentDesign())
                paintOffScreen(*shown);
            files_->MarkUnmodified();
        }
    });
}

void TForm1::scheduleModifiedCheck()
{
    if (modifiedCheckPending_)
        return;
    modifiedCheckPending_ = true;
    // After the input has been handled; a dialog still open writes its
    // values back only when its caller goes on.
    const int delay = ModalDepth() > 0 || QApplication::activeModalWidget() ? 50 : 0;
    QTimer::singleShot(delay, this, [this] {
        modifiedCheckPending_ = false;
        if (ModalDepth() > 0 || QApplication::activeModalWidget()) {
            scheduleModifiedCheck();
            return;
        }
        if (files_ && !closed_ && !Program().Running && !Program().RunOnly)
            files_->CheckModified();
    });
}

void TForm1::CloseTimerTimer()
{
    if (run_)
        run_->CloseTimer().SetEnabled(false);
    close();
}

bool TForm1::FormCloseQuery()
{
    if (closed_)
        return true;
    // A close that is already on its way asks for itself once the run has
    // stopped; a second request must not skip that question.
    if (ClosePending())
        return false;
    // The close-again timer can fire in an event pumped by the run's own
    // loops; those loops still use the driver, so the close comes again
    // once they have returned to the event loop.
    if (run_ && run_->InLoop() && !Program().Running) {
        run_->CloseTimer().SetEnabled(true);
        return false;
    }
    if (!Program().Running && !quietClose_ && files_ && !files_->QuerySave())
        return false;
    tabs_->SetCurrentDesign(rootDesign_);
    if (Program().Running) {
        // The close is never done inside the run: the run stops, the loops
        // return to the event loop and the close comes again shortly after.
        if (run_)
            return run_->CloseQuery();
        return false;
    }
    closeNow();
    return true;
}

void TForm1::closeNow()
{
    if (closed_ || !created_)
        return;
    closed_ = true;
    Program().Running = false;
    if (run_)
        run_->SlowTimer().SetEnabled(false);
    if (Program().RunOnly && CompModLoaded) {
        // Only a module that was read whole is written back: after a failed
        // load the circuit in memory is empty or partial.
        if (panel_ && panel_->Opt.AutoSave && files_) {
            Program().RunOnly = false;
            try {
                files_->SaveCompMod(ProgramFolder() + "comp.mod");
            } catch (const std::exception& e) {
                reportWriteError(e.what());
            }
            Program().RunOnly = true;
        }
        try {
            SaveHardwareIniFile(*root_);
        } catch (const std::exception& e) {
            reportWriteError(e.what());
        }
    }
    RemovePortDriver();
    tabs_->SetCurrentDesign(rootDesign_);
    if (!Program().RunOnly) {
        if (files_)
            files_->ClearProject();
        writeSettings();
    }
    settings_.reset();
    edit_.Clipboard().clear();
    serial_->Clear();
    links_.reset();
    run_.reset();
    files_.reset();
    forgetSheets(*root_);
    tabs_->Clear();
    root_.reset();
    if (OnClosed)
        OnClosed();
}

void TForm1::writeSettings()
{
    TIniFile& s = *settings_;
    const auto& g = PanelGlobals();
    s.WriteInteger("OPTIONS", "FPGridColor", int32_t(g.GridColor));
    s.WriteBool("OPTIONS", "FPGridVisible", g.GridShown);
    int grid = fpGrid_;
    if (panel_)
        if (auto* r = panel_->findChild<QToolButton*>("SB_Raster"); r && r->isChecked())
            grid = g.GridStep;
    s.WriteInteger("OPTIONS", "FPGrid", grid);
    s.WriteBool("OPTIONS", "UpdateInfo", UpdateInfo);
    s.WriteBool("OPTIONS", "RASTER", RootGrid);
    s.WriteBool("OPTIONS", "TextOnly", TextOnly);
    s.WriteBool("OPTIONS", "HINT", HintsOn);
    s.WriteBool("OPTIONS", "COMPONENTHINT", Program().ComponentHints);
    if (panel_) {
        const QRect r = panel_->normalGeometry().isValid() ? panel_->normalGeometry() : panel_->geometry();
        s.WriteBool("OPTIONS", "FPMAX", panel_->isMaximized());
        s.WriteInteger("OPTIONS", "FPX", r.x());
        s.WriteInteger("OPTIONS", "FPY", r.y());
        s.WriteInteger("OPTIONS", "FPW", r.width());
        s.WriteInteger("OPTIONS", "FPH", r.height());
    }
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    s.WriteBool("HAUPTFENSTER", "MAX", isMaximized());
    s.WriteInteger("HAUPTFENSTER", "X", r.x());
    s.WriteInteger("HAUPTFENSTER", "Y", r.y());
    s.WriteInteger("HAUPTFENSTER", "W", r.width());
    s.WriteInteger("HAUPTFENSTER", "H", r.height());
    s.WriteString("DIRECTORIES", "MACROS", MacroFolder);
    s.WriteString("DIRECTORIES", "PROJECTS", Program().ProjectsFolder);
    try {
        s.UpdateFile();
    } catch (const std::exception& e) {
        reportWriteError(e.what());
    }
}

void TForm1::FormDestroy()
{
    if (panel_)
        panel_->StopWebLink();
    UnloadVendorLibraries();
    FreeMidiAdministrator();
    UnloadGradientFill();
    UnloadPortDLL();
}

} // namespace vk
