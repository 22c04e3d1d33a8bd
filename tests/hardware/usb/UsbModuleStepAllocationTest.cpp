// The steps of the PMD, RedLab, LabJack, LIBADX, ME-iDS and Open Layers
// drivers allocate nothing:
// the first step of a run (every write), later ones with changes, the waits
// and the once-a-second readings, against the simulated libraries.
#include "hardware/usb/DLL_LabJackUD.h"
#include "hardware/usb/DLL_LibadX.h"
#include "hardware/usb/IO_BMC_LIBADX.h"
#include "hardware/usb/IO_BMC_USB_AD16f.h"
#include "hardware/usb/DLL_DataTranslation.h"
#include "hardware/usb/DLL_meIDS.h"
#include "hardware/usb/io_DT_OpenLayer.h"
#include "hardware/usb/io_Meilhaus_IDS.h"
#include "hardware/usb/io_LabJack.h"
#include "hardware/usb/io_PMD_RL_Temp.h"
#include "hardware/usb/io_PMD_USB.h"
#include "hardware/usb/UniLab.h"
#include "hardware/framework/VendorLibrary.h"
#include "platform/vendor/LabJackUD/LabJackUD_sim.h"

#include "CbwSimSupport.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <tuple>

using namespace vk;

namespace {

void StepsAllocateNothing(cardtest::TRig& rig, TIOInterface& itf, TPin& toggled)
{
    // The rig starts the interface before counting begins, so whatever the first open and setup
    // allocate is not counted; only the loop's steps are.
    rig.Start(itf);
    {
        // The counter covers only the twelve steps and the waits for the workers; SimStop at the
        // end also runs after the count is taken.
        test::AllocCounter count;
        for (int i = 0; i < 12; ++i) {
            // The pin alternates between 0 and 5 (i = 0 gives 0, i = 1 gives 5), so the first step
            // writes every output and each later step carries a change.
            toggled.SetValue(i % 2 ? 5 : 0);
            // Twelve steps of 300 ms move the fake clock 3600 ms, so at least three whole seconds
            // pass and the once-a-second readings fall inside the count.
            rig.clock.AdvanceMs(300);
            itf.MachEsJetzt();
            // The worker makes what the step handed over, so every step
            // has results to take and outputs to hand over.
            EXPECT_TRUE(TLibraryWorker::WaitAllIdle(20000));
        }
        // The interface name goes into the failure message, so the driver that allocated is named.
        EXPECT_EQ(count.Stop(), 0) << itf.Name;
    }
    itf.SimStop();
}

} // namespace

TEST(UsbModuleSteps, AllocateNothing)
{
    VK_REQUIRE_ALLOC_COUNTING();
    cardtest::TRig rig;
    // Both libraries are unloaded before the modules are built and again at the end, so no binding
    // from another test is used here and none outlives this one.
    UnloadCbw32DLL();
    LabJackUDLibrary().Unload();
    {
        cardtest::TCbwSim sim;
        TPMD1008 pmd;
        // Port A is switched to output so that its pin 0 can be written by each step.
        pmd.Ports[TPMD1008::PortA]->SetInputPort(false);
        StepsAllocateNothing(rig, pmd, *pmd.Ports[TPMD1008::PortA]->Pins[0]);
        TPMD1208FS fs;
        StepsAllocateNothing(rig, fs, *fs.Ports[TPMD1208LS::Control]->Pins[0]);
        TPMD_RLTempAI ai;
        // Marking the first digital pin as an output gives this module an output to toggle.
        ai.Digital().Pins[0]->IsOutput = 1;
        StepsAllocateNothing(rig, ai, *ai.Digital().Pins[0]);
    }
    {
        // A module at every address, whatever an earlier test left.
        const std::string file = cardtest::SimFolder().append("/LabJackUD.so");
        // RTLD_NOW resolves every symbol at once, and the handle is only used to reach the reset
        // entry of the simulated LabJack library.
        void* lj = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lj, nullptr);
        // Resetting the simulation gives it the state described above, whatever an earlier test
        // left in it.
        reinterpret_cast<decltype(&SimLJ_Reset)>(dlsym(lj, "SimLJ_Reset"))();
        TLabJack_U3 u3;
        // Two timers and both counters are enabled, so the steps also read them back.
        u3.Timers = 2;
        u3.Counter0 = u3.Counter1 = true;
        StepsAllocateNothing(rig, u3, *u3.Port(TLJPort::BuzzerPort)->Pins[0]);
        TLabJack_U6 u6;
        u6.Timers = 1;
        u6.TimerModes[0] = 0;
        StepsAllocateNothing(rig, u6, *u6.TimerPort()->Pins[4 + 4]);
        // An empty status text shows the U6 ran its steps without reporting an error.
        EXPECT_TRUE(u6.StatusText().empty()) << u6.StatusText();
        dlclose(lj);
    }
    UnloadCbw32DLL();
    LabJackUDLibrary().Unload();
}

TEST(LibadxDeviceSteps, HandOverAndTakeWithoutAllocating)
{
    VK_REQUIRE_ALLOC_COUNTING();
    cardtest::TRig rig;
    // The binding is dropped first, so the drivers bind to the simulated LIBADX that TSim has just
    // opened.
    LibadxLibrary().Unload();
    cardtest::TSim sim("LIBADX");
    ASSERT_NE(sim.h, nullptr);
    TAD16f ad16f;
    ad16f.DeviceName = "usbbase";
    ad16f.Inputs().Pins[0]->Used = true;
    ad16f.Inputs().Pins[3]->Used = true;
    TBMC_LIBADX libadx;
    libadx.DeviceName = "usbbase";
    libadx.Port().SetFunction(libadxfn::AnalogOut);
    TBMC_AD25A ad25a;
    ad25a.Address = "10.0.0.7";
    // All three devices share one library worker, so each round starts every step and then waits
    // once for that worker.
    TIOInterface* all[] = {&ad16f, &libadx, &ad25a};
    for (TIOInterface* i : all)
        rig.Start(*i);
    {
        test::AllocCounter count;
        for (int k = 0; k < 12; ++k) {
            // The analog values climb with k and the digital ones alternate between 0 and 5, so
            // every step has a new value to hand over.
            ad16f.SetValue(0, k);          // analog output 0
            ad16f.SetValue(2, k % 2 ? 5 : 0); // digital output 0
            libadx.SetValue(0, k);
            ad25a.SetValue(0, k % 2 ? 5 : 0);
            rig.clock.AdvanceMs(60);
            for (TIOInterface* i : all)
                i->MachEsJetzt();
            // The worker has made the calls: the next steps take what they brought.
            ASSERT_TRUE(LibadxWorker().WaitIdle(10000));
        }
        EXPECT_EQ(count.Stop(), 0);
    }
    const std::string calls = sim.Log();
    // Each string must appear somewhere in the journal of library calls, which shows that both
    // analog and digital calls were made.
    for (const char* made : {"LibadxAnalogIn 1 1 0", "LibadxAnalogIn 1 4 0", "LibadxAnalogOut 1 1 0", "LibadxDigitalOutLine 1 2 0 -1",
                             "LibadxDigitalInLine", "LibadxAnalogIn 2 16 1"})
        EXPECT_NE(calls.find(made), std::string::npos) << made;
    EXPECT_EQ(rig.nestedSteps, 0) << "no step waits";
    for (TIOInterface* i : all)
        i->SimStop();
    LibadxLibrary().Unload();
}

TEST(MeIdsSteps, HandOverAndTakeWithoutAllocating)
{
    VK_REQUIRE_ALLOC_COUNTING();
    cardtest::TRig rig;
    MeIDSLibrary().Unload();
    cardtest::TSim sim("meIDSmain");
    ASSERT_NE(sim.h, nullptr);
    TIDSInterface usb, pci, counter;
    // USB analog inputs, PCI analog outputs, the PCI counter.
    for (auto [itf, d, s] : {std::tuple{&usb, 2, 0}, std::tuple{&pci, 1, 0}, std::tuple{&counter, 1, 5}}) {
        // The loading call stays inside the loop and is asserted each time, so the MeIDS entries
        // are bound before the queries that follow.
        ASSERT_TRUE(LoadMeIDSMainDLL());
        itf->DeviceNo = d;
        itf->SubdeviceNo = s;
        int32_t n = 0, type = 0, subtype = 0;
        // The interface takes DeviceNo d, while the queries take d - 1.
        MeIDS.meQueryNumberChannels(d - 1, s, &n);
        MeIDS.meQuerySubdeviceType(d - 1, s, &type, &subtype);
        // The pins are built from the queried subdevice type and channel count before
        // BuildPinList.
        itf->DevicePort().BuildPins(type, s, n);
        itf->BuildPinList();
    }
    TIOInterface* all[] = {&usb, &pci, &counter};
    for (TIOInterface* i : all)
        rig.Start(*i);
    {
        test::AllocCounter count;
        for (int k = 0; k < 12; ++k) {
            // The PCI output cycles through 0 to 4, so consecutive steps never write the same
            // value.
            pci.SetValue(0, k % 5);
            // Pin 2 of the counter alternates between 0 and 5, so every step changes it.
            counter.DevicePort().Pins[2]->SetValue(k % 2 ? 5 : 0); // /LOAD
            for (TIOInterface* i : all)
                i->MachEsJetzt();
            ASSERT_TRUE(MeIDSWorker().WaitIdle(10000));
        }
        EXPECT_EQ(count.Stop(), 0);
    }
    EXPECT_EQ(rig.nestedSteps, 0) << "no step waits";
    const std::string calls = sim.Log();
    EXPECT_NE(calls.find("meIOSingle 1 0 1 0 7"), std::string::npos) << "USB channel 7";
    EXPECT_NE(calls.find("meIOSingle 4 0 0 0 0 983042"), std::string::npos) << "the PCI outputs in one call";
    EXPECT_NE(calls.find("meIOSingle 1 0 0 5 0 983042"), std::string::npos) << "the counter loaded";
    for (TIOInterface* i : all)
        i->SimStop();
    MeIDSLibrary().Unload();
}

TEST(OpenLayersSteps, HandOverAndTakeWithoutAllocating)
{
    VK_REQUIRE_ALLOC_COUNTING();
    cardtest::TRig rig;
    OldaLibrary().Unload();
    cardtest::TSim sim("Oldaapi32");
    ASSERT_NE(sim.h, nullptr);
    // The board list is updated after the library is loaded and before the devices are given a
    // board name.
    ASSERT_TRUE(LoadOldaapi32DLL());
    UpdateOpenLayersBoardList();
    TOpenLayer_AD ad;
    TOpenLayer_DA da;
    TOpenLayer_DIN din;
    TOpenLayer_DOUT dout;
    TOpenLayer_CT ct;
    TOpenLayerDevice* all[] = {&ad, &da, &din, &dout, &ct};
    for (TOpenLayerDevice* d : all) {
        d->BaseAddress = 1;
        d->BoardName = "DT9800(00)";
        // The address is copied to the ports before Start, so the ports carry the same base
        // address as their device.
        d->CopyAddressToPorts();
        rig.Start(*d);
        // A nonzero subsystem handle shows that Start opened a subsystem for each device.
        ASSERT_NE(d->SubsystemHandle, 0u) << d->Name;
    }
    {
        test::AllocCounter count;
        for (int k = 0; k < 12; ++k) {
            da.DevicePort().Pins[0]->SetValue(k % 3);
            dout.DevicePort().Pins[1]->SetValue(k % 2 ? 5 : 0);
            // The counter pin alternates between 0 and 100, so the counter is set anew on every
            // step.
            ct.DevicePort().Pins[0]->SetValue(100 * (k % 2));
            for (TOpenLayerDevice* d : all)
                d->MachEsJetzt();
            ASSERT_TRUE(OldaWorker().WaitIdle(10000));
        }
        EXPECT_EQ(count.Stop(), 0);
    }
    EXPECT_EQ(rig.nestedSteps, 0) << "no step waits";
    const std::string calls = sim.Log();
    for (const char* made : {"olDaGetSingleValue", "olDaPutSingleValue", "olDaSetClockFrequency", "olDaReadEvents"})
        EXPECT_NE(calls.find(made), std::string::npos) << made;
    for (TOpenLayerDevice* d : all)
        d->SimStop();
    OldaLibrary().Unload();
}
