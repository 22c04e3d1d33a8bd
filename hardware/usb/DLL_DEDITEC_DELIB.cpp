/*
 * Binds the DEDITEC module library's exports to the Delib table through a binding created on first
 * use of DelibLibrary. Entries the drivers call are listed plainly and each has its own member.
 * The rest are wrapped in Optional and all point at the one Unused member, so none of them can be
 * told apart afterwards. LoadDelibDLL checks DelibLoaded before loading, and this file offers no
 * unload.
 */
#include "hardware/usb/DLL_DEDITEC_DELIB.h"

#include "hardware/framework/VendorLibrary.h"

namespace vk {

bool DelibLoaded = false;
TDelibEntries Delib;

TVendorLibrary& DelibLibrary()
{
    using E = TDelibEntries;
    // Every Optional entry here shares &E::Unused. Giving one of them a real use needs its own
    // member in TDelibEntries and its own pointer in this list.
    static TVendorBinding<E> lib(
        "delib.dll", Delib, DelibLoaded,
        {
            {"DapiOpenModule", &E::DapiOpenModule},       {"DapiCloseModule", &E::DapiCloseModule},
            Optional("DapiScanModule", &E::Unused),       Optional("DapiGetDELIBVersion", &E::Unused),
            Optional("DapiPing", &E::Unused),             Optional("DapiWriteByte", &E::Unused),
            Optional("DapiWriteWord", &E::Unused),        Optional("DapiWriteLong", &E::Unused),
            Optional("DapiReadByte", &E::Unused),         Optional("DapiReadWord", &E::Unused),
            Optional("DapiReadLong", &E::Unused),         Optional("DapiGetLastError", &E::Unused),
            {"DapiDIGet1", &E::DapiDIGet1},               {"DapiDIGet8", &E::DapiDIGet8},
            {"DapiDIGet16", &E::DapiDIGet16},             {"DapiDIGet32", &E::DapiDIGet32},
            Optional("DapiDIGetFF32", &E::Unused),        {"DapiDOSet1", &E::DapiDOSet1},
            {"DapiDOSet8", &E::DapiDOSet8},               {"DapiDOSet16", &E::DapiDOSet16},
            {"DapiDOSet32", &E::DapiDOSet32},             {"DapiDOReadback32", &E::DapiDOReadback32},
            {"DapiADGet", &E::DapiADGet},                 {"DapiADGetVolt", &E::DapiADGetVolt},
            {"DapiADGetmA", &E::DapiADGetmA},             {"DapiADSetMode", &E::DapiADSetMode},
            Optional("DapiADGetMode", &E::Unused),        {"DapiDASet", &E::DapiDASet},
            {"DapiDASetVolt", &E::DapiDASetVolt},         {"DapiDASetmA", &E::DapiDASetmA},
            {"DapiDASetMode", &E::DapiDASetMode},         Optional("DapiDAGetMode", &E::Unused),
            Optional("DapiStepperCommand", &E::Unused),   Optional("DapiStepperCommandEx", &E::Unused),
            Optional("DapiStepperGetStatus", &E::Unused), {"DapiSpecialCommand", &E::DapiSpecialCommand},
            {"DapiDIGetCounter", &E::DapiDIGetCounter},
        });
    return lib;
}

// Short-circuits on the flag, so a loaded library is not looked up again and a failed load is
// retried on the next call.
bool LoadDelibDLL() { return DelibLoaded || DelibLibrary().Load(); }

} // namespace vk
