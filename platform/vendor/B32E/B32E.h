#pragma once
// The API of the EasyBus library ("B32E.drv", loaded from the program folder
// by that name) as the EasyBus components call it. A converter on a COM port
// carries the bus; each EBTransmit is one bus transaction with one module
// and may take a while. Its three variables go in with the values to send
// and come back with the answer.
#include <cstdint>

namespace vk::b32e {

using OpenCom_t = int32_t (*)(int32_t com, int32_t baud, int32_t converter);
using CloseCom_t = int32_t (*)();
using Transmit_t = int32_t (*)(int32_t address, int32_t function, int32_t* priority, double* value,
                               int32_t* integer);
using Unused_t = void (*)();

} // namespace vk::b32e
