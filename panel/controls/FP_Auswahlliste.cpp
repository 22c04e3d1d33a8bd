/*
 * Provides a drop-down selection element built on a child QComboBox that fills the element inside
 * its frame and whose height is fixed by the combo's size hint. The combo's index is mirrored into
 * SelectedIndex through SyncIndex, both on its change signal and explicitly after SetIndex and
 * SetItems. Ten hotkeys step or reset the selection, the index is kept in an ini section between
 * runs, and the record stores the items, colours and default index. A web page shows a select form
 * whose submitted value is parsed as an index and applied on the element's thread.
 */
#include "panel/controls/FP_Auswahlliste.h"

#include "panel/controls/EntryField.h"
#include "panel/base/PanelGlobals.h"
#include "core/Hotkey.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/UiThread.h"

#include <QComboBox>
#include <QMouseEvent>


namespace vk {

namespace {

class TListCombo : public QComboBox {
public:
    explicit TListCombo(TFP_Element* owner) : QComboBox(owner), owner_(owner) {}

protected:
    // Double clicks reach the element instead of the combo.
    void mouseDoubleClickEvent(QMouseEvent*) override { owner_->DoDblClick(); }

private:
    TFP_Element* owner_;
};

} // namespace

TAuswahlliste::TAuswahlliste()
{
    resize(96, 21);
    HintergrundFarbe = 0;
    Color = 0;
    List = new TListCombo(this);
    List->setObjectName("List");
    List->setEditable(false);
    QFont f(QString::fromStdString(TCanvas::MapFontName("Arial")));
    List->setFont(f);
    // Every change of the current index, whether from the user or from code, updates
    // SelectedIndex.
    QObject::connect(List, &QComboBox::currentIndexChanged, this, [this] { SyncIndex(); });
    ColourList(ZeichenFarbe, HintergrundFarbe);
    SetHint(ByLanguage("Auswahlliste", "Selection", "Sélection"));
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyHandler(k); };
    }
    // Hotkey actions 1 to 5 are handled in HotkeyHandler: first item, last item, default, next and
    // previous.
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= MIN", "= MAX", "= RST", "= INC", "= DEC"});
    FitHeight();
}

TAuswahlliste::~TAuswahlliste()
{
    // Blocked signals keep index changes during destruction from reaching SyncIndex.
    OnItemsEdited = nullptr;
    List->blockSignals(true);
}

void TAuswahlliste::ColourList(TColor text, TColor back)
{
    QPalette pal = List->palette();
    const QColor t = TColorToQColor(text), b = TColorToQColor(back);
    // The palette is left alone when the text and background colours already match.
    if (pal.color(QPalette::ButtonText) == t && pal.color(QPalette::Button) == b && pal.color(QPalette::Base) == b)
        return;
    for (auto role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        pal.setColor(role, t);
    for (auto role : {QPalette::Button, QPalette::Base, QPalette::Window})
        pal.setColor(role, b);
    List->setPalette(pal);
}

void TAuswahlliste::SetZeichenFarbe(TColor c)
{
    ZeichenFarbe = c;
    ColourList(ZeichenFarbe, HintergrundFarbe);
    update();
}

void TAuswahlliste::SetHintergrundFarbe(TColor c)
{
    ColourList(ZeichenFarbe, c);
    TFP_Element::SetHintergrundFarbe(c);
}

void TAuswahlliste::FitHeight()
{
    // The height is twice the frame plus the combo's preferred height, so only the width can be
    // chosen freely.
    const int h = 2 * FrameWidth() + List->sizeHint().height();
    if (height() != h)
        resize(width(), h);
}

void TAuswahlliste::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    const int f = FrameWidth();
    List->setGeometry(f, f, std::max(0, width() - 2 * f), std::max(0, height() - 2 * f));
    // When FitHeight resizes, a second resize event follows, and because the height then matches
    // the cycle stops there.
    FitHeight();
}

void TAuswahlliste::Paint(TCanvas& canvas)
{
    // The sizes are checked again before painting in case the font changed the combo's size hint.
    List->setMaxVisibleItems(16);
    FitHeight();
    TFP_Element::Paint(canvas);
}

int TAuswahlliste::ItemIndex() const
{
    return List->currentIndex();
}

int TAuswahlliste::Count() const
{
    return List->count();
}

std::string TAuswahlliste::CurrentText() const
{
    // An empty text is returned when nothing is selected.
    return List->currentIndex() < 0 ? std::string() : List->currentText().toStdString();
}

TStringList TAuswahlliste::Items() const
{
    TStringList v;
    for (int i = 0; i < List->count(); ++i)
        v.push_back(List->itemText(i).toStdString());
    return v;
}

void TAuswahlliste::SetItems(const TStringList& items)
{
    // The old index survives only when it still fits: index 5 with three new items gives -1, no
    // selection.
    const int keep = List->currentIndex();
    // No change signal is sent while the items are replaced, so SelectedIndex is left stale until
    // SyncIndex runs.
    const QSignalBlocker block(List);
    List->clear();
    for (const std::string& s : items)
        List->addItem(QString::fromStdString(s));
    List->setCurrentIndex(keep >= 0 && keep < List->count() ? keep : -1);
}

void TAuswahlliste::SyncIndex()
{
    SelectedIndex = List->currentIndex();
}

void TAuswahlliste::SetIndex(int i)
{
    // An index outside the items selects nothing.
    List->setCurrentIndex(i >= 0 && i < List->count() ? i : -1);
    // Explicit, so SelectedIndex is right even when signals are blocked.
    SyncIndex();
}

void TAuswahlliste::HotkeyHandler(THotkey& h)
{
    const int index = List->currentIndex();
    switch (h.Action) {
    case 1: SetIndex(0); break;
    // On an empty list this asks for index -1, which selects nothing.
    case 2: SetIndex(List->count() - 1); break;
    case 3: SetIndex(DefaultIndex); break;
    case 4: SetIndex(index + 1); break;
    case 5:
        // Stepping down stops at the first item.
        if (index > 0)
            SetIndex(index - 1);
        break;
    default: break;
    }
    SyncIndex();
}

void TAuswahlliste::ApplyDefaultState()
{
    SetIndex(DefaultIndex);
}

// ---- retained state ----

void TAuswahlliste::SaveState(TIniFile& ini, const std::string& prefix)
{
    // The section is the prefix, a dot and the element name, and no selection is stored as -1.
    ini.WriteInteger(prefix + "." + ElementName, "Value", List->currentIndex());
}

bool TAuswahlliste::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    // With checkOnly only the presence of the stored value is reported, and nothing changes.
    if (checkOnly)
        return ini.ValueExists(section, "Value");
    // DefaultIndex is used when nothing is stored, and a stored index outside the items selects
    // nothing.
    SetIndex(ini.ReadInteger(section, "Value", DefaultIndex));
    return true;
}

// ---- record ----

void TAuswahlliste::WriteData(TWriter& w) const
{
    // ReadData reads these fields back in exactly this order.
    TFP_Element::WriteData(w);
    const TStringList items = Items();
    w.WriteInteger(int32_t(items.size()));
    for (const std::string& s : items)
        w.WriteString(s);
    WriteRaw32(w, ZeichenFarbe);
    WriteRaw32(w, HintergrundFarbe);
    w.WriteInteger(DefaultIndex);
}

void TAuswahlliste::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const size_t at = r.stream().position();
    const int32_t n = r.ReadInteger();
    // Each entry takes at least two bytes: a damaged count fails here.
    if (n < 0 || size_t(n) * 2 > r.stream().remaining())
        r.fail("entry count " + std::to_string(n) + " out of range", at);
    TStringList items;
    for (int32_t i = 0; i < n; ++i)
        items.push_back(r.ReadString());
    SetItems(items);
    // The background read next is applied by ColourList, since SetZeichenFarbe still uses the old
    // one.
    SetZeichenFarbe(ReadRaw32(r));
    HintergrundFarbe = ReadRaw32(r);
    ColourList(ZeichenFarbe, HintergrundFarbe);
    DefaultIndex = r.ReadInteger();
    // After a read the selection is the default index.
    SetIndex(DefaultIndex);
    update();
}

// ---- dialog ----

int TAuswahlliste::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18125);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddColor(Translate("Farbe"), ZeichenFarbe);
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), HintergrundFarbe);
    // The default index can be set from 0 to 15.
    box.AddSpin(Translate("Vorgabe"), DefaultIndex, 0, 15, 64);
    box.AddCaption(Translate("Text"));
    // Items are edited in a copy and applied only when the dialog returns 1.
    TStringList items = Items();
    box.AddMemo(Translate("Text"), items, 250, 150);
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
        SetItems(items);
        SyncIndex();
        SetHint(hint);
        ColourList(ZeichenFarbe, HintergrundFarbe);
    }
    // This and the OnItemsEdited notice run whatever the dialog returned.
    SetZeichenFarbe(ZeichenFarbe);
    if (OnItemsEdited)
        OnItemsEdited();
    return result;
}

// ---- web ----

void TAuswahlliste::WebPageSnapshot(TStringList& lines)
{
    RunOnThreadOf(this, [&] {
        WebTitle(lines);
        lines.push_back("</BR>");
        lines.push_back("<form style=\"display:inline;\" action=\"/Submit\"> ");
        // This is the same name that FormFieldName in the entry elements builds.
        const std::string name = "Client" + std::to_string(PanelGlobals().WebClientNo) + ".FPL" +
                                 std::to_string(FrontplattenNR) + "." + GetWebName();
        lines.push_back("<select style=\"width:" + std::to_string(List->width()) + "px;color:" +
                        ColorToHtml(ZeichenFarbe) + ";BACKGROUND-COLOR:" + ColorToHtml(HintergrundFarbe) +
                        "; \" name=\"" + HtmlEscape(name) + "\" Value=\"" + HtmlEscape(CurrentText()) + "\">");
        const int current = List->currentIndex();
        // Option values are indexes, so a submission sends back the chosen index.
        for (int i = 0; i < List->count(); ++i)
            lines.push_back("<option value=\"" + std::to_string(i) + "\"" + (i == current ? "selected" : "") + ">" +
                            HtmlEscape(List->itemText(i).toStdString()));
        lines.push_back("</select>");
        lines.push_back("<input type=\"submit\" value=\"" + HtmlEscape(Translate("Absenden")) + "\">");
        lines.push_back("</form>");
    });
}

void TAuswahlliste::WebBody(TStringList& lines)
{
    WebExtras(lines);
}

void TAuswahlliste::WebExtras(TStringList& lines)
{
    RunOnThreadOf(this, [&] {
        WebSnapshotMapOpen(lines);
        lines.push_back(WebAreaRect(1, {0, 0, width(), height()}, Hint));
        lines.push_back("</map>");
    });
}

void TAuswahlliste::WebSubmit(const std::string& value)
{
    int i = 0;
    // Only a whole number counts, possibly "$" hexadecimal; anything else is ignored.
    if (!ParseWholeNumber(value, i))
        return;
    // i is captured by value, and an index outside the items clears the selection.
    RunOnThreadOf(this, [this, i] { SetIndex(i); });
}

} // namespace vk
