/*
 * Stores, orders and names the switch times of a timer, runs the timer that turns a sorted list
 * into an on/off State, and parses switch times from semicolon-separated text. SetList keeps List
 * sorted. Reset rebuilds State, the Done flags and NextIndex from the clock. Check moves through
 * the entries that are due and calls Reset when the weekday changes or the clock goes back. Days
 * run from 1 = Sunday to 7 = Saturday, and entries of daily lists carry day 0.
 */
#include "panel/instruments/SchaltZeit.h"

#include "core/Publics.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>

namespace vk {

// Writes the four 16-bit fields and then the action as one byte; ReadFrom reads them in this
// order, and Done is neither written nor read.
void TSchaltZeit::WriteTo(TWriter& w) const
{
    WriteRaw16(w, Hour);
    WriteRaw16(w, Minute);
    WriteRaw16(w, Second);
    WriteRaw16(w, Day);
    WriteRaw8(w, Action ? 1 : 0);
}

void TSchaltZeit::ReadFrom(TReader& r)
{
    Hour = uint16_t(ReadRaw16(r));
    Minute = uint16_t(ReadRaw16(r));
    Second = uint16_t(ReadRaw16(r));
    Day = uint16_t(ReadRaw16(r));
    Action = ReadRaw8(r) != 0;
}

// Orders by day, then by second of the day; at an equal day and time the result is true whenever a
// is an OFF entry, so OFF sorts ahead of ON.
bool SwitchTimePrecedes(const TSchaltZeit& a, const TSchaltZeit& b)
{
    if (a.Day != b.Day)
        return a.Day < b.Day;
    const int32_t ta = a.SecondOfDay(), tb = b.SecondOfDay();
    if (ta != tb)
        return ta < tb;
    return !a.Action;
}

void SortSwitchTimes(TSwitchTimes& list)
{
    // Exchange sort: after each outer pass, list[i] holds the earliest of the remaining entries.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (SwitchTimePrecedes(list[j], list[i]))
                std::swap(list[i], list[j]);
}

void DeleteSwitchTime(TSwitchTimes& list, size_t index)
{
    // An index past the end is ignored.
    if (index < list.size())
        list.erase(list.begin() + std::ptrdiff_t(index));
}

std::string SwitchActionText(const TSchaltZeit& t)
{
    if (UiLanguage() == LangGerman)
        return t.Action ? "einschalten" : "ausschalten";
    return t.Action ? "ON" : "OFF";
}

namespace {

// Indexed by day - 1, Sunday first, which matches DayOfWeek.
const char* const kDaysDe[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
const char* const kDaysEn[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
const char* const kDaysFr[] = {"Di", "Lu", "Ma", "Me", "Je", "Ve", "Sa"};

std::string DayName(int day, bool alarm)
{
    if (day < 1 || day > 7)
        return {};
    const int i = day - 1;
    // Weekday names give the French Thursday as Ju, while switch-day names take Je from the table.
    if (alarm && i == 4)
        return ByLanguage("Do", "Th", "Ju");
    return ByLanguage(kDaysDe[i], kDaysEn[i], kDaysFr[i]);
}

QDateTime ToQt(TDateTime t)
{
    const DateTimeParts d = DecodeDateTime(t);
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second, d.ms));
}

} // namespace

std::string SwitchDayShortName(int day)
{
    return DayName(day, false);
}

std::string WeekdayShortName(int day)
{
    return DayName(day, true);
}

int DayOfWeek(TDateTime t)
{
    // The result runs from Sunday 1 (7 % 7 + 1) to Saturday 7 (6 % 7 + 1), the numbering of the
    // day tables.
    const DateTimeParts d = DecodeDateTime(t);
    // Qt counts Monday 1 .. Sunday 7.
    return QDate(d.year, d.month, d.day).dayOfWeek() % 7 + 1;
}

TSchaltZeit SwitchTimeAt(TDateTime t, uint16_t day)
{
    const DateTimeParts d = DecodeDateTime(t);
    // Only the time of day and the given day are set; Action and Done keep the defaults of
    // TSchaltZeit.
    TSchaltZeit s;
    s.Hour = uint16_t(d.hour);
    s.Minute = uint16_t(d.minute);
    s.Second = uint16_t(d.second);
    s.Day = day;
    return s;
}

std::string ShortDateText(TDateTime t)
{
    return ToQt(t).toString(QString::fromStdString(Locale().ShortDateFormat)).toStdString();
}

std::string LongTimeText(TDateTime t)
{
    return ToQt(t).time().toString(QString::fromStdString(Locale().LongTimeFormat)).toStdString();
}

std::string LongTimeText(int hour, int minute, int second)
{
    return QTime(hour, minute, second).toString(QString::fromStdString(Locale().LongTimeFormat)).toStdString();
}

// ---- switching ----

void TSwitchTimer::TakeNow(TDateTime t)
{
    // Day is the weekday only for weekly lists; daily entries carry Day 0, so comparisons with
    // them rest on the time alone.
    Now = SwitchTimeAt(t, Week ? uint16_t(DayOfWeek(t)) : 0);
}

void TSwitchTimer::Reset()
{
    const TDateTime t = GetClock().Now();
    for (TSchaltZeit& e : List)
        e.Done = false;
    // This is set before the return for an empty list, so a later Check finds the day unchanged
    // and does not reset again.
    LastWeekday = uint16_t(DayOfWeek(t));
    if (List.empty())
        return;
    TakeNow(t);
    Last.Assign(Now);
    NextIndex = 0;
    // With 08:00 ON and 18:00 OFF: at 12:00 the first entry is marked done, State becomes ON and
    // NextIndex is 1; at 07:00 State becomes OFF and NextIndex is 0. If every entry lies before
    // now, NextIndex stays on the last entry, which is Done, so Check switches nothing until the
    // next Reset.
    if (SwitchTimePrecedes(List[0], Now)) {
        for (size_t i = 0; i < List.size(); ++i) {
            NextIndex = int32_t(i);
            if (!SwitchTimePrecedes(List[i], Now))
                break;
            State = List[i].Action;
            List[i].Done = true;
        }
    } else {
        // What the previous week or day left.
        State = List.back().Action;
        NextIndex = 0;
    }
}

void TSwitchTimer::Check()
{
    // Each further round runs after a resynchronisation, which leaves no due
    // entry undone; the bound only guards against a clock that jumps while
    // this runs.
    for (size_t round = 0; round <= List.size() + 1; ++round) {
        const TDateTime t = GetClock().Now();
        if (DayOfWeek(t) != LastWeekday)
            Reset();
        if (List.empty())
            return;
        TakeNow(t);
        // If the clock went back, the state is rebuilt from the new time.
        if (SwitchTimePrecedes(Now, Last))
            Reset();
        Last.Assign(Now);
        if (NextIndex < 0 || size_t(NextIndex) >= List.size())
            NextIndex = 0;
        TSchaltZeit& e = List[size_t(NextIndex)];
        if (e.Done)
            return;
        // In weekly mode an entry of another day waits for the day change, whose Reset marks the
        // entries of earlier days done.
        if (Week && e.Day != Now.Day)
            return;
        if (SwitchTimePrecedes(Now, e))
            return;
        State = e.Action;
        e.Done = true;
        // Wraps to the first entry after the last one; by then the first entry is Done, so nothing
        // switches until Reset clears the flags.
        NextIndex = (NextIndex + 1) % int32_t(List.size());
    }
}

void TSwitchTimer::SetList(TSwitchTimes list)
{
    // The list is taken by value and sorted, since Reset and Check walk it in order.
    SortSwitchTimes(list);
    List = std::move(list);
    Reset();
}

// ---- web text ----

namespace {

std::string Trim(const std::string& s)
{
    // Only spaces are trimmed, not tabs.
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

bool ToNumber(const std::string& s, uint16_t& out)
{
    long long v = 0;
    const char* end = s.data() + s.size();
    const char* p = s.data();
    // One leading plus sign is allowed; a lone '+', any trailing character and any text that
    // from_chars cannot read as a decimal integer are refused.
    if (p != end && *p == '+')
        ++p;
    const auto [ptr, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || ptr != end || p == end)
        return false;
    // Out of 16 bits is out of range too, rather than wrapping into it.
    if (v < 0 || v > 0xFFFF)
        return false;
    out = uint16_t(v);
    return true;
}

} // namespace

std::optional<TSwitchTimes> ParseSwitchTimes(const std::string& text, bool week)
{
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // CR, LF and CR LF each end a line; empty lines are dropped.
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (!cur.empty())
                lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        lines.push_back(cur);

    // Weekly lines hold hour;minute;second;day;action and daily ones hour;minute;second;action;
    // for example, 8;30;0;1 is 08:30:00 ON with Day 0.
    const size_t want = week ? 5 : 4;
    TSwitchTimes out;
    for (const std::string& line : lines) {
        std::vector<std::string> pieces;
        size_t from = 0;
        // Fields before a semicolon are trimmed and empty ones dropped; the field after the last
        // semicolon is kept as it stands.
        for (size_t semi; (semi = line.find(';', from)) != std::string::npos; from = semi + 1) {
            const std::string p = Trim(line.substr(from, semi - from));
            if (!p.empty())
                pieces.push_back(p);
        }
        if (from < line.size())
            pieces.push_back(line.substr(from));
        // A line of nothing but semicolons and spaces is skipped.
        if (pieces.empty())
            continue;
        // A line of another shape is no switch time: the whole text is refused.
        if (pieces.size() != want)
            return std::nullopt;
        uint16_t v[5] = {0, 0, 0, 0, 0};
        for (size_t i = 0; i < want; ++i)
            if (!ToNumber(pieces[i], v[i]))
                return std::nullopt;
        TSchaltZeit s;
        s.Hour = v[0];
        s.Minute = v[1];
        s.Second = v[2];
        s.Day = week ? v[3] : 0;
        // Any nonzero action switches on.
        s.Action = v[want - 1] != 0;
        // A single entry that Valid rejects refuses the whole text.
        if (!s.Valid(week))
            return std::nullopt;
        out.push_back(s);
    }
    // The result is sorted; a text without any lines gives an empty list, not nullopt.
    SortSwitchTimes(out);
    return out;
}

} // namespace vk
