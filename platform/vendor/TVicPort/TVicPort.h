#pragma once
// Entry points of the first port library ("TVicPort.dll", here "TVicPort.so")
// as the port-I/O drivers bind them: eight plain entries, the port as a
// 16-bit value. The long reads and writes exist but are unused.
#include <cstdint>

namespace vk::tvicport {
using OpenTVicPort_t = void (*)();
using CloseTVicPort_t = void (*)();
using ReadPort_t = uint8_t (*)(uint16_t port);
using ReadPortW_t = uint16_t (*)(uint16_t port);
using ReadPortL_t = uint32_t (*)(uint16_t port);
using WritePort_t = void (*)(uint16_t port, uint8_t value);
using WritePortW_t = void (*)(uint16_t port, uint16_t value);
using WritePortL_t = void (*)(uint16_t port, uint32_t value);
} // namespace vk::tvicport
