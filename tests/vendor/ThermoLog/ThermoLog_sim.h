#pragma once
// Control entries of the simulated logger library, for tests only (looked up
// with dlsym on the loaded library). One logger, at unit 0.
#include <cstdint>

extern "C" {
// Back to power-on: every channel 0 °C, outputs off, closed, averaging 1.
void SimThermo_Reset(void);
void SimThermo_SetTemperature(int32_t channel, int32_t milliCelsius);
// The outputs as last set, -1 before any SetOutputs.
int32_t SimThermo_Outputs(void);
int32_t SimThermo_Averaging(void);
int32_t SimThermo_IsOpen(void);
// Calls of SetOutputs since the reset.
int32_t SimThermo_OutputCalls(void);
}
