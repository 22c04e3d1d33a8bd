#pragma once
// Bytes as the tests compare them: upper-case hex pairs between blanks,
// "03 C0 FF".
#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// Bytes written as numbers: Bytes({0x01, 0xFF}) is "\x01\xFF".
inline std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int x : b)
        s.push_back(char(uint8_t(x)));
    return s;
}

// The same as a byte vector.
inline std::vector<uint8_t> ByteVector(std::initializer_list<int> b)
{
    std::vector<uint8_t> v;
    for (int x : b)
        v.push_back(uint8_t(x));
    return v;
}

} // namespace vk::test
