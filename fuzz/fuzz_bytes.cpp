// Byte-sequence definitions as users type them for serial and network
// framing: the parser, its bounded form and the raw-TCP variant.
#include "comm/IO_TCP_Pure.h"
#include "core/ByteSequence.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<uint8_t> bytes = vk::ParseByteSequence(text);
    // The bounded form gives the same bytes when they fit, else -1.
    uint8_t buffer[32];
    const int n = vk::ParseByteSequence(text, buffer, sizeof buffer);
    if (n >= 0 && (size_t(n) != bytes.size() || !std::equal(bytes.begin(), bytes.end(), buffer)))
        std::abort();
    if (n < 0 && bytes.size() + 1 <= sizeof buffer)
        std::abort();
    (void)vk::HexPreview(bytes);
    (void)vk::HexByteToInt(text);
    (void)vk::DecimalByteToInt(text);
    (void)vk::BytesOfSequenceText(text);
    return 0;
}
