#pragma once
// The Meilhaus ME-iDS driver library, "meIDSmain.dll" ("meIDSmain.so" here),
// loaded at run time and opened once (meOpen) right after loading; it is
// never closed before the program ends. The library is loaded only with
// every entry the driver calls; entries it never calls are not looked up.
//
// The library exists only for Windows: the driver needs a library with the
// same entry points.
//
// It serves USB devices as well as cards, so a call may take as long as the
// device wants: every call runs on the library's worker (MeIDSWorker), the
// steps' exchanges as its jobs, the rest through Locked.
#include "hardware/framework/LibraryWorker.h"
#include "platform/vendor/meIDSmain/meIDSmain.h"

namespace vk {

class TVendorLibrary;

struct TMeIDSEntries {
    meids::Open_t meOpen = nullptr;
    meids::QueryNumberDevices_t meQueryNumberDevices = nullptr;
    meids::QueryNameDevice_t meQueryNameDevice = nullptr;
    meids::QueryNumberSubdevices_t meQueryNumberSubdevices = nullptr;
    meids::QueryNumberChannels_t meQueryNumberChannels = nullptr;
    meids::QuerySubdeviceType_t meQuerySubdeviceType = nullptr;
    meids::QuerySubdeviceCaps_t meQuerySubdeviceCaps = nullptr;
    meids::QueryNumberRanges_t meQueryNumberRanges = nullptr;
    meids::QueryRangeInfo_t meQueryRangeInfo = nullptr;
    meids::QueryInfoDevice_t meQueryInfoDevice = nullptr;
    meids::IOSingleConfig_t meIOSingleConfig = nullptr;
    meids::IOSingle_t meIOSingle = nullptr;
    meids::IOResetSubdevice_t meIOResetSubdevice = nullptr;
    meids::PhysicalToDigital_t meUtilityPhysicalToDigital = nullptr;
    meids::DigitalToPhysical_t meUtilityDigitalToPhysical = nullptr;
};

extern bool MeIDSLoaded;
extern TMeIDSEntries MeIDS;

TVendorLibrary& MeIDSLibrary();
// The worker that makes every ME-iDS call; all devices of the library share it.
TLibraryWorker& MeIDSWorker();
// Loads and opens the library unless it is loaded; true while it is.
bool LoadMeIDSMainDLL();

} // namespace vk
