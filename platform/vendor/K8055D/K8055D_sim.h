#pragma once
// Control entries of the simulated K8055 library, for tests and benchmarks
// only (resolved with dlsym like the library's own entries). The simulation
// stands in for up to four K8055 boards on the USB bus; it has no timing, so
// debounce times are stored but have no effect, and a counter counts every
// rising edge that SimK8055_SetDigitalInputs makes on its input.
//
// Without an open board (none opened, closed, unplugged, or an address with no
// board) the reads give 0 and the writes are dropped; every call is counted
// and logged all the same.
//
// The library's calls also pass the gate of ControlSim.h: Sim_Hold(entry)
// keeps the calls of that entry waiting until Sim_Release.
#include <cstdint>

extern "C" {

// Every board back to its power-on state, board 0 attached and the others
// not, no board open, call counts and log cleared.
void SimK8055_Reset(void);
// Attaches or detaches the board with this address (0..3). Detaching the
// open board closes it, as pulling the cable does.
void SimK8055_SetPresent(int32_t card, int32_t present);

void SimK8055_SetAnalogInputs(int32_t card, int32_t a1, int32_t a2);
// Bit 0 = input 1 .. bit 4 = input 5; a rising edge on input 1 or 2 counts.
void SimK8055_SetDigitalInputs(int32_t card, int32_t bits);
// Adds n counts to counter 1 or 2 at once.
void SimK8055_AddCounts(int32_t card, int32_t counterNr, int32_t n);

// Outputs as the board last received them (-1 for a bad card or channel).
int32_t SimK8055_GetAnalogOutput(int32_t card, int32_t channel);
int32_t SimK8055_GetDigitalOutputs(int32_t card);
int32_t SimK8055_GetDebounceTime(int32_t card, int32_t counterNr);
// The address of the open board, -1 when none is open.
int32_t SimK8055_OpenCard(void);

// Calls of one library entry by its name since the last reset, or of all
// library entries for a null name.
int32_t SimK8055_CallCount(const char* entry);
// The call log, one call a line ("OutputAllAnalog 128 255"); copies at most
// size - 1 bytes and a terminating zero, returns the full length.
int32_t SimK8055_CallLog(char* buffer, int32_t size);
void SimK8055_ClearCalls(void);

} // extern "C"
