#pragma once
// The API of the ME-1000 card library ("ME1000.dll", here "ME1000.so") as
// the driver calls it: 32-bit ports A to D as port numbers 0 to 3
// (direction 1 output, 0 input). Every call returns a result code of the
// library's own, which the driver does not look at (the simulation: 0, or
// what Sim_SetSuccessResult sets, when the board took the call; 1 when not).
//
// Simulated registers (SimControl.h): "in", "out", "dir" (slot = port).
#include <cstdint>

namespace vk::me1000 {

using DIOSetPortDirection_t = int32_t (*)(int32_t board, int32_t port, int32_t direction);
using DIGetLong_t = int32_t (*)(int32_t board, int32_t port, int32_t* value);
using DOSetLong_t = int32_t (*)(int32_t board, int32_t port, int32_t value);

} // namespace vk::me1000
