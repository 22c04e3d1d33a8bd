// The Y(t) recorder element: time base, view following the samples, zoom,
// its stream record, retained state, hotkeys, menu and web requests.
#include "core/Hotkey.h"
#include "panel/instruments/FP_Yt_Schreiber.h"
#include "panel/instruments/Schreiber_Bedienung_Yt.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "panel/instruments/Schreiber_Raster.h"
#include "panel/instruments/Schreiber_Xscale.h"
#include "panel/instruments/Schreiber_YScale.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QThread>

#include <atomic>
#include <cstring>
#include <thread>

using namespace vk;

namespace {

// Each test gets a new element under a fake clock that is installed before the element is made.
class YtElement : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = std::make_unique<FakeClock>();
        scoped = std::make_unique<ScopedClock>(*clock);
        e = std::make_unique<TFPGraf>();
    }
    void TearDown() override
    {
        // The element goes first, while the fake clock is still installed; the scope then
        // uninstalls it before the clock itself is freed.
        e.reset();
        scoped.reset();
    }
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ScopedClock> scoped;
    std::unique_ptr<TFPGraf> e;
};

} // namespace

TEST_F(YtElement, NewElementAppliesItsIndexOnlyWhenAsked)
{
    // A new element holds index 0 yet a 0.1 s sample time and no selection in its 20-entry list;
    // only ApplyTimebase sets 0.001 s and selects entry 0.
    EXPECT_EQ(e->TimebaseIndex, 0);
    EXPECT_DOUBLE_EQ(e->SampleTime, 0.1);
    EXPECT_EQ(e->Control->TB_Combo->currentIndex(), -1);
    EXPECT_EQ(e->Control->TB_Combo->count(), 20);
    e->ApplyTimebase();
    EXPECT_DOUBLE_EQ(e->SampleTime, 0.001);
    EXPECT_EQ(e->Control->TB_Combo->currentIndex(), 0);
    // An index outside the table leaves the sample time; the list shows nothing.
    e->TimebaseIndex = 25;
    e->ApplyTimebase();
    EXPECT_DOUBLE_EQ(e->SampleTime, 0.001);
    EXPECT_EQ(e->Control->TB_Combo->currentIndex(), -1);
}

TEST_F(YtElement, FollowKeepsTheNewestSampleInView)
{
    // With a single sample the span is one 0.1 s sample per raster column, newest at 0: a
    // 500-pixel raster gives XLow = 0.1 - 50 = -49.9.
    const int rw = e->Graf->Raster->width();
    e->AddPoint(0, 0, 1);
    e->Follow(1);
    // One sample per pixel column, the newest at the right edge.
    EXPECT_NEAR(e->Graf->XScale->XHigh, 0.0, 1e-12);
    EXPECT_NEAR(e->Graf->XScale->XLow, 0.1 - 0.1 * rw, 1e-9);

    // With a 10 s window and samples up to 29.9 s, the view becomes 20 to 30 s.
    e->TimeWindow = 10;
    for (int i = 1; i < 300; ++i)
        e->AddPoint(0, 0.1 * i, 1);
    const int64_t before = e->LastRepaint;
    // The clock is moved so this Follow may repaint; LastRepaint records when it did.
    clock->AdvanceSeconds(1);
    e->Follow(1);
    EXPECT_NEAR(e->Graf->XScale->XHigh, 30, 1e-9);
    EXPECT_NEAR(e->Graf->XScale->XLow, 20, 1e-9);
    EXPECT_NE(e->LastRepaint, before);
    // The next repaint waits for window / panel width seconds.
    const int64_t last = e->LastRepaint;
    e->Follow(1);
    EXPECT_EQ(e->LastRepaint, last);
    // Just over 10 / panel width seconds later a repaint is due again.
    clock->AdvanceSeconds(10.0 / e->Graf->PlotPanel->width() + 1e-6);
    e->Follow(1);
    EXPECT_NE(e->LastRepaint, last);
}

TEST_F(YtElement, CurvesListAboutOnePointPerColumnUpToBothEdges)
{
    // 5000 points 0.01 s apart on channel 1 span 0 to 49.99 s; the 10 to 20 s range covers indexes
    // 1000 to 2000.
    e->SampleTime = 0.01;
    for (int i = 0; i < 5000; ++i)
        e->AddPoint(1, 0.01 * i, i % 7);
    e->Graf->SetRange(10, -10, 20, 10);   // indexes 1000..2000
    const auto& pts = e->Graf->Curves[1]->Points;
    ASSERT_GT(pts.size(), 2u);
    EXPECT_DOUBLE_EQ(pts.front()->X, 9.99);   // one before the left edge
    EXPECT_GE(pts.back()->X, 20.0);          // the first beyond the right edge
    // The curve is thinned to about one point per raster column, at most width + 3 with the points
    // beyond both edges; channel 0 has no data and so no points.
    EXPECT_LE(pts.size(), size_t(e->Graf->Raster->width()) + 3);
    EXPECT_TRUE(e->Graf->Curves[0]->Points.empty());
}

TEST_F(YtElement, ZoomAllPagesAndReset)
{
    for (int i = 0; i < 10; ++i)
        e->AddPoint(2, i, 3);
    // All ten points equal 3, so the y range is widened to 3 ± 100000; x spans the first to the
    // last point, 0 to 9.
    e->ZoomAll();
    EXPECT_DOUBLE_EQ(e->Graf->YScale->YLow, 3 - 100000);
    EXPECT_DOUBLE_EQ(e->Graf->YScale->YHigh, 3 + 100000);
    EXPECT_DOUBLE_EQ(e->Graf->XScale->XLow, 0);
    EXPECT_DOUBLE_EQ(e->Graf->XScale->XHigh, 9);
    // Not while running, unless auto zoom is on.
    e->Graf->SetRange(1, 0, 1, 0);
    e->SetRunning(true);
    e->ZoomAll();
    EXPECT_DOUBLE_EQ(e->Graf->XScale->XHigh, 1);
    e->SetRunning(false);

    // y 1 to 5, x 10 to 20: a page moves x by the 10 s width to 20..30, and two pages back reach
    // 0..10.
    e->Graf->SetRange(5, 1, 20, 10);
    e->PageForward();
    EXPECT_DOUBLE_EQ(e->Graf->XScale->XLow, 20);
    EXPECT_DOUBLE_EQ(e->Graf->XScale->XHigh, 30);
    EXPECT_DOUBLE_EQ(e->Graf->YScale->YHigh, 10);   // back to the stored y range
    e->PageBack();
    e->PageBack();
    EXPECT_DOUBLE_EQ(e->Graf->XScale->XLow, 0);
    e->TimeWindow = 5;
    // Reset shows 0 up to the time window, here 5 s.
    e->ZoomReset();
    EXPECT_DOUBLE_EQ(e->Graf->XScale->XHigh, 5);
}

TEST_F(YtElement, TheLimitOfPointsStopsTheRecording)
{
    int stops = 0;
    e->OnStop = [&](TFPGraf*) { ++stops; };
    // Points below kMaxRecorderPoints call nothing; the point that reaches the limit calls OnStop
    // once.
    for (size_t i = 0; i < kMaxRecorderPoints - 1; ++i)
        e->AddPoint(0, double(i), 0);
    EXPECT_EQ(stops, 0);
    e->AddPoint(0, 1e6, 0);
    EXPECT_EQ(stops, 1);
}

TEST_F(YtElement, ChangingTheTimeBaseWhileRecordingKeepsTheRecording)
{
    size_t pointsAtStop = 0;
    int records = 0;
    // The handlers stand in for the component: OnStop notes the points present and ends the run,
    // OnRecord starts a new one.
    e->OnStop = [&](TFPGraf* g) {
        pointsAtStop = g->Channels[0].size();
        g->SetRunning(false);
    };
    e->OnRecord = [&](TFPGraf* g) {
        ++records;
        g->SetRunning(true);
    };
    e->SetRunning(true);
    for (int i = 0; i < 50; ++i)
        e->AddPoint(0, 0.1 * i, i);
    e->TimebaseIndex = 9;
    // Changing the base while running calls OnStop with all 50 points, then OnRecord once, and
    // sets 1.0 s for index 9.
    e->ApplyTimebase();
    // The stop (which saves) saw every point, then a new recording began.
    EXPECT_EQ(pointsAtStop, 50u);
    EXPECT_EQ(records, 1);
    EXPECT_DOUBLE_EQ(e->SampleTime, 1.0);
    EXPECT_TRUE(e->Running);
}

TEST_F(YtElement, TimeBaseHotkeysStopAtTheEndsAndWhileRunning)
{
    QComboBox* c = e->Control->TB_Combo;
    c->setCurrentIndex(19);
    // Action 12 steps the list up and 13 down; neither goes past entry 19 or 0, and while running
    // neither changes it.
    e->HotkeyAction(12);   // TB+
    EXPECT_EQ(c->currentIndex(), 19);
    c->setCurrentIndex(0);
    e->HotkeyAction(13);   // TB-
    EXPECT_EQ(c->currentIndex(), 0);
    e->HotkeyAction(12);
    EXPECT_EQ(c->currentIndex(), 1);
    EXPECT_EQ(e->TimebaseIndex, 1);
    e->SetRunning(true);
    e->HotkeyAction(12);
    EXPECT_EQ(c->currentIndex(), 1);
    // Key events reach the functions through the element's hotkeys.
    e->SetRunning(false);
    // Binding slot 0 to the key A with action 12 makes HotkeyDown step the list from 1 to 2; the
    // element offers 14 actions in 10 slots.
    e->HotkeyList[0]->Key = 'A';
    e->HotkeyList[0]->Action = 12;
    e->HotkeyDown('A', 0);
    EXPECT_EQ(c->currentIndex(), 2);
    EXPECT_EQ(e->HotkeyActions->size(), 14u);
    EXPECT_EQ(e->HotkeyList.size(), 10u);
}

TEST_F(YtElement, MenuEntriesThatWouldDisturbARunAreDisabled)
{
    e->SetRunning(true);
    // PopupOpened refreshes which of the 13 entries are enabled: during a run Zoom reset and
    // Laden... are off, while the entry before Zoom reset stays on.
    e->PopupOpened();
    const QList<QAction*> a = e->PopupMenu()->actions();
    ASSERT_EQ(a.size(), 13);
    EXPECT_EQ(a[7]->text().toStdString(), "Zoom reset");
    EXPECT_EQ(a[9]->text().toStdString(), "Laden...");
    EXPECT_FALSE(a[7]->isEnabled());
    EXPECT_FALSE(a[9]->isEnabled());
    EXPECT_TRUE(a[6]->isEnabled());
    e->SetRunning(false);
    e->PopupOpened();
    EXPECT_TRUE(a[9]->isEnabled());
}

TEST_F(YtElement, StreamRecordRoundTripAndLayout)
{
    // Layout after the base element's data: width and height as 16-bit values, the sample time 0.2
    // s of index 7 and the y range as 6-byte Real48 values, the unit as a length byte plus 10 text
    // bytes, then soft scrolling, the index and a zero byte.
    e->resize(400, 250);
    e->SetUnit("Volt");
    e->YRangeLow = -10;
    e->YRangeHigh = 10;
    e->TimebaseIndex = 7;
    e->ApplyTimebase();
    e->TimeWindow = 12.5;
    e->ExportPrefix = "Run";
    e->Overwrite = true;
    e->Graf->Curves[2]->Color = 0x123456;
    e->Graf->Curves[3]->PenWidth = 4;
    e->Graf->Headline = "Head";
    e->Graf->Comments = {"one", "two"};
    e->Graf->PrinterIndex = 2;
    e->Graf->AutoZoom = true;

    TStream s;
    TWriter w(s);
    e->WriteData(w);
    TStream base;
    TWriter bw(base);
    e->TFP_Element::WriteData(bw);
    const auto& b = s.bytes();
    // at marks where the recorder's own fields begin, right after what TFP_Element writes.
    size_t at = base.size();
    int16_t cw = 0, ch = 0;
    std::memcpy(&cw, &b[at], 2);
    std::memcpy(&ch, &b[at + 2], 2);
    EXPECT_EQ(cw, 400);
    EXPECT_EQ(ch, 250);
    uint8_t t[6];
    DoubleToReal48(0.2, t);
    EXPECT_EQ(0, std::memcmp(&b[at + 4], t, 6));
    const uint8_t minus10[6] = {0x84, 0, 0, 0, 0, 0xA0}, plus10[6] = {0x84, 0, 0, 0, 0, 0x20};
    EXPECT_EQ(0, std::memcmp(&b[at + 10], minus10, 6));
    EXPECT_EQ(0, std::memcmp(&b[at + 16], plus10, 6));
    // The unit: length byte, text, zeros.
    const uint8_t unit[11] = {4, 'V', 'o', 'l', 't', 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&b[at + 22], unit, 11));
    EXPECT_EQ(b[at + 33], 1);   // soft scrolling
    EXPECT_EQ(b[at + 34], 7);
    EXPECT_EQ(b[at + 35], 0);

    TFPGraf copy;
    s.seek(0);
    TReader r(s);
    // Reading must use up exactly the bytes written and restore every setting, with the view's x
    // high set to the time window.
    copy.ReadData(r, 46);
    EXPECT_EQ(r.stream().remaining(), 0u);
    EXPECT_EQ(copy.Unit, "Volt");
    EXPECT_EQ(copy.TimebaseIndex, 7);
    EXPECT_DOUBLE_EQ(copy.SampleTime, 0.2);
    EXPECT_DOUBLE_EQ(copy.TimeWindow, 12.5);
    EXPECT_EQ(copy.ExportPrefix, "Run");
    EXPECT_TRUE(copy.Overwrite);
    EXPECT_EQ(copy.Graf->Curves[2]->Color, 0x123456u);
    EXPECT_EQ(copy.Graf->Curves[3]->PenWidth, 4);
    EXPECT_EQ(copy.Graf->Headline, "Head");
    EXPECT_EQ(copy.Graf->Comments, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(copy.Graf->PrinterIndex, 2);
    EXPECT_TRUE(copy.Graf->AutoZoom);
    EXPECT_DOUBLE_EQ(copy.Graf->XScale->XHigh, 12.5);
    EXPECT_EQ(copy.width(), 400);

}

TEST_F(YtElement, OldStreamsCountTheTimeBaseFrom100ms)
{
    // A version-2 record written by hand: integer, boolean, 300 by 200, three Real48 values (0.1,
    // -5, 5), a 10-byte unit, a byte and a 16-bit value.
    TStream s;
    TWriter w(s);
    w.WriteInteger(1);
    w.WriteBoolean(false);
    WriteRaw16(w, 300);
    WriteRaw16(w, 200);
    uint8_t b[6];
    for (double v : {0.1, -5.0, 5.0}) {
        DoubleToReal48(v, b);
        w.Write(b, 6);
    }
    WriteTextBlock(w, "mA", 10);
    WriteRaw8(w, 0);
    WriteRaw16(w, 0);
    s.seek(0);
    TReader r(s);
    TFPGraf old;
    // The stored time base counts from 100 ms, so it loads as index 6 with 0.1 s, and soft
    // scrolling stays off.
    old.ReadData(r, 2);
    EXPECT_EQ(r.stream().remaining(), 0u);
    EXPECT_EQ(old.TimebaseIndex, 6);
    EXPECT_DOUBLE_EQ(old.SampleTime, 0.1);
    EXPECT_EQ(old.Unit, "mA");
    EXPECT_DOUBLE_EQ(old.YRangeHigh, 5);
    EXPECT_FALSE(old.Graf->SoftScrolling);
}

TEST_F(YtElement, RetainedStateChecksEveryKey)
{
    test::TempDir dir;
    e->ElementName = "YT1";
    e->SetUnit("bar");
    e->YRangeHigh = 42;
    e->TimebaseIndex = 9;
    {
        TIniFile ini(dir.file("s.ini"));
        // State is stored under the element's name within the given section; loading it into
        // another element named YT1 succeeds with either flag and restores the unit, the y range,
        // the 1 s base and the view's y high.
        e->SaveState(ini, "MainModul");
        TFPGraf other;
        other.ElementName = "YT1";
        EXPECT_TRUE(other.LoadState(ini, "MainModul", true));
        EXPECT_TRUE(other.LoadState(ini, "MainModul", false));
        EXPECT_EQ(other.Unit, "bar");
        EXPECT_DOUBLE_EQ(other.YRangeHigh, 42);
        EXPECT_DOUBLE_EQ(other.SampleTime, 1.0);
        EXPECT_DOUBLE_EQ(other.Graf->YScale->YHigh, 42);
        // An imported file's settings win once.
        other.Imported = true;
        other.YRangeHigh = 7;
        EXPECT_TRUE(other.LoadState(ini, "MainModul", false));
        EXPECT_DOUBLE_EQ(other.YRangeHigh, 7);
        EXPECT_FALSE(other.Imported);

        // Without the Controls key, a load with the flag true reports failure.
        ini.DeleteKey("MainModul.YT1", "Controls");
        EXPECT_FALSE(other.LoadState(ini, "MainModul", true));
    }
}

TEST_F(YtElement, WebRequestsRunOnTheInterfaceThread)
{
    std::atomic<bool> done{false};
    bool onGui = false;
    int record = 0;
    e->OnRecord = [&](TFPGraf*) {
        ++record;
        onGui = QThread::currentThread() == qApp->thread();
    };
    // The record button and the time-base list are driven from a thread other than the interface
    // thread.
    std::thread web([&] {
        e->WebAction(6);      // the record button
        e->WebSubmit("T12");  // the time-base list
        done = true;
    });
    // The interface thread keeps handling events until the web thread finishes, since the requests
    // are carried out there, as the thread check in OnRecord shows.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    web.join();
    EXPECT_EQ(record, 1);
    EXPECT_TRUE(onGui);
    EXPECT_EQ(e->TimebaseIndex, 12);
    EXPECT_EQ(e->Control->TB_Combo->currentIndex(), 12);
    // A value after T that is not a number selects index 0.
    e->WebSubmit("Tx");
    EXPECT_EQ(e->TimebaseIndex, 0);

    TStringList lines;
    // The page snapshot includes an option with value T0 for the time-base list.
    e->WebPageSnapshot(lines);
    bool select = false;
    for (const auto& l : lines)
        select |= l.find("<option VALUE=\"T0\"") != std::string::npos;
    EXPECT_TRUE(select);
}

TEST_F(YtElement, SaveAndLoadButtonsReportWhatFails)
{
    test::TempDir dir;
    std::vector<std::string> messages;
    // Messages are gathered instead of shown, each answered with its default result.
    SetMessageBoxHandler([&](const MessageRequest& m) {
        messages.push_back(m.text);
        return m.defaultResult;
    });
    std::string answer = dir.file("b.GRF");
    auto savedHook = TFPGraf::ChooseFileHook;
    // The file dialog is replaced by a hook returning answer; the old hook is put back at the end.
    TFPGraf::ChooseFileHook = [&](bool, QWidget*) { return answer; };
    for (int i = 0; i < 5; ++i)
        e->AddPoint(0, 0.1 * i, i);
    // Button 7 saves the five points to b.GRF without any message; button 8 in a fresh element
    // loads them back.
    e->ButtonClick(7);
    EXPECT_TRUE(messages.empty());
    TFPGraf other;
    other.ButtonClick(8);
    EXPECT_EQ(other.Channels[0].size(), 5u);
    // A file cut in the middle: the valid part is loaded and the rest reported.
    std::string text = test::TempDir::read(answer);
    // The first half of the saved text makes a cut file, whose load reports one message naming the
    // file.
    answer = dir.write("cut.GRF", text.substr(0, text.size() / 2));
    other.ButtonClick(8);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("cut.GRF"), std::string::npos);
    // Cancelled dialogs do nothing.
    answer.clear();
    other.ButtonClick(8);
    EXPECT_EQ(messages.size(), 1u);
    TFPGraf::ChooseFileHook = savedHook;
    SetMessageBoxHandler(nullptr);
}
