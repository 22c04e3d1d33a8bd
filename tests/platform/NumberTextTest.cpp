// Number texts with "." whatever the C library's locale says.
#include "platform/NumberText.h"
#include "support/GermanNumbers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vk;

TEST(NumberText, FormatsLikePrintfInCWhateverTheLocale)
{
    // The checks run while de holds the German number locale, where the decimal sign is a comma; a
    // formatter or parser that followed the C library's locale would write or expect "2,5" and
    // fail here.
    test::GermanNumbers de;
    ASSERT_TRUE(de.ok()) << "the locale de_DE.UTF-8 is missing: run scripts/setup.sh";
    // The second argument is the digit count after the point, so 14 gives fourteen digits in the
    // mantissa, and the sign is kept.
    const ScientificParts s = ToScientific(-2.5L, 14);
    EXPECT_EQ(s.mantissa, "-2.50000000000000");
    EXPECT_EQ(s.exponent, 0);
    EXPECT_EQ(ToScientific(1e-300L, 2).mantissa, "1.00");
    EXPECT_EQ(ToScientific(1e-300L, 2).exponent, -300);
    // 1e4000 lies beyond double's range, so this also checks that the long double path keeps the
    // full exponent.
    EXPECT_EQ(ToScientific(1e4000L, 0).mantissa, "1");
    EXPECT_EQ(ToScientific(1e4000L, 0).exponent, 4000);
    EXPECT_EQ(ToScientific(9.99999L, 2).mantissa, "1.00") << "rounding carries into the exponent";
    EXPECT_EQ(ToScientific(9.99999L, 2).exponent, 1);
    EXPECT_EQ(ToFixed(12.5, 1), "12.5");
    // -0.0625 is exact in binary, so its third decimal is a true tie, and rounding to the even
    // digit 2 gives -0.062.
    EXPECT_EQ(ToFixed(-0.0625, 3), "-0.062") << "halves to even, as printf";
    EXPECT_EQ(ToFixed(1e20L, 0), "100000000000000000000");
    // 1e300 with two decimals gives 301 integer digits, the point and two decimals: 304
    // characters.
    EXPECT_EQ(ToFixed(1e300L, 2).size(), 304u) << "long texts are not cut";
    EXPECT_EQ(ToGeneral(0.1L, 15), "0.1");
    EXPECT_EQ(ToGeneral(1234567.0L, 3), "1.23e+06");
    // PadDigits adds leading zeros up to the width but never cuts a longer number, and a width of
    // 0 leaves the digits unchanged.
    EXPECT_EQ(PadDigits(7, 4), "0007");
    EXPECT_EQ(PadDigits(12345, 4), "12345");
    EXPECT_EQ(PadDigits(3, 0), "3");
}

TEST(NumberText, ParsesWithAPointWhateverTheLocale)
{
    test::GermanNumbers de;
    ASSERT_TRUE(de.ok()) << "the locale de_DE.UTF-8 is missing: run scripts/setup.sh";
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"2.5", true, 2.5},     {" -2.5\t", true, -2.5}, {"+1E3", true, 1000}, {".5", true, 0.5},
        {"2,5", false, 0},      {"", false, 0},          {"  ", false, 0},     {"+-1", false, 0},
        {"1e999", false, 0},    {"2.5V", false, 0},      {"--2", false, 0},
    };
    for (const Case& c : cases) {
        // Starting at -99 shows that ParseNumber leaves its output untouched whenever it returns
        // false.
        double v = -99;
        EXPECT_EQ(ParseNumber(c.text, v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -99) << c.text;
    }
    long double w = 0;
    // 1e999 overflows double but fits long double, so the text refused above succeeds here.
    EXPECT_TRUE(ParseNumber("1e999", w)) << "long double reaches further";
    EXPECT_EQ(w, 1e999L);

    // ParseLeadingNumber reads the longest number at the start and counts the characters used,
    // leading blanks included: "  12.75 V" uses 7. Unlike ParseNumber, it keeps overflow as signed
    // infinity and underflow as 0, and it gives 0 with 0 used when no number starts the text.
    struct Lead {
        const char* text;
        double value;
        size_t used;
    } leads[] = {
        {"  12.75 V", 12.75, 7}, {"-2.5", -2.5, 4}, {"x", 0, 0}, {"", 0, 0}, {"3,5", 3, 1},
        {"+7e1x", 70, 4},        {"1e999", INFINITY, 5}, {"-1e99999", -INFINITY, 8}, {"1e-999", 0, 6},
    };
    for (const Lead& l : leads) {
        size_t used = 99;
        EXPECT_EQ(ParseLeadingNumber(l.text, &used), l.value) << l.text;
        EXPECT_EQ(used, l.used) << l.text;
    }
}
