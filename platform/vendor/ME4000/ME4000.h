#pragma once
// The API of the ME-4600 family's library ("ME4000.dll", here "ME4000.so")
// as the drivers call it: single conversions of up to 32 analog inputs with
// a range code (0x20201 bipolar 10 V, 0x20202 bipolar 2.5 V, 0x20203
// unipolar 10 V, 0x20204 unipolar 2.5 V) and an input-mode code (0x20301
// single-ended, 0x20302 differential); four 16-bit analog outputs over
// -10..+10 V; four 8-bit digital ports (0x40201 input, 0x40202 output); the
// card's 8254 counters. Every call returns a result code of the library's
// own, which the drivers do not look at (the simulation: 0, or what
// Sim_SetSuccessResult sets, when the board took the call; 1 when not).
//
// Simulated registers (SimControl.h): "ai" (the digit an input converts to),
// "range" and "imode" (the codes of its last conversion), slot = channel;
// "ao" (the digit last written), slot = channel; "din", "dout", "dcfg"
// (slot = port); "count", "mode", "load" (slot = counter).
#include <cstdint>

namespace vk::me4000 {

using AISingle_t = int32_t (*)(int32_t board, int32_t channel, int32_t range, int32_t inputMode,
                               int32_t triggerMode, int32_t triggerEdge, int32_t timeout, uint16_t* digit);
using AIDigitToVolt_t = int32_t (*)(int32_t digit, int32_t range, double* volts);
using AOVoltToDigit_t = int32_t (*)(double volts, uint16_t* digit);
using AOSingle_t = int32_t (*)(int32_t board, int32_t channel, int32_t triggerMode, int32_t triggerEdge,
                               int32_t timeout, int32_t digit);
using DIOConfig_t = int32_t (*)(int32_t board, int32_t port, int32_t mode);
using DIOGetByte_t = int32_t (*)(int32_t board, int32_t port, uint8_t* value);
using DIOSetByte_t = int32_t (*)(int32_t board, int32_t port, int32_t value);
using CntWrite_t = int32_t (*)(int32_t board, int32_t counter, int32_t mode, int32_t value);
using CntRead_t = int32_t (*)(int32_t board, int32_t counter, uint32_t* value);

} // namespace vk::me4000
