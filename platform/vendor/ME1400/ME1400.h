#pragma once
// The API of the ME-1400 card library ("ME1400.dll", here "ME1400.so") as
// the drivers call it: 8-bit ports A, B, C, D, E, F as port numbers 0, 1, 2,
// 8, 9, 10 (direction 1 output, 0 input), and the card's 8254 counters.
// Reads write a 32-bit variable. Every call returns a result code of the
// library's own, which the drivers do not look at (the simulation: 0, or
// what Sim_SetSuccessResult sets, when the board took the call; 1 when not).
//
// Simulated registers (SimControl.h): "in", "out", "dir" (slot = port
// number); "count", "mode", "load", "source" (slot = counter).
#include <cstdint>

namespace vk::me1400 {

using DIOSetPortDirection_t = int32_t (*)(int32_t board, int32_t port, int32_t direction);
using DIGetByte_t = int32_t (*)(int32_t board, int32_t port, int32_t* value);
using DOSetByte_t = int32_t (*)(int32_t board, int32_t port, int32_t value);
using CntWrite_t = int32_t (*)(int32_t board, int32_t counter, int32_t mode, int32_t value);
using CntRead_t = int32_t (*)(int32_t board, int32_t counter, uint32_t* value);
using CntInitSrc_t = int32_t (*)(int32_t board, int32_t counter, int32_t source);

} // namespace vk::me1400
