/*
 * Binds vendor DLLs to entry tables through TVendorBinding objects that are created once and never
 * deleted. Each has an unload hook that stops its worker's calls, where it has one, then frees
 * every control of that library. TBmcModule creates its control lazily under the worker lock and
 * attaches to the worker at run start. Each step decides whether a service (after more than 50
 * ms), the setup or any port is due, snapshots that state, and calls Request. Exchange then makes
 * the due calls in a fixed order: card number and start calls, service, then each due port.
 */
#include "hardware/usb/BmcControls.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/VendorLibrary.h"

#include <QLoggingCategory>
#include "platform/Clock.h"

#include <algorithm>
#include <vector>

namespace vk {

bool MemPioLoaded = false, MemAdfoLoaded = false, MemAddaLoaded = false, Pc20Loaded = false;
TMemPioEntries MemPio;
TMemAdEntries MemAdfo, MemAdda;
TPc20Entries Pc20;

// The bindings and the list of controls are kept for the program's life:
// interfaces may be freed after the statics are.
namespace {

// The calls under way on the library's worker (when it has one) end first.
template <class E> TVendorBinding<E>& WithFreeOnUnload(TVendorBinding<E>& lib, TLibraryWorker& (*worker)() = nullptr)
{
    // Capturing lib by reference holds because every binding lives on the heap for the program's
    // life. The worker is stopped first, so no call is still inside a control when it is freed.
    lib.OnUnload = [&lib, worker] {
        if (worker)
            worker().StopAll();
        TBmcControl::FreeAllOf(lib);
    };
    return lib;
}

TVendorLibrary& MemAdLibrary(const char* dll, TMemAdEntries& entries, bool& loaded, TLibraryWorker& (*worker)())
{
    using E = TMemAdEntries;
    // A new binding per call; both callers keep the result in a function static, so each DLL is
    // bound once. MEMADFO and MEMADDA share entry names but fill separate tables.
    auto* lib = new TVendorBinding<E>(dll, entries, loaded,
                                      {
                                          {"MemAdCreate", &E::Create},
                                          {"MemAdFree", &E::Free},
                                          {"MemAdSetCardId", &E::SetCardId},
                                          {"MemAdSetDisableErrors", &E::SetDisableErrors},
                                          {"MemAdService", &E::Service},
                                          {"MemAdAnalogIn", &E::AnalogIn},
                                          {"MemAdAnalogOut", &E::AnalogOut},
                                          {"MemAdDigitalOut", &E::DigitalOut},
                                          {"MemAdDigitalIn", &E::DigitalIn},
                                      });
    return WithFreeOnUnload(*lib, worker);
}

} // namespace

TVendorLibrary& MemPioLibrary()
{
    using E = TMemPioEntries;
    // Created on the first call and shared afterwards.
    static auto* lib = new TVendorBinding<E>("MEMPIO.dll", MemPio, MemPioLoaded,
                                 {
                                     {"MemPioCreate", &E::Create},
                                     {"MemPioFree", &E::Free},
                                     {"MemPioSetCardId", &E::SetCardId},
                                     {"MemPioSetDirPort1", &E::SetDirPort1},
                                     {"MemPioSetDirPort2", &E::SetDirPort2},
                                     {"MemPioSetDirPort3L", &E::SetDirPort3L},
                                     {"MemPioSetDirPort3H", &E::SetDirPort3H},
                                     {"MemPioSetDisableErrors", &E::SetDisableErrors},
                                     {"MemPioPortWrite", &E::PortWrite},
                                     {"MemPioPortRead", &E::PortRead},
                                     {"MemPioService", &E::Service},
                                 });
    static TVendorLibrary& bound = WithFreeOnUnload(*lib, &MemPioWorker);
    return bound;
}

TVendorLibrary& MemAdfoLibrary()
{
    static TVendorLibrary& lib = MemAdLibrary("MEMADFO.dll", MemAdfo, MemAdfoLoaded, &MemAdfoWorker);
    return lib;
}

TVendorLibrary& MemAddaLibrary()
{
    static TVendorLibrary& lib = MemAdLibrary("MEMADDA.dll", MemAdda, MemAddaLoaded, &MemAddaWorker);
    return lib;
}

TVendorLibrary& Pc20Library()
{
    using E = TPc20Entries;
    static auto* lib = new TVendorBinding<E>("PC20.dll", Pc20, Pc20Loaded,
                                 {
                                     {"Pc20Create", &E::Create},
                                     {"Pc20Free", &E::Free},
                                     {"Pc20SetCardId", &E::SetCardId},
                                     {"Pc20SetDirPin01to08", &E::SetDirPin01to08},
                                     {"Pc20SetDirPin09to16", &E::SetDirPin09to16},
                                     {"Pc20SetDirPin17to24", &E::SetDirPin17to24},
                                     {"Pc20SetDirPin25to32", &E::SetDirPin25to32},
                                     {"Pc20SetAnalogInRange", &E::SetAnalogInRange},
                                     {"Pc20AnalogIn", &E::AnalogIn},
                                     {"Pc20AnalogOut", &E::AnalogOut},
                                     {"Pc20LineRead", &E::LineRead},
                                     {"Pc20LineWrite", &E::LineWrite},
                                 });
    // PC20 has no worker, so its hook only frees the controls.
    static TVendorLibrary& bound = WithFreeOnUnload(*lib);
    return bound;
}

// Kept for the program's life, as the controls they call.
TLibraryWorker& MemPioWorker()
{
    static auto* worker = new TLibraryWorker;
    return *worker;
}

TLibraryWorker& MemAdfoWorker()
{
    static auto* worker = new TLibraryWorker;
    return *worker;
}

TLibraryWorker& MemAddaWorker()
{
    static auto* worker = new TLibraryWorker;
    return *worker;
}

Q_LOGGING_CATEGORY(lcBmc, "velmarok.driver.bmc")

TBmcModule::TBmcModule(TVendorLibrary& (*library)(), TLibraryWorker& (*worker)(), const TBmcControl::Create_t& create,
                       const TBmcControl::Free_t& free)
    : Control(library, create, free), library_(library), worker_(worker)
{
    Legacy = true;
}

TBmcModule::~TBmcModule()
{
    // Leave runs first, and the control is then freed under the worker's lock so no exchange is
    // inside it.
    Leave();
    Worker().Locked([this] { Control.Free(); });
}

bool TBmcModule::MakeControl()
{
    // Fast path without the lock once the control exists.
    if (Control)
        return true;
    return Worker().Locked([this] {
        // After creation, errors are disabled and card 0 is chosen; the configured card number
        // follows with the first exchange.
        if (Control.Make()) {
            SetDisableErrors();
            SetCardId(0);
        }
        return bool(Control);
    });
}

void TBmcModule::SayNoControl()
{
    TVendorLibrary& lib = library_();
    // A library that did not load is reported as a missing driver. A loaded library whose control
    // could not be made gets a warning.
    if (!lib.Loaded()) {
        qCInfo(lcBmc) << Name.c_str() << lib.ErrorText().c_str();
        ShowDriverMissing(Name);
    } else {
        HwWarning(Name, ByLanguage("Das Steuerelement des Moduls l\u00E4sst sich nicht anlegen; das Modul bleibt in "
                                   "diesem Lauf unber\u00FChrt.",
                                   "The module's control cannot be created; the module is left alone in this run.",
                                   "Le contr\u00F4le du module ne peut pas \u00EAtre cr\u00E9\u00E9 ; le module "
                                   "n'est pas utilis\u00E9 pendant cette ex\u00E9cution."));
    }
}

int TBmcModule::RunConfigDialog()
{
    if (!MakeControl()) {
        SayNoControl();
        return 2;
    }
    return TIOInterface::RunConfigDialog();
}

void TBmcModule::SimStart()
{
    // Without a control the base start is skipped, and every step returns at once because Control
    // is empty.
    if (!MakeControl()) {
        SayNoControl();
        return;
    }
    TIOInterface::SimStart();
    // A failed attach is only logged; steps then return while the module is not attached.
    if (!Worker().Attach(*this))
        qCWarning(lcBmc) << Name.c_str() << "has no worker";
    // The card number and the directions go to the module with the first
    // exchange, so the start does not wait for it.
    setupDue_ = true;
    CopyAddressToPorts();
    Reset();
    // The first service comes more than 50 ms after the start.
    ServiceStamp = GetClock().TickCountMs();
}

void TBmcModule::SimStop()
{
    // Waits only for a call still inside the control.
    Worker().Detach(*this);
    TIOInterface::SimStop();
}

void TBmcModule::MachEsJetzt()
{
    // The steps of an exchange still under way leave the module alone.
    if (!Control || !Running || !MayStep() || !Attached() || Busy())
        return;
    // Service, setup and card number are copied for Exchange, and setupDue_ is cleared so the
    // setup goes out with one exchange only.
    service_ = BmcServiceDue(ServiceStamp);
    setup_ = setupDue_;
    setupDue_ = false;
    card_ = BaseAddress;
    bool due = service_ || setup_;
    // Each port's Due is cleared before the base step and read after it, so only ports marked in
    // this step are called.
    for (auto& p : Ports)
        static_cast<TBmcPort&>(*p).Due = false;
    TIOInterface::MachEsJetzt();
    for (auto& p : Ports)
        due = due || static_cast<TBmcPort&>(*p).Due;
    // No exchange is requested when nothing is due.
    if (due)
        Request();
}

int TBmcModule::Exchange(TLibraryWorker&)
{
    void* c = Control.Get();
    // Without a control the exchange does nothing.
    if (!c)
        return 0;
    if (setup_) {
        // card_ holds BaseAddress as it was at the step that requested this exchange.
        SetCardId(card_);
        StartCalls(c);
    }
    if (service_)
        Service();
    for (auto& p : Ports) {
        auto& port = static_cast<TBmcPort&>(*p);
        if (port.Due)
            port.Call(c);
    }
    return 0;
}

TSettingRow BmcDeviceRow()
{
    // Edits BaseAddress in hex, 0..0xFFFF in up to four digits; the step passes it on as the card
    // number.
    return {.Kind = TSettingKind::Hex,
            .Id = "Device",
            .Label = TDriverText::Word(HwTranslate, "Ger\u00E4t", " [hex]"),
            .Access = Field(&TIOPort::BaseAddress),
            .Min = 0,
            .Max = 0xFFFF,
            .Width = 50,
            .MaxLength = 4};
}

bool BmcServiceDue(uint32_t& stamp)
{
    const uint32_t now = GetClock().TickCountMs();
    // A tick count that went back resets the stamp without a service. With stamp 1000, time 1050
    // gives false and 1051 gives true, moving the stamp to 1051.
    if (stamp > now)
        stamp = now;
    if (now - stamp > 50) {
        stamp = now;
        return true;
    }
    return false;
}

} // namespace vk
