#pragma once
// The HYGROSENS USB board libraries, loaded at run time by name from beside
// the program: "USB8IO.dll" (relay board), "USB32IO.dll" (32-channel board)
// and "USB8IOADD.dll" (converter board), here ".so". Each is loaded only
// with every entry its board calls; SetDeviceDisabled is looked up but never
// called.
#include "hardware/framework/LibraryWorker.h"
#include "platform/vendor/USB8IO/USB8IO.h"

#include <cstdint>

namespace vk {

class TVendorLibrary;

struct THygroUsbEntries {
    hygrousb::OpenDevice_t OpenDevice = nullptr;
    hygrousb::CloseDevice_t CloseDevice = nullptr;
    hygrousb::SetDeviceEnabled_t SetDeviceEnabled = nullptr;
    hygrousb::SetDeviceDisabled_t SetDeviceDisabled = nullptr; // may be null
    hygrousb::GetDeviceError_t GetDeviceError = nullptr;
    hygrousb::PB_ReadByte_t PB_ReadByte = nullptr;           // relay and converter boards
    hygrousb::PB_WriteBlockInc_t PB_WriteBlockInc = nullptr; // 32-channel board
    hygrousb::PB_ReadBlockInc_t PB_ReadBlockInc = nullptr;   // 32-channel board
    hygrousb::I2C_ReadBlock_t I2C_ReadBlock = nullptr;       // converter board
    hygrousb::I2C_WriteBlock_t I2C_WriteBlock = nullptr;     // converter board
};

// The loaded flags and the entries (all null while a flag is clear).
extern bool USB8IOLoaded, USB32IOLoaded, USB8IOADDLoaded;
extern THygroUsbEntries USB8IO, USB32IO, USB8IOADD;

bool LoadUSB8IODLL();
bool LoadUSB32IODLL();
bool LoadUSB8IOADDDLL();
// Both end their worker's exchanges first.
void UnloadUSB8IODLL();
void UnloadUSB32IODLL();
TVendorLibrary& USB8IOLibrary();
TVendorLibrary& USB32IOLibrary();
TVendorLibrary& USB8IOADDLibrary();

// The workers that make the calls of each library during a run, for all of
// its boards: a call and the board's error after it go together.
TLibraryWorker& USB8IOWorker();
TLibraryWorker& USB32IOWorker();
TLibraryWorker& USB8IOADDWorker();

// No board found.
constexpr uint8_t kNoHygroBoard = 255;

// The device index of the board with this identification word: each index
// 0..31 is opened, and one that answers without error is closed again and
// compared. kNoHygroBoard when none answers it, or when the library is not
// loaded (nothing is called then).
uint8_t HygroDeviceIndex(const THygroUsbEntries& lib, bool loaded, int32_t word);
uint8_t USB8IODeviceIndex(uint8_t card);
uint8_t USB32IODeviceIndex(uint8_t card);
uint8_t USB8IOADDDeviceIndex(uint8_t card);

} // namespace vk
