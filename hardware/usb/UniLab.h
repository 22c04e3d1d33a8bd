#pragma once
// The Universal Library of data-acquisition boards, "cbw32.dll" ("cbw32.so"
// here), shared by every driver that reaches a board through it: one
// binding, loaded once and tried again after a failure, and one list of the
// 100 board numbers the vendor's configuration program assigns.
//
// Every entry is optional: a library that lacks some still loads, the
// missing entries stay null and are never called (CbwEntryName tells which
// one a driver skipped). The library exists only for Windows: these drivers
// need a library with the same entry points.
//
// Use from the user-interface thread only.
#include "platform/vendor/cbw32/cbw32.h"

#include <string>
#include <vector>

namespace vk {

class TVendorLibrary;

struct TCbw32Entries {
    cbw32::SetConfig_t cbSetConfig = nullptr;
    cbw32::AIn_t cbAIn = nullptr;
    cbw32::AOut_t cbAOut = nullptr;
    cbw32::VIn_t cbVIn = nullptr;
    cbw32::TIn_t cbTIn = nullptr;
    cbw32::ToEngUnits_t cbToEngUnits = nullptr;
    cbw32::FromEngUnits_t cbFromEngUnits = nullptr;
    cbw32::DConfigPort_t cbDConfigPort = nullptr;
    cbw32::DConfigBit_t cbDConfigBit = nullptr;
    cbw32::DIn_t cbDIn = nullptr;
    cbw32::DOut_t cbDOut = nullptr;
    cbw32::DBitIn_t cbDBitIn = nullptr;
    cbw32::DBitOut_t cbDBitOut = nullptr;
    cbw32::CIn32_t cbCIn32 = nullptr;
    cbw32::CLoad32_t cbCLoad32 = nullptr;
    cbw32::GetBoardName_t cbGetBoardName = nullptr;
    cbw32::VOut_t cbVOut = nullptr;
    cbw32::AInputMode_t cbAInputMode = nullptr;
    cbw32::AChanInputMode_t cbAChanInputMode = nullptr;
    cbw32::DIn32_t cbDIn32 = nullptr;
    cbw32::DOut32_t cbDOut32 = nullptr;
    cbw32::CIn_t cbCIn = nullptr;
    cbw32::CLoad_t cbCLoad = nullptr;
    cbw32::TInScan_t cbTInScan = nullptr;
    cbw32::GetErrMsg_t cbGetErrMsg = nullptr;
    cbw32::FlashLED_t cbFlashLED = nullptr;
    cbw32::Unused_t cbCConfigScan = nullptr;
    cbw32::Unused_t cbAInScan = nullptr;
    cbw32::Unused_t cbDInScan = nullptr;
    cbw32::Unused_t cbSetTrigger = nullptr;
    cbw32::Unused_t cbStopBackground = nullptr;
    cbw32::Unused_t cbGetStatus = nullptr;
    cbw32::Unused_t cbWinBufAlloc = nullptr;
    cbw32::Unused_t cbWinBufFree = nullptr;
    cbw32::Unused_t cbWinBufToArray = nullptr;
    cbw32::Unused_t cbWinArrayToBuf = nullptr;
};

class TLibraryWorker;

// The loaded flag and the entries (all null while the flag is clear).
extern bool Cbw32Loaded;
extern TCbw32Entries Cbw32;

TVendorLibrary& Cbw32Library();

// Loads the library unless it is loaded (a failed load is tried again at the
// next call), then refreshes the board list in every case. True while the
// library is loaded.
bool LoadCbw32DLL();
// LoadCbw32DLL, and the driver-missing box under `caption` when it fails.
bool LoadCbw32DLLOrSay(const std::string& caption);
// Frees the library (at program end) and forgets the names the list showed.
void UnloadCbw32DLL();

// The worker that makes the library's calls: its boards may be on USB. A
// call from another thread (a start, the page) runs in its Locked.
TLibraryWorker& CbwWorker();

// The 100 board entries, "Board #n" or, once the library named the board,
// `Board #n: "name"`; item n is board number n. A name stays once shown,
// also after the board has gone.
constexpr int kULBoardCount = 100;
const std::vector<std::string>& ULBoardList();
// Creates the list when missing; with the library loaded, names every board
// the library knows.
void UpdateULBoardNames();

} // namespace vk
