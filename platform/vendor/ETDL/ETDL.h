#pragma once
// The API of the ETDL network I/O module library ("ETDL.dll", here
// "ETDL.so") as the ETDL components call it. A module is addressed by the
// IPv4 address of its station (first octet in the highest byte) and its
// module number; results are 0 on success.
#include <cstdint>

namespace vk::etdl {

// Not 0 while a connection exists.
using Status_t = uint16_t (*)();
using Connect_t = uint16_t (*)(uint32_t address);
using Disconnect_t = uint16_t (*)();
using ReadDigital_t = uint16_t (*)(uint32_t address, uint32_t reserved, uint32_t module, uint8_t* data);
using WriteDigital_t = uint16_t (*)(uint32_t address, uint32_t reserved, uint32_t module, uint8_t data);
// result: bytes 0-3 the value as a 32-bit float, byte 7 the I/O status.
using ReadAnalog_t = uint16_t (*)(uint32_t address, uint32_t reserved, uint32_t type, uint32_t module,
                                  uint32_t channel, uint8_t* result);

} // namespace vk::etdl
