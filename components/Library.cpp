#include "components/Library.h"

#include "components/Gates.h"

namespace vk {

void RegisterComponentClasses()
{
    RegisterGateClasses();
    // --
    void RegisterClockAndTimingClasses(); RegisterClockAndTimingClasses();
    // --
    // (flip-flops and counters)
    // --
    // (multiplexers, bus, adders and comparators)
    // --
    // (arithmetic and functions)
    // --
    // (integer conversion and converters)
    // --
    // (analog and control)
    // --
}

} // namespace vk
