#pragma once
// The control of the LabJack U12 module as a library ("LJACKUWX.dll", here
// "LJACKUWX.so"): the vendor ships it only as a Windows ActiveX control, so
// a library with the three members the program uses stands in for it. Every
// call names the module by its local ID; there is no open or close.
//
// Sample and Update return 0 when the control took the call, another number
// when it raised an error (nothing read is set then).
//
// Simulated values (ControlSim.h): "ain" by channel 0..7 and "diff" by pair
// 0..3 (the inputs), "ioin" and "din" (slot 0: the line states read back
// where a line is an input), "counter" (slot 0); the last update's
// arguments as "trisD", "trisIO", "stateD", "stateIO", "reset", "ao" by
// channel, "led" (slot 0).
#include <cstdint>

namespace vk::u12 {

// A new control, or null when none can be created.
using Create_t = void* (*)();
using Free_t = void (*)(void* control);
// Four analog channels at once (channels and gains packed by Pack);
// voltages receives four values.
using Sample_t = int32_t (*)(void* control, int32_t* localId, int32_t demo, int32_t* stateIO, int32_t updateIO,
                             int32_t ledOn, int32_t numChannels, int32_t channels, int32_t gains,
                             int32_t disableCal, int32_t* overVoltage, float* voltages);
// Four integers packed into one list value.
using Pack_t = int32_t (*)(void* control, int32_t a, int32_t b, int32_t c, int32_t d);
// Sets the directions (bit set: output) and outputs of the D and IO lines,
// reads their states back, the counter (reset when resetCounter is 1) and
// writes the two analog outputs.
using Update_t = int32_t (*)(void* control, int32_t* localId, int32_t demo, int32_t trisD, int32_t trisIO,
                             int32_t* stateD, int32_t* stateIO, int32_t updateDigital, int32_t resetCounter,
                             double* count, float analogOut0, float analogOut1);

} // namespace vk::u12
