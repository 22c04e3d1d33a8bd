/*
 * Binds three HYGROSENS board libraries, each to its own table and flag in the shared
 * THygroUsbEntries layout, and owns one worker per library. The bindings differ only in the
 * transfer entries they require. Unloading stops the library's worker before the binding unloads;
 * the converter library has no unload here. HygroDeviceIndex finds a board by probing device
 * indices and serves all three per-board lookups, which differ only in table, flag and base
 * identification word.
 */
#include "hardware/usb/DLL_HygroSens_USB.h"

#include "hardware/framework/VendorLibrary.h"

namespace vk {

bool USB8IOLoaded = false, USB32IOLoaded = false, USB8IOADDLoaded = false;
THygroUsbEntries USB8IO, USB32IO, USB8IOADD;

TVendorLibrary& USB8IOLibrary()
{
    using E = THygroUsbEntries;
    // Beyond the common entries the relay board requires only PB_ReadByte, so the block and I2C
    // members of USB8IO keep their null defaults.
    static TVendorBinding<E> lib("USB8IO.dll", USB8IO, USB8IOLoaded,
                                 {
                                     {"OpenDevice", &E::OpenDevice},
                                     {"CloseDevice", &E::CloseDevice},
                                     {"SetDeviceEnabled", &E::SetDeviceEnabled},
                                     Optional("SetDeviceDisabled", &E::SetDeviceDisabled),
                                     {"PB_ReadByte", &E::PB_ReadByte},
                                     {"GetDeviceError", &E::GetDeviceError},
                                 });
    return lib;
}

TVendorLibrary& USB32IOLibrary()
{
    using E = THygroUsbEntries;
    // Requires the two block-transfer entries instead of PB_ReadByte, which stays null in USB32IO
    // along with the I2C members.
    static TVendorBinding<E> lib("USB32IO.dll", USB32IO, USB32IOLoaded,
                                 {
                                     {"OpenDevice", &E::OpenDevice},
                                     {"CloseDevice", &E::CloseDevice},
                                     {"SetDeviceEnabled", &E::SetDeviceEnabled},
                                     Optional("SetDeviceDisabled", &E::SetDeviceDisabled),
                                     {"PB_WriteBlockInc", &E::PB_WriteBlockInc},
                                     {"PB_ReadBlockInc", &E::PB_ReadBlockInc},
                                     {"GetDeviceError", &E::GetDeviceError},
                                 });
    return lib;
}

TVendorLibrary& USB8IOADDLibrary()
{
    using E = THygroUsbEntries;
    // The converter board requires PB_ReadByte and both I2C block entries.
    static TVendorBinding<E> lib("USB8IOADD.dll", USB8IOADD, USB8IOADDLoaded,
                                 {
                                     {"OpenDevice", &E::OpenDevice},
                                     {"CloseDevice", &E::CloseDevice},
                                     {"SetDeviceEnabled", &E::SetDeviceEnabled},
                                     Optional("SetDeviceDisabled", &E::SetDeviceDisabled),
                                     {"PB_ReadByte", &E::PB_ReadByte},
                                     {"GetDeviceError", &E::GetDeviceError},
                                     {"I2C_ReadBlock", &E::I2C_ReadBlock},
                                     {"I2C_WriteBlock", &E::I2C_WriteBlock},
                                 });
    return lib;
}

// Each loader short-circuits on its own flag, so a loaded library is not looked up again and a
// failed load is retried.
bool LoadUSB8IODLL() { return USB8IOLoaded || USB8IOLibrary().Load(); }
bool LoadUSB32IODLL() { return USB32IOLoaded || USB32IOLibrary().Load(); }
bool LoadUSB8IOADDDLL() { return USB8IOADDLoaded || USB8IOADDLibrary().Load(); }
void UnloadUSB8IODLL()
{
    // No exchange may run into a library on its way out.
    USB8IOWorker().StopAll();
    // The order matters: unloading first would leave queued exchanges calling entries of a library
    // that is going away.
    USB8IOLibrary().Unload();
}

void UnloadUSB32IODLL()
{
    USB32IOWorker().StopAll();
    USB32IOLibrary().Unload();
}

// One worker per library, each a function-local static created on its first call; the three are
// distinct objects.
TLibraryWorker& USB8IOWorker()
{
    static TLibraryWorker worker;
    return worker;
}

TLibraryWorker& USB32IOWorker()
{
    static TLibraryWorker worker;
    return worker;
}

TLibraryWorker& USB8IOADDWorker()
{
    static TLibraryWorker worker;
    return worker;
}

// Runs on the calling thread, not through a worker. Indices are probed from 0 to 31 in order and
// the first match wins.
uint8_t HygroDeviceIndex(const THygroUsbEntries& lib, bool loaded, int32_t word)
{
    if (!loaded)
        return kNoHygroBoard;
    for (int32_t i = 0; i < 32; ++i) {
        // Every probe opens with the fixed name "EZUSB" and two zero arguments.
        const int32_t id = lib.OpenDevice(i, "EZUSB", 0, 0);
        // An index whose open failed is left alone.
        if (lib.GetDeviceError(i) != 0)
            continue;
        // Closed before the comparison, so a probe never leaves an answering board open, matched
        // or not.
        lib.CloseDevice(i);
        // Only the low 16 bits are compared; for example, an id of 0x00030102 compares as 0x0102.
        if ((id & 0xFFFF) == word)
            return uint8_t(i);
    }
    // Reached when no index among the 32 matched.
    return kNoHygroBoard;
}

uint8_t USB8IODeviceIndex(uint8_t card)
{
    // card offsets the board's base word: card 2 searches for kRelayBoardWord + 2, and the other
    // two lookups work the same way.
    return HygroDeviceIndex(USB8IO, USB8IOLoaded, hygrousb::kRelayBoardWord + card);
}

uint8_t USB32IODeviceIndex(uint8_t card)
{
    return HygroDeviceIndex(USB32IO, USB32IOLoaded, hygrousb::kBoard32Word + card);
}

uint8_t USB8IOADDDeviceIndex(uint8_t card)
{
    return HygroDeviceIndex(USB8IOADD, USB8IOADDLoaded, hygrousb::kConverterBoardWord + card);
}

} // namespace vk
