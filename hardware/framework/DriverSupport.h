#pragma once
// Routines the device drivers share: value clamping and rounding, the hex
// texts of base addresses, the CRC-16 (reflected polynomial 0xA001) and the
// missing-driver warning.
#include "platform/Types.h"

#include <cstdint>
#include <string>

namespace vk {

class TIOInterface;

Extended ClampValue(Extended v, Extended min, Extended max);
uint16_t HexToWord(const std::string& text);
Extended RoundSignificant(int n, Extended x);
void Crc16Update(uint8_t b, uint16_t& crc);
// The value as at least 4 upper-case hex digits ("0378").
std::string Hex4(int32_t v);
// The one warning a driver shows when its library, control or device
// cannot be opened.
void ShowDriverMissing(const std::string& caption);
// The reset of a driver that sets its device up at the start of a run: the
// base reset between a stop and a new start, leaving the driver running or
// stopped as it was.
void ResetByRestart(TIOInterface& itf);

} // namespace vk
