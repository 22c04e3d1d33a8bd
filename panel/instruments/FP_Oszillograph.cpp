/*
 * Lets a panel element host a docked oscilloscope window and drive it from the property page,
 * hotkeys, panel state files and a web form. DockWindow reparents the window into the element, and
 * alignWindow keeps it inside the frame on every resize. Hotkeys, web actions and web submits all
 * reach the window through WindowRef, which may be null, so each entry point checks it first.
 * Combo changes go through pick, which sets the index and then calls the window's matching change
 * handler, so every route behaves like a user selection. Web reads and writes of window state run
 * inside RunOnThreadOf.
 */
#include "panel/instruments/FP_Oszillograph.h"

#include "panel/base/PanelGlobals.h"
#include "core/ui/Default_Dlg.h"
#include "core/Hotkey.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "panel/instruments/Oszillograph.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/UiThread.h"

#include <QComboBox>
#include <QToolButton>

#include <cstdlib>

namespace vk {

namespace {

// A hotkey's action code is its position in this list. Codes 1 to 9 are handled on key down and
// code 10 on key up; 0 does nothing.
const char* const kActions[] = {" ---", "= A+", "= A-", "= B+", "= B-", "= T+",
                                "= T-", "= TGS", "= TGD", "= TRG", "= PRT"};

TStringList comboItems(const QComboBox* c)
{
    TStringList items;
    for (int i = 0; i < c->count(); ++i)
        items.push_back(c->itemText(i).toStdString());
    return items;
}

// A list entry as if the user had picked it: selection, then the list's
// change handler.
void pick(QComboBox* c, int i, const std::function<void()>& changed)
{
    // An index outside the list clears the selection to -1 rather than failing. The change handler
    // still runs afterwards.
    c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1);
    changed();
}

} // namespace

TFP_Scope::TFP_Scope(QWidget* parent) : TFP_Element(parent)
{
    BevelOuter = bvLowered;
    BevelWidth = 1;
    SetHint(ByLanguage("2-Kanal-Scope", "2-Channel-Scope", "Oscilloscope\r2 canaux"));
    HotkeyActions = std::make_unique<TStringList>(std::begin(kActions), std::end(kActions));
    // Each of the ten hotkeys passes its chosen action code to the shared handlers.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyDownHandler(k.Action); };
        h.OnKeyUp = [this](THotkey& k) { HotkeyUpHandler(k.Action); };
    }
    resize(320, 192);
}

TFP_Scope::~TFP_Scope() = default;

TOscillograph* TFP_Scope::Window() const
{
    return WindowRef;
}

void TFP_Scope::DockWindow(TOscillograph* w)
{
    WindowRef = w;
    if (!w)
        return;
    w->setParent(this);
    // Double-clicks on the display reach the element's own double-click handling.
    w->PB_Display->OnDoubleClick = [this] { DoDblClick(); };
    alignWindow();
    w->show();
    w->raise();
}

void TFP_Scope::alignWindow()
{
    if (!WindowRef)
        return;
    const int f = FrameWidth();
    // The window fills the area inside the frame, with at least 1 pixel each way. For example, a
    // 320×192 element with a frame width of 2 gives a window at (2,2) of 316×188.
    WindowRef->setGeometry(f, f, std::max(width() - 2 * f, 1), std::max(height() - 2 * f, 1));
}

void TFP_Scope::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    alignWindow();
}

// ---- record ----

void TFP_Scope::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    // The size is written after the base record, and ReadData must read it back in the same order.
    WriteRaw16(w, width());
    WriteRaw16(w, height());
}

void TFP_Scope::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    // A stored -3 is resized to 1 and 9000 to 8000 by the clamp below.
    const int16_t wd = ReadRaw16(r);
    const int16_t ht = ReadRaw16(r);
    // A damaged size must not make the element vanish or explode.
    resize(std::clamp<int>(wd, 1, 8000), std::clamp<int>(ht, 1, 8000));
}

// ---- property page ----

int TFP_Scope::EditProperties()
{
    // Without a docked window, the colour combo starts at 0.
    int style = WindowRef ? int(WindowRef->GetFarbStil()) : 0;
    std::string hint = Hint;
    bool runtime = RuntimeAdjustable;
    TDefault_Dlg& dlg = PropertyDialog(Hint, 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddCaption(Translate("Farbe"));
    box.AddCombo(Translate("Anzeige"), style, {Translate("Blau"), Translate("Grün"), Translate("Gelb")}, 80);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 200);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), runtime);
    const int result = dlg.ShowModal();
    // Hint and runtime flag are edited on copies and only committed when the dialog returns 1.
    if (result == 1) {
        SetHint(hint);
        RuntimeAdjustable = runtime;
    }
    if (WindowRef)
        WindowRef->SetFarbStil(style >= 0 && style <= fsYellow ? oszillograph::TFarbStil(style) : fsBlue);
    update();
    return result;
}

// ---- hotkeys ----

void TFP_Scope::HotkeyDownHandler(int action)
{
    TOscillograph* w = WindowRef;
    if (!w)
        return;
    auto step = [](QComboBox* c, int delta, const std::function<void()>& changed) {
        const int i = c->currentIndex() + delta;
        // The index only moves if it is not already at the end in that direction. For example,
        // with 5 entries, index 4 and delta +1, nothing happens and no change handler runs.
        if (delta < 0 ? c->currentIndex() > 0 : c->currentIndex() < c->count() - 1)
            pick(c, i, changed);
    };
    switch (action) {
    case 1: step(w->RangeACombo, -1, [w] { w->RangeAComboChange(); }); break;
    case 2: step(w->RangeACombo, +1, [w] { w->RangeAComboChange(); }); break;
    case 3: step(w->RangeBCombo, -1, [w] { w->RangeBComboChange(); }); break;
    case 4: step(w->RangeBCombo, +1, [w] { w->RangeBComboChange(); }); break;
    case 5: step(w->CB_TimeBase, -1, [w] { w->CB_TimeBaseChange(); }); break;
    case 6: step(w->CB_TimeBase, +1, [w] { w->CB_TimeBaseChange(); }); break;
    // The trigger source cycles: past the last entry it wraps to 0.
    case 7: {
        int i = w->TriggerCombo->currentIndex() + 1;
        if (i >= w->TriggerCombo->count())
            i = 0;
        pick(w->TriggerCombo, i, [w] { w->TriggerComboChange(); });
        break;
    }
    case 8: w->TriggerBtnClick(); break;
    case 9: w->SB_StartClick(); break;
    default: break;
    }
}

void TFP_Scope::HotkeyUpHandler(int action)
{
    // Printing is the only key-up action.
    if (action == 10 && WindowRef)
        WindowRef->Print();
}

// ---- panel state ----

void TFP_Scope::SaveState(TIniFile& ini, const std::string& prefix)
{
    TOscillograph* w = WindowRef;
    if (!w)
        return;
    // All keys sit in the section "<prefix>.<ElementName>". Nothing is written while no window is
    // docked.
    const std::string s = prefix + "." + ElementName;
    ini.WriteInteger(s, "TimebaseIndex", w->CB_TimeBase->currentIndex());
    ini.WriteInteger(s, "TriggerSignal", w->GetTriggerIndex());
    ini.WriteBool(s, "TriggerPositiv", w->GetTriggerPositiv());
    ini.WriteInteger(s, "RangeAIndex", w->RangeACombo->currentIndex());
    ini.WriteInteger(s, "RangeBIndex", w->RangeBCombo->currentIndex());
    ini.WriteBool(s, "ToolsVisible", w->GetToolsVisible());
    ini.WriteFloat(s, "Triggervoltage", w->Threshold);
}

bool TFP_Scope::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string s = prefix + "." + ElementName;
    static const char* const keys[] = {"TimebaseIndex", "TriggerSignal", "TriggerPositiv", "RangeAIndex",
                                       "RangeBIndex",   "ToolsVisible",  "Triggervoltage"};
    // In check mode the method only reports whether all seven keys are present.
    if (checkOnly) {
        for (const char* k : keys)
            if (!ini.ValueExists(s, k))
                return false;
        return true;
    }
    TOscillograph* w = WindowRef;
    // Without a window there is nothing to restore, but loading still counts as successful.
    if (!w)
        return true;
    auto select = [](QComboBox* c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1); };
    // Each read defaults to the current value, so a missing key leaves that setting as it is.
    select(w->CB_TimeBase, ini.ReadInteger(s, "TimebaseIndex", w->CB_TimeBase->currentIndex()));
    w->SetTriggerIndex(ini.ReadInteger(s, "TriggerSignal", w->GetTriggerIndex()));
    w->SetTriggerPositiv(ini.ReadBool(s, "TriggerPositiv", w->GetTriggerPositiv()));
    select(w->RangeACombo, ini.ReadInteger(s, "RangeAIndex", w->RangeACombo->currentIndex()));
    select(w->RangeBCombo, ini.ReadInteger(s, "RangeBIndex", w->RangeBCombo->currentIndex()));
    w->SetToolsVisible(ini.ReadBool(s, "ToolsVisible", w->GetToolsVisible()));
    w->Threshold = ini.ReadFloat(s, "Triggervoltage", w->Threshold);
    // The volts-per-division values are set from the combos' final indices, after a possibly
    // out-of-range index has become -1.
    w->SetRangeA(TOscillograph::VoltsPerDiv(w->RangeACombo->currentIndex()));
    w->SetRangeB(TOscillograph::VoltsPerDiv(w->RangeBCombo->currentIndex()));
    return true;
}

// ---- web ----

void TFP_Scope::WebPageSnapshot(TStringList& lines)
{
    // Without runtime adjustment or a docked window, the base page is used.
    if (!RuntimeAdjustable || !WindowRef) {
        WebPage(lines);
        return;
    }
    struct ComboState {
        TStringList items;
        int current = -1, width = 0;
        std::string hint;
    };
    ComboState trig, time, ra, rb;
    double threshold = 0;
    std::string thresholdHint;
    // The combo and threshold state is copied into these locals by reference. The HTML below reads
    // them after the call, so it relies on the lambda having run by then.
    RunOnThreadOf(this, [&] {
        TOscillograph* w = WindowRef;
        if (!w)
            return;
        auto read = [](const QComboBox* c, ComboState& st) {
            st.items = comboItems(c);
            st.current = c->currentIndex();
            st.width = c->width();
            st.hint = c->toolTip().toStdString();
        };
        read(w->TriggerCombo, trig);
        read(w->CB_TimeBase, time);
        read(w->RangeACombo, ra);
        read(w->RangeBCombo, rb);
        threshold = w->Threshold;
        thresholdHint = w->SchwelleBtn->toolTip().toStdString();
    });
    WebTitle(lines);
    lines.push_back("</BR>");
    lines.push_back("<form action=\"/Submit\">");
    // The letters T, I, A and B tag each select's values. WebSubmit dispatches on that first
    // character.
    WebSelect(lines, trig.items, trig.current, trig.width, trig.hint, 'T');
    const std::string field = "Client" + std::to_string(PanelGlobals().WebClientNo) + ".FPL" +
                              std::to_string(FrontplattenNR) + "." + GetWebName();
    // The threshold field is 1.5 times the trigger combo's width; a 100-pixel combo gives a 150px
    // field.
    lines.push_back("<input style=\"width:" + std::to_string(int(RoundHalfEven(1.5 * trig.width))) +
                    "px;\" name=\"" + HtmlEscape(field) + "\" type=\"text\" size=\"30\" maxlength=\"30\" value=\"" +
                    HtmlEscape(FormatValue(threshold)) + "\"> " + HtmlEscape(thresholdHint) + "</BR>");
    WebSelect(lines, time.items, time.current, time.width, time.hint, 'I');
    lines.push_back("<HR>");
    WebSelect(lines, ra.items, ra.current, ra.width, ra.hint, 'A');
    WebSelect(lines, rb.items, rb.current, rb.width, rb.hint, 'B');
    lines.push_back("<HR>");
    lines.push_back("</BR>");
    lines.push_back("<input type=\"submit\" value=\"" + HtmlEscape(Translate("Absenden")) + "\">");
    lines.push_back("</form>");
}

void TFP_Scope::WebBody(TStringList& lines)
{
    // The body is just the clickable image map.
    WebExtras(lines);
}

void TFP_Scope::WebExtras(TStringList& lines)
{
    WebSnapshotMapOpen(lines);
    RunOnThreadOf(this, [&] {
        if (TOscillograph* w = WindowRef) {
            // Area codes 6, 4 and 16 match the cases in WebAction. The start area appears only
            // when the trigger index is 1, and the trigger button only when the tools are visible.
            if (w->GetTriggerIndex() == 1)
                lines.push_back(WebAreaRect(6, ControlRect(w->SB_Start), w->SB_Start->toolTip().toStdString()));
            if (w->GetToolsVisible())
                lines.push_back(
                    WebAreaRect(4, ControlRect(w->TriggerBtn), w->TriggerBtn->toolTip().toStdString()));
            lines.push_back(WebAreaRect(16, ControlRect(w->ToolBtn), w->ToolBtn->toolTip().toStdString()));
        }
        // The whole-element area comes last, with code 1, and is handled by the base WebAction.
        lines.push_back(WebAreaRect(1, {0, 0, width(), height()}, Hint));
    });
    lines.push_back("</map>");
}

void TFP_Scope::WebAction(int code)
{
    switch (code) {
    case 4:
        RunOnThreadOf(this, [this] {
            if (WindowRef)
                WindowRef->TriggerBtnClick();
        });
        return;
    case 6:
        RunOnThreadOf(this, [this] {
            if (WindowRef)
                WindowRef->SB_StartClick();
        });
        return;
    case 16:
        RunOnThreadOf(this, [this] {
            if (WindowRef)
                WindowRef->ToolBtnClick();
        });
        return;
    default: TFP_Element::WebAction(code); return;
    }
}

void TFP_Scope::WebSubmit(const std::string& value)
{
    if (value.empty())
        return;
    int n = 0;
    // The text after the tag letter becomes n only if all of it is a decimal number within
    // ±100000; otherwise n stays 0. For example, "A3" gives 3 and "Ax" gives 0.
    const std::string rest = value.substr(1);
    char* end = nullptr;
    const long v = std::strtol(rest.c_str(), &end, 10);
    if (end != rest.c_str() && *end == 0 && v >= -100000 && v <= 100000)
        n = int(v);
    RunOnThreadOf(this, [this, value, n] {
        TOscillograph* w = WindowRef;
        if (!w)
            return;
        switch (value[0]) {
        case 'A': pick(w->RangeACombo, n, [w] { w->RangeAComboChange(); }); break;
        case 'B': pick(w->RangeBCombo, n, [w] { w->RangeBComboChange(); }); break;
        case 'I': pick(w->CB_TimeBase, n, [w] { w->CB_TimeBaseChange(); }); break;
        // "T-5" gives n = -5, which pick turns into an empty selection.
        case 'T': pick(w->TriggerCombo, n, [w] { w->TriggerComboChange(); }); break;
        // Any value without a select tag is taken as the threshold field's text.
        default: {
            // Only a number moves the threshold: a typing error would put it
            // out of the signal's reach.
            QString t = QString::fromStdString(value).trimmed();
            // A decimal comma is accepted, so "2,5" becomes 2.5.
            t.replace(',', '.');
            bool ok = false;
            const double x = t.toDouble(&ok);
            if (ok && std::isfinite(x))
                w->Threshold = x;
            break;
        }
        }
        update();
    });
}

} // namespace vk
