#pragma once
// The print settings of a sheet, stored at the end of its file stream.
#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk {

class TReader;
class TWriter;

struct TPrintSettings {
    int32_t PrintOffsetX = 0, PrintOffsetY = 0;
    int32_t PreviewOffsetX = 0, PreviewOffsetY = 0;
    int32_t PrintZoomPosition = 120;
    Extended PrintScale = 0.5L;
    std::string PrintHeadline;
    bool PrintBlackWhite = true;
    bool PrintCentred = true;
    bool PrintBackground = false;
    int32_t PrinterIndex = -1;
    int32_t PrintOrientation = 0;
    std::vector<std::string> PrintComments;

    void WriteTrailer(TWriter& w) const;
    void ReadTrailer(TReader& r);
};

} // namespace vk
