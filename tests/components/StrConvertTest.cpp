/*
 * Tests the string conversion components: splitting a text into parts, joining inputs with a
 * separator, converting between text and byte codes, computing a CRC and formatting a number.
 * StrConvertBench connects each input to a new one-output component that holds a number or a text,
 * then runs Calculate once, so each drive is one step whose outputs the test reads right away.
 * Other tests save and reload records with roundTrip, answer property dialogs through the
 * DialogHooks().RunModal hook, and count red pixels of the painted symbol. Tests that change
 * DialogHooks() or Program().Running reset them at the end, so later tests start from the
 * defaults.
 */
#include "components/StrConvert.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"
#include "support/ComponentKit.h"

#include <QComboBox>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

using namespace vk;
using namespace vk::test;

namespace {

// A pin value or a text; monostate leaves the input unconnected.
using DriveValue = std::variant<std::monostate, Extended, std::string>;

// Drives a component's inputs from free outputs as wires would.
struct StrConvertBench {
    // Owns the components whose outputs drive c; the input pins of c keep raw Driver pointers into
    // them, so they must stay alive until the next drive replaces them.
    std::vector<std::unique_ptr<TIOBauteil>> sources;
    void drive(TIOBauteil& c, const std::vector<DriveValue>& values)
    {
        // The old sources are destroyed first; the loop below resets every input's Driver before
        // Calculate reads any of them.
        sources.clear();
        for (int i = 0; i < c.InputCount; ++i) {
            c.In(i).Driver = nullptr;
            // An input past the end of values, or given monostate, keeps a null Driver and stays
            // unconnected; drive(c, {}) therefore leaves every input open, which
            // DamagedCountsDoNotBreakTheStep relies on.
            if (size_t(i) >= values.size() || std::holds_alternative<std::monostate>(values[size_t(i)]))
                continue;
            auto s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
            // A number source sets only Value and keeps the default pin name.
            if (auto* v = std::get_if<Extended>(&values[size_t(i)])) {
                s->Out(0).Value = *v;
            } else {
                // A text source is named "$" before SetText, like the string outputs of the
                // components under test.
                s->Out(0).SetName("$");
                s->Out(0).SetText(std::get<std::string>(values[size_t(i)]));
            }
            c.In(i).Driver = &s->Out(0);
            sources.push_back(std::move(s));
        }
        // A single Calculate follows the wiring, so outputs can be checked as soon as drive
        // returns.
        c.Calculate();
    }
};

using Bytes = std::vector<uint8_t>;

// Saves c, reads the bytes into a fresh T with the stream version 46, and checks that the load
// consumed every byte. Any difference between the fields a class writes and the fields it reads
// fails here.
template <class T>
std::unique_ptr<T> roundTrip(const T& c)
{
    TStream s;
    TWriter w(s);
    c.SaveToStream(w);
    TStream in(s.bytes(), false);
    TReader r(in);
    auto copy = MakeObject<T>();
    copy->LoadFromStream(r, 46);
    // Bytes left over mean LoadFromStream read fewer fields than SaveToStream wrote.
    EXPECT_EQ(in.remaining(), 0u);
    return copy;
}

// Out(0) sits at the bottom of the symbol, so the walk runs from the highest index down. For a
// four-output TBTStrParts this lists "$1" to "$4" in order, because Out(3) is named "$1".
std::vector<std::string> outTexts(TIOBauteil& c)
{
    std::vector<std::string> t;
    for (int i = c.OutputCount - 1; i >= 0; --i)   // top of the symbol first
        t.push_back(c.Out(i).Text);
    return t;
}

// The low level, used for the CRC's active-low "/R" pins.
const Extended kLowIn = 0.0L;

} // namespace

// Output names count down from the top, so Out(0) is "$4". Separator 59 is the code of ';', the
// character the PartsSplit cases split on.
TEST(StrConvert, ConstructionAndPins)
{
    auto parts = MakeObject<TBTStrParts>();
    EXPECT_EQ(parts->Prefix, "$Part");
    EXPECT_EQ(parts->OutputCount, 4);
    EXPECT_EQ(parts->Out(0).Name, "$4");
    EXPECT_EQ(parts->Out(3).Name, "$1");
    EXPECT_EQ(parts->Separator, 59);
    EXPECT_EQ(parts->HelpContext, 35010);

    auto csv = MakeObject<TBTStrCSV>();
    EXPECT_EQ(csv->Prefix, "$CSV");
    EXPECT_EQ(csv->In(0).Name, "$1");
    EXPECT_EQ(csv->In(3).Name, "$4");
    EXPECT_EQ(csv->Out(0).Name, "$");

    auto crc = MakeObject<TBTStrCRC>();
    EXPECT_EQ(crc->Prefix, "$CRC");
    EXPECT_FALSE(crc->HasDialog);
    EXPECT_EQ(crc->HelpContext, 35012);
    // These names match the arguments of TBTStrCRC::Compute, as CrcFromPins shows: text, width,
    // polynomial, start value, three reflect flags and the final XOR.
    const char* crcNames[] = {"$D", "C", "P", "I", "/R1", "/R2", "/R3", "FX"};
    ASSERT_EQ(crc->InputCount, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(crc->In(i).Name, crcNames[i]);
    EXPECT_EQ(crc->Out(0).Name, "CRC");

    auto bytes = MakeObject<TBTStrBytes>();
    EXPECT_EQ(bytes->Prefix, "$BYTES");
    ASSERT_EQ(bytes->InputCount, 9);
    ASSERT_EQ(bytes->OutputCount, 9);
    EXPECT_EQ(bytes->In(0).Name, "$IN");
    EXPECT_EQ(bytes->In(8).Name, "B8");
    EXPECT_EQ(bytes->Out(8).Name, "$OUT");
    EXPECT_EQ(bytes->Out(7).Name, "B1");
    EXPECT_EQ(bytes->Out(0).Name, "B8");

    auto fmt = MakeObject<TBTStrFormat>();
    EXPECT_EQ(fmt->Prefix, "$FMT");
    EXPECT_EQ(fmt->In(0).Name, "V");
    EXPECT_EQ(fmt->Out(0).Name, "$");

    // In languages 0 to 2 the default names stay the same. Language 0 is set again afterwards so
    // that later tests do not inherit another language.
    for (int lang = 0; lang <= 2; ++lang) {
        SetUiLanguage(lang);
        EXPECT_EQ(fmt->GetDefaultName(), "$Format");
        EXPECT_EQ(parts->GetDefaultName(), "$Part");
        EXPECT_EQ(crc->GetDefaultName(), "$CRC");
        EXPECT_EQ(csv->GetDefaultName(), "$CSV");
        EXPECT_EQ(bytes->GetDefaultName(), "$Bytes");
    }
    SetUiLanguage(0);
}

TEST(StrConvert, PartsSplit)
{
    // The cases show the rules. Missing parts are empty, and the last output takes the rest with
    // its separators. A single trailing separator after the fourth part is dropped, so "a;b;c;d;"
    // gives "d". "a;;b;c;d;e;f" gives "a", "", "b", "c;d;e;f".
    struct Case { std::string text; std::vector<std::string> parts; } cases[] = {
        {"a;b;c;d;e", {"a", "b", "c", "d;e"}},
        {"a;b", {"a", "b", "", ""}},
        {";x", {"", "x", "", ""}},
        {"", {"", "", "", ""}},
        {"a;;b;c;d;e;f", {"a", "", "b", "c;d;e;f"}},
        {"a;b;c;d;", {"a", "b", "c", "d"}},
    };
    auto c = MakeObject<TBTStrParts>();
    StrConvertBench b;
    for (const auto& k : cases) {
        b.drive(*c, {k.text});
        EXPECT_EQ(outTexts(*c), k.parts) << k.text;
    }
    // With ',' and two outputs, "1,2,3" splits once: "1" and "2,3".
    c->Separator = ',';
    c->SetOutputCount(2);
    b.drive(*c, {std::string("1,2,3")});
    EXPECT_EQ(outTexts(*c), (std::vector<std::string>{"1", "2,3"}));
}

TEST(StrConvert, CsvJoin)
{
    auto c = MakeObject<TBTStrCSV>();
    StrConvertBench b;
    // Open inputs join as empty fields, so "x", open, open, "y" gives "x;;;y".
    b.drive(*c, {std::string("x"), {}, {}, std::string("y")});
    EXPECT_EQ(c->Out(0).Text, "x;;;y");
    // A number input adds the component's own text for it, InputText(1), so the test does not fix
    // how 2.5 is printed.
    b.drive(*c, {std::string("a"), Extended(2.5L), std::string(""), std::string("d")});
    EXPECT_EQ(c->Out(0).Text, "a;" + c->InputText(1) + ";;d");
    // Code 9 is the tab character, which the next join expects between "p" and "q".
    c->Separator = 9;
    c->SetInputCount(2);
    b.drive(*c, {std::string("p"), std::string("q")});
    EXPECT_EQ(c->Out(0).Text, "p\tq");
}

TEST(StrConvert, BytesBothWays)
{
    auto c = MakeObject<TBTStrBytes>();
    c->SetOutputCount(4);   // three byte outputs and "$OUT"
    c->SetInputCount(4);    // "$IN" and three byte inputs
    StrConvertBench b;
    // The text "AB" sets B1 to 65 and B2 to 66, and B3 lies past the text, so it gives 0. On the
    // other side, 300 clamps to 255 and -5 to 0, so the out text is 'H', ÿ and a NUL byte: four
    // bytes in UTF-8.
    b.drive(*c, {std::string("AB"), Extended(72), Extended(300), Extended(-5)});
    EXPECT_EQ(c->Out(2).Name, "B1");
    EXPECT_EQ(c->Out(2).Value, 65);
    EXPECT_EQ(c->Out(1).Value, 66);
    EXPECT_EQ(c->Out(0).Value, 0);
    EXPECT_EQ(c->Out(3).Text, std::string("Hÿ\0", 4));   // 255 is ÿ, held as UTF-8

    // Halves go to the even code; an unconnected input gives code 0;
    // characters above 127 give their Windows-1252 code.
    b.drive(*c, {std::string("é"), Extended(66.5L), {}, Extended(NAN)});
    // "é" has the single Windows-1252 code 0xE9, so B2 is past the end and gives 0. On the byte
    // side, 66.5 rounds to the even 66 ('B'), and the open input and NaN both give code 0.
    EXPECT_EQ(c->Out(2).Value, 0xE9);
    EXPECT_EQ(c->Out(1).Value, 0);
    EXPECT_EQ(c->Out(3).Text, std::string("B\0\0", 3));
}

// Pins hold UTF-8; the components work on the Windows-1252 characters.
TEST(StrConvert, EightBitCharacters)
{
    // The CRC below takes the same pin values as the first drive in CrcFromPins, but over the
    // Windows-1252 bytes of a text with umlauts, ß and the euro sign.
    StrConvertBench b;
    auto crc = MakeObject<TBTStrCRC>();
    b.drive(*crc, {std::string("Grüße €"), Extended(32), Extended(79764919), Extended(4294967295.0L), kLowIn, {},
                   kLowIn, Extended(4294967295.0L)});
    EXPECT_EQ(crc->Out(0).Value, 2683929241.0L);

    auto bytes = MakeObject<TBTStrBytes>();
    bytes->SetOutputCount(4);
    bytes->SetInputCount(3);
    // "ä€" is two Windows-1252 characters, 228 and 128, so B3 has nothing left and reads 0. The
    // byte inputs 72 and 228 build "Hä".
    b.drive(*bytes, {std::string("ä€"), Extended(72), Extended(228)});
    EXPECT_EQ(bytes->Out(2).Value, 228);   // B1
    EXPECT_EQ(bytes->Out(1).Value, 128);   // B2
    EXPECT_EQ(bytes->Out(0).Value, 0);     // B3: beyond the two characters
    EXPECT_EQ(bytes->Out(3).Text, "Hä");
    // Every code comes back through its character.
    for (int code = 0; code < 256; ++code) {
        // Each code written through B1 and B2 must come back from the two-character text it forms,
        // code 0 included. Codes with no character in Windows-1252 also pass; 0x81 appears in
        // UTF-8 as C2 81, as the separator rows show.
        b.drive(*bytes, {std::string(), Extended(code), Extended(code)});
        const std::string text = bytes->Out(3).Text;
        b.drive(*bytes, {text});
        EXPECT_EQ(bytes->Out(2).Value, code);
        EXPECT_EQ(bytes->Out(1).Value, code);
    }

    // Separators match case-exactly: with 0xE4 ('ä') the text "xäyÄz" splits only at the lowercase
    // letter. With the euro sign, the fourth part keeps the remaining separator, as in PartsSplit.
    struct Sep { int code; std::string text; std::vector<std::string> parts; } seps[] = {
        {0xA7, "a§b§c", {"a", "b", "c", ""}},
        {0x80, "1€2€3€4€5", {"1", "2", "3", "4€5"}},
        {0xE4, "xäyÄz", {"x", "yÄz", "", ""}},
        {0x81, "p\xC2\x81q", {"p", "q", "", ""}},
        {59, "ä;ö;ü", {"ä", "ö", "ü", ""}},
    };
    auto parts = MakeObject<TBTStrParts>();
    auto csv = MakeObject<TBTStrCSV>();
    for (const auto& k : seps) {
        parts->Separator = k.code;
        b.drive(*parts, {k.text});
        EXPECT_EQ(outTexts(*parts), k.parts) << k.code;
        csv->Separator = k.code;
        // The input count is set again on every pass, so each join has exactly the two inputs "ü"
        // and "z".
        csv->SetInputCount(2);
        b.drive(*csv, {std::string("ü"), std::string("z")});
        std::string sep;
        // AppendCp1252AsUtf8 builds the UTF-8 form of the separator code, which the joined text
        // must carry between the two inputs.
        AppendCp1252AsUtf8(sep, uint8_t(k.code));
        EXPECT_EQ(csv->Out(0).Text, "ü" + sep + "z") << k.code;
    }
    // Code 0xB7 joins with the middle dot.
    csv->Separator = 0xB7;
    b.drive(*csv, {std::string("x"), std::string("y")});
    EXPECT_EQ(csv->Out(0).Text, "x·y");
}

TEST(StrConvert, CrcModel)
{
    const std::string check = "123456789";
    // Each row gives the width, polynomial and start value, the flags for reflected input,
    // polynomial given reflected, and reflected output, the final XOR, and the value expected for
    // "123456789". In the third row, 0x8408 is 0x1021 bit-reversed over 16 bits and is passed with
    // the polynomial flag set.
    struct Case { int width; uint32_t poly, init; bool rin, polyRef, rout; uint32_t xorOut, expected; } cases[] = {
        {32, 0x04C11DB7u, 0xFFFFFFFFu, true, false, true, 0xFFFFFFFFu, 3421780262u},
        {16, 4129, 65535, false, false, false, 0, 10673},
        {16, 0x8408u, 0, true, true, true, 0, 0x2189u},           // reflected polynomial given as such
        {8, 0x07, 0, false, false, false, 0, 0xF4},
        {16, 0x8005u, 0, true, false, true, 0, 0xBB3D},
    };
    for (const auto& k : cases)
        EXPECT_EQ(TBTStrCRC::Compute(check, k.width, k.poly, k.init, k.rin, k.polyRef, k.rout, k.xorOut), k.expected)
            << k.width << " " << k.poly;
    // The empty text: the low W bits of I, or I reflected when the output is.
    EXPECT_EQ(TBTStrCRC::Compute("", 8, 7, 0x1F3, false, false, false, 0), 0xF3u);
    // With no data the result is the start value cut to W bits: 0x1F3 keeps 0xF3. With reflected
    // output, 0x01 reversed over 8 bits gives 0x80. The next two checks show that bits of
    // 0xFFFF8408 above 16 are ignored, and that an XOR of 0xABCD0000 passes untouched into an
    // 8-bit result.
    EXPECT_EQ(TBTStrCRC::Compute("", 8, 7, 0x01, false, false, true, 0), 0x80u);
    // Bits of a reflected polynomial above the width stay out of the register.
    EXPECT_EQ(TBTStrCRC::Compute(check, 16, 0xFFFF8408u, 0, true, true, true, 0), 0x2189u);
    // FX reaches all 32 bits.
    EXPECT_EQ(TBTStrCRC::Compute("", 8, 7, 0, false, false, false, 0xABCD0000u), 0xABCD0000u);
}

TEST(StrConvert, CrcFromPins)
{
    auto c = MakeObject<TBTStrCRC>();
    StrConvertBench b;
    // 79764919 is 0x04C11DB7 and 4294967295 is 0xFFFFFFFF. "/R1" and "/R3" low with "/R2" open
    // must match the first CrcModel row, which has reflected input and output and a polynomial not
    // given reflected, so an open "/R" reads high.
    const std::string check = "123456789";
    b.drive(*c, {check, Extended(32), Extended(79764919), Extended(4294967295.0L), kLowIn, {}, kLowIn,
                 Extended(4294967295.0L)});
    EXPECT_EQ(c->Out(0).Value, 3421780262.0L);
    // All three "/R" pins open give three false flags, which must match the second CrcModel row.
    b.drive(*c, {check, Extended(16), Extended(4129), Extended(65535), {}, {}, {}, Extended(0)});
    EXPECT_EQ(c->Out(0).Value, 10673.0L);
    // -1 is all 32 bits set, like 2^32 - 1.
    b.drive(*c, {check, Extended(32), Extended(79764919), Extended(-1), kLowIn, {}, kLowIn, Extended(-1)});
    EXPECT_EQ(c->Out(0).Value, 3421780262.0L);

    // Width limits: 0 and NaN give 1, 40 gives 32.
    struct W { Extended c; int width; } widths[] = {{0, 1}, {NAN, 1}, {-7, 1}, {40, 32}, {7.5L, 8}, {6.5L, 6}};
    // The width from pin C is limited to 1..32 and rounded half to even: 7.5 becomes 8 and 6.5
    // becomes 6. 0, NaN and -7 all give 1. The expected value comes from Compute with that width.
    for (auto w : widths) {
        b.drive(*c, {check, w.c, Extended(0x5), Extended(0x3), {}, {}, {}, Extended(0)});
        EXPECT_EQ(c->Out(0).Value, Extended(TBTStrCRC::Compute(check, w.width, 5, 3, false, false, false, 0)))
            << double(w.c);
    }
}

TEST(StrConvert, Low32)
{
    // Rounds half to even (2.5 to 2, 3.5 to 4), then wraps modulo 2^32: 2^32 + 5 gives 5 and -1
    // gives all ones. NaN and infinity give 0.
    EXPECT_EQ(TBTStrCRC::Low32(-1), 0xFFFFFFFFu);
    EXPECT_EQ(TBTStrCRC::Low32(4294967296.0L + 5), 5u);
    EXPECT_EQ(TBTStrCRC::Low32(2.5L), 2u);
    EXPECT_EQ(TBTStrCRC::Low32(3.5L), 4u);
    EXPECT_EQ(TBTStrCRC::Low32(NAN), 0u);
    EXPECT_EQ(TBTStrCRC::Low32(INFINITY), 0u);
}

TEST(StrConvert, FormatStep)
{
    auto c = MakeObject<TBTStrFormat>();
    c->Format.Flags = fmtFixed;
    c->Format.Digits = 1;
    c->Format.Decimals = 2;
    c->Format.Prefix = "U=";
    StrConvertBench b;
    b.drive(*c, {Extended(3.14159L)});
    // The output must equal Format.FormatValue of the input exactly, with the "U=" prefix at the
    // front.
    EXPECT_EQ(c->Out(0).Text, c->Format.FormatValue(3.14159));
    EXPECT_EQ(c->Out(0).Text.substr(0, 2), "U=");
}

TEST(StrConvert, Streams)
{
    auto parts = MakeObject<TBTStrParts>();
    // ownFields are the bytes the class adds to the record. Parts writes only its separator, with
    // the smallest integer tag: 59 fits vaInt8, while 200 needs vaInt16, stored as 200 then 0.
    EXPECT_EQ(ownFields(*parts), (Bytes{vaInt8, 59}));
    parts->Separator = 200;
    parts->SetOutputCount(7);
    EXPECT_EQ(ownFields(*parts), (Bytes{vaInt16, 200, 0}));
    // The separator and the output count come back from the record. The outputs are renamed, so
    // Out(6) is "$1" at the top.
    auto p2 = roundTrip(*parts);
    EXPECT_EQ(p2->Separator, 200);
    EXPECT_EQ(p2->OutputCount, 7);
    EXPECT_EQ(p2->Out(6).Name, "$1");

    auto csv = MakeObject<TBTStrCSV>();
    csv->Separator = 9;
    csv->SetInputCount(16);
    auto c2 = roundTrip(*csv);
    EXPECT_EQ(c2->Separator, 9);
    EXPECT_EQ(c2->InputCount, 16);

    auto fmt = MakeObject<TBTStrFormat>();
    fmt->Format.Flags = fmtHex;
    fmt->Format.Digits = 4;
    fmt->Format.Suffix = "h";
    TStream f;
    TWriter fw(f);
    fmt->Format.SaveToStream(fw);
    EXPECT_EQ(ownFields(*fmt), f.bytes());
    auto f2 = roundTrip(*fmt);
    EXPECT_EQ(f2->Format.Flags, fmtHex);
    EXPECT_EQ(f2->Format.Digits, 4);
    EXPECT_EQ(f2->Format.Suffix, "h");

    auto crc = MakeObject<TBTStrCRC>();
    // CRC and Bytes add no fields of their own. The pin counts still come back from the record,
    // and the Bytes pins are renamed: "$OUT" is last and B64 is at Out(0).
    EXPECT_TRUE(ownFields(*crc).empty());
    auto bytes = MakeObject<TBTStrBytes>();
    bytes->SetInputCount(3);
    bytes->SetOutputCount(65);
    EXPECT_TRUE(ownFields(*bytes).empty());
    auto b2 = roundTrip(*bytes);
    EXPECT_EQ(b2->InputCount, 3);
    EXPECT_EQ(b2->OutputCount, 65);
    EXPECT_EQ(b2->Out(64).Name, "$OUT");
    EXPECT_EQ(b2->Out(0).Name, "B64");
}

TEST(StrConvert, DamagedCountsDoNotBreakTheStep)
{
    // Counts come from the file; the step must cope with any of them.
    auto parts = MakeObject<TBTStrParts>();
    // Counts of zero, and a CRC with only two of its eight inputs, must step without reading
    // missing pins. Every drive here leaves all inputs open.
    parts->SetOutputCount(0);
    auto bytes = MakeObject<TBTStrBytes>();
    bytes->SetInputCount(0);
    bytes->SetOutputCount(0);
    auto crc = MakeObject<TBTStrCRC>();
    crc->SetInputCount(2);
    StrConvertBench b;
    b.drive(*parts, {});
    b.drive(*bytes, {});
    b.drive(*crc, {});
    bytes->SetOutputCount(1);
    b.drive(*bytes, {});
    // With a single output, that output is "$OUT" and no byte outputs remain; it holds an empty
    // text.
    EXPECT_EQ(bytes->Out(0).Name, "$OUT");
    EXPECT_EQ(bytes->Out(0).Text, "");
}

TEST(StrConvert, SeparatorItems)
{
    // Each item is "$", the two hex digits of the code, " - ", and the character in UTF-8. For
    // code 0 that gives six characters plus one byte: 7.
    EXPECT_EQ(TStrSeparatorBase::SeparatorItem(59), "$3B - ;");
    EXPECT_EQ(TStrSeparatorBase::SeparatorItem(0xAB), "$AB - «");
    EXPECT_EQ(TStrSeparatorBase::SeparatorItem(0x80), "$80 - €");
    EXPECT_EQ(TStrSeparatorBase::SeparatorItem(0x81), "$81 - \xC2\x81");
    EXPECT_EQ(TStrSeparatorBase::SeparatorItem(0).size(), 7u);
}

TEST(StrConvert, SeparatorDialog)
{
    // The count combo starts at index 2 for four outputs, so index 5 gives 7 outputs: count =
    // index + 2. Cancel keeps separator 59 and four outputs. While running, the dialog shows only
    // the separator row, and OK still applies it.
    struct Case { bool running; int sep; int countIndex; bool ok; int expSep, expCount; } cases[] = {
        {false, 44, 5, true, 44, 7},
        {false, 44, 5, false, 59, 4},
        {true, 9, -1, true, 9, 4},
    };
    for (const auto& k : cases) {
        Program().Running = k.running;
        auto c = MakeObject<TBTStrParts>();
        c->SetLabel("Split");
        std::vector<std::string> labels;
        std::string caption;
        // The hook runs in place of the modal loop. It records the caption and row labels, sets
        // the editors, clicks OK or Cancel, and returns dlg.result() as EditProperties would see
        // it.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            for (auto& r : dlg.PropScrollbox->Rows)
                labels.push_back(r->Label);
            // The separator combo lists all 256 codes, so its index is the code; it opens on 59.
            auto* sep = dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor);
            EXPECT_EQ(sep->Combo->count(), 256);
            EXPECT_EQ(sep->Combo->currentIndex(), 59);
            sep->Combo->setCurrentIndex(k.sep);
            // The row with the number of outputs is set only when a case gives an index, and the
            // running case passes -1 because that row is hidden then.
            if (k.countIndex >= 0) {
                auto* n = dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(1)->Editor);
                EXPECT_EQ(n->Combo->count(), 15);
                EXPECT_EQ(n->Combo->currentIndex(), 2);
                n->Combo->setCurrentIndex(k.countIndex);
            }
            (k.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        // The dialog caption is the component's label.
        c->EditProperties();
        EXPECT_EQ(caption, "Split");
        EXPECT_EQ(c->Separator, k.expSep);
        EXPECT_EQ(c->OutputCount, k.expCount);
        if (k.running)
            EXPECT_EQ(labels, (std::vector<std::string>{Translate("Trennzeichen")}));
        else
            EXPECT_EQ(labels, (std::vector<std::string>{Translate("Trennzeichen"), Translate("Ausgänge"),
                                                        Translate("Optionen"), Translate("Name"),
                                                        Translate("Zur Laufzeit einstellbar")}));
    }
    // These two globals are reset for the tests that follow.
    Program().Running = false;
    DialogHooks() = TDialogHooks{};
}

TEST(StrConvert, CsvAndBytesDialogs)
{
    auto csv = MakeObject<TBTStrCSV>();
    // Row 1 holds the input count, with index 0 for two inputs; row 3 holds the name and row 4 the
    // run-time setting. EditProperties returns 1 after OK.
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        EXPECT_EQ(dlg.PropScrollbox->Rows.at(1)->Label, Translate("Eingänge"));
        dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(1)->Editor)->Combo->setCurrentIndex(0);
        dynamic_cast<TEditPropEditor*>(dlg.PropScrollbox->Rows.at(3)->Editor)->Edit->setText("Join");
        dynamic_cast<TCheckPropEditor*>(dlg.PropScrollbox->Rows.at(4)->Editor)->Check->setChecked(true);
        dlg.OKBtn->click();
        return dlg.result();
    };
    EXPECT_EQ(csv->EditProperties(), 1);
    EXPECT_EQ(csv->InputCount, 2);
    EXPECT_EQ(csv->GetLabel(), "Join");
    EXPECT_TRUE(csv->RuntimeAdjustable);

    // A spin value of k gives k + 1 inputs and a value of m gives m + 1 outputs, because "$IN" and
    // "$OUT" come on top. Both spins start at 8 for the nine default pins. Cancel keeps 9 and 9.
    struct Case { int k, m; bool ok; int expIn, expOut; } cases[] = {
        {3, 64, true, 4, 65}, {1, 1, true, 2, 2}, {3, 5, false, 9, 9}};
    for (const auto& k : cases) {
        auto b = MakeObject<TBTStrBytes>();
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            auto* in = dynamic_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor);
            auto* out = dynamic_cast<TSpinPropEditor*>(dlg.PropScrollbox->Rows.at(1)->Editor);
            EXPECT_EQ(in->Spin->value(), 8);
            EXPECT_EQ(in->Spin->maximum(), 64);
            // Whatever the counts, the last output keeps the name "$OUT".
            in->Spin->setValue(k.k);
            out->Spin->setValue(k.m);
            (k.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        b->EditProperties();
        EXPECT_EQ(b->InputCount, k.expIn);
        EXPECT_EQ(b->OutputCount, k.expOut);
        EXPECT_EQ(b->Out(b->OutputCount - 1).Name, "$OUT");
    }
    DialogHooks() = TDialogHooks{};
}

TEST(StrConvert, FormatDialogRows)
{
    auto c = MakeObject<TBTStrFormat>();
    std::vector<std::string> labels;
    DialogHooks().RunModal = [&](QDialog& d) {
        auto& dlg = static_cast<TDefault_Dlg&>(d);
        for (auto& r : dlg.PropScrollbox->Rows)
            labels.push_back(r->Label);
        dlg.CancelBtn->click();
        return dlg.result();
    };
    // Cancel makes EditProperties return 2. The dialog has four rows, the first of them "Format".
    EXPECT_EQ(c->EditProperties(), 2);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0], Translate("Format"));
    EXPECT_EQ(labels.size(), 4u);
    DialogHooks() = TDialogHooks{};
}

TEST(StrConvert, GlyphIsDrawn)
{
    // Selected: the glyph is red; count red pixels inside the body with and
    // without it.
    auto redInBody = [](TGrundBT& c, bool glyph) {
        // MoveBy places the symbol at (100, 100), so its body lies inside the 400 by 600 image.
        QImage img(400, 600, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            TCanvas canvas(&painter);
            // Each call moves the symbol back to the same place, so both paintings cover the same
            // pixels.
            c.MoveBy(100 - c.X, 100 - c.Y);
            if (glyph)
                c.Paint(canvas);
            else
                c.TGrundBT::Paint(canvas);
        }
        // Only pixels inside the body, shrunk by 2 pixels on each side, are counted, which leaves
        // out the frame. A pixel counts as red if red is above 150 and green and blue are below
        // 100.
        int n = 0;
        for (int y = c.Body.top + 2; y < c.Body.bottom - 2; ++y)
            for (int x = c.Body.left + 2; x < c.Body.right - 2; ++x) {
                const QRgb p = img.pixel(x, y);
                n += qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100;
            }
        return n;
    };
    std::unique_ptr<TGrundBT> all[] = {MakeObject<TBTStrFormat>(), MakeObject<TBTStrParts>(),
                                       MakeObject<TBTStrCRC>(), MakeObject<TBTStrCSV>(),
                                       MakeObject<TBTStrBytes>()};
    for (auto& c : all) {
        c->Selected = true;
        // The glyph drawn by the component's own Paint must add more than 20 red pixels to what
        // the base TGrundBT::Paint draws.
        EXPECT_GT(redInBody(*c, true), redInBody(*c, false) + 20) << c->Prefix;
    }
}
