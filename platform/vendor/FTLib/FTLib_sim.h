#pragma once
// Control entries of the simulated ROBO Interface library, for tests only,
// beside those of ControlSim.h (the journal; switch "open" 0: no interface
// opens; value "devices": how many interfaces are plugged, 1 after a reset).
#include <cstdint>

extern "C" {
// The transfer area of the interface at this index (valid while the library
// is loaded); the test plays the interface by writing inputs into it and
// reading the outputs.
uint8_t* FtSim_Area(int32_t index);
// A thread that writes the 16-bit word at offset of interface 0 in turn as
// a and b, whole, until stopped (the library's own exchange, running while a
// step reads the area).
void FtSim_StartWriter(int32_t offset, uint16_t a, uint16_t b);
void FtSim_StopWriter(void);
}
