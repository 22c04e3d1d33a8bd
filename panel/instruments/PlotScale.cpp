/*
 * Maps plot data to screen and printer pixels, picks grid and label steps, and formats axis texts,
 * keeping no state between calls. Each mapping function passes its result through one of two
 * rounding helpers, which return a marker constant instead of a value beyond the 32-bit range. The
 * step choosers first find a power of ten with decadeStart, then move it with refine until the
 * caller's pixel spacing lies within bounds, and finally divide it by 5 and by 2 while it is still
 * wide.
 */
#include "panel/instruments/PlotScale.h"

#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdlib>

namespace vk {

namespace {

// Screen mapping: the marker when the unrounded value leaves the 32-bit range.
int32_t screenRound(Extended v, int32_t marker, int32_t minus = 0)
{
    // A NaN fails both comparisons, so it also yields the marker; the marker comes back without
    // `minus` subtracted.
    if (!(v < 2147482647.0L) || !(v > -2147482647.0L))
        return marker;
    return int32_t(RoundHalfEven(v)) - minus;
}

int32_t outputRound(double v)
{
    // As on screen, NaN and values beyond the range give kOutputMarker.
    if (!(v < 2147483647.0) || !(v > -2147483647.0))
        return kOutputMarker;
    return int32_t(RoundHalfEven(v));
}

// Seconds: the rungs the time axis walks when the labels would crowd.
constexpr double kTimeLadder[25] = {2,        5,        10,       30,       60,
                                    120,      300,      600,      1800,     3600,
                                    7200,     21600,    43200,    86400,    172800,
                                    432000,   864000,   1728000,  2592000,  4320000,
                                    8640000,  17280000, 43200000, 86400000, 172800000};

// Starting at 1, scales by tens: for a range above 1 up to the first power of ten above it (350
// gives 1000), otherwise down to the first one below it (0.3 gives 0.1, and so does exactly 1).
double decadeStart(double low, double high)
{
    const double range = std::fabs(high - low);
    double step = 1;
    // The loop bounds only guard against a range no real plot has.
    if (range > 1)
        for (int i = 0; i < 400 && !(step > range); ++i)
            step *= 10;
    else
        for (int i = 0; i < 400 && !(step < range); ++i)
            step /= 10;
    return step;
}

// Moves step by factors of ten until its spacing lies within a..b; after 21 passes the last step
// is returned even if it is still outside.
double refine(double step, double a, double b, const SpacingFn& spacing)
{
    for (int pass = 0; pass < 21; ++pass) {
        const double sp = spacing(step);
        if (sp >= a && sp <= b)
            break;
        if (sp < a)
            step *= 10;
        else
            step /= 10;
    }
    return step;
}

} // namespace

int32_t RasterColumn(Extended x, Extended lo, Extended hi, int w)
{
    const Extended a = Extended(w - 1) * (x - lo) / (hi - lo);
    // One is added before rounding and subtracted after: with w = 101, x = lo gives column 0 and x
    // = hi gives column 100.
    return screenRound(1 + a, kColumnMarker, 1);
}

int32_t RasterRow(Extended y, Extended lo, Extended hi, int h)
{
    return screenRound(Extended(h - 1) - Extended(h - 1) * (y - lo) / (hi - lo), kRowMarker);
}

int32_t CurveColumn(double x, double lo, double hi, int w)
{
    const Extended a = Extended(w - 1) * (Extended(x) - lo) / (Extended(hi) - lo);
    const int32_t c = screenRound(a, kColumnMarker);
    // Every result except the marker moves one column left, so x = lo lands on column -1.
    return c == kColumnMarker ? c : c - 1;
}

int32_t YScaleRow(double y, double lo, double hi, int h)
{
    const Extended span = Extended(h - 25);
    // With h = 125 the span is 100: y = hi gives row 5, y = lo gives row 105.
    return screenRound(span - span * (Extended(y) - lo) / (Extended(hi) - lo) + 5, kRowMarker);
}

Extended RasterXValue(int col, Extended lo, Extended hi, int w)
{
    return lo + (hi - lo) * Extended(col + 1) / Extended(w - 1);
}

Extended RasterYValue(int row, Extended lo, Extended hi, int h)
{
    // Row h gives lo and row 0 gives hi, whereas RasterRow puts those values on rows h - 1 and 0.
    return lo - (hi - lo) * Extended(row - h) / Extended(h);
}

int32_t OutputColumn(double x, double lo, double hi, int w, double s)
{
    return outputRound((x - lo) * w * s / (hi - lo));
}

int32_t OutputRow(double y, double lo, double hi, int h, double s)
{
    return outputRound(h * s - (y - lo) * h * s / (hi - lo));
}

int32_t OutputYScaleRow(double y, double lo, double hi, int h, double s)
{
    return outputRound((h - 25) * s - (y - lo) * (h - 25) * s / (hi - lo));
}

int32_t OutputLength(double v, double s)
{
    return outputRound(v * s);
}

double ChooseXStep(int timeMode, double low, double high, bool raster, const SpacingFn& spacing)
{
    const double range = std::fabs(high - low);
    double step;
    // A decade within 50..500 pixels, then divided by 5 and by 2 while wide, gives a step of 1, 2
    // or 5 times a power of ten.
    if (timeMode == tmNone) {
        step = refine(decadeStart(low, high), 50, 500, spacing);
        if (spacing(step) > 200)
            step /= 5;
        if (spacing(step) > 80)
            step /= 2;
    } else if (range <= 1) {
        step = refine(decadeStart(low, high), 50, 500, spacing);
        if (spacing(step) > 250)
            step /= 5;
        if (spacing(step) > 100)
            step /= 2;
    } else {
        // Longer time ranges start from one second and shrink it to a tenth, fifth or half if it
        // is wide.
        step = 1;
        if (spacing(step) > 500)
            step /= 10;
        if (spacing(step) > 250)
            step /= 5;
        if (spacing(step) > 100)
            step /= 2;
        // A rung is taken only while the spacing is still under 50 pixels, so the walk stops at
        // the first wide enough rung: at 3 pixels per second it passes 2 (6 px), 5 and 10 (30 px)
        // and stops at 30 (90 px); a raster then halves that to 15.
        for (double rung : kTimeLadder)
            if (spacing(step) < 50)
                step = rung;
        // The grid draws a line at every half label step.
        if (raster && spacing(step) > 40)
            step /= 2;
    }
    return step;
}

double ChooseYStep(double low, double high, const SpacingFn& spacing)
{
    // The same recipe as plain x labels, with narrower bounds: a decade within 20..200 pixels,
    // split by 5 above 100 and by 2 above 40.
    double step = refine(decadeStart(low, high), 20, 200, spacing);
    if (spacing(step) > 100)
        step /= 5;
    if (spacing(step) > 40)
        step /= 2;
    return step;
}

std::string FormatGeneral(double v, int precision, int digits)
{
    if (v == 0)
        return "0";
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v > 0 ? "INF" : "-INF";
    precision = std::max(1, std::min(precision, 18));
    const ScientificParts sci = ToScientific(v, precision - 1);
    const int exponent = sci.exponent;
    // Zeros are cut only when a point is present, so 1200 keeps its zeros; this runs before
    // LocalizeDecimalPoint because it looks for '.'.
    auto strip = [](std::string s) {
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
        return s;
    };
    std::string out;
    // At precision 4, 123456 has exponent 5 and turns scientific, while 0.00012 has exponent -4
    // and stays fixed; 0.5 is printed with 4 decimals as 0.5000 and cut to 0.5. Positive exponents
    // carry no sign.
    if (exponent >= precision || exponent < -4) {
        out = strip(sci.mantissa) + "E" + (exponent < 0 ? "-" : "") +
              PadDigits(unsigned(std::abs(exponent)), std::min(std::max(0, digits), 4));
    } else {
        out = strip(ToFixed(v, std::max(0, precision - 1 - exponent)));
    }
    return LocalizeDecimalPoint(out);
}

std::string XValueText(double v, int timeMode, double xLow, double xHigh, double start, int digits)
{
    switch (timeMode) {
    case tmZeit:
        // Plain seconds are used only when both bounds lie strictly within -60..60.
        if (xLow > -60 && xLow < 60 && xHigh > -60 && xHigh < 60)
            return FormatGeneral(v, 4, digits);
        return SecondsToDurationText(v);
    case tmUhrzeit:
        return SecondsToTimeText(true, start, v);
    default:
        return FormatGeneral(v, 4, digits);
    }
}

double FirstMultiple(double low, double step)
{
    // Rounds to the nearest multiple, half to even, and adds one step if that lies below low: low
    // 7 with step 5 gives 5, then 10; low -7 gives -5 directly.
    double v = double(RoundHalfEven(Extended(low) / step)) * step;
    if (v < low)
        v += step;
    return v;
}

} // namespace vk
