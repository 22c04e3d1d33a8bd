#pragma once
// The 5 raw bytes that open every project, macro and library file: edition
// byte, 16-bit edition code, 16-bit format version. Readers take byte 3 alone
// as the version of the file and accept every header.
#include <cstdint>

namespace vk {

class TReader;
class TWriter;

constexpr uint8_t kEditionByte = 2;
constexpr uint16_t kEditionCode = 0;
constexpr int kHeaderSize = 5;
// Random integers in front of the header of the stand-alone module.
constexpr int kCompModPrefixCount = 59;

// compMod: the stand-alone module puts 59 random integers (0..29999) first.
void WriteProjectHeader(TWriter& w, bool compMod = false);
// Returns the file version (byte 3); throws StreamError when the stream ends.
int ReadProjectHeader(TReader& r, bool compMod = false);

} // namespace vk
