// The simulation step allocates nothing: a hardware component's exchange with
// its interface, the parallel port's register I/O and a filtered pin.
#include "hardware/core/BT_Hardware.h"
#include "hardware/core/LPTInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t n)
{
    if (g_counting)
        ++g_allocations;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace vk;

TEST(StepAllocation, HardwareStepAndFilteredPinsDoNotAllocate)
{
    RegisterHardwareClasses();
    UnloadPortDLL();
    auto lpt = CreateHardwareComponent("TBTLPT");
    lpt->Interface->BaseAddress = 0x378;
    lpt->Interface->CopyAddressToPorts();
    TPin filtered;
    filtered.FilterLength = 9;
    filtered.SetValue(0); // the history fills once
    lpt->Calculate();     // the port driver object is made on first use

    g_allocations = 0;
    g_counting = true;
    Extended sum = 0;
    for (int k = 0; k < 1000; ++k) {
        lpt->Calculate(); // no port access: the reads give their idle value
        filtered.SetValue(k % 7);
        sum += filtered.GetValue() + lpt->Out(0).Value;
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_GT(sum, 0);
}
