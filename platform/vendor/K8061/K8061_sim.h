#pragma once
// Control entries of the simulated K8061 library, for tests only (resolved
// with dlsym like the library's own entries). The simulation stands in for up
// to eight boards on the USB bus, without timing.
//
// Calls for a board that is not open (not attached, not opened, or closed)
// read 0 and drop their writes; every call is counted and logged all the same.
//
// The library's calls also pass the gate of ControlSim.h: Sim_Hold(entry)
// keeps the calls of that entry waiting until Sim_Release.
#include <cstdint>

extern "C" {

// Every board back to its power-on state, board 0 attached and the others
// not, none open, call counts and log cleared.
void SimK8061_Reset(void);
// Attaches or detaches the board with this address (0..7). Detaching an open
// board closes it, as pulling the cable does.
void SimK8061_SetPresent(int32_t card, int32_t present);

// Analog input 1..8, 0..1023.
void SimK8061_SetAnalogInput(int32_t card, int32_t channel, int32_t value);
// Bit 0 = input 1 .. bit 7 = input 8.
void SimK8061_SetDigitalInputs(int32_t card, int32_t bits);

// Outputs as the board last received them (-1 for a bad card or channel).
int32_t SimK8061_GetAnalogOutput(int32_t card, int32_t channel);
int32_t SimK8061_GetDigitalOutputs(int32_t card);
int32_t SimK8061_GetPWM(int32_t card);
// Whether the board with this address is open.
int32_t SimK8061_IsOpen(int32_t card);

// Calls of one library entry by its name since the last reset, or of all
// library entries for a null name.
int32_t SimK8061_CallCount(const char* entry);
// The call log, one call a line ("OutputPWM 0 512"); copies at most size - 1
// bytes and a terminating zero, returns the full length.
int32_t SimK8061_CallLog(char* buffer, int32_t size);
void SimK8061_ClearCalls(void);

} // extern "C"
