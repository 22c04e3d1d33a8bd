#pragma once
// Entry points of the second port library ("KlibDrv.dll", here "KlibDrv.so"):
// the ports are reached through a handle of the library's own device, which
// OpenTVicHW32 opens (0 when it cannot). The long reads and writes exist but
// are unused.
#include <cstdint>

namespace vk::klibdrv {
using OpenTVicHW32_t = intptr_t (*)(intptr_t handle, const char* driverName, const char* deviceName);
using CloseTVicHW32_t = void (*)(intptr_t handle);
using GetPortByte_t = uint8_t (*)(intptr_t handle, uint16_t port);
using SetPortByte_t = void (*)(intptr_t handle, uint16_t port, uint8_t value);
using GetPortWord_t = uint16_t (*)(intptr_t handle, uint16_t port);
using SetPortWord_t = void (*)(intptr_t handle, uint16_t port, uint16_t value);
using GetPortLong_t = uint32_t (*)(intptr_t handle, uint16_t port);
using SetPortLong_t = void (*)(intptr_t handle, uint16_t port, uint32_t value);
} // namespace vk::klibdrv
