#pragma once
// The Universal Library of data-acquisition boards ("cbw32.dll", here
// "cbw32.so") as its drivers call it. Boards are addressed by the number the
// vendor's configuration program gave them (0..99); every entry returns 0 on
// success, else an error number that cbGetErrMsg turns into text.
//
// Codes the drivers pass: analog ranges 1 (+-10 V), 0 (+-5 V), 100 (0..10 V),
// 101 (0..5 V), 204 (0..20 mA) among others; directions 1 output, 2 input;
// port type 1 for the bitwise digital lines; counter 1 for the event counter.
#include <cstdint>

namespace vk::cbw32 {

using GetBoardName_t = int32_t (*)(int32_t board, char* name); // name: at least 101 bytes
using GetErrMsg_t = int32_t (*)(int32_t code, char* message);  // message: at least 256 bytes
using SetConfig_t = int32_t (*)(int32_t infoType, int32_t board, int32_t device, int32_t item, int32_t value);
using FlashLED_t = int32_t (*)(int32_t board);
using AIn_t = int32_t (*)(int32_t board, int32_t channel, int32_t range, uint16_t* data);
using AOut_t = int32_t (*)(int32_t board, int32_t channel, int32_t range, uint16_t data);
using VIn_t = int32_t (*)(int32_t board, int32_t channel, int32_t range, float* value, int32_t options);
using VOut_t = int32_t (*)(int32_t board, int32_t channel, int32_t range, float value, int32_t options);
using TIn_t = int32_t (*)(int32_t board, int32_t channel, int32_t scale, float* value, int32_t options);
// Fills data with high - low + 1 values, one a channel.
using TInScan_t = int32_t (*)(int32_t board, int32_t lowChannel, int32_t highChannel, int32_t scale, float* data,
                              int32_t options);
using ToEngUnits_t = int32_t (*)(int32_t board, int32_t range, uint16_t data, float* value);
using FromEngUnits_t = int32_t (*)(int32_t board, int32_t range, float value, uint16_t* data);
using AInputMode_t = int32_t (*)(int32_t board, int32_t mode);
using AChanInputMode_t = int32_t (*)(int32_t board, int32_t channel, int32_t mode);
using DConfigPort_t = int32_t (*)(int32_t board, int32_t port, int32_t direction);
using DConfigBit_t = int32_t (*)(int32_t board, int32_t portType, int32_t bit, int32_t direction);
using DIn_t = int32_t (*)(int32_t board, int32_t port, uint16_t* value);
using DOut_t = int32_t (*)(int32_t board, int32_t port, uint16_t value);
using DIn32_t = int32_t (*)(int32_t board, int32_t port, uint32_t* value);
using DOut32_t = int32_t (*)(int32_t board, int32_t port, uint32_t value);
using DBitIn_t = int32_t (*)(int32_t board, int32_t portType, int32_t bit, uint16_t* value);
using DBitOut_t = int32_t (*)(int32_t board, int32_t portType, int32_t bit, uint16_t value);
using CIn_t = int32_t (*)(int32_t board, int32_t counter, uint16_t* count);
using CIn32_t = int32_t (*)(int32_t board, int32_t counter, uint32_t* count);
using CLoad_t = int32_t (*)(int32_t board, int32_t reg, uint16_t value);
using CLoad32_t = int32_t (*)(int32_t board, int32_t reg, uint32_t value);
// Entries the drivers look up but never call (scans in the background,
// buffers, triggers): bound only so that their presence can be told.
using Unused_t = void (*)();

// Error numbers of the library that the drivers name.
constexpr int32_t kNoErrors = 0;
constexpr int32_t kBadBoard = 1;

} // namespace vk::cbw32
