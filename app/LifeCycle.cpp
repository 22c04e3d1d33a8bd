#include "app/LifeCycle.h"

#include "app/Frontpl.h"
#include "app/HardwareSettings.h"
#include "app/InfoDlg.h"
#include "app/PalettePanel.h"
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "app/main/Program.h"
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
#include "hardware/core/IO_srial.h"
#include "hardware/core/NT40.h"
#include "hardware/core/PortIO.h"
#include "hardware/core/VendorLibrary.h"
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

TLifeCycle::TLifeCycle(TForm1& form) : form_(form)
{
}

TLifeCycle::~TLifeCycle() = default;

void TLifeCycle::FormCreate(const std::string& programFile)
{
    Program().Gradients = true;
    form_.serial_->Clear();
    form_.Edition = 2;
    SetUiLanguage(ReadLanguageIndex(ProgramFolder()));
    installQtTranslations(UiLanguage());
    form_.TranslateMenus();

    form_.ProgramFile = programFile;
    Program().RunOnly = form_.IsRunOnlyName(programFile);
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

    form_.root_ = std::make_unique<TPlatine>();
    form_.tabs_->StartWith(*form_.root_);
    form_.PlatineScrollbox->SetSheet(form_.root_.get());
    form_.PlatineScrollbox->SetGridVisible(form_.RootGrid);
    form_.LibraryFolder = ProgramFolder() + "Bibo/";
    if (!Program().RunOnly)
        form_.InstallLibraries();
    form_.setWindowTitle("Velmarok Tessar 4.0");
    Program().Running = false;
    form_.ReadHistory();
    form_.pressToolButton(1);
    form_.SB_Stop->setChecked(true);
    form_.SB_Start->setChecked(false);
    Program().ProjectsFolder = ProgramFolder();
    Program().LibraryLoadMode = false;
    RemovePortDriver();
    InstallPortDriver();
    form_.UpdateEditButtons();
    form_.HintBox = new THintBox(&form_);
    form_.HintBox->setObjectName("HintBox");
    form_.HintBox->hide();
    form_.links_ = std::make_unique<TNetLinks>();

    TIniFile speed(SettingsFile(kSpeedFile));
    Program().FastMode = speed.ReadBool("Speed", "Fast", true);
    form_.cbSpeed->setCurrentIndex(Program().FastMode ? 0 : 1);
    created_ = true;
}

void TLifeCycle::CreatePanelWindow()
{
    if (form_.panel_)
        return;
    form_.panel_ = std::make_unique<TFrontplatte>();
    form_.panel_->Web.ServerPath = ProgramFolder() + "VKWebServer/VKWebServer10";
    form_.panel_->Web.RefreshInterval = 5;
    if (!form_.root_)
        return;
    // The files attach the panel window to the sheet; the window's own
    // callbacks go on top of that.
    form_.files_ = std::make_unique<TProjectFiles>(*form_.root_, *form_.panel_);
    form_.CreateRootSheet(*form_.root_);
    form_.files_->MacroFolder = form_.MacroFolder;
    form_.files_->OnTitleChanged = [this](const std::string& t) { form_.setWindowTitle(QString::fromStdString(t)); };
    form_.files_->OnRecentFile = [this](const std::string& f) { form_.AddToHistory(f); };
    form_.files_->OnProjectReplaced = [this] { projectReplaced(); };
    form_.files_->OnMacroFolderChanged = [this] { form_.MacroFolder = form_.files_->MacroFolder; };
    qApp->installEventFilter(new TInputWatch(&form_, [this] { scheduleModifiedCheck(); }));
    form_.files_->OnChooseSaveFile = [this] {
        QString file = QFileDialog::getSaveFileName(&form_, ByLanguage("Projekt speichern", "Save project", "Sauvegarder projet"),
                                                    QString::fromStdString(Program().ProjectsFolder),
                                                    ByLanguage("Projektdatei (*.prj)", "Project (*.prj)", "Projet (*.prj)"));
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += ".prj";
        return file.toStdString();
    };

    auto timer = [this](int ms) { return form_.TimerFactory(ms); };
    form_.run_ = std::make_unique<TRunDriver>(*form_.root_, form_.panel_.get(), form_.files_.get(), timer(1), timer(50), timer(1000));
    form_.run_->OnStatusText = [this](const std::string& t) {
        form_.Status->setText(QString::fromStdString(t));
        form_.Status->repaint();
    };
    form_.run_->OnLockEditing = [this](bool running) {
        // A stand-alone program stays locked after a stop.
        form_.LockEditing(running || Program().RunOnly);
        form_.PlatineScrollbox->SetRunMode(running);
        if (!running) {
            settleUnmodified();
            form_.SB_Start->setChecked(false);
            form_.SB_Stop->setChecked(true);
            form_.SyncToolButtons();
            form_.UpdateEditButtons();
        } else {
            form_.SB_Start->setChecked(true);
            form_.SB_Stop->setChecked(false);
        }
        form_.setSaveEnabled();
    };
    form_.run_->OnRepaintSheet = [this] {
        form_.PlatineScrollbox->ObjectsChanged();
    };
    form_.run_->OnPinHint = [this](const std::string& text) {
        if (text.empty()) {
            form_.HintBox->hide();
            return;
        }
        if (form_.HintBox->Text() != text)
            form_.HintBox->SetText(text);
        form_.HintBox->show();
        form_.HintBox->raise();
    };
    // From the event loop, not from inside the timer's own handler: the
    // close frees the run driver with its timers.
    form_.run_->OnCloseAgain = [this] { QTimer::singleShot(0, &form_, [this] { form_.close(); }); };

    form_.run_->OnStepError = [this](const std::string& text) {
        MessageBox(text, ByLanguage("Fehler", "Error", "Erreur"), MB_OK, MB_ICONERROR);
    };
    form_.panel_->OnStop = [this] { form_.run_->StopRun(); };
    form_.panel_->OnStart = [this] { form_.run_->StartRun(); };
    form_.panel_->OnCloseApplication = [this] { form_.close(); };
    form_.panel_->OnHardware = [this] { form_.HardwareConnections(); };
    form_.panel_->OnConfiguration = [this] { form_.ConfigurationTree(); };
    // Other programs select and print panels through the window's socket;
    // a second instance finds the name taken and goes without.
    form_.panel_->StartMessageServer();
    // Every 10 s the web link comes back after its server went, while the
    // publish mode asks for it and the server kept acknowledging.
    auto* webTimer = new QTimer(&form_);
    webTimer->setObjectName("Timer10Sec");
    QObject::connect(webTimer, &QTimer::timeout, &form_, [this] {
        TFrontplatte* p = form_.panel_.get();
        if (p && TForm1::WebLinkRestartDue(true, p->WebLink().Connected(), p->Web.PublishMode, Program().Running,
                                            p->Web.AckCounter))
            p->StartWebLink();
    });
    webTimer->start(10000);
}

void TLifeCycle::projectReplaced()
{
    form_.tabs_->KeepOnly(*form_.root_);
    form_.wireMacros(*form_.root_);
    form_.PlatineScrollbox->SetSheet(form_.CurrentSheet());
    form_.viewZoomObjects(*form_.CurrentSheet(), false);
    form_.UpdateEditButtons();
    form_.setSaveEnabled();
    // A loaded project brings the panel window's place: keep the windows on the screen.
    if (form_.panel_ && form_.panel_->screen()) {
        // Frames, not client areas: a client top of 0 puts the title bar above the screen.
        const QSize screen = form_.panel_->screen()->size();
        const QRect frame = form_.panel_->frameGeometry();
        const QRect fitted = form_.FitPanelWindow(frame, screen);
        if (fitted.topLeft() != frame.topLeft())
            form_.panel_->move(fitted.topLeft());
        const std::vector<QWidget*> forms{&form_, form_.panel_.get()};
        std::vector<QRect> rects;
        for (QWidget* w : forms)
            rects.push_back(w->frameGeometry());
        const std::vector<QPoint> places = form_.BringFormsOnScreen(rects, screen);
        for (size_t i = 0; i < forms.size(); ++i)
            if (places[i] != rects[i].topLeft())
                forms[i]->move(places[i]);
    }
}

void TLifeCycle::FormShow(const std::vector<std::string>& params)
{
    if (form_.panel_) {
        form_.panel_->hide();
        form_.rootDesign_ = form_.panel_->RootDesign();
        form_.tabs_->SetCurrentDesign(form_.rootDesign_);
    }

    form_.MacroFolder = settings_->ReadString("DIRECTORIES", "MACROS", form_.DefaultMacroFolder(ProgramFolder()));
    if (form_.files_)
        form_.files_->MacroFolder = form_.MacroFolder;
    Program().ProjectsFolder = settings_->ReadString("DIRECTORIES", "PROJECTS", Program().ProjectsFolder);

    if (Program().RunOnly) {
        const std::string mod = FindFileNoCase(ProgramFolder(), "comp.mod");
        bool ok = false;
        if (!mod.empty() && form_.files_) {
            try {
                ok = form_.files_->LoadCompMod(mod);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "comp.mod: %s\n", e.what());
                ok = false;
            }
        }
        form_.CompModLoaded = ok;
        if (!ok) {
            quietClose_ = true;
            form_.close();
            closeNow();
            return;
        }
        form_.setWindowState(Qt::WindowNoState);
        form_.move(-4000, form_.y());
        if (form_.run_)
            form_.run_->StartSimulation();
        return;
    }

    form_.P_Bibo->BuildSearchLists();
    form_.P_Bibo->SelectPaletteCategory();
    splash_.reset();

    applyOptions();
    applyPlacement();
    // After the window is up: the check may wait for the server.
    if (form_.UpdateInfo)
        QTimer::singleShot(0, &form_, [f = &form_] { f->CheckForUpdate(); });

    const TCommandLine cl = form_.ParseCommandLine(params);
    bool loaded = true;
    if (!cl.Project.empty() && form_.files_)
        loaded = form_.files_->LoadProject(cl.Project);
    // After a failed load the editor stays usable: sheet and panel window
    // come back and the remaining steps run, but no run starts.
    if (form_.PlatineScrollbox)
        form_.PlatineScrollbox->show();
    if (form_.panel_) {
        form_.panel_->show();
        if (form_.CurrentDesign())
            form_.CurrentDesign()->RefreshTransparency();
    }
    if (form_.files_)
        form_.files_->MarkUnmodified();
    settleUnmodified();
    if (cl.StartAfterLoad && loaded && form_.run_)
        form_.run_->StartRun();
}

void TLifeCycle::applyOptions()
{
    TIniFile& s = *settings_;
    form_.RootGrid = s.ReadBool("OPTIONS", "RASTER", false);
    form_.SB_Raster->setChecked(form_.RootGrid);
    form_.Raster->setChecked(form_.RootGrid);
    form_.PlatineScrollbox->SetGridVisible(form_.RootGrid);

    auto& g = PanelGlobals();
    g.GridShown = s.ReadBool("OPTIONS", "FPGridVisible", false);
    g.GridColor = TColor(s.ReadInteger("OPTIONS", "FPGridColor", 12632256));
    fpGrid_ = s.ReadInteger("OPTIONS", "FPGrid", 16);
    if (form_.panel_) {
        if (auto* b = form_.panel_->findChild<QToolButton*>("SB_ZeichneRaster"))
            b->setChecked(g.GridShown);
        if (auto* b = form_.panel_->findChild<QToolButton*>("GridColorBtn")) {
            const TColor c = g.GridColor;
            b->setStyleSheet(QString("background-color: rgb(%1,%2,%3)").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF));
        }
        const int steps[] = {4, 8, 16, 32};
        const char* names[] = {"SB_R4", "SB_R8", "SB_R16", "SB_R32"};
        bool matched = false;
        for (int i = 0; i < 4; ++i) {
            auto* b = form_.panel_->findChild<QToolButton*>(names[i]);
            if (!b)
                continue;
            const bool on = steps[i] == fpGrid_;
            matched |= on;
            b->setAutoExclusive(false);
            b->setChecked(on);
            b->setAutoExclusive(true);
        }
        if (auto* r = form_.panel_->findChild<QToolButton*>("SB_Raster"))
            r->setChecked(matched);
        form_.panel_->SetRaster(matched ? fpGrid_ : 1);
    } else {
        g.GridStep = fpGrid_;
    }

    form_.UpdateInfo = s.ReadBool("OPTIONS", "UpdateInfo", false);
    form_.P_Bibo->SetTextOnly(s.ReadBool("OPTIONS", "TextOnly", false));
    Program().ComponentHints = s.ReadBool("OPTIONS", "COMPONENTHINT", true);
    form_.HintBtn->setChecked(Program().ComponentHints);
    form_.SetHints(s.ReadBool("OPTIONS", "HINT", true));
}

void TLifeCycle::installQtTranslations(int language)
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

void TLifeCycle::applyPlacement()
{
    TIniFile& s = *settings_;
    form_.StartMaximized = s.ReadBool("HAUPTFENSTER", "MAX", true);
    if (form_.StartMaximized) {
        form_.setWindowState(form_.windowState() | Qt::WindowMaximized);
        return;
    }
    const QRect r = form_.geometry();
    form_.setGeometry(s.ReadInteger("HAUPTFENSTER", "X", r.x()), s.ReadInteger("HAUPTFENSTER", "Y", r.y()),
                s.ReadInteger("HAUPTFENSTER", "W", r.width()), s.ReadInteger("HAUPTFENSTER", "H", r.height()));
}

bool TLifeCycle::ClosePending() const { return form_.run_ && form_.run_->ClosePending(); }

void TLifeCycle::RequestQuietClose()
{
    quietClose_ = true;
    // A dialog open on an object of a sheet ends with Cancel first; the
    // close follows once the dialog's caller has returned, never under it.
    if (ModalDepth() > 0 || QApplication::activeModalWidget()) {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
        QTimer::singleShot(20, &form_, [this] { RequestQuietClose(); });
        return;
    }
    form_.close();
}

void TLifeCycle::reportWriteError(const std::string& text)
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

void TLifeCycle::settleUnmodified()
{
    // Colours that follow the panel's settle when an element first paints:
    // an unchanged project stays unchanged. The panel window may show only
    // later (a window manager places it first, or it is hidden), so the
    // shown design and its elements are painted off the screen before the
    // project counts as unchanged.
    QTimer::singleShot(0, &form_, [this] {
        if (form_.files_ && !closed_ && !form_.files_->IsModified()) {
            if (TDesign* shown = form_.CurrentDesign())
                paintOffScreen(*shown);
            form_.files_->MarkUnmodified();
        }
    });
}

void TLifeCycle::scheduleModifiedCheck()
{
    if (modifiedCheckPending_)
        return;
    modifiedCheckPending_ = true;
    // After the input has been handled; a dialog still open writes its
    // values back only when its caller goes on.
    const int delay = ModalDepth() > 0 || QApplication::activeModalWidget() ? 50 : 0;
    QTimer::singleShot(delay, &form_, [this] {
        modifiedCheckPending_ = false;
        if (ModalDepth() > 0 || QApplication::activeModalWidget()) {
            scheduleModifiedCheck();
            return;
        }
        if (form_.files_ && !closed_ && !Program().Running && !Program().RunOnly)
            form_.files_->CheckModified();
    });
}

void TLifeCycle::CloseTimerTimer()
{
    if (form_.run_)
        form_.run_->CloseTimer().SetEnabled(false);
    form_.close();
}

bool TLifeCycle::FormCloseQuery()
{
    if (closed_)
        return true;
    // A close that is already on its way asks for itself once the run has
    // stopped; a second request must not skip that question.
    if (ClosePending())
        return false;
    if (!Program().Running && !quietClose_ && form_.files_ && !form_.files_->QuerySave())
        return false;
    form_.tabs_->SetCurrentDesign(form_.rootDesign_);
    if (Program().Running) {
        // The close is never done inside the run: the run stops, the loops
        // return to the event loop and the close comes again 1 s later.
        if (form_.run_)
            return form_.run_->CloseQuery();
        return false;
    }
    closeNow();
    return true;
}

void TLifeCycle::closeNow()
{
    if (closed_ || !created_)
        return;
    closed_ = true;
    Program().Running = false;
    if (form_.run_)
        form_.run_->SlowTimer().SetEnabled(false);
    if (Program().RunOnly && form_.CompModLoaded) {
        // Only a module that was read whole is written back: after a failed
        // load the circuit in memory is empty or partial.
        if (form_.panel_ && form_.panel_->Opt.AutoSave && form_.files_) {
            Program().RunOnly = false;
            try {
                form_.files_->SaveCompMod(ProgramFolder() + "comp.mod");
            } catch (const std::exception& e) {
                reportWriteError(e.what());
            }
            Program().RunOnly = true;
        }
        try {
            SaveHardwareIniFile(*form_.root_);
        } catch (const std::exception& e) {
            reportWriteError(e.what());
        }
    }
    RemovePortDriver();
    form_.tabs_->SetCurrentDesign(form_.rootDesign_);
    if (!Program().RunOnly) {
        if (form_.files_)
            form_.files_->ClearProject();
        writeSettings();
    }
    settings_.reset();
    form_.edit_.Clipboard().clear();
    form_.serial_->Clear();
    form_.links_.reset();
    form_.run_.reset();
    form_.files_.reset();
    form_.forgetSheets(*form_.root_);
    form_.tabs_->Clear();
    form_.root_.reset();
    if (form_.OnClosed)
        form_.OnClosed();
}

void TLifeCycle::writeSettings()
{
    TIniFile& s = *settings_;
    const auto& g = PanelGlobals();
    s.WriteInteger("OPTIONS", "FPGridColor", int32_t(g.GridColor));
    s.WriteBool("OPTIONS", "FPGridVisible", g.GridShown);
    int grid = fpGrid_;
    if (form_.panel_)
        if (auto* r = form_.panel_->findChild<QToolButton*>("SB_Raster"); r && r->isChecked())
            grid = g.GridStep;
    s.WriteInteger("OPTIONS", "FPGrid", grid);
    s.WriteBool("OPTIONS", "UpdateInfo", form_.UpdateInfo);
    s.WriteBool("OPTIONS", "RASTER", form_.RootGrid);
    s.WriteBool("OPTIONS", "TextOnly", form_.TextOnly);
    s.WriteBool("OPTIONS", "HINT", form_.HintsOn);
    s.WriteBool("OPTIONS", "COMPONENTHINT", Program().ComponentHints);
    if (form_.panel_) {
        const QRect r = form_.panel_->normalGeometry().isValid() ? form_.panel_->normalGeometry() : form_.panel_->geometry();
        s.WriteBool("OPTIONS", "FPMAX", form_.panel_->isMaximized());
        s.WriteInteger("OPTIONS", "FPX", r.x());
        s.WriteInteger("OPTIONS", "FPY", r.y());
        s.WriteInteger("OPTIONS", "FPW", r.width());
        s.WriteInteger("OPTIONS", "FPH", r.height());
    }
    const QRect r = form_.normalGeometry().isValid() ? form_.normalGeometry() : form_.geometry();
    s.WriteBool("HAUPTFENSTER", "MAX", form_.isMaximized());
    s.WriteInteger("HAUPTFENSTER", "X", r.x());
    s.WriteInteger("HAUPTFENSTER", "Y", r.y());
    s.WriteInteger("HAUPTFENSTER", "W", r.width());
    s.WriteInteger("HAUPTFENSTER", "H", r.height());
    s.WriteString("DIRECTORIES", "MACROS", form_.MacroFolder);
    s.WriteString("DIRECTORIES", "PROJECTS", Program().ProjectsFolder);
    try {
        s.UpdateFile();
    } catch (const std::exception& e) {
        reportWriteError(e.what());
    }
}

void TLifeCycle::FormDestroy()
{
    if (form_.panel_)
        form_.panel_->StopWebLink();
    UnloadVendorLibraries();
    FreeMidiAdministrator();
    UnloadGradientFill();
    UnloadPortDLL();
}

} // namespace vk
