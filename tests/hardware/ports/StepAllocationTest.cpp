// The simulation step allocates nothing: a hardware component's exchange with
// its interface, the parallel port's register I/O and a filtered pin.
#include "hardware/framework/BT_Hardware.h"
#include "hardware/ports/LPTInterface.h"

#include "hardware/ports/PortsRegister.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

using namespace vk;

TEST(StepAllocation, HardwareStepAndFilteredPinsDoNotAllocate)
{
    RegisterHardwareClasses();
    RegisterPortInterfaceClasses();
    UnloadPortDLL();
    auto lpt = NewHardwareComponent("TBTLPT");
    lpt->Interface->BaseAddress = 0x378;
    lpt->Interface->CopyAddressToPorts();
    TPin filtered;
    filtered.FilterLength = 9;
    filtered.SetValue(0); // the history fills once
    TPin long99;          // a PT100 sensor's median
    long99.FilterLength = 99;
    long99.SetValue(0);
    lpt->Calculate();     // the port driver object is made on first use

    VK_REQUIRE_ALLOC_COUNTING();
    vk::test::AllocCounter allocations;
    Extended sum = 0;
    for (int k = 0; k < 1000; ++k) {
        lpt->Calculate(); // no port access: the reads give their idle value
        filtered.SetValue(k % 7);
        long99.SetValue(k % 5);
        sum += filtered.GetValue() + long99.GetValue() + lpt->Out(0).Value;
    }
    EXPECT_EQ(allocations.Stop(), 0);
    EXPECT_GT(sum, 0);
}
