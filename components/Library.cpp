#include "components/Library.h"

#include "components/AnalogSwitching.h"
#include "components/Arithmetic.h"
#include "components/Converters.h"
#include "components/Counters.h"
#include "components/DigitalBlocks.h"
#include "components/Gates.h"
#include "components/SampleRate.h"
#include "components/Timing.h"

namespace vk {

void RegisterComponentClasses()
{
    RegisterGateClasses();
    RegisterClockAndTimingClasses();
    RegisterFlipFlopAndCounterClasses();
    RegisterDigitalBlockClasses();
    RegisterArithmeticClasses();
    RegisterConverterClasses();
    RegisterControlClasses();
    RegisterAnalogSwitchingClasses();
}

} // namespace vk
