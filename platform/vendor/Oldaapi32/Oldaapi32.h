#pragma once
// The Open Layers data-acquisition library ("Oldaapi32.dll", here
// "Oldaapi32.so") as the drivers call it, in single-value mode only. A board
// is opened by its name (olDaEnumBoards lists them) and gives one subsystem
// handle per subsystem type and element: 0 analog input, 1 analog output,
// 2 digital input, 3 digital output, 5 counter/timer. Every entry returns 0
// on success; olDaGetChannelRange fails for a board without per-channel
// ranges, and the caller then asks for the subsystem's range.
//
// Codes: data flow 801 single value; channel type 100 single-ended, 101
// differential; encoding 200 straight binary, else two's complement; counter
// modes 700.., clock sources 400.., gate types 500.., cascade 900 (on) 901
// (off), pulse types 600.., measuring edges 750...
#include <cstdint>

namespace vk::olda {

// Called once a board with its name and its driver's; non-zero goes on.
using EnumBoardsProc = int32_t (*)(const char* boardName, const char* driverName, void* param);
using EnumBoards_t = int32_t (*)(EnumBoardsProc proc, void* param);
using Initialize_t = int32_t (*)(const char* boardName, uint32_t* device);
using Handle_t = int32_t (*)(uint32_t handle); // Terminate, ReleaseDASS, Config, Start, Stop
using GetDASS_t = int32_t (*)(uint32_t device, int32_t type, uint32_t element, uint32_t* subsystem);
using GetSingleValue_t = int32_t (*)(uint32_t subsystem, int32_t* value, uint32_t channel, double gain);
using PutSingleValue_t = int32_t (*)(uint32_t subsystem, int32_t value, uint32_t channel, double gain);
using SetCode_t = int32_t (*)(uint32_t subsystem, uint32_t code); // data flow, channel type, CT settings
using GetCode_t = int32_t (*)(uint32_t subsystem, uint32_t* code); // channel type, encoding, resolution
using SetChannelListEntry_t = int32_t (*)(uint32_t subsystem, uint32_t entry, uint32_t channel);
using SetRange_t = int32_t (*)(uint32_t subsystem, double max, double min);
using GetRange_t = int32_t (*)(uint32_t subsystem, double* max, double* min);
using SetChannelRange_t = int32_t (*)(uint32_t subsystem, uint32_t channel, double max, double min);
using GetChannelRange_t = int32_t (*)(uint32_t subsystem, uint32_t channel, double* max, double* min);
using SetDouble_t = int32_t (*)(uint32_t subsystem, double value); // clock frequency, pulse width
using ReadEvents_t = int32_t (*)(uint32_t subsystem, uint32_t* count);

constexpr uint32_t kSingleValue = 801;
constexpr uint32_t kStraightBinary = 200;

} // namespace vk::olda
