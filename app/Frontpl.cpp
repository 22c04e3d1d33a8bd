#include "app/Frontpl.h"
#include "panel/base/ElementSetup.h"

#include "panel/base/ElementRegistry.h"
#include "core/ui/Hintbox.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/FP_Element.h"
#include "panel/base/PanelGlobals.h"
#include "panel/base/Sizer.h"
#include "panel/base/Bt_Front.h"
#include "core/ui/ChooseColor.h"
#include "platform/Codepage.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Iobt.h"
#include "core/Makro.h"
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
#include <QLocalServer>
#include <QLocalSocket>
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
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

namespace {

TFrontplatte* g_window = nullptr;

const char* const kSection = "Velmarok";
const char* const kStatePrefix = "MainModul";
// Tab and footer counts are read as 16-bit values; nothing sensible holds
// more, and a damaged file must not make us allocate without bound.
constexpr int32_t kMaxListCount = 4096;
// A pasted copy of an element lies this far right of and below its original.
constexpr int kPasteOffset = 4;

const char* L3(const char* de, const char* en, const char* fr)
{
    switch (UiLanguage()) {
    case LangEnglish: return en;
    case LangFrench: return fr;
    default: return de;
    }
}

std::string ProjectBase(const std::string& file)
{
    return TDesign::ProjectBaseName(file);
}

QString SettingsFilter();

} // namespace

TFrontplatte* PanelWindow() { return g_window; }

bool& KeepPanelGeometry()
{
    static bool keep = false;
    return keep;
}

std::function<bool(const std::string&)>& PanelSettingsLoader()
{
    static std::function<bool(const std::string&)> loader;
    return loader;
}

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

std::string PanelMessageFolder()
{
    // The user's runtime folder is private to the user by definition.
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt == '/')
        return rt;
    // Without one: a folder of our own in the temporary folder, made 0700.
    // A folder of that name that belongs to someone else, or is no folder,
    // is not used: another user could otherwise take the socket's name.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string dir = base + "/velmarok-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st = {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
        return {};
    return dir;
}

std::string PanelWindowServerName()
{
    const std::string dir = PanelMessageFolder();
    return dir.empty() ? std::string() : dir + "/velmarok-panel";
}

bool SendPanelWindowMessage(uint32_t msg, int32_t lParam, const std::string& serverName)
{
    const std::string name = serverName.empty() ? PanelWindowServerName() : serverName;
    if (name.empty())
        return false;
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(name));
    if (!s.waitForConnected(1000))
        return false;
    uint8_t buf[8];
    for (int i = 0; i < 4; ++i) {
        buf[i] = uint8_t(msg >> (8 * i));
        buf[4 + i] = uint8_t(uint32_t(lParam) >> (8 * i));
    }
    s.write(reinterpret_cast<const char*>(buf), 8);
    const bool ok = s.waitForBytesWritten(1000);
    s.disconnectFromServer();
    return ok;
}

bool TFrontplatte::StartMessageServer(const std::string& name)
{
    StopMessageServer();
    const std::string path = name.empty() ? PanelWindowServerName() : name;
    if (path.empty())
        return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString n = QString::fromStdString(path);
    // Listening replaces a socket of the same name, so ask first whether a
    // panel window answers on it; a socket left behind by a crash does not.
    {
        QLocalSocket probe;
        probe.connectToServer(n);
        if (probe.waitForConnected(200)) {
            probe.abort();
            delete server_;
            server_ = nullptr;
            return false;
        }
    }
    if (!server_->listen(n) && !(QLocalServer::removeServer(n) && server_->listen(n))) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    QObject::connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // Whole messages only; anything beyond 64 bytes waiting is junk.
                if (s->bytesAvailable() > 64) {
                    s->abort();
                    return;
                }
                while (s->bytesAvailable() >= 8) {
                    uint8_t buf[8];
                    if (s->read(reinterpret_cast<char*>(buf), 8) != 8)
                        return;
                    uint32_t msg = 0, lp = 0;
                    for (int i = 0; i < 4; ++i) {
                        msg |= uint32_t(buf[i]) << (8 * i);
                        lp |= uint32_t(buf[4 + i]) << (8 * i);
                    }
                    onMessage(msg, int32_t(lp));
                }
            });
        }
    });
    return true;
}

bool TFrontplatte::MessageServerListening() const { return server_ && server_->isListening(); }

void TFrontplatte::StopMessageServer()
{
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
}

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
    return std::string(L3("Frontplatte ", "Front panel ", "Panneau de contrôle ")) + std::to_string(number);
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

    // Print defaults of the panel.
    Print.PrintZoomPosition = 100;
    Print.PrintScale = 1.0L;
    Print.PrintBlackWhite = false;
    Print.PrintCentred = true;
    Print.PrintBackground = false;
    Print.PrinterIndex = -1;
    Print.PrintOrientation = 0;
    g.GridStep = 16;
    g.GridShown = false;
    Web.ServerPath = ProgramFolder() + "VKWebServer\\VKWebServer10.exe";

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

    Opt.Title = L3("Frontplatte", "Front panel", "Panneau de contrôle");
    LocalizeTexts();
    g.PanelColor = 14215660;
    setAutoFillBackground(true);
    ApplyPanelColor();

    root_ = new TDesign(nullptr);
    root_->SetRoot(TabControl1);
    root_->ElementName = Opt.Title;
    g.RootPanelName = Opt.Title;
    root_->PanelDialogHandler = [this] { SetupBtnClick(); };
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
}

TFrontplatte::~TFrontplatte()
{
    qApp->removeEventFilter(this);
    StopMessageServer();
    auto& g = PanelGlobals();
    g.ActivatePanel = nullptr;
    PanelSettingsLoader() = nullptr;
    TDesign::HintHandler() = nullptr;
    if (PanelSeam() == this)
        SetPanelSeam(nullptr);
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
    set("OpenBtn", L3("Einstellungen laden... (F3)", "Load setting... F3", "Charger réglages... F3"));
    set("SaveBtn", L3("Einstellungen speichern... (F2)", "Save setting... F2", "Sauvegarder réglages... F2"));
    set("PrintBtn", L3("Frontplatte drucken... (F5)", "Print front panel... F5",
                       "Imprimer panneau de contrôle... F5"));
    set("CopyBtn", L3("Frontplatte in Zwischenablage kopieren (F4)", "Copy front panel to clipboard F4",
                      "Copier panneau de contrôle dans presse-papiers F4"));
    set("HintBtn", L3("Hinweistexte ein-/ausschalten (F8)", "Hints on/off F8", "Commentaires on/off F8"));
    set("HelpBtn", L3("Hilfedokument anzeigen... (F1)", "Show help document... F1",
                      "Montrer document d´aide... F1"));
    set("SB_Raster", L3("Rasterfang ein/aus", "Capture on/off", "Capture on/off"));
    if (auto* b = findChild<QToolButton*>("SB_Raster"))
        b->setText(L3("Raster", "Grid", "Grille"));
    const char* sizes[] = {"SB_R4", "SB_R8", "SB_R16", "SB_R32"};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(4 << i);
        set(sizes[i], std::string(L3("Raster: ", "Grid: ", "Grille: ")) + n + L3(" Pixel", " pixels", " pixels"));
    }
    set("SB_ZeichneRaster", L3("Raster einblenden", "Show grid", "Montrer grille"));
    set("SB_Left", L3("Nach links verschieben", "Move left", "Déplacer à gauche"));
    set("SB_Right", L3("Nach rechts verschieben", "Move right", "Déplacer à droite"));
    set("SB_Up", L3("Nach oben verschieben", "Move up", "Déplacer en haut"));
    set("SB_Down", L3("Nach unten verschieben", "Move down", "Déplacer en bas"));
    set("ar_Links_Btn", L3("Links ausrichten", "Adjust left", "Ajuster à gauche"));
    set("ar_Rechts_Btn", L3("Rechts ausrichten", "Adjust right", "Ajuster à droite"));
    set("ar_Oben_Btn", L3("Oben ausrichten", "Adjust top", "Ajuster en haut"));
    set("ar_Unten_Btn", L3("Unten ausrichten", "Adjust bottom", "Ajuster en bas"));
    set("SpeedButton3", L3("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
    set("SpeedButton4", L3("Mittig ausrichten", "Adjust center", "Ajuster au centre"));
    set("GridColorBtn", L3("Rasterfarbe", "Grid colour", "Couleur grille"));
    auto act = [this](const char* name, const std::string& text) {
        if (auto* a = FPopup->findChild<QAction*>(name))
            a->setText(QString::fromStdString(text));
    };
    act("Umbenennen", UiLanguage() == LangGerman ? std::string("Eigenschaften...") : Translate("Eigenschaften") + "...");
    act("Nachlinks1", L3("Nach links setzen", "Move left", "Déplacer à gauche"));
    act("Nachrechts1", L3("Nach rechts setzen", "Move right", "Déplacer à droite"));
    act("NeueFrontplatte1", L3("Neue Frontplatte hinzufügen", "Add new front panel",
                               "Ajouter nouveau panneau de contrôle"));
    act("Lschen1", L3("Frontplatte löschen", "Remove front panel", "Enlever panneau de contrôle"));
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
            const int target = std::min(e->FrontplattenNR, kMaxListCount - 1);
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
        MessageBox(L3("Es können nur leere Frontplatten gelöscht werden!", "Only empty front panels can be deleted!",
                      "Seuls les panneaux de contrôle vides peuvent être effacés !"),
                   L3("Frontplatte löschen", "Delete front panel", "Effacer panneau de contrôle"), MB_OK);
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

void TFrontplatte::renderPanel(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const QPixmap img = current_ ? current_->grab() : grab();
    const QRect page = painter.viewport();
    QSize size = img.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    const double scale = std::min(1.0, double(size.width()) / std::max(1, img.width())) *
                         double(std::clamp(Print.PrintZoomPosition, 1, 200)) / 100.0;
    const QSize drawn(int(img.width() * scale), int(img.height() * scale));
    int x = int(Print.PrintOffsetX * scale), y = int(Print.PrintOffsetY * scale);
    if (Print.PrintCentred) {
        x = (page.width() - drawn.width()) / 2;
        y = (page.height() - drawn.height()) / 2;
    }
    if (!Print.PrintHeadline.empty()) {
        const QString head = QString::fromStdString(Print.PrintHeadline);
        const QFontMetrics fm = painter.fontMetrics();
        painter.drawText(x + drawn.width() / 2 - fm.horizontalAdvance(head) / 2, std::max(fm.height(), y - fm.height() / 2),
                         head);
    }
    QImage pic = img.toImage();
    if (Print.PrintBlackWhite)
        pic = pic.convertToFormat(QImage::Format_Grayscale8);
    painter.drawImage(QRect(QPoint(x, y), drawn), pic);
    int line = y + drawn.height() + painter.fontMetrics().height();
    for (const std::string& c : Print.PrintComments) {
        painter.drawText(x, line, QString::fromStdString(c));
        line += painter.fontMetrics().height();
    }
    painter.end();
}

void TFrontplatte::PrintPanel(bool preview)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Velmarok"));
    printer.setPageOrientation(Print.PrintOrientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (Print.PrinterIndex >= 0 && Print.PrinterIndex < printers.size())
        printer.setPrinterName(printers[Print.PrinterIndex].printerName());
    if (preview) {
        QPrintPreviewDialog dlg(&printer, this);
        dlg.setObjectName("PanelPrintPreview");
        dlg.setWindowTitle(QString::fromStdString(Opt.Title));
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { renderPanel(*p); });
        dlg.exec();
        return;
    }
    // Printed at once (a message of another program): without a printer
    // there is nothing to print on.
    if (printers.isEmpty() && printer.outputFileName().isEmpty()) {
        MessageBox(L3("Kein Drucker installiert.", "No printer installed.", "Aucune imprimante installée."),
                   Opt.Title, MB_OK, MB_ICONWARNING);
        return;
    }
    renderPanel(printer);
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
    // which sits below the tool bar and the tabs.
    hintBox_->move(hintBox_->parentWidget()->mapFrom(this, QPoint(x, mouse.y - hintBox_->height() - 5)));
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

void TFrontplatte::WriteProjectSection(TWriter& w)
{
    auto raw16 = [&](int v) {
        const int16_t s = int16_t(v);
        const uint8_t b[2] = {uint8_t(s & 0xFF), uint8_t((uint16_t(s) >> 8) & 0xFF)};
        w.Write(b, 2);
    };
    raw16(x());
    raw16(y());
    raw16(width());
    raw16(height());
    uint8_t title[51] = {};
    const std::string t = Utf8ToCp1252(Opt.Title).substr(0, 50);
    title[0] = uint8_t(t.size());
    std::memcpy(title + 1, t.data(), t.size());
    w.Write(title, 51);
    w.WriteInteger(TabControl1->count());
    for (int i = 0; i < TabControl1->count(); ++i)
        w.WriteString(TabControl1->tabText(i).toStdString());
    w.WriteInteger(TabControl1->currentIndex());
    w.WriteBoolean(Opt.DlgBtn);
    w.WriteBoolean(Opt.OpenBtn);
    w.WriteBoolean(Opt.SaveBtn);
    w.WriteBoolean(Opt.HelpBtn);
    w.WriteBoolean(Opt.ToolTitel);
    w.WriteBoolean(Opt.Skalierbar);
    w.WriteBoolean(Opt.AutoSave);
    w.WriteString(Opt.HelpFile);
    w.WriteBoolean(Opt.ShowHint);
    w.WriteBoolean(Opt.HintBtn);
    w.WriteBoolean(Opt.PrintBtn);
    w.WriteBoolean(Opt.CopyBtn);
    w.WriteString(Opt.IconFile);
    w.WriteBoolean(Opt.HWBtn);
    const TColor c = PanelGlobals().PanelColor;
    const uint8_t cb[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
    w.Write(cb, 4);
    w.WriteBoolean(Opt.InternalBtn);
    w.WriteInteger(Print.PrintOffsetX);
    w.WriteInteger(Print.PrintOffsetY);
    w.WriteInteger(Print.PreviewOffsetX);
    w.WriteInteger(Print.PreviewOffsetY);
    w.WriteInteger(Print.PrintZoomPosition);
    w.WriteFloat(Print.PrintScale);
    w.WriteString(Print.PrintHeadline);
    w.WriteBoolean(Print.PrintBlackWhite);
    w.WriteBoolean(Print.PrintCentred);
    w.WriteBoolean(Print.PrintBackground);
    w.WriteInteger(Print.PrinterIndex);
    w.WriteInteger(Print.PrintOrientation);
    w.WriteInteger(int32_t(Print.PrintComments.size()));
    for (auto& l : Print.PrintComments)
        w.WriteString(l);
    w.WriteInteger(Opt.ToolbarMode);
    w.WriteString(Web.ServerPath);
    w.WriteInteger(Web.PublishMode);
    w.WriteInteger(Web.RefreshInterval);
    w.WriteInteger(windowState_);
    w.WriteBoolean(Opt.FullScreen);
}

void TFrontplatte::ReadProjectSection(TReader& r, int version)
{
    auto raw16 = [&] {
        uint8_t b[2];
        r.Read(b, 2);
        return int(int16_t(uint16_t(b[0] | (b[1] << 8))));
    };
    const int l = raw16(), t = raw16(), wd = raw16(), ht = raw16();
    uint8_t title[51];
    r.Read(title, 51);
    const size_t len = std::min<size_t>(title[0], 50);
    const std::string ttl = Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(title + 1), len));
    auto count = [&](const char* what) {
        const size_t at = r.stream().position();
        const int32_t n = r.ReadInteger();
        if (n < 0 || n > kMaxListCount)
            r.fail(std::string(what) + " count " + std::to_string(n) + " out of range", at);
        return n;
    };
    // Read everything before changing the window: a damaged section leaves
    // the panel as it was.
    std::vector<std::string> tabs;
    int32_t tabIndex = 0;
    TPanelWindowOptions o = Opt;
    TPrintSettings p = Print;
    TPanelWebSettings web = Web;
    TColor color = PanelGlobals().PanelColor;
    int state = windowState_;
    bool readWeb = false;
    if (version < 3) {
        tabs.push_back(DefaultPanelCaption(1));
        o.DlgBtn = o.OpenBtn = o.SaveBtn = o.HelpBtn = o.ToolTitel = false;
        o.ToolbarMode = 0;
        o.Skalierbar = o.AutoSave = true;
        o.HelpFile.clear();
        o.ShowHint = true;
        o.HintBtn = o.PrintBtn = o.CopyBtn = o.HWBtn = false;
        o.IconFile.clear();
        color = 14215660;
    } else {
        const int32_t n = count("tab");
        for (int32_t i = 0; i < n; ++i)
            tabs.push_back(r.ReadString());
        tabIndex = r.ReadInteger();
        o.DlgBtn = r.ReadBoolean();
        o.OpenBtn = r.ReadBoolean();
        o.SaveBtn = r.ReadBoolean();
        o.HelpBtn = r.ReadBoolean();
        o.ToolTitel = r.ReadBoolean();
        o.Skalierbar = r.ReadBoolean();
        o.AutoSave = r.ReadBoolean();
        o.HelpFile = r.ReadString();
        o.ShowHint = r.ReadBoolean();
        o.HintBtn = r.ReadBoolean();
        o.PrintBtn = r.ReadBoolean();
        o.CopyBtn = r.ReadBoolean();
        o.IconFile = r.ReadString();
        o.HWBtn = r.ReadBoolean();
        uint8_t cb[4];
        r.Read(cb, 4);
        color = TColor(cb[0]) | TColor(cb[1]) << 8 | TColor(cb[2]) << 16 | TColor(cb[3]) << 24;
        if (version < 40) {
            o.InternalBtn = false;
        } else {
            o.InternalBtn = r.ReadBoolean();
            p.PrintOffsetX = r.ReadInteger();
            p.PrintOffsetY = r.ReadInteger();
            p.PreviewOffsetX = r.ReadInteger();
            p.PreviewOffsetY = r.ReadInteger();
            p.PrintZoomPosition = r.ReadInteger();
            p.PrintScale = r.ReadFloat();
            p.PrintHeadline = r.ReadString();
            p.PrintBlackWhite = r.ReadBoolean();
            p.PrintCentred = r.ReadBoolean();
            p.PrintBackground = r.ReadBoolean();
            p.PrinterIndex = r.ReadInteger();
            p.PrintOrientation = r.ReadInteger();
            const int32_t m = count("footer line");
            p.PrintComments.clear();
            for (int32_t i = 0; i < m; ++i)
                p.PrintComments.push_back(r.ReadString());
            o.ToolbarMode = r.ReadInteger();
            readWeb = true;
            if (version < 43) {
                web.ServerPath = ProgramFolder() + "VKWebServer\\VKWebServer10.exe";
                web.PublishMode = 0;
                web.RefreshInterval = 5;
            } else {
                web.ServerPath = r.ReadString();
                web.PublishMode = r.ReadInteger();
                web.RefreshInterval = r.ReadInteger();
            }
            if (version < 44) {
                state = 0;
                o.FullScreen = false;
            } else {
                state = r.ReadInteger();
                o.FullScreen = r.ReadBoolean();
            }
        }
    }

    const QRect g = BoundPanelGeometry(l, t, wd, ht, screenSize());
    resize(g.size());
    move(g.topLeft());   // the frame's place, as stored
    NormalBounds = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    SetTitle(ttl);
    setWindowTitle(QString::fromStdString(ttl));
    {
        const QSignalBlocker block(TabControl1);
        while (TabControl1->count())
            TabControl1->removeTab(0);
        for (auto& n : tabs)
            TabControl1->addTab(QString::fromStdString(n));
        if (tabIndex >= 0 && tabIndex < TabControl1->count())
            TabControl1->setCurrentIndex(tabIndex);
    }
    const std::string icon = o.IconFile;
    o.Title = ttl;
    Opt = o;
    Print = p;
    PanelGlobals().PanelColor = color;
    ApplyPanelColor();
    HintBtn->setChecked(Opt.ShowHint);
    SetIcon(icon);
    if (readWeb) {
        Web.ServerPath = web.ServerPath;
        Web.RefreshInterval = web.RefreshInterval;
        SetPublishMode(web.PublishMode);
        windowState_ = state;
    }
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
    Web.PublishMode = mode;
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
    ini.WriteBool(kSection, "InternalBtn", Opt.InternalBtn);
    ini.WriteBool(kSection, "OpenBtn", Opt.OpenBtn);
    ini.WriteBool(kSection, "SaveBtn", Opt.SaveBtn);
    ini.WriteBool(kSection, "HelpBtn", Opt.HelpBtn);
    ini.WriteBool(kSection, "ToolTitel", Opt.ToolTitel);
    ini.WriteInteger(kSection, "ToolbarMode", Opt.ToolbarMode);
    ini.WriteBool(kSection, "Skalierbar", Opt.Skalierbar);
    ini.WriteBool(kSection, "AutoSave", Opt.AutoSave);
    ini.WriteString(kSection, "HelpFile", Opt.HelpFile);
    ini.WriteBool(kSection, "ShowHint", Opt.ShowHint);
    ini.WriteBool(kSection, "HintBtn", Opt.HintBtn);
    ini.WriteBool(kSection, "PrintBtn", Opt.PrintBtn);
    ini.WriteBool(kSection, "CopyBtn", Opt.CopyBtn);
    ini.WriteString(kSection, "IconFile", Opt.IconFile);
    ini.WriteBool(kSection, "HWBtn", Opt.HWBtn);
    ini.WriteInteger(kSection, "Color", int32_t(PanelGlobals().PanelColor));
    ini.WriteBool(kSection, "FullScreen", Opt.FullScreen);
    ini.WriteInteger(kSection, "Window state", windowState_);
    if (windowState_ == 0) {
        ini.WriteInteger(kSection, "Left", x());
        ini.WriteInteger(kSection, "Top", y());
        ini.WriteInteger(kSection, "Width", width());
        ini.WriteInteger(kSection, "Height", height());
    }
}

void TFrontplatte::ReadOptions(TIniFile& ini)
{
    Opt.InternalBtn = ini.ReadBool(kSection, "InternalBtn", false);
    Opt.OpenBtn = ini.ReadBool(kSection, "OpenBtn", false);
    Opt.SaveBtn = ini.ReadBool(kSection, "SaveBtn", false);
    Opt.HelpBtn = ini.ReadBool(kSection, "HelpBtn", false);
    Opt.ToolTitel = ini.ReadBool(kSection, "ToolTitel", false);
    Opt.ToolbarMode = ini.ReadInteger(kSection, "ToolbarMode", 1);
    Opt.Skalierbar = ini.ReadBool(kSection, "Skalierbar", false);
    Opt.AutoSave = ini.ReadBool(kSection, "AutoSave", false);
    Opt.HelpFile = ini.ReadString(kSection, "HelpFile", "");
    Opt.ShowHint = ini.ReadBool(kSection, "ShowHint", false);
    Opt.HintBtn = ini.ReadBool(kSection, "HintBtn", false);
    Opt.PrintBtn = ini.ReadBool(kSection, "PrintBtn", false);
    Opt.CopyBtn = ini.ReadBool(kSection, "CopyBtn", false);
    SetIcon(ini.ReadString(kSection, "IconFile", ""));
    Opt.HWBtn = ini.ReadBool(kSection, "HWBtn", false);
    PanelGlobals().PanelColor = TColor(ini.ReadInteger(kSection, "Color", 14215660));
    ApplyPanelColor();
    HintBtn->setChecked(Opt.ShowHint);
    if (!KeepPanelGeometry()) {
        Opt.FullScreen = ini.ReadBool(kSection, "FullScreen", false);
        const QRect g = BoundPanelGeometry(ini.ReadInteger(kSection, "Left", 10), ini.ReadInteger(kSection, "Top", 10),
                                           ini.ReadInteger(kSection, "Width", 600),
                                           ini.ReadInteger(kSection, "Height", 400), screenSize());
        const int l = g.left(), t = g.top(), w = g.width(), h = g.height();
        const int state = ini.ReadInteger(kSection, "Window state", 0);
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
    return QString::fromUtf8(L3("Einstellungen (*.EST)", "Settings (*.EST)", "Réglages (*.EST)"));
}

} // namespace

void TFrontplatte::SaveBtnClick()
{
    if (!buttonShown(SaveBtn))
        return;
    std::string proposed = LastSettingsFile;
    if (proposed.empty())
        proposed = (ProjectFileName.empty() ? std::string(L3("Neues_Projekt", "New_project", "Nouveau_projet"))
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
        MessageBox(L3("Diese Datei enthält keine gültigen Einstellungen!", "No valid setting found in this file!",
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
            L3("Die Einstellungsdatei stimmt nicht mit dem Projekt überein.\rDas Laden kann zu unerwarteten "
               "Einstellungen führen.\r\rMöchten Sie die Einstellung trotzdem laden?",
               "The setting in this file does not match the project.\rUnexpected settings can occur.\r\rLoad "
               "setting file anyway?",
               "Les réglages de ce fichier ne correspondent pas à ce fichier.\rDes réglages inappropriés peuvent "
               "survenir.\r\rCharger tout de même les réglages ?"),
            L3("Warnung", "Warning", "Warning"), MB_YESNO, MB_ICONWARNING);
        if (answer != IDYES)
            return false;
        asked = true;
    }
    ReadOptions(ini);
    root_->LoadState(ini, kStatePrefix, false);
    if (asked)
        MessageBox(L3("Bitte überprüfen Sie die Einstellungen und\rspeichern Sie die Einstellungsdatei neu ab.",
                      "Please verify all settings and \rsave the setting file again.",
                      "Vérifiez s´il vous plait tous les réglages et \rsauvegardez à nouveau le fichier des "
                      "réglages."),
                   L3("Hinweis", "Information", "Information"), MB_OK, MB_ICONINFORMATION);
    return true;
}

void TFrontplatte::SaveDefaultSettings(const std::string& projectFile)
{
    TIniFile ini(DefaultSettingsFile(projectFile));
    WriteOptions(ini);
    root_->SaveState(ini, kStatePrefix);
    try {
        ini.UpdateFile();
    } catch (const std::exception& e) {
        MessageBox(e.what(), windowTitle().toStdString(), MB_OK, MB_ICONERROR);
    }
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
                 L3("Hilfedateien (*.HLP;*.CHM)|*.HLP;*.CHM|Textdateien (*.TXT;*.RTF)|*.TXT;*.RTF|Word-Dokumente "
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

// ---------------------------------------------------------------------------
// Elements of components

TDesign* TFrontplatte::DesignerOf(TPlatine& sheet)
{
    if (sheet.OwnerMacro)
        return EnsureMacroDesign(*sheet.OwnerMacro, sheet.ParentSheet);
    return root_;
}

TDesign* TFrontplatte::EnsureMacroDesign(TMakro& m, TPlatine* parentSheet)
{
    if (m.Design)
        return m.Design;
    if (!parentSheet && m.OwnSheet())
        parentSheet = m.OwnSheet()->ParentSheet;
    TDesign* pd = parentSheet ? DesignerOf(*parentSheet) : root_;
    auto* d = static_cast<TDesign*>(pd->CreateElement("TDesign"));
    d->ElementName = m.MacroName;
    d->SetisEditing(pd->isEditing);
    m.Design = d;
    m.ParentDesign = pd;
    return d;
}

TFP_Element* TFrontplatte::CreateComponentElement(TIOBauteil& c, TDesign& d)
{
    TFP_Element* e = d.CreateElement(c.FrontElementClass);
    if (!e)
        return nullptr;
    LinkFrontElement(c, *e);
    e->ElementName = c.Name();
    ApplyElementSetup(c, *e);
    return e;
}

void TFrontplatte::ComponentRead(TPlatine& sheet, TIOBauteil& c, int version, TReader& r)
{
    const size_t at = r.stream().position();
    // The Boolean says whether element data follow, not whether there is an
    // element: a part dropped from the palette carries none and still gets
    // its element, fresh, on the panel shown.
    const bool hasData = r.ReadBoolean();
    if (c.FrontElementClass.empty()) {
        if (hasData)
            r.fail(std::string(c.ClassName()) + " owns no front-panel element", at);
        return;
    }
    TDesign* d = DesignerOf(sheet);
    TFP_Element* e = CreateComponentElement(c, *d);
    if (!e) {
        if (hasData)
            r.fail("Klasse " + c.FrontElementClass + " nicht gefunden", at);
        return;
    }
    if (hasData) {
        const std::string outer = r.context();
        r.setContext(c.FrontElementClass);
        d->ReadElement(*e, r, version);
        r.setContext(outer);
        // Pasted (clipboard, palette, duplicate): the element joins the
        // panel shown, and a copy of an element that is still there moves off
        // it as the designer's own duplicate does.
        if (!r.stream().isFileStream()) {
            if (d == root_)
                e->SetFrontplattenNR(d->AktiveFrontplatte);
            // A selected element sits in its frame, 6 pixels in.
            auto placeOf = [d](TFP_Element* x) {
                const TSizer* s = d->SizerOf(x);
                return s ? s->pos() + QPoint(6, 6) : x->pos();
            };
            for (auto& other : d->ElementList)
                if (other.get() != e && other->FrontplattenNR == e->FrontplattenNR &&
                    placeOf(other.get()) == e->pos() && other->ClassName() == e->ClassName()) {
                    e->move(e->x() + kPasteOffset, e->y() + kPasteOffset);
                    break;
                }
        }
    }
    ApplyElementReady(c, *e);
}

void TFrontplatte::WriteElement(TPlatine& sheet, TIOBauteil& c, TWriter& w)
{
    TFP_Element* e = c.FrontElement;
    TDesign* d = e && e->Designer ? e->Designer : DesignerOf(sheet);
    d->WriteElement(*e, w);
}

namespace {

// The elements of a macro's components die with the macro's designer; the
// components must not point at them afterwards.
void ForgetElements(TPlatine& sheet)
{
    for (auto& o : sheet.Objects) {
        auto* c = dynamic_cast<TIOBauteil*>(o.get());
        if (!c)
            continue;
        if (c->FrontElement) {
            c->FrontElement->OwnerComponent = nullptr;
            c->SetFrontElement(nullptr);
        }
        if (auto* m = dynamic_cast<TMakro*>(c)) {
            if (m->OwnSheet())
                ForgetElements(*m->OwnSheet());
            m->Design = nullptr;
            m->ParentDesign = nullptr;
        }
    }
}

} // namespace

void TFrontplatte::ComponentRemoved(TPlatine& sheet, TIOBauteil& c)
{
    (void)sheet;
    if (TFP_Element* e = c.FrontElement) {
        c.SetFrontElement(nullptr);
        e->OwnerComponent = nullptr;
        if (TDesign* d = e->Designer)
            d->RemoveElement(e);
    }
    if (auto* m = dynamic_cast<TMakro*>(&c); m && m->Design) {
        TDesign* d = m->Design;
        TDesign* pd = m->ParentDesign ? m->ParentDesign : d->Designer;
        if (m->OwnSheet())
            ForgetElements(*m->OwnSheet());
        m->Design = nullptr;
        m->ParentDesign = nullptr;
        if (current_ == d || (shown_ == d))
            ShowDesign(root_);
        if (pd)
            pd->RemoveElement(d);
    }
}

void TFrontplatte::AttachSheet(TPlatine& sheet)
{
    sheet.OnComponentRead = [this](TPlatine& s, TIOBauteil& c, int v, TReader& r) { ComponentRead(s, c, v, r); };
    sheet.OnWriteElement = [this](TPlatine& s, TIOBauteil& c, TWriter& w) { WriteElement(s, c, w); };
    sheet.OnComponentRemoved = [this](TPlatine& s, TIOBauteil& c) { ComponentRemoved(s, c); };
}

// ---- the sheet's panel side ----

void TFrontplatte::SetElementName(TIOBauteil& c, const std::string& name)
{
    if (c.FrontElement)
        c.FrontElement->ElementName = name;
}

void TFrontplatte::SelectPanelPart(TIOBauteil& c, bool selected)
{
    TFP_Element* e = c.FrontElement;
    if (auto* m = dynamic_cast<TMakro*>(&c); m && !e)
        e = m->Design;
    TDesign* d = e ? e->Designer : nullptr;
    if (!d || !d->isEditing)
        return;
    if (selected)
        d->Select(d->IndexOfElement(e));
    else
        d->UnselectElement(e);
}

bool TFrontplatte::ElementInfo(TIOBauteil& c, std::string& tab, std::string& hint, bool& runtimeAdjustable)
{
    TFP_Element* e = c.FrontElement;
    if (!e)
        return false;
    TFP_Element* onRoot = e;
    while (onRoot->Designer && onRoot->Designer != root_)
        onRoot = onRoot->Designer;
    const int nr = onRoot->FrontplattenNR;
    tab = nr >= 0 && nr < TabControl1->count() ? TabControl1->tabText(nr).toStdString() : DefaultPanelCaption(nr + 1);
    hint = e->GetHint();
    runtimeAdjustable = e->RuntimeAdjustable;
    return true;
}

void TFrontplatte::FillPanelRecord(TMakro& m, TMacroPanelRecord& rec)
{
    TDesign* d = m.Design;
    if (!d)
        return;
    if (TDesign* pd = m.ParentDesign)
        pd->UnselectElement(d);
    d->RenumberElements();
    // A macro panel shown in the window keeps its place in its parent.
    const TRect b = d == shown_ && shownParent_ ? shownBounds_
                                                : TRect{d->x(), d->y(), d->x() + d->width(), d->y() + d->height()};
    rec.Form = -2;
    rec.ElementId = d->ElementId;
    rec.BisteTransparent = d->GetBisteTransparent();
    rec.Left = b.left;
    rec.Top = b.top;
    rec.Width = b.width();
    rec.Height = b.height();
    rec.FrontplattenNR = d->FrontplattenNR;
}

void TFrontplatte::ApplyPanelRecord(TMakro& m, const TMacroPanelRecord& rec, bool fileStream)
{
    TDesign* d = EnsureMacroDesign(m, nullptr);
    TDesign* pd = m.ParentDesign;
    if (rec.Form == -2 || rec.Form == -1) {
        d->ElementId = rec.ElementId;
        if (pd)
            pd->RestoreZOrder();
        d->SetBisteTransparent(rec.BisteTransparent);
        if (fileStream && rec.Form == -2)
            d->SetFrontplattenNR(rec.FrontplattenNR);
    }
    d->setGeometry(rec.Left, rec.Top, rec.Width, rec.Height);
    if (pd)
        pd->RefreshTransparency();
}

void TFrontplatte::WriteDesignerSection(TMakro& m, TWriter& w)
{
    if (m.Design)
        m.Design->WriteDesign(w);
    else
        WriteEmptyDesignerSection(w);
}

void TFrontplatte::ReadDesignerSection(TMakro& m, TReader& r, int version)
{
    // The section replaces the panel's decorations, as the macro's sheet is
    // replaced: reading into an existing macro must not add a second set.
    TDesign* d = EnsureMacroDesign(m, nullptr);
    d->DeleteDecorations();
    d->ReadDesign(r, version);
}

void TFrontplatte::SetPanelCaption(TMakro& m, const std::string& caption)
{
    if (m.Design)
        m.Design->Hint = caption;
}

} // namespace vk
