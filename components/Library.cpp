#include "components/Library.h"

#include "components/Gates.h"

namespace vk {

void RegisterComponentClasses()
{
    RegisterGateClasses();
    // --
    // (clocks and timing)
    // --
    // (flip-flops and counters)
    // --
    void RegisterDigitalBlockClasses(); RegisterDigitalBlockClasses();   // components/DigitalBlocks.h
    // --
    // (arithmetic and functions)
    // --
    // (integer conversion and converters)
    // --
    // (analog and control)
    // --
}

} // namespace vk
