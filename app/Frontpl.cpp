/*
 * Provides the front panel window: a tool panel, a tab bar with one tab per panel, a scroll area
 * that shows one designer at a time (the root or a nested macro designer), and a status bar. The
 * constructor records itself as the global window and installs callbacks in shared globals; the
 * destructor removes them again. ShowDesign moves the chosen designer into the scroll area and
 * puts the previously shown one back in its parent at its stored place. TabControl1Change pushes
 * the selected tab into the current designer. SetRunMode leads through ApplyWindowOptions to
 * applyBorder, which sets the window frame and button visibility from the options. The project
 * section is read and written through a TPanelFrame snapshot.
 */
#include "app/Frontpl.h"

#include "app/Printing.h"
#include "panel/base/ElementRegistry.h"
#include "core/ui/Hintbox.h"
#include "panel/base/ElementRepaints.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/FP_Element.h"
#include "panel/base/PanelGlobals.h"
#include "core/ui/ChooseColor.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Iobt.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QCursor>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace vk {

namespace {

// The window PanelWindow returns: set by the constructor, cleared by the destructor only while it
// still points at that window.
TFrontplatte* g_window = nullptr;

} // namespace

TFrontplatte* PanelWindow() { return g_window; }

void RegisterPanelElementClasses()
{
    RegisterElementClass<TDesign>();
    RegisterDecorationClasses();
}

// Later rules override earlier ones. Run mode, not scalable, tool title, not full screen: Single
// first, then ToolWindow, with no min/max icons. Design mode without run-only and with a tool
// title gives SizeToolWin with icons. Full screen while running always ends at None.
TBorderChoice ChooseBorderStyle(bool designMode, bool runMode, bool runOnly, bool skalierbar,
                                bool toolTitel, bool fullScreen)
{
    const bool D = designMode && !runOnly;
    TBorderChoice c;
    c.Style = (D || (runMode && skalierbar)) ? TBorderStyle::Sizeable : TBorderStyle::Single;
    if (toolTitel && (skalierbar || D))
        c.Style = TBorderStyle::SizeToolWin;
    if (toolTitel && !skalierbar && (runMode || runOnly))
        c.Style = TBorderStyle::ToolWindow;
    if (fullScreen && (runMode || runOnly))
        c.Style = TBorderStyle::None;
    c.MinMaxIcons = (skalierbar && !fullScreen) || D;
    return c;
}

// ---------------------------------------------------------------------------
// Messages from other programs

bool TFrontplatte::StartMessageServer(const std::string& name) { return messages_.Start(name); }
void TFrontplatte::StopMessageServer() { messages_.Stop(); }
bool TFrontplatte::MessageServerListening() const { return messages_.Listening(); }

void TFrontplatte::onMessage(uint32_t msg, int32_t lParam)
{
    // A text address means nothing across programs: only the panel request
    // is taken from outside.
    if (msg == WM_FPActivate)
        wm_FPActivate(lParam);
}

// ---------------------------------------------------------------------------
// Creation

std::string TFrontplatte::DefaultPanelCaption(int number)
{
    // The number is appended to the caption, so DefaultPanelCaption(2) in English gives "Front
    // panel 2".
    return std::string(ByLanguage("Frontplatte ", "Front panel ", "Panneau de contrôle ")) + std::to_string(number);
}

std::string TFrontplatte::DefaultPanelCaptionNext() const
{
    // Numbered from the tab count, so two tabs give number 3; after a deletion, a name can repeat.
    return DefaultPanelCaption(TabControl1->count() + 1);
}

TFrontplatte::TFrontplatte(QWidget* parent) : QWidget(parent)
{
    g_window = this;
    setObjectName("Frontplatte");
    auto& g = PanelGlobals();
    HiddenPanel = new QWidget(this);
    HiddenPanel->setObjectName("HiddenPanel");
    HiddenPanel->setGeometry(0, 0, 0, 0);
    HiddenPanel->hide();
    g.HiddenPanel = HiddenPanel;

    // Each window constructed resets the shared grid to these defaults.
    g.GridStep = 16;
    g.GridShown = false;

    auto* lay = new QVBoxLayout(this);
    // Stored window sizes come back as they were, however small.
    lay->setSizeConstraint(QLayout::SetNoConstraint);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    buildCommands();
    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName("TabControl1");
    TabControl1->setContextMenuPolicy(Qt::CustomContextMenu);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setWidgetResizable(true);
    lay->addWidget(NewToolPanel);
    lay->addWidget(TabControl1);
    lay->addWidget(ScrollBox, 1);
    lay->addWidget(Statusbar);

    Opt.Title = ByLanguage("Frontplatte", "Front panel", "Panneau de contrôle");
    LocalizeTexts();
    // A fixed default colour; ReadProjectSection replaces it with the stored one.
    g.PanelColor = 14215660;
    setAutoFillBackground(true);
    ApplyPanelColor();

    root_ = new TDesign(nullptr);
    root_->SetRoot(TabControl1);
    root_->ElementName = Opt.Title;
    g.RootPanelName = Opt.Title;
    root_->PanelDialogHandler = [this] { SetupBtnClick(); };
    // The binding needs root_ and is reset in the destructor before root_ is deleted.
    binding_ = std::make_unique<TPanelBinding>(*root_, static_cast<TDesignerView&>(*this));
    RegisterPanelElementClasses();

    // The window starts with exactly one panel tab; Lschen1Click never removes the last.
    while (TabControl1->count())
        TabControl1->removeTab(0);
    TabControl1->addTab(QString::fromStdString(DefaultPanelCaptionNext()));
    QObject::connect(TabControl1, &QTabBar::currentChanged, this, [this](int) { TabControl1Change(); });
    QObject::connect(TabControl1, &QTabBar::customContextMenuRequested, this, [this](const QPoint& p) {
        // The tab menu needs the custom policy, a menu, design mode and a program not limited to
        // running; SetRunMode switches the policy to match.
        if (TabControl1->contextMenuPolicy() == Qt::CustomContextMenu && FPopup && !runMode_ &&
            !Program().RunOnly)
            FPopup->popup(TabControl1->mapToGlobal(p));
    });

    hintBox_ = new THintBox(ScrollBox);
    hintBox_->setObjectName("HintBox");
    hintBox_->hide();

    resize(600, 400);
    // NormalBounds holds right and bottom edges, not sizes; ApplyWindowOptions subtracts to
    // restore the size.
    NormalBounds = {x(), y(), x() + width(), y() + height()};
    // current_ is still null here, so SetRunMode skips the transparency refresh; ShowDesign sets
    // it next.
    SetRunMode(false);
    ShowDesign(root_);
    // These callbacks capture this; the destructor sets each back to null.
    g.ActivatePanel = [this](int32_t word) { wm_FPActivate(word); };
    PanelSettingsLoader() = [this](const std::string& f) { return LoadSettingsFile(f); };
    useFileDialogs();
    TDesign::HintHandler() = [this](const std::string& text, TPoint p) { ShowHintText(text, p); };
    Opt.ToolbarMode = 0;
    toolbarTimer_ = new QTimer(this);
    toolbarTimer_->setInterval(1000);
    // Once a second the cursor position, in window coordinates, is handed to ToolbarTick.
    QObject::connect(toolbarTimer_, &QTimer::timeout, this, [this] { ToolbarTick(mapFromGlobal(QCursor::pos())); });
    toolbarTimer_->start();
    NewToolPanel->installEventFilter(this);
    Statusbar->installEventFilter(this);
    NewToolPanel->setFixedHeight(25);
    Statusbar->setFixedHeight(24);
    qApp->installEventFilter(this);
    webLink_ = new TWebLink(*this, Web, this);
}

TFrontplatte::~TFrontplatte()
{
    // Teardown order: the web link and event filter stop before anything else, the callbacks are
    // cleared, and the binding goes before root_.
    webLink_->StopWebLink();
    qApp->removeEventFilter(this);
    StopMessageServer();
    auto& g = PanelGlobals();
    g.ActivatePanel = nullptr;
    PanelSettingsLoader() = nullptr;
    TDesign::HintHandler() = nullptr;
    binding_.reset();
    if (g.HiddenPanel == HiddenPanel)
        g.HiddenPanel = nullptr;
    // Elements live on the designer tree; free it before the panels vanish.
    if (ScrollBox->widget())
        ScrollBox->takeWidget();
    // A shown nested designer sits in the scroll area; it goes back to its parent, inside root_'s
    // widget tree, before root_ is deleted.
    if (shown_ && shown_ != root_ && shownParent_)
        shown_->setParent(shownParent_);
    delete root_;
    root_ = nullptr;
    if (g_window == this)
        g_window = nullptr;
}

// ---------------------------------------------------------------------------
// Designers

namespace {

// Visits nested designers depth first, each parent before its children; d itself and elements that
// are not designers are not visited.
void ForEachNested(TDesign* d, const std::function<void(TDesign*)>& fn)
{
    for (auto& e : d->ElementList)
        if (auto* n = dynamic_cast<TDesign*>(e.get())) {
            fn(n);
            ForEachNested(n, fn);
        }
}

TDesign* ParentDesign(TDesign* d)
{
    return d ? d->ParentDesign() : nullptr;
}

} // namespace

void TFrontplatte::ShowDesign(TDesign* d)
{
    if (!d)
        return;
    if (Program().RunOnly) {
        // Run-only: every designer is first disabled, hidden when it holds only designers; the
        // lines below re-enable the path to d.
        ForEachNested(root_, [](TDesign* n) {
            n->setEnabled(false);
            n->SetisVisible(!n->HasOnlyDesigners());
        });
        root_->setEnabled(false);
        root_->SetisVisible(!root_->HasOnlyDesigners());
    }
    // Qt disables a widget whose parent is disabled, so every ancestor of d below the root must be
    // enabled for d to take input.
    for (TDesign* p = d; p && p != root_; p = ParentDesign(p))
        p->setEnabled(true);
    // Designers nested in d are enabled only in run mode.
    ForEachNested(d, [this](TDesign* n) {
        n->SetisVisible(!n->HasOnlyDesigners());
        n->setEnabled(runMode_);
    });
    d->setEnabled(true);
    d->SetisVisible(true);

    // The previous designer is unselected, its order restored and renumbered, then put back at its
    // recorded place; the root, having no parent, is parked in HiddenPanel.
    if (shown_ && shown_ != d) {
        shown_->Unselect(-1);
        shown_->RestoreZOrder();
        shown_->RenumberElements();
        if (ScrollBox->widget() == shown_)
            ScrollBox->takeWidget();
        if (shownParent_) {
            shown_->setParent(shownParent_);
            shown_->setGeometry(shownBounds_.left, shownBounds_.top, shownBounds_.right - shownBounds_.left,
                                shownBounds_.bottom - shownBounds_.top);
            shown_->show();
        } else {
            // The root designer waits out of sight while a macro panel is shown.
            shown_->setParent(HiddenPanel);
        }
    }
    if (shown_ != d) {
        shown_ = d;
        // A null shownParent_ marks the root. shownBounds_ records d's place in its parent before
        // the scroll area takes it.
        shownParent_ = d == root_ ? nullptr : ParentDesign(d);
        shownBounds_ = {d->x(), d->y(), d->x() + d->width(), d->y() + d->height()};
        if (ScrollBox->widget() != d) {
            if (ScrollBox->widget())
                ScrollBox->takeWidget();
            ScrollBox->setWidget(d);
        }
    }
    if (Opt.FullScreen && d == root_ && runMode_) {
        // Full screen running the root: the designer gets the primary screen's size, two pixels
        // shorter, and the scroll area stops resizing it.
        ScrollBox->setWidgetResizable(false);
        if (QScreen* s = QGuiApplication::primaryScreen())
            d->resize(s->size().width(), s->size().height() - 2);
    } else {
        ScrollBox->setWidgetResizable(true);
    }
    d->RestoreZOrder();
    current_ = d;
    if (d == root_) {
        root_->PanelDialogHandler = [this] { SetupBtnClick(); };
        setWindowTitle(QString::fromStdString(Opt.Title));
    } else {
        setWindowTitle(QString::fromStdString(d->ElementName).toUpper());
    }
    TabControl1->setVisible(d == root_ && TabControl1->count() > 1);
    // The nested designer's panel selects its tab with signals blocked, so TabControl1Change runs
    // once, explicitly, below.
    if (d != root_ && d->FrontplattenNR >= 0 && d->FrontplattenNR < TabControl1->count()) {
        const QSignalBlocker block(TabControl1);
        TabControl1->setCurrentIndex(d->FrontplattenNR);
    }
    TabControl1Change();
    d->RefreshTransparency();
}

namespace {

// Components still alive must not point at elements that are freed.
void UnlinkOwners(TDesign& d)
{
    // A component's FrontElement is cleared only while it points at this element; nested designers
    // are handled recursively.
    for (auto& e : d.ElementList) {
        if (TIOBauteil* c = e->OwnerComponent) {
            if (c->FrontElement == e.get())
                c->SetFrontElement(nullptr);
            e->OwnerComponent = nullptr;
        }
        if (auto* n = dynamic_cast<TDesign*>(e.get()))
            UnlinkOwners(*n);
    }
}

} // namespace

std::string TFrontplatte::PanelCaption(int panel) const
{
    // A number outside the tabs gets a default caption: panel 4 with three tabs gives number 5.
    return panel >= 0 && panel < TabControl1->count() ? TabControl1->tabText(panel).toStdString()
                                                      : DefaultPanelCaption(panel + 1);
}

TRect TFrontplatte::PlaceOnParent(TDesign& d) const
{
    // The shown nested designer's geometry is its place in the scroll area, so its recorded place
    // in its parent is returned instead.
    return &d == shown_ && shownParent_ ? shownBounds_ : TRect{d.x(), d.y(), d.x() + d.width(), d.y() + d.height()};
}

void TFrontplatte::DesignerRemoving(TDesign& d)
{
    // Showing the root first keeps current_ and shown_ from pointing at the designer being
    // removed.
    if (current_ == &d || shown_ == &d)
        ShowDesign(root_);
}

void TFrontplatte::ClearElements()
{
    // The root is shown first so a nested designer returns to its parent, and owners are unlinked
    // before any element is removed.
    if (shown_ != root_)
        ShowDesign(root_);
    UnlinkOwners(*root_);
    while (!root_->ElementList.empty()) {
        TFP_Element* e = root_->ElementList.front().get();
        if (root_->IsSelected(e))
            root_->UnselectElement(e);
        root_->RemoveElement(e);
    }
}

void TFrontplatte::CheckeFrontplattenNummern()
{
    for (auto& e : root_->ElementList) {
        // Tabs are added up to the element's panel, capped at kMaxPanelListCount - 1: with two
        // tabs and panel 4, tabs are added until there are five and the last is selected.
        if (e->FrontplattenNR >= TabControl1->count()) {
            const QSignalBlocker block(TabControl1);
            // Panel numbers come from files; a wild one gets no flood of tabs.
            const int target = std::min(e->FrontplattenNR, kMaxPanelListCount - 1);
            while (TabControl1->count() <= target)
                TabControl1->addTab(QString::fromStdString(DefaultPanelCaptionNext()));
            TabControl1->setCurrentIndex(TabControl1->count() - 1);
        }
    }
    TabControl1Change();
}

std::vector<std::string> TFrontplatte::TabNames() const
{
    std::vector<std::string> v;
    for (int i = 0; i < TabControl1->count(); ++i)
        v.push_back(TabControl1->tabText(i).toStdString());
    return v;
}

int TFrontplatte::TabIndex() const { return TabControl1->currentIndex(); }

void TFrontplatte::TabControl1Change()
{
    // Called before any designer is shown, e.g. during construction, it does nothing.
    if (!current_)
        return;
    current_->Unselect(-1);
    current_->SetAktiveFrontplatte(TabControl1->currentIndex());
    TabControl1->setVisible(current_ == root_ && TabControl1->count() > 1);
    current_->RefreshTransparency();
}

void TFrontplatte::NeueFrontplatte1Click()
{
    // Signals stay blocked while the tab is added and selected, so the change handler runs once at
    // the end.
    TabControl1->blockSignals(true);
    TabControl1->addTab(QString::fromStdString(DefaultPanelCaptionNext()));
    root_->SetSelectionPanel(TabControl1->count() - 1);
    TabControl1->setCurrentIndex(TabControl1->count() - 1);
    TabControl1->blockSignals(false);
    TabControl1Change();
}

namespace {

bool PanelInUse(TDesign* d, int panel)
{
    for (auto& e : d->ElementList) {
        if (e->FrontplattenNR == panel)
            return true;
        // Elements inside nested designers count too.
        if (auto* n = dynamic_cast<TDesign*>(e.get()); n && PanelInUse(n, panel))
            return true;
    }
    return false;
}

} // namespace

void TFrontplatte::Lschen1Click()
{
    const int idx = TabIndex();
    if (idx < 0)
        return;
    // A panel holding any element, at any depth, stays.
    if (PanelInUse(root_, idx)) {
        MessageBox(ByLanguage("Es können nur leere Frontplatten gelöscht werden!", "Only empty front panels can be deleted!",
                      "Seuls les panneaux de contrôle vides peuvent être effacés !"),
                   ByLanguage("Frontplatte löschen", "Delete front panel", "Effacer panneau de contrôle"), MB_OK);
        return;
    }
    // The last tab is kept: a window without a panel has nothing to show.
    if (TabControl1->count() <= 1)
        return;
    TabControl1->blockSignals(true);
    // Three tabs: deleting index 2 selects index 1; deleting index 0 keeps index 0, now what was
    // tab 1. Elements on later panels shift down by one to match the tab positions.
    const bool wasLast = idx == TabControl1->count() - 1;
    TabControl1->removeTab(idx);
    for (auto& e : root_->ElementList)
        if (e->FrontplattenNR > idx)
            e->SetFrontplattenNR(e->FrontplattenNR - 1);
    TabControl1->setCurrentIndex(wasLast ? idx - 1 : idx);
    TabControl1->blockSignals(false);
    TabControl1Change();
}

void TFrontplatte::MovePanel(int from, int to)
{
    // Out-of-range moves are ignored: moving the first tab left asks for index -1.
    if (from < 0 || to < 0 || from >= TabControl1->count() || to >= TabControl1->count())
        return;
    // The two panels swap: elements on from go to to and elements on to go to from, and the tab
    // texts swap likewise.
    for (auto& e : root_->ElementList) {
        if (e->FrontplattenNR == from)
            e->SetFrontplattenNR(to);
        else if (e->FrontplattenNR == to)
            e->SetFrontplattenNR(from);
    }
    TabControl1->blockSignals(true);
    const QString a = TabControl1->tabText(from);
    TabControl1->setTabText(from, TabControl1->tabText(to));
    TabControl1->setTabText(to, a);
    TabControl1->setCurrentIndex(to);
    TabControl1->blockSignals(false);
    TabControl1Change();
}

void TFrontplatte::Nachlinks1Click() { MovePanel(TabIndex(), TabIndex() - 1); }
void TFrontplatte::Nachrechts1Click() { MovePanel(TabIndex(), TabIndex() + 1); }

// ---------------------------------------------------------------------------
// Modes and window options

void TFrontplatte::SetTitle(const std::string& title)
{
    Opt.Title = title;
    PanelGlobals().RootPanelName = title;
    if (root_)
        root_->ElementName = title;
    if (current_ == root_)
        setWindowTitle(QString::fromStdString(title));
}

void TFrontplatte::SetIcon(const std::string& file)
{
    std::string path = file;
    if (!file.empty()) {
        // A file of that name in the program folder, matched ignoring case, wins; otherwise the
        // given path is made local. Opt.IconFile keeps the name as given, not the path found.
        const std::string inProgram = FindFileNoCase(ProgramFolder(), ExtractFileName(file));
        if (!inProgram.empty())
            path = inProgram;
        else
            path = ToLocalPath(file);
    }
    if (!file.empty() && FileExists(path)) {
        QIcon icon(QString::fromStdString(path));
        // An icon with no sizes counts as failing; the application icon is used and the option
        // cleared.
        if (!icon.isNull() && !icon.availableSizes().isEmpty()) {
            setWindowIcon(icon);
            Opt.IconFile = file;
            return;
        }
    }
    setWindowIcon(QApplication::windowIcon());
    Opt.IconFile.clear();
}

void TFrontplatte::SetWindowStateCode(int state)
{
    // Codes: 0 normal, 1 minimised, 2 maximised; anything else becomes 0. While hidden only the
    // code is stored; showEvent applies maximised.
    windowState_ = state < 0 || state > 2 ? 0 : state;
    if (!isVisible())
        return;
    if (windowState_ == 2)
        setWindowState(Qt::WindowMaximized);
    else if (windowState_ == 1)
        setWindowState(Qt::WindowMinimized);
    else
        setWindowState(Qt::WindowNoState);
}

void TFrontplatte::ApplyPanelColor()
{
    const TColor c = PanelGlobals().PanelColor;
    QPalette p = palette();
    // TColor keeps red in its lowest byte, then green, then blue.
    p.setColor(QPalette::Window, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    setPalette(p);
    if (root_)
        root_->update();
}

void TFrontplatte::SetRunMode(bool run)
{
    // Leaving run mode requests a repaint at the next mouse release.
    if (!run && root_)
        TDesign::SetRepaintAtNextMouseUp(true);
    runMode_ = run;
    SetBatchedRepaints(run);
    ApplyWindowOptions();
    if (current_)
        current_->RefreshTransparency();
    const bool popup = !run && !Program().RunOnly;
    TabControl1->setContextMenuPolicy(popup ? Qt::CustomContextMenu : Qt::NoContextMenu);
    Web.AckCounter = 25;
}

void TFrontplatte::applyBorder()
{
    border_ = ChooseBorderStyle(!runMode_, runMode_, Program().RunOnly, Opt.Skalierbar, Opt.ToolTitel,
                                Opt.FullScreen);
    Qt::WindowFlags f = Qt::Window;
    // The frame style comes from the options and mode and maps to Qt window flags; the tool styles
    // replace the flags rather than adding to them.
    switch (border_.Style) {
    case TBorderStyle::None: f |= Qt::FramelessWindowHint; break;
    case TBorderStyle::Single: f |= Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case TBorderStyle::Sizeable: f |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case TBorderStyle::ToolWindow: f = Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case TBorderStyle::SizeToolWin: f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    }
    if (border_.MinMaxIcons)
        f |= Qt::WindowMinMaxButtonsHint;
    // Only a top-level window changes flags. Setting them hides the widget, so a visible window is
    // shown again.
    if (!parentWidget() && windowFlags() != f) {
        const bool vis = isVisible();
        setWindowFlags(f);
        if (vis)
            show();
    }
    // A borderless window is always maximised.
    if (border_.Style == TBorderStyle::None)
        SetWindowStateCode(2);
}

void TFrontplatte::ApplyWindowOptions()
{
    const bool D = !runMode_ && !Program().RunOnly;
    // In design mode, or after leaving full screen, the window returns to a normal state and,
    // unless AutoSave is on, to NormalBounds.
    if ((!Opt.FullScreen && border_.Style == TBorderStyle::None) || D) {
        applyBorder();
        SetWindowStateCode(0);
        if (!Opt.AutoSave) {
            resize(NormalBounds.right - NormalBounds.left, NormalBounds.bottom - NormalBounds.top);
            move(NormalBounds.left, NormalBounds.top);
        }
    }
    applyBorder();
    NewToolPanel->setVisible(true);
    const bool run = runMode_;
    // Open, save and hint buttons appear only while running; the others always appear in design
    // mode.
    setButtonShown(OpenBtn, run && Opt.OpenBtn);
    setButtonShown(SaveBtn, run && Opt.SaveBtn);
    setButtonShown(HintBtn, run && Opt.HintBtn);
    HintBtn->setChecked(Opt.ShowHint);
    setButtonShown(DlgBtn, Opt.DlgBtn || D);
    setButtonShown(HelpBtn, Opt.HelpBtn || D);
    setButtonShown(HWBtn, Opt.HWBtn || D);
    setButtonShown(PrintBtn, Opt.PrintBtn || D);
    setButtonShown(CopyBtn, Opt.CopyBtn || D);
    setButtonShown(InternalBtn, Opt.InternalBtn || D);
    Statusbar->setVisible(D);
    if (root_) {
        SetDesignEditing(D, root_);
        root_->move(root_->x(), 0);
    }
    // isHidden, not isVisible, so a button counts as shown even while the window itself is hidden.
    const bool any = buttonShown(SaveBtn) || buttonShown(OpenBtn) || !TabControl1->isHidden() ||
                     buttonShown(HelpBtn) || buttonShown(DlgBtn) || buttonShown(PrintBtn) ||
                     buttonShown(CopyBtn) || buttonShown(HWBtn);
    Splitter->setVisible(current_ == root_ && runMode_ && any);
}

void TFrontplatte::SetDesignEditing(bool flag, TDesign* d)
{
    // Nested designers are disabled while editing and enabled otherwise.
    ForEachNested(d, [flag](TDesign* n) { n->setEnabled(!flag); });
    d->SetisEditing(flag);
    d->SetPopupEnabled(flag);
    // The designer itself stays enabled: in design mode it takes the mouse
    // for picking, and disabled nested designers and elements pass theirs on.
    d->setEnabled(true);
}

void TFrontplatte::setButtonShown(QToolButton* b, bool on) { b->setVisible(on); }
bool TFrontplatte::buttonShown(QToolButton* b) const { return !b->isHidden(); }

// ---------------------------------------------------------------------------
// Messages

void TFrontplatte::wm_FPActivate(int32_t lParam)
{
    // The low twelve bits carry the panel number plus one and bit 0x1000 asks for printing: 0x1002
    // selects panel 1 and prints it.
    const int panel = (lParam & 0xFFF) - 1;
    // Only panels that exist: the number comes from a component or another
    // program.
    if (panel < 0 || panel >= TabControl1->count())
        return;
    {
        const QSignalBlocker block(TabControl1);
        TabControl1->setCurrentIndex(panel);
    }
    TabControl1Change();
    if (lParam & 0x1000)
        PrintPanel(false);
}

void TFrontplatte::ShowHintText(const std::string& text, TPoint mouse)
{
    if (text.empty()) {
        hintBox_->hide();
        return;
    }
    if (hintBox_->Text() != text) {
        hintBox_->hide();
        hintBox_->SetText(text);
        hintBox_->update();
    }
    int x = mouse.x;
    // The box is shifted left to end 10 pixels inside the window: width 600, box 150, mouse at 500
    // gives x 440.
    if (hintBox_->width() + x > width() - 10)
        x -= hintBox_->width() + x - (width() - 10);
    // The point is in window coordinates; the box lives in the scroll box,
    // which sits below the tool bar and the tabs. Near its top there is no
    // room above the mouse: the box goes below the cursor there.
    QWidget* area = hintBox_->parentWidget();
    QPoint at = area->mapFrom(this, QPoint(x, mouse.y - hintBox_->height() - 5));
    if (at.y() < 0)
        at.setY(area->mapFrom(this, QPoint(x, mouse.y + 20)).y());
    // The box never starts left of the scroll box.
    at.setX(std::max(at.x(), 0));
    hintBox_->move(at);
    hintBox_->show();
    hintBox_->raise();
}

// ---------------------------------------------------------------------------
// Close and show

bool TFrontplatte::FormCloseQuery()
{
    if (Program().RunOnly) {
        // Run-only: closing is handed to OnCloseApplication and the window stays.
        if (OnCloseApplication)
            OnCloseApplication();
        return false;
    }
    return true;
}

void TFrontplatte::FormClose()
{
    // In run mode, closing stops the run instead of hiding the window.
    if (runMode_ && !Program().RunOnly) {
        if (OnStop)
            OnStop();
        return;
    }
    hide();
}

void TFrontplatte::closeEvent(QCloseEvent* e)
{
    // The event is always ignored; at most the window is hidden, never closed.
    e->ignore();
    if (!FormCloseQuery())
        return;
    FormClose();
}

void TFrontplatte::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // In run-only, the first resize after showing refreshes transparency once.
    if (Program().RunOnly && shownOnce_ && current_) {
        current_->RefreshTransparency();
        shownOnce_ = false;
    }
    if (current_)
        current_->RefreshPending = true;
    // NormalBounds follows only a normal, windowed design-mode window, so restoring brings back
    // that place.
    if (windowState_ == 0 && !isMaximized() && !isMinimized() && !Opt.FullScreen && !runMode_)
        NormalBounds = {x(), y(), x() + width(), y() + height()};
}

void TFrontplatte::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A maximised state stored while hidden is applied here.
    if (windowState_ == 2 && !isMaximized())
        setWindowState(Qt::WindowMaximized);
    if (current_ == root_)
        TabControl1Change();
    shownOnce_ = true;
}

// ---------------------------------------------------------------------------
// Project section

TPanelFrame TFrontplatte::Frame() const
{
    return {x(), y(), width(), height(), TabNames(), TabControl1->currentIndex(), PanelGlobals().PanelColor,
            windowState_};
}

void TFrontplatte::WriteProjectSection(TWriter& w)
{
    WriteSection(w, Frame());
}

void TFrontplatte::ReadProjectSection(TReader& r, int version)
{
    // The options read the whole section before the window changes: a
    // damaged section leaves the panel as it was.
    TPanelFrame f = Frame();
    ReadSection(r, version, f);
    // Sections below version 3 store no first tab, so a default first caption is appended.
    if (version < 3)
        f.Tabs.push_back(DefaultPanelCaption(1));

    const QRect g = BoundPanelGeometry(f.Left, f.Top, f.Width, f.Height, screenSize());
    resize(g.size());
    move(g.topLeft());   // the frame's place, as stored
    NormalBounds = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    SetTitle(Opt.Title);
    setWindowTitle(QString::fromStdString(Opt.Title));
    {
        const QSignalBlocker block(TabControl1);
        while (TabControl1->count())
            TabControl1->removeTab(0);
        for (auto& n : f.Tabs)
            TabControl1->addTab(QString::fromStdString(n));
        if (f.TabIndex >= 0 && f.TabIndex < TabControl1->count())
            TabControl1->setCurrentIndex(f.TabIndex);
    }
    PanelGlobals().PanelColor = f.Color;
    ApplyPanelColor();
    HintBtn->setChecked(Opt.ShowHint);
    SetIcon(Opt.IconFile);
    SetPublishMode(Web.PublishMode);
    windowState_ = f.WindowState;
    TabControl1Change();
    // Re-running SetRunMode and ShowDesign reapplies frame, buttons and shown designer with the
    // options just read.
    SetRunMode(runMode_);
    ShowDesign(current_);
}

QRect TFrontplatte::BoundPanelGeometry(int left, int top, int width, int height, QSize screen)
{
    // Positions stay: FitPanelWindow brings the window back on the screen.
    const int maxW = std::max(1, screen.width()), maxH = std::max(1, screen.height());
    // Sizes stay between 1 and the screen: width 5000 on a 1920-wide screen gives 1920, width 0
    // gives 1; positions are only kept within ±32767.
    return QRect(std::clamp(left, -32768, 32767), std::clamp(top, -32768, 32767), std::clamp(width, 1, maxW),
                 std::clamp(height, 1, maxH));
}

QSize TFrontplatte::screenSize() const
{
    // The window's own screen is used, else the primary one.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // No screen at all: the largest size the project format can hold.
    return s ? s->virtualSize() : QSize(32767, 32767);
}

void TFrontplatte::SetPublishMode(int mode)
{
    webLink_->SetPublishMode(mode);
}

std::string TFrontplatte::WebCaption() const
{
    return windowTitle().toStdString();
}

QImage TFrontplatte::WebIcon() const
{
    // Falls back to the application icon; with no icon at all, an empty image.
    const QIcon icon = windowIcon().isNull() ? QApplication::windowIcon() : windowIcon();
    return icon.isNull() ? QImage() : icon.pixmap(32, 32).toImage();
}

} // namespace vk
