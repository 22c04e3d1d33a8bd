/*
 * Tests the tagged binary format that TWriter writes to a TStream and TReader reads back, with
 * multi-byte fields little-endian. Every value starts with a type byte: 2, 3 and 4 for 8-, 16- and
 * 32-bit integers, 5 for an 80-bit float, 6 and 12 for strings with a 1- or 4-byte length, and 8
 * and 9 for false and true. Also covered are errors on bad input, the six-byte Real48 conversion,
 * saving to a file and the untagged raw fields.
 */
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace vk;

namespace {

// Runs the given writes against a fresh in-memory stream and returns its bytes.
std::vector<uint8_t> bytesOf(const std::function<void(TWriter&)>& write)
{
    TStream s;
    TWriter w(s);
    write(w);
    return s.bytes();
}

using Bytes = std::vector<uint8_t>;

} // namespace

TEST(Filer, IntegersTakeTheSmallestForm)
{
    // The smallest signed width is chosen. 127 and -128 fit one byte, 128 and -129 need two, and
    // 32768 needs four.
    struct Case { int32_t v; Bytes b; } cases[] = {
        {0, {2, 0x00}},
        {127, {2, 0x7F}},
        {-128, {2, 0x80}},
        {128, {3, 0x80, 0x00}},
        {-129, {3, 0x7F, 0xFF}},
        {300, {3, 0x2C, 0x01}},
        {32767, {3, 0xFF, 0x7F}},
        {32768, {4, 0x00, 0x80, 0x00, 0x00}},
        {-32769, {4, 0xFF, 0x7F, 0xFF, 0xFF}},
        {-1, {2, 0xFF}},
    };
    for (const auto& c : cases) {
        Bytes got = bytesOf([&](TWriter& w) { w.WriteInteger(c.v); });
        EXPECT_EQ(got, c.b) << c.v;
        TStream s(got, false);
        TReader r(s);
        EXPECT_EQ(r.ReadInteger(), c.v);
        // The reader must consume exactly the bytes that were written.
        EXPECT_EQ(s.remaining(), 0u);
    }
}

TEST(Filer, BooleansAndFloats)
{
    EXPECT_EQ(bytesOf([](TWriter& w) { w.WriteBoolean(false); w.WriteBoolean(true); }), (Bytes{8, 9}));
    // The 80-bit value is eight mantissa bytes followed by sign and exponent. 0.5 has mantissa
    // 0x8000000000000000 and exponent 0x3FFE.
    EXPECT_EQ(bytesOf([](TWriter& w) { w.WriteFloat(0.5L); }),
              (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}));
    EXPECT_EQ(bytesOf([](TWriter& w) { w.WriteFloat(5.0L); }),
              (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40}));
    TStream s(Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40, 2, 7}, false);
    TReader r(s);
    EXPECT_EQ(r.ReadFloat(), 5.0L);
    EXPECT_EQ(r.ReadFloat(), 7.0L);   // an integer stands for its value
}

TEST(Filer, StringsAtTheLengthBoundary)
{
    std::string s255(255, 'x'), s256(256, 'y');
    // 255 characters still fit the one-byte length after tag 6, giving 2 + 255 = 257 bytes. 256
    // characters switch to tag 12 with the four-byte length 00 01 00 00, giving 5 + 256 = 261
    // bytes.
    Bytes a = bytesOf([&](TWriter& w) { w.WriteString(s255); });
    ASSERT_EQ(a.size(), 257u);
    EXPECT_EQ(a[0], 6);
    EXPECT_EQ(a[1], 255);
    Bytes b = bytesOf([&](TWriter& w) { w.WriteString(s256); });
    ASSERT_EQ(b.size(), 261u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{12, 0x00, 0x01, 0, 0}));
    TStream sa(a, false), sb(b, false);
    TReader ra(sa), rb(sb);
    EXPECT_EQ(ra.ReadString(), s255);
    EXPECT_EQ(rb.ReadString(), s256);
    EXPECT_EQ(bytesOf([](TWriter& w) { w.WriteString(""); }), (Bytes{6, 0}));
}

TEST(Filer, TextsAreWindows1252InTheStream)
{
    Bytes b = bytesOf([](TWriter& w) { w.WriteString("Größe €"); });
    // The length byte counts Windows-1252 bytes, which is seven, though the same text takes eleven
    // bytes in UTF-8.
    EXPECT_EQ(b, (Bytes{6, 7, 'G', 'r', 0xF6, 0xDF, 'e', ' ', 0x80}));
    TStream s(b, false);
    TReader r(s);
    EXPECT_EQ(r.ReadString(), "Größe €");
    EXPECT_EQ(Utf8ToCp1252("日本"), "??");
}

TEST(Filer, BadInputNamesTheOffsetAndLeavesThePosition)
{
    struct Case { Bytes b; const char* op; } cases[] = {
        {{3, 0x01}, "int"},                // truncated 16-bit integer
        {{6, 0x01}, "int"},                // wrong tag for an integer
        {{}, "bool"},                      // empty stream
        {{6, 10, 'a', 'b'}, "str"},        // length beyond the stream
        {{12, 0xFF, 0xFF, 0xFF, 0x7F}, "str"},
        {{5, 0, 0, 0}, "float"},
        {{2, 1}, "bool"},
    };
    for (const auto& c : cases) {
        // A valid true (byte 9) comes first, so each bad value starts at offset 1. The checks show
        // that the error reports that offset and the context name, and that the stream is put back
        // where the value began.
        TStream s(Bytes{9}, false);
        s.bytes().insert(s.bytes().end(), c.b.begin(), c.b.end());
        TReader r(s);
        r.setContext("TBTAnd");
        EXPECT_TRUE(r.ReadBoolean());
        std::string op = c.op;
        try {
            if (op == "int") r.ReadInteger();
            else if (op == "bool") r.ReadBoolean();
            else if (op == "str") r.ReadString();
            else r.ReadFloat();
            ADD_FAILURE() << "no error for " << op;
        } catch (const StreamError& e) {
            EXPECT_EQ(e.offset(), 1u);
            EXPECT_EQ(e.className(), "TBTAnd");
            EXPECT_NE(std::string(e.what()).find("offset 1"), std::string::npos) << e.what();
            EXPECT_EQ(s.position(), 1u);
        }
    }
}

TEST(Filer, Real48RoundTrip)
{
    // 1.0 is exponent 0x81 with an empty mantissa.
    uint8_t one[6];
    DoubleToReal48(1.0, one);
    EXPECT_EQ(Bytes(one, one + 6), (Bytes{0x81, 0, 0, 0, 0, 0}));
    for (double v : {0.0, 1.0, -2.5, 0.001, 1800.0, 123456.789, -1e-10}) {
        uint8_t b[6];
        DoubleToReal48(v, b);
        // Real48 keeps fewer mantissa bits than a double, so the check allows a relative error.
        // Zero gets no tolerance and must come back exact.
        EXPECT_NEAR(Real48ToDouble(b), v, std::fabs(v) * 1e-11) << v;
    }
}

TEST(Filer, FileSaveReplacesAtomically)
{
    auto dir = std::filesystem::temp_directory_path() / ("vkfiler" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "a.prj").string();
    TStream s(true);
    TWriter w(s);
    w.WriteInteger(1234);
    s.saveToFile(path);
    TStream back = TStream::fromFile(path);
    EXPECT_TRUE(back.isFileStream());
    EXPECT_EQ(back.bytes(), s.bytes());
    // No temporary file is left beside the target after the save.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
    std::filesystem::remove_all(dir);
    // Once the folder is gone, loading fails with an exception.
    EXPECT_THROW(TStream::fromFile(path), std::runtime_error);
}

TEST(Filer, UntaggedFieldsAreLittleEndianAndReadBack)
{
    TStream s;
    TWriter w(s);
    WriteRaw8(w, 0xAB);
    WriteRaw16(w, -2);            // only the low 16 bits
    WriteRaw32(w, 0x12345678u);
    WriteTextBlock(w, "Grüße", 6);
    WriteReal48(w, 0.5);
    WriteRawExtended(w, -1.5L);
    const Bytes all = s.bytes();
    // First come 1 + 2 + 4 bytes of integers. Then the text block follows: a length byte 5, the
    // five Windows-1252 bytes, and a zero that fills it to 6.
    const Bytes head(all.begin(), all.begin() + 14);
    EXPECT_EQ(head, (Bytes{0xAB, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 5, 'G', 'r', 0xFC, 0xDF, 'e', 0}));
    EXPECT_EQ(all.size(), 1u + 2 + 4 + 7 + 6 + 10);

    // Writing left the position at the end, so it goes back to 0 before reading.
    s.seek(0);
    TReader r(s);
    EXPECT_EQ(ReadRaw8(r), 0xAB);
    EXPECT_EQ(ReadRaw16(r), -2);
    EXPECT_EQ(ReadRaw32(r), 0x12345678u);
    EXPECT_EQ(ReadTextBlock(r, 6), "Grüße");
    EXPECT_EQ(ReadReal48(r), 0.5);
    EXPECT_EQ(ReadRawExtended(r), -1.5L);
    // A cut field is a stream error, not a value made of what was left.
    EXPECT_THROW(ReadRaw16(r), StreamError);
}
