// Windows-1252 bytes and the UTF-8 texts the program holds in memory.
#include "platform/Codepage.h"

#include <gtest/gtest.h>

using namespace vk;

TEST(Codepage, EveryByteRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, char(b));
        const std::string utf8 = Cp1252ToUtf8(byte);
        EXPECT_EQ(Utf8ToCp1252(utf8), byte) << "byte " << b;
        EXPECT_EQ(UnicodeToCp1252(Cp1252ToUnicode(uint8_t(b))), char(b)) << "byte " << b;
        std::string appended = "x";
        AppendCp1252AsUtf8(appended, uint8_t(b));
        EXPECT_EQ(appended, "x" + utf8) << "byte " << b;
    }
    // All 256 together, as a stored text would hold them.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Codepage, CharactersOfTheHighBytes)
{
    struct Case { uint8_t byte; char32_t code; const char* utf8; } cases[] = {
        {0x80, 0x20AC, "€"},          {0x81, 0x0081, "\xC2\x81"}, {0x8A, 0x0160, "Š"},
        {0x8D, 0x008D, "\xC2\x8D"},  {0x8F, 0x008F, "\xC2\x8F"}, {0x90, 0x0090, "\xC2\x90"},
        {0x9D, 0x009D, "\xC2\x9D"},  {0x9F, 0x0178, "Ÿ"},         {0xA0, 0x00A0, "\xC2\xA0"},
        {0xE4, 0x00E4, "ä"},          {0xFF, 0x00FF, "ÿ"},         {0x41, 0x0041, "A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.code) << int(c.byte);
        EXPECT_EQ(Cp1252ToUtf8(std::string(1, char(c.byte))), c.utf8) << int(c.byte);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), std::string(1, char(c.byte))) << int(c.byte);
    }
}

TEST(Codepage, CharactersWithoutAByteBecomeQuestionMarks)
{
    EXPECT_EQ(Utf8ToCp1252("日本"), "??");
    EXPECT_EQ(UnicodeToCp1252(0x0080), '?');   // its byte stands for the euro sign
    EXPECT_EQ(UnicodeToCp1252(0x2603), '?');
    EXPECT_EQ(Utf8ToCp1252("a\x80z"), "a?z");    // a stray continuation byte
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");      // a character cut off at the end
    EXPECT_EQ(Utf8ToCp1252("Grüße €"), "Gr\xFC\xDF" "e \x80");
}
