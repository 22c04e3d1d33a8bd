#pragma once
// The API of a small temperature logger's library ("ThermoLog.dll", here
// "ThermoLog.so"): four temperature channels in thousandths of a degree
// Celsius and two alarm outputs, one logger per unit number. Calls go through
// the handle OpenDevice gives.
#include <cstdint>

namespace vk::thermolog {
// The logger with this unit number; its handle, or -1 when there is none.
using OpenDevice_t = int32_t (*)(uint32_t unit);
using CloseDevice_t = void (*)(int32_t handle);
// Fills up to count channels (0.001 °C); returns how many, -1 for a bad handle.
using ReadTemperatures_t = int32_t (*)(int32_t handle, int32_t* milliCelsius, int32_t count);
// Bit 0 = alarm output 1, bit 1 = alarm output 2; 0, or -1 for a bad handle.
using SetOutputs_t = int32_t (*)(int32_t handle, uint32_t bits);
// Readings averaged per channel (1..16); newer loggers only.
using SetAveraging_t = int32_t (*)(int32_t handle, int32_t samples);
} // namespace vk::thermolog
