#include "app/Main.h"

#include "app/SheetTabs.h"
#include "app/PaletteCategories.h"
#include "app/PalettePanel.h"
#include "app/Printing.h"
#include "app/ComponentsList.h"
#include "app/InternetUpdater.h"
#include "app/InfoDlg.h"
#include "app/Pictures.h"
#include "core/ui/Bibo.h"

#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "core/ui/Hintbox.h"
#include "panel/base/PanelGlobals.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "app/HardwareSettings.h"
#include "app/main/Program.h"
#include "comm/NetLinks.h"
#include "core/Gradient_Fill.h"
#include "hardware/core/IO_srial.h"
#include "hardware/core/NT40.h"
#include "hardware/core/PortIO.h"
#include "hardware/core/VendorInfo.h"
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
#include <QDesktopServices>
#include <QDir>
#include <QLibrary>
#include <QSplitter>
#include <QUrl>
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
#include <QCheckBox>
#include <QFile>
#include <QProcess>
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

const char* const kProgramName = "velmarok40";
const char* const kForumAddress = "https://velmarok.example/forum/";

} // namespace

TForm1* MainWindow() { return g_main; }

TPlatine* TForm1::CurrentSheet() const { return tabs_ ? tabs_->Current() : nullptr; }
const std::vector<TPlatine*>& TForm1::OpenSheets() const { return tabs_->Open(); }
TDesign* TForm1::CurrentDesign() const { return tabs_ ? tabs_->CurrentDesign() : nullptr; }

// ---------------------------------------------------------------------------
// Construction

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    g_main = this;
    setObjectName("Form1");
    serial_ = std::make_unique<TSerialPortTable>();
    TimerFactory = [](int ms) { return MakeRunTimer(ms); };
    IsActiveWindow = [this] { return isActiveWindow(); };
    ChooseFile = [this](const std::string& title, const std::string& folder, const std::string& filter, bool save) {
        const QString f = save ? QFileDialog::getSaveFileName(this, QString::fromStdString(title),
                                                              QString::fromStdString(folder), QString::fromStdString(filter))
                               : QFileDialog::getOpenFileName(this, QString::fromStdString(title),
                                                              QString::fromStdString(folder), QString::fromStdString(filter));
        return f.toStdString();
    };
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
    tabs_ = std::make_unique<TSheetTabs>(*this, *TabSet);
    QObject::connect(TabSet, &QTabBar::currentChanged, this, [this](int i) { TabSetChange(i); });

    // The palette at the left, the sheet beside it, a splitter between.
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setChildrenCollapsible(false);
    P_Bibo = new TPalettePanel(*this, Splitter1);
    Splitter1->addWidget(P_Bibo);
    Splitter1->addWidget(centre);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({200, 1000});
    setCentralWidget(Splitter1);
}

TForm1::~TForm1()
{
    // The run and the files go first, then the sheets before the panel
    // window: freeing a component frees its element on the panel's designers.
    run_.reset();
    files_.reset();
    if (root_) {
        forgetSheets(*root_);
        tabs_->Clear();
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
            ByLanguage("Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)", "Projet (*.prj);;Macro (*.mak)"));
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
    Beispiele1 = act(Datei1, "Beispiele1", [this] { Beispiele1Click(); });
    Beispiele1->setShortcut(QKeySequence("Ctrl+B"));
    Makroimportieren1 = act(Datei1, "Makroimportieren1", [this] { Makroimportieren1Click(); });
    Makroimportieren1->setShortcut(QKeySequence("Ctrl+J"));
    MakroSpeichern1 = act(Datei1, "MakroSpeichern1", [this] { MakroSpeichern1Click(); });
    MakroSpeichern1->setShortcut(QKeySequence("Ctrl+M"));
    Datei1->addSeparator();
    // Printing the circuit previews the current sheet; the compilation makes
    // a stand-alone program of the project.
    Drucken1 = act(Datei1, "Drucken1", [this] {
        if (TPlatine* sheet = CurrentSheet())
            PrintCircuitWithPreview(*sheet, this);
    });
    Drucken1->setShortcut(QKeySequence("Ctrl+P"));
    Compilieren = act(Datei1, "Compilieren", [this] { CompilierenClick(); });
    QObject::connect(Datei1, &QMenu::aboutToShow, this, [this] { Datei1Click(); });
    Datei1->addSeparator();
    for (int i = 0; i < 4; ++i) {
        const int tag = i + 1;
        recent_.Items[i] = act(Datei1, ("History" + std::to_string(tag)).c_str(), [this, tag] { HistoryClick(tag); });
        recent_.Items[i]->setVisible(false);
    }
    recent_.Separator = Datei1->addSeparator();
    recent_.Separator->setObjectName("HistoryTrenner");
    recent_.Separator->setVisible(false);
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
    // A held Ctrl shortcut acts once, not once per key repeat.
    for (QAction* a : {Ausschneiden1, Kopieren1, Einfgen1, Duplizieren1, Allesauswhlen1})
        a->setAutoRepeat(false);

    Frontplatte1 = bar->addMenu(QString());
    Frontplatte1->setObjectName("Frontplatte1");
    QObject::connect(Frontplatte1, &QMenu::aboutToShow, this, [this] { Frontplatte1Click(); });
    Eigenschaften1 = act(Frontplatte1, "Eigenschaften1", [this] {
        if (panel_)
            panel_->SetupBtnClick();
    });
    Eigenschaften1->setShortcut(QKeySequence("Ctrl+F"));
    NeueFrontplatteerzeugen1 = act(Frontplatte1, "NeueFrontplatteerzeugen1", [this] { NeueFrontplatteerzeugen1Click(); });
    NeueFrontplatteerzeugen1->setShortcut(QKeySequence("Ctrl+O"));
    Lschen3 = act(Frontplatte1, "Lschen3", [this] {
        if (panel_ && panel_->TabControl1->count() > 1)
            panel_->Lschen1Click();
    });
    Frontplatte1->addSeparator();
    FPAnzeigen = act(Frontplatte1, "FPAnzeigen", [this] { SB_Front->click(); });
    Drucken2 = act(Frontplatte1, "Drucken2", [this] {
        if (panel_)
            panel_->PrintPanel(true);
    });
    Zwischenablage1 = act(Frontplatte1, "Zwischenablage1", [this] {
        if (panel_)
            panel_->CopyBtnClick();
    });

    Konfiguration1 = bar->addMenu(QString());
    Konfiguration1->setObjectName("Konfiguration1");
    Anwendung1 = act(Konfiguration1, "Anwendung1", [this] { ConfigurationTree(); });
    Anwendung1->setShortcut(QKeySequence("Ctrl+I"));
    Hardware2 = act(Konfiguration1, "Hardware2", [this] { HardwareConnections(); });
    Hardware2->setShortcut(QKeySequence("Ctrl+H"));

    Option = bar->addMenu(QString());
    Option->setObjectName("Option");
    Raster = act(Option, "Raster", [this] { SB_RasterClick(); });
    Raster->setCheckable(true);
    Raster->setShortcut(QKeySequence("Ctrl+G"));
    Hinweistexte = act(Option, "Hinweistexte", [this] { SetHints(!HintsOn); });
    Hinweistexte->setCheckable(true);
    Stueckliste = act(Option, "Stueckliste", [this] { SB_SListClick(); });
    Option->addSeparator();
    Sprache1 = Option->addMenu(QString());
    Sprache1->setObjectName("Sprache1");
    const char* const languages[3] = {"Deutsch", "English", "Français"};
    for (int i = 0; i < 3; ++i) {
        SpracheItems[i] = act(Sprache1, (std::string("Sprache") + char('0' + i)).c_str(), [this, i] { ChooseLanguage(i); });
        SpracheItems[i]->setText(QString::fromUtf8(languages[i]));
        SpracheItems[i]->setCheckable(true);
    }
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
    naechstes1->setAutoRepeat(false);
    Makrofensterschliessen1->setAutoRepeat(false);

    Hilfe1 = bar->addMenu("&?");
    Hilfe1->setObjectName("Hilfe1");
    Index = act(Hilfe1, "Index", [this] { IndexClick(); });
    Index->setShortcut(QKeySequence("Ctrl+F1"));
    UntersttzeHardware1 = act(Hilfe1, "UntersttzeHardware1", [this] { UntersttzeHardware1Click(); });
    Hilfe1->addSeparator();
    // The updater asks the server named in the settings.
    InternetUpdate1 = act(Hilfe1, "InternetUpdate1", [this] { InternetUpdate1Click(); });
    InternetForum1 = act(Hilfe1, "InternetForum1", [this] { InternetForum1Click(); });
    Hilfe1->addSeparator();
    Info = act(Hilfe1, "Info", [this] { InfoClick(); });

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
    ToolBar1->setIconSize(QSize(24, 24));
    auto btn = [this](QToolBar* bar, const char* name, const char* picture, auto handler) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(name);
        b->setIcon(ToolPicture(picture));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setFixedSize(27, 27);
        b->setIconSize(QSize(22, 22));
        b->setAutoRaise(true);
        bar->addWidget(b);
        QObject::connect(b, &QToolButton::clicked, this, handler);
        return b;
    };
    ToolButton1 = btn(ToolBar1, "ToolButton1", "NEU", [this] { DateiNeuBtn->trigger(); });
    ToolButton2 = btn(ToolBar1, "ToolButton2", "OPEN", [this] { ffnen2->trigger(); });
    ToolButton3 = btn(ToolBar1, "ToolButton3", "SAVE", [this] { Speichern1->trigger(); });
    ToolButton4 = btn(ToolBar1, "ToolButton4", "PRINT", [this] { Drucken1->trigger(); });
    ToolBar1->addSeparator();
    ToolButton6 = btn(ToolBar1, "ToolButton6", "CUT", [this] { Ausschneiden1Click(); });
    ToolButton7 = btn(ToolBar1, "ToolButton7", "COPY", [this] { Kopieren1Click(); });
    ToolButton8 = btn(ToolBar1, "ToolButton8", "PASTE", [this] { Einfgen1Click(); });
    ToolButton12 = btn(ToolBar1, "ToolButton12", "DUPLIZ", [this] { Duplizieren1Click(); });
    ToolButton9 = btn(ToolBar1, "ToolButton9", "DELETE", [this] { Lschen1Click(); });
    ToolBar1->addSeparator();
    ToolButton15 = btn(ToolBar1, "ToolButton15", "TEXT", [this] { SB_TextClick(); });
    SB_Raster = btn(ToolBar1, "SB_Raster", "RASTER", [this] { SB_RasterClick(); });
    SB_Raster->setCheckable(true);
    ToolButton17 = btn(ToolBar1, "ToolButton17", "SLIST", [this] { Stueckliste->trigger(); });
    ToolBar1->addSeparator();
    tb_ZoomPlus = btn(ToolBar1, "tb_ZoomPlus", "ZOOMPLUS", [this] { tb_ZoomPlusClick(); });
    tb_ZoomMinus = btn(ToolBar1, "tb_ZoomMinus", "ZOOMMINUS", [this] { tb_ZoomMinusClick(); });
    tb_ZoomAll = btn(ToolBar1, "tb_ZoomAll", "ZOOMALL", [this] { tb_ZoomAllClick(); });
    tb_ZoomObjects = btn(ToolBar1, "tb_ZoomObjects", "ZOOMOBJECTS", [this] { tb_ZoomObjectsClick(); });
    tb_ZoomMarked = btn(ToolBar1, "tb_ZoomMarked", "ZOOMMARKED", [this] { tb_ZoomMarkedClick(); });
    ToolBar1->addSeparator();
    tb_Frontplatte = btn(ToolBar1, "tb_Frontplatte", "FPL", [this] {
        if (panel_)
            panel_->SetupBtnClick();
    });
    tb_Config = btn(ToolBar1, "tb_Config", "CONFIGURE", [this] { ConfigurationTree(); });
    tb_ConfigHW = btn(ToolBar1, "tb_ConfigHW", "CONFIGUREHW", [this] { HardwareConnections(); });
    ToolBar1->addSeparator();
    tb_Compile = btn(ToolBar1, "tb_Compile", "COMPILE", [this] { Compilieren->trigger(); });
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
    column->setIconSize(QSize(24, 24));
    addToolBar(Qt::LeftToolBarArea, column);
    // A click only marks the start; the run (with its fast loop) begins
    // once the click has been handled.
    SB_Start = btn(column, "SB_Start", "START", [this] {
        if (!run_)
            return;
        run_->StartButtonClick();
        QTimer::singleShot(0, this, [this] {
            if (run_)
                run_->StartButtonMouseMove();
        });
    });
    SB_Stop = btn(column, "SB_Stop", "STOP", [this] {
        if (run_)
            run_->StopRun();
    });
    SB_Start->setCheckable(true);
    SB_Stop->setCheckable(true);
    SB_Stop->setChecked(true);
    SB_HILO = btn(column, "SB_HILO", "HILO", [this] {
        if (run_)
            run_->SetLineStates(SB_HILO->isChecked());
    });
    SB_HILO->setCheckable(true);
    StandardBtn = btn(column, "StandardBtn", "STANDARD", [this] { SpeedBtnClick(1); });
    LineBtn = btn(column, "LineBtn", "LINE", [this] { SpeedBtnClick(3); });
    ZoomBtn = btn(column, "ZoomBtn", "ZOOM", [this] { SpeedBtnClick(2); });
    for (auto* b : {StandardBtn, LineBtn, ZoomBtn})
        b->setCheckable(true);
    SB_Front = btn(column, "SB_Front", "FRONT", [this] {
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
    SB_Status = btn(column, "SB_Status", "STATUS", [this] {
        if (run_)
            run_->SetLiveStates(SB_Status->isChecked());
    });
    SB_Status->setCheckable(true);
    HintBtn = btn(column, "HintBtn", "HINT", [this] { Program().ComponentHints = HintBtn->isChecked(); });
    HintBtn->setCheckable(true);
    CloseBibo = new QToolButton(column);
    CloseBibo->setObjectName("CloseBibo");
    CloseBibo->setText("<<<");
    CloseBibo->setAutoRaise(true);
    column->addWidget(CloseBibo);
    QObject::connect(CloseBibo, &QToolButton::clicked, this, [this] { CloseBiboClick(); });
}

// ---------------------------------------------------------------------------
// Texts

void TForm1::TranslateMenus()
{
    auto t = [](QAction* a, const char* de, const char* en, const char* fr) { a->setText(ByLanguage(de, en, fr)); };
    Datei1->setTitle(ByLanguage("&Datei", "&File", "&Fichier"));
    t(DateiNeuBtn, "&Neu", "&New", "&Nouveau");
    t(ffnen2, "Ö&ffnen...", "&Open...", "&Ouvrir...");
    t(Speichern1, "&Speichern", "&Save", "&Sauvegarder");
    t(Speichernals1, "Speichern &unter..", "Save &as...", "Sauvegarder &comme...");
    t(Beispiele1, "&Beispiele...", "&Examples...", "&Exemples...");
    t(Makroimportieren1, "&Makro importieren...", "&Import macro...", "&Importer macro...");
    t(MakroSpeichern1, "Als Makro s&peichern...", "Save as &macro...", "Sauvegarder comme &macro...");
    t(Drucken1, "&Drucken...", "&Print...", "&Imprimer...");
    t(Compilieren, "&Compilieren...", "&Compile...", "&Compiler...");
    t(Beenden1, "&Beenden", "&Quit", "&Quitter");
    Bearbeiten1->setTitle(ByLanguage("&Bearbeiten", "&Edit", "&Editer"));
    t(Ausschneiden1, "A&usschneiden", "&Cut", "&Couper");
    t(Kopieren1, "Kopieren", "&Copy", "&Copier");
    t(Einfgen1, "&Einfügen", "&Paste", "&Coller");
    t(Duplizieren1, "&Duplizieren", "&Duplicate", "&Dupliquer");
    t(Allesauswhlen1, "&Alles auswählen", "&Select all", "&Tout sélectionner");
    t(Aufrumen1, "Aufräumen", "&Clean up", "&Éclaircir");
    t(Lschen1, "&Löschen", "&Delete", "&Effacer");
    t(Nachvornesetzen1, "Nach &vorne setzen", "&To front", "&Vers l\u00B4avant");
    t(Nachhintensetzen1, "Nach &hinten setzen", "To &back", "Vers &l\u00B4arrière");
    Frontplatte1->setTitle(ByLanguage("&Frontplatte", "&Front panel", "&Panneau de contrôle"));
    t(Eigenschaften1, "&Eigenschaften...", "P&roperties...", "&Propriétés...");
    t(NeueFrontplatteerzeugen1, "&Hinzufügen", "&Add new front panel", "&Ajouter nouveau panneau de contrôle");
    t(Lschen3, "&Löschen", "&Delete", "&Effacer");
    t(FPAnzeigen, "&Anzeigen", "&Show", "&Montrer");
    t(Drucken2, "&Drucken...", "&Print...", "&Imprimer...");
    t(Zwischenablage1, "&Kopieren", "&Copy", "&Copier");
    Konfiguration1->setTitle(ByLanguage("Konfiguration", "&Configuration", "&Configuration"));
    // Built from the translation table in every language.
    Anwendung1->setText(QString::fromStdString("&" + Translate("Anwendung") + "..."));
    Hardware2->setText(QString::fromStdString("&" + Translate("Hardware") + "..."));
    t(Stueckliste, "&Stückliste erstellen...", "&Components list...", "&Liste de composants...");
    Sprache1->setTitle(ByLanguage("&Sprache", "&Language", "&Langue"));
    Option->setTitle(ByLanguage("&Optionen", "&Options", "&Options"));
    t(Raster, "&Raster", "&Grid", "&Grille");
    t(Hinweistexte, "&Hinweistexte", "&Show hints", "&Montrer commentaires");
    Fenster1->setTitle(ByLanguage("&Fenster", "&Window", "&Fenêtre"));
    t(naechstes1, "&Nächstes", "&Next", "&Suivant");
    t(Makrofensterschliessen1, "Makro&fenster schliessen", "&Close macro", "&Fermer macro");
    t(Index, "&Hilfethemen...", "&Contents", "&Contenu");
    t(UntersttzeHardware1, "Unterstütze Har&dware...", "&Supported hardware...", "&Soutien matériel...");
    t(InternetUpdate1, "Internet &Update...", "Internet &Update...", "&Mise à jour Internet...");
    t(InternetForum1, "Internet &Forum...", "Internet &Forum...", "Internet &Forum...");
    t(Info, "I&nfo...", "I&nfo...", "I&nfo...");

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
        b->setProperty("vkHint", QString(ByLanguage(de, en, fr)));
        b->setToolTip(ByLanguage(de, en, fr));
        b->setText(ByLanguage(de, en, fr));
    };
    hint(ToolButton1, "Neu", "New", "Nouveau");
    hint(ToolButton2, "Öffnen", "Open", "Ouvrir");
    hint(ToolButton3, "Speichern", "Save", "Sauvegarder");
    hint(ToolButton4, "Drucken", "Print", "Imprimer");
    hint(ToolButton15, "Neuer Text", "Label", "Texte");
    hint(ToolButton17, "Stückliste", "Components list", "Liste de composants");
    const std::string config = Translate("Konfiguration") + ": ";
    const std::string panelHint = config + Translate("Frontplatte") + "...";
    const std::string appHint = config + Translate("Anwendung") + "...";
    const std::string hwHint = config + Translate("Hardware") + "...";
    hint(tb_Frontplatte, panelHint.c_str(), panelHint.c_str(), panelHint.c_str());
    hint(tb_Config, appHint.c_str(), appHint.c_str(), appHint.c_str());
    hint(tb_ConfigHW, hwHint.c_str(), hwHint.c_str(), hwHint.c_str());
    hint(tb_Compile, "Compilieren...", "Compile...", "Compiler...");
    hint(CloseBibo, "Bibliothek ein-/ausblenden", "Hide/show library", "Fermer/ouvrir la librairie");
    CloseBibo->setText(P_Bibo->isHidden() ? ">>>" : "<<<");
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
    for (int i = 0; i < 3; ++i)
        SpracheItems[i]->setChecked(UiLanguage() == i);
    P_Bibo->BuildPaletteCategories();
}

std::string TForm1::TabText(int index) const
{
    return tabs_->Text(index);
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
    life_.FormCreate(programFile);
}

void TForm1::CreatePanelWindow()
{
    life_.CreatePanelWindow();
}

void TForm1::FormShow(const std::vector<std::string>& params)
{
    life_.FormShow(params);
}

// ---------------------------------------------------------------------------
// Recent files

void TForm1::ReadHistory()
{
    recent_.Read(*life_.Settings());
}

void TForm1::ShowHistory()
{
    recent_.Show(life_.Settings());
}

void TForm1::AddToHistory(const std::string& file)
{
    recent_.Add(file, life_.Settings());
}

void TForm1::HistoryClick(int tag)
{
    const std::string file = recent_.FileOf(tag);
    if (file.empty() || !files_)
        return;
    files_->LoadProject(file);
    settleUnmodified();
}

// ---------------------------------------------------------------------------
// Closing

bool TForm1::ClosePending() const { return life_.ClosePending(); }

void TForm1::RequestQuietClose()
{
    life_.RequestQuietClose();
}

void TForm1::settleUnmodified()
{
    life_.settleUnmodified();
}

void TForm1::CloseTimerTimer()
{
    life_.CloseTimerTimer();
}

bool TForm1::FormCloseQuery()
{
    return life_.FormCloseQuery();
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

void TForm1::FormDestroy()
{
    life_.FormDestroy();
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
    if (e->key() == Qt::Key_F1 && e->modifiers() == Qt::NoModifier) {
        IndexClick();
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
    if (!Program().Running || !PlatineScrollbox || !CurrentSheet())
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
        TBauteilPin* pin = PinAt(*CurrentSheet(), v->ScreenToSheet(pos), tolerance);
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
    sheet.ClipboardStream = &edit_.Clipboard();
    if (panel_)
        panel_->Binding().AttachSheet(sheet);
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
        {
            m->OnOpenSheet = [this](TMakro& mm) { OpenMacroSheet(mm); };
            m->OnNameChanged = [this](TMakro& mm) { MacroNameChanged(mm); };
        }
}

void TForm1::CloseSheetTab(TPlatine* sheet)
{
    tabs_->Close(sheet);
}

void TForm1::OpenMacroSheet(TMakro& m)
{
    tabs_->OpenMacro(m);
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
    tabs_->Show(index);
}

void TForm1::setSaveEnabled()
{
    // Locked editing means a run, also while the run is only starting.
    const bool on = CurrentSheet() == root_.get() && !Program().Running && !editingLocked_;
    ToolButton3->setEnabled(on);
    Speichern1->setEnabled(on);
    Speichernals1->setEnabled(on);
}

void TForm1::naechstes1Click()
{
    tabs_->Next();
}

void TForm1::Makrofensterschliessen1Click()
{
    tabs_->CloseCurrent();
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
    for (TPlatine* s : OpenSheets()) {
        s->ToolMode = uint8_t(mode);
        s->PreviousToolMode = uint8_t(mode);
        viewToolMode(*s, mode);
    }
}

void TForm1::SyncToolButtons()
{
    if (!CurrentSheet())
        return;
    switch (CurrentSheet()->ToolMode) {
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
    edit_.Delete();
}

void TForm1::Ausschneiden1Click()
{
    edit_.Cut();
}

void TForm1::Kopieren1Click()
{
    edit_.Copy();
}

void TForm1::Einfgen1Click()
{
    edit_.Paste();
}

void TForm1::Duplizieren1Click()
{
    edit_.Duplicate();
}

void TForm1::Allesauswhlen1Click()
{
    edit_.SelectAll();
}

void TForm1::Aufrumen1Click()
{
    edit_.CleanUp();
}

void TForm1::NachVornClick()
{
    edit_.ToFront();
}

void TForm1::NachHintenClick()
{
    edit_.ToBack();
}

void TForm1::EigenschaftenClick()
{
    edit_.Properties();
}

void TForm1::TauschenClick()
{
    edit_.Flip();
}

void TForm1::Bearbeiten2Click()
{
    edit_.EditMacro();
}

void TForm1::Hilfe2Click()
{
    edit_.Help();
}

void TForm1::HerstellerDatenblattVertrieb1Click()
{
    edit_.VendorInfo();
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
    if (CurrentSheet())
        PlatineScrollbox->ZoomInAt(PlatineScrollbox->viewport()->rect().center());
}

void TForm1::tb_ZoomMinusClick()
{
    if (CurrentSheet())
        PlatineScrollbox->ZoomOutAt(PlatineScrollbox->viewport()->rect().center());
}

void TForm1::tb_ZoomAllClick()
{
    if (CurrentSheet())
        PlatineScrollbox->ZoomPage();
}

void TForm1::tb_ZoomObjectsClick()
{
    if (CurrentSheet())
        viewZoomObjects(*CurrentSheet(), false);
}

void TForm1::tb_ZoomMarkedClick()
{
    if (CurrentSheet())
        viewZoomObjects(*CurrentSheet(), true);
}

void TForm1::Bearbeiten1Click()
{
    edit_.UpdateEditMenu();
}

void TForm1::Fenster1Click()
{
    Makrofensterschliessen1->setEnabled(CurrentSheet() && CurrentSheet() != root_.get());
    naechstes1->setEnabled(OpenSheets().size() > 1);
}

void TForm1::UpdateEditButtons()
{
    edit_.UpdateButtons();
}

std::string TForm1::HelpCaption(const std::string& defaultName, int language)
{
    return TEditCommands::HelpCaption(defaultName, language);
}

void TForm1::ShowComponentMenu(bool pop)
{
    edit_.ShowComponentMenu(pop);
}

void TForm1::LockEditing(bool lock)
{
    editingLocked_ = lock;
    const bool on = !lock;
    for (QAction* a : ToolBar1->actions())
        if (QWidget* w = ToolBar1->widgetForAction(a); w && w != cbSpeed && w != Status)
            w->setEnabled(on);
    // The items too, not only the menus: their shortcuts would still work.
    for (QMenu* m : {Datei1, Bearbeiten1, Frontplatte1, Konfiguration1, Option, Fenster1, Hilfe1})
        for (QAction* a : m->actions())
            a->setEnabled(on);
    for (QAction* a : menuBar()->actions())
        a->setEnabled(on);
    if (on)
        setSaveEnabled();
    PlatineScrollbox->viewport()->setCursor(lock ? Qt::CrossCursor : Qt::ArrowCursor);
    for (QToolButton* b : {StandardBtn, LineBtn, ZoomBtn})
        b->setEnabled(on);
    P_Bibo->SetEditingEnabled(on);
}

// ---------------------------------------------------------------------------
// Palette

void TForm1::CloseBiboClick()
{
    P_Bibo->setVisible(P_Bibo->isHidden());
    CloseBibo->setText(P_Bibo->isHidden() ? ">>>" : "<<<");
}

void TForm1::SB_TextClick()
{
    TPlatine* sheet = CurrentSheet();
    if (!sheet || editingLocked_)
        return;
    sheet->ToolMode = TSheetView::tmText;
    viewToolMode(*sheet, TSheetView::tmText);
    PlatineScrollbox->viewport()->setCursor(Qt::IBeamCursor);
}

void TForm1::InstallLibraries()
{
    // Installed read-only, the program keeps its libraries in the data folder.
    for (const std::string& folder : {ProgramFolder() + "Bibo/", DataFolder() + "Bibo/"}) {
        try {
            InstallPaletteLibraries(folder);
            LibraryFolder = folder;
            return;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
}

// ---------------------------------------------------------------------------
// Language

void TForm1::ChooseLanguage(int index)
{
    if (index < 0 || index > 2)
        return;
    for (int i = 0; i < 3; ++i)
        SpracheItems[i]->setChecked(i == index);
    try {
        const std::string found = FindFileNoCase(ProgramFolder(), "SPRACHE.INI");
        TIniFile ini(found.empty() ? ProgramFolder() + "SPRACHE.INI" : found);
        ini.WriteInteger("Sprache", "Sprache", index);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
        return;
    }
    // Texts are set once, at the start: the new language shows from the next one.
    MessageBox(ByLanguageIndex(index, "Die Sprache wird beim nächsten Start des Programms gewechselt.",
                               "The language changes when the program is started the next time.",
                               "La langue change au prochain démarrage du programme."),
               "Velmarok", MB_OK, MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------
// File commands

void TForm1::Beispiele1Click()
{
    // The examples folder of the UI language beside the program; without
    // one the dialog opens on the program folder itself (a missing folder's
    // name would be taken for a file name).
    const std::string found = FindFileNoCase(ProgramFolder(), ByLanguage("Beispiele", "Examples", "Exemples"));
    const bool isFolder = !found.empty() && QFileInfo(QString::fromStdString(found)).isDir();
    const std::string file = ChooseFile(ByLanguage("Beispiele", "Examples", "Exemples"), isFolder ? found : ProgramFolder(),
                                        ByLanguage("Projektdatei (*.prj);;Makro (*.mak)", "Project (*.prj);;Macro (*.mak)",
                                                   "Projet (*.prj);;Macro (*.mak)"),
                                        false);
    if (!file.empty() && files_) {
        files_->LoadProject(file);
        settleUnmodified();
    }
}

void TForm1::Makroimportieren1Click()
{
    if (!files_ || editingLocked_)
        return;
    const std::string file = ChooseFile(ByLanguage("Makro importieren", "Import macro", "Importer macro"), MacroFolder,
                                        ByLanguage("Makro (*.mak)", "Macro (*.mak)", "Macro (*.mak)"), false);
    if (!file.empty())
        ImportMacroFile(file, true);
}

TMakro* TForm1::ImportMacroFile(const std::string& file, bool placeAtMouse)
{
    TPlatine* sheet = CurrentSheet();
    if (!sheet || !files_)
        return nullptr;
    TMakro* m = files_->ImportMacroFile(file, *sheet);
    if (!m)
        return nullptr;
    wireMacros(*sheet);
    if (placeAtMouse) {
        // Cut and pasted again: the new macro hangs at the mouse until placed.
        edit_.Cut();
        edit_.Paste();
        if (TBauteil* pasted = sheet->SelectedObject())
            m = dynamic_cast<TMakro*>(pasted);
    }
    UpdateEditButtons();
    PlatineScrollbox->ObjectsChanged();
    return m;
}

void TForm1::MakroSpeichern1Click()
{
    if (!files_ || editingLocked_ || !CurrentSheet())
        return;
    const std::string tab = TabText(TabSet->currentIndex());
    // Without macro pins the save says why before any file is asked for.
    if (CurrentSheet()->MacroPins().empty()) {
        files_->SaveAsMacro({}, tab);
        return;
    }
    std::string file = ChooseFile(ByLanguage("Makro speichern", "Save macro", "Sauvegarder macro"), MacroFolder,
                                  ByLanguage("Makro (*.mak)", "Macro (*.mak)", "Macro (*.mak)"), true);
    if (file.empty())
        return;
    if (QFileInfo(QString::fromStdString(file)).suffix().isEmpty())
        file += ".mak";
    if (files_->SaveAsMacro(file, tab) && P_Bibo->ShownCategory() < 0)
        P_Bibo->MakroClick();
}

void TForm1::MacroNameChanged(TMakro& m)
{
    const std::vector<TPlatine*>& open = OpenSheets();
    for (size_t i = 0; i < open.size(); ++i)
        if (open[i] == m.OwnSheet())
            TabSet->setTabText(int(i), QString::fromStdString(" " + m.MacroName + " "));
    if (m.Design)
        m.Design->ElementName = "Makro: " + m.MacroName;
    PlatineScrollbox->ObjectsChanged();
}

void TForm1::Datei1Click()
{
    TPlatine* sheet = CurrentSheet();
    Drucken1->setEnabled(!editingLocked_ && sheet && !sheet->Objects.empty());
    setSaveEnabled();
}

// ---------------------------------------------------------------------------
// Front-panel commands

void TForm1::Frontplatte1Click()
{
    const bool root = panel_ && CurrentDesign() == RootDesign();
    NeueFrontplatteerzeugen1->setEnabled(!editingLocked_ && root);
    Eigenschaften1->setEnabled(!editingLocked_ && root);
    Lschen3->setEnabled(!editingLocked_ && panel_ && panel_->TabControl1->count() > 1);
}

void TForm1::NeueFrontplatteerzeugen1Click()
{
    if (!panel_)
        return;
    panel_->NeueFrontplatte1Click();
    SB_Front->click();
}

// ---------------------------------------------------------------------------
// Help

void TForm1::IndexClick()
{
    int context = 0;
    if (TPlatine* sheet = CurrentSheet(); sheet && sheet->SelectedCount() == 1) {
        TBauteil* o = sheet->SelectedObject();
        if (auto* c = dynamic_cast<TIOBauteil*>(o); c && !dynamic_cast<TSegment*>(o))
            context = c->HelpContext;
    }
    ShowHelpContext(context);
}

void TForm1::UntersttzeHardware1Click()
{
    // The viewer is a library of its own beside the program; it is called
    // as the editor's help menu always called it.
    const std::string file = FindFileNoCase(ProgramFolder(), "DLL_Grembal.so");
    QLibrary lib(QString::fromStdString(file.empty() ? ProgramFolder() + "DLL_Grembal.so" : file));
    using TShow = void (*)(bool, bool, bool, int);
    auto show = lib.load() ? reinterpret_cast<TShow>(lib.resolve("ShowGrembal")) : nullptr;
    if (!show) {
        MessageBox(ByLanguage("Die Übersicht der unterstützten Hardware ist nicht installiert.",
                              "The overview of the supported hardware is not installed.",
                              "L\u00B4aperçu du matériel supporté n\u00B4est pas installé."),
                   "Velmarok", MB_OK, MB_ICONINFORMATION);
        return;
    }
    show(true, false, false, 0);
    lib.unload();
}

void TForm1::InternetForum1Click()
{
    // The forum's address is a setting; the program names its own by default.
    const std::string url = Settings() ? Settings()->ReadString("OPTIONS", "FORUM", kForumAddress) : kForumAddress;
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void TForm1::InfoClick()
{
    TInfoDlg dlg(this);
    dlg.LoadTitle("titel.bmp");
    RunModal(dlg);
}

bool TForm1::WebLinkRestartDue(bool panelWindow, bool connected, int publishMode, bool running, int ackCounter)
{
    return panelWindow && !connected && publishMode != 0 && (publishMode != 1 || running) && ackCounter > 0;
}

void TForm1::SB_SListClick()
{
    TPlatine* sheet = CurrentSheet();
    if (!sheet)
        return;
    if (!SList) {
        SList = new TSList(this);
        SList->OnRefill = [this] { SB_SListClick(); };
        SList->ChooseFile = [this](const std::string& title, const std::string& folder, const std::string& filter,
                                   bool save) { return ChooseFile(title, folder, filter, save); };
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SList->show();
    SList->raise();
    const TComponentsListOptions options = SList->Options();
    SList->SetLines(ComponentsListLines(*sheet, ReadPaletteLibraries(LibraryFolder, options.Language), options));
    QApplication::restoreOverrideCursor();
}

std::unique_ptr<TIUpdater> TForm1::MakeUpdater()
{
    TIniFile* settings = Settings();
    auto dlg = std::make_unique<TIUpdater>(settings ? ReadUpdateServer(*settings) : TUpdateServer{}, this);
    dlg->cb_Auto->show();
    dlg->cb_Auto->setChecked(UpdateInfo);
    dlg->OnStartUpdate = [this](const std::string& file) {
        // The update starts only once the editor has closed: a refused save
        // question or a run that defers the close leaves everything as it is.
        Program().ExitCode = 18;
        close();
        if (isVisible() || ClosePending()) {
            Program().ExitCode = 0;
            return;
        }
        QFile::setPermissions(QString::fromStdString(file),
                              QFile::permissions(QString::fromStdString(file)) | QFile::ExeOwner);
        if (!QProcess::startDetached(QString::fromStdString(file), {}))
            std::fprintf(stderr, "update: cannot start %s\n", file.c_str());
    };
    return dlg;
}

void TForm1::InternetUpdate1Click()
{
    if (Program().RunOnly)
        return;
    std::unique_ptr<TIUpdater> dlg = MakeUpdater();
    DlgRunModal(*dlg);
    UpdateInfo = dlg->cb_Auto->isChecked();
}

void TForm1::CheckForUpdate()
{
    if (Program().RunOnly)
        return;
    std::unique_ptr<TIUpdater> dlg = MakeUpdater();
    if (!dlg->IsUpdateNewer())
        return;
    dlg->B_SucheUpdatesClick();
    DlgRunModal(*dlg);
    UpdateInfo = dlg->cb_Auto->isChecked();
}

} // namespace vk
