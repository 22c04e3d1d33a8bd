#pragma once
// Control entries of the simulated ME-iDS library, for tests only. Besides
// those of every simulated card library (SimControl.h; "board" is the device
// number) it sets a device's bus type.
//
// Devices: 0 "ME-4680" on PCI with subdevices 0 analog output (4 channels),
// 1 analog input (8), 2 digital I/O (24, byte granularity), 3 digital output
// (8, byte granularity, sink/source), 4 digital input (8), 5 counter (8254,
// every clock), 6 interrupt; 1 "ME-RedLab" on USB with 0 analog input (8)
// and 1 digital I/O (8, bit granularity). Analog ranges: 0 -10..10 V,
// 1 0..10 V, 2 -2.5..2.5 V, 3 0..2.5 V, 16 bits.
//
// Registers, slot = subdevice * 32 + channel: "in" (what an input reads),
// "out" (what an output was given), "config" and "ref" (the last
// configuration of the channel); slot = subdevice: "resets".
//
// The gate of ControlSim.h holds the calls of meIOSingleConfig, meIOSingle,
// meIOResetSubdevice and the two conversions until the test releases them.
#include <cstdint>

extern "C" {

void Sim_SetBusType(int32_t device, int32_t busType);
void Sim_Hold(const char* entry);
int32_t Sim_Held(int32_t timeoutMs);
void Sim_Release(void);
int32_t Sim_Holding(void);
int32_t Sim_Overlaps(void);

} // extern "C"
