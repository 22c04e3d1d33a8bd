#pragma once
// The API of the K8055 board library ("K8055D.dll", here "K8055D.so"), as the
// driver calls it: one board is opened by its card address (0..3, set by two
// jumpers on the board) and every later call goes to that board. Every
// argument and result is a 32-bit integer.
//
// Drivers load the library at run time and bind these names to pointers of
// the types below; the names stay in this namespace, so that the prototypes
// of several vendors can meet in one unit.
#include <cstdint>

namespace vk::k8055d {

// Opens the board with this address and makes it the one the other calls
// use. Returns the address, or -1 when no such board is attached.
using OpenDevice_t = int32_t (*)(int32_t cardAddress);
// Ends the use of the open board; its outputs keep their state.
using CloseDevice_t = void (*)();
// Both analog inputs, 0..255.
using ReadAllAnalog_t = void (*)(int32_t* data1, int32_t* data2);
// The digital inputs: bit 0 = input 1 .. bit 4 = input 5.
using ReadAllDigital_t = int32_t (*)();
// Both analog outputs, 0..255 each (larger values are cut to 255, negative to 0).
using OutputAllAnalog_t = void (*)(int32_t data1, int32_t data2);
// The digital outputs: bit 0 = output 1 .. bit 7 = output 8.
using WriteAllDigital_t = void (*)(int32_t data);
// Counter 1 counts rising edges of input 1, counter 2 those of input 2.
using ReadCounter_t = int32_t (*)(int32_t counterNr);
using ResetCounter_t = void (*)(int32_t counterNr);
// Debounce time of a counter in milliseconds.
using SetCounterDebounceTime_t = void (*)(int32_t counterNr, int32_t debounceTime);

} // namespace vk::k8055d
