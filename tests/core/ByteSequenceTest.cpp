#include "core/ByteSequence.h"

#include <gtest/gtest.h>

using namespace vk;

TEST(ByteSequence, ParsesTheNotation)
{
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"$0D $0A", {13, 10}},
        {"$D", {13}},
        {"$", {0}},
        {"$XY", {0}},
        {"$0D0A", {13}},       // the first two digits only
        {"$x1yF", {0x1F}},     // other characters ignored
        {"\"A\"$42", {65, 66}}, // no blank needed after the closing quote
        {"\"HALLO\"", {'H', 'A', 'L', 'L', 'O'}},
        {"\"a b\" 13", {'a', ' ', 'b', 13}},
        {"\"ab c", {'a', 'b', ' ', 'c'}}, // unclosed: the rest, blanks included
        {"\"\"", {}},
        {"-5", {5}},
        {"1.5", {15}},
        {"256", {0}},
        {"255", {255}},
        {"300", {0}},
        {"abc", {0}},           // a token without digits
        {"12\"AB\"", {12}},     // a quote inside a token is no quote
        {"\t13", {13}},         // only the blank separates
        {"  1   2  ", {1, 2}},
        {"\"Ä\"", {0xC4}},      // Windows-1252 code of the character
        {"99999999999999999999999", {0}}, // no overflow on long digit runs
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseByteSequence(c.text), c.bytes) << c.text;
}

TEST(ByteSequence, HelpersOnTokens)
{
    EXPECT_EQ(HexByteToInt("ff"), 255);
    EXPECT_EQ(HexByteToInt("G7"), 7);
    EXPECT_EQ(HexByteToInt(""), 0);
    EXPECT_EQ(DecimalByteToInt("0000000000000000000000000012"), 12);
    EXPECT_EQ(DecimalByteToInt("+-7."), 7);
    // Only the first 255 digits count.
    std::string zeros(254, '0');
    EXPECT_EQ(DecimalByteToInt(zeros.append("7")), 7);
    zeros.insert(0, "0");
    EXPECT_EQ(DecimalByteToInt(zeros), 0);
    EXPECT_EQ(HiNibble(0xA5), 0x0A);
    EXPECT_EQ(LoNibble(0xA5), 0x05);
    EXPECT_EQ(HexPreview({0x0D, 0xA0}), " 0D A0");
    EXPECT_EQ(HexPreview({}), "");
}

TEST(ByteSequence, FixedBufferIsNeverOverrun)
{
    uint8_t buf[8];
    std::fill(std::begin(buf), std::end(buf), 0xEE);

    // Seven bytes and the closing 0 fit exactly.
    EXPECT_EQ(ParseByteSequence("\"ABCDEFG\"", buf, sizeof buf), 7);
    EXPECT_EQ(buf[6], 'G');
    EXPECT_EQ(buf[7], 0);

    // Eight bytes do not: rejected, and the buffer keeps what it had.
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    uint8_t guard[4] = {1, 2, 3, 4};
    EXPECT_EQ(ParseByteSequence("1 2 3 4 5 6 7 8", buf, sizeof buf), -1);
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(guard[0], 1);

    // A stored definition far beyond the dialog limit.
    const std::string longText(5000, 'x');
    uint8_t big[256];
    EXPECT_EQ(ParseByteSequence("\"" + longText + "\"", big, sizeof big), -1);
    EXPECT_EQ(ParseByteSequence("\"" + longText.substr(0, 255) + "\"", big, sizeof big), 255);

    EXPECT_EQ(ParseByteSequence("", buf, 1), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(ParseByteSequence("", buf, 0), -1);
    EXPECT_EQ(ParseByteSequence("1", nullptr, 10), -1);
}
