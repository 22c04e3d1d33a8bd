/*
 * Binds the ROBO Interface library's exports to FTLib and adds a check in LoadFTLibDLL that the
 * binding list cannot express. The device-count and distance-sensor entries each exist under two
 * names, and all four names are Optional. The load stands only if at least one name of each pair
 * was found. A library lacking either pair is unloaded again and reported as not loaded.
 */
#include "hardware/usb/DLL_Fischertechnik_RoboInterface.h"

#include "hardware/framework/VendorLibrary.h"

namespace vk {

bool FTLibLoaded = false;
TFTLibEntries FTLib;

TVendorLibrary& FTLibLibrary()
{
    using E = TFTLibEntries;
    // The name pairs are GetAnzFtUsbDevice/GetNumFtUsbDevice and
    // SetDistanceSensorMode/SetFtDistanceSensorMode. Making each name Optional lets a library of
    // either version pass the binding.
    static TVendorBinding<E> lib("FTLib.dll", FTLib, FTLibLoaded,
                                 {
                                     {"InitFtLib", &E::InitFtLib},
                                     Optional("CloseFtLib", &E::CloseFtLib),
                                     {"InitFtUsbDeviceList", &E::InitFtUsbDeviceList},
                                     Optional("GetAnzFtUsbDevice", &E::GetAnzFtUsbDevice),
                                     Optional("GetNumFtUsbDevice", &E::GetNumFtUsbDevice),
                                     {"GetFtUsbDeviceHandle", &E::GetFtUsbDeviceHandle},
                                     {"OpenFtUsbDevice", &E::OpenFtUsbDevice},
                                     {"CloseFtDevice", &E::CloseFtDevice},
                                     {"StartFtTransferArea", &E::StartFtTransferArea},
                                     {"StopFtTransferArea", &E::StopFtTransferArea},
                                     {"GetFtTransferAreaAddress", &E::GetFtTransferAreaAddress},
                                     Optional("SetDistanceSensorMode", &E::SetDistanceSensorMode),
                                     Optional("SetFtDistanceSensorMode", &E::SetFtDistanceSensorMode),
                                     Optional("GetFtShortNameStrg", &E::GetFtShortNameStrg),
                                     {"GetFtLongNameStrg", &E::GetFtLongNameStrg},
                                 });
    return lib;
}

bool LoadFTLibDLL()
{
    // A loaded library has already passed the pair check below, so it returns at once.
    if (FTLibLoaded)
        return true;
    if (!FTLibLibrary().Load())
        return false;
    // DeviceCount and DistanceMode each return whichever name of the pair is present, and null
    // only when both are missing.
    if (!FTLib.DeviceCount() || !FTLib.DistanceMode()) {
        // A driver never calls through a missing entry.
        FTLibLibrary().Unload();
        return false;
    }
    return true;
}

} // namespace vk
