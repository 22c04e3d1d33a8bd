#pragma once
// Texts live as UTF-8 in memory and as Windows-1252 bytes in files, so that
// files move between this program and the Windows one.
#include <string>
#include <string_view>

namespace vk {

// UTF-8 to Windows-1252; characters without a 1252 form become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// Windows-1252 to UTF-8; the five unassigned bytes map to U+FFFD.
std::string Cp1252ToUtf8(std::string_view bytes);

} // namespace vk
