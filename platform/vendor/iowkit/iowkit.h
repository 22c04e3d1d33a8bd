#pragma once
// The API of the IO-Warrior library ("iowkit.dll", here "iowkit.so") as the
// IO-Warrior interfaces call it. Opening the library's devices gives a
// handle kept until the library is freed; each chip is reached through its
// own handle (by number from 1), and exchanges reports on pipe 0: byte 0 is
// the report id, then one byte per 8-bit port.
#include <cstdint>

namespace vk::iowkit {

using Handle = void*;
using OpenDevice_t = Handle (*)();
using CloseDevice_t = void (*)(Handle h);
using GetNumDevs_t = uint32_t (*)();
// Chip number 1..GetNumDevs.
using GetDeviceHandle_t = Handle (*)(uint32_t number);
using GetProductId_t = uint32_t (*)(Handle h);
using SetTimeout_t = int32_t (*)(Handle h, uint32_t ms);
// Bytes written or read; a non-blocking read gives 0 when no report waits.
using Write_t = uint32_t (*)(Handle h, uint32_t pipe, const uint8_t* report, uint32_t length);
using ReadNonBlocking_t = uint32_t (*)(Handle h, uint32_t pipe, uint8_t* report, uint32_t length);
using Unused_t = void (*)();

constexpr uint32_t kIoWarrior40 = 0x1500;
constexpr uint32_t kIoWarrior24 = 0x1501;
constexpr uint32_t kIoWarrior56 = 0x1503;

} // namespace vk::iowkit
