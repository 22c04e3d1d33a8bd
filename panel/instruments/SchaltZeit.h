#pragma once
// Switch times of the week and day timers and their editor, the ordering and
// sort the timers rely on, the once-per-second switching logic on the
// injectable clock, the day and action names, and the text form of the web
// page.
#include "platform/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vk {

class TReader;
class TWriter;

struct TSchaltZeit {
    uint16_t Hour = 0, Minute = 0, Second = 0;
    uint16_t Day = 0;        // 1 Sunday .. 7 Saturday; 0 in a day timer
    bool Action = false;     // true switches on
    bool Selected = false;   // the editor finds an entry again after sorting
    bool Done = false;       // applied since the last resynchronisation

    // Copies time, day and action, never the marks.
    void Assign(const TSchaltZeit& o)
    {
        Hour = o.Hour;
        Minute = o.Minute;
        Second = o.Second;
        Day = o.Day;
        Action = o.Action;
    }
    int32_t SecondOfDay() const { return Hour * 3600 + Minute * 60 + Second; }
    bool Valid(bool week) const
    {
        return Hour < 24 && Minute < 60 && Second < 60 && (week ? Day >= 1 && Day <= 7 : true);
    }
    void WriteTo(TWriter& w) const;
    void ReadFrom(TReader& r);
};

using TSwitchTimes = std::vector<TSchaltZeit>;

// A before B: by day, then time of day; at the same day and time an off
// entry precedes anything. Not a strict weak ordering: never give it to
// std::sort.
bool SwitchTimePrecedes(const TSchaltZeit& a, const TSchaltZeit& b);
// The exchange sort the timers and the editor use.
void SortSwitchTimes(TSwitchTimes& list);
void DeleteSwitchTime(TSwitchTimes& list, size_t index);

// German "einschalten"/"ausschalten", else "ON"/"OFF".
std::string SwitchActionText(const TSchaltZeit& t);
// Two letters in the UI language; empty for 0 and above 7.
std::string SwitchDayShortName(int day);
// The alarm clock's names (its French Thursday differs).
std::string WeekdayShortName(int day);

// 1 Sunday .. 7 Saturday.
int DayOfWeek(TDateTime t);
// Hour, minute and second of t as a switch time of the given day.
TSchaltZeit SwitchTimeAt(TDateTime t, uint16_t day);
// t's date and time of day in the user's formats.
std::string ShortDateText(TDateTime t);
std::string LongTimeText(TDateTime t);
std::string LongTimeText(int hour, int minute, int second);

// The switching logic of a week timer (Week) or a day timer.
class TSwitchTimer {
public:
    explicit TSwitchTimer(bool week) : Week(week) {}

    // Recomputes the state from the list at the clock's time.
    void Reset();
    // One evaluation; the state may change.
    void Check();
    // Replaces the list (sorted) and resynchronises.
    void SetList(TSwitchTimes list);

    const bool Week;
    TSwitchTimes List;
    TSchaltZeit Now, Last;
    int32_t NextIndex = 0;
    bool State = false;
    uint16_t LastWeekday = 0;

private:
    void TakeNow(TDateTime t);
};

// The web form's text: lines of "H;M;S;D;STAT" (day timer "H;M;S;STAT").
// nullopt when any value is not a number or out of range; the list is
// sorted.
std::optional<TSwitchTimes> ParseSwitchTimes(const std::string& text, bool week);

} // namespace vk
