// The steps of the DEDITEC, Quancom and IO-Warrior components allocate
// nothing: changed outputs handed to the library workers, readings taken
// from them, the rotation. So do those of the boards further down.
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_DEDITEC_DELIB.h"
#include "hardware/usb/DLL_QLIB.h"
#include "hardware/usb/Io_USB_Warrior.h"
#include "hardware/usb/io_Deditec.h"
#include "hardware/usb/io_Quancom.h"
#include "hardware/usb/DLL_HygroSens_USB.h"
#include "hardware/usb/DLL_Velleman_K8061.h"
#include "hardware/usb/IO_HygroSens_USB.h"
#include "hardware/usb/io_Velleman_K8061_USB.h"
#include "hardware/usb/io_Voltcraft_AD_USB.h"
#include "platform/Clock.h"
#include "platform/vendor/USB8IO/USB8IO_sim.h"

#include "UsbSimSupport.h"

#include "support/AllocCounter.h"

using namespace vk;
using namespace usbsim;

TEST(LibraryComponentsStepAllocation, StepsWithChangesAndWaitsDoNotAllocate)
{
    // The event pump does nothing and FastMode is set; the three libraries are unloaded so they
    // load from the simulator folder set next.
    HwTestEnv env;
    SetEventPump([] {});
    Program().FastMode = true;
    DelibLibrary().Unload();
    QlibLibrary().Unload();
    UnloadIowKitDLL();
    SetProgramFolder(SimFolder());
    TSimLib delib("delib.so"), qlib("QLIB32.so"), iow("iowkit.so");
    ASSERT_TRUE(delib.h && qlib.h && iow.h);

    TDEDITEC_WriteDO dout;
    TDEDITEC_ReadDI din;
    TDEDITEC_WriteDA da;
    TDEDITEC_Timeout timeout;
    // Module type 1 for each DEDITEC part, function 1 for the analog output and address 1 for the
    // Warrior.
    for (TDEDITECInterface* d : std::initializer_list<TDEDITECInterface*>{&dout, &din, &da, &timeout})
        d->ModuleType = 1;
    da.SetFunction(1);
    TQuancom_WriteDO qout;
    TQuancom_ReadDI qin;
    TWarrior w;
    w.BaseAddress = 1;
    std::vector<TIOInterface*> all{&dout, &din, &da, &timeout, &qout, &qin, &w};
    // Every wait an interface or one of its ports would make is counted here, and the count must
    // stay 0.
    int nested = 0;
    for (TIOInterface* i : all) {
        auto onWait = [&nested] { ++nested; };
        i->OnWait = onWait;
        for (auto& p : i->Ports)
            p->OnWait = onWait;
        i->SimStart();
    }
    auto settle = [] {
        for (TLibraryWorker* w : {&DelibWorker(), &QlibWorker(), &IowKitWorker()})
            ASSERT_TRUE(w->WaitIdle(kBoundMs));
    };
    // One step and a settled worker before counting, then emptied logs, so the first run's work
    // and the logs' growth fall outside the count.
    for (TIOInterface* i : all)
        i->MachEsJetzt();
    settle();
    delib.Take();
    qlib.Take();
    iow.Take();

    VK_REQUIRE_ALLOC_COUNTING();
    vk::test::AllocCounter allocations;
    // Odd and even k switch the outputs between 0 and 5, and the analog output takes k, so each
    // round has a change to hand to a worker.
    for (int k = 0; k < 6; ++k) {
        dout.SetValue(0, k % 2 ? 5 : 0);
        da.SetValue(0, k);
        timeout.SetValue(0, k % 2 ? 5 : 0);
        qout.SetValue(1, k % 2 ? 5 : 0);
        w.SetValue(0, k % 2 ? 5 : 0);
        for (TIOInterface* i : all)
            i->MachEsJetzt();
        // The worker has made the calls: the next steps take their readings.
        settle();
    }
    EXPECT_EQ(allocations.Stop(), 0);
    EXPECT_EQ(nested, 0) << "no step waits";
    // The logs are read only after counting stops, since Take builds strings.
    EXPECT_NE(delib.Take().find("DapiDOSet8"), std::string::npos);
    EXPECT_NE(qlib.Take().find("QAPIExtWriteDO8"), std::string::npos);
    EXPECT_NE(iow.Take().find("IowKitWrite"), std::string::npos);
    for (TIOInterface* i : all)
        i->SimStop();
    DelibLibrary().Unload();
    QlibLibrary().Unload();
    UnloadIowKitDLL();
}

// The steps of the K8061, the HYGROSENS USB boards and the AD-USB module
// allocate nothing either: outputs and turns handed to their workers, the
// answers taken.
TEST(LibraryComponentsStepAllocation, BoardStepsThatHandTheirTurnsToWorkersDoNotAllocate)
{
    HwTestEnv env;
    env.CollectMessages();
    SetEventPump([] {});
    // The fake clock moves only when the step advances it.
    FakeClock clock;
    ScopedClock useClock(clock);
    UnloadK8061DLL();
    UnloadUSB8IODLL();
    UnloadUSB32IODLL();
    USB8IOADDLibrary().Unload();
    AdUsb3Library().Unload();

    SetProgramFolder(VK_BINARY_DIR "/vendor-sim/K8061");
    TK8061 k8061;
    k8061.SimStart();
    ASSERT_TRUE(K8061Loaded);

    SetProgramFolder(VK_BINARY_DIR "/vendor-sim/Hygrosens");
    ASSERT_TRUE(LoadUSB8IODLL() && LoadUSB32IODLL() && LoadUSB8IOADDDLL());
    // Each simulated HYGROSENS library is reset and given plug(0) before detection, which each
    // board must then pass.
    for (TVendorLibrary* lib : {&USB8IOLibrary(), &USB32IOLibrary(), &USB8IOADDLibrary()}) {
        auto reset = reinterpret_cast<decltype(&HygroSim_Reset)>(dlsym(lib->Handle(), "HygroSim_Reset"));
        auto plug = reinterpret_cast<decltype(&HygroSim_Plug)>(dlsym(lib->Handle(), "HygroSim_Plug"));
        ASSERT_TRUE(reset && plug);
        reset();
        plug(0);
    }
    THT_USB_REL relay;
    THT_USB_32In32Out board32;
    THT_USB_8841 converter;
    for (THygroUsbBoard* b : std::initializer_list<THygroUsbBoard*>{&relay, &board32, &converter}) {
        b->DetectDevice();
        ASSERT_NE(b->BoardIndex, kNoHygroBoard) << b->Name;
        b->SimStart();
    }

    SetProgramFolder(SimFolder());
    TSimLib adusbSim("ADUSB3.so");
    ASSERT_TRUE(adusbSim.h);
    // The simulated AD-USB module is set present before its start, which must leave it running.
    adusbSim.Set("present", 0, 1);
    TVoltcraft_AD_USB3 adusb;
    adusb.SimStart();
    ASSERT_TRUE(adusb.Running);

    std::vector<TIOInterface*> all{&k8061, &relay, &board32, &converter, &adusb};
    int nested = 0;
    for (TIOInterface* i : all) {
        i->OnWait = [&nested] { ++nested; };
        for (auto& p : i->Ports)
            p->OnWait = i->OnWait;
    }
    auto step = [&] {
        // 101 ms a step on the fake clock, so the boards see time pass though the test runs at
        // once.
        clock.AdvanceMs(101);
        for (TIOInterface* i : all)
            i->MachEsJetzt();
        // The workers have made the calls: the next step takes the answers.
        ASSERT_TRUE(TLibraryWorker::WaitAllIdle(kBoundMs));
    };
    // Four steps before counting, then the AD-USB log emptied.
    for (int k = 0; k < 4; ++k)
        step();
    adusbSim.Take();

    VK_REQUIRE_ALLOC_COUNTING();
    vk::test::AllocCounter allocations;
    for (int k = 0; k < 8; ++k) {
        k8061.SetValue(8, k % 2 ? 5 : 0);   // DO1
        relay.SetValue(0, k % 2 ? 5 : 0);   // R1
        board32.SetValue(0, k % 2 ? 5 : 0); // DO1
        converter.SetValue(8, k * 0.25);    // DA
        adusb.SetValue(0, k);               // AO0
        step();
    }
    EXPECT_EQ(allocations.Stop(), 0);
    EXPECT_EQ(nested, 0) << "no step waits";
    EXPECT_NE(adusbSim.Take().find("AdUsbAnalogPut"), std::string::npos);
    // No board may report anything during the steps.
    EXPECT_TRUE(env.messages.empty());
    for (TIOInterface* i : all)
        i->SimStop();
    UnloadUSB8IODLL();
    UnloadUSB32IODLL();
    USB8IOADDLibrary().Unload();
    AdUsb3Library().Unload();
}
