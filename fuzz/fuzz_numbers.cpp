// Number texts: the one text-to-number parser of string pins and dialogs,
// and the display format as a project file stores it, applied to the
// number read. Input: a format record (object-stream values), a 0 byte,
// then the text.
#include "FuzzSupport.h"
#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "platform/Filer.h"

#include <cstring>
#include <stdexcept>

using namespace vk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t recordSize = zero ? size_t(zero - data) : 0;
    const size_t textAt = zero ? recordSize + 1 : 0;
    const std::string_view text(reinterpret_cast<const char*>(data + textAt), size - textAt);

    const Extended x = TextToNumber(text);
    const Extended v = TextToValue(text);
    (void)BinTextToInt(text);
    (void)FloatToText(x);
    (void)LocalizeDecimalPoint(std::string(text));

    TFormat format;
    if (recordSize > 0) {
        TStream s(std::vector<uint8_t>(data, data + recordSize), false);
        TReader r(s);
        try {
            format.LoadFromStream(r);
        } catch (const std::exception&) {
        }
    }
    (void)format.FormatValue(double(x));
    (void)format.FormatValue(double(v));
    (void)format.FormatText(text);
    (void)FormatKindName(format.Flags);
    return 0;
}
