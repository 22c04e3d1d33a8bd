#pragma once
// The API of the fischertechnik ROBO Interface library ("FTLib.dll", here
// "FTLib.so") as the driver calls it. The library keeps a transfer area per
// interface, a block of bytes in the caller's memory that it exchanges with
// the interface in the background once started: inputs at the low offsets,
// outputs from offset 64 on (see the driver for the layout used).
//
// Library versions differ in two names: the device count is
// "GetAnzFtUsbDevice" or "GetNumFtUsbDevice", the distance-sensor setup
// "SetDistanceSensorMode" or "SetFtDistanceSensorMode".
#include <cstdint>

namespace vk::ftlib {

using Handle = void*;
using InitFtLib_t = uint32_t (*)();
using CloseFtLib_t = uint32_t (*)();
using InitFtUsbDeviceList_t = uint32_t (*)();
using GetNumFtUsbDevice_t = uint32_t (*)();
// The interface at this index (0-based) of the list, null when there is none.
using GetFtUsbDeviceHandle_t = Handle (*)(uint8_t index);
// 0 when opened.
using OpenFtUsbDevice_t = uint32_t (*)(Handle h);
using CloseFtDevice_t = uint32_t (*)(Handle h);
using StartFtTransferArea_t = uint32_t (*)(Handle h, void* notify);
using StopFtTransferArea_t = uint32_t (*)(Handle h);
using GetFtTransferAreaAddress_t = uint8_t* (*)(Handle h);
using SetDistanceSensorMode_t = uint32_t (*)(Handle h, uint32_t mode, uint32_t tol1, uint32_t tol2, uint32_t lvl1,
                                             uint32_t lvl2, uint32_t rep1, uint32_t rep2);
using GetFtNameStrg_t = const char* (*)(Handle h);

// Bytes of a transfer area.
constexpr int kTransferAreaSize = 256;

} // namespace vk::ftlib
