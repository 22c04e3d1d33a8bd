// The pointer meter: value to angle for each characteristic, the long-tick
// rule, the setter guards, the inertia stepped by hand, the stream, the
// component's start, and what a change repaints.
#include "DisplayRig.h"

#include "panel/controls/BT_Zeigerinstrument.h"
#include "panel/controls/FP_Zeigerinstrument.h"

#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vk;
using vk::test::DisplayRig;

namespace {

// Angles in radians: the first end of the scale is 5π/4, the second 3π/4 and the middle π, a span
// of π/2.
constexpr double kPi = std::numbers::pi;

class Meter : public ::testing::Test {
protected:
    // The "." separator fixes the number texts the tests compare against; TearDown sets it back to
    // "".
    void SetUp() override
    {
        SetUiLanguage(0);
        SetDecimalSeparator(".");
    }
    void TearDown() override { SetDecimalSeparator(""); }
    // Lives for the whole test; the inertia test advances the movement's timer itself with Fire.
    TManualTickTimers manual;
};

TEST_F(Meter, Defaults)
{
    TMeter m;
    EXPECT_EQ(m.size(), QSize(160, 96));
    EXPECT_EQ(m.MLinks(), 0);
    EXPECT_EQ(m.MRechts(), 100);
    EXPECT_EQ(m.MEinheit(), "mA");
    EXPECT_EQ(m.Movement->Layout, 0);
    EXPECT_EQ(m.Movement->MTraegheit, 20);
    EXPECT_EQ(m.Hint, "Zeigerinstrument");
    // 160 / 96 = 5 / 3.
    EXPECT_DOUBLE_EQ(m.AspectRatio(), 5.0 / 3);
    EXPECT_EQ(m.Movement->FirstText.Text, "0");
    EXPECT_EQ(m.Movement->SecondText.Text, "100");
    EXPECT_EQ(m.Movement->UnitText.Text, "mA");
}

TEST_F(Meter, RangeTextsInTheGeneralNumberFormat)
{
    const struct {
        double v;
        const char* text;
    } rows[] = {
        {100, "100"}, {-20, "-20"}, {0.5, "0,5"}, {1.0 / 3, "0,333333333333333"},
        {1e20, "1E20"}, {-2.5e-7, "-2,5E-7"}, {123456789012345.0, "123456789012345"},
    };
    // Overrides the fixture's "." for this table only.
    SetDecimalSeparator(",");
    for (const auto& row : rows) {
        EXPECT_EQ(GeneralNumberText(row.v), row.text);
        TMeter m;
        m.SetMLinks(row.v);
        // Setting the first end to 100 is refused because it equals the default second end, so the
        // text stays "0".
        EXPECT_EQ(m.Movement->FirstText.Text, row.v == 100 ? "0" : row.text) << "100 is the other end";
    }
}

TEST_F(Meter, ValueToAngle)
{
    struct Row {
        double links, rechts;
        int characteristic;
        double value, theta;
    };
    // Linear: 50 of 0..100 is fraction 0.5, so 5π/4 − 0.5·π/2 = π. Characteristic 1 at 10 moves
    // log10(9·0.1 + 1) = log10(1.9) of the span from the first end. Characteristic 2 at 90
    // measures the same log from the second end, using 1 − 0.9 = 0.1. A reversed range ignores the
    // characteristic: 25 in 100..0 is fraction 0.75, and 5π/4 − 0.75·π/2 equals 3π/4 + 0.25·π/2.
    const Row rows[] = {
        {0, 100, 0, 50, kPi},
        {0, 100, 0, 0, 5 * kPi / 4},
        {0, 100, 0, 100, 3 * kPi / 4},
        {0, 100, 0, 150, 3 * kPi / 4},   // clamped
        {0, 100, 0, -1e8, 5 * kPi / 4},  // the park position of a run start
        {0, 100, 1, 100, 3 * kPi / 4},
        {0, 100, 1, 10, 5 * kPi / 4 - std::log10(1.9) * kPi / 2},
        {0, 100, 2, 90, 3 * kPi / 4 + std::log10(1.9) * kPi / 2},
        {0, 100, 2, 0, 5 * kPi / 4},
        {100, 0, 1, 25, 3 * kPi / 4 + 0.25 * kPi / 2},   // reversed: always linear
        {100, 0, 0, 100, 5 * kPi / 4},
        {-10, 10, 0, 5, 5 * kPi / 4 - 0.75 * kPi / 2},
    };
    for (const Row& row : rows) {
        TMeter m;
        m.SetMTraegheit(0);
        // Through an end far off, since a setter refuses the other end's value.
        m.SetMLinks(-12345);
        // For the row 100..0 this works only via −12345. Setting 0 directly is refused while the
        // first end is also 0.
        m.SetMRechts(row.rechts);
        m.SetMLinks(row.links);
        m.Characteristic = uint8_t(row.characteristic);
        m.SetMWert(row.value);
        EXPECT_NEAR(m.Movement->TargetAngle, row.theta, 1e-12)
            << row.links << ".." << row.rechts << " char " << row.characteristic << " value " << row.value;
    }
    // log10(1.9) of the way from the first end.
    EXPECT_NEAR((5 * kPi / 4 - (5 * kPi / 4 - std::log10(1.9) * kPi / 2)) / (kPi / 2), 0.279, 1e-3);
}

TEST_F(Meter, ClampedValueIsKeptAndAnEmptyRangeLeavesThePointer)
{
    TMeter m;
    m.SetMTraegheit(0);
    m.SetMWert(250);
    // The stored value is the clamped one, not 250.
    EXPECT_EQ(m.MWert(), 100);
    m.SetMWert(40);
    const double before = m.Movement->TargetAngle;
    m.SetMRechts(1e-7);   // |links - rechts| < 1e-6
    m.SetMWert(0);
    // With an empty range the last angle stays; without the guard the fraction would divide by
    // nearly nothing.
    EXPECT_EQ(m.Movement->TargetAngle, before);
}

TEST_F(Meter, LongTicks)
{
    struct Row {
        int divisions, start, step;
        std::vector<int> longs;
    };
    // Long ticks fall at start − 1 + k·step. Start 3, step 4 gives 2, 6, 10, … A start of 0 marks
    // none, and 0 divisions yield no flags.
    const Row rows[] = {
        {20, 1, 5, {0, 5, 10, 15, 20}},
        {20, 3, 4, {2, 6, 10, 14, 18}},
        {10, 0, 5, {}},
        {4, 1, 1, {0, 1, 2, 3, 4}},
        {0, 1, 5, {}},
    };
    for (const Row& row : rows) {
        TMeter m;
        m.SetMSkalenteile(row.divisions);
        m.SetMGrossStart(row.start);
        m.SetMGrossSchritt(row.step);
        std::vector<int> longs;
        const auto flags = m.Movement->LongTicks();
        for (size_t i = 0; i < flags.size(); ++i)
            if (flags[i])
                longs.push_back(int(i));
        EXPECT_EQ(longs, row.longs) << row.divisions << " / " << row.start << " / " << row.step;
    }
}

TEST_F(Meter, TickAnglesFollowTheScaleDirectionOfTheLayout)
{
    TMeter m;
    m.SetMSkalenteile(10);
    m.Movement->ScaleType = 1;
    // The log position of tick 1 of 10: log10(9·0.1 + 1)·π/2.
    const double lg = std::log10(9 * 0.1 + 1) * kPi / 2;
    m.Movement->Layout = 0;
    EXPECT_NEAR(m.Movement->TickAngle(1), 5 * kPi / 4 - lg, 1e-12);
    m.Movement->Layout = 3;
    // Layout 3 runs its scale from 3π/4 upward, so the same tick lies on the other side of the
    // middle.
    EXPECT_NEAR(m.Movement->TickAngle(1), 3 * kPi / 4 + lg, 1e-12);
    m.Movement->ScaleType = 0;
    // A linear tick 5 of 10 sits in the middle.
    EXPECT_NEAR(m.Movement->TickAngle(5), kPi, 1e-12);
}

TEST_F(Meter, SetterGuardsAndCaps)
{
    TMeter m;
    // Swapped ends applied end by end leave the range unchanged.
    m.SetMLinks(100);
    m.SetMRechts(0);
    EXPECT_EQ(m.MLinks(), 0);
    EXPECT_EQ(m.MRechts(), 100);
    // The divisions, the inertia and the long-tick start are each capped at 100.
    m.SetMSkalenteile(150);
    m.SetMTraegheit(200);
    m.SetMGrossStart(101);
    EXPECT_EQ(m.Movement->MSkalenteile, 100);
    EXPECT_EQ(m.Movement->MTraegheit, 100);
    EXPECT_EQ(m.Movement->MGrossStart, 100);
    m.SetMEinheit(std::string(300, 'x'));
    // The unit text is cut to 255 characters.
    EXPECT_EQ(m.MEinheit().size(), 255u);
    // A colour style sets colours without a repaint.
    int repaints = 0;
    m.InvalidateHook = [&](const TRect&) { ++repaints; };
    m.SetFarbStil(TFarbStil::schwarz);
    EXPECT_EQ(repaints, 0);
    EXPECT_EQ(m.Movement->PointerColor, 0x808000u);
    EXPECT_EQ(m.Movement->ScaleColor, 0xFFFFFFu);
    EXPECT_EQ(m.Movement->BackgroundColor, 0u);
    m.SetFarbStil(TFarbStil::gelb);
    EXPECT_EQ(m.Movement->BackgroundColor, clInfoBk);
}

TEST_F(Meter, InertiaMovesAFractionOfTheRestPerTick)
{
    struct Row {
        int inertia;
        double difference, moved;
    };
    // At inertia 20 a rest of 0.3 rad moves 1/12 of itself in one tick, while 0.9 moves only 1/24,
    // so a larger rest moves a smaller share. Inertia 10 moves 1/6 of 0.3. Inertia 1 moves 5/3 of
    // it, past the target.
    const Row rows[] = {
        {20, 0.3, 0.3 / 12},
        {20, 0.9, 0.9 / 24},
        {10, 0.3, 0.3 / 6},
        {1, 0.3, 0.3 * 5 / 3},   // overshoots by two thirds
    };
    for (const Row& row : rows) {
        TMeter m;
        m.SetMTraegheit(row.inertia);
        m.Movement->CurrentAngle = kPi;
        m.Movement->TargetAngle = kPi - row.difference;
        m.Movement->Timer.Fire();
        EXPECT_NEAR(kPi - m.Movement->CurrentAngle, row.moved, 1e-12) << row.inertia << " / " << row.difference;
    }
    // Inertia 0: the timer does nothing, the value shows at once.
    TMeter m;
    m.SetMTraegheit(0);
    m.Movement->CurrentAngle = 5 * kPi / 4;
    m.SetMWert(100);
    m.Movement->Timer.Fire();
    EXPECT_EQ(m.Movement->CurrentAngle, 5 * kPi / 4);
    // The drawn tip is already at the second end for 100, though CurrentAngle never moved.
    EXPECT_EQ(m.Movement->LastTip(), m.Movement->PointerTip(3 * kPi / 4));
}

TEST_F(Meter, UnchangedValueRepaintsNothing)
{
    // The component with only input 0 wired, as with the rig of the media player test.
    DisplayRig<TMeter> rig("TBTZeiger", {0});
    rig.element->SetMTraegheit(0);
    std::vector<TRect> rects;
    rig.element->InvalidateHook = [&](const TRect& r) { rects.push_back(r); };
    rig.Set(0, 50);
    rig.Step();
    // 50 is the middle of 0..100, hence π on the next line.
    EXPECT_EQ(rects.size(), 2u) << "the old and the new pointer";
    EXPECT_NEAR(rig.element->Movement->TargetAngle, kPi, 1e-12);
    rects.clear();
    rig.Step();
    rig.Step();
    EXPECT_TRUE(rects.empty());
    // A run start parks the pointer at the first end.
    rig.sheet.SimStartAll();
    // A run start sets the value to the first end, as the −1e8 row of ValueToAngle parks it.
    EXPECT_EQ(rig.element->MWert(), 0);
    EXPECT_NEAR(rig.element->Movement->TargetAngle, 5 * kPi / 4, 1e-12);
}

TEST_F(Meter, LayoutPointsAtTheEnds)
{
    // Each layout's pointer at the first end and the second end, 100 x 100.
    struct Row {
        int layout;
        TPoint pivot, firstTip, secondTip;
    };
    // The pivot of layouts 1 to 3 lies outside the 100 × 100 area: below, left and right. Layouts
    // 4 and 7 pivot near a corner.
    const Row rows[] = {
        {1, {50, 150}, {10, 33}, {90, 33}},
        {2, {-50, 50}, {67, 90}, {67, 10}},
        {3, {150, 50}, {33, 90}, {33, 10}},
        {4, {10, 88}, {90, 88}, {10, 8}},   // 87.5 to even
        {7, {90, 12}, {90, 92}, {10, 12}},  // 12.5 to even
    };
    for (const Row& row : rows) {
        TMeter m;
        m.Movement->Layout = uint8_t(row.layout);
        m.Movement->resize(100, 100);
        EXPECT_EQ(m.Movement->PivotPoint(), row.pivot) << row.layout;
        EXPECT_EQ(m.Movement->PointerTip(5 * kPi / 4), row.firstTip) << row.layout;
        EXPECT_EQ(m.Movement->PointerTip(3 * kPi / 4), row.secondTip) << row.layout;
    }
}

// Every property is set away from its default, so a field that is lost or misread shows.
TEST_F(Meter, StreamReplaysTheSetters)
{
    TMeter m;
    m.SetMLinks(-20);
    m.SetMRechts(20);
    m.SetMEinheit("bar");
    m.SetCaption("Druck");
    m.SetMTraegheit(5);
    m.SetMSkalenteile(8);
    m.SetMGrossStart(2);
    m.SetMGrossSchritt(3);
    m.SetFarbStil(TFarbStil::gelb);
    m.Movement->Layout = 4;
    m.Characteristic = 2;
    m.Movement->ScaleType = 1;
    m.Movement->MirrorColor = 0x0000FF;
    m.resize(120, 120);
    TStream st;
    TWriter w(st);
    m.WriteData(w);
    TMeter back;
    TStream in(st.bytes(), false);
    TReader r(in);
    // 46 is the version handed to ReadData.
    back.ReadData(r, 46);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back.MLinks(), -20);
    EXPECT_EQ(back.MRechts(), 20);
    EXPECT_EQ(back.MEinheit(), "bar");
    EXPECT_EQ(back.Caption(), "Druck");
    EXPECT_EQ(back.Movement->MTraegheit, 5);
    EXPECT_EQ(back.Movement->MSkalenteile, 8);
    EXPECT_EQ(back.Movement->MGrossStart, 2);
    EXPECT_EQ(back.Movement->MGrossSchritt, 3);
    EXPECT_EQ(back.FarbStil(), TFarbStil::gelb);
    EXPECT_EQ(back.Movement->Layout, 4);
    EXPECT_EQ(back.Characteristic, 2);
    EXPECT_EQ(back.Movement->ScaleType, 1);
    EXPECT_EQ(back.Movement->MirrorColor, 0x0000FFu);
    EXPECT_EQ(back.size(), QSize(120, 120));
    // The first end's text is rebuilt from the read range, so reading goes through the setters.
    EXPECT_EQ(back.Movement->FirstText.Text, "-20");
    // Layout 0 with width 160: the height follows the ratio 5:3.
    TMeter wide;
    wide.resize(160, 40);
    TStream st2;
    TWriter w2(st2);
    wide.WriteData(w2);
    TMeter wideBack;
    TStream in2(st2.bytes(), false);
    TReader r2(in2);
    wideBack.ReadData(r2, 46);
    // 160 · 3 / 5 = 96: the stored height 40 is replaced.
    EXPECT_EQ(wideBack.size(), QSize(160, 96));
}

TEST_F(Meter, DialogAppliesTheRangeEndByEnd)
{
    // The dialog's two range fields get new texts, then OK.
    auto typeRange = [](const char* first, const char* second) {
        // Installs the answer for the next modal dialog: type into the range editor, press OK and
        // report 1.
        DialogHooks().RunModal = [=](QDialog& d) {
            // The newest range row: rows of an earlier fill may not be deleted
            // yet. (The editor classes have no meta object of their own.)
            TRangePropEditor* range = nullptr;
            for (QWidget* w : d.findChildren<QWidget*>())
                if (auto* r = dynamic_cast<TRangePropEditor*>(w))
                    range = r;
            if (range) {
                range->Edit1->setText(first);
                range->Edit2->setText(second);
            }
            static_cast<TDefault_Dlg&>(d).OKBtn->click();
            return 1;
        };
    };
    struct Row {
        const char* first;
        const char* second;
        double links, rechts;
    };
    const Row rows[] = {
        {"100", "0", 0, 100},     // swapped: each end meets the other's old value
        {"20", "80", 20, 80},
        {"-5", "5", -5, 5},
        {"100", "-100", 0, -100},  // the first refused, the second taken
    };
    for (const Row& row : rows) {
        TMeter m;
        typeRange(row.first, row.second);
        EXPECT_EQ(m.EditProperties(), 1);
        EXPECT_EQ(m.MLinks(), row.links) << row.first << ".." << row.second;
        EXPECT_EQ(m.MRechts(), row.rechts) << row.first << ".." << row.second;
        EXPECT_EQ(m.MEinheit(), "mA");
        EXPECT_EQ(m.size(), QSize(160, 96));
    }
    // Later dialogs in the same process are no longer answered by this hook.
    DialogHooks().RunModal = nullptr;
}

TEST_F(Meter, RendersScaleAndPointer)
{
    TMeter m;
    m.SetMTraegheit(0);
    m.SetMWert(50);
    QImage img(m.size(), QImage::Format_RGB32);
    m.render(&img);
    img.save(test::RenderFile("meter-50.png"));
    const int fw = m.FrameWidth();
    // The pointer stands upright at 50: red above the pivot in the middle.
    const TPoint tip = m.Movement->PointerTip(kPi);
    // FrameWidth offsets the movement inside the widget. Ten pixels below the upright tip lies on
    // the pointer's shaft.
    EXPECT_EQ(img.pixelColor(fw + tip.x, fw + tip.y + 10), QColor(255, 0, 0));
    // Top-left corner: the white gradient start.
    EXPECT_EQ(img.pixelColor(fw + 1, fw + 1), QColor(255, 255, 255));
    // Some black scale pixels.
    int black = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            black += img.pixelColor(x, y) == QColor(0, 0, 0);
    EXPECT_GT(black, 100);
    // Each layout renders.
    for (int layout = 1; layout < 8; ++layout) {
        TMeter q;
        q.Movement->Layout = uint8_t(layout);
        q.resize(120, layout <= 3 ? 60 : 120);
        q.SetMTraegheit(0);
        q.SetMWert(30);
        QImage pic(q.size(), QImage::Format_RGB32);
        q.render(&pic);
        pic.save(test::RenderFile("meter-layout-" + QString::number(layout) + ".png"));
        int red = 0;
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x)
                red += pic.pixelColor(x, y) == QColor(255, 0, 0);
        EXPECT_GT(red, 10) << "pointer of layout " << layout;
    }
}

} // namespace
