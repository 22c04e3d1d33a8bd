#pragma once
// The API of the CH341 bridge library ("CH341DLL.dll", here "CH341DLL.so")
// as the drivers call it; the nine-output module's library ("UKAP9DLL.dll")
// offers three of these entries under the same names. The first argument is
// always the chip's index (0..255, the order the library found the chips
// in); a 32-bit result is true (not 0) when the call succeeded.
//
// Byte data goes through a buffer and a 32-bit length: in, the bytes to
// write or wanted; out (reads), the bytes read.
//
// Simulated registers (SimControl.h), per chip index 0..3 with slots 0..1023:
// "open" (1 while opened), "fail" (slot 0 not 0: every call fails), "status"
// and "input" (the words GetStatus and GetInput give), "output", "enable",
// "direction" (SetOutput's last words), "d50", "d50dir" (Set_D5_D0),
// "stream" (SetStream's mode), "mem" (the bytes every parallel read gives,
// slot = position), "i2c" (the I2C memory's byte at address slot; any device
// address answers), "eeprom" (byte at address slot), "adc" (the 12-bit
// conversion result for command byte slot of the converter at I2C address
// 0x10), "spi" (the bytes StreamSPI4/3 read, slot = position), "dac" (the
// 24-bit words the SPI DAC latched, in order) and "dacwords" (their count),
// "relays" (the shift register's latched byte), "shiftbits" (the data bit
// clocked in at each shift, in order) and "shifts" (their count).
#include <cstdint>

namespace vk::ch341 {

using OpenDevice_t = intptr_t (*)(uint32_t index);
using CloseDevice_t = void (*)(uint32_t index);
// Parallel writes (MemWriteAddr0/1, EppWriteData/Addr) and reads
// (MemReadAddr0/1, EppReadData/Addr).
using Transfer_t = int32_t (*)(uint32_t index, void* buffer, uint32_t* length);
using EppSetAddr_t = int32_t (*)(uint32_t index, uint8_t address);
// GetStatus, GetInput: the chip's status and input lines as one word.
using GetWord_t = int32_t (*)(uint32_t index, uint32_t* status);
using SetOutput_t = int32_t (*)(uint32_t index, uint32_t enable, uint32_t direction, uint32_t data);
using Set_D5_D0_t = int32_t (*)(uint32_t index, uint32_t direction, uint32_t data);
using StreamI2C_t = int32_t (*)(uint32_t index, uint32_t writeLength, void* writeBuffer, uint32_t readLength,
                                void* readBuffer);
using ReadI2C_t = int32_t (*)(uint32_t index, uint8_t device, uint8_t address, uint8_t* byte);
using WriteI2C_t = int32_t (*)(uint32_t index, uint8_t device, uint8_t address, uint8_t byte);
using ReadEEPROM_t = int32_t (*)(uint32_t index, int32_t type, uint32_t address, uint32_t length, uint8_t* buffer);
using WriteEEPROM_t = int32_t (*)(uint32_t index, int32_t type, uint32_t address, uint32_t length, uint8_t* buffer);
using SetStream_t = int32_t (*)(uint32_t index, uint32_t mode);
// Each byte is one state of the lines D0..D5 (read back in place).
using BitStreamSPI_t = int32_t (*)(uint32_t index, uint32_t length, void* buffer);
using StreamSPI_t = int32_t (*)(uint32_t index, uint32_t chipSelect, uint32_t length, void* buffer);

} // namespace vk::ch341
