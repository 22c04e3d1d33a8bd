#pragma once
// The PC20 control of the BMC PC16 and PC20 cards (16 analog inputs, 2
// analog outputs, 32 digital lines in four groups of 8) as a library
// ("PC20.dll", here "PC20.so"): the vendor ships it only as a Windows
// ActiveX control, so a library with its members stands in for it. The
// program reads no result but the values read.
//
// Simulated values (ControlSim.h): "ain" by channel 1..16 and "line" by
// line 1..32 (read; a line write stores there too); "aout" by channel;
// "card", "range" (slot 0); "dir" by group 1..4.
#include <cstdint>

namespace vk::pc20 {

// A new control, or null when none can be created.
using Create_t = void* (*)();
using Free_t = void (*)(void* control);
using SetCardId_t = void (*)(void* control, int32_t card);
// Direction of a group of 8 lines: 0 input, 1 output.
using SetDirection_t = void (*)(void* control, int32_t direction);
// Index of the analog inputs' range: 0 10 V, 1 5 V, 2 2 V, 3 1 V.
using SetAnalogInRange_t = void (*)(void* control, int32_t range);
using AnalogIn_t = double (*)(void* control, int16_t channel);
using AnalogOut_t = void (*)(void* control, int16_t channel, double volts);
using LineRead_t = int32_t (*)(void* control, int16_t line);
// 1 high, 0 low.
using LineWrite_t = void (*)(void* control, int16_t line, int32_t value);

} // namespace vk::pc20
