#pragma once
// The CH341 bridge library, "CH341DLL.dll" ("CH341DLL.so" here), loaded at
// run time by its bare name and kept for the rest of the program. Open and
// close are required; every other entry may be missing and stays null, and
// the drivers treat a call through a missing entry as a failed call.
#include "platform/vendor/CH341DLL/CH341DLL.h"

namespace vk {

class TVendorLibrary;

struct TCH341Entries {
    ch341::OpenDevice_t OpenDevice = nullptr;
    ch341::CloseDevice_t CloseDevice = nullptr;
    ch341::Transfer_t MemWriteAddr0 = nullptr;
    ch341::Transfer_t MemWriteAddr1 = nullptr;
    ch341::Transfer_t MemReadAddr0 = nullptr;
    ch341::Transfer_t MemReadAddr1 = nullptr;
    ch341::Transfer_t EppReadData = nullptr;
    ch341::Transfer_t EppReadAddr = nullptr;
    ch341::Transfer_t EppWriteData = nullptr;
    ch341::Transfer_t EppWriteAddr = nullptr;
    ch341::EppSetAddr_t EppSetAddr = nullptr;
    ch341::GetWord_t GetStatus = nullptr;
    ch341::GetWord_t GetInput = nullptr;
    ch341::SetOutput_t SetOutput = nullptr;
    ch341::Set_D5_D0_t Set_D5_D0 = nullptr;
    ch341::StreamI2C_t StreamI2C = nullptr;
    ch341::ReadI2C_t ReadI2C = nullptr;
    ch341::WriteI2C_t WriteI2C = nullptr;
    ch341::ReadEEPROM_t ReadEEPROM = nullptr;
    ch341::WriteEEPROM_t WriteEEPROM = nullptr;
    ch341::SetStream_t SetStream = nullptr;
    ch341::BitStreamSPI_t BitStreamSPI = nullptr;
    ch341::StreamSPI_t StreamSPI4 = nullptr;
    ch341::StreamSPI_t StreamSPI3 = nullptr;
};

extern bool CH341Loaded;
extern TCH341Entries CH341;

bool LoadCH341DLL();
void UnloadCH341DLL();
TVendorLibrary& CH341Library();

} // namespace vk
