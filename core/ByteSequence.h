#pragma once
// The notation in which users type the sync and frame byte sequences of
// serial and network ports: blank-separated tokens, where
//   "text"  is one byte per character (its Windows-1252 code); an unclosed
//           quote takes the rest; the next token may follow the closing quote;
//   $hh     is one byte from the first two hexadecimal digits of the token;
//   other   is one decimal byte from the token's digits (above 255 gives 0).
// No input is rejected: unknown characters are ignored.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// The dialogs' edit limit; the parser itself takes any length.
constexpr int kMaxByteSequenceText = 200;

// The bytes of a definition (UTF-8 text).
std::vector<uint8_t> ParseByteSequence(std::string_view text);

// Into a caller's buffer of `size` bytes: the bytes and a closing 0 byte; the
// count without the 0 is returned. A definition whose bytes and closing 0 do
// not fit is rejected: -1, and the buffer is left untouched.
int ParseByteSequence(std::string_view text, uint8_t* buffer, size_t size);

// The first two hexadecimal digits among the characters, 0 when there is none.
uint8_t HexByteToInt(std::string_view text);
// The value of one hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);
// The digits of the token read as a decimal number; 0 above 255 or without digits.
uint8_t DecimalByteToInt(std::string_view token);

inline uint8_t HiNibble(uint8_t b) { return b >> 4; }
inline uint8_t LoNibble(uint8_t b) { return b & 0x0F; }

// " 0D 0A": a blank and two upper-case hexadecimal digits per byte.
std::string HexPreview(const std::vector<uint8_t>& bytes);

} // namespace vk
