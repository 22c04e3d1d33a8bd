#pragma once
// Control entries of the simulated LabJack UD library, for tests only
// (reached with dlsym on the handle of the copy a test loaded).
//
// Power-on state: one module of every type present at any address; nothing
// open; no results scripted (a request then reads 0).
//
// The journal has one line a call: "OpenLabJack 9 1 1 0", "ePut 1 2017 0 0 0",
// and for every GoOne the batch it ran: "GoOne 1" followed by one line a
// request, "  AddRequest 10 0 0 0" (IO type, channel, value, x1). Values are
// written in the shortest exact decimal form with a point.
//
// The library also exports the entries of ../ControlSim.h: Sim_Hold with an
// entry's name ("GoOne") holds its calls at a gate until Sim_Release, and
// Sim_Overlaps counts calls made while another was inside.
#include <cstdint>

extern "C" {

void SimLJ_Reset(void);
// No module (0) or every module (1) answers OpenLabJack.
void SimLJ_SetPresent(int32_t present);
// What GetResult gives for this IO type and channel after a GoOne that ran it.
void SimLJ_SetResult(int32_t ioType, int32_t channel, double value);
// The entry (by name) answers every later call with this code (0: works again).
void SimLJ_SetError(const char* entry, int32_t code);
// Handles OpenLabJack has given out so far.
int32_t SimLJ_OpenHandles(void);
// The journal, as in the header comment; copies at most size - 1 bytes and
// a terminating zero, returns the full length.
int32_t SimLJ_CallLog(char* buffer, int32_t size);
void SimLJ_ClearCalls(void);

} // extern "C"
