/*
 * Binds LIBADX and keeps a reference-counted pool of open device controls, shared by interfaces
 * that name the same device. Acquire hands out a pooled control, or loads the library, creates a
 * control and opens it, with each library call made in the worker's Locked. Release closes and
 * frees a control when its last user lets go. FreeAll is hooked to the binding's unload and closes
 * every control. The binding, worker and pool are heap objects that are never deleted, and
 * AcquireLibadxForRun turns a failure into a message for the user.
 */
#include "hardware/usb/DLL_LibadX.h"

#include "core/Translation.h"
#include "hardware/framework/DriverSupport.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/VendorLibrary.h"

#include <QLoggingCategory>

#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcLibadx, "velmarok.driver.libadx")

bool LibadxLoaded = false;
TLibadxEntries Libadx;

TVendorLibrary& LibadxLibrary()
{
    using E = TLibadxEntries;
    // Kept for the program's life, as the pool: interfaces may be freed after the statics are.
    static TVendorBinding<E>& lib = [&]() -> TVendorBinding<E>& {
        // The lambda runs once, as the static's initializer, so OnUnload is set exactly once and
        // before the binding is first returned.
        auto& b = *new TVendorBinding<E>("LIBADX.dll", Libadx, LibadxLoaded,
                                   {
                                       {"LibadxCreate", &E::Create},
                                       {"LibadxFree", &E::Free},
                                       {"LibadxOpen", &E::Open},
                                       {"LibadxClose", &E::Close},
                                       {"LibadxAnalogIn", &E::AnalogIn},
                                       {"LibadxAnalogOut", &E::AnalogOut},
                                       {"LibadxDigitalIn", &E::DigitalIn},
                                       {"LibadxDigitalOut", &E::DigitalOut},
                                       {"LibadxDigitalInLine", &E::DigitalInLine},
                                       {"LibadxDigitalOutLine", &E::DigitalOutLine},
                                       {"LibadxDigitalDirection", &E::DigitalDirection},
                                   });
        // The controls belong to the library: they go before it does.
        b.OnUnload = [] { TLibadxManager::Instance().FreeAll(); };
        return b;
    }();
    return lib;
}

TLibraryWorker& LibadxWorker()
{
    // Kept for the program's life, as the pool that calls it.
    static auto* worker = new TLibraryWorker;
    return *worker;
}

TLibadxManager& TLibadxManager::Instance()
{
    // Heap-allocated and never deleted, like the binding and the worker, so a late Release still
    // finds the pool.
    static auto* pool = new TLibadxManager;
    return *pool;
}

// Looks devices up by exact name. A hit only raises the count and reports None, without calling
// the library.
void* TLibadxManager::Acquire(const std::string& name, TFailure* failure)
{
    auto say = [failure](TFailure f) {
        if (failure)
            *failure = f;
    };
    // Resetting first means a caller reads None after any success; a null failure pointer is
    // accepted.
    say(TFailure::None);
    for (TDevice& d : devices_)
        if (d.Name == name) {
            ++d.RefCount;
            return d.Control;
        }
    // Load runs on every miss; a library that does not load is reported as LibraryMissing before
    // any worker call.
    if (!LibadxLibrary().Load()) {
        say(TFailure::LibraryMissing);
        return nullptr;
    }
    TLibraryWorker& worker = LibadxWorker();
    // A null control from Create ends the attempt with nothing to free.
    void* control = worker.Locked([] { return Libadx.Create(); });
    if (!control) {
        qCWarning(lcLibadx) << "no LIBADX control for" << name.c_str();
        say(TFailure::NotCreated);
        return nullptr;
    }
    // An Open result of 0 counts as failure. The new control is freed right away, so no pool entry
    // is left behind.
    if (worker.Locked([&] { return Libadx.Open(control, name.c_str()); }) == 0) {
        qCWarning(lcLibadx) << "LIBADX device" << name.c_str() << "did not open";
        worker.Locked([control] { Libadx.Free(control); });
        say(TFailure::NotOpened);
        return nullptr;
    }
    // A new entry starts with a count of 1, for this caller.
    devices_.push_back({name, control, 1});
    return control;
}

void TLibadxManager::Release(const std::string& name)
{
    const auto it = std::find_if(devices_.begin(), devices_.end(), [&](const TDevice& d) { return d.Name == name; });
    // Unknown names are ignored, and a release that leaves other users only lowers the count;
    // reaching 0 removes the entry.
    if (it == devices_.end() || --it->RefCount > 0)
        return;
    void* control = it->Control;
    // Erased before the library calls, so the pool no longer lists a control that is being closed.
    devices_.erase(it);
    // Once the library is gone, the control is only forgotten.
    if (LibadxLoaded && control)
        LibadxWorker().Locked([control] {
            Libadx.Close(control);
            Libadx.Free(control);
        });
}

void TLibadxManager::FreeAll()
{
    // The swap empties the pool at once. The controls are then closed from the local copy, or
    // dropped without any calls when the library is not loaded.
    std::vector<TDevice> held;
    held.swap(devices_);
    if (!LibadxLoaded)
        return;
    LibadxWorker().Locked([&held] {
        for (TDevice& d : held)
            if (d.Control) {
                Libadx.Close(d.Control);
                Libadx.Free(d.Control);
            }
    });
}

// Returns 0 for a name not in the pool and changes no count.
int32_t TLibadxManager::RefCount(const std::string& name) const
{
    for (const TDevice& d : devices_)
        if (d.Name == name)
            return d.RefCount;
    return 0;
}

// Only NotCreated and NotOpened have a text; None and LibraryMissing give an empty string.
std::string LibadxFailureText(TLibadxManager::TFailure failure, const std::string& deviceName)
{
    using F = TLibadxManager::TFailure;
    switch (failure) {
    case F::NotCreated:
        return ByLanguage("Das LIBADX-Steuerelement l\u00E4sst sich nicht anlegen.",
                          "The LIBADX control cannot be created.",
                          "Le contr\u00F4le LIBADX ne peut pas \u00EAtre cr\u00E9\u00E9.");
    case F::NotOpened:
        return std::string(ByLanguage("Das Ger\u00E4t \"", "The device \"", "L'appareil \"")) + deviceName +
               ByLanguage("\" l\u00E4sst sich nicht \u00F6ffnen.", "\" cannot be opened.",
                          "\" ne peut pas \u00EAtre ouvert.");
    default:
        return {};
    }
}

// Acquires the control of a device for an interface's run; says once (for
// this start) why there is none.
void* AcquireLibadxForRun(const std::string& poolName, const std::string& deviceName, const std::string& caption)
{
    // Acquire sets why on every path, beginning with None.
    TLibadxManager::TFailure why{};
    void* c = TLibadxManager::Instance().Acquire(poolName, &why);
    if (!c) {
        // A missing library logs the binding's error text and shows the driver-missing notice. Any
        // other failure becomes a warning that names the device and says it stays unused in this
        // run.
        if (why == TLibadxManager::TFailure::LibraryMissing) {
            qCInfo(lcLibadx) << caption.c_str() << LibadxLibrary().ErrorText().c_str();
            ShowDriverMissing(caption);
        } else {
            HwWarning(caption, LibadxFailureText(why, deviceName) + " " +
                                   ByLanguage("Das Ger\u00E4t bleibt in diesem Lauf unber\u00FChrt.",
                                              "The device is left alone in this run.",
                                              "L'appareil n'est pas utilis\u00E9 pendant cette ex\u00E9cution."));
        }
    }
    // Each non-null result counts one user of poolName in the pool until a matching Release.
    return c;
}


} // namespace vk
