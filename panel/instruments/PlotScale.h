#pragma once
// The arithmetic of the recorder plots, free of widgets: data <-> pixel
// mapping on screen and on printed output, the choice of grid and label
// steps, and the number texts of the axes.
#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vk {

// How x values are labelled: plain numbers, seconds since the start of the
// recording, or clock time (start time plus x seconds).
enum TTimeMode : uint8_t { tmNone = 0, tmZeit = 1, tmUhrzeit = 2 };

// Screen mapping markers for values far outside the visible range.
constexpr int32_t kColumnMarker = 2147482646;
constexpr int32_t kRowMarker = 2147482647;
// Printed-output marker; a curve segment with such an end is skipped.
constexpr int32_t kOutputMarker = 2147483647;

// Raster column: round(1 + a) - 1 with a = (W - 1)(x - lo)/(hi - lo).
int32_t RasterColumn(Extended x, Extended lo, Extended hi, int w);
// Raster and curve row: round((H - 1) - (H - 1)(y - lo)/(hi - lo)).
int32_t RasterRow(Extended y, Extended lo, Extended hi, int h);
// Curve and x-scale column: round(a) - 1, one left of the raster's.
int32_t CurveColumn(double x, double lo, double hi, int w);
// Y-scale row: hi lands on row 5, lo on row H - 20.
int32_t YScaleRow(double y, double lo, double hi, int h);
// Raster pixel -> value (not the exact inverse of the mapping above).
Extended RasterXValue(int col, Extended lo, Extended hi, int w);
Extended RasterYValue(int row, Extended lo, Extended hi, int h);

// Printed output at scale s: column (x - lo) W s/(hi - lo), row
// H s - (y - lo) H s/(hi - lo); kOutputMarker beyond the 32-bit range.
int32_t OutputColumn(double x, double lo, double hi, int w, double s);
int32_t OutputRow(double y, double lo, double hi, int h, double s);
// Y scale on output: (H - 25) s - (y - lo)(H - 25) s/(hi - lo).
int32_t OutputYScaleRow(double y, double lo, double hi, int h, double s);
int32_t OutputLength(double v, double s);

// The distance in pixels between the mapped positions of low + step and low.
using SpacingFn = std::function<double(double step)>;

// Step of the vertical grid (raster = true) or of the x labels.
double ChooseXStep(int timeMode, double low, double high, bool raster, const SpacingFn& spacing);
// Step of the horizontal grid and of the y labels.
double ChooseYStep(double low, double high, const SpacingFn& spacing);

// General number format: `precision` significant digits, trailing zeros
// cut, scientific form (at least `digits` exponent digits) when the decimal
// exponent reaches the precision or falls below -4; the user's decimal
// separator.
std::string FormatGeneral(double v, int precision, int digits);

// The text of an x value: plain numbers, then (time mode, a range outside
// -60..60 s) a duration, or (clock mode) the clock time after start.
std::string XValueText(double v, int timeMode, double xLow, double xHigh, double start, int digits);

// The multiples of step from the first one not below low: the first value.
double FirstMultiple(double low, double step);

} // namespace vk
