#pragma once
// The API of the DEDITEC module library ("delib.dll", here "delib.so") as
// the DEDITEC components call it. A module is opened by its module id (the
// type) and module number and reached through the handle that gives (0: not
// opened). Channels and values are 32-bit unsigned; analog values in volts
// or milliamperes are single-precision.
#include <cstdint>

namespace vk::delib {

using OpenModule_t = uint32_t (*)(uint32_t moduleId, uint32_t moduleNr);
using CloseModule_t = uint32_t (*)(uint32_t handle);
// Input bits from the channel on (DIGet1/8/16/32, DOReadback32).
using DIGet_t = uint32_t (*)(uint32_t handle, uint32_t channel);
using DOSet_t = void (*)(uint32_t handle, uint32_t channel, uint32_t data);
using ADGet_t = uint32_t (*)(uint32_t handle, uint32_t channel);
using ADGetFloat_t = float (*)(uint32_t handle, uint32_t channel);
using SetMode_t = void (*)(uint32_t handle, uint32_t channel, uint32_t mode);
using DASet_t = void (*)(uint32_t handle, uint32_t channel, uint32_t value);
using DASetFloat_t = void (*)(uint32_t handle, uint32_t channel, float value);
using SpecialCommand_t = uint32_t (*)(uint32_t handle, uint32_t cmd, uint32_t par1, uint32_t par2, uint32_t par3);
using DIGetCounter_t = uint32_t (*)(uint32_t handle, uint32_t channel, uint32_t mode);
// Entries looked up and never called.
using Unused_t = void (*)();

// The special command of the module's output time-out: parameter 1 says
// what, parameter 2 carries the seconds.
constexpr uint32_t kSpecialTimeout = 2;
constexpr uint32_t kTimeoutSet = 1, kTimeoutActivate = 2, kTimeoutDeactivate = 3;

} // namespace vk::delib
