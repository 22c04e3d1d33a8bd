#pragma once
// The API of the ME-630 card library ("ME630.dll", here "ME630.so") as the
// driver calls it: 16 relays, 8 TTL inputs and 8 opto-isolated inputs of the
// card with this board number (0..31). Reads write the low 8 or 16 bits of
// a 32-bit variable. Every call returns a result code of the library's own,
// which the driver does not look at (the simulation: 0, or what
// Sim_SetSuccessResult sets, when the board took the call; 1 when not).
//
// Simulated registers (SimControl.h): "relay" (the relay word), "ttl",
// "opto" (the inputs), slot 0 each.
#include <cstdint>

namespace vk::me630 {

using DIGetTTLByte_t = int32_t (*)(int32_t board, int32_t* value);
using DIGetOptoByte_t = int32_t (*)(int32_t board, int32_t* value);
using DOSetRelayWord_t = int32_t (*)(int32_t board, int32_t word);
using DIGetRelayWord_t = int32_t (*)(int32_t board, int32_t* word);

} // namespace vk::me630
