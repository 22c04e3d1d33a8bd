#pragma once
// The nine-output module's library, "UKAP9DLL.dll" ("UKAP9DLL.so" here): three
// entries of the CH341 family under the bridge library's names, loaded by
// the bare name and kept for the rest of the program.
#include "platform/vendor/CH341DLL/CH341DLL.h"

namespace vk {

class TVendorLibrary;

struct TUKAP9Entries {
    ch341::OpenDevice_t OpenDevice = nullptr;
    ch341::CloseDevice_t CloseDevice = nullptr;
    ch341::SetOutput_t SetOutput = nullptr;
};

extern bool UKAP9Loaded;
extern TUKAP9Entries UKAP9;

bool LoadUKAP9DLL();
void UnloadUKAP9DLL();
TVendorLibrary& UKAP9Library();

} // namespace vk
