#pragma once
// Basic value types shared by every area.
#include <cmath>
#include <cstdint>
#include <limits>

namespace vk {

// The program computes pin values in x87 extended precision; files store
// those 10 bytes as they are.
using Extended = long double;
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit x87 extended type");

// Colours in the Windows layout 0x00BBGGRR (red in the low byte).
using TColor = uint32_t;

struct TPoint {
    int32_t x = 0, y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TRect&) const = default;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    // Right and bottom edges are outside, as with Windows rectangles.
    bool contains(TPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// Nearest integer, halves to the even neighbour (the default rounding mode).
inline long long RoundHalfEven(Extended v) { return std::llrintl(v); }

} // namespace vk
