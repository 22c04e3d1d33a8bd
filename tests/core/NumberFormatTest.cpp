/*
 * Tests number formatting: FormatNumber for each kind chosen by flag bits, which kind wins when
 * several bits are set, marks for values that cannot be shown and bounded output for absurd digit
 * counts, the decimal separator setting, TFormat's plus sign, prefix and suffix, its stream
 * record, kind names and binary text conversion. The fixture fixes the separator to "," before
 * each test, then resets it to empty, which selects the locale's separator, and restores German as
 * UI language. FormatCase rows hold flags, digit and decimal counts, the value and the expected
 * text.
 */
#include "core/NumberFormat.h"

#include "core/Translation.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vk;

namespace {

// Number texts use the user's separator; these tests fix it to ",", which
// also shows where the separator lands.
class NumberFormatTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator(","); }
    void TearDown() override
    {
        SetDecimalSeparator("");
        SetUiLanguage(LangGerman);
    }
};

struct FormatCase {
    uint8_t flags;
    int digits, decimals;
    long double x;
    const char* text;
};

} // namespace

TEST_F(NumberFormatTest, FormatsEveryKind)
{
    // Fixed output has one sign column, a space or minus, then digits integer places zero-padded,
    // the separator and decimals; a value too wide fills everything after the sign with '>', so
    // 123 with 2 digits gives " >>" and 9999.996 with 4 digits and 2 decimals rounds to 10000.00
    // and gives " >>>>>>>".
    const FormatCase cases[] = {
        // fixed point
        {fmtFixed, 4, 2, -12.5L, "-0012,50"},
        {fmtFixed, 4, 2, 12.5L, " 0012,50"},
        {fmtFixed | fmtNoLeadingZeros, 4, 2, -12.5L, "  -12,50"},
        {fmtFixed | fmtNoLeadingZeros, 4, 2, 12.5L, "   12,50"},
        {fmtFixed, 2, 0, 123, " >>"},
        {fmtFixed, 2, 0, -123, "->>"},
        {fmtFixed, 2, 0, 0, " 00"},
        {fmtFixed, 2, 0, 99, " 99"},
        {fmtFixed, 2, 0, -99, "-99"},
        {fmtFixed, 4, 2, 9999.994L, " 9999,99"},
        {fmtFixed, 4, 2, 9999.996L, " >>>>>>>"}, // rounds to five digits
        {fmtFixed, 4, 2, -9999.996L, "->>>>>>>"},
        {fmtFixed, 1, 2, 0.125L, " 0,13"},        // halves round away from zero
        {fmtFixed, 1, 2, -0.001L, " 0,00"},       // no sign on a shown zero
        {fmtFixed, 1, 0, 2.5L, " 3"},
        {fmtFixed, 3, 1, 1e300L, " >>>>>"},
        {fmtFixed, 3, 1, -1e300L, "->>>>>"},
        {fmtFixed, 3, 1, 999.96L, " >>>>>"}, // all nines carry into a new digit
        // floating point
        {fmtFloat, 4, 0, 123.456L, " 123,4"}, // cut, not rounded again
        {fmtFloat, 4, 0, 1234, " 1234 "},
        {fmtFloat, 4, 0, 12345, " >>>>>"},
        {fmtFloat, 4, 0, -12345, "->>>>>"},
        {fmtFloat, 4, 0, -123.456L, "-123,4"},
        {fmtFloat, 4, 0, 0.5L, " 0,500"},
        {fmtFloat, 3, 0, 2e12L, " >>>>"},
        {fmtFloat, 4, 0, 9999.99996L, " >>>>>"}, // rounds up to 10000
        // exponent
        {fmtExponent, 3, 0, 1234, " 1,23E+03"},
        {fmtExponent, 3, 0, -0.0001234L, "-1,23E-04"},
        {fmtExponent, 4, 0, 0, " 0,000E+00"},
        {fmtExponent, 2, 0, 1e200L, " 1,0E+200"},
        // hexadecimal
        {fmtHex, 4, 0, 255, "00FF"},
        {fmtHex, 4, 0, 70000, ">>>>"},
        {fmtHex, 4, 0, -1, ">>>>"},
        {fmtHex, 2, 0, 2.5L, "02"}, // a half to the even neighbour
        {fmtHex, 2, 0, 3.5L, "04"},
        {fmtHex, 8, 0, 4294967295.0L, "FFFFFFFF"},
        {fmtHex, 8, 0, 4294967296.0L, ">>>>>>>>"},
        // binary
        {fmtBinary, 4, 0, 5, "0101"},
        {fmtBinary, 4, 0, 16, ">>>>"},
        {fmtBinary, 4, 0, 15.4L, "1111"},
        {fmtBinary, 4, 0, -1, ">>>>"},
        {fmtBinary, 32, 0, 4294967295.0L, "11111111111111111111111111111111"},
        // unformatted: the general format, 15 significant digits
        {fmtUnformatted, 3, 2, 12.5L, "12,5"},
        {fmtUnformatted, 3, 2, -0.1L, "-0,1"},
        {fmtUnformatted, 3, 2, 1.0L / 3.0L, "0,333333333333333"},
        {fmtUnformatted, 3, 2, 1e20L, "1E20"},
        {fmtUnformatted, 3, 2, 0.00001L, "1E-5"},
        {fmtUnformatted, 3, 2, 0.0001L, "0,0001"},
        {fmtUnformatted, 3, 2, 0, "0"},
        // no kind bit
        {0, 3, 2, 12.5L, ""},
    };
    // Float keeps digits significant digits cut rather than rounded again; hex and binary have no
    // sign column, round halves to the even neighbour and overflow to '>' on negatives;
    // unformatted uses the general format with 15 significant digits and switches to an exponent
    // at 1E20 and 1E-5; no kind bit gives an empty text.
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatNumber(c.flags, c.digits, c.decimals, c.x), c.text)
            << "flags " << int(c.flags) << " digits " << c.digits << " decimals " << c.decimals
            << " x " << double(c.x);
}

TEST_F(NumberFormatTest, KindOrderDecidesWhenSeveralBitsAreSet)
{
    // Unformatted wins over exponent, exponent over fixed, fixed over hex, and hex over binary.
    EXPECT_EQ(FormatNumber(fmtFixed | fmtHex, 2, 0, 10), " 10");
    EXPECT_EQ(FormatNumber(fmtExponent | fmtFixed, 2, 0, 10), " 1,0E+01");
    EXPECT_EQ(FormatNumber(fmtUnformatted | fmtExponent, 2, 0, 10), "10");
    EXPECT_EQ(FormatNumber(fmtHex | fmtBinary, 4, 0, 10), "000A");
}

TEST_F(NumberFormatTest, ValuesThatCannotBeShownGiveMarks)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    EXPECT_EQ(FormatNumber(fmtFixed, 2, 1, inf), " >>>>");
    EXPECT_EQ(FormatNumber(fmtFixed, 2, 1, -inf), "->>>>");
    EXPECT_EQ(FormatNumber(fmtFixed, 2, 1, nan), " >>>>");
    EXPECT_EQ(FormatNumber(fmtFloat, 3, 0, nan), " >>>>");
    EXPECT_EQ(FormatNumber(fmtHex, 3, 0, nan), ">>>");
    EXPECT_EQ(FormatNumber(fmtBinary, 3, 0, inf), ">>>");
    // Unformatted writes -INF as text; the other kinds give '>' marks, with a sign column only for
    // fixed and float, and NaN shows like a positive overflow.
    EXPECT_EQ(FormatNumber(fmtUnformatted, 3, 0, -inf), "-INF");
    // Digit counts from a damaged file stay bounded.
    EXPECT_LE(FormatNumber(fmtFixed, 2000000000, 2000000000, 1).size(), 200u);
    // A negative digit count gives an empty text.
    EXPECT_EQ(FormatNumber(fmtHex, -5, 0, 1), "");
}

TEST_F(NumberFormatTest, SeparatorComesFromTheSetting)
{
    // LocalizeDecimalPoint turns both ',' and '.' into the current separator.
    SetDecimalSeparator(".");
    EXPECT_EQ(FormatNumber(fmtFixed, 4, 2, 12.5L), " 0012.50");
    EXPECT_EQ(FormatNumber(fmtUnformatted, 0, 0, 2.25L), "2.25");
    EXPECT_EQ(LocalizeDecimalPoint("1,5.2"), "1.5.2");
    SetDecimalSeparator(",");
    EXPECT_EQ(LocalizeDecimalPoint("1,5.2"), "1,5,2");
    SetDecimalSeparator("");
    EXPECT_FALSE(DecimalSeparator().empty()); // back to the locale's
}

TEST_F(NumberFormatTest, FormatValueAddsPlusSignPrefixAndSuffix)
{
    TFormat f;
    f.Flags = fmtFixed;
    f.Digits = 4;
    f.Decimals = 2;
    f.PlusSign = true;
    f.Prefix = "U=";
    f.Suffix = " V";
    // PlusSign puts '+' in the sign column; with fmtNoLeadingZeros the sign moves next to the
    // first digit, so 12.5 gives "  +12,50".
    EXPECT_EQ(f.FormatValue(12.5), "U=+0012,50 V");
    EXPECT_EQ(f.FormatValue(-12.5), "U=-0012,50 V");
    f.Flags = fmtFixed | fmtNoLeadingZeros;
    EXPECT_EQ(f.FormatValue(12.5), "U=  +12,50 V");
    EXPECT_EQ(f.FormatValue(-12.5), "U=  -12,50 V");
    f.Flags = fmtExponent;
    f.Digits = 3;
    EXPECT_EQ(f.FormatValue(1234), "U=+1,23E+03 V");
    f.Flags = fmtHex; // no plus sign outside fixed, float and exponent
    EXPECT_EQ(f.FormatValue(255), "U=0FF V");

    f.Flags = fmtFloat;
    // FormatText puts '+' in place of the leading space when PlusSign is set and keeps a minus as
    // it is.
    EXPECT_EQ(f.FormatText(" 12"), "U=+12 V");
    EXPECT_EQ(f.FormatText("-12"), "U=-12 V");
    f.PlusSign = false;
    EXPECT_EQ(f.FormatText(" 12"), "U= 12 V");
}

TEST_F(NumberFormatTest, RecordBytesAndRoundTrip)
{
    TFormat def;
    {
        TStream s;
        TWriter w(s);
        // The default record is compared byte for byte, so changes to field order or encoding fail
        // here.
        def.SaveToStream(w);
        EXPECT_EQ(s.bytes(), (std::vector<uint8_t>{0x02, 0x01, 0x02, 0x03, 0x02, 0x02, 0x08, 0x08, 0x09,
                                                   0x08, 0x08, 0x08, 0x08, 0x08, 0x06, 0x00, 0x06, 0x00}));
    }
    TFormat f;
    f.Flags = fmtFixed | fmtNoLeadingZeros;
    // Out-of-range counts such as 300 and -1 are written and read back unchanged.
    f.Digits = 300;
    f.Decimals = -1;
    f.PlusSign = true;
    f.Prefix = "Temp. ";
    f.Suffix = " °C";
    TStream s;
    TWriter w(s);
    f.SaveToStream(w);
    s.seek(0);
    TReader r(s);
    TFormat back;
    back.LoadFromStream(r);
    EXPECT_EQ(back.Flags, f.Flags);
    EXPECT_EQ(back.Digits, 300);
    EXPECT_EQ(back.Decimals, -1);
    EXPECT_TRUE(back.PlusSign);
    EXPECT_EQ(back.Prefix, "Temp. ");
    EXPECT_EQ(back.Suffix, " °C");
    EXPECT_EQ(s.remaining(), 0u);

    // The version integer is read whatever it holds.
    s.bytes()[1] = 7;
    s.seek(0);
    TFormat v7;
    v7.LoadFromStream(r);
    EXPECT_EQ(v7.Digits, 300);

    // A cut record throws and leaves the format as it was.
    TStream cut(std::vector<uint8_t>(s.bytes().begin(), s.bytes().begin() + 10), false);
    TReader rc(cut);
    TFormat keep;
    EXPECT_THROW(keep.LoadFromStream(rc), StreamError);
    EXPECT_EQ(keep.Flags, fmtFloat);
    EXPECT_EQ(keep.Digits, 3);
}

TEST_F(NumberFormatTest, KindNamesAndBinaryTexts)
{
    // The German name goes through Translate, and fmtNoLeadingZeros adds no name of its own, so
    // alone it gives an empty text.
    EXPECT_EQ(FormatKindName(fmtFloat | fmtNoLeadingZeros), Translate("Fliesskomma"));
    SetUiLanguage(LangEnglish);
    EXPECT_EQ(FormatKindName(fmtFixed), "Fixed");
    EXPECT_EQ(FormatKindName(fmtUnformatted), "Unformated/$String");
    SetUiLanguage(LangFrench);
    EXPECT_EQ(FormatKindName(fmtHex), "Hexadécimaux");
    EXPECT_EQ(FormatKindName(fmtFloat | fmtExponent), "Exponentiel"); // a later match wins
    EXPECT_EQ(FormatKindName(fmtNoLeadingZeros), "");

    // IntToBinText writes '%' and then exactly that many low bits, so 0 bits give "%" alone.
    EXPECT_EQ(IntToBinText(5, 4), "%0101");
    EXPECT_EQ(IntToBinText(0x80000001u, 32), "%10000000000000000000000000000001");
    EXPECT_EQ(IntToBinText(5, 0), "%");
    EXPECT_EQ(BinTextToInt("%0101"), 5u);
    // Spaces are skipped and a '2' is not taken as a digit, so "%12" gives 1; an empty text or one
    // with no digits gives 0.
    EXPECT_EQ(BinTextToInt("%1 0 1"), 5u);
    EXPECT_EQ(BinTextToInt("%12"), 1u);
    EXPECT_EQ(BinTextToInt("%"), 0u);
    EXPECT_EQ(BinTextToInt(""), 0u);
    EXPECT_EQ(BinTextToInt(IntToBinText(0xDEADBEEF, 32)), 0xDEADBEEFu);
}
