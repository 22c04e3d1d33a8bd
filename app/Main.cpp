#include "app/Main.h"

#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "core/ui/Hintbox.h"
#include "panel/base/PanelGlobals.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "app/HardwareSettings.h"
#include "app/VendorInfo.h"
#include "app/main/Program.h"
#include "comm/NetLinks.h"
#include "core/Gradient_Fill.h"
#include "hardware/core/IO_srial.h"
#include "hardware/core/NT40.h"
#include "hardware/core/PortIO.h"
#include "hardware/core/VendorLibrary.h"
#include "core/ui/SheetView.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/ModalRun.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Translation.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace vk {

namespace {

TForm1* g_main = nullptr;

const char* L3(const char* de, const char* en, const char* fr)
{
    switch (UiLanguage()) {
    case LangEnglish: return en;
    case LangFrench: return fr;
    default: return de;
    }
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const char* const kSettingsFile = "Settings/VINDAR.INI";
const char* const kSpeedFile = "Settings/SPEED.INI";
const char* const kProgramName = "velmarok40";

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

TForm1* MainWindow() { return g_main; }

// ---------------------------------------------------------------------------
// Construction

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    g_main = this;
    setObjectName("Form1");
    serial_ = std::make_unique<TSerialPortTable>();
    TimerFactory = [](int ms) { return MakeRunTimer(ms); };
    IsActiveWindow = [this] { return isActiveWindow(); };
    setWindowTitle("Velmarok Tessar 4.0");

    buildMenus();
    buildToolBars();

    auto* centre = new QWidget(this);
    auto* lay = new QVBoxLayout(centre);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    PlatineScrollbox = new TSheetView(nullptr, centre);
    PlatineScrollbox->setObjectName("PlatineScrollbox");
    lay->addWidget(PlatineScrollbox, 1);
    TSheetView* v = PlatineScrollbox;
    // During a run the view edits nothing: the window takes its mouse for
    // zooming and the pin hint, and its keys.
    v->viewport()->installEventFilter(this);
    v->installEventFilter(this);
    QObject::connect(v, &TSheetView::SelectionChanged, this, [this] { UpdateEditButtons(); });
    QObject::connect(v, &TSheetView::ToolModeChanged, this, [this](int) { SyncToolButtons(); });
    QObject::connect(v, &TSheetView::ContextMenuRequested, this, [this](const QPoint&) { ShowComponentMenu(true); });
    QObject::connect(v, &TSheetView::HintText, this, [this](const QString& text) {
        if (!HintBox)
            return;
        if (text.isEmpty()) {
            HintBox->hide();
            return;
        }
        const std::string t = text.toStdString();
        if (HintBox->Text() != t) {
            HintBox->hide();
            HintBox->SetText(t);
        }
        const QPoint c = mapFromGlobal(QCursor::pos());
        HintBox->adjustSize();
        const int left = std::min(c.x(), width() - 10 - HintBox->width());
        HintBox->move(left, c.y() - 5 - HintBox->height());
        HintBox->show();
        HintBox->raise();
    });
    TabSet = new QTabBar(centre);
    TabSet->setObjectName("TabSet");
    TabSet->setShape(QTabBar::RoundedSouth);
    lay->addWidget(TabSet);
    QObject::connect(TabSet, &QTabBar::currentChanged, this, [this](int i) { TabSetChange(i); });
    setCentralWidget(centre);
}

TForm1::~TForm1()
{
    // The run and the files go first, then the sheets before the panel
    // window: freeing a component frees its element on the panel's designers.
    run_.reset();
    files_.reset();
    if (root_) {
        forgetSheets(*root_);
        openSheets_.clear();
        current_ = nullptr;
        root_.reset();
    }
    panel_.reset();
    if (g_main == this)
        g_main = nullptr;
}

void TForm1::buildMenus()
{
    auto act = [this](QMenu* m, const char* name, auto handler) {
        auto* a = m->addAction(QString());
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenuBar* bar = menuBar();
    Datei1 = bar->addMenu(QString());
    Datei1->setObjectName("Datei1");
    DateiNeuBtn = act(Datei1, "DateiNeuBtn", [this] {
        if (files_ && files_->QuerySave())
            files_->ClearProject();
    });
    DateiNeuBtn->setShortcut(QKeySequence("Ctrl+N"));
    ffnen2 = act(Datei1, "ffnen2", [this] {
        const QString file = QFileDialog::getOpenFileName(
            this, QString(), QString::fromStdString(Program().ProjectsFolder),
            L3("Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)", "Projet (*.prj);;Macro (*.mak)"));
        if (!file.isEmpty() && files_) {
            files_->LoadProject(file.toStdString());
            settleUnmodified();
        }
    });
    ffnen2->setShortcut(QKeySequence("Ctrl+L"));
    Speichern1 = act(Datei1, "Speichern1", [this] {
        if (files_)
            files_->Save();
    });
    Speichern1->setShortcut(QKeySequence("Ctrl+S"));
    Speichernals1 = act(Datei1, "Speichernals1", [this] {
        if (files_)
            files_->SaveAs();
    });
    Datei1->addSeparator();
    for (int i = 0; i < 4; ++i) {
        const int tag = i + 1;
        HistoryItems[i] = act(Datei1, ("History" + std::to_string(tag)).c_str(), [this, tag] { HistoryClick(tag); });
        HistoryItems[i]->setVisible(false);
    }
    HistoryTrenner = Datei1->addSeparator();
    HistoryTrenner->setObjectName("HistoryTrenner");
    HistoryTrenner->setVisible(false);
    Beenden1 = act(Datei1, "Beenden1", [this] { close(); });

    Bearbeiten1 = bar->addMenu(QString());
    Bearbeiten1->setObjectName("Bearbeiten1");
    QObject::connect(Bearbeiten1, &QMenu::aboutToShow, this, [this] { Bearbeiten1Click(); });
    Ausschneiden1 = act(Bearbeiten1, "Ausschneiden1", [this] { Ausschneiden1Click(); });
    Ausschneiden1->setShortcut(QKeySequence("Ctrl+X"));
    Kopieren1 = act(Bearbeiten1, "Kopieren1", [this] { Kopieren1Click(); });
    Kopieren1->setShortcut(QKeySequence("Ctrl+C"));
    Einfgen1 = act(Bearbeiten1, "Einfgen1", [this] { Einfgen1Click(); });
    Einfgen1->setShortcut(QKeySequence("Ctrl+V"));
    Duplizieren1 = act(Bearbeiten1, "Duplizieren1", [this] { Duplizieren1Click(); });
    Duplizieren1->setShortcut(QKeySequence("Ctrl+D"));
    Bearbeiten1->addSeparator();
    Allesauswhlen1 = act(Bearbeiten1, "Allesauswhlen1", [this] { Allesauswhlen1Click(); });
    Allesauswhlen1->setShortcut(QKeySequence("Ctrl+A"));
    Aufrumen1 = act(Bearbeiten1, "Aufrumen1", [this] { Aufrumen1Click(); });
    Aufrumen1->setShortcut(QKeySequence("Ctrl+Del"));
    Lschen1 = act(Bearbeiten1, "Lschen1", [this] { Lschen1Click(); });
    Lschen1->setShortcut(QKeySequence(Qt::Key_Delete));
    Bearbeiten1->addSeparator();
    Nachvornesetzen1 = act(Bearbeiten1, "Nachvornesetzen1", [this] { NachVornClick(); });
    Nachvornesetzen1->setShortcut(QKeySequence("Shift+PgUp"));
    Nachhintensetzen1 = act(Bearbeiten1, "Nachhintensetzen1", [this] { NachHintenClick(); });
    Nachhintensetzen1->setShortcut(QKeySequence("Shift+PgDown"));

    Option = bar->addMenu(QString());
    Option->setObjectName("Option");
    Raster = act(Option, "Raster", [this] { SB_RasterClick(); });
    Raster->setCheckable(true);
    Raster->setShortcut(QKeySequence("Ctrl+G"));
    Hinweistexte = act(Option, "Hinweistexte", [this] { SetHints(!HintsOn); });
    Hinweistexte->setCheckable(true);
    QObject::connect(Option, &QMenu::aboutToShow, this, [this] {
        Raster->setChecked(RootGrid);
        Hinweistexte->setChecked(HintsOn);
    });

    Fenster1 = bar->addMenu(QString());
    Fenster1->setObjectName("Fenster1");
    QObject::connect(Fenster1, &QMenu::aboutToShow, this, [this] { Fenster1Click(); });
    naechstes1 = act(Fenster1, "naechstes1", [this] { naechstes1Click(); });
    Makrofensterschliessen1 = act(Fenster1, "Makrofensterschliessen1", [this] { Makrofensterschliessen1Click(); });
    Makrofensterschliessen1->setShortcut(QKeySequence("Ctrl+F4"));

    Hilfe1 = bar->addMenu("&?");
    Hilfe1->setObjectName("Hilfe1");

    BauteilMenu = new QMenu(this);
    BauteilMenu->setObjectName("BauteilMenu");
    Eigenschaften2 = act(BauteilMenu, "Eigenschaften", [this] { EigenschaftenClick(); });
    Hilfe2 = act(BauteilMenu, "Hilfe2", [this] { Hilfe2Click(); });
    HerstellerDatenblattVertrieb1 =
        act(BauteilMenu, "HerstellerDatenblattVertrieb1", [this] { HerstellerDatenblattVertrieb1Click(); });
    BauteilMenu->addSeparator();
    Ausschneiden2 = act(BauteilMenu, "Ausschneiden2", [this] { Ausschneiden1Click(); });
    Kopieren2 = act(BauteilMenu, "Kopieren2", [this] { Kopieren1Click(); });
    Einfgen2 = act(BauteilMenu, "Einfgen2", [this] { Einfgen1Click(); });
    Duplizieren2 = act(BauteilMenu, "Duplizieren2", [this] { Duplizieren1Click(); });
    Lschen2 = act(BauteilMenu, "Lschen2", [this] { Lschen1Click(); });
    BauteilMenu->addSeparator();
    NachVorn = act(BauteilMenu, "NachVorn", [this] { NachVornClick(); });
    NachHinten = act(BauteilMenu, "NachHinten", [this] { NachHintenClick(); });
    Tauschen = act(BauteilMenu, "Tauschen", [this] { TauschenClick(); });
    Bearbeiten2 = act(BauteilMenu, "Bearbeiten2", [this] { Bearbeiten2Click(); });
}

void TForm1::buildToolBars()
{
    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    auto btn = [this](QToolBar* bar, const char* name, auto handler) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(name);
        bar->addWidget(b);
        QObject::connect(b, &QToolButton::clicked, this, handler);
        return b;
    };
    ToolButton3 = btn(ToolBar1, "ToolButton3", [this] { Speichern1->trigger(); });
    ToolBar1->addSeparator();
    ToolButton6 = btn(ToolBar1, "ToolButton6", [this] { Ausschneiden1Click(); });
    ToolButton7 = btn(ToolBar1, "ToolButton7", [this] { Kopieren1Click(); });
    ToolButton8 = btn(ToolBar1, "ToolButton8", [this] { Einfgen1Click(); });
    ToolButton12 = btn(ToolBar1, "ToolButton12", [this] { Duplizieren1Click(); });
    ToolButton9 = btn(ToolBar1, "ToolButton9", [this] { Lschen1Click(); });
    ToolBar1->addSeparator();
    SB_Raster = btn(ToolBar1, "SB_Raster", [this] { SB_RasterClick(); });
    SB_Raster->setCheckable(true);
    ToolBar1->addSeparator();
    tb_ZoomPlus = btn(ToolBar1, "tb_ZoomPlus", [this] { tb_ZoomPlusClick(); });
    tb_ZoomMinus = btn(ToolBar1, "tb_ZoomMinus", [this] { tb_ZoomMinusClick(); });
    tb_ZoomAll = btn(ToolBar1, "tb_ZoomAll", [this] { tb_ZoomAllClick(); });
    tb_ZoomObjects = btn(ToolBar1, "tb_ZoomObjects", [this] { tb_ZoomObjectsClick(); });
    tb_ZoomMarked = btn(ToolBar1, "tb_ZoomMarked", [this] { tb_ZoomMarkedClick(); });
    ToolBar1->addSeparator();
    Status = new QLabel("---", ToolBar1);
    Status->setObjectName("Status");
    Status->setToolTip("Freq.");
    ToolBar1->addWidget(Status);
    cbSpeed = new QComboBox(ToolBar1);
    cbSpeed->setObjectName("cbSpeed");
    cbSpeed->addItems({"Fast", "Slow"});
    ToolBar1->addWidget(cbSpeed);
    QObject::connect(cbSpeed, &QComboBox::activated, this, [this](int index) {
        if (!run_)
            return;
        try {
            run_->SetFastMode(index == 0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    });

    // The left tool column: the run controls stay usable during a run.
    auto* column = new QToolBar("Panel7", this);
    column->setObjectName("Panel7");
    column->setMovable(false);
    addToolBar(Qt::LeftToolBarArea, column);
    // A click only marks the start; the run (with its fast loop) begins
    // once the click has been handled.
    SB_Start = btn(column, "SB_Start", [this] {
        if (!run_)
            return;
        run_->StartButtonClick();
        QTimer::singleShot(0, this, [this] {
            if (run_)
                run_->StartButtonMouseMove();
        });
    });
    SB_Stop = btn(column, "SB_Stop", [this] {
        if (run_)
            run_->StopRun();
    });
    SB_Start->setCheckable(true);
    SB_Stop->setCheckable(true);
    SB_Stop->setChecked(true);
    SB_HILO = btn(column, "SB_HILO", [this] {
        if (run_)
            run_->SetLineStates(SB_HILO->isChecked());
    });
    SB_HILO->setCheckable(true);
    StandardBtn = btn(column, "StandardBtn", [this] { SpeedBtnClick(1); });
    LineBtn = btn(column, "LineBtn", [this] { SpeedBtnClick(3); });
    ZoomBtn = btn(column, "ZoomBtn", [this] { SpeedBtnClick(2); });
    for (auto* b : {StandardBtn, LineBtn, ZoomBtn})
        b->setCheckable(true);
    SB_Front = btn(column, "SB_Front", [this] {
        if (panel_) {
            panel_->show();
            panel_->raise();
        }
    });
    // F12, as the button's hint promises, wherever the focus is in the window.
    auto* showPanel = new QAction(this);
    showPanel->setObjectName("ShowFrontPanel");
    showPanel->setShortcut(QKeySequence(Qt::Key_F12));
    showPanel->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(showPanel, &QAction::triggered, this, [this] { SB_Front->click(); });
    addAction(showPanel);
    SB_Status = btn(column, "SB_Status", [this] {
        if (run_)
            run_->SetLiveStates(SB_Status->isChecked());
    });
    SB_Status->setCheckable(true);
    HintBtn = btn(column, "HintBtn", [this] { Program().ComponentHints = HintBtn->isChecked(); });
    HintBtn->setCheckable(true);
}

// ---------------------------------------------------------------------------
// Texts

void TForm1::TranslateMenus()
{
    auto t = [](QAction* a, const char* de, const char* en, const char* fr) { a->setText(L3(de, en, fr)); };
    Datei1->setTitle(L3("&Datei", "&File", "&Fichier"));
    t(DateiNeuBtn, "&Neu", "&New", "&Nouveau");
    t(ffnen2, "Ö&ffnen...", "&Open...", "&Ouvrir...");
    t(Speichern1, "&Speichern", "&Save", "&Sauvegarder");
    t(Speichernals1, "Speichern &unter..", "Save &as...", "Sauvegarder &comme...");
    t(Beenden1, "&Beenden", "&Quit", "&Quitter");
    Bearbeiten1->setTitle(L3("&Bearbeiten", "&Edit", "&Editer"));
    t(Ausschneiden1, "A&usschneiden", "&Cut", "&Couper");
    t(Kopieren1, "Kopieren", "&Copy", "&Copier");
    t(Einfgen1, "&Einfügen", "&Paste", "&Coller");
    t(Duplizieren1, "&Duplizieren", "&Duplicate", "&Dupliquer");
    t(Allesauswhlen1, "&Alles auswählen", "&Select all", "&Tout sélectionner");
    t(Aufrumen1, "Aufräumen", "&Clean up", "&Éclaircir");
    t(Lschen1, "&Löschen", "&Delete", "&Effacer");
    t(Nachvornesetzen1, "Nach &vorne setzen", "&To front", "&Vers l\u00B4avant");
    t(Nachhintensetzen1, "Nach &hinten setzen", "To &back", "Vers &l\u00B4arrière");
    Option->setTitle(L3("&Optionen", "&Options", "&Options"));
    t(Raster, "&Raster", "&Grid", "&Grille");
    t(Hinweistexte, "&Hinweistexte", "&Show hints", "&Montrer commentaires");
    Fenster1->setTitle(L3("&Fenster", "&Window", "&Fenêtre"));
    t(naechstes1, "&Nächstes", "&Next", "&Suivant");
    t(Makrofensterschliessen1, "Makro&fenster schliessen", "&Close macro", "&Fermer macro");

    t(Eigenschaften2, "Eigenschaften", "Properties...", "Propriétés...");
    t(Hilfe2, "Hilfe...", "Help...", "Aide...");
    t(HerstellerDatenblattVertrieb1, "Weitere Informationen...", "More information...", "Plus d\u00B4information...");
    t(Ausschneiden2, "Ausschneiden", "Cut", "Couper");
    t(Kopieren2, "Kopieren", "Copy", "Copier");
    t(Einfgen2, "Einfügen", "Paste", "Coller");
    t(Duplizieren2, "Duplizieren", "Duplicate", "Dupliquer");
    t(Lschen2, "Löschen", "Delete", "Effacer");
    t(NachVorn, "Nach vorne setzen", "To front", "Vers l\u00B4avant");
    t(NachHinten, "Nach hinten setzen", "To back", "Vers l\u00B4arrière");
    t(Tauschen, "Drehen", "Flip", "Rotation");
    t(Bearbeiten2, "Makro bearbeiten", "Edit macro", "Editer macro");

    auto hint = [](QToolButton* b, const char* de, const char* en, const char* fr) {
        b->setProperty("vkHint", QString(L3(de, en, fr)));
        b->setToolTip(L3(de, en, fr));
        b->setText(L3(de, en, fr));
    };
    hint(ToolButton3, "Speichern", "Save", "Sauvegarder");
    hint(ToolButton6, "Ausschneiden", "Cut", "Couper");
    hint(ToolButton7, "Kopieren", "Copy", "Copier");
    hint(ToolButton8, "Einfügen", "Paste", "Coller");
    hint(ToolButton12, "Duplizieren", "Duplicate", "Dupliquer");
    hint(ToolButton9, "Löschen", "Delete", "Effacer");
    hint(SB_Raster, "Raster", "Grid", "Grille");
    hint(tb_ZoomPlus, "Zoom (plus)", "Zoom (plus)", "Zoom (plus)");
    hint(tb_ZoomMinus, "Zoom (minus)", "Zoom (minus)", "Zoom (minus)");
    hint(tb_ZoomAll, "Zoom (ganzer Arbeitsbereich)", "Zoom (page)", "Zoom (page)");
    hint(tb_ZoomObjects, "Zoom (alle Objekte)", "Zoom (objects)", "Zoom (objets)");
    hint(tb_ZoomMarked, "Zoom (alle markierten Objekte)", "Zoom (marked objects)", "Zoom (Objets sélectionnés)");
    hint(SB_Start, "Start (F9)", "Start (F9)", "Début (F9)");
    hint(SB_Stop, "Stop (ESC)", "Stop (ESC)", "Fin (ESC)");
    hint(SB_HILO, "Leitungszustand anzeigen", "Show wire status", "Montrer état du fil");
    hint(SB_Front, "Frontplatte anzeigen (F12)", "Show front panel", "Montrer panneau de contrôle");
    hint(SB_Status, "Bauteilzustand anzeigen", "Show pin status", "Montrer état de la broche");
    hint(StandardBtn, "Standard", "Edit", "Editer");
    hint(LineBtn, "Verbindungen", "Connect", "Connecter");
    hint(ZoomBtn, "Zoom", "Zoom", "Zoom");
    hint(HintBtn, "Bauteilhinweise anzeigen", "Show component hints", "Montrer commentaire composant");
    if (UiLanguage() == LangFrench) {
        cbSpeed->setItemText(0, "Rapide");
        cbSpeed->setItemText(1, "Lente");
    }
    if (TabSet->count() > 0)
        TabSet->setTabText(0, TabText(0).c_str());
}

std::string TForm1::TabText(int index) const
{
    if (index == 0)
        return L3(" Hauptschaltung ", " Main circuit ", " Circuit principal ");
    if (index < 0 || index >= int(openSheets_.size()) || !openSheets_[index]->OwnerMacro)
        return " ";
    return " " + openSheets_[index]->OwnerMacro->MacroName + " ";
}

// ---------------------------------------------------------------------------
// Start-up

bool TForm1::IsRunOnlyName(std::string_view programFile)
{
    return Lower(ExtractFileName(programFile)) != kProgramName;
}

TCommandLine TForm1::ParseCommandLine(const std::vector<std::string>& params)
{
    TCommandLine cl;
    if (params.empty())
        return cl;
    std::string text;
    for (size_t i = 0; i < params.size(); ++i) {
        if (i)
            text += ' ';
        text += params[i];
    }
    const size_t pos = Upper(text).find(" /RUN");
    if (pos != std::string::npos) {
        cl.StartAfterLoad = true;
        text.erase(pos, 5);
    }
    cl.Project = text;
    return cl;
}

std::string TForm1::DefaultMacroFolder(const std::string& programFolder)
{
    const std::string ttl = FindFileNoCase(programFolder, "MAKROS/TTL");
    if (!ttl.empty() && DirectoryExists(ttl))
        return IncludeTrailingPathDelimiter(ttl);
    return programFolder;
}

void TForm1::FormCreate(const std::string& programFile)
{
    Program().Gradients = true;
    serial_->Clear();
    Edition = 2;
    SetUiLanguage(ReadLanguageIndex(ProgramFolder()));
    TranslateMenus();

    Program().RunOnly = IsRunOnlyName(programFile);
    if (Program().RunOnly) {
        // The icon of a stand-alone program lies beside it, like its other files.
        const std::string icon = FindFileNoCase(ProgramFolder(), "ICON.ICO");
        if (!icon.empty())
            QApplication::setWindowIcon(QIcon(QString::fromStdString(icon)));
    }

    settings_ = std::make_unique<TIniFile>(SettingsFile(kSettingsFile));
    RegisterAllClasses();

    root_ = std::make_unique<TPlatine>();
    current_ = root_.get();
    current_->Visible = true;
    openSheets_ = {root_.get()};
    CreateRootSheet(*root_);
    {
        QSignalBlocker block(TabSet);
        TabSet->addTab(TabText(0).c_str());
    }
    PlatineScrollbox->SetSheet(root_.get());
    PlatineScrollbox->SetGridVisible(RootGrid);
    LibraryFolder = ProgramFolder() + "Bibo/";
    setWindowTitle("Velmarok Tessar 4.0");
    Program().Running = false;
    naechstes1->setShortcut(QKeySequence("Ctrl+Tab"));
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
        QString file = QFileDialog::getSaveFileName(this, L3("Projekt speichern", "Save project", "Sauvegarder projet"),
                                                    QString::fromStdString(Program().ProjectsFolder),
                                                    L3("Projektdatei (*.prj)", "Project (*.prj)", "Projet (*.prj)"));
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += ".prj";
        return file.toStdString();
    };

    auto timer = [this](int ms) { return TimerFactory(ms); };
    run_ = std::make_unique<TRunDriver>(*root_, panel_.get(), files_.get(), timer(1), timer(50), timer(1000));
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
        PlatineScrollbox->viewport()->update();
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
        MessageBox(text, L3("Fehler", "Error", "Erreur"), MB_OK, MB_ICONERROR);
    };
    panel_->OnStop = [this] { run_->StopRun(); };
    panel_->OnStart = [this] { run_->StartRun(); };
    panel_->OnCloseApplication = [this] { close(); };
    panel_->OnHardware = [this] { HardwareConnections(); };
    panel_->OnConfiguration = [this] { ConfigurationTree(); };
    // Other programs select and print panels through the window's socket;
    // a second instance finds the name taken and goes without.
    panel_->StartMessageServer();
}

void TForm1::projectReplaced()
{
    // Only the root sheet stays open: the macros' sheets went with the project.
    openSheets_.assign(1, root_.get());
    current_ = root_.get();
    current_->Visible = true;
    {
        QSignalBlocker block(TabSet);
        while (TabSet->count() > 1)
            TabSet->removeTab(TabSet->count() - 1);
        TabSet->setCurrentIndex(0);
    }
    if (files_)
        files_->CurrentSheet = nullptr;
    currentDesign_ = rootDesign_;
    wireMacros(*root_);
    PlatineScrollbox->SetSheet(current_);
    viewZoomObjects(*current_, false);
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
        currentDesign_ = rootDesign_;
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

    applyOptions();
    applyPlacement();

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
        if (currentDesign_)
            currentDesign_->RefreshTransparency();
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
    TextOnly = s.ReadBool("OPTIONS", "TextOnly", false);
    Program().ComponentHints = s.ReadBool("OPTIONS", "COMPONENTHINT", true);
    HintBtn->setChecked(Program().ComponentHints);
    SetHints(s.ReadBool("OPTIONS", "HINT", true));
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

// ---------------------------------------------------------------------------
// Recent files

void TForm1::ReadHistory()
{
    for (int i = 0; i < 4; ++i)
        History[i] = settings_->ReadString("History", "D" + std::to_string(i + 1), "");
    ShowHistory();
}

void TForm1::ShowHistory()
{
    for (int i = 0; i < 4; ++i) {
        HistoryItems[i]->setText(QString::fromStdString("&" + std::to_string(i + 1) + " " + Lower(History[i])));
        HistoryItems[i]->setVisible(History[i].size() >= 2);
    }
    HistoryTrenner->setVisible(History[0].size() >= 2);
    if (!Program().RunOnly && settings_)
        for (int i = 0; i < 4; ++i)
            settings_->WriteString("History", "D" + std::to_string(i + 1), History[i]);
}

void TForm1::AddToHistory(const std::string& file)
{
    if (Program().RunOnly || Lower(ExtractFileExt(file)) != ".prj")
        return;
    // The run backup is no project of the user's.
    if (ExtractFilePath(file) == DataFolder() && Lower(ExtractFileName(file)) == "backup.prj")
        return;
    // Paths are compared exactly: on this file system two spellings are two files.
    if (std::find(History.begin(), History.end(), file) != History.end())
        return;
    History.insert(History.begin(), file);
    History.resize(4);
    ShowHistory();
}

void TForm1::HistoryClick(int tag)
{
    if (tag < 1 || tag > 4 || History[tag - 1].empty() || !files_)
        return;
    files_->LoadProject(History[tag - 1]);
    settleUnmodified();
}

// ---------------------------------------------------------------------------
// Closing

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

void TForm1::settleUnmodified()
{
    // Showing the panel window settles colours that follow the panel's once
    // the event loop has run: an unchanged project stays unchanged.
    QTimer::singleShot(0, this, [this] {
        if (files_ && !closed_ && !files_->IsModified())
            files_->MarkUnmodified();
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
    if (!Program().Running && !quietClose_ && files_ && !files_->QuerySave())
        return false;
    currentDesign_ = rootDesign_;
    if (Program().Running) {
        // The close is never done inside the run: the run stops, the loops
        // return to the event loop and the close comes again 1 s later.
        if (run_)
            return run_->CloseQuery();
        return false;
    }
    closeNow();
    return true;
}

void TForm1::closeEvent(QCloseEvent* e)
{
    if (FormCloseQuery()) {
        e->accept();
        if (panel_)
            panel_->hide();
    } else {
        e->ignore();
    }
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
    currentDesign_ = rootDesign_;
    if (!Program().RunOnly) {
        if (files_)
            files_->ClearProject();
        writeSettings();
    }
    settings_.reset();
    clipboard_.clear();
    serial_->Clear();
    links_.reset();
    run_.reset();
    files_.reset();
    forgetSheets(*root_);
    openSheets_.clear();
    current_ = nullptr;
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
    UnloadVendorLibraries();
    UnloadGradientFill();
    UnloadPortDLL();
}

void TForm1::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F9 && e->modifiers() == Qt::NoModifier) {
        if (run_)
            run_->StartRun();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        if (run_)
            run_->StopRun();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void TForm1::SetHints(bool on)
{
    HintsOn = on;
    Hinweistexte->setChecked(on);
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->property("vkHint").isValid())
            b->setToolTip(on ? b->property("vkHint").toString() : QString());
}

bool TForm1::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Leave && HintBox && PlatineScrollbox && o == PlatineScrollbox->viewport())
        HintBox->hide();
    if (!Program().Running || !PlatineScrollbox || !current_)
        return QMainWindow::eventFilter(o, e);
    TSheetView* v = PlatineScrollbox;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint pos = me->position().toPoint();
        if (me->button() == Qt::RightButton)
            v->ZoomOutAt(pos);
        else if (me->button() == Qt::LeftButton)
            v->ZoomInAt(pos);
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // F9 and Esc still reach the window.
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_F9) {
                keyPressEvent(static_cast<QKeyEvent*>(e));
                return true;
            }
        }
        return o == v->viewport() || e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    case QEvent::MouseMove: {
        if (o != v->viewport())
            return false;
        const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
        const int tolerance = std::max(1, 3 * 254 / std::max(1, v->Scale()));
        TBauteilPin* pin = PinAt(*current_, v->ScreenToSheet(pos), tolerance);
        if (run_)
            run_->PinUnderMouse = pin;
        if (pin && HintBox) {
            const QPoint at = v->viewport()->mapTo(this, pos);
            HintBox->move(at.x() + 22, at.y() - 6 - HintBox->height());
        }
        return true;
    }
    default:
        return QMainWindow::eventFilter(o, e);
    }
}

TBauteilPin* TForm1::PinAt(TPlatine& sheet, TPoint p, int tolerance)
{
    for (auto& o : sheet.Objects) {
        auto* w = dynamic_cast<TSegment*>(o.get());
        if (!w || !w->IsStub())
            continue;
        const int x1 = std::min(w->X1, w->X2) - tolerance, x2 = std::max(w->X1, w->X2) + tolerance;
        const int y1 = std::min(w->Y1, w->Y2) - tolerance, y2 = std::max(w->Y1, w->Y2) + tolerance;
        if (p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2)
            return w->Pin();
    }
    return nullptr;
}

QRect TForm1::FitPanelWindow(QRect r, QSize screen)
{
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    if (r.left() + r.width() > screen.width())
        r.moveLeft(screen.width() - r.width());
    if (r.top() + r.height() > screen.height())
        r.moveTop(screen.height() - r.height());
    return r;
}

std::vector<QPoint> TForm1::BringFormsOnScreen(const std::vector<QRect>& windows, QSize screen)
{
    std::vector<QPoint> out;
    int p = 50;
    for (const QRect& r : windows) {
        if (r.left() > screen.width() || r.top() > screen.height()) {
            out.emplace_back(p, p);
            p += 20;
        } else {
            out.push_back(r.topLeft());
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Sheets and tabs

void TForm1::CreateRootSheet(TPlatine& sheet)
{
    sheet.ClipboardStream = &clipboard_;
    if (panel_)
        panel_->AttachSheet(sheet);
    sheet.OnSelectionChanged = [this](TPlatine&) { UpdateEditButtons(); };
    // Deleting a macro takes its open tab (and those of its nested macros) along.
    auto removed = sheet.OnComponentRemoved;
    sheet.OnComponentRemoved = [this, removed](TPlatine& s, TIOBauteil& c) {
        if (auto* m = dynamic_cast<TMakro*>(&c); m && m->OwnSheet()) {
            CloseSheetTab(m->OwnSheet());
            forgetSheets(*m->OwnSheet());
        }
        if (removed)
            removed(s, c);
    };
    wireMacros(sheet);
    sheet.ToolMode = 1;
    sheet.PreviousToolMode = 1;
}

void TForm1::wireMacros(TPlatine& sheet)
{
    for (auto& o : sheet.Objects)
        if (auto* m = dynamic_cast<TMakro*>(o.get()))
            m->OnOpenSheet = [this](TMakro& mm) { OpenMacroSheet(mm); };
}

void TForm1::CloseSheetTab(TPlatine* sheet)
{
    if (!sheet)
        return;
    for (auto& o : sheet->Objects)
        if (auto* m = dynamic_cast<TMakro*>(o.get()); m && m->OwnSheet())
            CloseSheetTab(m->OwnSheet());
    auto it = std::find(openSheets_.begin(), openSheets_.end(), sheet);
    if (it == openSheets_.end() || it == openSheets_.begin())
        return;
    const int index = int(it - openSheets_.begin());
    if (current_ == sheet) {
        const int next = index + 1 < int(openSheets_.size()) ? index + 1 : index - 1;
        ShowSheet(next);
    }
    openSheets_.erase(openSheets_.begin() + index);
    QSignalBlocker block(TabSet);
    TabSet->removeTab(index);
    TabSet->setCurrentIndex(int(std::find(openSheets_.begin(), openSheets_.end(), current_) - openSheets_.begin()));
    setSaveEnabled();
}

void TForm1::OpenMacroSheet(TMakro& m)
{
    TPlatine* sheet = m.OwnSheet();
    if (!sheet) {
        if (m.Sheet)
            m.EnsureSheet(*m.Sheet);
        sheet = m.OwnSheet();
        if (!sheet)
            return;
    }
    auto it = std::find(openSheets_.begin(), openSheets_.end(), sheet);
    if (it != openSheets_.end()) {
        TabSet->setCurrentIndex(int(it - openSheets_.begin()));
        return;
    }
    if (sheet->ClipboardStream != &clipboard_)
        CreateRootSheet(*sheet);
    wireMacros(*sheet);
    sheet->SelectAll(false);
    openSheets_.push_back(sheet);
    {
        QSignalBlocker block(TabSet);
        TabSet->addTab(TabText(int(openSheets_.size()) - 1).c_str());
    }
    TabSet->setCurrentIndex(int(openSheets_.size()) - 1);
    viewZoomObjects(*sheet, false);
    viewToolMode(*sheet, sheet->ToolMode);
}

void TForm1::forgetSheets(TPlatine& sheet)
{
    for (auto& o : sheet.Objects)
        if (auto* m = dynamic_cast<TMakro*>(o.get()); m && m->OwnSheet())
            forgetSheets(*m->OwnSheet());
    if (PlatineScrollbox->Sheet() == &sheet)
        PlatineScrollbox->SetSheet(nullptr);
    PlatineScrollbox->ForgetSheet(&sheet);
}

void TForm1::viewZoomObjects(TPlatine& sheet, bool selectedOnly)
{
    if (PlatineScrollbox->Sheet() == &sheet)
        PlatineScrollbox->ZoomObjects(selectedOnly);
}

void TForm1::viewToolMode(TPlatine& sheet, int mode)
{
    if (PlatineScrollbox->Sheet() == &sheet)
        PlatineScrollbox->SetToolMode(uint8_t(mode));
}

void TForm1::TabSetChange(int index) { ShowSheet(index); }

void TForm1::ShowSheet(int index)
{
    if (index < 0 || index >= int(openSheets_.size()))
        return;
    TPlatine* next = openSheets_[index];
    if (current_ && current_ != next)
        current_->Visible = false;
    current_ = next;
    current_->Visible = true;
    if (files_)
        files_->CurrentSheet = index == 0 ? nullptr : current_;
    if (TabSet->currentIndex() != index) {
        QSignalBlocker block(TabSet);
        TabSet->setCurrentIndex(index);
    }
    PlatineScrollbox->SetSheet(current_);
    TDesign* d = rootDesign_;
    if (index > 0 && current_->OwnerMacro && current_->OwnerMacro->Design)
        d = current_->OwnerMacro->Design;
    currentDesign_ = d;
    if (panel_ && d) {
        panel_->ShowDesign(d);
        if (panel_->NewToolPanel)
            panel_->NewToolPanel->setVisible(d == rootDesign_);
        if (Program().Running && rootDesign_)
            panel_->SetDesignEditing(false, rootDesign_);
    }
    UpdateEditButtons();
    setSaveEnabled();
}

void TForm1::setSaveEnabled()
{
    // Locked editing means a run, also while the run is only starting.
    const bool on = current_ == root_.get() && !Program().Running && !editingLocked_;
    ToolButton3->setEnabled(on);
    Speichern1->setEnabled(on);
    Speichernals1->setEnabled(on);
}

void TForm1::naechstes1Click()
{
    const int n = int(openSheets_.size());
    if (n < 2)
        return;
    TabSet->setCurrentIndex((TabSet->currentIndex() + 1) % n);
}

void TForm1::Makrofensterschliessen1Click()
{
    if (current_ == root_.get())
        return;
    CloseSheetTab(current_);
}

// ---------------------------------------------------------------------------
// Tool modes

void TForm1::pressToolButton(int tag)
{
    StandardBtn->setChecked(tag == 1);
    ZoomBtn->setChecked(tag == 2);
    LineBtn->setChecked(tag == 3);
}

int TForm1::PressedToolTag() const
{
    if (StandardBtn->isChecked())
        return 1;
    if (ZoomBtn->isChecked())
        return 2;
    if (LineBtn->isChecked())
        return 3;
    return 0;
}

void TForm1::SpeedBtnClick(int tag)
{
    int mode;
    switch (tag) {
    case 1: mode = 1; break;
    case 2: mode = 0; break;
    case 3: mode = 2; break;
    default: return;
    }
    pressToolButton(tag);
    for (TPlatine* s : openSheets_) {
        s->ToolMode = uint8_t(mode);
        s->PreviousToolMode = uint8_t(mode);
        viewToolMode(*s, mode);
    }
}

void TForm1::SyncToolButtons()
{
    if (!current_)
        return;
    switch (current_->ToolMode) {
    case 0: SpeedBtnClick(1); SpeedBtnClick(2); break;
    case 1: SpeedBtnClick(2); SpeedBtnClick(1); break;
    case 2: SpeedBtnClick(1); SpeedBtnClick(3); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Editing commands

void TForm1::Lschen1Click()
{
    const bool active = IsActiveWindow();
    if (!active || !current_)
        return;
    if (HintBox)
        HintBox->hide();   // it may name an object that goes now
    current_->DeleteSelected();
    UpdateEditButtons();
}

void TForm1::Ausschneiden1Click()
{
    if (!current_)
        return;
    current_->CopySelection();
    current_->DeleteSelected();
    UpdateEditButtons();
}

void TForm1::Kopieren1Click()
{
    if (!current_)
        return;
    current_->CopySelection();
    UpdateEditButtons();
}

void TForm1::Einfgen1Click()
{
    if (!current_ || clipboard_.size() == 0)
        return;
    clipboard_.seek(0);
    try {
        current_->PasteStream(clipboard_, kCurrentVersion);
    } catch (const std::exception& e) {
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
        return;
    }
    wireMacros(*current_);
    if (currentDesign_)
        currentDesign_->BringSelectionToFront();
    UpdateEditButtons();
}

void TForm1::Duplizieren1Click()
{
    if (!current_ || !current_->HasSelection())
        return;
    Kopieren1Click();
    Einfgen1Click();
    current_->SetShowLiveStates(SB_Status->isChecked());
}

void TForm1::Allesauswhlen1Click()
{
    if (current_)
        current_->SelectAll(true);
    UpdateEditButtons();
}

void TForm1::Aufrumen1Click()
{
    if (!current_)
        return;
    current_->SelectAll(false);
    while (current_->SelectLooseWire()) {
    }
    PlatineScrollbox->viewport()->update();
}

void TForm1::NachVornClick()
{
    if (current_)
        current_->BringToFront();
}

void TForm1::NachHintenClick()
{
    if (current_)
        current_->SendToBack();
}

void TForm1::EigenschaftenClick()
{
    if (current_)
        current_->EditSelection();
}

void TForm1::TauschenClick()
{
    if (current_)
        current_->MirrorSelected();
}

void TForm1::Bearbeiten2Click()
{
    if (!current_)
        return;
    for (auto& o : current_->Objects)
        if (o->Selected)
            if (auto* m = dynamic_cast<TMakro*>(o.get())) {
                OpenMacroSheet(*m);
                return;
            }
}

namespace {
TIOBauteil* SingleSelectedComponent(TPlatine* sheet)
{
    if (!sheet || sheet->SelectedCount() != 1)
        return nullptr;
    TBauteil* o = sheet->SelectedObject();
    if (!o || dynamic_cast<TSegment*>(o))
        return nullptr;
    return dynamic_cast<TIOBauteil*>(o);
}
} // namespace

void TForm1::Hilfe2Click()
{
    if (TIOBauteil* c = SingleSelectedComponent(current_))
        ShowHelpContext(c->HelpContext);
}

void TForm1::HerstellerDatenblattVertrieb1Click()
{
    if (TIOBauteil* c = SingleSelectedComponent(current_))
        ShowVendorLinks(*c, this);
}

void TForm1::SB_RasterClick()
{
    RootGrid = !RootGrid;
    SB_Raster->setChecked(RootGrid);
    Raster->setChecked(RootGrid);
    PlatineScrollbox->SetGridVisible(RootGrid);
}

void TForm1::tb_ZoomPlusClick()
{
    if (current_)
        PlatineScrollbox->ZoomInAt(PlatineScrollbox->viewport()->rect().center());
}

void TForm1::tb_ZoomMinusClick()
{
    if (current_)
        PlatineScrollbox->ZoomOutAt(PlatineScrollbox->viewport()->rect().center());
}

void TForm1::tb_ZoomAllClick()
{
    if (current_)
        PlatineScrollbox->ZoomPage();
}

void TForm1::tb_ZoomObjectsClick()
{
    if (current_)
        viewZoomObjects(*current_, false);
}

void TForm1::tb_ZoomMarkedClick()
{
    if (current_)
        viewZoomObjects(*current_, true);
}

void TForm1::Bearbeiten1Click()
{
    const bool sel = current_ && current_->HasSelection();
    const bool any = current_ && !current_->Objects.empty();
    for (QAction* a : {Ausschneiden1, Duplizieren1, Kopieren1, Lschen1, Nachvornesetzen1, Nachhintensetzen1})
        a->setEnabled(sel);
    Einfgen1->setEnabled(clipboard_.size() > 0);
    Allesauswhlen1->setEnabled(any);
    Aufrumen1->setEnabled(any);
}

void TForm1::Fenster1Click()
{
    Makrofensterschliessen1->setEnabled(current_ && current_ != root_.get());
    naechstes1->setEnabled(openSheets_.size() > 1);
}

void TForm1::UpdateEditButtons()
{
    const bool sel = current_ && current_->HasSelection();
    for (QToolButton* b : {ToolButton6, ToolButton7, ToolButton9, ToolButton12, tb_ZoomMarked})
        b->setEnabled(sel);
    ToolButton8->setEnabled(clipboard_.size() > 0);
    tb_ZoomObjects->setEnabled(current_ && !current_->Objects.empty());
}

std::string TForm1::HelpCaption(const std::string& defaultName, int language)
{
    std::string name = defaultName;
    std::replace(name.begin(), name.end(), '\r', ' ');
    const char* head = language == LangEnglish ? "Help for \u00B4"
                       : language == LangFrench ? "Aide pour \u00B4"
                                                : "Hilfe zu \u00B4";
    return head + name + "\u00B4";
}

void TForm1::ShowComponentMenu(bool pop)
{
    const QPoint at = QCursor::pos();
    const bool sel = current_ && current_->HasSelection();
    for (QAction* a : {Ausschneiden2, Duplizieren2, Kopieren2, Lschen2, NachVorn, NachHinten})
        a->setEnabled(sel);
    Einfgen2->setEnabled(clipboard_.size() > 0);
    Eigenschaften2->setEnabled(current_ && current_->CanEditSelection());
    Tauschen->setEnabled(current_ && current_->SingleComponentSelected());
    Bearbeiten2->setEnabled(current_ && current_->SingleMacroSelected());
    if (TIOBauteil* c = SingleSelectedComponent(current_)) {
        Hilfe2->setVisible(true);
        Hilfe2->setText(QString::fromStdString(HelpCaption(c->GetDefaultName(), UiLanguage())));
        HerstellerDatenblattVertrieb1->setVisible(IsHardwareComponent(*c));
    } else {
        Hilfe2->setVisible(false);
        HerstellerDatenblattVertrieb1->setVisible(false);
    }
    if (pop)
        BauteilMenu->popup(at);
}

void TForm1::LockEditing(bool lock)
{
    editingLocked_ = lock;
    const bool on = !lock;
    for (QAction* a : ToolBar1->actions())
        if (QWidget* w = ToolBar1->widgetForAction(a); w && w != cbSpeed && w != Status)
            w->setEnabled(on);
    // The items too, not only the menus: their shortcuts would still work.
    for (QMenu* m : {Datei1, Bearbeiten1, Option, Fenster1})
        for (QAction* a : m->actions())
            a->setEnabled(on);
    for (QAction* a : menuBar()->actions())
        a->setEnabled(on);
    if (on)
        setSaveEnabled();
    PlatineScrollbox->viewport()->setCursor(lock ? Qt::CrossCursor : Qt::ArrowCursor);
    for (QToolButton* b : {StandardBtn, LineBtn, ZoomBtn})
        b->setEnabled(on);
}

} // namespace vk
