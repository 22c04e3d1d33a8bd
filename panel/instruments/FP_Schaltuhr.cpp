/*
 * Draws and stores a single alarm clock: a time of day kept as a day fraction, plus a weekday
 * filter. AlarmSecondOfDay turns the fraction into whole seconds, and SetAlarm is the only
 * range-checked way back. Painting, state saving and the web form all read through the first, and
 * state loading and web submits write through the second. The stream record, panel state keys, web
 * form and property page each read and write the alarm and the day, and all four keep the day
 * within 0..7. The OnReset callback, called by hotkey action 1, is the only way the reset reaches
 * the outside.
 */
#include "panel/instruments/FP_Schaltuhr.h"

#include "core/Gradient_Fill.h"
#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "panel/base/PanelGlobals.h"
#include "panel/instruments/SchaltZeit.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QPainter>

#include <cmath>
#include <cstring>

namespace vk {

TSchaltUhr::TSchaltUhr()
{
    resize(128, 48);
    SetHintergrundFarbe(0xC0C0C0);
    Color = HintergrundFarbe;
    BevelOuter = bvLowered;
    BevelWidth = 2;
    // Five hotkeys share one handler; their action list holds only "none" and "= RST".
    SetHint(ByLanguage("Wecker", "Alarm clock", "Heure d\xC2\xB4" "alarme"));
    RuntimeAdjustable = true;
    for (int i = 0; i < 5; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyAction(k.Action); };
    }
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= RST"});
    // DayNames index 0 means every day and 1..7 Sunday..Saturday, the same numbering as Day. The
    // web form and the property combo both index into it.
    for (const char* d : {"T\xC3\xA4glich", "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag",
                          "Samstag"})
        DayNames.push_back(Translate(d));
}

void TSchaltUhr::HotkeyAction(int action)
{
    if (action == 1 && OnReset)
        OnReset();
}

int TSchaltUhr::AlarmSecondOfDay() const
{
    const double frac = AlarmTime - std::floor(AlarmTime);
    // The day fraction is rounded to milliseconds, then truncated to seconds. For example, 0.5
    // gives 43200000 ms, which is 43200 s or 12:00:00. A fraction that rounds up to 86400000 ms
    // would give 86400, and the modulo wraps it to 0.
    return int(std::llround(frac * 86400000.0) / 1000) % 86400;
}

bool TSchaltUhr::SetAlarm(int hour, int minute, int second)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    // 07:30:15 is stored as 27015/86400, about 0.3127.
    AlarmTime = (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

void TSchaltUhr::InvalidateTime()
{
    const int fw = FrameWidth();
    // Only the upper half, where the current time is drawn, is invalidated; the alarm row below
    // stays as it is.
    const TRect r{fw, fw, width() - fw, height() / 2 - 1};
    if (InvalidateHook)
        InvalidateHook(r);
    else
        update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

void TSchaltUhr::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int fw = FrameWidth();
    const int w = width(), h = height();
    QPainter& p = *canvas.Painter();
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        GradientRect(p, {fw, fw, w - fw, h - fw}, HintergrundFarbe, true, true, ScaleColor(HintergrundFarbe, 0.92));
    p.save();
    p.setClipRect(QRect(fw, fw, w - 2 * fw, h - 2 * fw));
    // Both rows share half the inner height less 4. For h = 48 and frame 2: a font of 20, x0 = 2 +
    // 8 + 2 = 12, x1 = 12 + 34 = 46.
    const int fh = std::max(1, (h - 2 * fw - 4) / 2);
    canvas.Font.Name = "Arial";
    canvas.Font.Height = fh;
    canvas.Font.Style = 0;
    canvas.Brush.Style = bsClear;
    const int x0 = fw + h / 6 + 2;
    const int x1 = x0 + int(std::lround(1.7 * fh));
    const int a = AlarmSecondOfDay();
    canvas.Font.Color = AlarmColor;
    // The alarm weekday is shown only when the alarm is limited to one day.
    if (Day > 0)
        canvas.TextOut(x0, h / 2, WeekdayShortName(Day) + ", ");
    canvas.TextOut(x1, h / 2, LongTimeText(a / 3600, a / 60 % 60, a % 60));
    const TDateTime now = GetClock().Now();
    canvas.Font.Color = TextColor;
    canvas.TextOut(x0, fw + 2, WeekdayShortName(DayOfWeek(now)) + ", ");
    canvas.TextOut(x1, fw + 2, LongTimeText(now));
    p.restore();
}

// ---- stream ----

void TSchaltUhr::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
    WriteRaw32(w, TextColor);
    WriteRaw32(w, HintergrundFarbe);
    WriteRaw32(w, AlarmColor);
    // The alarm is stored as the raw 8 bytes of the double, so the reader must use the same
    // layout.
    w.Write(&AlarmTime, 8);
    w.WriteInteger(Day);
}

void TSchaltUhr::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int16_t wd = ReadRaw16(r);
    const int16_t ht = ReadRaw16(r);
    TextColor = ReadRaw32(r);
    SetHintergrundFarbe(ReadRaw32(r));
    AlarmColor = ReadRaw32(r);
    double t = 0;
    r.Read(&t, 8);
    // Only the time of day counts; a damaged value gives midnight.
    AlarmTime = std::isfinite(t) ? t - std::floor(t) : 0;
    // Records of version 1 have no day field, so Day keeps its current value.
    if (version > 1) {
        const int32_t d = r.ReadInteger();
        Day = d >= 0 && d <= 7 ? d : 0;
    }
    // Only the size comes from the record; the position stays.
    setGeometry(x(), y(), std::max<int>(0, wd), std::max<int>(0, ht));
}

// ---- state ----

void TSchaltUhr::SaveState(TIniFile& ini, const std::string& prefix)
{
    const std::string section = prefix + "." + ElementName;
    // The alarm is saved as whole hour, minute and second, derived from the fraction.
    const int a = AlarmSecondOfDay();
    ini.WriteInteger(section, "Hour", a / 3600);
    ini.WriteInteger(section, "Minute", a / 60 % 60);
    ini.WriteInteger(section, "Second", a % 60);
    ini.WriteInteger(section, "Day", Day);
}

bool TSchaltUhr::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    if (checkOnly) {
        for (const char* k : {"Hour", "Minute", "Second", "Day"})
            if (!ini.ValueExists(section, k))
                return false;
        return true;
    }
    const int h = ini.ReadInteger(section, "Hour", 0), m = ini.ReadInteger(section, "Minute", 0),
              s = ini.ReadInteger(section, "Second", 0), d = ini.ReadInteger(section, "Day", 0);
    // A bad day is checked first, so SetAlarm is not reached and nothing changes. An impossible
    // time leaves the alarm as it was. Either way the method still returns true after the message.
    if (d < 0 || d > 7 || !SetAlarm(h, m, s)) {
        MessageBox(ByLanguage("Die Weckzeit ist ung\xC3\xBCltig und wurde nicht \xC3\xBC" "bernommen.",
                              "The alarm time is impossible and was not taken.",
                              "L'heure d'alarme est impossible et n'a pas \xC3\xA9t\xC3\xA9 reprise."),
                   Hint, MB_OK, MB_ICONERROR);
        return true;
    }
    Day = d;
    update();
    return true;
}

// ---- web ----

void TSchaltUhr::WebPageSnapshot(TStringList& lines)
{
    if (!RuntimeAdjustable) {
        WebPage(lines);
        return;
    }
    WebTitle(lines);
    lines.push_back("</BR>");
    lines.push_back(Translate("Alarm") + " (H:M:S-" + Translate("Wochentag") + ")");
    lines.push_back("<form action=\"/Submit\">");
    // The trailing quote and ">" close each select's name attribute, so every open string plus
    // this name forms a complete tag.
    const std::string name = std::to_string(PanelGlobals().WebClientNo) + ".FPL" + std::to_string(FrontplattenNR) +
                             "." + GetWebName() + "\">";
    const int a = AlarmSecondOfDay();
    const struct {
        const char* open;
        char letter;
        int count, current;
        const char* close;
    } lists[] = {
        {"<select name=\"Client", 'H', 24, a / 3600, "</select>"},
        {":<select name=\"Client", 'M', 60, a / 60 % 60, "</select>"},
        {":<select name=\"Client", 'S', 60, a % 60, "</select>"},
        {"-<select name=\"Client", 'D', 8, Day, "</select></BR></BR>"},
    };
    for (const auto& l : lists) {
        lines.push_back(l.open + name);
        for (int i = 0; i < l.count; ++i) {
            const std::string text = l.letter == 'D' ? DayNames[size_t(i)] : std::to_string(i);
            // Option values are the tag letter plus the index, such as "H7" or "D0", which
            // WebSubmit parses back.
            lines.push_back(std::string("<option VALUE=\"") + l.letter + std::to_string(i) +
                            (i == l.current ? "\"selected>" : "\">") + HtmlEscape(text));
        }
        lines.push_back(l.close);
    }
    lines.push_back("<input type=\"submit\" value=\"" + Translate("Absenden") + "\">");
    lines.push_back("</form>");
}

void TSchaltUhr::WebSubmit(const std::string& value)
{
    if (value.size() < 2)
        return;
    int v = 0;
    for (size_t i = 1; i < value.size(); ++i) {
        // Values above 1000 are refused before the next digit is added, which keeps v from
        // overflowing.
        if (value[i] < '0' || value[i] > '9' || v > 1000)
            return;   // not a number the form offers
        v = v * 10 + (value[i] - '0');
    }
    const int a = AlarmSecondOfDay();
    int h = a / 3600, m = a / 60 % 60, s = a % 60;
    switch (value[0]) {
    case 'D':
        if (v > 7)
            return;
        Day = v;
        break;
    case 'H': h = v; break;
    case 'M': m = v; break;
    case 'S': s = v; break;
    default: return;
    }
    // The changed part is merged with the current alarm. An out-of-range value such as "M75" is
    // rejected by SetAlarm and changes nothing. For 'D' the alarm is simply set again to its own
    // value.
    SetAlarm(h, m, s);
    update();
}

// ---- dialog ----

int TSchaltUhr::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18205);
    TPropScrollbox& box = *dlg.PropScrollbox;
    double alarm = AlarmTime;
    int day = Day;
    TColor text = TextColor, alarmColour = AlarmColor, background = HintergrundFarbe;
    std::string hint = Hint;
    box.AddCaption(Translate("Alarm"));
    box.AddDayTime(Translate("Zeit"), alarm);
    box.AddCombo(Translate("Wochentag"), day, DayNames, 120);
    box.AddCaption(Translate("Farbe"));
    box.AddColor(Translate("Zeit"), text);
    box.AddColor(Translate("Alarm"), alarmColour);
    if (!GetBisteTransparent() && !BackgroundFollowsPanel)
        box.AddColor(Translate("Hintergrund"), background);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        // Only the time of day is kept: 3.25 becomes 0.25.
        AlarmTime = alarm - std::floor(alarm);
        Day = std::clamp(day, 0, 7);
        TextColor = text;
        AlarmColor = alarmColour;
        SetHintergrundFarbe(background);
        SetHint(hint);
    }
    update();
    return result;
}

} // namespace vk
