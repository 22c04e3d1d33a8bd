// The week and day timers on a hand-moved clock: ordering, resynchronisation
// and the once-per-second evaluation, the component's output, the web form,
// the stream and the state file, refusal of impossible times.
#include "ClockRig.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "panel/base/PanelGlobals.h"
#include "panel/instruments/BT_WochenSchaltuhr.h"
#include "panel/instruments/FP_Schaltuhr_woechentlich.h"
#include "panel/instruments/SchaltZeit.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QTemporaryDir>

using namespace vk;
using namespace vk::test;

namespace {

// Day numbers as DayOfWeek returns them, Sunday 1 and Monday 2; Entry's Day uses the same
// numbering, and the day timer's entries carry Day 0.
constexpr int kSunday = 1, kMonday = 2;

// 2024-01-01 was a Monday.
TDateTime TimeSwitchAt(int day, int h, int m, int s)
{
    // The day argument is the day of January 2024, not a weekday number, so TimeSwitchAt(1, ...)
    // is a Monday and TimeSwitchAt(2, ...) the Tuesday after it.
    return EncodeDateTime(2024, 1, day, h, m, s);
}
TDateTime Sunday(int h, int m, int s)
{
    // The day before TimeSwitchAt(1, ...), so moving the clock from here to TimeSwitchAt(1, 0, 0,
    // 0) crosses from Sunday into Monday.
    return EncodeDateTime(2023, 12, 31, h, m, s);
}

// Fields are narrowed to uint16_t without any range check, so impossible times such as hour 24
// reach the code under test exactly as written; the stream test relies on that.
TSchaltZeit Entry(int day, int h, int m, int s, bool on)
{
    TSchaltZeit t;
    t.Day = uint16_t(day);
    t.Hour = uint16_t(h);
    t.Minute = uint16_t(m);
    t.Second = uint16_t(s);
    t.Action = on;
    return t;
}

// German texts and fixed time and date formats make strings such as "Mo. 08:00:00 einschalten"
// compare exactly; the scoped clock makes the code under test read the fake clock for the whole
// test.
class TimeSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(LangGerman);
        Locale().LongTimeFormat = "HH:mm:ss";
        Locale().ShortDateFormat = "dd.MM.yyyy";
    }
    // Must stay declared before scoped: members initialise in declaration order and scoped takes
    // clock by reference.
    FakeClock clock;
    ScopedClock scoped{clock};
};

TEST_F(TimeSwitch, OrderingPutsOffFirstAndSortKeepsDaysApart)
{
    EXPECT_EQ(DayOfWeek(TimeSwitchAt(1, 12, 0, 0)), kMonday);
    EXPECT_EQ(DayOfWeek(Sunday(12, 0, 0)), kSunday);
    // Deliberately out of order: a day-3 entry comes first, and at Monday 17:00 the on entry
    // precedes the off entry, so the sort has to order by day, then time, then action.
    TSwitchTimes list = {Entry(3, 1, 0, 0, true), Entry(2, 17, 0, 0, true), Entry(2, 17, 0, 0, false),
                         Entry(2, 8, 0, 0, true)};
    SortSwitchTimes(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].Hour, 8);
    EXPECT_EQ(list[1].Hour, 17);
    EXPECT_FALSE(list[1].Action);   // off before on at the same time
    EXPECT_TRUE(list[2].Action);
    // The day-3 entry at 01:00 ends up last although its hour is the smallest, so the day outranks
    // the time.
    EXPECT_EQ(list[3].Day, 3);
    // Two off entries at the same time each precede the other; two on entries neither.
    EXPECT_TRUE(SwitchTimePrecedes(Entry(2, 8, 0, 0, false), Entry(2, 8, 0, 0, false)));
    EXPECT_FALSE(SwitchTimePrecedes(Entry(2, 8, 0, 0, true), Entry(2, 8, 0, 0, true)));
}

TEST_F(TimeSwitch, WeekTimerEvaluations)
{
    // One step: set the clock to at, call CheckSwitchTimes and expect state.
    struct Eval {
        TDateTime at;
        bool state;
    };
    // Per case: the list, the clock when the list is set, the state SetSwitchTimes derives from
    // that time, then the evaluations in order.
    const struct {
        const char* what;
        TSwitchTimes list;
        TDateTime start;
        bool startState;
        std::vector<Eval> evals;
    } cases[] = {
        {"Monday list started Monday noon",
         {Entry(kMonday, 8, 0, 0, true), Entry(kMonday, 17, 0, 0, false)},
         TimeSwitchAt(1, 12, 0, 0), true,
         {{TimeSwitchAt(1, 16, 59, 59), true}, {TimeSwitchAt(1, 17, 0, 0), true}, {TimeSwitchAt(1, 17, 0, 1), false}}},
        {"the same list started on Sunday waits for Monday",
         {Entry(kMonday, 8, 0, 0, true), Entry(kMonday, 17, 0, 0, false)},
         Sunday(12, 0, 0), false,
         {{Sunday(23, 59, 59), false}, {TimeSwitchAt(1, 0, 0, 0), false}, {TimeSwitchAt(1, 8, 0, 0), false}, {TimeSwitchAt(1, 8, 0, 1), true}}},
        {"on and off a second apart, first seen after both",
         {Entry(kMonday, 8, 0, 0, true), Entry(kMonday, 8, 0, 1, false)},
         TimeSwitchAt(1, 7, 59, 59), false,
         {{TimeSwitchAt(1, 8, 0, 1), false}, {TimeSwitchAt(1, 8, 0, 2), false}}},
        {"on and off at the same time: on wins",
         {Entry(kMonday, 8, 0, 0, true), Entry(kMonday, 8, 0, 0, false)},
         TimeSwitchAt(1, 7, 0, 0), true,   // the last entry of the sorted list is the on entry
         {{TimeSwitchAt(1, 8, 0, 1), true}}},
        {"the clock set back recomputes the state",
         {Entry(kMonday, 8, 0, 0, true), Entry(kMonday, 17, 0, 0, false)},
         TimeSwitchAt(1, 18, 0, 0), false,
         {{TimeSwitchAt(1, 9, 0, 0), true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh timer per case, so no next index or state carries over from the previous case.
        TWochenSchaltuhr e;
        // The clock is set first because setting the list resynchronises against the current time,
        // which is what yields startState.
        clock.SetNow(c.start);
        e.SetSwitchTimes(c.list);
        EXPECT_EQ(e.State(), c.startState);
        for (const Eval& ev : c.evals) {
            clock.SetNow(ev.at);
            // In the first case 17:00:00 still reads on and 17:00:01 off: an entry fires only once
            // the clock has passed its second, not when it reaches it.
            e.CheckSwitchTimes();
            EXPECT_EQ(e.State(), ev.state) << LongTimeText(ev.at);
        }
    }
}

TEST_F(TimeSwitch, ResynchronisationAtStartSetsNextIndex)
{
    TWochenSchaltuhr e;
    clock.SetNow(TimeSwitchAt(1, 12, 0, 0));
    // At Monday 12:00 the 08:00 on entry already lies behind, so the next entry due is the 17:00
    // off entry at index 1.
    e.SetSwitchTimes({Entry(kMonday, 8, 0, 0, true), Entry(kMonday, 17, 0, 0, false)});
    EXPECT_EQ(e.Timer.NextIndex, 1);
    clock.SetNow(Sunday(12, 0, 0));
    // Resynchronising against Sunday puts both Monday entries ahead, so the index returns to 0 and
    // nothing on has passed.
    e.ResetSwitchTimes();
    EXPECT_EQ(e.Timer.NextIndex, 0);
    EXPECT_FALSE(e.State());
}

TEST_F(TimeSwitch, EntryAtTheCurrentSecondWaitsForTheNextSecond)
{
    TWochenSchaltuhr e;
    clock.SetNow(TimeSwitchAt(1, 7, 59, 59));
    e.SetSwitchTimes({Entry(kMonday, 8, 0, 0, true), Entry(kMonday, 20, 0, 0, false)});
    // At 07:59:59 nothing is due; the check at 08:00:00 reaches the entry's own second and still
    // does not fire it.
    e.CheckSwitchTimes();
    clock.SetNow(TimeSwitchAt(1, 8, 0, 0));
    e.CheckSwitchTimes();
    EXPECT_FALSE(e.State());
    clock.SetNow(TimeSwitchAt(1, 8, 0, 1));
    e.CheckSwitchTimes();
    EXPECT_TRUE(e.State());
}

TEST_F(TimeSwitch, DayTimerRestartsAtMidnight)
{
    TTagesSchaltuhr e;
    // A day timer ignores day numbers, which is why its entries below carry Day 0.
    EXPECT_FALSE(e.IsWeekTimer());
    clock.SetNow(TimeSwitchAt(1, 23, 0, 0));
    // At 23:00 the last entry passed is the 22:00 off entry, so the timer starts off.
    e.SetSwitchTimes({Entry(0, 6, 0, 0, true), Entry(0, 22, 0, 0, false)});
    EXPECT_FALSE(e.State());
    clock.SetNow(TimeSwitchAt(1, 23, 59, 59));
    e.CheckSwitchTimes();
    EXPECT_FALSE(e.State());
    // Passing midnight wraps the list back to index 0, so the 06:00 entry is due again on the new
    // day.
    clock.SetNow(TimeSwitchAt(2, 0, 0, 0));
    e.CheckSwitchTimes();
    EXPECT_FALSE(e.State());
    EXPECT_EQ(e.Timer.NextIndex, 0);
    clock.SetNow(TimeSwitchAt(2, 6, 0, 1));
    e.CheckSwitchTimes();
    EXPECT_TRUE(e.State());
    clock.SetNow(TimeSwitchAt(2, 22, 0, 1));
    e.CheckSwitchTimes();
    EXPECT_FALSE(e.State());
}

TEST_F(TimeSwitch, ComponentDrivesQOncePerSecondOfTicks)
{
    ClockRig<TBTWochenSchaltuhr, TWochenSchaltuhr> rig;
    EXPECT_EQ(rig.comp->Out(0).Name, "Q");
    EXPECT_EQ(rig.comp->Prefix, "WTi");
    rig.clock.SetNow(TimeSwitchAt(1, 7, 59, 58));
    // The list goes straight into Timer.List rather than through SetSwitchTimes; at 07:59:58 both
    // entries lie ahead, so Q starts at 0.
    rig.element.Timer.List = {Entry(kMonday, 8, 0, 0, true), Entry(kMonday, 9, 0, 0, false)};
    rig.Start();
    EXPECT_EQ(double(rig.comp->Out(0).Value), 0);
    rig.clock.SetNow(TimeSwitchAt(1, 8, 0, 1));
    // Nineteen ticks leave Q unchanged and the twentieth applies the passed 08:00 entry, so the
    // component evaluates once per twenty ticks.
    for (int i = 0; i < 19; ++i)
        rig.sheet.TimerTickAll();
    EXPECT_EQ(double(rig.comp->Out(0).Value), 0);   // not before the 20th tick
    rig.sheet.TimerTickAll();
    // Q shows on as 5 and off as 0.
    EXPECT_EQ(double(rig.comp->Out(0).Value), 5);
    rig.clock.SetNow(TimeSwitchAt(1, 9, 0, 1));
    rig.Second();
    EXPECT_EQ(double(rig.comp->Out(0).Value), 0);
}

TEST_F(TimeSwitch, WebSubmissions)
{
    // Rows are hour;minute;second;day;action for the week timer and hour;minute;second;action for
    // the day timer, matching the header the page prints.
    const struct {
        const char* text;
        bool week;
        bool accepted;
        size_t count;
    } cases[] = {
        {"17;0;0;2;0\r\n8;0;0;2;1", true, true, 2},
        {"8;0;0;2;1\r\nx;0;0;2;0", true, false, 0},
        {"25;0;0;2;1", true, false, 0},
        {"8;0;0;0;1", true, false, 0},
        {"8;0;0;8;1", true, false, 0},
        {"8;60;0;2;1", true, false, 0},
        {"65544;0;0;2;1", true, false, 0},   // would wrap to 8 in 16 bits
        {" 8 ; 0 ; 0 ; 2 ;1\r\n\r\n", true, true, 1},
        {"", true, true, 0},
        {"6;0;0;1\r\n22;0;0;0", false, true, 2},
        {"6;0;0;2;1", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TWochenSchaltuhr week;
        TTagesSchaltuhr day;
        // Binding a TTagesSchaltuhr to a TWochenSchaltuhr reference requires the day timer to
        // derive from the week timer, so both take WebSubmit through the same interface.
        TWochenSchaltuhr& e = c.week ? week : day;
        // A known one-entry list with hour 1; any refused text must leave exactly this in place.
        // Day 1 suits the week timer, day 0 the day timer.
        const TSwitchTimes before = {Entry(c.week ? 1 : 0, 1, 2, 3, true)};
        e.SetSwitchTimes(before);
        e.WebSubmit(c.text);
        if (c.accepted) {
            // Blank lines and spaces around fields are tolerated, and an empty text is accepted
            // and leaves no entries.
            EXPECT_EQ(e.SwitchTimes().size(), c.count);
        } else {
            // Refusal is whole: in the second case the valid first row is not kept either, and the
            // earlier list survives unchanged.
            ASSERT_EQ(e.SwitchTimes().size(), 1u);
            EXPECT_EQ(e.SwitchTimes()[0].Hour, 1);
        }
    }
    TWochenSchaltuhr e;
    e.WebSubmit("17;0;0;2;0\r\n8;0;0;2;1");
    EXPECT_EQ(e.SwitchTimes()[0].Hour, 8);   // sorted
}

TEST_F(TimeSwitch, WebPageFormReadsBackWhatItShows)
{
    TWochenSchaltuhr e;
    e.ElementName = "WTi1";
    e.SetSwitchTimes({Entry(kMonday, 8, 0, 0, true), Entry(kMonday, 17, 30, 5, false)});
    TStringList lines;
    // Fills lines with the page's HTML, one string per line.
    e.WebPageSnapshot(lines);
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("Mo. 08:00:00 einschalten</BR>"));
    EXPECT_TRUE(has("Mo. 17:30:05 ausschalten</BR>"));
    EXPECT_TRUE(has("H;M;S;D;STAT</BR>"));
    // The text area's content as a browser sends it back.
    auto open = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("<textarea", 0) == 0; });
    auto close = std::find(lines.begin(), lines.end(), "</textarea></BR>");
    ASSERT_NE(open, lines.end());
    ASSERT_NE(close, lines.end());
    std::string posted;
    for (auto it = open + 1; it != close; ++it)
        posted += *it + "\r\n";
    // Fields are written without leading zeros and with day 2 for Monday, so the text parses
    // straight back into another timer.
    EXPECT_EQ(posted, "8;0;0;2;1\r\n17;30;5;2;0\r\n");
    TWochenSchaltuhr other;
    other.WebSubmit(posted);
    ASSERT_EQ(other.SwitchTimes().size(), 2u);
    EXPECT_EQ(other.SwitchTimes()[1].Minute, 30);

    QTemporaryDir web;
    // A temporary web root for the plain page, cleared at the end so the global setting does not
    // reach other tests.
    PanelGlobals().WebRootFolder = web.path().toStdString() + "/";
    e.RuntimeAdjustable = false;   // not editable: the plain page
    lines.clear();
    e.WebPageSnapshot(lines);
    EXPECT_FALSE(has("H;M;S;D;STAT</BR>"));
    PanelGlobals().WebRootFolder.clear();
}

TEST_F(TimeSwitch, StreamKeepsFileOrderAndRefusesImpossibleTimes)
{
    TWochenSchaltuhr e;
    e.Timer.List = {Entry(kMonday, 17, 0, 0, false), Entry(kMonday, 8, 0, 0, true)};   // unsorted
    e.TextColor = 0x123456;
    e.Tag = 7;
    TStream s;
    TWriter w(s);
    e.WriteData(w);
    s.seek(0);
    TReader r(s);
    TWochenSchaltuhr copy;
    // Read with version 46.
    copy.ReadData(r, 46);
    // Nothing left over: ReadData consumed exactly what WriteData wrote.
    EXPECT_EQ(s.remaining(), 0u);
    ASSERT_EQ(copy.SwitchTimes().size(), 2u);
    // Hour 17 comes first, so the stream keeps the written order and does not sort.
    EXPECT_EQ(copy.SwitchTimes()[0].Hour, 17);
    EXPECT_EQ(copy.TextColor, 0x123456u);
    EXPECT_EQ(copy.Tag, 7);

    int boxes = 0;
    // Counts message boxes instead of showing them, answering each with IDOK.
    SetMessageBoxHandler([&](const MessageRequest&) { ++boxes; return IDOK; });
    TWochenSchaltuhr bad;
    // Hour 24, which Entry lets through unchecked.
    bad.Timer.List = {Entry(kMonday, 24, 0, 0, true)};
    TStream s2;
    TWriter w2(s2);
    bad.WriteData(w2);
    s2.seek(0);
    TReader r2(s2);
    // Read into copy, which already holds two entries, to show what a refused record does to
    // existing state.
    copy.ReadData(r2, 46);
    SetMessageBoxHandler({});
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(s2.remaining(), 0u);   // the rest of the project reads on
    EXPECT_EQ(copy.SwitchTimes().size(), 2u);   // what was there stays
}

TEST_F(TimeSwitch, StateFileRoundTripCheckAndRefusal)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("p.ini").toStdString());
    TWochenSchaltuhr e;
    e.ElementName = "WTi1";
    e.SetSwitchTimes({Entry(kMonday, 8, 0, 0, true), Entry(kMonday, 17, 0, 0, false)});
    // With true as the third argument LoadState only reports whether a usable record exists;
    // nothing has been saved yet, so false.
    EXPECT_FALSE(e.LoadState(ini, "MainModul", true));
    e.SaveState(ini, "MainModul");
    // Keys are numbered per entry from 1 in the section module.element; Day2 is the second entry's
    // day.
    EXPECT_EQ(ini.ReadInteger("MainModul.WTi1", "Day2", 0), kMonday);
    EXPECT_TRUE(e.LoadState(ini, "MainModul", true));

    TWochenSchaltuhr back;
    back.ElementName = "WTi1";
    // With false the record is actually loaded into back's list.
    EXPECT_TRUE(back.LoadState(ini, "MainModul", false));
    ASSERT_EQ(back.SwitchTimes().size(), 2u);
    EXPECT_EQ(back.SwitchTimes()[1].Hour, 17);

    // The day timer writes no day key.
    TTagesSchaltuhr day;
    day.ElementName = "DTi1";
    day.SetSwitchTimes({Entry(0, 6, 0, 0, true)});
    day.SaveState(ini, "MainModul");
    EXPECT_FALSE(ini.ValueExists("MainModul.DTi1", "Day1"));
    EXPECT_TRUE(day.LoadState(ini, "MainModul", true));

    // Two damages at once: an impossible minute in entry 2 and a missing action key in entry 1.
    ini.WriteInteger("MainModul.WTi1", "Minute2", 75);
    ini.DeleteKey("MainModul.WTi1", "Action1");
    EXPECT_FALSE(back.LoadState(ini, "MainModul", true));
    int boxes = 0;
    SetMessageBoxHandler([&](const MessageRequest&) { ++boxes; return IDOK; });
    // Loading anyway shows one message box, still returns true and keeps two entries, the
    // impossible minute coming back as 0.
    EXPECT_TRUE(back.LoadState(ini, "MainModul", false));
    SetMessageBoxHandler({});
    EXPECT_EQ(boxes, 1);
    ASSERT_EQ(back.SwitchTimes().size(), 2u);
    EXPECT_EQ(back.SwitchTimes()[1].Minute, 0);
}

TEST_F(TimeSwitch, NamesInTheThreeLanguages)
{
    const struct {
        int lang;
        const char* sunday;
        const char* thursday;
        const char* alarmThursday;
        const char* on;
    } rows[] = {
        {LangGerman, "So", "Do", "Do", "einschalten"},
        {LangEnglish, "Su", "Th", "Th", "ON"},
        {LangFrench, "Di", "Je", "Ju", "ON"},
    };
    for (const auto& r : rows) {
        SetUiLanguage(r.lang);
        // Both name lists number Sunday 1 and Thursday 5; in French they differ for Thursday, Je
        // against Ju, so both are checked.
        EXPECT_EQ(SwitchDayShortName(1), r.sunday);
        EXPECT_EQ(SwitchDayShortName(5), r.thursday);
        EXPECT_EQ(WeekdayShortName(5), r.alarmThursday);
        EXPECT_EQ(SwitchActionText(Entry(1, 0, 0, 0, true)), r.on);
        EXPECT_EQ(SwitchDayShortName(0), "");
        EXPECT_EQ(SwitchDayShortName(8), "");
    }
    // Restores the language SetUp chooses, as SetUiLanguage is global.
    SetUiLanguage(LangGerman);
}

TEST_F(TimeSwitch, FaceShowsDateAndTime)
{
    clock.SetNow(TimeSwitchAt(1, 12, 34, 56));
    TWochenSchaltuhr e;
    e.resize(160, 56);
    // The pixel count below finds this value as red, so the colour is stored with red in the
    // lowest byte.
    e.TextColor = 0x0000FF;
    QImage img(e.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    e.render(&img);
    // Written only for inspection by eye; nothing in the test reads the file back.
    img.save(QStringLiteral(VK_BINARY_DIR "/week-timer.png"));
    int top = 0, bottom = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Strongly red pixels are counted separately for the upper half, where the date is
            // drawn, and the lower half, where the time is drawn.
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                (y < img.height() / 2 ? top : bottom)++;
        }
    EXPECT_GT(top, 10);      // the date line
    EXPECT_GT(bottom, 10);   // the time line
}

} // namespace
