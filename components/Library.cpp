#include "components/Library.h"

#include "components/Gates.h"

namespace vk {

void RegisterComponentClasses()
{
    RegisterGateClasses();
    // --
    // (clocks and timing)
    // --
    void RegisterFlipFlopAndCounterClasses(); RegisterFlipFlopAndCounterClasses();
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
