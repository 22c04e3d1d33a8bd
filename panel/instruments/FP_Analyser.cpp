/*
 * Hosts a logic-analyser window in a panel element and connects it to hotkeys, saved panel state
 * and the web front end. DockWindow takes the window, reparents it and keeps it inset by the
 * frame. Every other method reaches the window through WindowRef and returns early when it is
 * null. Hotkey codes, web area codes and submit letters each map onto the same window actions:
 * step the clock, choose a clock, trigger, start, or change the tool and trigger selection. Web
 * requests are handled by running window access through RunOnThreadOf.
 */
#include "panel/instruments/FP_Analyser.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "panel/base/PanelGlobals.h"
#include "panel/instruments/Logikanalyser.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/UiThread.h"

#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace vk {

namespace {

// The cases of HotkeyDownHandler and HotkeyUpHandler use codes 1 to 9 in this order. Entry 0
// stands for no action.
const char* const kActions[] = {" ---", "= T+", "= T-", "= SYS", "= TME", "= EXT", "= TGD", "= TGS", "= TRG", "= PRT"};

TStringList comboItems(const QComboBox* c)
{
    TStringList items;
    for (int i = 0; i < c->count(); ++i)
        items.push_back(c->itemText(i).toStdString());
    return items;
}

// An index outside the combo clears its selection (-1) rather than keeping the old one.
void select(QComboBox* c, int i)
{
    c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1);
}

// The clock whose radio button is selected: 0 Sys, 1 Time, 2 Ext, -1 none.
int selectedClock(const TMyAnalyser& w)
{
    // If more than one button reports checked, the first in the order System, Time, Ext wins.
    return w.RB_System->isChecked() ? 0 : w.RB_Time->isChecked() ? 1 : w.RB_Ext->isChecked() ? 2 : -1;
}

} // namespace

TFP_Analyser::TFP_Analyser(QWidget* parent) : TFP_Element(parent)
{
    BevelOuter = bvLowered;
    BevelWidth = 1;
    HintergrundFarbe = 0;
    Color = 0;
    HotkeyActions = std::make_unique<TStringList>(std::begin(kActions), std::end(kActions));
    // Ten hotkeys, each forwarding its action code to the down and up handlers.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyDownHandler(k.Action); };
        h.OnKeyUp = [this](THotkey& k) { HotkeyUpHandler(k.Action); };
    }
    SetHint(ElementName);
    resize(320, 192);
}

TFP_Analyser::~TFP_Analyser() = default;

TMyAnalyser* TFP_Analyser::Window() const
{
    return WindowRef;
}

void TFP_Analyser::DockWindow(TMyAnalyser* w)
{
    // Passing null only drops the reference, leaving the old window where it is.
    WindowRef = w;
    if (!w)
        return;
    w->setParent(this);
    // A double-click on the display acts like a double-click on the element.
    w->PB_Display->OnDoubleClick = [this] { DoDblClick(); };
    alignWindow();
    w->show();
    w->raise();
}

void TFP_Analyser::alignWindow()
{
    if (!WindowRef)
        return;
    const int f = FrameWidth();
    // Insets the window by the frame on every side. A 320x192 element with frame 1 gives 318x190
    // at (1,1). The minimum of 1 keeps the size positive for tiny elements.
    WindowRef->setGeometry(f, f, std::max(width() - 2 * f, 1), std::max(height() - 2 * f, 1));
}

void TFP_Analyser::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    alignWindow();
}

void TFP_Analyser::SetHintergrundFarbe(TColor c)
{
    if (WindowRef) {
        // The display and its paint box share the palette so that both show the new background.
        QPalette pal = WindowRef->P_Display->palette();
        pal.setColor(QPalette::Window, TColorToQColor(c));
        WindowRef->P_Display->setPalette(pal);
        WindowRef->PB_Display->setPalette(pal);
        WindowRef->P_Display->update();
    }
    TFP_Element::SetHintergrundFarbe(c);
}

// ---- record ----

void TFP_Analyser::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    // Width and height follow the base data as 16-bit values, in the order ReadData reads them
    // back.
    WriteRaw16(w, width());
    WriteRaw16(w, height());
}

void TFP_Analyser::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    // Records before version 3 hold no size, so a fixed 400x300 is used.
    if (version < 3) {
        resize(400, 300);
        return;
    }
    const int16_t wd = ReadRaw16(r);
    const int16_t ht = ReadRaw16(r);
    // A damaged size must not make the element vanish or explode.
    resize(std::clamp<int>(wd, 1, 8000), std::clamp<int>(ht, 1, 8000));
}

// ---- property page ----

int TFP_Analyser::EditProperties()
{
    TMyAnalyser* w = WindowRef;
    // The dialog edits these copies, so Cancel leaves the window untouched. Without a window, the
    // names stay empty and the colours stay 0.
    std::string names[8];
    TColor colours[8] = {};
    for (int i = 0; i < 8 && w; ++i) {
        names[i] = w->Labels[i]->Caption();
        colours[i] = w->Traces[i]->Colour;
    }
    TColor background = HintergrundFarbe;
    std::string hint = Hint;
    bool runtime = RuntimeAdjustable;
    TDefault_Dlg& dlg = PropertyDialog(Hint, 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddCaption(Translate("Name"));
    for (int i = 0; i < 8; ++i)
        box.AddEdit(Translate("Kanal") + " " + std::to_string(i), names[i], 0, 100);
    box.AddCaption(Translate("Farbe"));
    for (int i = 0; i < 8; ++i)
        box.AddColor(Translate("Kanal") + " " + std::to_string(i), colours[i]);
    // The background is offered only when it is not taken from the panel or transparent. The same
    // flag guards applying it.
    const bool ownBackground = !BackgroundFollowsPanel && !GetBisteTransparent();
    if (ownBackground)
        box.AddColor(Translate("Hintergrund"), background);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 200);
    // The run-time checkbox appears only when userEdit is set.
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), runtime);
    const int result = dlg.ShowModal();
    // Result 1 is OK; anything else discards the copies.
    if (result == 1) {
        SetHint(hint);
        RuntimeAdjustable = runtime;
        if (ownBackground)
            SetHintergrundFarbe(background);
        // WindowRef is read again because it may have changed while the modal dialog was open.
        if ((w = WindowRef)) {
            for (int i = 0; i < 8; ++i) {
                w->Traces[i]->Colour = colours[i];
                w->Labels[i]->SetCaption(names[i]);
                w->Labels[i]->SetFontColour(colours[i]);
            }
            w->RefreshTraces();
        }
    }
    update();
    return result;
}

// ---- hotkeys ----

void TFP_Analyser::HotkeyDownHandler(int action)
{
    TMyAnalyser* w = WindowRef;
    if (!w)
        return;
    // Steps the combo of the selected clock. The Ext clock has no combo, so steps do nothing
    // there.
    auto step = [w](int delta) {
        QComboBox* c = w->RB_System->isChecked() ? w->CB_Systemtakt : w->RB_Time->isChecked() ? w->CB_TimeBase : nullptr;
        if (!c)
            return;
        // Stops at either end rather than wrapping.
        if (delta > 0 ? c->currentIndex() < c->count() - 1 : c->currentIndex() > 0)
            c->setCurrentIndex(c->currentIndex() + delta);
    };
    switch (action) {
    case 1: step(+1); break;
    case 2: step(-1); break;
    case 3: w->SelectClock(0); break;
    case 4: w->SelectClock(1); break;
    case 5: w->SelectClock(2); break;
    case 6: w->TriggerBtnClick(); break;
    case 7: {
        // Cycles the trigger source: with 3 items and index 2, index 3 reaches the count and wraps
        // to 0.
        int i = w->TriggerCombo->currentIndex() + 1;
        if (i >= w->TriggerCombo->count())
            i = 0;
        select(w->TriggerCombo, i);
        w->TriggerComboChange();
        break;
    }
    case 8: w->SB_StartClick(); break;
    default: break;
    }
}

void TFP_Analyser::HotkeyUpHandler(int action)
{
    // Printing runs on key release, unlike the other actions.
    if (action == 9 && WindowRef)
        WindowRef->Print();
}

// ---- panel state ----

void TFP_Analyser::SaveState(TIniFile& ini, const std::string& prefix)
{
    TMyAnalyser* w = WindowRef;
    if (!w)
        return;
    // Every key goes into the section prefix + "." + ElementName, the same name that LoadState
    // builds.
    const std::string s = prefix + "." + ElementName;
    ini.WriteBool(s, "TriggerPositiv", w->GetTriggerPositiv());
    ini.WriteBool(s, "ToolsVisible", w->GetToolsVisible());
    ini.WriteInteger(s, "TriggerSignal", w->GetTriggerIndex());
    ini.WriteBool(s, "SysClock", w->RB_System->isChecked());
    ini.WriteBool(s, "TimeClock", w->RB_Time->isChecked());
    ini.WriteBool(s, "ExtClock", w->RB_Ext->isChecked());
    ini.WriteInteger(s, "SysClockIndex", w->CB_Systemtakt->currentIndex());
    ini.WriteInteger(s, "TimeClockIndex", w->CB_TimeBase->currentIndex());
    for (int i = 0; i < 8; ++i) {
        ini.WriteString(s, "ChName" + std::to_string(i), w->Labels[i]->Caption());
        ini.WriteInteger(s, "ChColour" + std::to_string(i), int32_t(w->Traces[i]->Colour));
    }
}

bool TFP_Analyser::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string s = prefix + "." + ElementName;
    if (checkOnly) {
        // In check mode, the state counts as present only when all 8 general keys and all 16
        // channel keys exist. Nothing is applied.
        static const char* const keys[] = {"TriggerPositiv", "ToolsVisible", "TriggerSignal",  "SysClock",
                                           "TimeClock",      "ExtClock",     "SysClockIndex", "TimeClockIndex"};
        for (const char* k : keys)
            if (!ini.ValueExists(s, k))
                return false;
        for (int i = 0; i < 8; ++i)
            if (!ini.ValueExists(s, "ChName" + std::to_string(i)) ||
                !ini.ValueExists(s, "ChColour" + std::to_string(i)))
                return false;
        return true;
    }
    TMyAnalyser* w = WindowRef;
    // Without a window there is nothing to restore, and the load still counts as a success.
    if (!w)
        return true;
    w->SetTriggerPositiv(ini.ReadBool(s, "TriggerPositiv", w->GetTriggerPositiv()));
    w->SetToolsVisible(ini.ReadBool(s, "ToolsVisible", w->GetToolsVisible()));
    w->SetTriggerIndex(ini.ReadInteger(s, "TriggerSignal", w->GetTriggerIndex()));
    // Each flag read as true selects its clock, so when several are true, the later call wins.
    if (ini.ReadBool(s, "SysClock", w->RB_System->isChecked()))
        w->SelectClock(0);
    if (ini.ReadBool(s, "TimeClock", w->RB_Time->isChecked()))
        w->SelectClock(1);
    if (ini.ReadBool(s, "ExtClock", w->RB_Ext->isChecked()))
        w->SelectClock(2);
    select(w->CB_Systemtakt, ini.ReadInteger(s, "SysClockIndex", w->CB_Systemtakt->currentIndex()));
    select(w->CB_TimeBase, ini.ReadInteger(s, "TimeClockIndex", w->CB_TimeBase->currentIndex()));
    for (int i = 0; i < 8; ++i) {
        w->Labels[i]->SetCaption(ini.ReadString(s, "ChName" + std::to_string(i), w->Labels[i]->Caption()));
        // The stored value is masked to 24 bits, keeping only the colour bytes.
        w->Traces[i]->Colour =
            TColor(ini.ReadInteger(s, "ChColour" + std::to_string(i), int32_t(w->Traces[i]->Colour))) & 0xFFFFFF;
    }
    // The trigger list and traces are rebuilt so that the restored names and colours appear.
    w->FillTriggerList();
    w->RefreshTraces();
    return true;
}

// ---- web ----

void TFP_Analyser::WebPageSnapshot(TStringList& lines)
{
    // Without run-time adjustment, or without a window, the page is the base element's plain page.
    if (!RuntimeAdjustable || !WindowRef) {
        WebPage(lines);
        return;
    }
    struct ComboState {
        TStringList items;
        int current = -1, width = 0;
        std::string hint;
    };
    ComboState trig, sys, time;
    int clock = -1;
    // Combo contents are read inside RunOnThreadOf. The form is built afterwards from the copies.
    RunOnThreadOf(this, [&] {
        TMyAnalyser* w = WindowRef;
        if (!w)
            return;
        auto read = [](const QComboBox* c, ComboState& st) {
            st.items = comboItems(c);
            st.current = c->currentIndex();
            st.width = c->width();
            st.hint = c->toolTip().toStdString();
        };
        read(w->TriggerCombo, trig);
        read(w->CB_Systemtakt, sys);
        read(w->CB_TimeBase, time);
        clock = selectedClock(*w);
    });
    WebTitle(lines);
    lines.push_back("</BR>");
    lines.push_back("<form action=\"/Submit\">");
    WebSelect(lines, trig.items, trig.current, trig.width, trig.hint, 'T');
    // The field name includes the client number, the front-panel number and the web name, which
    // identify this element in the submitted form.
    const std::string field = "Client" + std::to_string(PanelGlobals().WebClientNo) + ".FPL" +
                              std::to_string(FrontplattenNR) + "." + GetWebName();
    // The clock select is 1.5 times the trigger combo width, so a 100-pixel combo gives 150px.
    lines.push_back("<select style=\"width:" + std::to_string(int(RoundHalfEven(1.5 * trig.width))) +
                    "px;\" name=\"" + HtmlEscape(field) + "\">");
    // Option values K0 to K2 come back to WebSubmit, where 'K' selects that clock.
    static const char* const names[] = {"Sys", "Time", "Ext"};
    for (int k = 0; k < 3; ++k)
        lines.push_back("<option VALUE=\"K" + std::to_string(k) + "\"" + (clock == k ? "selected" : "") + ">" +
                        names[k]);
    lines.push_back("</select> Clock mode</BR>");
    WebSelect(lines, sys.items, sys.current, sys.width, sys.hint, 'S');
    WebSelect(lines, time.items, time.current, time.width, time.hint, 'I');
    lines.push_back("<HR>");
    lines.push_back("</BR>");
    lines.push_back("<input type=\"submit\" value=\"" + HtmlEscape(Translate("Absenden")) + "\">");
    lines.push_back("</form>");
}

void TFP_Analyser::WebBody(TStringList& lines)
{
    WebExtras(lines);
}

void TFP_Analyser::WebExtras(TStringList& lines)
{
    WebSnapshotMapOpen(lines);
    RunOnThreadOf(this, [&] {
        if (TMyAnalyser* w = WindowRef) {
            // Area 6 (start) is offered only when the trigger index is 0. Area 4 (trigger button)
            // is offered only when the tools are visible. Codes 4, 6 and 16 are the ones WebAction
            // handles.
            if (w->GetTriggerIndex() == 0)
                lines.push_back(WebAreaRect(6, ControlRect(w->SB_Start), w->SB_Start->toolTip().toStdString()));
            if (w->GetToolsVisible())
                lines.push_back(
                    WebAreaRect(4, ControlRect(w->TriggerBtn), w->TriggerBtn->toolTip().toStdString()));
            lines.push_back(WebAreaRect(16, ControlRect(w->ToolBtn), w->ToolBtn->toolTip().toStdString()));
        }
        // The whole element is always mapped with code 1 and the element hint.
        lines.push_back(WebAreaRect(1, {0, 0, width(), height()}, Hint));
    });
    lines.push_back("</map>");
}

void TFP_Analyser::WebAction(int code)
{
    // Codes other than the three button areas fall through to the element's default handling.
    if (code != 4 && code != 6 && code != 16) {
        TFP_Element::WebAction(code);
        return;
    }
    RunOnThreadOf(this, [this, code] {
        TMyAnalyser* w = WindowRef;
        if (!w)
            return;
        if (code == 4)
            w->TriggerBtnClick();
        else if (code == 6)
            w->SB_StartClick();
        else
            w->ToolBtnClick();
    });
}

void TFP_Analyser::WebSubmit(const std::string& value)
{
    if (value.empty())
        return;
    // The first character picks the control and the rest is an index. Text that does not parse, or
    // is outside ±100000, gives 0.
    int n = 0;
    const std::string rest = value.substr(1);
    char* end = nullptr;
    const long v = std::strtol(rest.c_str(), &end, 10);
    // "S3" gives n = 3 for the system clock combo, and "Kx" gives n = 0.
    if (end != rest.c_str() && *end == 0 && v >= -100000 && v <= 100000)
        n = int(v);
    RunOnThreadOf(this, [this, value, n] {
        TMyAnalyser* w = WindowRef;
        if (!w)
            return;
        // Unknown letters are ignored. A trigger change also runs TriggerComboChange, as the
        // hotkey does.
        switch (value[0]) {
        case 'I': select(w->CB_TimeBase, n); break;
        case 'K': w->SelectClock(n); break;
        case 'S': select(w->CB_Systemtakt, n); break;
        case 'T':
            select(w->TriggerCombo, n);
            w->TriggerComboChange();
            break;
        default: break;
        }
        update();
    });
}

} // namespace vk
