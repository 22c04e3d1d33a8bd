#pragma once
// Control entries of the simulated HYGROSENS board libraries, for tests only
// (resolved with dlsym like the library's entries). Each library models the
// boards of its own type on the USB bus, placed at device indices in the
// order they are plugged in; a board answers its identification word (the
// type's word plus its card number) when its index is opened. Every call of
// a library entry is journalled, one line a call with its arguments (bytes
// as two hexadecimal digits): "PB_WriteBlockInc 0 0 01 00 00 80 00 00".
//
// The library's calls also pass the gate of ControlSim.h: Sim_Hold(entry)
// keeps the calls of that entry waiting until Sim_Release.
#include <cstdint>

extern "C" {

// No board, nothing open, the journal empty.
void HygroSim_Reset(void);
// A board with this card number at the next free index; returns the index
// (-1 when all 32 are taken).
int32_t HygroSim_Plug(int32_t card);
// The board at this index is gone (its index stays free).
void HygroSim_Unplug(int32_t index);
// What the board of this card number answers: its input bytes (the relay
// and converter boards use the first, the 32-channel board four), and the
// bytes its I2C bus gives to reads.
void HygroSim_SetInputs(int32_t card, const uint8_t* bytes, int32_t count);
void HygroSim_SetI2CAnswer(int32_t card, const uint8_t* bytes, int32_t count);
// Whether the board of this card number is open now.
int32_t HygroSim_IsOpen(int32_t card);
// The journal; copies at most size - 1 bytes and a terminating zero,
// returns the full length.
int32_t HygroSim_CallLog(char* buffer, int32_t size);
void HygroSim_ClearCalls(void);
}
