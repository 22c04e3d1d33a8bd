/*
 * Lists the project folder's ".EST" settings files and loads one into the front panels when it is
 * clicked, picked by hotkey or submitted from the web page. Names and Files are parallel lists
 * that only Refill fills, so a list row indexes both. SetIndex only moves the selection, with the
 * list's signals blocked, and never loads. Loading happens only in LoadSelected, which calls the
 * panel settings loader, rereads the folder and selects the same row number again. Retained state
 * and the stored record restore a selection without loading the file it names.
 */
#include "panel/controls/FP_Setliste.h"

#include "panel/base/PanelGlobals.h"
#include "panel/base/PanelSettings.h"
#include "panel/controls/EntryField.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/UiThread.h"

#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QListWidget>

#include <algorithm>

namespace vk {

namespace {

// The list: a click loads, leaving it clears the selection.
class TSetListBox : public QListWidget {
public:
    // The owner is also the Qt parent, so the list is a child widget of the element and is deleted
    // with it.
    explicit TSetListBox(TSetliste* owner) : QListWidget(owner), owner_(owner) {}
    // The element is being freed: the list's last focus change must not reach it.
    void Detach() { owner_ = nullptr; }

protected:
    void focusOutEvent(QFocusEvent* e) override
    {
        QListWidget::focusOutEvent(e);
        // owner_ is null once Detach has run, so a focus change during teardown does not reach an
        // element that is already being destroyed.
        if (owner_)
            owner_->SetIndex(-1);
    }
    // The base handler is not called, so the list's own double-click handling does not run; only
    // the element's DoDblClick does.
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (owner_)
            owner_->DoDblClick();
    }

private:
    TSetliste* owner_;
};

// SelectedName returns a reference, so the empty answer must be an object that outlives the call.
const std::string kEmpty;

} // namespace

TSetliste::TSetliste()
{
    // Default size; the list is fitted inside the frame by resizeEvent.
    resize(96, 128);
    HintergrundFarbe = 0;
    Color = 0;
    List = new TSetListBox(this);
    List->setObjectName("List");
    List->setFrameShape(QFrame::NoFrame);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setFont(QFont(QString::fromStdString(TCanvas::MapFontName("Arial"))));
    // A click that arrives while a load is still running is ignored, so loads never nest.
    QObject::connect(List, &QListWidget::itemClicked, this, [this] {
        if (!loading_)
            LoadSelected();
    });
    // Applies the starting text and background colours to the list's palette.
    ColourList();
    SetHint(ByLanguage("Setliste", "Setlist", "Liste de réglages"));
    // Each of the ten hotkeys goes to HotkeyHandler, whose action numbers are positions in
    // HotkeyActions: 1 "MIN" is the first entry, 2 "MAX" the last, 3 "RST" the default, 4 "INC"
    // the next and 5 "DEC" the previous one.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyHandler(k); };
    }
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= MIN", "= MAX", "= RST", "= INC", "= DEC"});
}

TSetliste::~TSetliste()
{
    // Detach comes first, because the list is a child that is destroyed after this body, and its
    // last focus-out must not call back into this element.
    static_cast<TSetListBox*>(List)->Detach();
    // With signals blocked, an itemClicked emitted during teardown does not reach the lambda that
    // captures this.
    List->blockSignals(true);
}

void TSetliste::ColourList()
{
    QPalette pal = List->palette();
    const QColor t = TColorToQColor(FontColor), b = TColorToQColor(HintergrundFarbe);
    // When both colours are unchanged the palette is left alone, so nothing is set again and no
    // repaint is caused.
    if (pal.color(QPalette::Text) == t && pal.color(QPalette::Base) == b)
        return;
    pal.setColor(QPalette::Text, t);
    pal.setColor(QPalette::Base, b);
    List->setPalette(pal);
}

void TSetliste::SetFontColor(TColor c)
{
    FontColor = c;
    ColourList();
}

void TSetliste::SetHintergrundFarbe(TColor c)
{
    // The base class gets the colour first; the copy kept here is what ColourList and the web
    // select style read.
    TFP_Element::SetHintergrundFarbe(c);
    HintergrundFarbe = c;
    ColourList();
}

void TSetliste::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    const int f = FrameWidth();
    // The list fills the element inside its frame on each side; std::max keeps the size at zero
    // when the frame is wider than half the element, e.g. width 10 with frame 6 gives 10 - 12 =
    // -2, so 0.
    List->setGeometry(f, f, std::max(0, width() - 2 * f), std::max(0, height() - 2 * f));
}

void TSetliste::Refill()
{
    // Both lists are cleared even when there is no project folder, which leaves the list empty.
    Names.clear();
    Files.clear();
    const std::string& folder = Program().ProjectsFolder;
    if (!folder.empty()) {
        // Settings files match without regard to case, as on the system the
        // files come from; sorted, so the list does not depend on the disk.
        const QDir dir(QString::fromStdString(folder));
        QFileInfoList found = dir.entryInfoList(QStringList{"*.EST"}, QDir::Files | QDir::Hidden | QDir::System,
                                                QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& f : found) {
            if (f.suffix().compare("EST", Qt::CaseInsensitive) != 0)
                continue;
            // completeBaseName drops only the last extension, so "Live.v2.EST" is listed as
            // "Live.v2".
            Names.push_back(f.completeBaseName().toStdString());
            Files.push_back(f.absoluteFilePath().toStdString());
        }
    }
    // No selection signals fire while the rows are replaced; a caller that wants a row back calls
    // SetIndex afterwards.
    const QSignalBlocker block(List);
    List->clear();
    for (const std::string& n : Names)
        List->addItem(QString::fromStdString(n));
    List->setCurrentRow(-1);
}

int TSetliste::SelectedIndex() const
{
    const int row = List->currentRow();
    // A row that is current but not selected counts as no selection, and so does a row beyond
    // Names.
    if (row < 0 || row >= Count() || !List->item(row)->isSelected())
        return -1;
    return row;
}

const std::string& TSetliste::SelectedName() const
{
    const int i = SelectedIndex();
    return i < 0 ? kEmpty : Names[size_t(i)];
}

void TSetliste::SetIndex(int i)
{
    const QSignalBlocker block(List);
    // Any index outside 0..Count()-1, such as -1 or Count(), clears both the selection and the
    // current row.
    if (i >= 0 && i < Count()) {
        List->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
    } else {
        List->clearSelection();
        List->setCurrentRow(-1);
    }
}

void TSetliste::LoadSelected()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    // The path is copied because Refill below clears Files before the selection is made again.
    const std::string file = Files[size_t(index)];
    // The flags are raised only around the call to the loader, so the panel window keeps its
    // geometry and list clicks are ignored while the file loads; without a loader nothing is
    // loaded, but the list is still reread.
    if (auto& load = PanelSettingsLoader()) {
        KeepPanelGeometry() = true;
        loading_ = true;
        load(file);
        loading_ = false;
        KeepPanelGeometry() = false;
    }
    // The folder is read again and the same row number is selected; if that row is now past the
    // end, SetIndex leaves nothing selected.
    Refill();
    SetIndex(index);
}

void TSetliste::HotkeyHandler(THotkey& h)
{
    const int index = SelectedIndex();
    switch (h.Action) {
    case 1: SetIndex(0); break;
    case 2: SetIndex(Count() - 1); break;
    case 3: SetIndex(DefaultIndex); break;
    // At the last entry index + 1 equals Count(), so the selection is cleared and LoadSelected
    // loads nothing; with no selection, -1 + 1 selects the first entry.
    case 4: SetIndex(index + 1); break;
    case 5:
        // At the first entry, or with no selection, nothing moves, but the load below still runs
        // and reloads the entry that is selected, if any.
        if (index > 0)
            SetIndex(index - 1);
        break;
    // Action 0 and unknown actions return before LoadSelected, so they load nothing.
    default: return;
    }
    LoadSelected();
}

void TSetliste::ApplyDefaultState()
{
    SetIndex(DefaultIndex);
}

// ---- retained state ----

void TSetliste::SaveState(TIniFile& ini, const std::string& prefix)
{
    // -1 is stored when nothing is selected.
    ini.WriteInteger(prefix + "." + ElementName, "Index", SelectedIndex());
}

bool TSetliste::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    if (checkOnly)
        return ini.ValueExists(section, "Index");
    // Only the upper bound is checked here; a negative value goes to SetIndex, which clears the
    // selection. The restored entry is selected but not loaded.
    const int i = ini.ReadInteger(section, "Index", DefaultIndex);
    if (i < Count())
        SetIndex(i);
    return true;
}

// ---- record ----

void TSetliste::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    w.WriteInteger(int32_t(FontColor));
    w.WriteInteger(DefaultIndex);
}

void TSetliste::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    SetFontColor(TColor(r.ReadInteger()));
    DefaultIndex = r.ReadInteger();
    // The default index is applied to the entries the list holds at this moment.
    SetIndex(DefaultIndex);
    update();
}

// ---- dialog ----

int TSetliste::EditProperties()
{
    // The dialog edits local copies of the colours and the hint, which are applied only when
    // ShowModal returns 1.
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18140);
    TPropScrollbox& box = *dlg.PropScrollbox;
    TColor text = FontColor;
    box.AddColor(Translate("Text"), text);
    TColor back = HintergrundFarbe;
    // The background row is shown only when the element keeps its own opaque background; when it
    // is hidden, back keeps the current colour, so applying it changes nothing.
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), back);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    std::string hint = Hint;
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        SetFontColor(text);
        SetHintergrundFarbe(back);
        SetHint(hint);
    }
    update();
    return result;
}

// ---- web ----

void TSetliste::WebPageSnapshot(TStringList& lines)
{
    // The page is built in the body passed to RunOnThreadOf for this element, since it reads the
    // widgets and the entry list.
    RunOnThreadOf(this, [&] {
        WebTitle(lines);
        lines.push_back("</BR>");
        lines.push_back("<form style=\"display:inline;\" action=\"/Submit\">");
        const std::string name = "Client" + std::to_string(PanelGlobals().WebClientNo) + ".FPL" +
                                 std::to_string(FrontplattenNR) + "." + GetWebName();
        // The select is 1.5 times the list's width, e.g. a list 100 px wide gives 150px.
        lines.push_back("<select style=\"width:" +
                        std::to_string(RoundHalfEven(Extended(List->width()) * 1.5L)) + "px;color:" +
                        ColorToHtml(FontColor) + ";BACKGROUND-COLOR:" + ColorToHtml(HintergrundFarbe) +
                        ";\" name=\"" + HtmlEscape(name) + "\">");
        const int current = SelectedIndex();
        // Option values are entry indexes, which WebSubmit parses back when the form is sent.
        for (int i = 0; i < Count(); ++i)
            lines.push_back("<option value=\"" + std::to_string(i) + "\"" + (i == current ? " selected" : "") + ">" +
                            HtmlEscape(Names[size_t(i)]));
        lines.push_back("</select>");
        lines.push_back("<input type=\"submit\" value=\"" + HtmlEscape(Translate("Absenden")) + "\">");
        lines.push_back("</form>");
    });
}

void TSetliste::WebBody(TStringList& lines)
{
    WebExtras(lines);
}

void TSetliste::WebExtras(TStringList& lines)
{
    RunOnThreadOf(this, [&] {
        WebSnapshotMapOpen(lines);
        // One area, code 1, covers the whole element and carries the hint text.
        lines.push_back(WebAreaRect(1, {0, 0, width(), height()}, Hint));
        lines.push_back("</map>");
    });
}

void TSetliste::WebSubmit(const std::string& value)
{
    int i = 0;
    // Text that is not a whole number is rejected before any call to RunOnThreadOf.
    if (!ParseWholeNumber(value, i))
        return;
    RunOnThreadOf(this, [this, i] {
        // The range is checked inside the queued body, against the list as it stands when the body
        // runs.
        if (i < 0 || i >= Count())
            return;
        SetIndex(i);
        LoadSelected();
    });
}

} // namespace vk
