// Simulation stop, test point and range check on their own; the stop in a
// running program is tested in tests/integration.
#include "components/SimChecks.h"
#include "core/Globals.h"
#include "platform/Canvas.h"

#include "support/ComponentKit.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;
using vk::test::Drive;

namespace {


class SimChecks : public ::testing::Test {
protected:
    void TearDown() override { Program() = ProgramState{}; }
};

// Counts the whole-symbol paints of a test point.
class TCountingTestpunkt : public TBTTestpunkt {
public:
    void Paint(TCanvas& canvas) override
    {
        ++Paints;
        TBTTestpunkt::Paint(canvas);
    }
    int Paints = 0;
};

} // namespace

TEST_F(SimChecks, StopIsAskedForOnceOnAFallingInput)
{
    struct Case { std::vector<int> levels; bool runOnly; std::vector<int> asks; } cases[] = {
        {{1, 1, 0, 0, 1, 0}, false, {2, 5}},   // each fall asks, a low level does not
        {{0, 0, 0, 1, 0}, false, {4}},         // low from the start: only after a high step
        {{0, 0, 0}, false, {}},
        {{1, 1, 1}, false, {}},
        {{1, 0}, true, {1}},                   // the stand-alone program closes too
    };
    for (const Case& c : cases) {
        Program() = ProgramState{};
        Program().RunOnly = c.runOnly;
        auto stop = MakeObject<TBTStop>();
        Drive in(*stop, 0);
        stop->SimStart();
        std::vector<int> asks;
        for (size_t step = 0; step < c.levels.size(); ++step) {
            in.set(c.levels[step] != 0);
            stop->Calculate();
            if (Program().StopRequested) {
                asks.push_back(int(step));
                EXPECT_EQ(Program().CloseRequested, c.runOnly);
                Program().StopRequested = false;   // the run driver's part
                Program().CloseRequested = false;
            }
        }
        EXPECT_EQ(asks, c.asks);
    }
    // unconnected, the input reads high: never a stop
    auto stop = MakeObject<TBTStop>();
    stop->SimStart();
    for (int i = 0; i < 5; ++i)
        stop->Calculate();
    EXPECT_FALSE(Program().StopRequested);
}

TEST_F(SimChecks, TestPointRepaintsOnlyWhenItsValueChanges)
{
    auto tp = MakeObject<TCountingTestpunkt>();
    EXPECT_EQ(tp->SymbolText(), "TEST");
    const TRect plain = tp->TGrundBT::GetBounds(), bounds = tp->GetBounds();
    EXPECT_EQ(bounds.top, plain.top + 20);
    EXPECT_EQ(bounds.bottom, plain.bottom - 20);

    QImage img(300, 300, QImage::Format_RGB32);
    QPainter painter(&img);
    TCanvas canvas(&painter);
    Drive in(*tp, 0);
    in = 1.5;
    tp->ShowLiveStates = true;
    tp->DrawPinStates(canvas);
    EXPECT_EQ(tp->Paints, 0) << "no run: nothing to show";

    Program().Running = true;
    tp->SimStart();
    std::vector<int> changed, paints;
    uint64_t shownKey = TIOBauteil::kAlwaysRedraw;
    for (Extended v : {1.5L, 1.5L, 2.25L, 2.25L, 2.25L, -7.0L}) {
        in = v;
        tp->Calculate();
        const uint64_t key = tp->LiveStateKey();   // what a sheet view compares
        changed.push_back(key != shownKey);
        shownKey = key;
        tp->DrawPinStates(canvas);
        paints.push_back(tp->Paints);
    }
    EXPECT_EQ(changed, (std::vector<int>{1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(paints, (std::vector<int>{1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(tp->SymbolText(), "-7");
    tp->ShowLiveStates = false;
    in = 5;
    tp->Calculate();
    tp->DrawPinStates(canvas);
    EXPECT_EQ(tp->Paints, 3) << "live states off";
    EXPECT_EQ(tp->SymbolText(), "TEST");

    // the first drawing of a new run repaints, even on the same value
    tp->ShowLiveStates = true;
    tp->SimStart();
    tp->DrawPinStates(canvas);
    EXPECT_EQ(tp->Paints, 4);
}

TEST_F(SimChecks, RangeCheck)
{
    struct Case { Extended xl, xh, x; bool ol, ok, oh; } cases[] = {
        {1, 3, 1, false, true, false},
        {1, 3, 3, false, false, true},
        {1, 3, 0.999L, true, false, false},
        {1, 3, 2, false, true, false},
        {3, 1, 2, true, false, true},   // XL above XH: below and above at once
        {2, 2, 2, false, false, true},
    };
    for (const Case& c : cases) {
        auto rc = MakeObject<TBTRangeCheck>();
        Drive xh(*rc, 0), x(*rc, 1), xl(*rc, 2);
        xh = c.xh;
        x = c.x;
        xl = c.xl;
        rc->Calculate();
        SCOPED_TRACE(testing::Message() << "XL " << double(c.xl) << " XH " << double(c.xh) << " X " << double(c.x));
        EXPECT_EQ(high(*rc, 0), c.ol);
        EXPECT_EQ(high(*rc, 1), c.ok);
        EXPECT_EQ(high(*rc, 2), c.oh);
        // no start of its own: the outputs stay until the next step
        rc->SimStop();
        EXPECT_EQ(high(*rc, 2), c.oh);
    }
}

// "TEST" in grey at design time; the value in red while a run shows live states.
TEST_F(SimChecks, TestPointSymbolColours)
{
    auto tp = MakeObject<TBTTestpunkt>();
    tp->MoveBy(100 - tp->X, 100 - tp->Y);
    Drive in(*tp, 0);
    in = 42;
    tp->Calculate();
    const auto countText = [&](bool live) {
        tp->ShowLiveStates = live;
        Program().Running = live;
        QImage img(400, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            TCanvas canvas(&painter);
            tp->Paint(canvas);
        }
        int grey = 0, red = 0;
        for (int y = tp->Body.top + 20; y < tp->Body.bottom - 20; ++y)
            for (int x = tp->Body.left + 4; x < tp->Body.right - 4; ++x) {
                const QRgb p = img.pixel(x, y);
                grey += qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) > 60 && qRed(p) < 200;
                red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
            }
        return std::pair{grey, red};
    };
    const auto [designGrey, designRed] = countText(false);
    EXPECT_GT(designGrey, 20);
    EXPECT_EQ(designRed, 0);
    const auto [liveGrey, liveRed] = countText(true);
    EXPECT_GT(liveRed, 20);
}
