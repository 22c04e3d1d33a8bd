#pragma once
// The Phidget21 controls of the Phidgets USB boards as a library
// ("phidget21.dll", here "phidget21.so"): the vendor ships them as Windows
// ActiveX controls, so a library with their members stands in for them. One
// create entry per control; the members the controls share by position are
// called with the position ("slot") and an index, counts and two values by
// their dispatch id.
//
// Every member returns 0 when the control took the call, another number
// when it raised an error (nothing read is set then).
//
// Simulated values (ControlSim.h): "count" and "property" by dispatch id;
// "get" by slot * 100 + index (what a read member gives); "set" by slot *
// 100 + index (what a write member was last given).
#include <cstdint>

namespace vk::phidget {

// A new control, or null when none can be created.
using Create_t = void* (*)();
using Free_t = void (*)(void* control);
using Open_t = int32_t (*)(void* control, int32_t serial);
using Close_t = int32_t (*)(void* control);
using WaitForAttachment_t = int32_t (*)(void* control, int32_t milliseconds);
using GetCount_t = int32_t (*)(void* control, int32_t dispatchId, int32_t* count);
using GetProperty_t = int32_t (*)(void* control, int32_t dispatchId, double* value);
using GetBool_t = int32_t (*)(void* control, int32_t slot, int32_t index, int16_t* value);
using SetBool_t = int32_t (*)(void* control, int32_t slot, int32_t index, int16_t value);
using GetInt_t = int32_t (*)(void* control, int32_t slot, int32_t index, int32_t* value);
using GetDouble_t = int32_t (*)(void* control, int32_t slot, int32_t index, double* value);
using SetDouble_t = int32_t (*)(void* control, int32_t slot, int32_t index, double value);

} // namespace vk::phidget
