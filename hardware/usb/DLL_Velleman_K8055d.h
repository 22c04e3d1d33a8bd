#pragma once
// The K8055 board library, "K8055D.dll" ("K8055D.so" here), loaded at run time.
// Every entry point the driver calls is there once LoadK8055DDLL() has
// returned true; SetCounterDebounceTime is looked up but may be missing.
#include "hardware/framework/LibraryWorker.h"
#include "platform/vendor/K8055D/K8055D.h"

#include <cstdint>
#include <string>

namespace vk {

class TVendorLibrary;

struct TK8055DEntries {
    k8055d::OpenDevice_t OpenDevice = nullptr;
    k8055d::CloseDevice_t CloseDevice = nullptr;
    k8055d::ReadAllAnalog_t ReadAllAnalog = nullptr;
    k8055d::ReadAllDigital_t ReadAllDigital = nullptr;
    k8055d::OutputAllAnalog_t OutputAllAnalog = nullptr;
    k8055d::WriteAllDigital_t WriteAllDigital = nullptr;
    k8055d::ReadCounter_t ReadCounter = nullptr;
    k8055d::ResetCounter_t ResetCounter = nullptr;
    k8055d::SetCounterDebounceTime_t SetCounterDebounceTime = nullptr; // may be null
};

// The loaded flag and the entries (all null while the flag is clear).
extern bool K8055DLoaded;
extern TK8055DEntries K8055D;

bool LoadK8055DDLL();
// Ends the worker's exchanges first.
void UnloadK8055DDLL();
TVendorLibrary& K8055DLibrary();
// The worker that makes every call of the library during a run: the library
// has one open board for all, so every board's calls share it.
TLibraryWorker& K8055DWorker();

// The library talks to one board at a time, the one opened last. Drivers of
// several boards call this before each device call: it opens the board with
// this address when another one is open. These three run on the worker or in
// its Locked.
void K8055DSelectCard(int32_t cardAddress);
// Opens the board (OpenDevice) and returns the library's result.
int32_t K8055DOpenCard(int32_t cardAddress);
void K8055DCloseCard();

} // namespace vk
