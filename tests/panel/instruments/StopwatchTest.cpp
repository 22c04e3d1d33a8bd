// The stopwatch pair on a hand-moved performance counter: display text while
// running and stopped, "T" and "$T", edges, the menu, the 99-hour stop and
// the retained state.
#include "ClockRig.h"
#include "core/Translation.h"
#include "panel/instruments/BT_Stoppuhr.h"
#include "panel/instruments/FP_Stoppuhr.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

using namespace vk;
using namespace vk::test;

namespace {

// Couples the stopwatch component with its front element on the rig's clock and starts it; in
// these tests Pulse(0), Pulse(1) and Pulse(2) act as start, stop and reset.
struct Watch : ClockRig<TBTStopUhr, TStopUhr> {
    Watch() : ClockRig({0, 1, 2}) { Start(); }
    // Output 0 carries the elapsed time as a number in seconds, and output 1 carries the same time
    // as text.
    double T() const { return double(comp->Out(0).Value); }
    std::string TText() const { return comp->Out(1).GetText(); }
};

TEST(Stopwatch, RunningShowsTenthsAndStopShowsMilliseconds)
{
    Watch w;
    w.Pulse(0);
    // 1.2346 s: the running display cuts this to tenths, 1.2, shown as 01:200, while the numeric
    // output keeps the full value.
    w.clock.AdvanceSeconds(1.2346);
    w.Step();
    EXPECT_EQ(w.element.DisplayText, "00:00:01:200");
    EXPECT_EQ(w.TText(), "00:00:01:200");
    EXPECT_NEAR(w.T(), 1.2346, 1e-6);   // not rounded while running
    // On stop the display switches to milliseconds and cuts 1234.6 ms to 234, whereas T is rounded
    // to 1.235 s.
    w.Pulse(1);
    EXPECT_FALSE(w.element.Running);
    EXPECT_EQ(w.element.DisplayText, "00:00:01:234");
    EXPECT_EQ(w.TText(), "00:00:01:234");
    EXPECT_DOUBLE_EQ(w.T(), 1.235);
}

TEST(Stopwatch, EdgesAndMenuStartStopAndReset)
{
    // Each row: what happens, then the expected display.
    Watch w;
    w.Pulse(0);
    w.clock.AdvanceSeconds(2);
    w.Pulse(1);
    EXPECT_EQ(w.element.DisplayText, "00:00:02:000");
    w.clock.AdvanceSeconds(30);   // stopped: not counted
    w.element.MenuClick(1);       // "Start" from the pop-up menu
    w.clock.AdvanceSeconds(3);
    w.element.HotkeyAction(2);    // "= STP"
    // 2 s before the pause plus 3 s after the menu start; the 30 s while stopped are left out.
    EXPECT_EQ(w.element.DisplayText, "00:00:05:000");
    EXPECT_DOUBLE_EQ(w.T(), 5.0);
    w.Pulse(1);                   // stop while stopped does nothing
    EXPECT_EQ(w.element.DisplayText, "00:00:05:000");

    w.Pulse(0);
    w.clock.AdvanceSeconds(1);
    w.Step();
    EXPECT_TRUE(w.element.Running);
    w.Pulse(2);                   // reset while running
    EXPECT_FALSE(w.element.Running);
    EXPECT_EQ(w.element.DisplayText, "00:00:00:000");
    EXPECT_EQ(w.T(), 0);
    // After a reset the watch stays stopped, so time passing leaves the display at zero.
    w.clock.AdvanceSeconds(1);
    w.Step();
    EXPECT_EQ(w.element.DisplayText, "00:00:00:000");

    // A level held low starts once; a rising edge does nothing.
    w.Set(0, 0);
    w.Step();
    EXPECT_TRUE(w.element.Running);
    // Menu item 2 stops the watch although the start input is still held low, and the held level
    // does not start it again.
    w.element.MenuClick(2);
    w.Step();
    EXPECT_FALSE(w.element.Running);
    w.Set(0, 5);
    w.Step();
    EXPECT_FALSE(w.element.Running);
}

TEST(Stopwatch, RunningStepsRepaintOnlyChangedCells)
{
    Watch w;
    std::vector<TRect> cells;
    w.element.InvalidateHook = [&](const TRect& r) { cells.push_back(r); };
    w.Pulse(0);
    w.clock.AdvanceSeconds(1);
    cells.clear();
    w.Step();   // 00:00:00:000 -> 00:00:01:000: one cell
    ASSERT_EQ(cells.size(), 1u);
    const TRect seconds = cells[0];
    // The seconds digits lie right of the first third, after the hour and minute cells.
    EXPECT_GT(seconds.left, w.element.width() / 3);
    cells.clear();
    // Going from 1.000 s to 1.040 s leaves the shown tenths at 0.
    w.clock.AdvanceMs(40);
    w.Step();   // hundredths hidden while running: nothing changes
    EXPECT_TRUE(cells.empty());
    // Going from 1.040 s to 1.140 s turns the tenths from 0 to 1, so the one invalidated cell lies
    // right of the seconds cell.
    w.clock.AdvanceMs(100);
    w.Step();   // the tenths digit only
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_GT(cells[0].left, seconds.right);
}

TEST(Stopwatch, StopsItselfAtNinetyNineHours)
{
    Watch w;
    w.Pulse(0);
    // 98·3600 + 3599 s is 98:59:59, one second short of the 99-hour stop.
    w.clock.AdvanceSeconds(98 * 3600 + 3599);
    w.Step();
    EXPECT_TRUE(w.element.Running);
    w.clock.AdvanceSeconds(1);
    w.Step();
    EXPECT_FALSE(w.element.Running);
    EXPECT_EQ(w.element.DisplayText.substr(0, 8), "99:00:00");
}

TEST(Stopwatch, StateRestoresElapsedTimeAndRunningFlag)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("s.ini").toStdString();
    {
        Watch w;
        w.Pulse(0);
        w.clock.AdvanceSeconds(10);
        w.Step();
        TIniFile ini(path);
        w.comp->SaveState(ini, "MainModul");
        // 10 s is stored as 100000000 in the low word, which is 10 000 000 ticks per second.
        EXPECT_EQ(ini.ReadInteger("MainModul." + w.comp->Name(), "TimeL", -1), 100000000);
        EXPECT_TRUE(ini.ReadBool("MainModul." + w.comp->Name(), "Running", false));
        // Past 2^32 ticks the high word counts.
        w.clock.AdvanceSeconds(500);
        w.Step();
        // This is saved under a second section so the MainModul entries keep the 10 s state;
        // UpdateFile then writes both sections to disk.
        w.comp->SaveState(ini, "Later");
        // 510 s gives 5 100 000 000 ticks, which is above 2^32 = 4 294 967 296, so the high word
        // becomes 1.
        EXPECT_EQ(ini.ReadInteger("Later." + w.comp->Name(), "TimeH", -1), 1);
        ini.UpdateFile();
    }
    Watch w;
    TIniFile ini(path);
    // A fresh watch takes back the 10 s and the running flag, so it goes on counting from there.
    w.comp->LoadState(ini, "MainModul", 0);
    EXPECT_TRUE(w.element.Running);
    EXPECT_DOUBLE_EQ(w.T(), 10.0);
    w.clock.AdvanceSeconds(1);
    w.Step();
    EXPECT_EQ(w.element.DisplayText, "00:00:11:000");
}

TEST(Stopwatch, OlderComponentWithOneOutputHasNoTextOutput)
{
    FakeClock clock;
    ScopedClock scoped(clock);
    TPlatine sheet;
    auto c = MakeObject<TBTStopUhr>();
    // The component accepts three inputs with one output, but not three inputs with three outputs.
    EXPECT_TRUE(c->AcceptsPinCounts(3, 1));
    EXPECT_FALSE(c->AcceptsPinCounts(3, 3));
    c->SetOutputCount(1);
    c->NameOutputs();
    auto& comp = static_cast<TBTStopUhr&>(sheet.AddObject(std::move(c)));
    TStopUhr e;
    LinkFrontElement(comp, e);
    sheet.PrepareSimulation();
    sheet.SimStartAll();
    comp.Start();
    clock.AdvanceSeconds(2);
    sheet.SimStep();
    comp.Stop();
    EXPECT_EQ(comp.OutputCount, 1);
    EXPECT_DOUBLE_EQ(double(comp.Out(0).Value), 2.0);
    // Clearing here destroys the component before e; otherwise e, the later local, would be
    // destroyed first.
    sheet.Objects.clear();
}

TEST(Stopwatch, ElementStreamAndLook)
{
    TStopUhr e;
    e.resize(160, 40);
    e.TextColor = 0x0000FF;
    TStream s;
    TWriter w(s);
    e.WriteData(w);
    s.seek(0);
    TReader r(s);
    TStopUhr copy;
    // Reads the record back as version 46; a remaining() of zero then shows that the reader
    // consumed exactly what WriteData wrote.
    copy.ReadData(r, 46);
    EXPECT_EQ(copy.width(), 160);
    EXPECT_EQ(copy.height(), 40);
    EXPECT_EQ(copy.TextColor, 0x0000FFu);
    EXPECT_EQ(s.remaining(), 0u);

    QImage img(copy.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    copy.render(&img);
    img.save(QStringLiteral(VK_BINARY_DIR "/stopwatch.png"));
    // Counts strongly red pixels, which the test expects the digits drawn in TextColor 0x0000FF to
    // produce.
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
        }
    EXPECT_GT(red, 20);   // the digits in the text colour
    EXPECT_NEAR(img.pixelColor(copy.width() / 2, copy.height() - 4).red(), 0xC0, 24);   // gradient face
}

} // namespace
