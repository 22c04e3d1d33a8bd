#pragma once
// The API of the ME-8100 card library ("ME8100.dll", here "ME8100.so") as
// the drivers call it: 16-bit ports A (0) and B (1) whose outputs are
// switched off (tri-state on) or driven (tri-state off) as a whole, sink
// (0) or source (1) drive, and the card's 8254 counters. Every call returns
// a result code of the library's own, which the drivers do not look at (the
// simulation: 0, or what Sim_SetSuccessResult sets, when the board took the
// call; 1 when not). A read word below 0 means no valid inputs.
//
// Simulated registers (SimControl.h): "in", "out", "sinksource", "tristate"
// (1 while the outputs are off; slot = port); "count", "mode", "load"
// (slot = counter); "width16" (slot 0: reads write only the low 16 bits of
// the variable, as some library versions do) and "seen" (slot 0: what the
// variable held when the last read began).
#include <cstdint>

namespace vk::me8100 {

using DIGetWord_t = int32_t (*)(int32_t board, int32_t port, int32_t* value);
using DOSetWord_t = int32_t (*)(int32_t board, int32_t port, int32_t value);
using SetSinkSourceMode_t = int32_t (*)(int32_t board, int32_t port, int32_t mode);
using DIOSetTristate_t = int32_t (*)(int32_t board, int32_t port);
using CntWrite_t = int32_t (*)(int32_t board, int32_t counter, int32_t mode, int32_t value);
using CntRead_t = int32_t (*)(int32_t board, int32_t counter, uint32_t* value);

} // namespace vk::me8100
