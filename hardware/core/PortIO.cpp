/*
 * Reads and writes I/O ports, using the port driver device when it grants the port and a loaded
 * port library otherwise. Reads return 3 when neither is available. The library is TVicPort.dll
 * or, if that cannot be loaded, KlibDrv.dll. KlibDrv's handle-based entries are wrapped by the
 * Klib functions, so both libraries fill the same TPortLibrary table. PortLibraryLoaded, lib and
 * klib are file-wide state shared by loading, unloading, opening and the port routines.
 * TTVicInterface opens the library at a simulation start and closes it at the stop, warning about
 * a failure only once until the next stop.
 */
#include "hardware/core/PortIO.h"

#include "hardware/core/HwServices.h"
#include "hardware/core/NT40.h"
#include "hardware/core/VendorLib.h"

#include <cstdint>

namespace vk {

bool PortLibraryLoaded = false;
bool TTVicInterface::FailureShown = false;
std::string KolterPortHelpUrl;

namespace {

// The eight entries of the port library, with the port as a 16-bit value.
struct TPortLibrary {
    void* handle = nullptr;
    std::string name;
    void (*open)() = nullptr;
    void (*close)() = nullptr;
    uint8_t (*readByte)(uint16_t) = nullptr;
    uint16_t (*readWord)(uint16_t) = nullptr;
    uint32_t (*readLong)(uint16_t) = nullptr;
    void (*writeByte)(uint16_t, uint8_t) = nullptr;
    void (*writeWord)(uint16_t, uint16_t) = nullptr;
    void (*writeLong)(uint16_t, uint32_t) = nullptr;
};
// The active table, which every port routine and the open and close calls go through.
TPortLibrary lib;

// KlibDrv reaches the ports through a handle of its own device.
struct TKlib {
    intptr_t (*openHW)(intptr_t, const char*, const char*) = nullptr;
    void (*closeHW)(intptr_t) = nullptr;
    uint8_t (*getByte)(intptr_t, uint16_t) = nullptr;
    void (*setByte)(intptr_t, uint16_t, uint8_t) = nullptr;
    uint16_t (*getWord)(intptr_t, uint16_t) = nullptr;
    void (*setWord)(intptr_t, uint16_t, uint16_t) = nullptr;
    uint32_t (*getLong)(intptr_t, uint16_t) = nullptr;
    void (*setLong)(intptr_t, uint16_t, uint32_t) = nullptr;
    intptr_t device = 0;
};
TKlib klib;

// Stores the looked-up symbol into the pointer, cast to that pointer's own type F.
template <class F> void Entry(F& f, void* h, const char* name)
{
    f = reinterpret_cast<F>(VendorSymbol(h, name));
}

// Opens the device only while none is open, so a second open does nothing.
void KlibOpen()
{
    if (klib.device == 0 && klib.openHW)
        klib.device = klib.openHW(0, "KLibDrv", "KLibDevice0");
}
// device is reset even without a closeHW entry, so later reads give 3 and writes do nothing.
void KlibClose()
{
    if (klib.device != 0 && klib.closeHW)
        klib.closeHW(klib.device);
    klib.device = 0;
}
// A read while the device is closed answers 3, as without any access.
uint8_t KlibReadByte(uint16_t p) { return klib.device && klib.getByte ? klib.getByte(klib.device, p) : 3; }
uint16_t KlibReadWord(uint16_t p) { return klib.device && klib.getWord ? klib.getWord(klib.device, p) : 3; }
uint32_t KlibReadLong(uint16_t p) { return klib.device && klib.getLong ? klib.getLong(klib.device, p) : 3; }
void KlibWriteByte(uint16_t p, uint8_t v)
{
    if (klib.device && klib.setByte)
        klib.setByte(klib.device, p, v);
}
void KlibWriteWord(uint16_t p, uint16_t v)
{
    if (klib.device && klib.setWord)
        klib.setWord(klib.device, p, v);
}
void KlibWriteLong(uint16_t p, uint32_t v)
{
    if (klib.device && klib.setLong)
        klib.setLong(klib.device, p, v);
}

} // namespace

// ---- port routines ---------------------------------------------------------------

uint8_t ReadPortByte(uint16_t port)
{
    TPortDriverDevice& d = PortDriver().Device();
    // The driver device takes priority for any port it grants; the library is used only for the
    // others.
    if (d.Granted(port))
        return d.In8(port);
    if (PortLibraryLoaded && lib.readByte)
        return lib.readByte(port);
    return 3;
}

uint16_t ReadPortWord(uint16_t port)
{
    TPortDriverDevice& d = PortDriver().Device();
    // A 16-bit access covers two addresses, so both port and port+1 must be granted, for example
    // 0x378 and 0x379. uint16_t(port + 1) wraps 0xFFFF to 0.
    if (d.Granted(port) && d.Granted(uint16_t(port + 1)))
        return d.In16(port);
    if (PortLibraryLoaded && lib.readWord)
        return lib.readWord(port);
    return 3;
}

void WritePortByte(uint16_t port, uint8_t b)
{
    TPortDriverDevice& d = PortDriver().Device();
    if (d.Granted(port))
        d.Out8(port, b);
    else if (PortLibraryLoaded && lib.writeByte)
        lib.writeByte(port, b);
}

void WritePortWord(uint16_t port, uint16_t w)
{
    TPortDriverDevice& d = PortDriver().Device();
    if (d.Granted(port) && d.Granted(uint16_t(port + 1)))
        d.Out16(port, w);
    else if (PortLibraryLoaded && lib.writeWord)
        lib.writeWord(port, w);
}

// ---- libraries --------------------------------------------------------------------

bool LoadPortLibrary()
{
    // Returns at once if a library is already loaded, and falls back to KlibDrv only when TVicPort
    // cannot be loaded.
    if (PortLibraryLoaded)
        return true;
    void* h = LoadVendorLibrary("TVicPort.dll");
    if (!h)
        return LoadKlibDrv();
    lib = TPortLibrary{};
    lib.handle = h;
    lib.name = "TVicPort";
    Entry(lib.open, h, "OpenTVicPort");
    Entry(lib.close, h, "CloseTVicPort");
    Entry(lib.readByte, h, "ReadPort");
    Entry(lib.readWord, h, "ReadPortW");
    Entry(lib.readLong, h, "ReadPortL");
    Entry(lib.writeByte, h, "WritePort");
    Entry(lib.writeWord, h, "WritePortW");
    Entry(lib.writeLong, h, "WritePortL");
    PortLibraryLoaded = true;
    return true;
}

// The table's entries point to the Klib wrappers, which check both the device and each looked-up
// entry before calling it.
bool LoadKlibDrv()
{
    void* h = LoadVendorLibrary("KlibDrv.dll");
    if (!h)
        return false;
    klib = TKlib{};
    Entry(klib.openHW, h, "OpenTVicHW32");
    Entry(klib.closeHW, h, "CloseTVicHW32");
    Entry(klib.getByte, h, "GetPortByte");
    Entry(klib.setByte, h, "SetPortByte");
    Entry(klib.getWord, h, "GetPortWord");
    Entry(klib.setWord, h, "SetPortWord");
    Entry(klib.getLong, h, "GetPortLong");
    Entry(klib.setLong, h, "SetPortLong");
    lib = TPortLibrary{};
    lib.handle = h;
    lib.name = "KlibDrv";
    lib.open = KlibOpen;
    lib.close = KlibClose;
    lib.readByte = KlibReadByte;
    lib.readWord = KlibReadWord;
    lib.readLong = KlibReadLong;
    lib.writeByte = KlibWriteByte;
    lib.writeWord = KlibWriteWord;
    lib.writeLong = KlibWriteLong;
    PortLibraryLoaded = true;
    return true;
}

void UnloadPortDLL()
{
    if (lib.handle) {
        // KlibDrv's device is closed while the library is still loaded, because closeHW points
        // into it. Both tables and the flag are then reset, so a later load starts from scratch.
        if (lib.name == "KlibDrv")
            KlibClose();
        UnloadVendorLibrary(lib.handle);
    }
    lib = TPortLibrary{};
    klib = TKlib{};
    PortLibraryLoaded = false;
}

void PortLibraryOpen()
{
    if (PortLibraryLoaded && lib.open)
        lib.open();
}

void PortLibraryClose()
{
    if (PortLibraryLoaded && lib.close)
        lib.close();
}

std::string PortLibraryName() { return PortLibraryLoaded ? lib.name : std::string(); }
void* PortLibraryHandle() { return PortLibraryLoaded ? lib.handle : nullptr; }

// ---- TTVicInterface ------------------------------------------------------------------

void TTVicInterface::SimStart()
{
    TIOInterface::SimStart();
    // A BaseAddress of 0 or DirectIO needs no library. After a failure, the warning and the help
    // URL are shown only once until SimStop resets FailureShown.
    if (BaseAddress == 0 || DirectIO)
        return;
    if (LoadPortLibrary()) {
        PortLibraryOpen();
        return;
    }
    if (FailureShown)
        return;
    HwWarning(Name, "Port access failed!");
    if (std::string url = PortHelpUrl(); !url.empty())
        HwOpenUrl(url);
    FailureShown = true;
}

// An empty KolterPortHelpUrl means no URL is opened.
std::string TKolterPortInterface::PortHelpUrl() const { return KolterPortHelpUrl; }

void TTVicInterface::SimStop()
{
    TIOInterface::SimStop();
    // Closes the library but keeps it loaded, and resets FailureShown so the next start can warn
    // again.
    PortLibraryClose();
    FailureShown = false;
}

} // namespace vk
