/*
 * Binds the ME-iDS library's entries into the shared MeIDS table, owns the worker that makes its
 * calls, and opens the library once right after loading it. LoadMeIDSMainDLL is the only code here
 * that calls into the library, and it does so through the worker's Locked.
 */
#include "hardware/usb/DLL_meIDS.h"

#include "hardware/framework/VendorLibrary.h"

namespace vk {

bool MeIDSLoaded = false;
TMeIDSEntries MeIDS;

TVendorLibrary& MeIDSLibrary()
{
    using E = TMeIDSEntries;
    static TVendorBinding<E> lib(
        "meIDSmain.dll", MeIDS, MeIDSLoaded,
        {
            {"meOpen", &E::meOpen},
            {"meQueryNumberDevices", &E::meQueryNumberDevices},
            {"meQueryNameDevice", &E::meQueryNameDevice},
            {"meQueryNumberSubdevices", &E::meQueryNumberSubdevices},
            {"meQueryNumberChannels", &E::meQueryNumberChannels},
            {"meQuerySubdeviceType", &E::meQuerySubdeviceType},
            {"meQuerySubdeviceCaps", &E::meQuerySubdeviceCaps},
            {"meQueryNumberRanges", &E::meQueryNumberRanges},
            {"meQueryRangeInfo", &E::meQueryRangeInfo},
            {"meQueryInfoDevice", &E::meQueryInfoDevice},
            {"meIOSingleConfig", &E::meIOSingleConfig},
            {"meIOSingle", &E::meIOSingle},
            {"meIOResetSubdevice", &E::meIOResetSubdevice},
            {"meUtilityPhysicalToDigital", &E::meUtilityPhysicalToDigital},
            {"meUtilityDigitalToPhysical", &E::meUtilityDigitalToPhysical},
        });
    return lib;
}

TLibraryWorker& MeIDSWorker()
{
    static TLibraryWorker worker;
    return worker;
}

bool LoadMeIDSMainDLL()
{
    if (MeIDSLoaded)
        return true;
    if (!MeIDSLibrary().Load())
        return false;
    // Like every call that is not a step's exchange, meOpen goes through the worker's Locked. It
    // runs only on the call that actually loaded the library, since later calls return at the flag
    // check above.
    MeIDSWorker().Locked([] { MeIDS.meOpen(0); });
    return true;
}

} // namespace vk
