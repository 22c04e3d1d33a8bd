// LCD screens and inserts without hardware: the rendering of every insert
// kind (overflow marks included), the preview samples, placing inserts on the
// four lines, the display types and the stored records.
#include "hardware/ports/LCD_Screens.h"
#include "platform/Clock.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

using namespace vk;

namespace {

// A not-a-number Extended, for the cases where the value cannot be turned into digits at all.
const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

// A run of n bytes 0xFF, the filled cell the BAR cases and the BAR sample expect.
std::string Blocks(int n) { return std::string(size_t(n), '\xFF'); }

// Fixed, zero-padded time (hh:mm:ss) and date (dd.mm.yyyy) formatters make TIME and DATE results
// exact; the clock stays null unless a test passes one.
TLcdEnvironment Env(const char* separator = ".", const IClock* clock = nullptr)
{
    TLcdEnvironment env;
    env.DecimalSeparator = separator;
    env.TimeText = [](const DateTimeParts& t, std::string& out) {
        // Sixteen bytes hold the eight characters and the terminator; snprintf cuts rather than
        // overruns if a field is wider.
        char b[16];
        std::snprintf(b, sizeof b, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        out = b;
    };
    env.DateText = [](const DateTimeParts& t, std::string& out) {
        char b[16];
        std::snprintf(b, sizeof b, "%02d.%02d.%04d", t.day, t.month, t.year);
        out = b;
    };
    env.Clock = clock;
    return env;
}

// Defaults of a test insert: five digits, sign place shown, no leading zeros, right-aligned, two
// decimals and HIGH/LOW texts; designated initializers change single fields.
struct Fmt {
    int digits = 5;
    bool sign = true;
    bool zeros = false;
    bool right = true;
    int decimals = 2;
    const char* high = "HIGH";
    const char* low = "LOW";
};

// An insert of a kind reading value (and text) as it would in a run.
struct Live {
    // Each format field is copied into the insert, and ValueRef and TextRef point at this object's
    // own Value and Text, so the insert reads them as it would a running source.
    explicit Live(uint8_t kind, Fmt f = {}, Extended value = 0, std::string text = {})
        : Value(value), Text(std::move(text))
    {
        Ins.Kind = kind;
        Ins.Digits = f.digits;
        Ins.ShowSign = f.sign;
        Ins.LeadingZeros = f.zeros;
        Ins.RightAlign = f.right;
        Ins.Decimals = f.decimals;
        Ins.HighText = f.high;
        Ins.LowText = f.low;
        // These pointers refer to members of this object, so the Live must outlive every render of
        // its insert.
        Ins.ValueRef = &Value;
        Ins.TextRef = &Text;
    }
    std::string Render(const TLcdEnvironment& env) { return Ins.Render(env); }
    Extended Value;
    std::string Text;
    TInsert Ins;
};

} // namespace

// Each case builds a fresh Live from its kind, format, value and text, renders it with '.' as
// separator and compares the whole string; the case name tags a failure.
TEST(LcdInsert, RendersEachKindWithItsOverflowMarks)
{
    // No sign place and left-aligned, so the result holds only the digits.
    const Fmt bare{.sign = false, .right = false};
    struct Case {
        const char* what;
        uint8_t kind;
        Fmt fmt;
        Extended value;
        std::string text;
        std::string expected;
    } const cases[] = {
        {"INT too wide", lkInt, {.digits = 3, .sign = false, .right = false}, 1234, "", ">>>"},
        {"INT too wide, signed", lkInt, {.digits = 3, .right = false}, -1234, "", "->>>"},
        {"INT without sign", lkInt, {.digits = 3, .sign = false}, -7, "", "  0"},
        {"INT zeros, sign, right", lkInt, {.digits = 4, .zeros = true}, 42, "", " 0042"},
        {"INT zeros, negative", lkInt, {.digits = 4, .zeros = true}, -42, "", "-0042"},
        {"INT half to even down", lkInt, bare, 2.5L, "", "2"},
        {"INT half to even up", lkInt, bare, 3.5L, "", "4"},
        {"INT 32-bit limit", lkInt, {.digits = 10, .right = false}, 2147483647.0L, "", " 2147483647"},
        {"INT 32-bit lowest", lkInt, {.digits = 10, .right = false}, -2147483648.0L, "", "-2147483648"},
        // Beyond 32 bits (1E99 is what malformed number text reads as) and
        // not a number: the overflow mark.
        {"INT 1E99", lkInt, {}, 1e99L, "", " >>>>>"},
        {"INT -1E99", lkInt, {}, -1e99L, "", "->>>>>"},
        {"INT 2^31", lkInt, {.digits = 10}, 2147483648.0L, "", " >>>>>>>>>>"},
        {"INT NaN", lkInt, {}, kNaN, "", " >>>>>"},
        {"INT -1E99 without sign", lkInt, bare, -1e99L, "", "0"},
        {"FIXED", lkFixed, {}, 3.14159L, "", "     3.14"},
        {"FIXED zeros", lkFixed, {.digits = 3, .zeros = true, .right = false, .decimals = 1}, 2.25L, "", "002.3"},
        {"FIXED without sign", lkFixed, {.digits = 3, .sign = false, .right = false, .decimals = 1}, -2.5L, "", "2.5"},
        {"FIXED too wide", lkFixed, {.digits = 2, .right = false, .decimals = 1}, 123.0L, "", ">>>>"},
        {"FLOAT", lkFloat, {.digits = 4, .right = false}, 3.14159L, "", "3.141"},
        // right-aligned: the digits, the point and the sign's place
        {"FLOAT right", lkFloat, {.digits = 4}, 3.14159L, "", " 3.141"},
        {"FLOAT right, negative", lkFloat, {.digits = 4}, -3.14159L, "", "-3.141"},
        {"EXP", lkExp, {.digits = 3}, 12345.0L, "", " 1.23E+04"},
        {"EXP negative without sign", lkExp, {.digits = 3, .sign = false, .right = false}, -12345.0L, "", "1.23E+04"},
        {"HEX", lkHex, {.digits = 2}, 255, "", "FF"},
        {"HEX too wide", lkHex, {.digits = 2}, 256, "", ">>"},
        {"HEX negative too wide", lkHex, {.digits = 2}, -1, "", ">>"},
        {"HEX negative, eight digits", lkHex, {.digits = 8}, -1, "", "FFFFFFFF"},
        {"HEX highest 32-bit", lkHex, {.digits = 8}, 4294967295.0L, "", "FFFFFFFF"},
        {"HEX leading zeros", lkHex, {.digits = 4}, 10, "", "000A"},
        {"HEX 1E99", lkHex, {.digits = 8}, 1e99L, "", ">>>>>>>>"},
        {"HEX NaN", lkHex, {.digits = 2}, kNaN, "", ">>"},
        {"BOOL exactly 2.5", lkBool, {}, 2.5L, "", "LOW"},
        {"BOOL above", lkBool, {}, 2.51L, "", "HIGH"},
        {"BIN", lkBin, {.digits = 4, .high = "", .low = ""}, 5, "", "0101"},
        {"BIN too big", lkBin, {.digits = 4, .high = "", .low = ""}, 16, "", ">>>>"},
        {"BIN negative", lkBin, {.digits = 4, .high = "", .low = ""}, -1, "", ">>>>"},
        {"BIN 1E99", lkBin, {.digits = 4, .high = "", .low = ""}, 1e99L, "", ">>>>"},
        {"BIN own characters", lkBin, {.digits = 4, .high = "Xy", .low = "\u00B7"}, 5, "", "\xB7X\xB7X"},
        {"BAR 4.5 to even", lkBar, {.digits = 10}, 45, "", "      " + Blocks(4)},
        {"BAR 5.5 to even", lkBar, {.digits = 10, .right = false}, 55, "", Blocks(6)},
        {"BAR full", lkBar, {.digits = 10}, 100, "", Blocks(10)},
        {"BAR above 100", lkBar, {.digits = 10}, 100.1L, "", ">>>>>>>>>>"},
        {"BAR below 0", lkBar, {.digits = 10}, -0.1L, "", ">>>>>>>>>>"},
        {"BAR NaN", lkBar, {.digits = 10}, kNaN, "", ">>>>>>>>>>"},
        {"STRING cut", lkString, {.digits = 4}, 0, "ABCDEFG", "ABCD"},
        {"STRING right", lkString, {.digits = 4}, 0, "AB", "  AB"},
        {"STRING left", lkString, {.digits = 4, .right = false}, 0, "AB", "AB"},
        // Windows-1252 characters go out as their bytes, others as "?".
        {"STRING code page", lkString, {.digits = 4, .right = false}, 0, "\u00C4\u20AC\u2603", "\xC4\x80?"},
    };
    // No clock is set, which no case needs, since none is TIME or DATE.
    const TLcdEnvironment env = Env();
    for (const Case& c : cases) {
        // A new Live per case, so nothing a render writes into an insert, such as BIN's filled
        // texts, reaches the next case.
        Live l(c.kind, c.fmt, c.value, c.text);
        EXPECT_EQ(l.Render(env), c.expected) << c.what;
    }
}

// With empty HIGH and LOW texts, a BIN render writes "1" and "0" into the insert's own fields, a
// change that lasts beyond the render.
TEST(LcdInsert, BinFillsEmptyTextsInTheInsert)
{
    Live l(lkBin, {.digits = 2, .high = "", .low = ""}, 1);
    // The rendered text is not checked, only what the render left in the insert.
    l.Render(Env());
    EXPECT_EQ(l.Ins.HighText, "1");
    EXPECT_EQ(l.Ins.LowText, "0");
}

// The separator is taken from the environment at each render: the same inserts give ',' or '.'
// according to the environment passed.
TEST(LcdInsert, NumbersUseTheEnvironmentsSeparator)
{
    Live fixed(lkFixed, {.right = false}, 3.14159L);
    Live exp(lkExp, {.digits = 3, .right = false}, 12345.0L);
    EXPECT_EQ(fixed.Render(Env(",")), "3,14");
    EXPECT_EQ(exp.Render(Env(",")), "1,23E+04");
    // Going back to '.' after a render with ',' shows that nothing of the earlier render stays in
    // the insert.
    EXPECT_EQ(fixed.Render(Env(".")), "3.14");
}

// A default insert with Text renders that text as single bytes, "ü" and "ß" becoming 0xFC and
// 0xDF; TIME and DATE take the fake clock's time through the environment's formatters.
TEST(LcdInsert, TextTimeAndDateFromTheEnvironment)
{
    FakeClock clock;
    // A fixed time, so the formatted texts can be compared exactly.
    clock.SetNow(EncodeDateTime(2026, 12, 14, 5, 6, 7));
    const TLcdEnvironment env = Env(".", &clock);
    TInsert text;
    text.Text = "Gr\u00FC\u00DFe";
    // The literal is split after \xDF so that the "e" is not read as a further hex digit of that
    // escape.
    EXPECT_EQ(text.Render(env), "Gr\xFC\xDF" "e");
    TInsert time;
    time.Kind = lkTime;
    EXPECT_EQ(time.Render(env), "05:06:07");
    TInsert date;
    date.Kind = lkDate;
    EXPECT_EQ(date.Render(env), "14.12.2026");
}

// With no ValueRef or TextRef the insert shows the widest value its format allows: five digits
// with a sign give -99999, three digits with one decimal -999.9, and five hex digits 1869F.
TEST(LcdInsert, UnsetSourcesShowTheWidestSampleOfTheFormat)
{
    struct Case {
        uint8_t kind;
        Fmt fmt;
        std::string expected;
    } const cases[] = {
        {lkInt, {}, "-99999"},
        {lkInt, {.sign = false}, "99999"},
        {lkFixed, {.digits = 3, .decimals = 1}, "-999.9"},
        {lkFloat, {.digits = 4}, "-999.9"},
        {lkExp, {.digits = 5}, "-1.2346E+12"},
        {lkHex, {.digits = 5}, "1869F"},
        {lkBool, {}, "LOW"},
        {lkBar, {.digits = 3}, Blocks(3)},
        // "$" and the letters A B B C C ..., cut to the width.
        {lkString, {.digits = 5}, "$ABBC"},
    };
    for (const Case& c : cases) {
        // A default insert has no sources set, which chooses the sample rendering; only kind,
        // digits, sign and decimals are taken from the case.
        TInsert ins;
        ins.Kind = c.kind;
        ins.Digits = c.fmt.digits;
        ins.ShowSign = c.fmt.sign;
        ins.Decimals = c.fmt.decimals;
        // LcdInsertKindName labels a failing case by its kind.
        EXPECT_EQ(ins.Render(Env()), c.expected) << LcdInsertKindName(c.kind);
    }
}

// The program-list form: TEXT with the quoted text, other kinds with the channel as IN<n>, and
// TIME and DATE without a channel.
TEST(LcdInsert, DescribesItselfForTheProgramList)
{
    TInsert ins;
    ins.Text = "Hallo";
    EXPECT_EQ(ins.Describe(), "TEXT(\"Hallo\")");
    ins.Channel = 3;
    // One entry per kind in kind order, so the loop can index it by the kind number.
    const char* expected[] = {"TEXT(\"Hallo\")", "INT(IN3)", "FIXED(IN3)", "FLOAT(IN3)", "EXP(IN3)", "HEX(IN3)",
                              "BOOL(IN3)",      "BIN(IN3)", "%BAR(IN3)",  "TIME",       "DATE",     "$STRING"};
    for (int k = 0; k < kLcdInsertKindCount; ++k) {
        ins.Kind = uint8_t(k);
        EXPECT_EQ(ins.Describe(), expected[k]);
    }
    ins.Kind = 12;
    EXPECT_EQ(ins.Describe(), "???");
    EXPECT_EQ(ins.Render(Env()), "");
}

// Each line is 50 characters; rows 1..4 fill Lines[0..3], columns count from 1 and text past
// column 50 is cut.
TEST(LcdScreen, PlacesInsertsOnTheLinesAndClipsAtColumn50)
{
    TLCDScreen screen;
    // A new screen starts with one insert, which the test places at row 1, column 48.
    ASSERT_EQ(screen.Inserts.size(), 1u);
    screen.Inserts[0]->Text = "ABCDE";
    // Columns 48, 49 and 50 are all that is left, so "ABCDE" ends the line as "ABC".
    screen.Inserts[0]->Column = 48;
    auto add = [&](int row, int column, const char* text) {
        auto i = std::make_unique<TInsert>();
        i->Row = row;
        i->Column = column;
        i->Text = text;
        screen.Inserts.push_back(std::move(i));
    };
    add(2, 1, "first");
    // "first" fills columns 1..5 of row 2, then "XY" writes over columns 3 and 4: "fiXYt".
    add(2, 3, "XY"); // later inserts win
    // Rows 0 and 5 lie outside 1..4; these inserts are dropped without an error and leave every
    // line as it was.
    add(0, 1, "no row 0");
    add(5, 1, "no row 5");
    // 'a' lands on column -2, 'b' on -1, 'c' on 0 and 'd' on 1, so "def" is what reaches the line.
    add(3, -2, "abcdef"); // left of column 1: only what reaches it
    // A column at the int maximum must not wrap when the end of its text is worked out; row 4
    // stays blank.
    add(4, 2147483647, "far away");
    screen.Render(Env());
    EXPECT_EQ(screen.Lines[0], std::string(47, ' ') + "ABC");
    EXPECT_EQ(screen.Lines[1], "fiXYt" + std::string(45, ' '));
    EXPECT_EQ(screen.Lines[2], "def" + std::string(47, ' '));
    EXPECT_EQ(screen.Lines[3], std::string(50, ' '));
}

// Digits and Decimals read from a file may be huge or negative; for every number-like kind the
// line must still be exactly 50 characters.
TEST(LcdScreen, ExtremeWidthsFromAFileStayWithinTheLine)
{
    TLCDScreen screen;
    TInsert& i = *screen.Inserts[0];
    for (uint8_t kind : {lkInt, lkFixed, lkHex, lkBin, lkBar, lkString}) {
        i.Kind = kind;
        // Two billion in both fields probes overflow in the width arithmetic and oversized strings
        // in the formatters.
        i.Digits = 2000000000;
        i.Decimals = 2000000000;
        screen.Render(Env());
        EXPECT_EQ(screen.Lines[0].size(), 50u) << int(kind);
        // Decimals stays at two billion while Digits turns negative.
        i.Digits = -5;
        screen.Render(Env());
        EXPECT_EQ(screen.Lines[0].size(), 50u) << int(kind);
    }
}

// Every stored field of an insert is written and read back, and the read replaces the target's
// inserts instead of adding to them.
TEST(LcdScreen, StreamRoundTripAndAssign)
{
    TLCDScreen a;
    a.Inserts[0]->Text = "\u00C4rger";
    auto i = std::make_unique<TInsert>();
    *i = TInsert{};
    i->Row = 3;
    i->Column = 7;
    i->Kind = lkFixed;
    i->Channel = 6;
    i->Digits = 4;
    i->Decimals = 3;
    i->ShowSign = false;
    i->LeadingZeros = true;
    i->RightAlign = false;
    i->HighText = "an";
    i->LowText = "aus";
    a.Inserts.push_back(std::move(i));

    TStream s;
    TWriter w(s);
    a.WriteToStream(w);
    TLCDScreen b;
    // This insert must be gone after the read, which shows that reading replaces the list.
    b.Inserts[0]->Text = "gone";
    s.seek(0);
    TReader r(s);
    b.ReadFromStream(r);
    // The read consumes the record to its last byte.
    EXPECT_EQ(s.remaining(), 0u);
    ASSERT_EQ(b.Inserts.size(), 2u);
    EXPECT_EQ(b.Inserts[0]->Text, "\u00C4rger");
    const TInsert& c = *b.Inserts[1];
    EXPECT_EQ(std::tie(c.Row, c.Column, c.Kind, c.Channel, c.Digits, c.Decimals),
              std::make_tuple(3, 7, uint8_t(lkFixed), 6, 4, 3));
    EXPECT_EQ(std::tie(c.ShowSign, c.LeadingZeros, c.RightAlign), std::make_tuple(false, true, false));
    EXPECT_EQ(std::tie(c.HighText, c.LowText), std::make_tuple(std::string("an"), std::string("aus")));

    // Assign copies the stored fields but leaves ValueRef null, so the copy does not read the
    // original's live value.
    Extended v = 1;
    b.Inserts[1]->ValueRef = &v;
    TLCDScreen copy;
    copy.Assign(b);
    ASSERT_EQ(copy.Inserts.size(), 2u);
    EXPECT_EQ(copy.Inserts[1]->ValueRef, nullptr) << "references are not copied";
    EXPECT_EQ(copy.Inserts[1]->Describe(), "FIXED(IN6)");
}

// A record is the insert count followed by the inserts, so a single 0 is a whole record.
TEST(LcdScreen, ZeroInsertsReadRenderBlankLines)
{
    TStream s;
    TWriter w(s);
    w.WriteInteger(0);
    TLCDScreen screen;
    s.seek(0);
    TReader r(s);
    screen.ReadFromStream(r);
    // Reading replaces the default insert a new screen has, even with nothing to replace it by.
    EXPECT_TRUE(screen.Inserts.empty()) << "the default insert does not survive the read";
    screen.Render(Env());
    for (const std::string& line : screen.Lines)
        EXPECT_EQ(line, std::string(50, ' '));
}

// A read that throws StreamError leaves the screen's inserts as they were, whether the damage is a
// cut record, an impossible count or a bad kind.
TEST(LcdScreen, ADamagedRecordFailsAtItsPlaceAndChangesNothing)
{
    TLCDScreen good;
    // With two inserts the cut five bytes before the end falls inside the second one, after the
    // first has been read.
    good.Inserts.push_back(std::make_unique<TInsert>());
    TStream whole;
    TWriter w(whole);
    good.WriteToStream(w);

    auto readInto = [](TLCDScreen& screen, std::vector<uint8_t> bytes) {
        // Each read gets its own stream over the given bytes.
        TStream s(std::move(bytes), false);
        TReader r(s);
        screen.ReadFromStream(r);
    };
    // Cut inside the second insert.
    std::vector<uint8_t> cut(whole.bytes().begin(), whole.bytes().end() - 5);
    TLCDScreen screen;
    screen.Inserts[0]->Text = "kept";
    // The first insert was read, yet the screen still holds only its own "kept" insert.
    EXPECT_THROW(readInto(screen, cut), StreamError);
    ASSERT_EQ(screen.Inserts.size(), 1u);
    EXPECT_EQ(screen.Inserts[0]->Text, "kept");

    // A count no stream of this size can hold fails before anything is made.
    TStream big;
    TWriter bw(big);
    // A count of one hundred million with no data behind it.
    bw.WriteInteger(100000000);
    try {
        readInto(screen, big.bytes());
        ADD_FAILURE() << "no error";
    } catch (const StreamError& e) {
        // Offset 0 is the count itself: the read fails there, before building a single insert.
        EXPECT_EQ(e.offset(), 0u);
    }
    EXPECT_EQ(screen.Inserts[0]->Text, "kept");

    // An insert kind that no byte holds.
    TStream bad;
    TWriter kw(bad);
    kw.WriteInteger(1);
    kw.WriteInteger(1);
    kw.WriteInteger(1);
    // The value in the kind's place, 4096, lies beyond the 0..255 of the uint8_t Kind, so it
    // cannot be stored without losing bits and the read rejects it.
    kw.WriteInteger(4096);
    // Twelve zeros fill the rest of the insert's record.
    for (int k = 0; k < 12; ++k)
        kw.WriteInteger(0);
    EXPECT_THROW(readInto(screen, bad.bytes()), StreamError);
    EXPECT_EQ(screen.Inserts[0]->Text, "kept");
}

// Per display type code: its name, rows, columns and the address byte of rows 1..4; codes 13 and
// -1 give an empty name, one row, one column and address 0.
TEST(LcdTypes, RowsColumnsAndRowAddresses)
{
    struct Case {
        int type;
        const char* name;
        int rows, columns;
        uint8_t a1, a2, a3, a4;
    } const cases[] = {
        {0, "1x8", 1, 8, 0x00, 0x00, 0x00, 0x00},    {2, "8+8", 1, 16, 0x00, 0x40, 0x00, 0x00},
        {4, "1x40", 1, 40, 0x00, 0x00, 0x00, 0x00},  {8, "2x20", 2, 20, 0x00, 0x40, 0x00, 0x00},
        {10, "2x40", 2, 40, 0x00, 0x40, 0x00, 0x00}, {11, "4x16", 4, 16, 0x00, 0x40, 0x10, 0x50},
        {12, "4x20", 4, 20, 0x00, 0x40, 0x14, 0x54}, {13, "", 1, 1, 0x00, 0x00, 0x00, 0x00},
        {-1, "", 1, 1, 0x00, 0x00, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(LCDTypeName(c.type), c.name);
        EXPECT_EQ(LCDRows(c.type), c.rows) << c.type;
        EXPECT_EQ(LCDColumns(c.type), c.columns) << c.type;
        EXPECT_EQ(LCDRowAddress(c.type, 1), c.a1) << c.type;
        EXPECT_EQ(LCDRowAddress(c.type, 2), c.a2) << c.type;
        EXPECT_EQ(LCDRowAddress(c.type, 3), c.a3) << c.type;
        EXPECT_EQ(LCDRowAddress(c.type, 4), c.a4) << c.type;
    }
    // Row 5 on a four-row type gives address 0.
    EXPECT_EQ(LCDRowAddress(12, 5), 0x00);
}
