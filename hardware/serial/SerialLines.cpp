/*
 * Removes leading and trailing blanks and control characters from text, and splits a device line
 * into fields that set the port's pins in order.
 */
#include "hardware/serial/SerialLines.h"

#include "core/Publics.h"

namespace vk {

std::string_view TrimControls(std::string_view text)
{
    size_t b = 0, e = text.size();
    // Every byte up to 0x20, space included, counts as blank; the unsigned cast keeps bytes above
    // 127 from being trimmed.
    while (b < e && uint8_t(text[b]) <= ' ')
        ++b;
    while (e > b && uint8_t(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

void SetPinsFromFields(TIOPort& port, std::string_view line, std::string_view separator)
{
    const int count = port.PinCount();
    int i = 0;
    std::string_view rest = line;
    while (i < count) {
        const size_t at = separator.empty() ? std::string_view::npos : rest.find(separator);
        port.SetValue(i++, TextToNumber(TrimControls(rest.substr(0, at))));
        if (at == std::string_view::npos)
            break;
        rest.remove_prefix(at + separator.size());
    }
    // Example: three pins and the line "1;2" with ";" set the pins to 1, 2 and 0.
    for (; i < count; ++i)
        port.SetValue(i, 0);
}

} // namespace vk
