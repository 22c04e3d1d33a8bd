#pragma once
// Control entries of the simulated Universal Library, for tests only
// (reached with dlsym on the handle of the copy a test loaded). Besides the
// entries every simulated card library exports (SimControl.h: Sim_Reset,
// Sim_SetPresent, Sim_Set, Sim_Get, Sim_CallLog, Sim_ClearCalls), it names
// its boards and fails chosen entries, and keeps one journal per board.
//
// Power-on state: board 0 configured as "PMD-3110", no other board; a board
// that is not configured answers every call with error 1.
//
// Registers per board (Sim_Set / Sim_Get), slot = channel, line, port or
// counter: "ai" (the count an input converts to), "ao" (the count last
// written), "range" (the range code of a channel's last conversion), "mv"
// (millivolts cbVIn reads), "mdeg" (thousandths of a degree cbTIn and
// cbTInScan read), "imode" (input mode; slot 256: the board's), "bitdir",
// "bitin", "bitout" (the bitwise lines), "portdir", "portin", "portout"
// (ports), "count" (counters), "led" (flashes).
#include <cstdint>

extern "C" {

// Configures the board with this name, or removes it with a null name.
void Sim_SetBoardName(int32_t board, const char* name);
// The entry (by its name) answers every later call with this code (0: works again).
void Sim_SetResult(const char* entry, int32_t code);
// The journal of one board (the calls that named it), as Sim_CallLog.
int32_t Sim_BoardLog(int32_t board, char* buffer, int32_t size);
// The gate of ../ControlSim.h: the calls of the entry named wait until
// Sim_Release (or 20 s); Sim_Held waits up to timeoutMs for one to wait.
void Sim_Hold(const char* entry);
int32_t Sim_Held(int32_t timeoutMs);
void Sim_Release(void);
int32_t Sim_Holding(void);
int32_t Sim_Overlaps(void);

} // extern "C"
