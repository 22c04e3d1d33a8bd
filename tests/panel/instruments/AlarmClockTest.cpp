// The alarm clock on a hand-moved clock: the once-per-second comparison with
// its midnight wrap, weekday alarms, reset by edge and hotkey, the retained
// triggered state, the stream, the state keys and the web form.
#include "ClockRig.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "panel/instruments/BT_Schaltuhr.h"
#include "panel/instruments/FP_Schaltuhr.h"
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

// 2024-01-01 was a Monday; day 0 of the table below is Sunday 2023-12-31.
TDateTime AlarmClockAt(int day, int h, int m, int s)
{
    // Whole days make up the integer part of a TDateTime, so adding day moves the date and keeps
    // the time of day.
    return EncodeDateTime(2023, 12, 31, h, m, s) + day;
}

// A ClockRig for the alarm clock component and its front element; Q reads output 0 as a logic
// level, high from 2.5.
struct Alarm : ClockRig<TBTSchaltUhr, TSchaltUhr> {
    Alarm() : ClockRig({0}) {}
    bool Q() const { return comp->Out(0).Value >= 2.5; }
};

class AlarmClock : public ::testing::Test {
protected:
    // A German UI and a fixed time format keep texts such as the hint in the form the tests
    // expect.
    void SetUp() override
    {
        SetUiLanguage(LangGerman);
        Locale().LongTimeFormat = "HH:mm:ss";
    }
};

// Each case sets the alarm and the day, starts the clock at start, then moves the clock and runs
// one Second per evaluation. Once high, the output stays high: after 08:00:00 triggers, 08:00:01
// still reads true. With the alarm at 23:59:59, a jump from 23:59:58 to 00:00:01 still passes the
// alarm time across midnight and triggers.
TEST_F(AlarmClock, EvaluationTable)
{
    struct Eval {
        TDateTime at;
        bool q;
    };
    const struct {
        const char* what;
        int alarm[3];
        int day;   // 0 every day, 2 Monday
        TDateTime start;
        std::vector<Eval> evals;
    } cases[] = {
        {"every day at 08:00:00",
         {8, 0, 0}, 0, AlarmClockAt(1, 7, 59, 58),
         {{AlarmClockAt(1, 7, 59, 59), false}, {AlarmClockAt(1, 8, 0, 0), true}, {AlarmClockAt(1, 8, 0, 1), true}}},
        {"00:00:30 is not passed at midnight",
         {0, 0, 30}, 0, AlarmClockAt(1, 23, 59, 58),
         {{AlarmClockAt(1, 23, 59, 59), false}, {AlarmClockAt(2, 0, 0, 0), false}, {AlarmClockAt(2, 0, 0, 29), false}, {AlarmClockAt(2, 0, 0, 30), true}}},
        {"23:59:59 passed during a pause over midnight",
         {23, 59, 59}, 0, AlarmClockAt(1, 23, 59, 58),
         {{AlarmClockAt(2, 0, 0, 1), true}}},
        {"a Monday alarm on Tuesday",
         {8, 0, 0}, 2, AlarmClockAt(2, 7, 0, 0),
         {{AlarmClockAt(2, 8, 0, 0), false}, {AlarmClockAt(2, 9, 0, 0), false}}},
        {"no false alarm at the midnight before a weekday alarm",
         {8, 0, 0}, 2, AlarmClockAt(0, 7, 0, 0),
         {{AlarmClockAt(0, 7, 0, 1), false}, {AlarmClockAt(0, 23, 59, 59), false}, {AlarmClockAt(1, 0, 0, 0), false}, {AlarmClockAt(1, 7, 59, 59), false},
          {AlarmClockAt(1, 8, 0, 0), true}}},
        {"a weekday alarm at midnight itself",
         {0, 0, 0}, 2, AlarmClockAt(0, 23, 59, 58),
         {{AlarmClockAt(0, 23, 59, 59), false}, {AlarmClockAt(1, 0, 0, 0), true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Alarm a;
        ASSERT_TRUE(a.element.SetAlarm(c.alarm[0], c.alarm[1], c.alarm[2]));
        a.element.Day = c.day;
        a.clock.SetNow(c.start);
        a.Start();
        // Starting never sets the output, even when the start time lies past the alarm.
        EXPECT_FALSE(a.Q());
        for (const Eval& e : c.evals) {
            a.clock.SetNow(e.at);
            a.Second();
            EXPECT_EQ(a.Q(), e.q) << DecodeDateTime(e.at).hour << ":" << DecodeDateTime(e.at).minute;
        }
    }
}

TEST_F(AlarmClock, ResetByFallingEdgeAndHotkey)
{
    Alarm a;
    a.element.SetAlarm(8, 0, 0);
    a.clock.SetNow(AlarmClockAt(1, 7, 59, 59));
    a.Start();
    a.Step();
    // Sets PrevTime directly to 07:59:59 so that the next Second passes 08:00:00 however often the
    // helper runs. The ASSERT inside the lambda returns only from the lambda.
    auto trigger = [&] {
        a.clock.SetNow(AlarmClockAt(1, 7, 59, 59));
        a.comp->PrevTime = a.clock.Now();
        a.clock.SetNow(AlarmClockAt(1, 8, 0, 0));
        a.Second();
        ASSERT_TRUE(a.Q());
    };
    trigger();
    a.Set(0, 0);   // falling edge
    a.Step();
    // The falling edge also clears Triggered, not just the output.
    EXPECT_FALSE(a.Q());
    EXPECT_FALSE(a.comp->Triggered);
    trigger();
    a.Set(0, 5);   // rising edge: nothing
    a.Step();
    EXPECT_TRUE(a.Q());
    // Hotkey 1 resets the output at once, without a step; hotkey 0 below leaves a triggered output
    // high.
    a.element.HotkeyAction(1);   // "= RST"
    EXPECT_FALSE(a.Q());
    trigger();
    a.element.HotkeyAction(0);
    EXPECT_TRUE(a.Q());
}

// SaveState writes Triggered under the section MainModul.Ti plus the component number. Start
// clears the output, and LoadState sets it high again from the file.
TEST_F(AlarmClock, TriggeredStateSurvivesANewRun)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("s.ini").toStdString());
    Alarm a;
    a.element.SetAlarm(8, 0, 0);
    a.clock.SetNow(AlarmClockAt(1, 7, 59, 59));
    a.Start();
    a.clock.SetNow(AlarmClockAt(1, 8, 0, 0));
    a.Second();
    a.comp->SaveState(ini, "MainModul");
    EXPECT_TRUE(ini.ReadBool("MainModul.Ti" + std::to_string(a.comp->Number), "Triggered", false));
    a.Start();
    EXPECT_FALSE(a.Q());
    a.comp->LoadState(ini, "MainModul", 0);
    EXPECT_TRUE(a.Q());
}

TEST_F(AlarmClock, StreamVersionsAndStateKeys)
{
    TSchaltUhr e;
    e.SetAlarm(6, 30, 15);
    e.Day = 3;
    e.AlarmColor = 0x00FF00;
    TStream s;
    TWriter w(s);
    e.WriteData(w);
    {
        s.seek(0);
        TReader r(s);
        TSchaltUhr copy;
        // Read as version 46, the copy gets the alarm, day and colour back, and nothing written is
        // left unread.
        copy.ReadData(r, 46);
        EXPECT_EQ(copy.AlarmSecondOfDay(), 6 * 3600 + 30 * 60 + 15);
        EXPECT_EQ(copy.Day, 3);
        EXPECT_EQ(copy.AlarmColor, 0x00FF00u);
        EXPECT_EQ(s.remaining(), 0u);
    }
    {
        s.seek(0);
        TReader r(s);
        TSchaltUhr old;
        old.ReadData(r, 1);   // version 1 has no day
        EXPECT_EQ(old.Day, 0);
        EXPECT_GT(s.remaining(), 0u);   // the typed day is left unread
    }

    QTemporaryDir dir;
    TIniFile ini(dir.filePath("p.ini").toStdString());
    e.ElementName = "Ti1";
    // Returns false while the file has no section for Ti1 yet.
    EXPECT_FALSE(e.LoadState(ini, "MainModul", true));
    e.SaveState(ini, "MainModul");
    EXPECT_EQ(ini.ReadInteger("MainModul.Ti1", "Minute", -1), 30);
    EXPECT_TRUE(e.LoadState(ini, "MainModul", true));
    TSchaltUhr back;
    back.ElementName = "Ti1";
    back.LoadState(ini, "MainModul", false);
    EXPECT_EQ(back.AlarmSecondOfDay(), e.AlarmSecondOfDay());
    EXPECT_EQ(back.Day, 3);

    // An hour of 24 is out of range. Loading shows one message box and keeps the alarm already
    // held.
    ini.WriteInteger("MainModul.Ti1", "Hour", 24);
    int boxes = 0;
    // The handler counts boxes and answers IDOK; it is cleared afterwards so other tests get the
    // default handling.
    SetMessageBoxHandler([&](const MessageRequest&) { ++boxes; return IDOK; });
    back.LoadState(ini, "MainModul", false);
    SetMessageBoxHandler({});
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(back.AlarmSecondOfDay(), e.AlarmSecondOfDay());
}

// Each submit is a letter (H, M, S or D) followed by a number, applied to the current alarm.
// Starting from 07:05:00, H9 gives 9 * 3600 + 300. Out-of-range values (H24, D8), a non-number
// (Hx) and an unknown letter (X1) change nothing.
TEST_F(AlarmClock, WebFormAndSubmit)
{
    TSchaltUhr e;
    e.SetAlarm(7, 5, 0);
    TStringList lines;
    e.WebPageSnapshot(lines);
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("<option VALUE=\"H7\"selected>7"));
    EXPECT_TRUE(has("<option VALUE=\"M5\"selected>5"));
    EXPECT_TRUE(has("<option VALUE=\"D0\"selected>" + Translate("T\xC3\xA4glich")));
    EXPECT_TRUE(has("</select></BR></BR>"));
    const struct {
        const char* value;
        int second;
        int day;
    } submits[] = {
        {"H9", 9 * 3600 + 300, 0}, {"M59", 9 * 3600 + 59 * 60, 0}, {"S7", 9 * 3600 + 59 * 60 + 7, 0},
        {"D2", 9 * 3600 + 59 * 60 + 7, 2}, {"H24", 9 * 3600 + 59 * 60 + 7, 2}, {"Hx", 9 * 3600 + 59 * 60 + 7, 2},
        {"D8", 9 * 3600 + 59 * 60 + 7, 2}, {"X1", 9 * 3600 + 59 * 60 + 7, 2},
    };
    for (const auto& s : submits) {
        SCOPED_TRACE(s.value);
        e.WebSubmit(s.value);
        EXPECT_EQ(e.AlarmSecondOfDay(), s.second);
        EXPECT_EQ(e.Day, s.day);
    }
}

// The hint shows the weekday and the alarm time. In the rendered face, the alarm line falls in the
// lower half, in the alarm colour; 0x0000FF shows as red here.
TEST_F(AlarmClock, FaceAndHint)
{
    Alarm a;
    a.clock.SetNow(AlarmClockAt(1, 12, 0, 0));
    a.element.SetAlarm(6, 0, 0);
    a.element.Day = 2;
    EXPECT_NE(a.comp->GetHintText().find("\rMo. 06:00:00"), std::string::npos);
    a.element.resize(160, 56);
    a.element.AlarmColor = 0x0000FF;
    QImage img(a.element.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    a.element.render(&img);
    // Writes the face to the build directory; the checks below use the image in memory.
    img.save(QStringLiteral(VK_BINARY_DIR "/alarm-clock.png"));
    // Counts strongly red pixels separately for the upper and lower halves of the image.
    int redBottom = 0, redTop = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                (y < img.height() / 2 ? redTop : redBottom)++;
        }
    EXPECT_GT(redBottom, 10);   // the alarm line in the alarm colour
    EXPECT_EQ(redTop, 0);       // the current time in the text colour
}

} // namespace
