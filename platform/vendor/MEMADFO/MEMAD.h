#pragma once
// The meM-ADfo and meM-ADDA controls of the BMC analog modules as libraries
// ("MEMADFO.dll" and "MEMADDA.dll", here ".so"): the vendor ships them only
// as Windows ActiveX controls with the same members, so two libraries with
// these entries stand in for them. The program reads no result but the
// values read.
//
// Simulated values (ControlSim.h): "ain" by channel 1..16 and "din" by port
// (read); "aout" by channel and "dout" by port (last written); "card" and
// "disableErrors" (slot 0).
#include <cstdint>

namespace vk::memad {

// A new control, or null when none can be created.
using Create_t = void* (*)();
using Free_t = void (*)(void* control);
using SetCardId_t = void (*)(void* control, int32_t card);
using SetDisableErrors_t = void (*)(void* control, int32_t disable);
// The control's periodic service.
using Service_t = void (*)(void* control);
// Volts of channel 1..16.
using AnalogIn_t = float (*)(void* control, int32_t channel);
using AnalogOut_t = void (*)(void* control, int32_t channel, float volts);
// A bit mask to port 2 (the relays or digital outputs).
using DigitalOut_t = void (*)(void* control, int16_t port, int32_t mask);
// The bit mask of port 1 (the opto or digital inputs).
using DigitalIn_t = int32_t (*)(void* control, int16_t port);

} // namespace vk::memad
