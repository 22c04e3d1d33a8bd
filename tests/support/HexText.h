#pragma once
// Bytes as the tests compare them: upper-case hex pairs between blanks,
// "03 C0 FF".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vk::test {

inline std::string Hex(const uint8_t* p, size_t n)
{
    static const char* d = "0123456789ABCDEF";
    std::string h;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            h += ' ';
        h += d[p[i] >> 4];
        h += d[p[i] & 15];
    }
    return h;
}
inline std::string Hex(const std::string& bytes)
{
    return Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
inline std::string Hex(const std::vector<uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }

} // namespace vk::test
