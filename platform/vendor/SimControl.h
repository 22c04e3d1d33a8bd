#pragma once
// Control entries of the simulated card libraries (ME630, ME9x_32, ME1400,
// ME8100, ME1000, ME4000, Wasco), for tests only: every one of them exports
// these names, reached with dlsym on the handle of the copy a test loaded.
//
// A board's registers are named by the library (its header says which);
// a register holds 32 bits per slot (a port, a channel, a counter or a
// register offset).
#include <cstdint>

extern "C" {

// Power-on state: the library's default boards present, every register 0,
// the journal empty.
void Sim_Reset(void);
// A board that is not present refuses every call (result not 0).
void Sim_SetPresent(int32_t board, int32_t present);
void Sim_Set(int32_t board, const char* reg, int32_t slot, uint32_t value);
uint32_t Sim_Get(int32_t board, const char* reg, int32_t slot);
// The journal, one call a line ("me96DOSetByte 0 0 8"); copies at most
// size - 1 bytes and a terminating zero, returns the full length.
int32_t Sim_CallLog(char* buffer, int32_t size);
void Sim_ClearCalls(void);

// Meilhaus libraries only (ME630, ME9x_32, ME1400, ME8100, ME1000, ME4000,
// meIDSmain): what a call the board took returns, 0 at power-on. The real
// libraries' result codes are their own; a test sets another value to show
// that a driver reads nothing into them.
void Sim_SetSuccessResult(int32_t result);

} // extern "C"
