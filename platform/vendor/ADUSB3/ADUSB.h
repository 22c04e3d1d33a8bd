#pragma once
// The controls of the AD-USB 3 and AD-USB 4 data-acquisition modules as
// libraries ("ADUSB3.dll" and "ADUSB4.dll", here "ADUSB3.so" and
// "ADUSB4.so"): the vendor ships them only as Windows ActiveX controls, so
// libraries with their members stand in for them. A control reaches every
// module by its number (0..126). The AD-USB 4 control has no close member.
//
// Every member returns 0 when the control took the call, another number
// when it raised an error (a value read is then not set).
//
// Simulated values (ControlSim.h): "ain" by module * 100 + channel and
// "din" by module (the inputs); "aout" by module * 100 + channel and "dout"
// by module (what was last written); "present" by module (1: opens).
#include <cstdint>

namespace vk::adusb {

// A new control, or null when none can be created.
using Create_t = void* (*)();
using Free_t = void (*)(void* control);
// *opened := 1 when the module with that number was opened, else 0.
using Open_t = int32_t (*)(void* control, int16_t device, int32_t* opened);
using Close_t = int32_t (*)(void* control);
// Volts of an analog input, -10..10.
using AnalogGet_t = int32_t (*)(void* control, int16_t device, int16_t channel, double* volts);
using AnalogPut_t = int32_t (*)(void* control, int16_t device, int16_t channel, double volts);
// The digital port: the low byte is DI0..DI7.
using DigitalGet_t = int32_t (*)(void* control, int16_t device, int16_t* value);
// DO0..DO7 in the low byte.
using DigitalPut_t = int32_t (*)(void* control, int16_t device, int16_t value);

} // namespace vk::adusb
