/*
 * Runs a switch timer with a list of switch times, for a day or a whole week as fixed at
 * construction. The face only shows the current date and time; the list lives in Timer. Every way
 * the list can be replaced (stream record, panel state, web textarea, dialog) validates it or goes
 * through the timer first. A list with any impossible entry is refused whole with a message, so
 * the list in use stays. The week flag decides whether entries carry a day, both in state keys and
 * in the web text format.
 */
#include "panel/instruments/FP_Schaltuhr_woechentlich.h"

#include "core/Gradient_Fill.h"
#include "core/Translation.h"
#include "core/ui/ModalRun.h"
#include "panel/base/PanelGlobals.h"
#include "panel/instruments/DLG_WochenSchaltuhr.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QPainter>

namespace vk {

namespace {

// A table with an impossible time is refused whole: the list in use stays.
bool ListValid(const TSwitchTimes& list, bool week)
{
    // An empty list passes.
    for (const TSchaltZeit& e : list)
        if (!e.Valid(week))
            return false;
    return true;
}

void RefuseList(const std::string& hint)
{
    MessageBox(ByLanguage("Die Schaltzeiten enthalten ung\xC3\xBCltige Zeiten und wurden nicht \xC3\xBC"
                          "bernommen.",
                          "The switch times hold impossible times and were not taken.",
                          "Les heures de commutation contiennent des heures impossibles et n'ont pas "
                          "\xC3\xA9t\xC3\xA9 reprises."),
               hint, MB_OK, MB_ICONERROR);
}

} // namespace

TWochenSchaltuhr::TWochenSchaltuhr(bool week)
    : Timer(week)
{
    // The week flag is fixed here through Timer and decides the hint and the entry format.
    resize(128, 48);
    SetHintergrundFarbe(0xC0C0C0);
    Color = HintergrundFarbe;
    BevelOuter = bvLowered;
    BevelWidth = 2;
    RuntimeAdjustable = true;
    if (week)
        SetHint(ByLanguage("Wochenschaltuhr", "Week timer", "Timer semaine"));
    else
        SetHint(ByLanguage("Tagesschaltuhr", "Day timer", "Timer journalier"));
}

void TWochenSchaltuhr::SetSwitchTimes(TSwitchTimes list)
{
    // The list goes through the timer's own setter before the face is repainted.
    Timer.SetList(std::move(list));
    update();
}

void TWochenSchaltuhr::InvalidateFace()
{
    const int fw = FrameWidth();
    // Unlike the single alarm clock, the whole inner face is invalidated.
    const TRect r{fw, fw, width() - fw, height() - fw};
    if (InvalidateHook)
        InvalidateHook(r);
    else
        update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void TWochenSchaltuhr::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int fw = FrameWidth();
    const int w = width(), h = height();
    QPainter& p = *canvas.Painter();
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        GradientRect(p, {fw, fw, w - fw, h - fw}, HintergrundFarbe, true, true, ScaleColor(HintergrundFarbe, 0.92));
    p.save();
    p.setClipRect(QRect(fw, fw, w - 2 * fw, h - 2 * fw));
    canvas.Font.Name = "Arial";
    canvas.Font.Height = std::max(1, (h - 2 * fw - 4) / 2);
    canvas.Font.Style = 0;
    canvas.Font.Color = TextColor;
    canvas.Brush.Style = bsClear;
    const TDateTime now = GetClock().Now();
    // The date is drawn in the top row and the time at mid-height.
    const int x = fw + h / 6 + 2;
    canvas.TextOut(x, fw + 2, ShortDateText(now));
    canvas.TextOut(x, h / 2, LongTimeText(now));
    p.restore();
}

// ---- stream ----

void TWochenSchaltuhr::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
    WriteRaw32(w, TextColor);
    WriteRaw32(w, HintergrundFarbe);
    w.WriteInteger(Tag);
    // The count comes before the entries; ReadData reads the same count back.
    w.WriteInteger(int32_t(Timer.List.size()));
    for (const TSchaltZeit& e : Timer.List)
        e.WriteTo(w);
}

void TWochenSchaltuhr::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int16_t wd = ReadRaw16(r);
    const int16_t ht = ReadRaw16(r);
    TextColor = ReadRaw32(r);
    const TColor background = ReadRaw32(r);
    Tag = r.ReadInteger();
    const int32_t n = r.ReadInteger();
    TSwitchTimes list;
    for (int32_t i = 0; i < n; ++i) {
        TSchaltZeit e;
        e.ReadFrom(r);   // a count past the data ends in the reader's error
        list.push_back(e);
    }
    // Size and background are applied even when the list is refused below.
    setGeometry(x(), y(), std::max<int>(0, wd), std::max<int>(0, ht));
    SetHintergrundFarbe(background);
    if (!ListValid(list, Timer.Week)) {
        RefuseList(Hint);
        return;
    }
    // In file order, as stored.
    Timer.List = std::move(list);
}

// ---- state ----

void TWochenSchaltuhr::SaveState(TIniFile& ini, const std::string& prefix)
{
    const std::string section = prefix + "." + ElementName;
    // Entries are numbered from 1; "Day" keys exist only for a week timer.
    ini.WriteInteger(section, "ActionCount", int32_t(Timer.List.size()));
    for (size_t i = 0; i < Timer.List.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const TSchaltZeit& e = Timer.List[i];
        ini.WriteInteger(section, "Hour" + n, e.Hour);
        ini.WriteInteger(section, "Minute" + n, e.Minute);
        ini.WriteInteger(section, "Second" + n, e.Second);
        if (Timer.Week)
            ini.WriteInteger(section, "Day" + n, e.Day);
        ini.WriteBool(section, "Action" + n, e.Action);
    }
}

bool TWochenSchaltuhr::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    if (checkOnly) {
        if (!ini.ValueExists(section, "ActionCount"))
            return false;
        // Every numbered key up to the count must exist. For example, with a count of 2 on a week
        // timer, Hour1..Day2 is ten keys.
        const int32_t n = ini.ReadInteger(section, "ActionCount", 0);
        for (int32_t i = 1; i <= n; ++i) {
            const std::string k = std::to_string(i);
            for (const char* key : {"Hour", "Minute", "Second", "Action"})
                if (!ini.ValueExists(section, key + k))
                    return false;
            if (Timer.Week && !ini.ValueExists(section, "Day" + k))
                return false;
        }
        return true;
    }
    const int32_t n = ini.ReadInteger(section, "ActionCount", 0);
    TSwitchTimes list;
    bool valid = true;
    for (int32_t i = 1; i <= n; ++i) {
        const std::string k = std::to_string(i);
        const int32_t v[4] = {ini.ReadInteger(section, "Hour" + k, 0), ini.ReadInteger(section, "Minute" + k, 0),
                              ini.ReadInteger(section, "Second" + k, 0),
                              Timer.Week ? ini.ReadInteger(section, "Day" + k, 0) : 0};
        for (int32_t x : v)
            valid = valid && x >= 0 && x <= 0xFFFF;
        TSchaltZeit e;
        e.Hour = uint16_t(v[0]);
        e.Minute = uint16_t(v[1]);
        e.Second = uint16_t(v[2]);
        e.Day = uint16_t(v[3]);
        e.Action = ini.ReadBool(section, "Action" + k, false);
        list.push_back(e);
    }
    if (!valid || !ListValid(list, Timer.Week)) {
        RefuseList(Hint);
        // A refused list keeps the current one, and the load still returns true.
        return true;
    }
    Timer.List = std::move(list);
    // The timer is reset only after a list has been taken.
    Timer.Reset();
    update();
    return true;
}

// ---- web ----

void TWochenSchaltuhr::WebPageSnapshot(TStringList& lines)
{
    if (!RuntimeAdjustable) {
        WebPage(lines);
        return;
    }
    WebTitle(lines);
    lines.push_back("</BR>");
    for (const TSchaltZeit& e : Timer.List) {
        std::string l;
        if (Timer.Week)
            l = SwitchDayShortName(e.Day) + ". ";
        l += LongTimeText(e.Hour, e.Minute, e.Second) + " " + SwitchActionText(e) + "</BR>";
        lines.push_back(l);
    }
    lines.push_back("</BR>");
    // The header line shows the format of each textarea line, for example "7;30;0;2;1" for a week
    // entry.
    lines.push_back(Timer.Week ? "H;M;S;D;STAT</BR>" : "H;M;S;STAT</BR>");
    lines.push_back("<form action=\"/Submit\">");
    lines.push_back("<textarea name=\"Client" + std::to_string(PanelGlobals().WebClientNo) + ".FPL" +
                    std::to_string(FrontplattenNR) + "." + GetWebName() +
                    "\" cols=\"20\" rows=\"10\" wrap=\"off\">");
    // One entry per line: the page's lines reach the browser with a line
    // break each, and the form must read back what it shows.
    for (const TSchaltZeit& e : Timer.List) {
        std::string l = std::to_string(e.Hour) + ";" + std::to_string(e.Minute) + ";" + std::to_string(e.Second) + ";";
        if (Timer.Week)
            l += std::to_string(e.Day) + ";";
        // The action is written as 1 or 0 and closes the line, with no trailing semicolon.
        l += e.Action ? "1" : "0";
        lines.push_back(l);
    }
    lines.push_back("</textarea></BR>");
    lines.push_back("<input type=\"submit\" value=\"" + Translate("Absenden") + "\">");
    lines.push_back("</form>");
}

void TWochenSchaltuhr::WebSubmit(const std::string& value)
{
    std::optional<TSwitchTimes> list = ParseSwitchTimes(value, Timer.Week);
    // Text that ParseSwitchTimes rejects leaves the list unchanged.
    if (!list)
        return;
    SetSwitchTimes(std::move(*list));
}

// ---- dialog ----

int TWochenSchaltuhr::EditProperties()
{
    TWochenUhr_Dlg dlg(Timer.Week, this);
    dlg.setWindowTitle(QString::fromStdString(Hint));
    dlg.HelpContext = HelpContextId();
    dlg.TextColor = TextColor;
    dlg.BackColor = HintergrundFarbe;
    // The dialog edits copies made with Assign, so cancelling leaves Timer.List untouched.
    for (const TSchaltZeit& e : Timer.List) {
        TSchaltZeit c;
        c.Assign(e);
        dlg.Model.List.push_back(c);
    }
    dlg.Hint = Hint;
    dlg.Editable = RuntimeAdjustable;
    dlg.EditableVisible = userEdit;
    dlg.Prepare();
    const int result = RunModal(dlg);
    // Only on result 1 are the settings and a copied list handed back through the timer's setter.
    if (result == 1) {
        RuntimeAdjustable = dlg.Editable;
        SetHint(dlg.Hint);
        TextColor = dlg.TextColor;
        SetHintergrundFarbe(dlg.BackColor);
        TSwitchTimes list;
        for (const TSchaltZeit& e : dlg.Model.List) {
            TSchaltZeit c;
            c.Assign(e);
            list.push_back(c);
        }
        Timer.SetList(std::move(list));
    }
    update();
    return result;
}

} // namespace vk
