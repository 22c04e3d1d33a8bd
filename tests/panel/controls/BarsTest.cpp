// The LED bar and the light bar: lit LEDs and zones per percent, attack and
// decay stepped by hand, the peak LED, the light bar's positions and length,
// streams, and the components' start.
#include "DisplayRig.h"

#include "panel/controls/BT_LEDbar.h"
#include "panel/controls/BT_Leuchtbalken.h"
#include "panel/controls/FP_LEDbar.h"
#include "panel/controls/FP_Leuchtbalken.h"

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

using namespace vk;
using vk::test::DisplayRig;

namespace {

class Bars : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }
    TManualTickTimers manual;
};

TEST_F(Bars, LitLedsPerPercent)
{
    struct Row {
        int count, percent, lit;
    };
    // The lit count is the LED count times the percent over 100, rounded up: 10 at 55 % gives 5.5
    // → 6, 3 at 34 % gives 1.02 → 2, and 10 at 1 % gives 0.1 → 1.
    const Row rows[] = {
        {10, 0, 0},  {10, 1, 1},   {10, 10, 1},  {10, 11, 2},  {10, 100, 10}, {10, 55, 6},
        {100, 42, 42}, {100, 58, 58}, {3, 34, 2},  {3, 100, 3},
    };
    for (const Row& row : rows) {
        TLEDBAR b;
        // Decay 0 and no peak hold, so LitCount shows the level at once and nothing extra.
        b.SetLEDDecay(0);
        b.SetLEDAnzahl(row.count);
        b.SetLEDPeakHold(false);
        b.SetLEDProzent(row.percent);
        EXPECT_EQ(b.LitCount(), row.lit) << row.count << " LEDs at " << row.percent << " %";
    }
}

TEST_F(Bars, ZoneColoursFromTheZeroEnd)
{
    TLEDBAR b;
    std::vector<TColor> fromZero;
    // LED number LEDAnzahl sits at the zero end, so counting down lists the colours from zero
    // upward. With the default ten LEDs that is four of zone 0, then two each of zones 1 to 3.
    for (int i = b.LEDAnzahl(); i >= 1; --i)
        fromZero.push_back(b.LedColor(i));
    const auto& c = b.Colors;
    EXPECT_EQ(fromZero, (std::vector<TColor>{c[0], c[0], c[0], c[0], c[1], c[1], c[2], c[2], c[3], c[3]}));
    // A changed limit reaches the LEDs only through the count.
    b.Limits[0] = 20;
    EXPECT_EQ(b.LedColor(8), c[0]);
    b.SetLEDAnzahl(10);
    // After SetLEDAnzahl recomputes, the third LED from the zero end lies past the limit 20 and
    // takes colour 1.
    EXPECT_EQ(b.LedColor(8), c[1]);
}

TEST_F(Bars, DecayFallsATenthOfTheRestPerTick)
{
    TLEDBAR b;
    b.SetLEDAnzahl(100);
    b.SetLEDProzent(100);
    EXPECT_EQ(b.Shown(), 1) << "attack 0: a rise shows at once";
    b.SetLEDProzent(0);
    // Shown and Target count positions from the far end: for 100 LEDs, 1 is a full bar and 101 an
    // empty one.
    EXPECT_EQ(b.Target(), 101);
    std::vector<int> shown{b.Shown()};
    for (int i = 0; i < 7; ++i) {
        b.DecayTimer.Fire();
        shown.push_back(b.Shown());
    }
    // Each tick moves a tenth of the rest, cut to an integer: 1 + 100/10 = 11, 11 + 90/10 = 20, 20
    // + 81/10 = 28 and 28 + 73/10 = 35.
    EXPECT_EQ(shown, (std::vector<int>{1, 11, 20, 28, 35, 41, 47, 52}));
    for (int i = 0; i < 100; ++i)
        b.DecayTimer.Fire();
    EXPECT_EQ(b.Shown(), 101) << "no overshoot";
    // A slow attack climbs the same way.
    b.SetLEDAttack(50);
    b.SetLEDProzent(100);
    b.AttackTimer.Fire();
    // Attack 50 moves from 101 toward the target 1 by 100/10 = 10, to 91.
    EXPECT_EQ(b.Shown(), 91);
}

TEST_F(Bars, PeakStaysAfterAFallUntilTheNextRiseOrRepeat)
{
    TLEDBAR b;
    b.SetLEDDecay(0);
    b.SetLEDProzent(0);
    // The rise to 80 sets the peak, and the fall to 30 with decay 0 lights three LEDs and keeps
    // the peak LED on.
    b.SetLEDProzent(80);
    b.SetLEDProzent(30);
    EXPECT_EQ(b.LitCount(), 4) << "three lit plus the peak";
    EXPECT_TRUE(b.LedOn(3));
    EXPECT_FALSE(b.LedOn(4));
    // Repeating the level moves the peak to it, even below the old peak.
    b.SetLEDProzent(30);
    // Peak counts from the far end like Shown: 30 % of 10 LEDs gives 10 + 1 − 3 = 8.
    EXPECT_EQ(b.Peak(), 8);
    // UpdateLeds redraws from the shown position, and with the peak at the level no extra LED is
    // lit.
    b.UpdateLeds(b.Shown());
    EXPECT_EQ(b.LitCount(), 3);
    // Dot mode shows only the LED at the level.
    b.SetLEDModus(Punkt);
    b.UpdateLeds(b.Shown());
    EXPECT_EQ(b.LitCount(), 1);
}

TEST_F(Bars, UnchangedValueRepaintsNothing)
{
    // Input 0 carries the value: 50 lights five of the ten LEDs.
    DisplayRig<TLEDBAR> rig("TBTLedBar", {0});
    rig.element->SetLEDDecay(0);
    std::vector<TRect> rects;
    rig.element->InvalidateHook = [&](const TRect& r) { rects.push_back(r); };
    rig.Set(0, 50);
    rig.Step();
    EXPECT_EQ(rects.size(), 5u) << "five LEDs came on";
    rects.clear();
    rig.Step();
    rig.Step();
    EXPECT_TRUE(rects.empty());
    rig.Set(0, 60);
    rig.Step();
    // Going from 50 to 60 lights one more LED, and only that LED's rectangle is invalidated.
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].top, rig.element->LedRect(4).top);
}

TEST_F(Bars, ComponentStartEmptiesAtOnceAndKeepsTheSpeeds)
{
    DisplayRig<TLEDBAR> rig("TBTLedBar", {0});
    TLEDBAR& b = *rig.element;
    rig.Set(0, 100);
    rig.Step();
    EXPECT_EQ(b.LitCount(), 10);
    b.SetLEDDecay(50);
    // SimStartAll, the component start, empties the bar at once whatever the decay.
    rig.sheet.SimStartAll();
    EXPECT_EQ(b.LitCount(), 0) << "decay 50 still empties at once";
    EXPECT_EQ(b.LEDDecay(), 50);
    EXPECT_EQ(b.LEDAttack(), 0);
    EXPECT_TRUE(b.LEDPeakHold());
    // A range with its value clamped.
    b.Von = -10;
    b.Bis = 10;
    // 0 lies halfway through −10..10, which is 50 %.
    b.SetWert(0);
    EXPECT_EQ(b.LEDProzent(), 50);
    b.SetWert(1e30);
    EXPECT_EQ(b.LEDProzent(), 100);
    // A zero-width range gives 0 %.
    b.Bis = b.Von;
    b.SetWert(3);
    EXPECT_EQ(b.LEDProzent(), 0);
}

TEST_F(Bars, LedRectanglesAlongEachOrientation)
{
    TLEDBAR b;
    b.SetLEDAnzahl(4);
    b.Gap = 2;
    b.resize(20, 100);
    // Inner 100 (no frame); cell (100 - 6) / 4 = 23, offset (100 - 92 - 6) / 2 = 1.
    EXPECT_EQ(b.LedRect(0).top, 1);
    EXPECT_EQ(b.LedRect(0).bottom, 24);
    // LED 3 starts at 1 + 3 × (23 + 2) = 76.
    EXPECT_EQ(b.LedRect(3).top, 76);
    // Round LEDs are squares centred across.
    EXPECT_EQ(b.LedRect(0).left, (20 - 23) / 2);
    b.SetLEDOrientation(LBunten);
    EXPECT_EQ(b.LedRect(0).top, 76) << "LED 1 at the far end, the bottom";
    // Shape 1 spans the full width, from 0 to 20.
    b.Shape = 1;
    EXPECT_EQ(b.LedRect(0).left, 0);
    EXPECT_EQ(b.LedRect(0).right, 20);
}

TEST_F(Bars, LedBarStreamAndLegacyGap)
{
    TLEDBAR b;
    b.Colors = {1, 2, 3, 4};
    b.Limits = {10, 20, 30};
    b.Shape = 2;
    b.Gap = 5;
    // Each field is set here so the round trip can check it.
    b.SetLEDAnzahl(17);
    b.SetLEDModus(Punkt);
    b.SetLEDPeakHold(false);
    b.SetLEDAttack(7);
    b.SetLEDDecay(9);
    b.SetLEDOrientation(LBrechts);
    b.Von = -5;
    b.Bis = 5;
    TStream st;
    TWriter w(st);
    b.WriteData(w);
    auto read = [&](int version, const std::vector<uint8_t>& bytes) {
        auto e = std::make_unique<TLEDBAR>();
        TStream in(bytes, false);
        TReader r(in);
        e->ReadData(r, version);
        EXPECT_EQ(in.remaining(), 0u);
        return e;
    };
    auto back = read(46, st.bytes());
    EXPECT_EQ(back->Colors, b.Colors);
    EXPECT_EQ(back->Limits, b.Limits);
    EXPECT_EQ(back->Shape, 2);
    EXPECT_EQ(back->Gap, 5);
    EXPECT_EQ(back->LEDAnzahl(), 17);
    EXPECT_EQ(back->LEDModus(), Punkt);
    EXPECT_FALSE(back->LEDPeakHold());
    EXPECT_EQ(back->LEDAttack(), 7);
    // The decay setting comes back as the decay timer's interval.
    EXPECT_EQ(back->DecayTimer.Interval(), 9);
    EXPECT_EQ(back->LEDOrientation(), LBrechts);
    EXPECT_EQ(back->Von, -5);
    EXPECT_EQ(back->Bis, 5);
    // Before version 40 no gap: shape 2 becomes 1 with gap 0.
    // A version-39 element record, then the bar's fields without the gap.
    TStream base;
    TWriter bw(base);
    b.TFP_Element::WriteData(bw);
    // These are the bar's own bytes: everything after the base element record, less the last two
    // bytes, which hold the gap.
    const std::vector<uint8_t> own(st.bytes().begin() + long(base.size()), st.bytes().end() - 2);
    TStream old39;
    TWriter ow(old39);
    // Builds a version-39 base record by hand: the id, a flag, the panel number less 10000, the
    // raw 16-bit width and height, the hint and a second flag.
    ow.WriteInteger(b.ElementId);
    ow.WriteBoolean(false);
    ow.WriteInteger(b.FrontplattenNR - 10000);
    WriteRaw16(ow, b.width());
    WriteRaw16(ow, b.height());
    ow.WriteString(b.Hint);
    ow.WriteBoolean(false);
    ow.Write(own.data(), own.size());
    auto old = read(39, old39.bytes());
    EXPECT_EQ(old->Shape, 1);
    EXPECT_EQ(old->Gap, 0);
}

TEST_F(Bars, LightBarPositionsAndLength)
{
    TLeuchtbalken l;
    l.resize(16, 160);
    l.DoResize();
    // DoResize turns the 160 height into 161.
    EXPECT_EQ(l.height(), 161);
    // Extent 161, no frame: 1 + Trunc(159 f).
    EXPECT_EQ(l.PercentToPos(0), 160);
    EXPECT_EQ(l.PercentToPos(100), 1);
    // 50 % gives 1 + Trunc(159 × 0.5) = 1 + 79 = 80, measured down from the top.
    EXPECT_EQ(l.PercentToPos(50), 80);
    l.SetLEDDecay(0);
    l.SetLEDProzent(50);
    EXPECT_EQ(l.Shown(), 80);
    l.SetLEDOrientation(LBrechts);
    l.resize(161, 16);
    l.SetLEDProzent(25);
    // Pointing right, 25 % of a bar 161 wide counts from the left: 1 + Trunc(159 × 0.25) = 1 + 39.
    EXPECT_EQ(l.Target(), 1 + 39);
    // Decay moves toward an empty bar a tenth per tick.
    l.SetLEDDecay(50);
    l.SetLEDProzent(100);
    l.SetLEDProzent(0);
    const int from = l.Shown();
    l.DecayTimer.Fire();
    // The shown position moves a tenth of its distance to the empty target, cut to an integer.
    EXPECT_EQ(l.Shown(), from - (from - l.Target()) / 10);
    l.SetLEDAttack(50);
    l.AttackTimer.Fire();
    EXPECT_EQ(l.Shown(), from - (from - l.Target()) / 10) << "the attack never moves a fall";
}

TEST_F(Bars, LightBarRepaintsOnlyTheMovedBand)
{
    TLeuchtbalken l;
    l.resize(16, 161);
    l.SetLEDDecay(0);
    l.SetLEDProzent(20);
    std::vector<TRect> rects;
    l.InvalidateHook = [&](const TRect& r) { rects.push_back(r); };
    // SetWert(20) gives the 20 % already shown, so nothing is invalidated.
    l.SetWert(20);
    EXPECT_TRUE(rects.empty());
    l.SetLEDProzent(30);
    ASSERT_EQ(rects.size(), 1u);
    // A rise repaints the single band from the new top to the old one, one pixel past the old.
    EXPECT_EQ(rects[0].top, l.PercentToPos(30));
    EXPECT_EQ(rects[0].bottom, l.PercentToPos(20) + 1);
    // A dot: the old dot's band and the new one.
    l.SetLEDModus(Punkt);
    rects.clear();
    l.SetLEDProzent(35);
    ASSERT_EQ(rects.size(), 2u);
    // A dot's band reaches two pixels either side of its position.
    EXPECT_EQ(rects[0].top, l.PercentToPos(30) - 2);
    EXPECT_EQ(rects[1].top, l.PercentToPos(35) - 2);
    EXPECT_EQ(rects[1].bottom, l.PercentToPos(35) + 2);
}

TEST_F(Bars, LightBarStream)
{
    TLeuchtbalken l;
    l.resize(24, 201);
    l.Colors = {5, 6, 7, 8};
    l.Limits = {11, 22, 33};
    l.SetLEDModus(Punkt);
    l.SetLEDAttack(3);
    l.SetLEDDecay(4);
    l.Von = 1;
    l.Bis = 2;
    TStream st;
    TWriter w(st);
    l.WriteData(w);
    TLeuchtbalken back;
    TStream in(st.bytes(), false);
    TReader r(in);
    back.ReadData(r, 46);
    EXPECT_EQ(in.remaining(), 0u);
    // The size is part of the stream.
    EXPECT_EQ(back.size(), QSize(24, 201));
    EXPECT_EQ(back.Colors, l.Colors);
    EXPECT_EQ(back.Limits, l.Limits);
    EXPECT_EQ(back.LEDModus(), Punkt);
    EXPECT_EQ(back.LEDAttack(), 3);
    EXPECT_EQ(back.LEDDecay(), 4);
    EXPECT_EQ(back.Von, 1);
    EXPECT_EQ(back.Bis, 2);
}

TEST_F(Bars, DialogAppliesRangeOnlyWhenRising)
{
    struct Row {
        const char* von;
        const char* bis;
        double expectVon, expectBis;
    };
    // Each row holds the entered Von and Bis and the range the bar must end with. A rejected row
    // keeps the default 0..100.
    const Row rows[] = {
        {"10", "90", 10, 90},
        {"50", "20", 0, 100},      // falling: kept
        {"5", "5.00001", 0, 100},  // narrower than 1e-4: kept
        {"-3,5", "7", -3.5, 7},
    };
    for (const Row& row : rows) {
        TLEDBAR b;
        b.resize(16, 160);
        DialogHooks().RunModal = [&](QDialog& d) {
            // The newest range row: rows of an earlier fill may not be deleted
            // yet. (The editor classes have no meta object of their own.)
            TRangePropEditor* range = nullptr;
            for (QWidget* w : d.findChildren<QWidget*>())
                if (auto* r = dynamic_cast<TRangePropEditor*>(w))
                    range = r;
            if (range) {
                range->Edit1->setText(row.von);
                range->Edit2->setText(row.bis);
            }
            // OK is clicked even when no range row is found, so EditProperties still returns 1.
            static_cast<TDefault_Dlg&>(d).OKBtn->click();
            return 1;
        };
        EXPECT_EQ(b.EditProperties(), 1);
        EXPECT_DOUBLE_EQ(b.Von, row.expectVon) << row.von << ".." << row.bis;
        EXPECT_DOUBLE_EQ(b.Bis, row.expectBis) << row.von << ".." << row.bis;
        // The dialog leaves the size alone.
        EXPECT_EQ(b.size(), QSize(16, 160));
    }
    DialogHooks().RunModal = nullptr;
    TLEDBAR b;
    b.resize(16, 160);
    // Turning from vertical to horizontal swaps width and height, while turning from horizontal to
    // horizontal keeps them.
    b.OrientationChanged(LBoben, LBlinks);
    EXPECT_EQ(b.size(), QSize(160, 16));
    b.OrientationChanged(LBlinks, LBrechts);
    EXPECT_EQ(b.size(), QSize(160, 16));
}

TEST_F(Bars, RendersLitAndDarkLedsAndTheLightBarZones)
{
    TLEDBAR b;
    b.Shape = 1;
    b.Gap = 2;
    b.SetLEDDecay(0);
    b.SetLEDPeakHold(false);
    b.resize(20, 100);
    // Shape 1 fills the width, so x 10 lies inside every LED.
    b.SetLEDProzent(50);
    QImage img(b.size(), QImage::Format_RGB32);
    b.render(&img);
    img.save(test::RenderFile("led-bar-50.png"));
    // Top LED (far end) dark grey; bottom LED lit in colour 1.
    EXPECT_EQ(img.pixelColor(10, b.LedRect(0).top + 4), TColorToQColor(0x808080));
    EXPECT_EQ(img.pixelColor(10, b.LedRect(9).top + 4), TColorToQColor(b.Colors[0]));

    TLeuchtbalken l;
    l.resize(16, 161);
    l.SetLEDDecay(0);
    l.SetWert(70);   // a resize sets the value again
    QImage bar(l.size(), QImage::Format_RGB32);
    l.render(&bar);
    bar.save(test::RenderFile("light-bar-70.png"));
    // Between grid lines: zone 1 near the bottom, zone 3 just below the top
    // of the bar, grey above it.
    EXPECT_EQ(bar.pixelColor(8, l.PercentToPos(10) - 2), TColorToQColor(l.Colors[0]));
    EXPECT_EQ(bar.pixelColor(8, l.PercentToPos(65) + 2), TColorToQColor(l.Colors[2]));
    EXPECT_EQ(bar.pixelColor(8, l.PercentToPos(90) + 2), TColorToQColor(0x808080));
}

} // namespace
