/*
 * Builds and runs the palette panel of the main window: a category button with one submenu per
 * group, a scroll box holding the TBibo parts palette, a hidden macro path edit and progress bar,
 * a hidden quick-search panel and footer buttons for text-only mode, search and stepping. Choosing
 * a category loads its library file into the TBibo. The macro palette instead reads every .mak
 * file of a folder onto a temporary sheet, writes them as one library to a temporary file and
 * loads that. Picks, drags and search results reach the current sheet through the TPaletteHost.
 * BuildPaletteCategories creates the Makros and Del1 items that TranslateTexts and PopupBiboPopup
 * use, so it runs before the menu is shown.
 */
#include "app/PalettePanel.h"

#include "app/PaletteCategories.h"
#include "app/Pictures.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/ProjectHeader.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/Bibo.h"
#include "core/ui/SheetView.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/Io_ports.h"
#include "panel/base/FP_Designer.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>

namespace vk {

namespace {

// Picture names indexed by TPaletteCategoryRow::Group, used for the submenu icons and the category
// button's icon.
const char* const kGroupGlyphs[kPaletteGroupCount] = {"LED", "GATTER", "ANALOG", "DIVERSES", "HARDWARE"};
// Marks an entry of classes_ as a hardware component: an interface class C is stored as "Hardware"
// + C, and SearchAddClick strips the prefix again to create the interface.
constexpr const char* kHardwarePrefix = "Hardware";

// Keeps the palette as wide as its scroll box.
class TWidthFollower : public QObject {
public:
    // Parented to the viewport, so the filter is deleted with it.
    TWidthFollower(QWidget* viewport, TBibo* bibo) : QObject(viewport), bibo_(bibo) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Only the width follows the viewport. The height stays with the TBibo, so the vertical
        // scroll bar still has a range to scroll.
        if (e->type() == QEvent::Resize) {
            auto* vp = static_cast<QWidget*>(parent());
            if (bibo_->width() != vp->width())
                bibo_->resize(vp->width(), bibo_->height());
        }
        // Never consumes the event, so the viewport still handles its own resize.
        return false;
    }

private:
    TBibo* bibo_;
};

// A double click on a search result adds the part once the button is up
// again over the list, so that the new part follows the mouse from there.
class TReleaseWatch : public QObject {
public:
    // Waiting is set by the list's double-click signal, which comes before the final release of
    // that double click. The next release over the list viewport then fires onRelease_ once.
    TReleaseWatch(QObject* parent, std::function<void()> onRelease) : QObject(parent), onRelease_(std::move(onRelease)) {}
    bool Waiting = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && Waiting) {
            Waiting = false;
            // Deferred by a zero timer, so the release is fully handled by the list before the
            // part is added.
            QTimer::singleShot(0, parent(), onRelease_);
        }
        return false;
    }

private:
    std::function<void()> onRelease_;
};

// The wheel over the palette: with the middle button held it steps the
// categories (away: previous, towards: next), otherwise it scrolls a tenth
// of the scroll range.
class TWheelSteps : public QObject {
public:
    explicit TWheelSteps(TPalettePanel* panel) : QObject(panel), panel_(panel) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
        auto* w = static_cast<QWheelEvent*>(e);
        // A positive y means the wheel turned away from the user, which steps to the previous
        // category.
        const int turn = w->angleDelta().y();
        // A purely horizontal turn is swallowed without effect.
        if (turn == 0)
            return true;
        if (w->buttons() & Qt::MiddleButton) {
            if (turn > 0)
                panel_->SB_BiboMinusClick();
            else
                panel_->SB_BiboPlusClick();
            return true;
        }
        QScrollBar* bar = panel_->SB_Bibliothek->verticalScrollBar();
        // A tenth of the range, at least 1. A range of 0..250 scrolls 25 per notch, a range of
        // 0..5 scrolls 1.
        const int step = std::max(1, (bar->maximum() - bar->minimum()) / 10);
        bar->setValue(bar->value() + (turn > 0 ? -step : step));
        // Consumed, so the scroll area does not scroll a second time by its own step.
        return true;
    }

private:
    TPalettePanel* panel_;
};

} // namespace

// Builds the widgets top to bottom in one vertical layout. The scroll box and the search panel
// both take the stretch, and only one of them is normally in use.
TPalettePanel::TPalettePanel(TPaletteHost& form, QWidget* parent) : QWidget(parent), form_(form)
{
    setObjectName("P_Bibo");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);

    BiboButton = new QToolButton(this);
    BiboButton->setObjectName("BiboButton");
    BiboButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BiboButton->setPopupMode(QToolButton::InstantPopup);
    BiboButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    PopupBibo = new QMenu(BiboButton);
    PopupBibo->setObjectName("PopupBibo");
    BiboButton->setMenu(PopupBibo);
    lay->addWidget(BiboButton);

    MakroPathEdit = new QLineEdit(this);
    MakroPathEdit->setObjectName("MakroPathEdit");
    MakroPathEdit->hide();
    QObject::connect(MakroPathEdit, &QLineEdit::textEdited, this, [this] { MakroPathEditChange(); });
    lay->addWidget(MakroPathEdit);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    lay->addWidget(ProgressBar1);

    SB_Bibliothek = new QScrollArea(this);
    SB_Bibliothek->setObjectName("SB_Bibliothek");
    SB_Bibliothek->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB_Bibliothek->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // After setWidget the scroll area owns the TBibo.
    Bibo = new TBibo;
    SB_Bibliothek->setWidget(Bibo);
    // Without this the palette keeps its own width and no horizontal scroll bar is offered to
    // reach its right part.
    SB_Bibliothek->viewport()->installEventFilter(new TWidthFollower(SB_Bibliothek->viewport(), Bibo));
    lay->addWidget(SB_Bibliothek, 1);
    // One filter on both the TBibo and the viewport, so the wheel also works over viewport space
    // below the parts.
    auto* wheel = new TWheelSteps(this);
    Bibo->installEventFilter(wheel);
    SB_Bibliothek->viewport()->installEventFilter(wheel);

    SearchPanel = new QWidget(this);
    SearchPanel->setObjectName("SearchPanel");
    auto* sl = new QVBoxLayout(SearchPanel);
    sl->setContentsMargins(0, 0, 0, 0);
    SearchEdit = new QLineEdit(SearchPanel);
    SearchEdit->setObjectName("SearchEdit");
    SearchEdit->setClearButtonEnabled(true);
    sl->addWidget(SearchEdit);
    SearchResultListbox = new QListWidget(SearchPanel);
    SearchResultListbox->setObjectName("SearchResultListbox");
    // Results stay in alphabetical order whatever order SearchCaptions returns them in.
    SearchResultListbox->setSortingEnabled(true);
    SearchResultListbox->setContextMenuPolicy(Qt::CustomContextMenu);
    sl->addWidget(SearchResultListbox);
    SearchPanel->hide();
    lay->addWidget(SearchPanel, 1);
    SearchPopup = new QMenu(SearchResultListbox);
    SearchPopup->setObjectName("SearchPopup");
    SearchAdd = SearchPopup->addAction(QString());
    SearchAdd->setObjectName("SearchAdd");
    QObject::connect(SearchAdd, &QAction::triggered, this, [this] { SearchAddClick(); });
    // Adding is offered only while the list has a current item. SearchAddClick checks it again.
    QObject::connect(SearchPopup, &QMenu::aboutToShow, this,
                     [this] { SearchAdd->setEnabled(SearchResultListbox->currentItem() != nullptr); });
    QObject::connect(SearchResultListbox, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& p) { SearchPopup->popup(SearchResultListbox->viewport()->mapToGlobal(p)); });
    QObject::connect(SearchEdit, &QLineEdit::textChanged, this, [this] { SearchEditChange(); });
    // A double click on a result arms the watcher, and the following mouse release adds the part.
    auto* release = new TReleaseWatch(this, [this] { SearchAddClick(); });
    SearchResultListbox->viewport()->installEventFilter(release);
    QObject::connect(SearchResultListbox, &QListWidget::itemDoubleClicked, this, [release] { release->Waiting = true; });

    auto* foot = new QHBoxLayout;
    foot->setSpacing(1);
    auto footButton = [this, foot](const char* name, const char* picture) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(ToolPicture(picture));
        b->setAutoRaise(true);
        foot->addWidget(b);
        return b;
    };
    CB_NurText = footButton("CB_NurText", "TEXTONLY");
    CB_NurText->setCheckable(true);
    QObject::connect(CB_NurText, &QToolButton::toggled, this, [this](bool on) { SetTextOnly(on); });
    SearchBtn = footButton("SearchBtn", "SEARCH");
    QObject::connect(SearchBtn, &QToolButton::clicked, this, [this] { SearchBtnClick(); });
    foot->addStretch(1);
    SB_BiboMinus = footButton("SB_BiboMinus", "PREV");
    QObject::connect(SB_BiboMinus, &QToolButton::clicked, this, [this] { SB_BiboMinusClick(); });
    SB_BiboPlus = footButton("SB_BiboPlus", "NEXT");
    QObject::connect(SB_BiboPlus, &QToolButton::clicked, this, [this] { SB_BiboPlusClick(); });
    lay->addLayout(foot);

    // The TBibo reports picks and drags through these callbacks. A drag moves the hanging part
    // over the editor view in that view's viewport coordinates.
    Bibo->OnPartPicked = [this](TBibo&) { partPicked(); };
    Bibo->OnMacroPicked = [this](TBibo&) { macroPartPicked(); };
    Bibo->OnDragMove = [this](TBibo&, QPoint global) {
        if (TSheetView* v = form_.EditorView())
            v->FollowMouse(v->viewport()->mapFromGlobal(global));
    };
    Bibo->OnDragEnd = [this](TBibo&, QPoint global) {
        TSheetView* v = form_.EditorView();
        if (!v)
            return;
        // Released over the sheet: placed there. Elsewhere the part keeps
        // hanging at the mouse until a click on the sheet places it.
        const QPoint at = v->viewport()->mapFromGlobal(global);
        if (v->viewport()->rect().contains(at))
            v->Drop(Qt::LeftButton);
    };
    // The category menu also opens by right click on the palette. PopupBiboPopup then decides
    // whether to offer deleting a macro.
    Bibo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(Bibo, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& p) { PopupBibo->popup(Bibo->mapToGlobal(p)); });
    QObject::connect(PopupBibo, &QMenu::aboutToShow, this, [this] { PopupBiboPopup(); });
    setMinimumWidth(150);
}

TPalettePanel::~TPalettePanel() = default;

// ---- categories ----

void TPalettePanel::BuildPaletteCategories()
{
    // Cleared first, so a rebuild, for example after a language change, does not add the groups
    // twice.
    PopupBibo->clear();
    const int lang = UiLanguage();
    const QIcon item = ToolPicture("BIBO");
    const auto& groups = PaletteMenuGroups();
    for (int g = 0; g < kPaletteGroupCount; ++g) {
        // GroupMenus holds one submenu per group, kPaletteGroupCount in all.
        GroupMenus[g] = PopupBibo->addMenu(ToolPicture(kGroupGlyphs[g]),
                                           QString::fromStdString(PaletteGroupCaption(g, lang)));
        GroupMenus[g]->setObjectName(QString("Group%1").arg(g));
        for (int index : groups[size_t(g)]) {
            if (index < 0) {
                GroupMenus[g]->addSeparator();
                continue;
            }
            QAction* a = GroupMenus[g]->addAction(item, QString::fromStdString(PaletteCategoryCaption(index, lang)));
            // The category index travels with the action, so an action can be matched back to its
            // record.
            a->setData(index);
            // The index is captured by value, so each item selects its own category.
            QObject::connect(a, &QAction::triggered, this, [this, index] { SelectPaletteCategory(index); });
        }
    }
    PopupBibo->addSeparator();
    // Makros and Del1 are recreated on every rebuild. Their texts are set by TranslateTexts below.
    Makros = PopupBibo->addAction(ToolPicture("MAKRO"), QString());
    Makros->setObjectName("Makros");
    QObject::connect(Makros, &QAction::triggered, this, [this] { MakroClick(); });
    PopupBibo->addSeparator();
    Del1 = PopupBibo->addAction(QString());
    Del1->setObjectName("Del1");
    // Hidden until PopupBiboPopup finds a picked macro.
    Del1->setVisible(false);
    QObject::connect(Del1, &QAction::triggered, this, [this] { Del1Click(); });
    TranslateTexts();
}

void TPalettePanel::TranslateTexts()
{
    // Makros is null until BuildPaletteCategories has run, so this can be called before the menu
    // exists.
    if (Makros)
        Makros->setText(ByLanguage("Makros", "Macros", "Macros"));
    auto tip = [](QWidget* w, const char* de, const char* en, const char* fr) {
        w->setToolTip(ByLanguage(de, en, fr));
        // The same text is kept in the "vkHint" property as well as the tooltip.
        w->setProperty("vkHint", QString(ByLanguage(de, en, fr)));
    };
    tip(CB_NurText, "Nur Text", "Text only", "Texte seul");
    tip(SearchBtn, "Schnell finden...", "Quick find...", "Trouvaille rapide...");
    tip(SB_BiboPlus, "Nächste Seite", "Next page", "Page suivante");
    tip(SB_BiboMinus, "Vorherige Seite", "Previous page", "Page précédente");
    SearchAdd->setText(ByLanguage("Zum Projekt hinzufügen", "Add to project", "Ajoutez au projet"));
}

void TPalettePanel::setButtonGlyph(int group)
{
    // Any group outside 0..4, such as -1 for the macro palette, gets the macro picture.
    BiboButton->setIcon(ToolPicture(group >= 0 && group < kPaletteGroupCount ? kGroupGlyphs[group] : "MAKRO"));
}

void TPalettePanel::loadLibrary(const std::string& file)
{
    const std::string folder = form_.PaletteLibraryFolder();
    // An empty result means the file was not found in the folder under any letter case.
    const std::string found = FindFileNoCase(folder, file);
    try {
        // A missing library shows an empty palette.
        Bibo->LoadLibrary(found.empty() ? folder + file : found);
    } catch (const std::exception& e) {
        // Errors are reported only for a file that exists. A missing file fails silently and
        // leaves the palette empty.
        if (!found.empty())
            MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
    }
}

void TPalettePanel::SelectPaletteCategory(int index)
{
    // Out-of-range indexes, including -1, fall back to kStartCategory (16).
    if (index < 0 || index >= kPaletteCategoryCount)
        index = kStartCategory;
    MakroPathEdit->hide();
    const TPaletteCategoryRow& row = PaletteCategoryRow(index);
    BiboButton->setText(QString::fromStdString(PaletteCategoryCaption(index, UiLanguage())));
    setButtonGlyph(row.Group);
    shown_ = index;
    // Cleared so that macroPartPicked and Del1Click find no macro file for the parts of a library
    // category.
    macroFiles_.clear();
    loadLibrary(row.File);
    // Each newly shown category starts scrolled to the top.
    SB_Bibliothek->verticalScrollBar()->setValue(0);
}

void TPalettePanel::SB_BiboPlusClick()
{
    // From the macro palette shown_ is -1, and StepPaletteCategory decides where stepping goes
    // from there.
    SelectPaletteCategory(StepPaletteCategory(shown_, true));
}

void TPalettePanel::SB_BiboMinusClick()
{
    SelectPaletteCategory(StepPaletteCategory(shown_, false));
}

void TPalettePanel::SetTextOnly(bool on)
{
    // Called with a state the button does not show yet: setting the button emits toggled, which
    // calls back here with matching state and does the work. The first call then stops, so the
    // work runs once.
    if (CB_NurText->isChecked() != on) {
        CB_NurText->setChecked(on);   // comes back here through the toggle
        return;
    }
    // The host is told first, then the palette is laid out again with text instead of pictures or
    // back.
    form_.SetTextOnly(on);
    Bibo->TextMode = on;
    Bibo->ArrangeParts();
    Bibo->update();
}

bool TPalettePanel::TextOnly() const { return Bibo->TextMode; }

void TPalettePanel::SetEditingEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Bibo, SB_Bibliothek, BiboButton, CB_NurText, SearchBtn,
                                                      SB_BiboPlus, SB_BiboMinus, MakroPathEdit, SearchPanel})
        w->setEnabled(on);
    Bibo->update();
}

// ---- picking ----

void TPalettePanel::partPicked()
{
    // Without a current sheet a pick does nothing.
    TPlatine* sheet = form_.CurrentSheet();
    if (!sheet)
        return;
    PastePickedPart(*Bibo, *sheet);
    if (form_.CurrentDesign())
        form_.CurrentDesign()->BringSelectionToFront();
    form_.PartPlaced();
}

// Expects a current sheet, which the caller has already checked. Only the new object is left
// selected, then the host makes the selection hang at the mouse.
void TPalettePanel::placeAtMouse(TBauteil& object)
{
    TPlatine* sheet = form_.CurrentSheet();
    sheet->SelectAll(false);
    sheet->SelectObject(&object, true);
    form_.HangSelectionAtMouse();
}

void TPalettePanel::macroPartPicked()
{
    TPlatine* sheet = form_.CurrentSheet();
    // A macro pick is ignored while the sheet is in place mode, where a part already hangs at the
    // mouse.
    if (!sheet || sheet->ToolMode == TSheetView::tmPlace)
        return;
    // Relies on Parts[i] having been made from macroFiles_[i], as MakroClick loads them in the
    // same order. The matching file is imported into the project.
    for (size_t i = 0; i < Bibo->Parts.size() && i < macroFiles_.size(); ++i)
        if (Bibo->Parts[i].get() == Bibo->PickedMacro) {
            form_.ImportMacroFile(macroFiles_[i], true);
            return;
        }
}

// ---- macro palette ----

void TPalettePanel::MakroClick()
{
    // Falls back to the program folder, or to a MAKROS subfolder of it found under any letter
    // case.
    std::string folder = form_.MacroFolderPath();
    if (folder.empty() || !DirectoryExists(folder)) {
        folder = ProgramFolder();
        const std::string makros = FindFileNoCase(ProgramFolder(), "MAKROS");
        if (!makros.empty() && DirectoryExists(makros))
            folder = makros;
    }
    // The trailing delimiter lets file names be appended directly when the paths are built below.
    folder = IncludeTrailingPathDelimiter(folder);
    form_.SetMacroFolder(folder);
    MakroPathEdit->setText(QString::fromStdString(folder));
    BiboButton->setText(ByLanguage("Makros", "Macros", "Macros"));
    setButtonGlyph(-1);
    // shown_ of -1 tells the plus and minus buttons that no library category is shown.
    shown_ = -1;

    QDir dir(QString::fromStdString(folder));
    dir.setNameFilters({"*.mak"});
    dir.setFilter(QDir::Files);   // without CaseSensitive: ".MAK" and ".mak" alike
    // Sorted by name without regard to case, which gives the order of the macro parts in the
    // palette.
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QStringList files = dir.entryList();

    // The palette is hidden while reading and the progress bar shows in its place.
    SB_Bibliothek->hide();
    ProgressBar1->setValue(0);
    ProgressBar1->show();

    // The macros are read onto a sheet of their own, which goes when the
    // palette has them: the palette keeps the macro parts without contents.
    macroFiles_.clear();
    std::vector<std::string> imported;
    {
        // temp lives until the end of this block. By then the palette has loaded its own copies of
        // the macros.
        TPlatine temp;
        temp.ParentSheet = &form_.RootSheet();
        form_.AttachToPanel(temp);
        std::vector<TMakro*> macros;
        for (int i = 0; i < files.size(); ++i) {
            const std::string path = folder + files[i].toStdString();
            TMakro* m = form_.ReadMacroFile(path, temp);
            // A file that cannot be read was named in a message; the others still come.
            if (m) {
                if (m->Design) {
                    // A macro's design is unselected in the root design and hidden while reading.
                    // The root design is shown again after the block.
                    if (form_.RootDesign())
                        form_.RootDesign()->UnselectElement(m->Design);
                    m->Design->hide();
                }
                m->ReadHook = nullptr;
                m->WriteHook = nullptr;
                macros.push_back(m);
                imported.push_back(path);
            }
            // Percent of files read. With 4 files the bar shows 25, 50, 75 and 100.
            ProgressBar1->setValue(int(std::nearbyint((i + 1) * 100.0 / files.size())));
        }

        // The library is written in memory as the project header, the number of macros, and then
        // each macro's class name followed by its data.
        TStream s(true);
        TWriter w(s);
        WriteProjectHeader(w);
        w.WriteInteger(int32_t(macros.size()));
        for (TMakro* m : macros) {
            w.WriteString(m->ClassName());
            m->SaveToStream(w);
        }
        // A private file per program run, never a fixed name in a shared folder.
        QTemporaryFile lib(QDir::tempPath() + "/velmarok-macros-XXXXXX.bib");
        bool loaded = false;
        if (lib.open()) {
            const QString name = lib.fileName();
            lib.close();
            try {
                s.saveToFile(name.toStdString());
                Bibo->LoadLibrary(name.toStdString());
                loaded = true;
            } catch (const std::exception& e) {
                MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
            }
        }
        // When saving or loading fails, an empty library replaces the previous palette contents
        // instead of leaving them shown.
        if (!loaded) {
            TStream empty;
            Bibo->LoadLibraryStream(empty);
        }
        // imported[i] and macros[i] are parallel. Each palette part is named after its file's base
        // name, so "x.mak" gives "x", and takes the pin count and pin names of the macro read from
        // that file.
        for (size_t i = 0; i < Bibo->Parts.size() && i < macros.size(); ++i) {
            auto* part = dynamic_cast<TMakro*>(Bibo->Parts[i].get());
            if (!part)
                continue;
            part->SetName(QFileInfo(QString::fromStdString(imported[i])).completeBaseName().toStdString());
            part->SetPinCount(macros[i]->PinCount);
            for (int32_t n = 1; n <= macros[i]->PinCount; ++n)
                if (TBauteilPin* p = macros[i]->MacroPin(n))
                    part->SetPinName(n, p->Name);
        }
        // File names are kept only when the library loaded, so picks on an empty palette match no
        // file.
        if (loaded)
            macroFiles_ = imported;
        Bibo->ArrangeParts();
    }
    if (form_.RootDesign())
        form_.RootDesign()->show();
    MakroPathEdit->setToolTip(QString::fromStdString(folder));
    MakroPathEdit->show();
    ProgressBar1->hide();
    SB_Bibliothek->show();
    SB_Bibliothek->verticalScrollBar()->setValue(0);
    Bibo->update();
}

void TPalettePanel::MakroPathEditChange()
{
    const std::string text = MakroPathEdit->text().toStdString();
    // Edits are ignored while the edit is hidden, empty or not an existing folder. Each keystroke
    // that forms an existing folder reloads the macro palette.
    if (!MakroPathEdit->isVisible() || text.empty() || !DirectoryExists(text))
        return;
    form_.SetMacroFolder(text);
    MakroPathEdit->setToolTip(MakroPathEdit->text());
    MakroClick();
}

void TPalettePanel::PopupBiboPopup()
{
    // The macro that was picked when the menu opened is remembered for Del1Click.
    macroToDelete_ = nullptr;
    macroToDeleteName_.clear();
    if (Bibo->PickedMacro) {
        macroToDelete_ = Bibo->PickedMacro;
        macroToDeleteName_ = macroToDelete_->GetDefaultName();
        Del1->setText(QString(ByLanguage("Makro löschen: ", "Delete macro: ", "Effacer macro: ")) +
                      QString::fromStdString(macroToDeleteName_));
        Del1->setVisible(true);
        // Clearing the pick means a later menu opening without a new pick does not offer deletion
        // again.
        Bibo->PickedMacro = nullptr;
    } else {
        Del1->setVisible(false);
    }
}

void TPalettePanel::Del1Click()
{
    // The remembered part is searched by pointer. If the palette has been reloaded since, it is no
    // longer found and index stays -1.
    int index = -1;
    for (size_t i = 0; i < Bibo->Parts.size(); ++i)
        if (Bibo->Parts[i].get() == macroToDelete_)
            index = int(i);
    macroToDelete_ = nullptr;
    // Also stops when the part has no macro file, for example because a library category is shown
    // and macroFiles_ is empty.
    if (index < 0 || size_t(index) >= macroFiles_.size())
        return;
    const std::string name = ExtractFileName(macroToDeleteName_);
    const std::string q = "\"" + name + "\"";
    const std::string text = ByLanguage(("Möchten Sie das Makro " + q + " wirklich löschen?").c_str(),
                                        ("OK to delete macro " + q + " ?").c_str(),
                                        ("OK pour effacer la macro " + q + " ?").c_str());
    const std::string caption = ByLanguage("Makro löschen", "Delete macro", "Effacer macro");
    if (MessageBox(text, caption, MB_OKCANCEL, MB_ICONQUESTION) != IDOK)
        return;
    const std::string file = macroFiles_[size_t(index)];
    // When removing fails a message names the file. The palette is rebuilt in either case.
    if (!QFile::remove(QString::fromStdString(file)))
        MessageBox(ByLanguage("Die Datei konnte nicht gelöscht werden: ", "The file could not be deleted: ",
                              "Le fichier n\u00B4a pas pu être effacé: ") + file,
                   caption, MB_OK, MB_ICONERROR);
    // Reloading drops the deleted macro from the palette and from macroFiles_.
    MakroClick();
}

// ---- quick search ----

void TPalettePanel::BuildSearchLists()
{
    // Loads every category's library into the hidden TBibo with painting suppressed and collects
    // the captions of its TIOBauteil parts. A caption seen in an earlier library is skipped, so
    // the first class with that caption wins.
    captions_.clear();
    classes_.clear();
    Bibo->hide();
    Bibo->PaintingSuppressed = true;
    for (int i = 0; i < kPaletteCategoryCount; ++i) {
        const std::string found = FindFileNoCase(form_.PaletteLibraryFolder(), PaletteCategoryRow(i).File);
        if (found.empty())
            continue;
        try {
            Bibo->LoadLibrary(found);
        } catch (const std::exception& e) {
            // A library that fails to load is reported only on stderr, and the search lists are
            // still built from the rest.
            std::fprintf(stderr, "%s: %s\n", found.c_str(), e.what());
        }
        for (auto& part : Bibo->Parts) {
            if (!dynamic_cast<TIOBauteil*>(part.get()))
                continue;
            const std::string caption = TBibo::PartCaption(*part);
            if (std::find(captions_.begin(), captions_.end(), caption) != captions_.end())
                continue;
            captions_.push_back(caption);
            auto* hw = dynamic_cast<TBTHardware*>(part.get());
            // captions_ and classes_ stay parallel. A hardware component with an interface stores
            // its interface class name with the hardware prefix, and any other part stores its own
            // class name.
            classes_.push_back(hw && hw->Interface ? kHardwarePrefix + hw->Interface->ClassName()
                                                   : std::string(part->ClassName()));
        }
    }
    Bibo->PaintingSuppressed = false;
    Bibo->show();
    // Refreshes the result list for the current search text.
    SearchEditChange();
}

void TPalettePanel::SearchBtnClick()
{
    // The search button shows or hides the search panel and gives the edit focus when shown.
    SearchPanel->setVisible(!SearchPanel->isVisible());
    if (SearchPanel->isVisible())
        SearchEdit->setFocus();
}

void TPalettePanel::SearchEditChange()
{
    SearchResultListbox->clear();
    for (const std::string& c : SearchCaptions(captions_, SearchEdit->text().toStdString()))
        SearchResultListbox->addItem(QString::fromStdString(c));
    SearchResultListbox->sortItems();
}

bool TPalettePanel::SearchAddClick()
{
    QListWidgetItem* item = SearchResultListbox->currentItem();
    TPlatine* sheet = form_.CurrentSheet();
    // Needs a selected current result, a sheet, and no part already hanging in place mode.
    if (!item || !item->isSelected() || !sheet || sheet->ToolMode == TSheetView::tmPlace)
        return false;
    const std::string caption = item->text().toStdString();
    const auto it = std::find(captions_.begin(), captions_.end(), caption);
    if (it == captions_.end())
        return false;
    // The class is found at the caption's position in the parallel list.
    const std::string cls = classes_[size_t(it - captions_.begin())];
    std::unique_ptr<TBauteil> object;
    try {
        // rfind at position 0 tests whether cls starts with the prefix.
        if (cls.rfind(kHardwarePrefix, 0) == 0) {
            auto hw = MakeObject<TBTHardware>();
            // The prefix is cut off, leaving the interface class name, and a hardware component is
            // built around that interface.
            hw->SetInterface(CreateInterface(cls.substr(std::string(kHardwarePrefix).size())));
            object = std::move(hw);
        } else {
            object = CreateObjectByName(cls);
        }
    } catch (const std::exception& e) {
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
        return false;
    }
    sheet->SelectAll(false);
    // The sheet takes ownership of the new part, which then hangs at the mouse until it is placed.
    TBauteil& added = sheet->AddObject(std::move(object));
    placeAtMouse(added);
    return true;
}

} // namespace vk
