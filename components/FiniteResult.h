#pragma once
// The overflow rule of the arithmetic and function components: pins carry
// finite numbers only, whatever a step computes. A result beyond the 80-bit
// range becomes the largest finite value of its sign, just as the divider
// puts a fixed finite value out for a zero divisor instead of failing. A
// result that is not a number (infinity minus infinity, 0 times infinity, a
// NaN read from a pin) has neither sign nor size and becomes 0. Inline and
// free of allocation, as the step must be.
#include "platform/Types.h"

#include <cmath>
#include <limits>

namespace vk {

inline constexpr Extended kLargestFinite = std::numeric_limits<Extended>::max();

inline Extended FiniteResult(Extended x)
{
    if (std::isnan(x))
        return 0;
    if (std::isinf(x))
        return x < 0 ? -kLargestFinite : kLargestFinite;
    return x;
}

} // namespace vk
