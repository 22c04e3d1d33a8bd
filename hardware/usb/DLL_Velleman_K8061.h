#pragma once
// The K8061 board library, "K8061.dll" ("K8061.so" here), loaded at the start
// of a run and freed again at its end. Every entry point the driver calls is
// there once LoadK8061DLL() has returned true.
#include "hardware/framework/LibraryWorker.h"
#include "platform/vendor/K8061/K8061.h"

namespace vk {

class TVendorLibrary;

struct TK8061Entries {
    k8061::OpenDevice_t OpenDevice = nullptr;
    k8061::CloseDevices_t CloseDevices = nullptr;
    k8061::ReadAllAnalog_t ReadAllAnalog = nullptr;
    k8061::ReadAllDigital_t ReadAllDigital = nullptr;
    k8061::OutputAllAnalog_t OutputAllAnalog = nullptr;
    k8061::OutputAllDigital_t OutputAllDigital = nullptr;
    k8061::OutputPWM_t OutputPWM = nullptr;
};

// The loaded flag and the entries (all null while the flag is clear).
extern bool K8061Loaded;
extern TK8061Entries K8061;

bool LoadK8061DLL();
// Ends the worker's exchanges first.
void UnloadK8061DLL();
TVendorLibrary& K8061Library();
// The worker that makes every call of the library during a run, for all
// boards: the library is freed at a stop, for every board at once.
TLibraryWorker& K8061Worker();

} // namespace vk
