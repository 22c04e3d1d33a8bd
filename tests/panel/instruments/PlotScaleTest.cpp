// Plot arithmetic without widgets: mapping, step choice and axis texts.
#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "panel/instruments/PlotScale.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk;

namespace {

// The spacing a control with W pixels measures for a step.
SpacingFn rasterX(double lo, double hi, int w)
{
    return [=](double step) { return std::fabs(double(RasterColumn(lo + step, lo, hi, w)) - RasterColumn(lo, lo, hi, w)); };
}
SpacingFn scaleX(double lo, double hi, int w)
{
    return [=](double step) { return std::fabs(double(CurveColumn(lo + step, lo, hi, w)) - CurveColumn(lo, lo, hi, w)); };
}
SpacingFn rasterY(double lo, double hi, int h)
{
    return [=](double step) { return std::fabs(double(RasterRow(lo + step, lo, hi, h)) - RasterRow(lo, lo, hi, h)); };
}

} // namespace

TEST(PlotScale, ScreenMappingOfRasterCurveAndScales)
{
    // 401 pixels over 0..400: a = x exactly.
    EXPECT_EQ(RasterColumn(0, 0, 400, 401), 0);
    EXPECT_EQ(RasterColumn(400, 0, 400, 401), 400);
    EXPECT_EQ(CurveColumn(400, 0, 400, 401), 399);   // one left of the raster's column
    // Exact halves: raster round(1 + a) - 1, curve round(a) - 1 (halves to even).
    EXPECT_EQ(RasterColumn(2.5, 0, 400, 401), 3);    // round(3.5) = 4, minus 1
    EXPECT_EQ(RasterColumn(1.5, 0, 400, 401), 1);    // round(2.5) = 2 - 1 = 1
    EXPECT_EQ(CurveColumn(1.5, 0, 400, 401), 1);     // round(1.5) = 2 - 1 = 1
    EXPECT_EQ(CurveColumn(2.5, 0, 400, 401), 1);     // round(2.5) = 2 - 1 = 1
    // Rows: high on row 0, low on the last row.
    EXPECT_EQ(RasterRow(10, 0, 10, 101), 0);
    EXPECT_EQ(RasterRow(0, 0, 10, 101), 100);
    // Y scale: high on row 5, low on row H - 20.
    EXPECT_EQ(YScaleRow(10, 0, 10, 125), 5);
    EXPECT_EQ(YScaleRow(0, 0, 10, 125), 105);
    // Far outside: the markers.
    EXPECT_EQ(RasterColumn(1e12, 0, 1, 100), kColumnMarker);
    EXPECT_EQ(CurveColumn(-1e12, 0, 1, 100), kColumnMarker);
    EXPECT_EQ(RasterRow(-1e12, 0, 1, 100), kRowMarker);
    // Pixel to value is not quite the inverse.
    EXPECT_DOUBLE_EQ(double(RasterXValue(0, 0, 400, 401)), 1.0);
    EXPECT_DOUBLE_EQ(double(RasterYValue(100, 0, 10, 100)), 0.0);
}

TEST(PlotScale, OutputMappingAndMarker)
{
    EXPECT_EQ(OutputColumn(5, 0, 10, 100, 2), 100);
    EXPECT_EQ(OutputRow(10, 0, 10, 100, 2), 0);
    EXPECT_EQ(OutputRow(0, 0, 10, 100, 2), 200);
    EXPECT_EQ(OutputYScaleRow(0, 0, 10, 125, 1), 100);
    EXPECT_EQ(OutputColumn(1e300, 0, 1, 100, 1), kOutputMarker);
}

TEST(PlotScale, StepChoiceTable)
{
    struct Case {
        int mode;
        double lo, hi;
        int w;
        double grid, labels;
    };
    const Case cases[] = {
        {tmNone, -1.2, 11.2, 400, 2, 2},       // the default ranges
        {tmZeit, 0, 600, 500, 30, 60},         // 60 s is the first rung 50 px apart; the grid halves it
        {tmZeit, 0, 0.5, 500, 0.1, 0.1},       // short ranges: decades, 100 px apart
        {tmZeit, 0, 7200, 500, 900, 1800},     // the ladder stops at 1800 s (125 px)
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ChooseXStep(c.mode, c.lo, c.hi, true, rasterX(c.lo, c.hi, c.w)), c.grid)
            << c.mode << " " << c.hi;
        EXPECT_DOUBLE_EQ(ChooseXStep(c.mode, c.lo, c.hi, false, scaleX(c.lo, c.hi, c.w)), c.labels)
            << c.mode << " " << c.hi;
    }
    // Y: decade, then refined to 20..200 px, halved above 40 px.
    EXPECT_DOUBLE_EQ(ChooseYStep(-1.5, 11.2, rasterY(-1.5, 11.2, 200)), 2);
    EXPECT_DOUBLE_EQ(ChooseYStep(-10, 10, rasterY(-10, 10, 100)), 5);
}

TEST(PlotScale, GeneralFormatAndAxisTexts)
{
    SetDecimalSeparator(".");
    EXPECT_EQ(FormatGeneral(0, 4, 4), "0");
    EXPECT_EQ(FormatGeneral(2.5, 4, 4), "2.5");
    EXPECT_EQ(FormatGeneral(1234, 4, 4), "1234");
    EXPECT_EQ(FormatGeneral(12346, 4, 4), "1.235E0004");
    EXPECT_EQ(FormatGeneral(0.0001, 4, 2), "0.0001");
    EXPECT_EQ(FormatGeneral(0.00001234, 4, 2), "1.234E-05");
    EXPECT_EQ(FormatGeneral(-0.125, 4, 4), "-0.125");
    SetDecimalSeparator(",");
    EXPECT_EQ(FormatGeneral(2.5, 4, 4), "2,5");
    SetDecimalSeparator(".");

    // Time mode: plain numbers while the whole range lies within a minute.
    EXPECT_EQ(XValueText(0.25, tmZeit, 0, 0.5, 0, 2), "0.25");
    EXPECT_EQ(XValueText(90, tmZeit, 0, 100, 0, 2), SecondsToDurationText(90));
    EXPECT_EQ(XValueText(90, tmNone, 0, 100, 0, 2), "90");
    Locale().LongTimeFormat = "HH:mm:ss";
    const double start = EncodeDateTime(2026, 12, 11, 10, 15, 30);
    EXPECT_EQ(XValueText(1.5, tmUhrzeit, 0, 100, start, 2), "10:15:31,5");
    SetDecimalSeparator("");
}

TEST(PlotScale, FirstMultipleIsNotBelowLow)
{
    EXPECT_DOUBLE_EQ(FirstMultiple(-1.2, 2), 0);
    EXPECT_DOUBLE_EQ(FirstMultiple(-3, 2), -2);
    EXPECT_DOUBLE_EQ(FirstMultiple(3, 2), 4);
    EXPECT_DOUBLE_EQ(FirstMultiple(4, 2), 4);
}
