#pragma once
// The API of the Quancom card library ("QLIB32.dll", here "QLIB32.so") as the
// Quancom interfaces call it. A card is opened by its QLIB card-type id and
// device number; the handle that gives (0: not opened) reaches it. Channels,
// values and modes are 32-bit unsigned, the 64-bit digital calls carry the
// whole mask in one argument.
#include <cstdint>

namespace vk::qlib {

using OpenCard_t = uint32_t (*)(uint32_t cardType, uint32_t devNo);
using CloseCard_t = void (*)(uint32_t handle);
using WriteDO_t = void (*)(uint32_t handle, uint32_t channel, uint32_t value, uint32_t mode);
using WriteDO64_t = void (*)(uint32_t handle, uint32_t channel, uint64_t value, uint32_t mode);
using ReadDI_t = uint32_t (*)(uint32_t handle, uint32_t channel, uint32_t mode);
using ReadDI64_t = uint64_t (*)(uint32_t handle, uint32_t channel, uint32_t mode);
using WriteDA_t = void (*)(uint32_t handle, uint32_t channel, uint32_t value, uint32_t mode);
using LatchDA_t = void (*)(uint32_t handle);
// The converted value, signed.
using ReadAD_t = uint32_t (*)(uint32_t handle, uint32_t channel, uint32_t mode);
using Special_t = uint32_t (*)(uint32_t handle, uint32_t job, uint32_t par1, uint32_t par2);
using Unused_t = void (*)();

} // namespace vk::qlib
