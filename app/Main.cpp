/*
 * Main window of the editor: the constructor builds the sheet view and tab bar beside the palette
 * in a splitter, publishes the window through MainWindow(), and wires view signals to the button,
 * hint and menu handlers. Menu and toolbar handlers are thin and pass their work to the edit
 * commands (edit_), the sheet tabs (tabs_), the project files (files_) or the run driver (run_).
 * While a run is active, eventFilter takes over the view's mouse and keys for zooming and the pin
 * hint. Every new sheet is wired through CreateRootSheet and wireMacros. Static helpers parse the
 * command line and place windows on the screen.
 */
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
#include "comm/NetLinks.h"
#include "core/Gradient_Fill.h"
#include "hardware/serial/IO_srial.h"
#include "hardware/framework/NT40.h"
#include "hardware/ports/PortIO.h"
#include "hardware/framework/VendorInfo.h"
#include "hardware/framework/VendorLibrary.h"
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

// Set by the constructor and cleared by the destructor only if it still points at that window, so
// MainWindow() is null before any window exists and after it is gone.
TForm1* g_main = nullptr;

// The cast to unsigned char keeps bytes above 127 out of std::tolower's undefined negative range;
// the mapping is byte by byte and keeps the length.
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

// Compared with the lower-cased program file name, so its case in the file system does not matter.
const char* const kProgramName = "velmarok40";

} // namespace

TForm1* MainWindow() { return g_main; }

// CurrentSheet and CurrentDesign return null before tabs_ exists. OpenSheets has no such check and
// needs the tabs object that the constructor makes.
TPlatine* TForm1::CurrentSheet() const { return tabs_ ? tabs_->Current() : nullptr; }
const std::vector<TPlatine*>& TForm1::OpenSheets() const { return tabs_->Open(); }
TDesign* TForm1::CurrentDesign() const { return tabs_ ? tabs_->CurrentDesign() : nullptr; }

// ---------------------------------------------------------------------------
// Construction

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    // Set before any child widget is built, so MainWindow() already returns this window for the
    // rest of the constructor.
    g_main = this;
    setObjectName("Form1");
    serial_ = std::make_unique<TSerialPortTable>();
    TimerFactory = [](int ms) { return MakeRunTimer(ms); };
    IsActiveWindow = [this] { return isActiveWindow(); };
    // A cancelled dialog gives an empty QString, so callers receive an empty path.
    ChooseFile = [this](const std::string& title, const std::string& folder, const std::string& filter, bool save) {
        const QString f = save ? QFileDialog::getSaveFileName(this, QString::fromStdString(title),
                                                              QString::fromStdString(folder), QString::fromStdString(filter))
                               : QFileDialog::getOpenFileName(this, QString::fromStdString(title),
                                                              QString::fromStdString(folder), QString::fromStdString(filter));
        return f.toStdString();
    };
    setWindowTitle("Velmarok Tessar 4.0");

    buildCommands();

    auto* centre = new QWidget(this);
    auto* lay = new QVBoxLayout(centre);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The view starts with no sheet; the tabs later give it the sheet to show.
    PlatineScrollbox = new TSheetView(nullptr, centre);
    PlatineScrollbox->setObjectName("PlatineScrollbox");
    lay->addWidget(PlatineScrollbox, 1);
    TSheetView* v = PlatineScrollbox;
    // During a run the view edits nothing: the window takes its mouse for
    // zooming and the pin hint, and its keys.
    v->viewport()->installEventFilter(this);
    // Mouse events arrive at the viewport and key events at the view itself, so both need the
    // filter.
    v->installEventFilter(this);
    QObject::connect(v, &TSheetView::SelectionChanged, this, [this] { UpdateEditButtons(); });
    QObject::connect(v, &TSheetView::ToolModeChanged, this, [this](int) { SyncToolButtons(); });
    QObject::connect(v, &TSheetView::ContextMenuRequested, this, [this](const QPoint&) { ShowComponentMenu(true); });
    // An empty text hides the box. The text is replaced only when it differs, and the box is
    // hidden first. The box sits 5 px above the cursor, and its left edge is clamped so its right
    // edge stays 10 px inside the window: in an 800 px window with a 200 px box and the cursor at
    // x 700, left = min(700, 590) = 590.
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
    // The tabs object drives the tab bar, so the bar must exist first.
    tabs_ = std::make_unique<TSheetTabs>(static_cast<TSheetTabsHost&>(*this), *TabSet);
    QObject::connect(TabSet, &QTabBar::currentChanged, this, [this](int i) { TabSetChange(i); });

    // The palette at the left, the sheet beside it, a splitter between.
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setChildrenCollapsible(false);
    P_Bibo = new TPalettePanel(*this, Splitter1);
    Splitter1->addWidget(P_Bibo);
    Splitter1->addWidget(centre);
    // Only the sheet side takes extra width when the window is resized. The 200/1000 sizes set the
    // starting split.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({200, 1000});
    setCentralWidget(Splitter1);
}

// Freeing a component frees its element on the panel's designers, so the sheets must go while
// panel_ still exists.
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

std::string TForm1::TabText(int index) const
{
    return tabs_->Text(index);
}

// ---------------------------------------------------------------------------
// Start-up

bool TForm1::IsRunOnlyName(std::string_view programFile)
{
    // Any program file name other than kProgramName counts as run-only. The folder part is removed
    // first, and case is ignored.
    return Lower(ExtractFileName(programFile)) != kProgramName;
}

// The parameters are joined with single spaces, and the first " /RUN" is found case-insensitively.
// Upper keeps the length, so the position is valid in the original text. For {"a.prj", "/run"},
// the text "a.prj /run" matches at 5, and after erasing 5 characters the project is "a.prj". Only
// a /RUN that follows a space is matched, so it has to come after another parameter.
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

// Returns the MAKROS/TTL subfolder, found with any case and ending in a path delimiter, when it
// exists. Otherwise it returns the program folder unchanged.
std::string TForm1::DefaultMacroFolder(const std::string& programFolder)
{
    const std::string ttl = FindFileNoCase(programFolder, "MAKROS/TTL");
    if (!ttl.empty() && DirectoryExists(ttl))
        return IncludeTrailingPathDelimiter(ttl);
    return programFolder;
}

// ---------------------------------------------------------------------------
// Recent files

void TForm1::ReadHistory()
{
    recent_.Read(*Settings());
}

void TForm1::ShowHistory()
{
    recent_.Show(Settings());
}

void TForm1::AddToHistory(const std::string& file)
{
    recent_.Add(file, Settings());
}

// An unknown tag gives an empty name and does nothing. After loading, settleUnmodified keeps the
// freshly loaded project from counting as changed.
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

void TForm1::closeEvent(QCloseEvent* e)
{
    if (FormCloseQuery()) {
        e->accept();
        // The panel window is hidden only when the close is accepted; a refused close leaves both
        // windows as they are.
        if (panel_)
            panel_->hide();
    } else {
        e->ignore();
    }
}

void TForm1::keyPressEvent(QKeyEvent* e)
{
    // F9 starts a run only without modifiers, while Esc stops it with any modifiers. Both keys are
    // consumed even when there is no run driver.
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
    // Only buttons that carry a vkHint property are touched: their tooltip is rebuilt from it when
    // hints are on and cleared when they are off.
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->property("vkHint").isValid())
            b->setToolTip(on ? b->property("vkHint").toString() : QString());
}

bool TForm1::eventFilter(QObject* o, QEvent* e)
{
    // Leaving the viewport hides the hint box whether a run is active or not. Outside a run, every
    // event goes to the base filter.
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
        // During a run, a press zooms instead of editing. The left button zooms in and the right
        // button zooms out, and the event is consumed.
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
        // Releases and double clicks are swallowed only on the viewport and pass on the view
        // itself. All other key presses and releases are swallowed on both.
        return o == v->viewport() || e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    case QEvent::MouseMove: {
        if (o != v->viewport())
            return false;
        const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
        // The hit tolerance in sheet units shrinks as the scale grows and is never below 1: Scale
        // 254 gives 3, Scale 100 gives 762/100 = 7, and Scale 1000 gives 0, which is raised to 1.
        const int tolerance = std::max(1, 3 * 254 / std::max(1, v->Scale()));
        TBauteilPin* pin = PinAt(*CurrentSheet(), v->ScreenToSheet(pos), tolerance);
        // Written on every move, so it becomes null as soon as the mouse leaves a pin.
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

// Returns the pin of the first stub segment, in Objects order, whose bounding box grown by the
// tolerance contains p. For a stub from (10,5) to (10,20) with tolerance 3, the box is x 7..13, y
// 2..23.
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

// Moves without resizing. Right and bottom are checked after left and top, so a window wider than
// the screen ends with a negative left: left -5, width 300, screen 200 gives left 0, then -100.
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

// The result has one point per window, in the same order. A window whose top-left lies past the
// screen's width or height is cascaded to (50,50), (70,70) and so on. Any other window keeps its
// place, even with negative coordinates.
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
        // The tab is closed before the view forgets the sheets; forgetSheets also walks nested
        // macros.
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

// Only the sheet's own objects are visited, not nested macro sheets. Reassigning the handlers is
// harmless, so it is called again after an import.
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

// Depth first: nested macro sheets are forgotten before their parent. If the view is showing the
// sheet, it is detached first.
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

// Saving is offered only on the root sheet.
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

// Maps tags to modes: tag 1 to mode 1, tag 2 to mode 0, tag 3 to mode 2; other tags are ignored.
// Every open sheet gets the same mode and previous mode.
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

// The second click decides the final state. For mode 0, tag 1 first sets mode 1 everywhere and tag
// 2 then sets mode 0, so all open sheets end up with the current sheet's mode.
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
    // Both the toolbar button and the menu item follow the one flag.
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
    // Closing is offered only for macro tabs, and moving to the next tab only when more than one
    // is open.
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

// ---------------------------------------------------------------------------
// Palette

void TForm1::CloseBiboClick()
{
    // Toggles the palette; the button text points the way the next click will move it.
    P_Bibo->setVisible(P_Bibo->isHidden());
    CloseBibo->setText(P_Bibo->isHidden() ? ">>>" : "<<<");
}

// Only the current sheet changes mode, and its PreviousToolMode is left as it was. The command is
// ignored while editing is locked.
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
// Macros

TMakro* TForm1::ImportMacroFile(const std::string& file, bool placeAtMouse)
{
    // Returns null when there is no sheet, no project files or the import fails.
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
        // The selection after the paste becomes the result. If the selection is not a macro, the
        // result is null.
        if (TBauteil* pasted = sheet->SelectedObject())
            m = dynamic_cast<TMakro*>(pasted);
    }
    UpdateEditButtons();
    PlatineScrollbox->ObjectsChanged();
    return m;
}

void TForm1::MacroNameChanged(TMakro& m)
{
    // Each open tab showing the macro's sheet gets the new name padded with a space on both sides.
    const std::vector<TPlatine*>& open = OpenSheets();
    for (size_t i = 0; i < open.size(); ++i)
        if (open[i] == m.OwnSheet())
            TabSet->setTabText(int(i), QString::fromStdString(" " + m.MacroName + " "));
    if (m.Design)
        m.Design->ElementName = "Makro: " + m.MacroName;
    PlatineScrollbox->ObjectsChanged();
}

// True only for the panel window when it is not connected, the publish mode is nonzero, and the
// acknowledge counter is positive. Mode 1 also needs a running program, while any other nonzero
// mode does not: mode 2 with running false and counter 1 gives true.
bool TForm1::WebLinkRestartDue(bool panelWindow, bool connected, int publishMode, bool running, int ackCounter)
{
    return panelWindow && !connected && publishMode != 0 && (publishMode != 1 || running) && ackCounter > 0;
}

} // namespace vk
