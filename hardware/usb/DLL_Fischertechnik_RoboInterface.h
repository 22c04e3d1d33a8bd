#pragma once
// The ROBO Interface library "FTLib.dll" (here ".so"), loaded at run time by
// its name. Two entries have two names across library versions; either is
// taken. CloseFtLib and GetFtShortNameStrg are looked up but never called.
#include "platform/vendor/FTLib/FTLib.h"

namespace vk {

class TVendorLibrary;

struct TFTLibEntries {
    ftlib::InitFtLib_t InitFtLib = nullptr;
    ftlib::CloseFtLib_t CloseFtLib = nullptr; // may be null
    ftlib::InitFtUsbDeviceList_t InitFtUsbDeviceList = nullptr;
    ftlib::GetNumFtUsbDevice_t GetAnzFtUsbDevice = nullptr;
    ftlib::GetNumFtUsbDevice_t GetNumFtUsbDevice = nullptr;
    ftlib::GetFtUsbDeviceHandle_t GetFtUsbDeviceHandle = nullptr;
    ftlib::OpenFtUsbDevice_t OpenFtUsbDevice = nullptr;
    ftlib::CloseFtDevice_t CloseFtDevice = nullptr;
    ftlib::StartFtTransferArea_t StartFtTransferArea = nullptr;
    ftlib::StopFtTransferArea_t StopFtTransferArea = nullptr;
    ftlib::GetFtTransferAreaAddress_t GetFtTransferAreaAddress = nullptr;
    ftlib::SetDistanceSensorMode_t SetDistanceSensorMode = nullptr;
    ftlib::SetDistanceSensorMode_t SetFtDistanceSensorMode = nullptr;
    ftlib::GetFtNameStrg_t GetFtShortNameStrg = nullptr; // may be null
    ftlib::GetFtNameStrg_t GetFtLongNameStrg = nullptr;

    // The entry of the version at hand, null when the library has neither name.
    ftlib::GetNumFtUsbDevice_t DeviceCount() const { return GetAnzFtUsbDevice ? GetAnzFtUsbDevice : GetNumFtUsbDevice; }
    ftlib::SetDistanceSensorMode_t DistanceMode() const
    {
        return SetDistanceSensorMode ? SetDistanceSensorMode : SetFtDistanceSensorMode;
    }
};

extern bool FTLibLoaded;
extern TFTLibEntries FTLib;

// Loads the library unless it is loaded; a library with neither name of one
// of the two version-dependent entries is not taken.
bool LoadFTLibDLL();
TVendorLibrary& FTLibLibrary();

} // namespace vk
