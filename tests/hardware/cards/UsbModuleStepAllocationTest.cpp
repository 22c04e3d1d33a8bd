// The steps of the PMD, RedLab and LabJack drivers allocate nothing: the
// first step of a run (every write), later ones with changes, the waits and
// the once-a-second readings, against the simulated libraries.
#include "hardware/cards/DLL_LabJackUD.h"
#include "hardware/cards/io_LabJack.h"
#include "hardware/cards/io_PMD_RL_Temp.h"
#include "hardware/cards/io_PMD_USB.h"
#include "hardware/core/UniLab.h"
#include "hardware/core/VendorLibrary.h"
#include "platform/vendor/LabJackUD/LabJackUD_sim.h"

#include "CbwSimSupport.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace vk;

namespace {

void StepsAllocateNothing(cardtest::TRig& rig, TIOInterface& itf, TPin& toggled)
{
    rig.Start(itf);
    {
        test::AllocCounter count;
        for (int i = 0; i < 12; ++i) {
            toggled.SetValue(i % 2 ? 5 : 0);
            rig.clock.AdvanceMs(300);
            itf.MachEsJetzt();
            // The worker makes what the step handed over, so every step
            // has results to take and outputs to hand over.
            EXPECT_TRUE(TLibraryWorker::WaitAllIdle(20000));
        }
        EXPECT_EQ(count.Stop(), 0) << itf.Name;
    }
    itf.SimStop();
}

} // namespace

TEST(UsbModuleSteps, AllocateNothing)
{
    VK_REQUIRE_ALLOC_COUNTING();
    cardtest::TRig rig;
    UnloadCbw32DLL();
    LabJackUDLibrary().Unload();
    {
        cardtest::TCbwSim sim;
        TPMD1008 pmd;
        pmd.Ports[TPMD1008::PortA]->SetInputPort(false);
        StepsAllocateNothing(rig, pmd, *pmd.Ports[TPMD1008::PortA]->Pins[0]);
        TPMD1208FS fs;
        StepsAllocateNothing(rig, fs, *fs.Ports[TPMD1208LS::Control]->Pins[0]);
        TPMD_RLTempAI ai;
        ai.Digital().Pins[0]->IsOutput = 1;
        StepsAllocateNothing(rig, ai, *ai.Digital().Pins[0]);
    }
    {
        // A module at every address, whatever an earlier test left.
        const std::string file = cardtest::SimFolder().append("/LabJackUD.so");
        void* lj = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lj, nullptr);
        reinterpret_cast<decltype(&SimLJ_Reset)>(dlsym(lj, "SimLJ_Reset"))();
        TLabJack_U3 u3;
        u3.Timers = 2;
        u3.Counter0 = u3.Counter1 = true;
        StepsAllocateNothing(rig, u3, *u3.Port(TLJPort::BuzzerPort)->Pins[0]);
        TLabJack_U6 u6;
        u6.Timers = 1;
        u6.TimerModes[0] = 0;
        StepsAllocateNothing(rig, u6, *u6.TimerPort()->Pins[4 + 4]);
        EXPECT_TRUE(u6.StatusText().empty()) << u6.StatusText();
        dlclose(lj);
    }
    UnloadCbw32DLL();
    LabJackUDLibrary().Unload();
}
