/*
 * Checks the shared text and number helpers: pulling numbers out of free text, general-format
 * output with eight significant digits and a settable decimal separator, duration, time and date
 * texts, colour and file-name helpers, and the lookup of data files. Several tests change
 * process-wide settings (decimal separator, locale formats, program and projects folders) and
 * restore them at the end, because later tests read the same globals.
 */
#include "core/Globals.h"
#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "platform/Paths.h"
#include "support/GermanNumbers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vk;

// TextToNumber takes the first number found in the text. The cases show these rules: $ is hex
// wrapping to signed 32 bit, % is binary stopping at the first other digit, true/false words
// become 5 and 0, a comma works as the decimal point, and too-large exponents clamp to 1E99.
TEST(TextToNumber, Table)
{
    struct Case { const char* text; Extended v; } cases[] = {
        {"$FF", 255}, {"$ff", 255}, {"$FFFFFFFF", -1}, {"$80000000", -2147483648.0L},
        {"$G1", 1}, {"$123456789", 123456789},
        {"%1010", 10}, {"% 1 0", 2}, {"%", 0}, {"%12", 1},
        {"true", 5}, {"x TRUE y", 5}, {"Falsch", 0}, {"FALSE 7", 0},
        {"U = -3,5 V", -3.5L}, {"x-5", -5}, {"-.5", 5}, {".5", 5},
        {"1E5000", 1E99L}, {"", 0}, {"abc", 0},
        {"1.2.3", 12}, {"2e", 2}, {"1.5-3", 15}, {"1.5E3", 1500}, {"12 345", 12345},
        {"Temp: 21.5 C", 21.5L}, {"-2e-3", -0.002L},
    };
    for (auto c : cases)
        EXPECT_EQ(TextToNumber(c.text), c.v) << c.text;
    // TextToValue finds the TRUE word even after a binary prefix, while TextToNumber reads %0 as
    // the number 0.
    EXPECT_EQ(TextToValue("%0 TRUE"), 5.0L);
    EXPECT_EQ(TextToNumber("%0 TRUE"), 0.0L);
}

// Values print with at most eight significant digits; very large or very small magnitudes switch
// to an exponent with four digits, e.g. 123456789 rounds to 1.2345679E0008.
TEST(FloatToText, GeneralFormatWithEightDigits)
{
    SetDecimalSeparator(".");
    struct Case { Extended v; const char* text; } cases[] = {
        {0, "0"}, {1, "1"}, {-2.5L, "-2.5"}, {0.25L, "0.25"}, {1E20L, "1E0020"},
        {0.00001L, "1E-0005"}, {0.0001L, "0.0001"}, {12345678, "12345678"},
        {123456789, "1.2345679E0008"}, {1.0L / 3.0L, "0.33333333"}, {99999999.9L, "1E0008"},
        {-1.5E-7L, "-1.5E-0007"}, {1234.5678901L, "1234.5679"},
    };
    for (auto c : cases)
        EXPECT_EQ(FloatToText(c.v), c.text) << double(c.v);
    SetDecimalSeparator(",");
    EXPECT_EQ(FloatToText(2.5L), "2,5");
    // The separator is set back to '.' so the next test starts from it.
    SetDecimalSeparator(".");
}

// With the C library in a German locale, parsing and formatting must still follow the program's
// own separator, not the locale's decimal comma.
TEST(NumberTexts, GermanDecimalCommaOfTheCLibraryIsIgnored)
{
    test::GermanNumbers de;
    ASSERT_TRUE(de.ok()) << "the locale de_DE.UTF-8 is missing: run scripts/setup.sh";
    SetDecimalSeparator(".");
    EXPECT_EQ(TextToNumber("Temp: 21.5 C"), 21.5L);
    EXPECT_EQ(TextToNumber("U = -3,5 V"), -3.5L);
    EXPECT_EQ(TextToNumber("-2e-3"), -0.002L);
    EXPECT_EQ(TextToNumber("1E5000"), 1E99L);
    EXPECT_EQ(FloatToText(-2.5L), "-2.5");
    EXPECT_EQ(FloatToText(-1.5E-7L), "-1.5E-0007");
    EXPECT_EQ(FloatToText(1234.5678901L), "1234.5679");
    EXPECT_EQ(SecondsToDurationText(1.5), "1.500");
    EXPECT_EQ(SecondsToDurationText(90061.25), "1d 1h 01:01.250");
    EXPECT_EQ(FormatNumber(fmtFixed, 3, 2, 12.125L), " 012.13");
    EXPECT_EQ(FormatNumber(fmtExponent, 3, 0, 1234.0L), " 1.23E+03");
    SetDecimalSeparator(",");
    EXPECT_EQ(FloatToText(-2.5L), "-2,5");
    SetDecimalSeparator("");
}

// Durations leave out leading zero units: 3661 s becomes 1h 01:01, and fractions add milliseconds.
TEST(TimeTexts, DurationsAndTimes)
{
    struct Case { double s; const char* text; } cases[] = {
        {59, "59"}, {65, "1:05"}, {3661, "1h 01:01"}, {86400, "1d 00"}, {1.5, "1.500"},
        {-65, "-1:05"}, {90061.25, "1d 1h 01:01.250"}, {0, "0"},
    };
    for (auto c : cases)
        EXPECT_EQ(SecondsToDurationText(c.s), c.text) << c.s;

    Locale().LongTimeFormat = "HH:mm:ss";
    Locale().ShortDateFormat = "dd.MM.yyyy";
    // 59.9996 s rounds up to a whole minute.
    EXPECT_EQ(SecondsToTimeText(true, 0, 59.9996), "00:01:00");
    // The first argument picks the short fraction (,5) over three digits (,500).
    EXPECT_EQ(SecondsToTimeText(true, 0, 3723.5), "01:02:03,5");
    EXPECT_EQ(SecondsToTimeText(false, 0, 3723.5), "01:02:03,500");
    // A day fraction of 0.5 adds twelve hours before the 60 seconds.
    EXPECT_EQ(SecondsToTimeText(false, 0.5, 60), "12:01:00,000");
    // Negative seconds give an empty text, for times and dates alike.
    EXPECT_EQ(SecondsToTimeText(true, 0, -1), "");
    EXPECT_EQ(SecondsToDateText(2.0, 86400 * 3 + 5), "04.01.1900");
    EXPECT_EQ(SecondsToDateText(0, -1), "");
}

TEST(Helpers, ColoursAndNames)
{
    // Colours are held as 0x00BBGGRR, so ColorToHtml swaps red and blue: 0x00FF8000 becomes
    // #0080FF.
    EXPECT_EQ(ColorToHtml(0x00FF8000), "#0080FF");
    EXPECT_EQ(ColorToHtml(0x80000005), "#ECE9D8");
    EXPECT_EQ(SanitizeFileName("a\"*/:<>?\\|b.txt"), "a_________b.txt");
    EXPECT_EQ(IncludeTrailingBackslash(""), "");
    EXPECT_EQ(IncludeTrailingBackslash("x/"), "x/");
}

// FindDataFile drops any folder from the name and looks first in the program's DATA folder. Next
// it looks in the projects folder, ignoring letter case. A file found nowhere falls back to a path
// in DATA.
TEST(Helpers, FindDataFilePrefersTheDataFolder)
{
    namespace fs = std::filesystem;
    // The process id keeps parallel runs from sharing one folder.
    fs::path root = fs::temp_directory_path() / ("vkdata" + std::to_string(::getpid()));
    fs::create_directories(root / "prog" / "DATA");
    fs::create_directories(root / "proj");
    auto touch = [](const fs::path& p) { std::ofstream(p) << "x"; };
    touch(root / "prog" / "DATA" / "both.txt");
    touch(root / "proj" / "both.txt");
    touch(root / "proj" / "Only.TXT");
    SetProgramFolder((root / "prog").string() + "/");
    Program().ProjectsFolder = (root / "proj").string();

    EXPECT_EQ(FindDataFile("C:\\Messungen\\both.txt"), (root / "prog" / "DATA" / "both.txt").string());
    EXPECT_EQ(FindDataFile("only.txt"), (root / "proj" / "Only.TXT").string());
    EXPECT_EQ(FindDataFile("D:\\nowhere\\new.csv"), (root / "prog" / "DATA").string() + "/new.csv");
    EXPECT_EQ(FindDataFile(""), "");

    // The globals and the temporary tree are reset so later tests see no leftover folders.
    SetProgramFolder("");
    Program().ProjectsFolder.clear();
    fs::remove_all(root);
}
