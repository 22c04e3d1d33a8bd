/*
 * Implements the alarm clock component. Every 20th tick, Evaluate reads the clock, compares the
 * second of the day with the element's alarm second and latches "Q" high. SimStart, which
 * ResetAlarm also calls, clears the latch, the edge memory and the tick count. It also sets
 * PrevTime to the present time, so only alarm times reached after the start or reset can fire.
 */
#include "panel/instruments/BT_Schaltuhr.h"

#include "core/Translation.h"
#include "panel/instruments/BT_WochenSchaltuhr.h"
#include "panel/instruments/SchaltZeit.h"
#include "platform/Canvas.h"
#include "platform/IniFile.h"

#include <cmath>

namespace vk {

namespace {

// Seconds since midnight, 0..86399; for example 13:05:07 gives 13*3600 + 5*60 + 7 = 47107.
int SecondOfDay(TDateTime t)
{
    const DateTimeParts d = DecodeDateTime(t);
    return d.hour * 3600 + d.minute * 60 + d.second;
}

} // namespace

TBTSchaltUhr::~TBTSchaltUhr()
{
    // Clears the element's reset callback so it keeps no lambda that captures this destroyed
    // component.
    if (TSchaltUhr* e = Element())
        e->OnReset = nullptr;
}

void TBTSchaltUhr::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(1, 1, "TSchaltUhr", "Ti", 18205);
    WantsTicks = true;
}

std::string TBTSchaltUhr::GetDefaultName() const
{
    return ByLanguage("Wecker", "Alarm clock", "Alarme horloge");
}

void TBTSchaltUhr::NameInputs()
{
    if (InputCount >= 1)
        In(0).SetName("|RST");
}

void TBTSchaltUhr::NameOutputs()
{
    if (OutputCount >= 1)
        Out(0).SetName("Q");
}

void TBTSchaltUhr::SetFrontElement(TFP_Element* e)
{
    // Only a different old element loses the callback; re-attaching the same element keeps it, and
    // the lines below set it again.
    if (TSchaltUhr* old = Element(); old && old != e)
        old->OnReset = nullptr;
    TFrontComponentOf::SetFrontElement(e);
    if (TSchaltUhr* s = Element())
        s->OnReset = [this] { ResetAlarm(); };
}

std::string TBTSchaltUhr::GetHintText() const
{
    std::string hint = TFrontComponentOf::GetHintText();
    if (const TSchaltUhr* e = Element()) {
        hint += "\r";
        const std::string day = WeekdayShortName(e->Day);
        if (!day.empty())
            hint += day + ". ";
        const int a = e->AlarmSecondOfDay();
        // Splits the alarm second into hours, minutes and seconds; 3725 gives 1, 2 and 5.
        hint += LongTimeText(a / 3600, a / 60 % 60, a % 60);
    }
    return hint;
}

void TBTSchaltUhr::SimStart()
{
    if (TSchaltUhr* e = Element())
        e->OnReset = [this] { ResetAlarm(); };
    TickCounter = 0;
    SetOutputHigh(0, false);
    PrevReset = false;
    PrevTime = GetClock().Now();
    Triggered = false;
}

void TBTSchaltUhr::Calculate()
{
    const bool r = InputHigh(0);
    // A falling edge on "|RST" resets; holding it low only resets once.
    if (PrevReset && !r)
        ResetAlarm();
    PrevReset = r;
}

void TBTSchaltUhr::TimerTick()
{
    // Evaluates on every 20th tick only, then starts counting again.
    if (++TickCounter < 20)
        return;
    TickCounter = 0;
    Evaluate();
}

void TBTSchaltUhr::Evaluate()
{
    TSchaltUhr* e = Element();
    if (!e)
        return;
    e->InvalidateTime();
    const TDateTime t = GetClock().Now();
    // The previous time follows the clock on every day, so that a weekday
    // alarm does not see the midnight before its day as the wrap past it.
    const int prev = SecondOfDay(PrevTime);
    // PrevTime is updated before the weekday test, so on a day that doesn't match, the skipped
    // time is not carried over to the next evaluation.
    PrevTime = t;
    if (e->Day > 0 && DayOfWeek(t) != e->Day)
        return;
    const int now = SecondOfDay(t);
    const int alarm = e->AlarmSecondOfDay();
    // Plain case within one day: prev 3599, alarm 3600, now 3600 fires, and the next step (prev
    // 3600) does not fire again.
    const bool passed = prev < alarm && alarm <= now;
    // now < prev means midnight lay between the two readings: prev 86399, now 1 fires for alarm 0
    // (alarm <= now) or for an alarm after 86399.
    const bool wrapped = now < prev && (alarm <= now || alarm > prev);
    if (passed || wrapped) {
        SetOutputHigh(0, true);
        Triggered = true;
    }
}

void TBTSchaltUhr::SaveState(TIniFile& ini, const std::string& sheetPath)
{
    ini.WriteBool(StateSection(sheetPath), "Triggered", Triggered);
}

void TBTSchaltUhr::LoadState(TIniFile& ini, const std::string& sheetPath, int)
{
    Triggered = ini.ReadBool(StateSection(sheetPath), "Triggered", false);
    // The output is restored together with the saved latch, so a triggered alarm stays high after
    // loading.
    SetOutputHigh(0, Triggered);
}

void TBTSchaltUhr::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    PaintClockSymbol(canvas, cx, cy, Selected ? kSelectedColor : Colour);
}

} // namespace vk
