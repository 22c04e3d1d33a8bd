/*
 * Converts between Windows-1252 bytes and UTF-8 text one character at a time. Bytes outside
 * 0x80..0x9F equal their code point, and that range goes through kHigh, which the reverse mapping
 * searches linearly. The UTF-8 reader turns each malformed or unmappable character into one '?'.
 */
#include "platform/Codepage.h"

#include <cstdint>

namespace vk {
namespace {

// Code points of the bytes 0x80..0x9F. The five bytes the code page leaves
// unassigned stand for the control characters of the same number, as the
// Windows conversion maps them, so that every byte survives a round trip.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c)
{
    // Encodes in one to four bytes; U+20AC becomes E2 82 AC.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

char32_t Cp1252ToUnicode(unsigned char b)
{
    return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t(b);
}

char UnicodeToCp1252(char32_t c)
{
    // Code points that are neither here nor listed in kHigh, including unlisted ones in
    // 0x80..0x9F, end as '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return char(0x80 + i);
    return '?';
}

void AppendCp1252AsUtf8(std::string& utf8, unsigned char b)
{
    appendUtf8(utf8, Cp1252ToUnicode(b));
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes)
        appendUtf8(out, Cp1252ToUnicode(b));
    return out;
}

std::string Utf8ToCp1252(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    Utf8ToCp1252(s, out);
    return out;
}

void Utf8ToCp1252(std::string_view s, std::string& out)
{
    // Clearing first lets a caller reuse one buffer across calls.
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = s[i];
        char32_t c;
        int extra;
        if (b < 0x80) { c = b; extra = 0; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
        else { out += '?'; ++i; continue; }   // stray continuation byte
        // The whole sequence must lie inside s. A truncated or broken sequence yields '?' and
        // advances by one byte, so the next byte is examined again as a possible lead byte.
        bool ok = i + extra < s.size() || extra == 0;
        for (int k = 1; ok && k <= extra; ++k)
            ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (!ok) { out += '?'; ++i; continue; }
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += UnicodeToCp1252(c);
        i += extra + 1;
    }
}

} // namespace vk
