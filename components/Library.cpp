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
    // (arithmetic and functions)
    // --
    RegisterConverterClasses();
    // --
    void RegisterControlClasses(); RegisterControlClasses();   // components/SampleRate.h
    // --
}

} // namespace vk
