#pragma once
// The API of the HYGROSENS USB board libraries ("USB8IO.dll" for the relay
// board, "USB32IO.dll" for the 32-channel board, "USB8IOADD.dll" for the
// board with converters; here ".so"), as the drivers call it. Up to 32
// boards of a type are reached by a device index 0..31; opening an index
// answers the board's identification word (a base word of the board type
// plus the card number set on the board), and GetDeviceError tells whether
// the last call on that index reached a board. Every library has the
// entries its board needs: the relay board one exchange of a byte, the
// 32-channel board block transfers, the converter board the byte exchange
// and block transfers on its I2C bus.
//
// Drivers bind these names at run time; the types stay in this namespace so
// that the prototypes of several vendors can meet in one unit.
#include <cstdint>

namespace vk::hygrousb {

// Opens the board at this index ("EZUSB", 0, 0 as the boards expect) and
// returns its identification word; the open lasts for the calls after it.
using OpenDevice_t = int32_t (*)(int32_t index, const char* driver, int32_t a, int32_t b);
using CloseDevice_t = void (*)(int32_t index);
// 0 when the last call on this index reached a board.
using GetDeviceError_t = int32_t (*)(int32_t index);
using SetDeviceEnabled_t = void (*)(int32_t index, int32_t enabled);
using SetDeviceDisabled_t = void (*)(int32_t index);
// One exchange: the board takes the output byte and answers its inputs.
using PB_ReadByte_t = int32_t (*)(int32_t index, int32_t outputs);
// count bytes to or from the board's registers, from register reg on.
using PB_WriteBlockInc_t = int32_t (*)(int32_t index, int32_t reg, const uint8_t* buffer, int32_t count);
using PB_ReadBlockInc_t = int32_t (*)(int32_t index, int32_t reg, uint8_t* buffer, int32_t count);
// count bytes from or to the chip at this address on the board's I2C bus.
using I2C_ReadBlock_t = int32_t (*)(int32_t index, int32_t address, uint8_t* buffer, int32_t count);
using I2C_WriteBlock_t = int32_t (*)(int32_t index, int32_t address, const uint8_t* buffer, int32_t count);

// Identification words without the card number.
constexpr int32_t kRelayBoardWord = 0x100;
constexpr int32_t kBoard32Word = 0x200;
constexpr int32_t kConverterBoardWord = 0x400;

} // namespace vk::hygrousb
