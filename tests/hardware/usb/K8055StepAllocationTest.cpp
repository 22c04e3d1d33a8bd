// The K8055's step allocates nothing: readings taken, changed outputs and a
// counter reset handed to the library's worker.
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/usb/DLL_Velleman_K8055d.h"
#include "hardware/usb/io_Velleman_K8055_USB.h"

#include "K8055SimSupport.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

using namespace vk;

TEST(K8055StepAllocation, StepWithChangesAndWaitsDoesNotAllocate)
{
    HwTestEnv env;
    SetEventPump([] {});
    SetProgramFolder(k8055test::ProgramFolder());
    UnloadK8055DDLL();
    k8055test::TSim sim;
    ASSERT_NE(sim.h, nullptr);

    TK8055 k;
    int nested = 0;
    auto onWait = [&] {
        ++nested;
        k.MachEsJetzt();
    };
    k.OnWait = onWait;
    for (auto& p : k.Ports)
        p->OnWait = onWait;
    k.SimStart();
    ASSERT_TRUE(K8055DLoaded);
    k.MachEsJetzt(); // the first step sends everything
    ASSERT_TRUE(K8055DWorker().WaitIdle(k8055test::kK8055BoundMs));
    sim.ClearCalls();

    VK_REQUIRE_ALLOC_COUNTING();
    vk::test::AllocCounter allocations;
    for (int i = 0; i < 6; ++i) {
        k.SetValue(0, i);            // AO1
        k.SetValue(2, i % 2 ? 5 : 0); // DO1
        k.SetValue(10, i % 2 ? 5 : 0); // /RC1
        sim.SetAnalog(0, i * 40, 0);
        k.MachEsJetzt();
        // The worker has made the calls: the next step takes the readings.
        ASSERT_TRUE(K8055DWorker().WaitIdle(k8055test::kK8055BoundMs));
    }
    EXPECT_EQ(allocations.Stop(), 0);
    EXPECT_EQ(sim.Calls("ResetCounter"), 2); // /RC1 fell at i = 2 and 4
    EXPECT_EQ(sim.Calls("OutputAllAnalog"), 5); // AO1 = 0 at i = 0 was sent already
    EXPECT_EQ(nested, 0) << "no step waits";
    k.SimStop();
    UnloadK8055DDLL();
}
