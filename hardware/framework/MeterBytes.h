#pragma once
// Byte access shared by the meters' frame checks and decoders.
#include <cstdint>
#include <string_view>

namespace vk::meterbytes {

inline const char* const kDegC = "\u00B0C";
inline const char* const kDegF = "\u00B0F";

// Byte i of a frame, 0 past its end.
inline uint8_t At(std::string_view b, size_t i) { return i < b.size() ? uint8_t(b[i]) : 0; }
inline bool Bit(std::string_view b, size_t i, int bit) { return (At(b, i) >> bit) & 1; }
// Characters of the display chips that send every byte as 0x30 + bits.
inline bool IsCharByte(uint8_t c) { return c >= 0x30 && c <= 0x3F; }

} // namespace vk::meterbytes
