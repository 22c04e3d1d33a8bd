#include "components/Library.h"

#include "components/Converters.h"
#include "components/Gates.h"

namespace vk {

void RegisterComponentClasses()
{
    RegisterGateClasses();
    // --
    void RegisterClockAndTimingClasses(); RegisterClockAndTimingClasses();   // components/Timing.h
    // --
    void RegisterFlipFlopAndCounterClasses(); RegisterFlipFlopAndCounterClasses();   // components/Counters.h
    // --
    void RegisterDigitalBlockClasses(); RegisterDigitalBlockClasses();   // components/DigitalBlocks.h
    // --
    void RegisterArithmeticClasses(); RegisterArithmeticClasses();   // components/Arithmetic.h
    // --
    RegisterConverterClasses();
    // --
    void RegisterControlClasses(); RegisterControlClasses();   // components/SampleRate.h
    // --
}

} // namespace vk
