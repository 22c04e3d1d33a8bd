#pragma once
// Texts live as UTF-8 in memory and as Windows-1252 bytes in files, so that
// files move between this program and the Windows one.
#include <string>
#include <string_view>

namespace vk {

// UTF-8 to Windows-1252; characters without a 1252 form become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// The same into a caller's text, reusing its storage.
void Utf8ToCp1252(std::string_view utf8, std::string& out);
// Windows-1252 to UTF-8. The five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters U+0081,
// U+008D, U+008F, U+0090, U+009D and back, so every byte round-trips.
std::string Cp1252ToUtf8(std::string_view bytes);

// One character: the code point of a 1252 byte, the 1252 byte of a code
// point ('?' when it has none), and a byte appended to a UTF-8 text.
char32_t Cp1252ToUnicode(unsigned char b);
char UnicodeToCp1252(char32_t c);
void AppendCp1252AsUtf8(std::string& utf8, unsigned char b);

} // namespace vk
