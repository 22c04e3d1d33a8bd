#pragma once
// The API of the ME-94/95/96 card library ("ME9x_32.dll", here
// "ME9x_32.so") as the driver calls it. port: 0 A, 1 B, 2 C. Reads write
// the low byte of a 32-bit variable. Every call returns a result code of the
// library's own, which the driver does not look at (the simulation: 0, or
// what Sim_SetSuccessResult sets, when the board took the call; 1 when not).
//
// Simulated registers (SimControl.h): "in" (what a port reads, slot = port),
// "out" (what a port was last set to), "intoff" (slot 0: 1 once the
// interrupts were disabled).
#include <cstdint>

namespace vk::me9x {

using DisableInt_t = int32_t (*)(int32_t board);
using DIGetByte_t = int32_t (*)(int32_t board, int32_t port, int32_t* value);
using DOSetByte_t = int32_t (*)(int32_t board, int32_t port, int32_t value);

} // namespace vk::me9x
