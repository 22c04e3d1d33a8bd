// The steps of the DEDITEC, Quancom and IO-Warrior components allocate
// nothing: changed outputs handed to the library workers, readings taken
// from them, the rotation.
#include "hardware/core/VendorLibrary.h"
#include "hardware/usb/DLL_DEDITEC_DELIB.h"
#include "hardware/usb/DLL_QLIB.h"
#include "hardware/usb/Io_USB_Warrior.h"
#include "hardware/usb/io_Deditec.h"
#include "hardware/usb/io_Quancom.h"

#include "UsbSimSupport.h"

#include "support/AllocCounter.h"

using namespace vk;
using namespace usbsim;

TEST(LibraryComponentsStepAllocation, StepsWithChangesAndWaitsDoNotAllocate)
{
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
    for (TDEDITECInterface* d : std::initializer_list<TDEDITECInterface*>{&dout, &din, &da, &timeout})
        d->ModuleType = 1;
    da.SetFunction(1);
    TQuancom_WriteDO qout;
    TQuancom_ReadDI qin;
    TWarrior w;
    w.BaseAddress = 1;
    std::vector<TIOInterface*> all{&dout, &din, &da, &timeout, &qout, &qin, &w};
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
    for (TIOInterface* i : all)
        i->MachEsJetzt();
    settle();
    delib.Take();
    qlib.Take();
    iow.Take();

    VK_REQUIRE_ALLOC_COUNTING();
    vk::test::AllocCounter allocations;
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
    EXPECT_NE(delib.Take().find("DapiDOSet8"), std::string::npos);
    EXPECT_NE(qlib.Take().find("QAPIExtWriteDO8"), std::string::npos);
    EXPECT_NE(iow.Take().find("IowKitWrite"), std::string::npos);
    for (TIOInterface* i : all)
        i->SimStop();
    DelibLibrary().Unload();
    QlibLibrary().Unload();
    UnloadIowKitDLL();
}
