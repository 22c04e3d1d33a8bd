#pragma once
// Modbus RTU and ASCII framing on top of the Modbus PDU: the RTU frame is
// unit, function, fields and the CRC-16 (reflected 0xA001, start 0xFFFF, low
// byte first); the ASCII frame is ":", the same bytes without CRC as
// upper-case hex pairs, the LRC (two's complement of the byte sum) and CR LF.
// Answers are checked against the request before a data byte is used.
#include "comm/ModbusTcpProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vk::modbus {

uint16_t Crc16(const uint8_t* p, size_t n);
uint8_t Lrc(const uint8_t* p, size_t n);

// adu: unit, function, fields. Returns adu followed by its CRC.
std::vector<uint8_t> RtuFrame(std::vector<uint8_t> adu);
// ":" hex pairs of adu, LRC, CR LF.
std::string AsciiFrame(const std::vector<uint8_t>& adu);

// The whole length of an RTU answer (CRC included) from its first three
// bytes: 5 for an exception, byte count + 5 for functions 1-4, 8 for the
// write functions; 0 when the function byte is none of these.
size_t RtuAnswerLength(const uint8_t* head);

// The bytes of an ASCII answer line (":" ... CR LF, the CR LF may be
// missing): unit, function, ..., LRC. False for a missing ":", an odd count
// or a pair that is not hex.
bool DecodeAscii(const std::string& line, std::vector<uint8_t>& bytes);

// An answer of unit, function, ... (no CRC or LRC) checked as a TCP answer
// would be: function, byte count against count, length; and the unit.
TAnswer ParseSerialAnswer(const uint8_t* adu, size_t n, uint8_t unit, uint8_t function, int count);

} // namespace vk::modbus
