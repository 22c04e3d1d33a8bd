/*
 * Turns the typed byte notation into bytes: the text is first converted to Windows-1252, then
 * scanned token by token, with quoted runs copied byte for byte, $-tokens read as hexadecimal and
 * the rest read as decimal. The buffer overload and HexPreview both build on the vector result.
 */
#include "core/ByteSequence.h"

#include "platform/Codepage.h"

#include <cstring>

namespace vk {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Non-hex characters are skipped wherever they stand, so "x0D" and "0D" both give 13, and digits
// after the second are ignored, so "ABC" gives 171.
uint8_t HexByteToInt(std::string_view text)
{
    int value = 0, found = 0;
    for (char c : text) {
        const int h = HexDigitValue(c);
        if (h < 0)
            continue;
        value = value * 16 + h;
        if (++found == 2)
            break;
    }
    return static_cast<uint8_t>(value);
}

uint8_t DecimalByteToInt(std::string_view token)
{
    // Only the first 255 digits count; the value saturates instead of
    // overflowing, and anything above 255 gives 0.
    int value = 0, digits = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            continue;
        if (++digits > 255)
            break;
        value = value * 10 + (c - '0');
        // Once above 255 the value is pinned at 256, so "300" ends at 256 and returns 0 however
        // many digits follow.
        if (value > 255)
            value = 256;
    }
    return value > 255 ? 0 : static_cast<uint8_t>(value);
}

std::vector<uint8_t> ParseByteSequence(std::string_view utf8)
{
    // Quoted characters are the bytes the Windows program would send.
    const std::string text = Utf8ToCp1252(utf8);
    std::vector<uint8_t> out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (c == '"') {
            ++i;
            // Blanks inside the quotes are copied as bytes; only a quote ends the run.
            while (i < n && text[i] != '"')
                out.push_back(static_cast<uint8_t>(text[i++]));
            if (i < n)
                ++i; // the closing quote
        } else {
            const size_t start = i;
            // A token runs to the next blank only, so a quote inside it is read as part of the
            // number, not as text.
            while (i < n && text[i] != ' ')
                ++i;
            const std::string_view token(text.data() + start, i - start);
            out.push_back(c == '$' ? HexByteToInt(token.substr(1)) : DecimalByteToInt(token));
        }
    }
    return out;
}

int ParseByteSequence(std::string_view text, uint8_t* buffer, size_t size)
{
    const std::vector<uint8_t> bytes = ParseByteSequence(text);
    // The closing 0 needs a place too: three bytes need a size of at least 4.
    if (buffer == nullptr || bytes.size() + 1 > size)
        return -1;
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = 0;
    return static_cast<int>(bytes.size());
}

std::string HexPreview(const std::vector<uint8_t>& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 3);
    for (uint8_t b : bytes) {
        s.push_back(' ');
        s.push_back(kHex[HiNibble(b)]);
        s.push_back(kHex[LoNibble(b)]);
    }
    return s;
}

} // namespace vk
