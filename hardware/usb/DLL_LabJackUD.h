#pragma once
// The LabJack UD driver library, "LabJackUD.dll" ("LabJackUD.so" here),
// loaded at run time by the UE9, U3 and U6 drivers. The library exists only
// for Windows (the maker's libraries for other systems have other entry
// points): these drivers need a library with the same six entries.
//
// The calls are made one at a time: on the worker of the UD library
// (LabJackUDWorker, io_LabJack.h) or in its Locked.
#include "platform/vendor/LabJackUD/LabJackUD.h"

#include <cstdint>
#include <string>

namespace vk {

class TLibraryWorker;
class TVendorLibrary;

struct TLabJackUDEntries {
    labjackud::OpenLabJack_t OpenLabJack = nullptr;
    labjackud::eGet_t eGet = nullptr;
    labjackud::ePut_t ePut = nullptr;
    labjackud::AddRequest_t AddRequest = nullptr;
    labjackud::GoOne_t GoOne = nullptr;
    labjackud::GetResult_t GetResult = nullptr;
};

// The loaded flag and the entries (all null while the flag is clear).
extern bool LabJackUDLoaded;
extern TLabJackUDEntries LabJackUD;

TVendorLibrary& LabJackUDLibrary();
// The worker that makes the library's calls of a run (the modules are on
// USB or Ethernet).
TLibraryWorker& LabJackUDWorker();
// Loads the library unless it is loaded (a failed load is tried again).
bool LoadLabJackUDDLL();

// 2 (Ethernet) for an address with a dot, else 1 (USB, a local ID).
int32_t LabJackConnection(const std::string& address);
// A local ID (digits only) or an IPv4 address.
bool LabJackAddressValid(const std::string& address);
// Opens the module once: a later run with the same type and address gets
// the handle the library gave the first time, so runs do not pile up
// handles the library never frees. Returns the library's result.
int32_t LabJackOpen(int32_t deviceType, const std::string& address, int32_t& handle);

} // namespace vk
