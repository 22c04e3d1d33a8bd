/*
 * Implements the four port routines and the port library behind them. Each call first asks the
 * port-access driver's device whether the port, and for a word the next port too, was granted, and
 * then uses direct IN/OUT. Otherwise it goes through the routine table lib, which LoadPortLibrary
 * fills from TVicPort or, when that fails, from KlibDrv through small adapters that carry
 * KlibDrv's device handle. Both bindings write the same loaded flag, and every public function
 * checks it before touching lib. TTVicInterface ties this to a run: SimStart loads and opens the
 * library, and SimStop closes it and rearms the one-time failure report.
 */
#include "hardware/ports/PortIO.h"

#include "hardware/framework/HwServices.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/VendorLibrary.h"
#include "platform/vendor/KlibDrv/KlibDrv.h"
#include "platform/vendor/TVicPort/TVicPort.h"

#include <QtGlobal>

#include <cstdint>

namespace vk {

// Written by whichever binding loads; while it is true, lib holds that library's routines.
bool PortLibraryLoaded = false;
// Cleared by every SimStop, so across all port-I/O interfaces the failure report comes at most
// once per run.
bool TTVicInterface::FailureShown = false;
// While it is empty, the maker's interfaces open no help page.
std::string KolterPortHelpUrl;

namespace {

struct TTVicPortEntries {
    tvicport::OpenTVicPort_t OpenTVicPort = nullptr;
    tvicport::CloseTVicPort_t CloseTVicPort = nullptr;
    tvicport::ReadPort_t ReadPort = nullptr;
    tvicport::ReadPortW_t ReadPortW = nullptr;
    tvicport::ReadPortL_t ReadPortL = nullptr; // may be null
    tvicport::WritePort_t WritePort = nullptr;
    tvicport::WritePortW_t WritePortW = nullptr;
    tvicport::WritePortL_t WritePortL = nullptr; // may be null
};
// Only the byte and word members are copied into lib, so the long entries are never called through
// these routines.
TTVicPortEntries tvic;

// KlibDrv reaches the ports through a handle of its own device.
struct TKlibDrvEntries {
    klibdrv::OpenTVicHW32_t OpenTVicHW32 = nullptr;
    klibdrv::CloseTVicHW32_t CloseTVicHW32 = nullptr;
    klibdrv::GetPortByte_t GetPortByte = nullptr;
    klibdrv::SetPortByte_t SetPortByte = nullptr;
    klibdrv::GetPortWord_t GetPortWord = nullptr;
    klibdrv::SetPortWord_t SetPortWord = nullptr;
    klibdrv::GetPortLong_t GetPortLong = nullptr; // may be null
    klibdrv::SetPortLong_t SetPortLong = nullptr; // may be null
};
TKlibDrvEntries klib;
// The open device handle, 0 while closed; every adapter tests it, so calls made before open or
// after close never reach the library.
intptr_t klibDevice = 0;

// Only one of the two is loaded at a time, so they share the loaded flag.
TVendorBinding<TTVicPortEntries>& TVicPortLibrary()
{
    using E = TTVicPortEntries;
    // Optional entries may be missing without failing the load; all the others must resolve.
    static TVendorBinding<E> lib("TVicPort.dll", tvic, PortLibraryLoaded,
                                 {
                                     {"OpenTVicPort", &E::OpenTVicPort},
                                     {"CloseTVicPort", &E::CloseTVicPort},
                                     {"ReadPort", &E::ReadPort},
                                     {"ReadPortW", &E::ReadPortW},
                                     Optional("ReadPortL", &E::ReadPortL),
                                     {"WritePort", &E::WritePort},
                                     {"WritePortW", &E::WritePortW},
                                     Optional("WritePortL", &E::WritePortL),
                                 });
    return lib;
}

void KlibClose();

TVendorBinding<TKlibDrvEntries>& KlibDrvLibrary()
{
    using E = TKlibDrvEntries;
    static TVendorBinding<E> lib("KlibDrv.dll", klib, PortLibraryLoaded,
                                 {
                                     {"OpenTVicHW32", &E::OpenTVicHW32},
                                     {"CloseTVicHW32", &E::CloseTVicHW32},
                                     {"GetPortByte", &E::GetPortByte},
                                     {"SetPortByte", &E::SetPortByte},
                                     {"GetPortWord", &E::GetPortWord},
                                     {"SetPortWord", &E::SetPortWord},
                                     Optional("GetPortLong", &E::GetPortLong),
                                     Optional("SetPortLong", &E::SetPortLong),
                                 });
    // Makes the OnUnload assignment happen once, on the first call.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // Also at the program's end: the device is closed before its library goes.
        lib.OnUnload = KlibClose;
    }
    return lib;
}

void KlibOpen()
{
    // Opens only when no device is held, so repeated PortLibraryOpen calls over several runs keep
    // a single handle.
    if (klibDevice == 0)
        klibDevice = klib.OpenTVicHW32(0, "KLibDrv", "KLibDevice0");
}
void KlibClose()
{
    // The handle is always zeroed afterwards, so a second close, or a close with no device, does
    // not call the library.
    if (klibDevice != 0)
        klib.CloseTVicHW32(klibDevice);
    klibDevice = 0;
}
// A read while the device is closed answers 3, as without any access.
uint8_t KlibReadByte(uint16_t p) { return klibDevice ? klib.GetPortByte(klibDevice, p) : 3; }
uint16_t KlibReadWord(uint16_t p) { return klibDevice ? klib.GetPortWord(klibDevice, p) : 3; }
void KlibWriteByte(uint16_t p, uint8_t v)
{
    if (klibDevice)
        klib.SetPortByte(klibDevice, p, v);
}
void KlibWriteWord(uint16_t p, uint16_t v)
{
    if (klibDevice)
        klib.SetPortWord(klibDevice, p, v);
}

// The routines of the loaded library, with the port as a 16-bit value.
struct TPortRoutines {
    // library serves only PortLibraryHandle; name is what PortLibraryName reports.
    TVendorLibrary* library = nullptr;
    std::string name;
    void (*open)() = nullptr;
    void (*close)() = nullptr;
    uint8_t (*readByte)(uint16_t) = nullptr;
    uint16_t (*readWord)(uint16_t) = nullptr;
    void (*writeByte)(uint16_t, uint8_t) = nullptr;
    void (*writeWord)(uint16_t, uint16_t) = nullptr;
};
// The active routine table: all null until a library loads and reset to all null by UnloadPortDLL,
// so callers check PortLibraryLoaded first.
TPortRoutines lib;

bool LoadKlibDrv()
{
    if (!KlibDrvLibrary().Load())
        return false;
    // The library starts with no device; PortLibraryOpen acquires the handle through KlibOpen.
    klibDevice = 0;
    lib = {&KlibDrvLibrary(), "KlibDrv", KlibOpen,      KlibClose,
           KlibReadByte,      KlibReadWord, KlibWriteByte, KlibWriteWord};
    return true;
}

} // namespace

// ---- port routines ---------------------------------------------------------------

uint8_t ReadPortByte(uint16_t port)
{
    // Direct access wins at each call: a granted port bypasses the library even when one is
    // loaded.
    TPortDriverDevice& d = PortDriver().Device();
    if (d.Granted(port))
        return d.In8(port);
    if (PortLibraryLoaded)
        return lib.readByte(port);
    // With neither way available a read gives 3, the same value the KlibDrv adapters give while
    // their device is closed.
    return 3;
}

uint16_t ReadPortWord(uint16_t port)
{
    TPortDriverDevice& d = PortDriver().Device();
    // A word goes directly only when both of its ports are granted; otherwise the whole word goes
    // through the library.
    if (d.Granted(port) && d.Granted(uint16_t(port + 1)))
        return d.In16(port);
    if (PortLibraryLoaded)
        return lib.readWord(port);
    return 3;
}

void WritePortByte(uint16_t port, uint8_t b)
{
    TPortDriverDevice& d = PortDriver().Device();
    // With no way available the write is dropped without any report.
    if (d.Granted(port))
        d.Out8(port, b);
    else if (PortLibraryLoaded)
        lib.writeByte(port, b);
}

void WritePortWord(uint16_t port, uint16_t w)
{
    TPortDriverDevice& d = PortDriver().Device();
    if (d.Granted(port) && d.Granted(uint16_t(port + 1)))
        d.Out16(port, w);
    else if (PortLibraryLoaded)
        lib.writeWord(port, w);
}

// ---- libraries --------------------------------------------------------------------

bool LoadPortLibrary()
{
    // Already loaded: returns true and leaves lib unchanged.
    if (PortLibraryLoaded)
        return true;
    // TVicPort is tried first; KlibDrv is tried only when TVicPort's load fails.
    if (TVicPortLibrary().Load()) {
        lib = {&TVicPortLibrary(), "TVicPort", tvic.OpenTVicPort, tvic.CloseTVicPort,
               tvic.ReadPort,      tvic.ReadPortW, tvic.WritePort, tvic.WritePortW};
        return true;
    }
    return LoadKlibDrv();
}

void UnloadPortDLL()
{
    // Both bindings are unloaded whichever one was loaded; unloading KlibDrv runs its OnUnload
    // hook, KlibClose.
    TVicPortLibrary().Unload();
    KlibDrvLibrary().Unload();
    lib = TPortRoutines{};
}

std::string PortLibraryError()
{
    if (PortLibraryLoaded)
        return {};
    std::string s;
    // Joins the non-empty error texts with "; ", TVicPort's first: two failures give "a; b", and a
    // single text stands alone.
    for (TVendorLibrary* l : {static_cast<TVendorLibrary*>(&TVicPortLibrary()),
                              static_cast<TVendorLibrary*>(&KlibDrvLibrary())}) {
        if (l->ErrorText().empty())
            continue;
        if (!s.empty())
            s += "; ";
        s += l->ErrorText();
    }
    return s;
}

void PortLibraryOpen()
{
    if (PortLibraryLoaded)
        lib.open();
}

void PortLibraryClose()
{
    if (PortLibraryLoaded)
        lib.close();
}

std::string PortLibraryName() { return PortLibraryLoaded ? lib.name : std::string(); }
// Null unless a library is loaded.
void* PortLibraryHandle() { return PortLibraryLoaded && lib.library ? lib.library->Handle() : nullptr; }

// ---- TTVicInterface ------------------------------------------------------------------

void TTVicInterface::SimStart()
{
    // The base start runs first; an interface with no base address, or with DirectIO set, needs no
    // library.
    TIOInterface::SimStart();
    if (BaseAddress == 0 || DirectIO)
        return;
    // Once loaded the library is opened; for KlibDrv this acquires the device handle the adapters
    // use.
    if (LoadPortLibrary()) {
        PortLibraryOpen();
        return;
    }
    // Only the first interface to fail in a run reports; later ones return quietly.
    if (FailureShown)
        return;
    qWarning("%s: no port library: %s", Name.c_str(), PortLibraryError().c_str());
    HwWarning(Name, "Port access failed!");
    // The page comes from the virtual PortHelpUrl; the base returns empty, so only an override
    // opens one.
    if (std::string url = PortHelpUrl(); !url.empty())
        HwOpenUrl(url);
    FailureShown = true;
}

std::string TKolterPortInterface::PortHelpUrl() const { return KolterPortHelpUrl; }

void TTVicInterface::SimStop()
{
    TIOInterface::SimStop();
    // Every interface closes, including those that never opened; with KlibDrv a second close finds
    // no handle and does nothing.
    PortLibraryClose();
    // Rearms the report for the next run.
    FailureShown = false;
}

} // namespace vk
