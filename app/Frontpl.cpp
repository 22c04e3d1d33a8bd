#include "app/Frontpl.h"

#include "app/Printing.h"
#include "panel/base/ElementRegistry.h"
#include "core/ui/Hintbox.h"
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

TFrontplatte* g_window = nullptr;

const char* const kSection = kPanelSettingsSection;
const char* const kStatePrefix = "MainModul";

std::string ProjectBase(const std::string& file)
{
    return TDesign::ProjectBaseName(file);
}

QString SettingsFilter();

} // namespace

TFrontplatte* PanelWindow() { return g_window; }

void RegisterPanelElementClasses()
{
    RegisterElementClass<TDesign>();
    RegisterDecorationClasses();
}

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
    return std::string(ByLanguage("Frontplatte ", "Front panel ", "Panneau de contrôle ")) + std::to_string(number);
}

std::string TFrontplatte::DefaultPanelCaptionNext() const
{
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

    g.GridStep = 16;
    g.GridShown = false;

    auto* lay = new QVBoxLayout(this);
    // Stored window sizes come back as they were, however small.
    lay->setSizeConstraint(QLayout::SetNoConstraint);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    buildToolBar();
    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName("TabControl1");
    TabControl1->setContextMenuPolicy(Qt::CustomContextMenu);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setWidgetResizable(true);
    buildStatusBar();
    lay->addWidget(NewToolPanel);
    lay->addWidget(TabControl1);
    lay->addWidget(ScrollBox, 1);
    lay->addWidget(Statusbar);
    buildPopup();

    Opt.Title = ByLanguage("Frontplatte", "Front panel", "Panneau de contrôle");
    LocalizeTexts();
    g.PanelColor = 14215660;
    setAutoFillBackground(true);
    ApplyPanelColor();

    root_ = new TDesign(nullptr);
    root_->SetRoot(TabControl1);
    root_->ElementName = Opt.Title;
    g.RootPanelName = Opt.Title;
    root_->PanelDialogHandler = [this] { SetupBtnClick(); };
    binding_ = std::make_unique<TPanelBinding>(*root_, static_cast<TDesignerView&>(*this));
    RegisterPanelElementClasses();

    while (TabControl1->count())
        TabControl1->removeTab(0);
    TabControl1->addTab(QString::fromStdString(DefaultPanelCaptionNext()));
    QObject::connect(TabControl1, &QTabBar::currentChanged, this, [this](int) { TabControl1Change(); });
    QObject::connect(TabControl1, &QTabBar::customContextMenuRequested, this, [this](const QPoint& p) {
        if (TabControl1->contextMenuPolicy() == Qt::CustomContextMenu && FPopup && !runMode_ &&
            !Program().RunOnly)
            FPopup->popup(TabControl1->mapToGlobal(p));
    });

    hintBox_ = new THintBox(ScrollBox);
    hintBox_->setObjectName("HintBox");
    hintBox_->hide();

    resize(600, 400);
    NormalBounds = {x(), y(), x() + width(), y() + height()};
    SetRunMode(false);
    ShowDesign(root_);
    g.ActivatePanel = [this](int32_t word) { wm_FPActivate(word); };
    PanelSettingsLoader() = [this](const std::string& f) { return LoadSettingsFile(f); };
    OnChooseSaveFile = [this](const std::string& proposed) {
        QFileDialog dlg(this, QString(), QString::fromStdString(ToLocalPath(proposed)), SettingsFilter());
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix("EST");
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            return dlg.selectedFiles().front().toStdString();
        return std::string();
    };
    OnChooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), SettingsFilter()).toStdString();
    };
    TDesign::HintHandler() = [this](const std::string& text, TPoint p) { ShowHintText(text, p); };
    Opt.ToolbarMode = 0;
    toolbarTimer_ = new QTimer(this);
    toolbarTimer_->setInterval(1000);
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
    if (shown_ && shown_ != root_ && shownParent_)
        shown_->setParent(shownParent_);
    delete root_;
    root_ = nullptr;
    if (g_window == this)
        g_window = nullptr;
}

void TFrontplatte::buildToolBar()
{
    NewToolPanel = new QWidget(this);
    NewToolPanel->setObjectName("NewToolPanel");
    auto* h = new QHBoxLayout(NewToolPanel);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(1);
    auto mk = [&](const char* name, const char* text, void (TFrontplatte::*fn)()) {
        auto* b = new QToolButton(NewToolPanel);
        b->setObjectName(name);
        b->setText(text);
        h->addWidget(b);
        QObject::connect(b, &QToolButton::clicked, this, [this, fn] { (this->*fn)(); });
        return b;
    };
    HelpBtn = mk("HelpBtn", "?", &TFrontplatte::HelpBtnClick);
    SaveBtn = mk("SaveBtn", "S", &TFrontplatte::SaveBtnClick);
    OpenBtn = mk("OpenBtn", "O", &TFrontplatte::OpenBtnClick);
    CopyBtn = mk("CopyBtn", "C", &TFrontplatte::CopyBtnClick);
    PrintBtn = mk("PrintBtn", "P", &TFrontplatte::PrintBtnClick);
    HWBtn = mk("HWBtn", "H", &TFrontplatte::HWBtnClick);
    DlgBtn = mk("DlgBtn", "D", &TFrontplatte::SetupBtnClick);
    HintBtn = mk("HintBtn", "i", &TFrontplatte::HintBtnClick);
    HintBtn->setCheckable(true);
    InternalBtn = mk("InternalBtn", "A", &TFrontplatte::InternalBtnClick);
    Splitter = new QWidget(NewToolPanel);
    Splitter->setObjectName("Splitter");
    Splitter->setFixedWidth(3);
    h->insertWidget(0, Splitter);
    h->addStretch(1);
}

void TFrontplatte::buildStatusBar()
{
    Statusbar = new QWidget(this);
    Statusbar->setObjectName("Statusbar");
    auto* h = new QHBoxLayout(Statusbar);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(1);
    auto btn = [&](const char* name, const char* text) {
        auto* b = new QToolButton(Statusbar);
        b->setObjectName(name);
        b->setText(text);
        h->addWidget(b);
        return b;
    };
    auto* raster = btn("SB_Raster", "Raster");
    raster->setCheckable(true);
    raster->setChecked(true);
    const int steps[] = {4, 8, 16, 32};
    const char* names[] = {"SB_R4", "SB_R8", "SB_R16", "SB_R32"};
    std::vector<QToolButton*> sizes;
    for (int i = 0; i < 4; ++i) {
        auto* b = btn(names[i], std::to_string(steps[i]).c_str());
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setChecked(steps[i] == 16);
        const int step = steps[i];
        QObject::connect(b, &QToolButton::clicked, this, [this, step] { SetRaster(step); });
        sizes.push_back(b);
    }
    auto* show = btn("SB_ZeichneRaster", "V");
    show->setCheckable(true);
    QObject::connect(raster, &QToolButton::clicked, this, [this, raster, sizes, show] {
        for (auto* b : sizes)
            b->setEnabled(raster->isChecked());
        show->setEnabled(raster->isChecked());
        int step = 1;
        if (raster->isChecked())
            for (size_t i = 0; i < sizes.size(); ++i)
                if (sizes[i]->isChecked())
                    step = 4 << i;
        SetRaster(step);
    });
    QObject::connect(show, &QToolButton::clicked, this, [this, show] {
        PanelGlobals().GridShown = show->isChecked();
        SetRaster(PanelGlobals().GridStep);
    });
    auto* gc = btn("GridColorBtn", "#");
    QObject::connect(gc, &QToolButton::clicked, this, [this] {
        PanelGlobals().GridColor = ChooseColor(PanelGlobals().GridColor, this);
        SetRaster(PanelGlobals().GridStep);
    });
    const char* moves[] = {"SB_Left", "SB_Up", "SB_Down", "SB_Right"};
    for (int i = 0; i < 4; ++i) {
        auto* b = btn(moves[i], std::string(1, "<^v>"[i]).c_str());
        const int tag = i + 1;
        QObject::connect(b, &QToolButton::clicked, this, [this, tag] { SB_CursorClick(tag); });
    }
    const char* aligns[] = {"ar_Links_Btn", "ar_Rechts_Btn", "ar_Oben_Btn", "ar_Unten_Btn", "SpeedButton3",
                            "SpeedButton4"};
    for (int i = 0; i < 6; ++i) {
        auto* b = btn(aligns[i], std::to_string(i).c_str());
        QObject::connect(b, &QToolButton::clicked, this, [this, i] {
            if (current_)
                current_->AlignSelection(i);
        });
    }
    h->addStretch(1);
}

void TFrontplatte::buildPopup()
{
    FPopup = new QMenu(this);
    FPopup->setObjectName("FPopup");
    auto* props = FPopup->addAction(QString());
    props->setObjectName("Umbenennen");
    QObject::connect(props, &QAction::triggered, this, [this] { SetupBtnClick(); });
    auto* left = FPopup->addAction(QString());
    left->setObjectName("Nachlinks1");
    QObject::connect(left, &QAction::triggered, this, [this] { Nachlinks1Click(); });
    auto* right = FPopup->addAction(QString());
    right->setObjectName("Nachrechts1");
    QObject::connect(right, &QAction::triggered, this, [this] { Nachrechts1Click(); });
    auto* add = FPopup->addAction(QString());
    add->setObjectName("NeueFrontplatte1");
    QObject::connect(add, &QAction::triggered, this, [this] { NeueFrontplatte1Click(); });
    auto* del = FPopup->addAction(QString());
    del->setObjectName("Lschen1");
    QObject::connect(del, &QAction::triggered, this, [this] { Lschen1Click(); });
    QObject::connect(FPopup, &QMenu::aboutToShow, this, [this, left, right] {
        left->setEnabled(TabIndex() > 0);
        right->setEnabled(TabIndex() < TabControl1->count() - 1);
    });
}

void TFrontplatte::LocalizeTexts()
{
    auto set = [this](const char* name, const std::string& hint) {
        if (auto* w = findChild<QWidget*>(name))
            w->setToolTip(QString::fromStdString(hint));
    };
    set("InternalBtn", Translate("Konfiguration") + ": " + Translate("Anwendung") + "...");
    set("HWBtn", Translate("Konfiguration") + ": " + Translate("Hardware") + "... F6");
    set("DlgBtn", Translate("Konfiguration") + ": " + Translate("Frontplatte") + "... F7");
    set("OpenBtn", ByLanguage("Einstellungen laden... (F3)", "Load setting... F3", "Charger réglages... F3"));
    set("SaveBtn", ByLanguage("Einstellungen speichern... (F2)", "Save setting... F2", "Sauvegarder réglages... F2"));
    set("PrintBtn", ByLanguage("Frontplatte drucken... (F5)", "Print front panel... F5",
                       "Imprimer panneau de contrôle... F5"));
    set("CopyBtn", ByLanguage("Frontplatte in Zwischenablage kopieren (F4)", "Copy front panel to clipboard F4",
                      "Copier panneau de contrôle dans presse-papiers F4"));
    set("HintBtn", ByLanguage("Hinweistexte ein-/ausschalten (F8)", "Hints on/off F8", "Commentaires on/off F8"));
    set("HelpBtn", ByLanguage("Hilfedokument anzeigen... (F1)", "Show help document... F1",
                      "Montrer document d´aide... F1"));
    set("SB_Raster", ByLanguage("Rasterfang ein/aus", "Capture on/off", "Capture on/off"));
    if (auto* b = findChild<QToolButton*>("SB_Raster"))
        b->setText(ByLanguage("Raster", "Grid", "Grille"));
    const char* sizes[] = {"SB_R4", "SB_R8", "SB_R16", "SB_R32"};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(4 << i);
        set(sizes[i], std::string(ByLanguage("Raster: ", "Grid: ", "Grille: ")) + n + ByLanguage(" Pixel", " pixels", " pixels"));
    }
    set("SB_ZeichneRaster", ByLanguage("Raster einblenden", "Show grid", "Montrer grille"));
    set("SB_Left", ByLanguage("Nach links verschieben", "Move left", "Déplacer à gauche"));
    set("SB_Right", ByLanguage("Nach rechts verschieben", "Move right", "Déplacer à droite"));
    set("SB_Up", ByLanguage("Nach oben verschieben", "Move up", "Déplacer en haut"));
    set("SB_Down", ByLanguage("Nach unten verschieben", "Move down", "Déplacer en bas"));
    set("ar_Links_Btn", ByLanguage("Links ausrichten", "Adjust left", "Ajuster à gauche"));
    set("ar_Rechts_Btn", ByLanguage("Rechts ausrichten", "Adjust right", "Ajuster à droite"));
    set("ar_Oben_Btn", ByLanguage("Oben ausrichten", "Adjust top", "Ajuster en haut"));
    set("ar_Unten_Btn", ByLanguage("Unten ausrichten", "Adjust bottom", "Ajuster en bas"));
    set("SpeedButton3", ByLanguage("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
    set("SpeedButton4", ByLanguage("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
    set("GridColorBtn", ByLanguage("Rasterfarbe", "Grid colour", "Couleur grille"));
    auto act = [this](const char* name, const std::string& text) {
        if (auto* a = FPopup->findChild<QAction*>(name))
            a->setText(QString::fromStdString(text));
    };
    act("Umbenennen", UiLanguage() == LangGerman ? std::string("Eigenschaften...") : Translate("Eigenschaften") + "...");
    act("Nachlinks1", ByLanguage("Nach links setzen", "Move left", "Déplacer à gauche"));
    act("Nachrechts1", ByLanguage("Nach rechts setzen", "Move right", "Déplacer à droite"));
    act("NeueFrontplatte1", ByLanguage("Neue Frontplatte hinzufügen", "Add new front panel",
                               "Ajouter nouveau panneau de contrôle"));
    act("Lschen1", ByLanguage("Frontplatte löschen", "Remove front panel", "Enlever panneau de contrôle"));
}

// ---------------------------------------------------------------------------
// Designers

namespace {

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
        ForEachNested(root_, [](TDesign* n) {
            n->setEnabled(false);
            n->SetisVisible(!n->HasOnlyDesigners());
        });
        root_->setEnabled(false);
        root_->SetisVisible(!root_->HasOnlyDesigners());
    }
    for (TDesign* p = d; p && p != root_; p = ParentDesign(p))
        p->setEnabled(true);
    ForEachNested(d, [this](TDesign* n) {
        n->SetisVisible(!n->HasOnlyDesigners());
        n->setEnabled(runMode_);
    });
    d->setEnabled(true);
    d->SetisVisible(true);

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
        shownParent_ = d == root_ ? nullptr : ParentDesign(d);
        shownBounds_ = {d->x(), d->y(), d->x() + d->width(), d->y() + d->height()};
        if (ScrollBox->widget() != d) {
            if (ScrollBox->widget())
                ScrollBox->takeWidget();
            ScrollBox->setWidget(d);
        }
    }
    if (Opt.FullScreen && d == root_ && runMode_) {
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
    return panel >= 0 && panel < TabControl1->count() ? TabControl1->tabText(panel).toStdString()
                                                      : DefaultPanelCaption(panel + 1);
}

TRect TFrontplatte::PlaceOnParent(TDesign& d) const
{
    return &d == shown_ && shownParent_ ? shownBounds_ : TRect{d.x(), d.y(), d.x() + d.width(), d.y() + d.height()};
}

void TFrontplatte::DesignerRemoving(TDesign& d)
{
    if (current_ == &d || shown_ == &d)
        ShowDesign(root_);
}

void TFrontplatte::ClearElements()
{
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
    if (!current_)
        return;
    current_->Unselect(-1);
    current_->SetAktiveFrontplatte(TabControl1->currentIndex());
    TabControl1->setVisible(current_ == root_ && TabControl1->count() > 1);
    current_->RefreshTransparency();
}

void TFrontplatte::NeueFrontplatte1Click()
{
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
    if (from < 0 || to < 0 || from >= TabControl1->count() || to >= TabControl1->count())
        return;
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
        const std::string inProgram = FindFileNoCase(ProgramFolder(), ExtractFileName(file));
        if (!inProgram.empty())
            path = inProgram;
        else
            path = ToLocalPath(file);
    }
    if (!file.empty() && FileExists(path)) {
        QIcon icon(QString::fromStdString(path));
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
    p.setColor(QPalette::Window, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    setPalette(p);
    if (root_)
        root_->update();
}

void TFrontplatte::SetRunMode(bool run)
{
    if (!run && root_)
        TDesign::SetRepaintAtNextMouseUp(true);
    runMode_ = run;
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
    switch (border_.Style) {
    case TBorderStyle::None: f |= Qt::FramelessWindowHint; break;
    case TBorderStyle::Single: f |= Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case TBorderStyle::Sizeable: f |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case TBorderStyle::ToolWindow: f = Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    case TBorderStyle::SizeToolWin: f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    }
    if (border_.MinMaxIcons)
        f |= Qt::WindowMinMaxButtonsHint;
    if (!parentWidget() && windowFlags() != f) {
        const bool vis = isVisible();
        setWindowFlags(f);
        if (vis)
            show();
    }
    if (border_.Style == TBorderStyle::None)
        SetWindowStateCode(2);
}

void TFrontplatte::ApplyWindowOptions()
{
    const bool D = !runMode_ && !Program().RunOnly;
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
    const bool any = buttonShown(SaveBtn) || buttonShown(OpenBtn) || !TabControl1->isHidden() ||
                     buttonShown(HelpBtn) || buttonShown(DlgBtn) || buttonShown(PrintBtn) ||
                     buttonShown(CopyBtn) || buttonShown(HWBtn);
    Splitter->setVisible(current_ == root_ && runMode_ && any);
}

void TFrontplatte::SetDesignEditing(bool flag, TDesign* d)
{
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
// Tool bar

void TFrontplatte::SetupBtnClick()
{
    if (!buttonShown(DlgBtn) && runMode_)
        return;
    FillOptionsDialog();
    if (Default_Dlg().ShowModal() == 1)
        ApplyOptionsDialog();
}

void TFrontplatte::CopyBtnClick()
{
    if (!buttonShown(CopyBtn))
        return;
    NewToolPanel->setFixedHeight(2);
    HiddenPanel->hide();
    const QPixmap img = grab();
    QGuiApplication::clipboard()->setPixmap(img);
    root_->RefreshTransparency();
}

void TFrontplatte::PrintBtnClick()
{
    if (!buttonShown(PrintBtn))
        return;
    PrintPanel(true);
}

QImage TFrontplatte::capturePanel()
{
    // As for the clipboard: the tool panel shrinks to a line and the hidden
    // panel goes while the picture is taken.
    const int toolHeight = NewToolPanel->height();
    const bool hiddenShown = HiddenPanel->isVisible();
    NewToolPanel->setFixedHeight(2);
    HiddenPanel->hide();
    const QImage img = grab().toImage();
    NewToolPanel->setFixedHeight(toolHeight);
    HiddenPanel->setVisible(hiddenShown);
    root_->RefreshTransparency();
    return img;
}

void TFrontplatte::PrintPanel(bool preview)
{
    const QImage img = capturePanel();
    if (preview) {
        PrintPanelWithPreview(Print, img, this);
        return;
    }
    // Printed at once (a message of another program): with the offsets of
    // the last preview.
    if (!PrintPanelNow(Print, img))
        MessageBox(ByLanguage("Kein Drucker installiert.", "No printer installed.", "Aucune imprimante installée."),
                   Opt.Title, MB_OK, MB_ICONWARNING);
}

void TFrontplatte::OpenDocument(const std::string& file)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(ToLocalPath(file))));
}

void TFrontplatte::HelpBtnClick()
{
    if (!buttonShown(HelpBtn))
        return;
    if (runMode_) {
        const std::string inProgram = FindFileNoCase(ProgramFolder(), ExtractFileName(Opt.HelpFile));
        if (!Opt.HelpFile.empty() && !inProgram.empty())
            Opt.HelpFile = inProgram;
        if (!Opt.HelpFile.empty())
            OpenDocument(Opt.HelpFile);
    } else {
        DlgShowHelp(5000);
    }
}

void TFrontplatte::HintBtnClick()
{
    if (!buttonShown(HintBtn))
        return;
    Opt.ShowHint = HintBtn->isChecked();
}

void TFrontplatte::HWBtnClick()
{
    if (buttonShown(HWBtn) && OnHardware)
        OnHardware();
}

void TFrontplatte::InternalBtnClick()
{
    if (buttonShown(InternalBtn) && OnConfiguration)
        OnConfiguration();
}

// ---------------------------------------------------------------------------
// Grid and keys

void TFrontplatte::SetRaster(int step)
{
    PanelGlobals().GridStep = step;
    if (current_) {
        current_->update();
        current_->RefreshTransparency();
    }
}

void TFrontplatte::SB_CursorClick(int tag)
{
    if (!current_ || current_->SelectionList.empty())
        return;
    const int g = PanelGlobals().GridStep;
    int dx = 0, dy = 0;
    switch (tag) {
    case 1: dx = -g; break;
    case 2: dy = -g; break;
    case 3: dy = g; break;
    case 4: dx = g; break;
    default: return;
    }
    current_->KeyboardMove(dx, dy);
}

void TFrontplatte::FormKeyDown(int qtKey, Qt::KeyboardModifiers mods)
{
    if (qtKey == Qt::Key_Escape) {
        if (OnStop)
            OnStop();
        return;
    }
    if (qtKey == Qt::Key_F9) {
        if (OnStart)
            OnStart();
        return;
    }
    if (runMode_) {
        switch (qtKey) {
        case Qt::Key_F1: HelpBtnClick(); break;
        case Qt::Key_F2: SaveBtnClick(); break;
        case Qt::Key_F3: OpenBtnClick(); break;
        case Qt::Key_F4: CopyBtnClick(); break;
        case Qt::Key_F5: PrintBtnClick(); break;
        case Qt::Key_F6: HWBtnClick(); break;
        case Qt::Key_F7: SetupBtnClick(); break;
        case Qt::Key_F8:
            // As the click: the button and the hints switch together.
            if (buttonShown(HintBtn)) {
                HintBtn->setChecked(!HintBtn->isChecked());
                HintBtnClick();
            }
            break;
        default: break;
        }
        const uint16_t code = HotkeyCodeFromQt(qtKey);
        const uint8_t shift = ShiftStateFromQt(mods);
        root_->HotkeyDown(code, shift);
        for (THotkey* h : HotkeyReceivers())
            h->KeyDown(code, shift);
        return;
    }
    if (Program().RunOnly)
        return;
    auto& g = PanelGlobals();
    const int saved = g.GridStep;
    if (mods & Qt::ControlModifier)
        g.GridStep = 1;
    switch (qtKey) {
    case Qt::Key_Left: SB_CursorClick(1); break;
    case Qt::Key_Up: SB_CursorClick(2); break;
    case Qt::Key_Down: SB_CursorClick(3); break;
    case Qt::Key_Right: SB_CursorClick(4); break;
    case Qt::Key_F1:
        // The program's help, as every other help command opens it.
        ShowHelpContext(0);
        break;
    default: break;
    }
    g.GridStep = saved;
}

void TFrontplatte::FormKeyUp(int qtKey, Qt::KeyboardModifiers mods)
{
    if (!runMode_)
        return;
    const uint16_t code = HotkeyCodeFromQt(qtKey);
    root_->HotkeyUp(code, ShiftStateFromQt(mods));
    for (THotkey* h : HotkeyReceivers())
        h->KeyUp(code);
}

// A key reaches the focus widget first; the filter below has seen it there.
// Only keys that the window received itself are handled here.
static bool KeyIsOwn(const QWidget* window)
{
    const QWidget* f = QApplication::focusWidget();
    return !f || f == window || !window->isAncestorOf(f);
}

void TFrontplatte::keyPressEvent(QKeyEvent* e)
{
    if (KeyIsOwn(this))
        FormKeyDown(e->key(), e->modifiers());
}

void TFrontplatte::keyReleaseEvent(QKeyEvent* e)
{
    if (KeyIsOwn(this) && !e->isAutoRepeat())
        FormKeyUp(e->key(), e->modifiers());
}

void TFrontplatte::ToolbarTick(QPoint mouse)
{
    const bool D = !runMode_ && !Program().RunOnly;
    auto inside = [&](QWidget* w) {
        QRect r = w->geometry();
        r.setTop(r.top() - 5);
        return r.contains(mouse);
    };
    if (Opt.ToolbarMode == 1 || Opt.ToolbarMode == 2) {
        NewToolPanel->setFixedHeight(inside(NewToolPanel) ? NewToolPanel->height() : 2);
        Statusbar->setFixedHeight(inside(Statusbar) ? 24 : 2);
    } else {
        NewToolPanel->setFixedHeight(25);
        if (D)
            Statusbar->setFixedHeight(24);
    }
}

void TFrontplatte::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && current_)
        current_->RefreshTransparency();
}

bool TFrontplatte::eventFilter(QObject* o, QEvent* e)
{
    if (o == NewToolPanel && (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove)) {
        const bool closedInRun = Opt.ToolbarMode == 2 && (runMode_ || Program().RunOnly);
        if (!closedInRun)
            NewToolPanel->setFixedHeight(25);
    } else if (o == Statusbar && (e->type() == QEvent::Enter || e->type() == QEvent::MouseMove)) {
        Statusbar->setFixedHeight(24);
    }
    if (o->isWidgetType() && (o == this || isAncestorOf(static_cast<QWidget*>(o)))) {
        // The window's hint option covers every tool tip of the window.
        if (e->type() == QEvent::ToolTip && !Opt.ShowHint)
            return true;
        // Design mode: the elements under the mouse are disabled, so their
        // moves reach the designer only through this filter.
        if (e->type() == QEvent::MouseMove && !runMode_ && current_ && current_->isEditing) {
            auto* w = static_cast<QWidget*>(o);
            if (w != current_ && current_->isAncestorOf(w) && !(static_cast<QMouseEvent*>(e)->buttons())) {
                const QPoint p = current_->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
                current_->ShowHintAt({p.x(), p.y()});
            }
        }
    }
    // Key preview: keys meant for a child of this window reach the window first.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && o != this && o->isWidgetType()) {
        auto* w = static_cast<QWidget*>(o);
        // Only at the focus widget: the same event passes the filter again for
        // every parent it propagates to.
        if (w->window() == this && isAncestorOf(w) && w == QApplication::focusWidget()) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (e->type() == QEvent::KeyPress)
                FormKeyDown(k->key(), k->modifiers());
            else if (!k->isAutoRepeat())
                FormKeyUp(k->key(), k->modifiers());
            const int key = k->key();
            return key == Qt::Key_Escape || (key >= Qt::Key_F1 && key <= Qt::Key_F9) ||
                   (!runMode_ && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                                  key == Qt::Key_Down));
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------------------
// Messages

void TFrontplatte::wm_FPActivate(int32_t lParam)
{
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
    if (hintBox_->width() + x > width() - 10)
        x -= hintBox_->width() + x - (width() - 10);
    // The point is in window coordinates; the box lives in the scroll box,
    // which sits below the tool bar and the tabs. Near its top there is no
    // room above the mouse: the box goes below the cursor there.
    QWidget* area = hintBox_->parentWidget();
    QPoint at = area->mapFrom(this, QPoint(x, mouse.y - hintBox_->height() - 5));
    if (at.y() < 0)
        at.setY(area->mapFrom(this, QPoint(x, mouse.y + 20)).y());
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
        if (OnCloseApplication)
            OnCloseApplication();
        return false;
    }
    return true;
}

void TFrontplatte::FormClose()
{
    if (runMode_ && !Program().RunOnly) {
        if (OnStop)
            OnStop();
        return;
    }
    hide();
}

void TFrontplatte::closeEvent(QCloseEvent* e)
{
    e->ignore();
    if (!FormCloseQuery())
        return;
    FormClose();
}

void TFrontplatte::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (Program().RunOnly && shownOnce_ && current_) {
        current_->RefreshTransparency();
        shownOnce_ = false;
    }
    if (current_)
        current_->RefreshPending = true;
    if (windowState_ == 0 && !isMaximized() && !isMinimized() && !Opt.FullScreen && !runMode_)
        NormalBounds = {x(), y(), x() + width(), y() + height()};
}

void TFrontplatte::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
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
    SetRunMode(runMode_);
    ShowDesign(current_);
}

QRect TFrontplatte::BoundPanelGeometry(int left, int top, int width, int height, QSize screen)
{
    // Positions stay: FitPanelWindow brings the window back on the screen.
    const int maxW = std::max(1, screen.width()), maxH = std::max(1, screen.height());
    return QRect(std::clamp(left, -32768, 32767), std::clamp(top, -32768, 32767), std::clamp(width, 1, maxW),
                 std::clamp(height, 1, maxH));
}

QSize TFrontplatte::screenSize() const
{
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
    const QIcon icon = windowIcon().isNull() ? QApplication::windowIcon() : windowIcon();
    return icon.isNull() ? QImage() : icon.pixmap(32, 32).toImage();
}

// ---------------------------------------------------------------------------
// Settings files

std::string TFrontplatte::DefaultSettingsFile(const std::string& projectFile)
{
    const std::string prj = projectFile.empty() ? DataFolder() + "UNSAVED.PRJ" : projectFile;
    return ExtractFilePath(prj) + ProjectBase(prj) + "_Default.set";
}

void TFrontplatte::WriteOptions(TIniFile& ini)
{
    WriteSettings(ini, Frame());
}

void TFrontplatte::ReadOptions(TIniFile& ini)
{
    TPanelFrame f = Frame();
    ReadSettings(ini, f, !KeepPanelGeometry());
    SetIcon(Opt.IconFile);
    PanelGlobals().PanelColor = f.Color;
    ApplyPanelColor();
    HintBtn->setChecked(Opt.ShowHint);
    if (!KeepPanelGeometry()) {
        const QRect g = BoundPanelGeometry(f.Left, f.Top, f.Width, f.Height, screenSize());
        const int l = g.left(), t = g.top(), w = g.width(), h = g.height();
        const int state = f.WindowState;
        if (!Opt.FullScreen)
            NormalBounds = {l, t, l + w, t + h};
        SetWindowStateCode(0);
        // Left and Top are the frame's place (as x() and y() give them back),
        // so the title bar stays where it was saved.
        resize(w, h);
        move(l, t);
        SetWindowStateCode(state);
    }
    SetRunMode(runMode_);
}

void TFrontplatte::SaveSettingsFile(const std::string& file)
{
    {
        TIniFile ini(file);
        for (const auto& s : ini.ReadSections())
            ini.EraseSection(s);
        ini.WriteString(kSection, "Project", ProjectBase(ProjectFileName));
        WriteOptions(ini);
        root_->SaveState(ini, kStatePrefix);
        try {
            ini.UpdateFile();
        } catch (const std::exception& e) {
            MessageBox(e.what(), windowTitle().toStdString(), MB_OK, MB_ICONERROR);
        }
    }
}

namespace {

// "Einstellungen (*.EST)|*.EST" and its translations, as a file-dialog filter.
QString SettingsFilter()
{
    return QString::fromUtf8(ByLanguage("Einstellungen (*.EST)", "Settings (*.EST)", "Réglages (*.EST)"));
}

} // namespace

void TFrontplatte::SaveBtnClick()
{
    if (!buttonShown(SaveBtn))
        return;
    std::string proposed = LastSettingsFile;
    if (proposed.empty())
        proposed = (ProjectFileName.empty() ? std::string(ByLanguage("Neues_Projekt", "New_project", "Nouveau_projet"))
                                            : ProjectBase(ProjectFileName)) +
                   ".EST";
    const std::string file = OnChooseSaveFile(proposed);
    if (!file.empty())
        SaveSettingsFile(file);
}

void TFrontplatte::OpenBtnClick()
{
    if (!buttonShown(OpenBtn))
        return;
    const std::string file = OnChooseOpenFile();
    if (file.empty())
        return;
    LastSettingsFile = file;
    LoadSettingsFile(file);
}

bool TFrontplatte::LoadSettingsFile(const std::string& file)
{
    TIniFile ini(file);
    if (!ini.LoadError().empty() || ini.ReadString(kSection, "Project", "ERROR") == "ERROR") {
        MessageBox(ByLanguage("Diese Datei enthält keine gültigen Einstellungen!", "No valid setting found in this file!",
                      "Aucun réglage valide trouvé dans ce fichier !"),
                   windowTitle().toStdString(), MB_OK, MB_ICONWARNING);
        return false;
    }
    bool match = true;
    for (const auto& s : ini.ReadSections()) {
        if (QString::fromStdString(s).compare(kSection, Qt::CaseInsensitive) == 0)
            continue;
        if (!root_->IsNamed(kStatePrefix, s)) {
            match = false;
            break;
        }
    }
    if (match)
        match = root_->LoadState(ini, kStatePrefix, true);
    bool asked = false;
    if (!match) {
        const int answer = MessageBox(
            ByLanguage("Die Einstellungsdatei stimmt nicht mit dem Projekt überein.\rDas Laden kann zu unerwarteten "
               "Einstellungen führen.\r\rMöchten Sie die Einstellung trotzdem laden?",
               "The setting in this file does not match the project.\rUnexpected settings can occur.\r\rLoad "
               "setting file anyway?",
               "Les réglages de ce fichier ne correspondent pas à ce fichier.\rDes réglages inappropriés peuvent "
               "survenir.\r\rCharger tout de même les réglages ?"),
            ByLanguage("Warnung", "Warning", "Warning"), MB_YESNO, MB_ICONWARNING);
        if (answer != IDYES)
            return false;
        asked = true;
    }
    ReadOptions(ini);
    root_->LoadState(ini, kStatePrefix, false);
    if (asked)
        MessageBox(ByLanguage("Bitte überprüfen Sie die Einstellungen und\rspeichern Sie die Einstellungsdatei neu ab.",
                      "Please verify all settings and \rsave the setting file again.",
                      "Vérifiez s´il vous plait tous les réglages et \rsauvegardez à nouveau le fichier des "
                      "réglages."),
                   ByLanguage("Hinweis", "Information", "Information"), MB_OK, MB_ICONINFORMATION);
    return true;
}

bool TFrontplatte::SaveDefaultSettings(const std::string& projectFile)
{
    TIniFile ini(DefaultSettingsFile(projectFile));
    WriteOptions(ini);
    root_->SaveState(ini, kStatePrefix);
    try {
        ini.UpdateFile();
    } catch (const std::exception& e) {
        MessageBox(e.what(), windowTitle().toStdString(), MB_OK, MB_ICONERROR);
        return false;
    }
    return true;
}

void TFrontplatte::WriteDefaultOptions(const std::string& projectFile)
{
    TIniFile ini(DefaultSettingsFile(projectFile));
    WriteOptions(ini);
    try {
        ini.UpdateFile();
    } catch (const std::exception& e) {
        MessageBox(e.what(), windowTitle().toStdString(), MB_OK, MB_ICONERROR);
    }
}

void TFrontplatte::LoadDefaultSettings(const std::string& projectFile)
{
    TIniFile ini(DefaultSettingsFile(projectFile));
    // Without our section (no file yet, or a file of component states only)
    // the panel keeps the options of its project instead of falling back to
    // the defaults of missing keys.
    if (ini.SectionExists(kSection))
        ReadOptions(ini);
    root_->LoadState(ini, kStatePrefix, false);
}

// ---------------------------------------------------------------------------
// Options dialog

namespace {

struct OptionsCopies {
    std::string TabName;
    bool ShowHint = true;
    int ToolbarMode = 0;
    int PublishMode = 0;
};
OptionsCopies g_copies;

} // namespace

void TFrontplatte::FillOptionsDialog()
{
    auto& dlg = Default_Dlg();
    auto* box = dlg.PropScrollbox;
    box->Clear();
    dlg.SetCaption(Opt.Title);
    dlg.HelpContext = 5400;
    g_copies.TabName = TabIndex() >= 0 ? TabControl1->tabText(TabIndex()).toStdString() : std::string();
    g_copies.ShowHint = Opt.ShowHint;
    g_copies.ToolbarMode = Opt.ToolbarMode;
    g_copies.PublishMode = Web.PublishMode;
    box->AddCaption(Translate("Optionen"));
    box->AddEdit(Translate("Titel"), Opt.Title, 0, 180);
    box->AddEdit(Translate("Name"), g_copies.TabName, 0, 180);
    box->AddColor(Translate("Farbe"), PanelGlobals().PanelColor);
    box->AddFile("Icon", Opt.IconFile, 0, 180, "Icons (*.ico)|*.ico", ".ICO");
    box->AddCheck(Translate("Letzte Einstellung merken"), Opt.AutoSave);
    box->AddCheck(Translate("Kleine Titelzeile"), Opt.ToolTitel);
    box->AddCheck(Translate("Hinweistexte anzeigen"), g_copies.ShowHint);
    box->AddCaption(Translate("Laufzeit-Optionen"));
    box->AddCombo(Translate("Werkzeugleiste"), g_copies.ToolbarMode,
                  {Translate("Offen"), "Auto", Translate("Geschlossen")}, 180);
    box->AddCheck(Translate("Einstellungen laden"), Opt.OpenBtn);
    box->AddCheck(Translate("Einstellungen speichern"), Opt.SaveBtn);
    const std::string cfg = Translate("Konfiguration") + ": ";
    if (!runMode_ && !Program().RunOnly)
        box->AddCheck(cfg + Translate("Frontplatte"), Opt.DlgBtn);
    box->AddCheck(cfg + Translate("Anwendung"), Opt.InternalBtn);
    box->AddCheck(cfg + Translate("Hardware"), Opt.HWBtn);
    box->AddCheck(Translate("Hinweistexte ein-/ausschaltbar"), Opt.HintBtn);
    box->AddCheck(Translate("Drucken"), Opt.PrintBtn);
    box->AddCheck(Translate("Zwischenablage"), Opt.CopyBtn);
    box->AddCheck(Translate("Hilfe"), Opt.HelpBtn);
    box->AddFile(Translate("Datei") + " [" + Translate("Hilfe") + "]", Opt.HelpFile, 0, 180,
                 ByLanguage("Hilfedateien (*.HLP;*.CHM)|*.HLP;*.CHM|Textdateien (*.TXT;*.RTF)|*.TXT;*.RTF|Word-Dokumente "
                    "(*.DOC;*.WRI)|*.DOC;*.WRI|HTML-Dokumente (*.HTM)|*.HTM|Acrobat-Dateien (*.PDF)|*.PDF|Alle "
                    "Dateien (*.*)|*.*",
                    "Help files (*.HLP;*.CHM)|*.HLP;*.CHM|Text files (*.TXT;*.RTF)|*.TXT;*.RTF|Word documents "
                    "(*.DOC;*.WRI)|*.DOC;*.WRI|HTML files (*.HTM)|*.HTM|Acrobat files (*.PDF)|*.PDF|All files "
                    "(*.*)|*.*",
                    "Fichiers d´aide (*.HLP;*.CHM)|*.HLP;*.CHM|Fichiers texte (*.TXT;*.RTF)|*.TXT;*.RTF|Documents "
                    "Word (*.DOC;*.WRI)|*.DOC;*.WRI|Fichiers HTML (*.HTM)|*.HTM|Fichiers Acrobat "
                    "(*.PDF)|*.PDF|Tous fichiers (*.*)|*.*"),
                 "");
    box->AddCheck(Translate("Grösse einstellbar"), Opt.Skalierbar);
    box->AddCheck(Translate("Vollbild"), Opt.FullScreen);
    box->AddCaption("WebServer");
    box->AddCombo(Translate("Veröffentlichen"), g_copies.PublishMode,
                  {Translate("Niemals"), Translate("Nur zur Laufzeit"), Translate("Jederzeit")}, 200);
    box->AddSpin("Refresh [s]", Web.RefreshInterval, 0, 3600, 40);
}

void TFrontplatte::ApplyOptionsDialog()
{
    Opt.ToolbarMode = g_copies.ToolbarMode;
    ApplyPanelColor();
    if (TabIndex() >= 0)
        TabControl1->setTabText(TabIndex(), QString::fromStdString(g_copies.TabName));
    Opt.ShowHint = g_copies.ShowHint;
    SetIcon(Opt.IconFile);
    SetTitle(Opt.Title);
    setWindowTitle(QString::fromStdString(Opt.Title));
    WriteDefaultOptions(ProjectFileName);
    SetRunMode(runMode_);
    root_->RefreshTransparency();
    ShowDesign(current_);
    if (!Opt.AutoSave && !runMode_)
        root_->ApplyDefaultState();
    SetPublishMode(g_copies.PublishMode);
}

} // namespace vk
