#pragma once
// Control entries of the simulated Open Layers library, for tests only.
// Besides those of every simulated card library (SimControl.h) it names the
// installed boards: a board is installed when it has a name.
//
// Power-on state: board 0 installed as "DT9800(00)", boards 1..3 not; per
// board one subsystem of each type, two counter/timers; 12-bit converters in
// straight binary over -10..+10 V.
//
// Registers per board (Sim_Set / Sim_Get): "ai" (the raw value an input
// reads, slot = channel), "ao" (the value last written, slot = channel),
// "din" and "dout" (slot = port), "res" and "enc" (slot = subsystem type),
// "elements" (subsystems of a type, slot = type), "nochrange" (slot 0: 1 when
// the board has no per-channel ranges), "events" and "freq" (Hz), "pw"
// (percent), "running" (slot = counter element), "ctmode", "clock", "gate",
// "cascade", "pulse", "startedge", "stopedge" (slot = counter element),
// "chtype" (slot = AD element).
#include <cstdint>

extern "C" {

// Installs the board with this name, or removes it with a null name.
void Sim_SetBoardName(int32_t board, const char* name);
// The gate of ControlSim.h: olDaGetSingleValue, olDaPutSingleValue,
// olDaSetClockFrequency, olDaSetPulseWidth, olDaReadEvents, olDaStart,
// olDaStop and olDaConfig wait at it while held.
void Sim_Hold(const char* entry);
int32_t Sim_Held(int32_t timeoutMs);
void Sim_Release(void);
int32_t Sim_Holding(void);
int32_t Sim_Overlaps(void);

} // extern "C"
