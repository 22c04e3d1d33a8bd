#pragma once
// The control libraries of the BMC modules and cards: the meM-PIO control
// ("MEMPIO.dll", here "MEMPIO.so"), the meM-ADfo and meM-ADDA controls
// ("MEMADFO.dll", "MEMADDA.dll", the same members) and the PC20 control
// ("PC20.dll"); and the control an interface holds.
//
// The controls exist only as Windows ActiveX objects: these devices need a
// library with the same operations beside the program.
//
// The meM-PIO and meM-AD controls reach their modules over USB, so a call may
// take as long as the module wants: a module is a job of its library's worker
// (MemPioWorker, MemAdfoWorker, MemAddaWorker). A step takes what the last
// exchange read and hands over what to write; the exchange makes the start's
// calls, the service call and the ports' calls in the order the step made
// them before. Creating and freeing a control, and a direction the page
// sets, go through the worker's lock.
#include "platform/vendor/MEMADFO/MEMAD.h"
#include "platform/vendor/MEMPIO/MEMPIO.h"
#include "platform/vendor/PC20/PC20.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/framework/VendorControl.h"

#include <cstdint>
#include <string>

namespace vk {

class TVendorLibrary;

struct TMemPioEntries {
    mempio::Create_t Create = nullptr;
    mempio::Free_t Free = nullptr;
    mempio::SetCardId_t SetCardId = nullptr;
    mempio::SetDirection_t SetDirPort1 = nullptr;
    mempio::SetDirection_t SetDirPort2 = nullptr;
    mempio::SetDirection_t SetDirPort3L = nullptr;
    mempio::SetDirection_t SetDirPort3H = nullptr;
    mempio::SetDisableErrors_t SetDisableErrors = nullptr;
    mempio::PortWrite_t PortWrite = nullptr;
    mempio::PortRead_t PortRead = nullptr;
    mempio::Service_t Service = nullptr;
};

struct TMemAdEntries {
    memad::Create_t Create = nullptr;
    memad::Free_t Free = nullptr;
    memad::SetCardId_t SetCardId = nullptr;
    memad::SetDisableErrors_t SetDisableErrors = nullptr;
    memad::Service_t Service = nullptr;
    memad::AnalogIn_t AnalogIn = nullptr;
    memad::AnalogOut_t AnalogOut = nullptr;
    memad::DigitalOut_t DigitalOut = nullptr;
    memad::DigitalIn_t DigitalIn = nullptr;
};

struct TPc20Entries {
    pc20::Create_t Create = nullptr;
    pc20::Free_t Free = nullptr;
    pc20::SetCardId_t SetCardId = nullptr;
    pc20::SetDirection_t SetDirPin01to08 = nullptr;
    pc20::SetDirection_t SetDirPin09to16 = nullptr;
    pc20::SetDirection_t SetDirPin17to24 = nullptr;
    pc20::SetDirection_t SetDirPin25to32 = nullptr;
    pc20::SetAnalogInRange_t SetAnalogInRange = nullptr;
    pc20::AnalogIn_t AnalogIn = nullptr;
    pc20::AnalogOut_t AnalogOut = nullptr;
    pc20::LineRead_t LineRead = nullptr;
    pc20::LineWrite_t LineWrite = nullptr;
};

extern bool MemPioLoaded, MemAdfoLoaded, MemAddaLoaded, Pc20Loaded;
extern TMemPioEntries MemPio;
extern TMemAdEntries MemAdfo, MemAdda;
extern TPc20Entries Pc20;

// Unloading one ends the calls under way on its worker and frees the
// controls made through it first.
TVendorLibrary& MemPioLibrary();
TVendorLibrary& MemAdfoLibrary();
TVendorLibrary& MemAddaLibrary();
TVendorLibrary& Pc20Library();
// The workers that make the calls of the meM-PIO and meM-AD modules, one per
// library.
TLibraryWorker& MemPioWorker();
TLibraryWorker& MemAdfoWorker();
TLibraryWorker& MemAddaWorker();

// The control an interface creates through one of these libraries.
using TBmcControl = TVendorControl;

// The service call of a BMC module's step: at most once every more than
// 50 ms on the program's tick count; a count that wrapped starts over.
bool BmcServiceDue(uint32_t& stamp);

// A port of a BMC module. Its step (MachEsJetzt) takes what the module's
// last exchange read and sets Due when it has calls to make; Call makes
// them on the worker. What the two share is the worker's while the module
// is busy.
class TBmcPort : public TIOPort {
public:
    virtual void Call(void* control) { (void)control; }
    bool Due = false;
};

// A BMC module that holds a control of its own: made when the interface is
// (or at a later start, once the library is there), its errors switched
// off, its card number set at each start, its service called while a run
// is on. Without a control the page shows the driver-missing box instead of
// opening, a start says once why, and the run goes on without the module.
// Its ports are TBmcPorts.
class TBmcModule : public TIOInterface, public TLibraryJob {
public:
    ~TBmcModule() override;
    int RunConfigDialog() override;
    void SimStart() override;
    void SimStop() override;
    void MachEsJetzt() override;
    // On the worker: the start's calls, the service call, the ports' calls.
    int Exchange(TLibraryWorker& worker) override;
    TLibraryWorker& Worker() const { return worker_(); }

    TBmcControl Control;
    uint32_t ServiceStamp = 0;

protected:
    TBmcModule(TVendorLibrary& (*library)(), TLibraryWorker& (*worker)(), const TBmcControl::Create_t& create,
               const TBmcControl::Free_t& free);
    // The next exchange makes the start's calls again (a direction changed).
    void SetupDue() { setupDue_ = true; }
    // On the worker, after the card number: the rest of the start's calls.
    virtual void StartCalls(void* control) { (void)control; }
    // Makes the control when there is none; a new one gets its errors
    // switched off and card 0. False when there is none.
    bool MakeControl();
    // Says once for this start why there is no control.
    void SayNoControl();
    virtual void SetDisableErrors() = 0;
    virtual void SetCardId(int32_t card) = 0;
    virtual void Service() = 0;
    // Whether the step may talk to the module (a module number, say).
    virtual bool MayStep() const { return true; }

private:
    TVendorLibrary& (*library_)();
    TLibraryWorker& (*worker_)();
    bool setupDue_ = false;
    // The worker's while the module is busy.
    bool setup_ = false;
    bool service_ = false;
    int32_t card_ = 0;
};

// The device-number row of the BMC modules: Translate("Gerät") + " [hex]",
// four hex digits (width 50).
TSettingRow BmcDeviceRow();

} // namespace vk
