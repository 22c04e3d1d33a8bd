#pragma once
// The API of the K8061 board library ("K8061.dll", here "K8061.so"), as the
// driver calls it. Up to eight boards (card address 0..7, set by jumpers) are
// opened one by one; every later call names its board by the card address.
// Every argument and result is a 32-bit integer.
//
// Drivers load the library at run time and bind these names to pointers of
// the types below.
#include <cstdint>

namespace vk::k8061 {

// Opens the next attached board that is not open yet and returns its card
// address, or -1 when there is none left.
using OpenDevice_t = int32_t (*)();
// Ends the use of every open board; their outputs keep their state.
using CloseDevices_t = void (*)();
// The eight analog inputs of a board, 0..1023 each, into data[0..7].
using ReadAllAnalog_t = void (*)(int32_t cardAddress, int32_t* data);
// The digital inputs: bit 0 = input 1 .. bit 7 = input 8.
using ReadAllDigital_t = int32_t (*)(int32_t cardAddress);
// The eight analog outputs from data[0..7], 0..255 each (larger values are
// cut to 255, negative ones to 0).
using OutputAllAnalog_t = void (*)(int32_t cardAddress, int32_t* data);
// The digital outputs: bit 0 = output 1 .. bit 7 = output 8.
using OutputAllDigital_t = void (*)(int32_t cardAddress, int32_t data);
// The pulse-width output, duty 0..1023.
using OutputPWM_t = void (*)(int32_t cardAddress, int32_t data);

} // namespace vk::k8061
