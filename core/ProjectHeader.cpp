/*
 * Writes and reads the file header, optionally behind a block of random integers for the
 * stand-alone module; the reader skips that block and returns byte 3.
 */
#include "core/ProjectHeader.h"

#include "core/Globals.h"
#include "platform/Filer.h"

#include <random>

namespace vk {

void WriteProjectHeader(TWriter& w, bool compMod)
{
    if (compMod) {
        // Readers skip these; they only make every module file differ.
        std::mt19937 gen{std::random_device{}()};
        std::uniform_int_distribution<int32_t> dist(0, 29999);
        for (int i = 0; i < kCompModPrefixCount; ++i)
            w.WriteInteger(dist(gen));
    }
    // Edition code and version are stored low byte first.
    const uint8_t header[kHeaderSize] = {kEditionByte, uint8_t(kEditionCode & 0xFF),
                                         uint8_t(kEditionCode >> 8), uint8_t(kCurrentVersion & 0xFF),
                                         uint8_t((kCurrentVersion >> 8) & 0xFF)};
    w.Write(header, sizeof header);
}

int ReadProjectHeader(TReader& r, bool compMod)
{
    if (compMod)
        for (int i = 0; i < kCompModPrefixCount; ++i)
            r.ReadInteger();
    uint8_t header[kHeaderSize];
    r.Read(header, sizeof header);
    // Only the version's low byte is returned; the edition bytes and the high version byte are
    // read but not checked.
    return header[3];
}

} // namespace vk
