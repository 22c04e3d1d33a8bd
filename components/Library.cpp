#include "components/Library.h"

#include "components/Converters.h"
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
    // (multiplexers, bus, adders and comparators)
    // --
    void RegisterArithmeticClasses(); RegisterArithmeticClasses();
    // --
    RegisterConverterClasses();
    // --
    // (analog and control)
    // --
}

} // namespace vk
