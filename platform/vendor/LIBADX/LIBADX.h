#pragma once
// The LIBADX device control of the newer BMC data-acquisition devices as a
// library ("LIBADX.dll", here "LIBADX.so"): the vendor ships it only as a
// Windows ActiveX control, so a library with these operations stands in for
// it. A control opens one device by a text name (UTF-8) and then offers
// indexed analog and digital operations; what index, range and line mean is
// the device's.
//
// Every access returns 0 when the control took it, another number when it
// raised an error (the value read is then not set).
//
// Simulated values (ControlSim.h): "ain" and "din" by index, "dinline" by
// index * 100 + line (the inputs); "aout", "dout", "dir" by index and
// "doutline" by index * 100 + line (what was last written).
#include <cstdint>

namespace vk::libadx {

// A new control, or null when none can be created.
using Create_t = void* (*)();
using Free_t = void (*)(void* control);
// 1 when the device with that name was opened, else 0.
using Open_t = int32_t (*)(void* control, const char* deviceName);
using Close_t = void (*)(void* control);
using AnalogIn_t = int32_t (*)(void* control, int32_t index, int32_t range, float* value);
using AnalogOut_t = int32_t (*)(void* control, int32_t index, int32_t range, float value);
using DigitalIn_t = int32_t (*)(void* control, int32_t index, int32_t* value);
using DigitalOut_t = int32_t (*)(void* control, int32_t index, int32_t value);
// The line's state: 0 low, anything else high.
using DigitalInLine_t = int32_t (*)(void* control, int32_t index, int32_t line, int16_t* state);
// High is written as -1, low as 0.
using DigitalOutLine_t = int32_t (*)(void* control, int32_t index, int32_t line, int16_t state);
using DigitalDirection_t = int32_t (*)(void* control, int32_t index, int32_t value);

} // namespace vk::libadx
