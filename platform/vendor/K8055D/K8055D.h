#pragma once
// The API of the K8055 board library ("K8055D.dll", here "K8055D.so"), as the
// driver calls it: one board is opened by its card address (0..3, set by two
// jumpers on the board) and every later call goes to that board. Every
// argument and result is a 32-bit integer.
//
// Drivers load the library at run time and resolve these names with dlsym;
// the pointer types below are what they cast the symbols to.
#include <cstdint>

extern "C" {

// Opens the board with this address and makes it the one the other calls
// use. Returns the address, or -1 when no such board is attached.
int32_t OpenDevice(int32_t cardAddress);
// Ends the use of the open board; its outputs keep their state.
void CloseDevice(void);
// Both analog inputs, 0..255.
void ReadAllAnalog(int32_t* data1, int32_t* data2);
// The digital inputs: bit 0 = input 1 .. bit 4 = input 5.
int32_t ReadAllDigital(void);
// Both analog outputs, 0..255 each (larger values are cut to 255, negative to 0).
void OutputAllAnalog(int32_t data1, int32_t data2);
// The digital outputs: bit 0 = output 1 .. bit 7 = output 8.
void WriteAllDigital(int32_t data);
// Counter 1 counts rising edges of input 1, counter 2 those of input 2.
int32_t ReadCounter(int32_t counterNr);
void ResetCounter(int32_t counterNr);
// Debounce time of a counter in milliseconds.
void SetCounterDebounceTime(int32_t counterNr, int32_t debounceTime);

} // extern "C"

namespace vk::k8055d {
using OpenDevice_t = int32_t (*)(int32_t);
using CloseDevice_t = void (*)();
using ReadAllAnalog_t = void (*)(int32_t*, int32_t*);
using ReadAllDigital_t = int32_t (*)();
using OutputAllAnalog_t = void (*)(int32_t, int32_t);
using WriteAllDigital_t = void (*)(int32_t);
using ReadCounter_t = int32_t (*)(int32_t);
using ResetCounter_t = void (*)(int32_t);
using SetCounterDebounceTime_t = void (*)(int32_t, int32_t);
} // namespace vk::k8055d
