/*
 * Writes and reads the print settings trailer field by field. ReadTrailer must take the fields in
 * exactly the order WriteTrailer puts them, with the comment lines last behind their count.
 */
#include "core/PrintSettings.h"

#include "platform/Filer.h"

namespace vk {

void TPrintSettings::WriteTrailer(TWriter& w) const
{
    w.WriteInteger(PrintOffsetX);
    w.WriteInteger(PrintOffsetY);
    w.WriteInteger(PreviewOffsetX);
    w.WriteInteger(PreviewOffsetY);
    w.WriteInteger(PrintZoomPosition);
    w.WriteFloat(PrintScale);
    w.WriteString(PrintHeadline);
    w.WriteBoolean(PrintBlackWhite);
    w.WriteBoolean(PrintCentred);
    w.WriteBoolean(PrintBackground);
    w.WriteInteger(PrinterIndex);
    w.WriteInteger(PrintOrientation);
    // The count comes before the lines so the reader knows how many strings follow.
    w.WriteInteger(int32_t(PrintComments.size()));
    for (const std::string& line : PrintComments)
        w.WriteString(line);
}

void TPrintSettings::ReadTrailer(TReader& r)
{
    // Read into a copy so that a damaged trailer leaves the settings alone.
    TPrintSettings p;
    p.PrintOffsetX = r.ReadInteger();
    p.PrintOffsetY = r.ReadInteger();
    p.PreviewOffsetX = r.ReadInteger();
    p.PreviewOffsetY = r.ReadInteger();
    p.PrintZoomPosition = r.ReadInteger();
    p.PrintScale = r.ReadFloat();
    p.PrintHeadline = r.ReadString();
    p.PrintBlackWhite = r.ReadBoolean();
    p.PrintCentred = r.ReadBoolean();
    p.PrintBackground = r.ReadBoolean();
    p.PrinterIndex = r.ReadInteger();
    p.PrintOrientation = r.ReadInteger();
    const size_t at = r.stream().position();
    const int32_t m = r.ReadInteger();
    // A negative count, or one above half the remaining bytes, is reported at the count's own
    // position before any line is read.
    if (m < 0 || size_t(m) > r.stream().remaining() / 2)
        r.fail("comment line count " + std::to_string(m) + " out of range", at);
    for (int32_t i = 0; i < m; ++i)
        p.PrintComments.push_back(r.ReadString());
    *this = std::move(p);
}

} // namespace vk
