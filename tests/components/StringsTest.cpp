/*
 * Tests the text components: constants, joining, copy, insert, delete and index, replace, compare,
 * code conversion, trim and case, an edge-triggered buffer, a multiplexer and a hold. They also
 * cover the state these components keep in an ini file, their stream records, their property
 * dialogs, a small circuit and the painted glyph. TextBench keeps one source component per input
 * pin and reuses it when the same pin is driven again; it does not call Calculate, so each test
 * calls it. The cases show what open inputs read: flag inputs read high, number inputs 0 and text
 * inputs empty. Dialog tests replace DialogHooks().RunModal and reset the hooks at the end.
 */
#include "components/Library.h"
#include "components/Strings.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/Globals.h"
#include "core/ui/Props.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/CircuitParts.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <map>

using namespace vk;
using namespace vk::test;

namespace {

// Drives a component's inputs by pin name from free outputs: a text from a
// string output, a number from a plain one.
struct TextBench {
    // Keyed by the address of the input pin, so repeated drives of one pin reuse its source and
    // the other pins keep theirs. The sources live as long as the bench.
    std::map<TBauteilPin*, std::unique_ptr<TIOBauteil>> sources;

    // Returns the source's output for the caller to fill; text and num set its name and value.
    TBauteilPin& source(TIOBauteil& c, const std::string& name)
    {
        TBauteilPin& in = PinNamed(c.Inputs, name);
        auto& s = sources[&in];
        if (!s) {
            s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
        }
        // Driver is set on every call, so a pin cut by open is connected again the next time it is
        // driven.
        in.Driver = &s->Out(0);
        return s->Out(0);
    }
    void text(TIOBauteil& c, const std::string& name, const std::string& t)
    {
        TBauteilPin& o = source(c, name);
        // The name "$" makes the source a text output. num clears the name again, so one source
        // can switch from text to number, as "$2" of the join does.
        o.SetName("$");
        o.SetText(t);
    }
    void num(TIOBauteil& c, const std::string& name, Extended v)
    {
        TBauteilPin& o = source(c, name);
        o.SetName("");
        o.Value = v;
    }
    void level(TIOBauteil& c, const std::string& name, bool high) { num(c, name, high ? kHigh : kLow); }
    // Only the Driver is cleared; the source stays in the map and is reused if the pin is driven
    // again.
    void open(TIOBauteil& c, const std::string& name) { PinNamed(c.Inputs, name).Driver = nullptr; }
    static const std::string& out(TIOBauteil& c, const std::string& name) { return PinNamed(c.Outputs, name).Text; }
    static Extended value(TIOBauteil& c, const std::string& name) { return PinNamed(c.Outputs, name).Value; }
};

// Lists the pin names in index order, so they can be compared to the expected in and out lists.
std::vector<std::string> StringNames(const std::vector<std::unique_ptr<TBauteilPin>>& pins)
{
    std::vector<std::string> v;
    for (auto& p : pins)
        v.push_back(p->Name);
    return v;
}

} // namespace

TEST(Strings, ClassValuesAndPins)
{
    using L = std::vector<std::string>;
    // One row per class: registered name, default name, prefix, input and output names in index
    // order, and whether it has a property dialog.
    struct Case {
        const char* cls;
        const char* name;
        const char* prefix;
        L in, out;
        bool dialog;
    } cases[] = {
        {"TBT_Str_Fest", "$Const", "$CNST", {}, {"$"}, true},
        {"TBT_Str_Value", "$Value", "$VAL", {"$"}, {"V"}, false},
        {"TBTStrPlus", "$Add", "$ADD", {"$1", "$2"}, {"$"}, true},
        {"TBTStrCopy", "$Copy", "$C", {"$", "P", "N"}, {"$"}, false},
        {"TBTStrReplace", "$Replace", "$RPL", {"$", "$Old", "$New", "All", "CS"}, {"$"}, false},
        {"TBTStrCompare", "$Compare", "$CMP", {"$A", "$B"}, {"A>B", "A=B", "A<B"}, false},
        {"TBTStrChr", "$Character", "$CHR", {"ASC"}, {"$CHR"}, false},
        {"TBTStrASCII", "$ASCII", "$ASC", {"$CHR"}, {"ASC"}, false},
        {"TBTStrInsert", "$Insert", "$INS", {"$", "$Ins", "Pos"}, {"$"}, false},
        {"TBTStrLength", "$Length", "$LEN", {"$"}, {"L"}, false},
        {"TBTStrPos", "$Position", "$POS", {"$M", "$S"}, {"Pos"}, false},
        {"TBTStrTrim", "$Trim", "$TRM", {"$", "L", "R"}, {"$"}, false},
        {"TBTStrUpper", "$Upper", "$UPP", {"$", "U/L"}, {"$"}, false},
        {"TBTStrIndex", "$Index", "$Idx", {"$", "[i]"}, {"$Chr"}, false},
        {"TBTStrDelete", "$Delete", "$DEL", {"$", "P", "N"}, {"$"}, false},
        {"TBTStrBuffer", "$Buffer", "$BUF", {"$", "|W", "|R", "/CLR", "N"}, {"$Buf", "$Data"}, false},
        {"TBTStrMux", "$Multiplexer", "$MUX",
         {"EN", "S0", "S1", "S2", "$0", "$1", "$2", "$3", "$4", "$5", "$6", "$7"}, {"$"}, true},
        {"TBTStrHold", "$Hold", "$HLD", {"$", "/Hld"}, {"$"}, false},
    };
    // CreateObjectByName finds the classes only after they are registered.
    RegisterCoreClasses();
    RegisterComponentClasses();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        auto obj = CreateObjectByName(c.cls);
        ASSERT_TRUE(obj);
        auto& b = static_cast<TIOBauteil&>(*obj);
        EXPECT_EQ(b.Prefix, c.prefix);
        EXPECT_EQ(b.HelpContext, 35010);
        EXPECT_EQ(b.HasDialog, c.dialog);
        EXPECT_FALSE(b.WantsTicks);
        EXPECT_TRUE(b.FrontElementClass.empty());
        EXPECT_EQ(StringNames(b.Inputs), c.in);
        EXPECT_EQ(StringNames(b.Outputs), c.out);
        // Languages 0 and 1 give the same default name; language 0 is restored after each class.
        for (int lang : {0, 1}) {
            SetUiLanguage(lang);
            EXPECT_EQ(b.GetDefaultName(), c.name);
        }
        SetUiLanguage(0);
    }
    // In language 2 the multiplexer's default name changes, while the copy keeps its own.
    SetUiLanguage(2);
    EXPECT_EQ(MakeObject<TBTStrMux>()->GetDefaultName(), "$Multipléxeur");
    EXPECT_EQ(MakeObject<TBTStrCopy>()->GetDefaultName(), "$Copy");
    SetUiLanguage(0);
}

TEST(Strings, CopyInsertDeleteIndex)
{
    // P and N: -1 leaves the pin open (reads 0)
    struct Case { const char* cls; const char* text; Extended p, n; const char* expect; } cases[] = {
        {"copy", "ABCDE", 2, 10, "BCDE"},
        {"copy", "ABCDE", 6, 2, ""},
        {"copy", "ABCDE", 0, 2, "AB"},
        {"copy", "ABCDE", 2, 0, ""},
        {"copy", "ABCDE", 5, 1, "E"},
        {"copy", "ABCDE", 2.5, 1, "B"},      // words round half to even
        {"copy", "", 0, 3, ""},
        {"del", "ABCDE", 0, 3, "ABCDE"},
        {"del", "ABCDE", 2, 2, "ADE"},
        {"del", "ABCDE", 4, 100, "ABC"},
        {"del", "ABCDE", 6, 1, "ABCDE"},
        {"del", "ABCDE", 1, 0, "ABCDE"},
        {"idx", "ABCDE", 0, -1, ""},
        {"idx", "ABCDE", 5, -1, "E"},
        {"idx", "ABCDE", 1, -1, "A"},
        {"idx", "ABCDE", 6, -1, ""},
        {"idx", "ABCDE", 70000, -1, ""},
    };
    // Positions are counted from 1, as the cases show. Copy treats P 0 like 1 ("AB"), gives empty
    // past the end or with N 0, and rounds 2.5 to 2. Delete with P 0 or N 0 removes nothing, and N
    // past the end cuts to the end. Index gives empty at 0 or past the end, 70000 included.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.text + " " + std::to_string(double(c.p)));
        TextBench b;
        std::unique_ptr<TIOBauteil> m;
        const std::string cls = c.cls;
        if (cls == "copy")
            m = MakeObject<TBTStrCopy>();
        else if (cls == "del")
            m = MakeObject<TBTStrDelete>();
        else
            m = MakeObject<TBTStrIndex>();
        // Each case uses a fresh bench, so no source from an earlier case stays connected.
        b.text(*m, "$", c.text);
        if (cls == "idx") {
            b.num(*m, "[i]", c.p);
        } else {
            b.num(*m, "P", c.p);
            b.num(*m, "N", c.n);
        }
        m->Calculate();
        EXPECT_EQ(m->Out(0).Text, c.expect);
    }

    // Positions 0 and 1 both insert at the front, 3 inserts before the third character, and any
    // position past the end appends. An empty text takes the insert whatever the position.
    struct Ins { const char* text; const char* ins; Extended pos; const char* expect; } inserts[] = {
        {"ABC", "xy", 0, "xyABC"}, {"ABC", "xy", 1, "xyABC"}, {"ABC", "xy", 3, "ABxyC"},
        {"ABC", "xy", 4, "ABCxy"}, {"ABC", "xy", 99, "ABCxy"}, {"", "xy", 5, "xy"},
    };
    for (const auto& c : inserts) {
        TextBench b;
        auto m = MakeObject<TBTStrInsert>();
        b.text(*m, "$", c.text);
        b.text(*m, "$Ins", c.ins);
        b.num(*m, "Pos", c.pos);
        m->Calculate();
        EXPECT_EQ(m->Out(0).Text, c.expect) << c.text << " at " << double(c.pos);
    }
}

TEST(Strings, ReplaceAllAndCase)
{
    // all / cs: 1 high, 0 low, -1 open (reads high)
    struct Case { const char* text; const char* from; const char* to; int all, cs; const char* expect; } cases[] = {
        {"aXa", "a", "aa", 1, 1, "aaXaa"},
        {"aXa", "a", "aa", 0, 1, "aaXa"},
        {"aXa", "x", "-", 1, 0, "a-a"},
        {"aXa", "x", "-", 1, 1, "aXa"},
        {"AbcABC", "abc", "z", -1, 0, "zz"},
        {"AbcABC", "abc", "z", -1, -1, "AbcABC"},
        {"aaa", "aa", "b", 1, 1, "ba"},
        {"abc", "", "z", 1, 1, "abc"},
        {"abc", "abc", "", 1, 1, ""},
        {"äÄ", "ä", "e", 1, 0, "ee"},     // letters of the 8-bit set fold too
    };
    // Open All and CS read high, as the cases show. "aaa" with "aa" gives "ba": matches are taken
    // left to right without overlap. An empty search text leaves the text unchanged, and case
    // folding covers ä and Ä.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.from + "->" + c.to);
        TextBench b;
        auto m = MakeObject<TBTStrReplace>();
        b.text(*m, "$", c.text);
        b.text(*m, "$Old", c.from);
        b.text(*m, "$New", c.to);
        // Only cases with a level of 0 or 1 drive the pin; -1 leaves it open.
        if (c.all >= 0)
            b.level(*m, "All", c.all);
        if (c.cs >= 0)
            b.level(*m, "CS", c.cs);
        m->Calculate();
        EXPECT_EQ(m->Out(0).Text, c.expect);
    }
}

TEST(Strings, CompareLengthPositionCodes)
{
    // Comparison goes by character code: "a" (97) is above "B" (66), "ä" (228) above "z", and a
    // prefix is smaller than the longer text.
    struct Cmp { const char* a; const char* b; int expect; } cmps[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"abc", "ab", 1}, {"", "a", -1},
        {"a", "B", 1}, {"ä", "z", 1}, // by code: 228 above 122
    };
    for (const auto& c : cmps) {
        TextBench b;
        auto m = MakeObject<TBTStrCompare>();
        b.text(*m, "$A", c.a);
        b.text(*m, "$B", c.b);
        m->Calculate();
        // Exactly one of the three outputs is high, and the other two are low.
        EXPECT_EQ(TextBench::value(*m, "A>B"), c.expect > 0 ? kHigh : kLow) << c.a << " " << c.b;
        EXPECT_EQ(TextBench::value(*m, "A=B"), c.expect == 0 ? kHigh : kLow) << c.a << " " << c.b;
        EXPECT_EQ(TextBench::value(*m, "A<B"), c.expect < 0 ? kHigh : kLow) << c.a << " " << c.b;
    }

    // One bench serves all the checks below; each pin is driven before its component calculates.
    TextBench b;
    auto len = MakeObject<TBTStrLength>();
    b.text(*len, "$", "Grüße");       // five characters of one byte each
    len->Calculate();
    EXPECT_EQ(len->Out(0).Value, 5);

    // Positions count Windows-1252 characters from 1, so "bc" in "äbc" is at 2. An empty search
    // text, a text that is not found, or a search text longer than the text gives 0.
    struct Pos { const char* m; const char* s; int expect; } poss[] = {
        {"Hello", "l", 3}, {"Hello", "", 0}, {"Hello", "x", 0}, {"Hello", "Hello!", 0}, {"äbc", "bc", 2},
    };
    for (const auto& c : poss) {
        auto pos = MakeObject<TBTStrPos>();
        b.text(*pos, "$M", c.m);
        b.text(*pos, "$S", c.s);
        pos->Calculate();
        EXPECT_EQ(pos->Out(0).Value, c.expect) << c.m << " " << c.s;
    }

    // In these cases a code above 255 keeps its low byte (321 gives 65, 65535 gives 255), and -5
    // gives a NUL character.
    struct Chr { Extended asc; std::string expect; } chrs[] = {
        {65, "A"}, {321, "A"}, {-5, std::string(1, '\0')}, {228, "ä"}, {65535, "ÿ"},
    };
    for (const auto& c : chrs) {
        auto chr = MakeObject<TBTStrChr>();
        b.num(*chr, "ASC", c.asc);
        chr->Calculate();
        EXPECT_EQ(chr->Out(0).Text, c.expect) << double(c.asc);
    }
    // The open ASC input reads 0, so the output is a single NUL character.
    auto open = MakeObject<TBTStrChr>();
    open->Calculate();
    EXPECT_EQ(open->Out(0).Text, std::string(1, '\0'));

    // The code of the first character is taken, so "abc" gives 97. An empty text gives 0, and €
    // gives 128, its Windows-1252 code.
    struct Asc { const char* text; int expect; } ascs[] = {{"A", 65}, {"abc", 97}, {"", 0}, {"ä", 228}, {"€", 128}};
    for (const auto& c : ascs) {
        auto asc = MakeObject<TBTStrASCII>();
        b.text(*asc, "$CHR", c.text);
        asc->Calculate();
        EXPECT_EQ(asc->Out(0).Value, c.expect) << c.text;
    }

    // Every code comes back from its character, also the five the code page
    // leaves unassigned (129, 141, 143, 144, 157).
    for (int code = 0; code < 256; ++code) {
        // Each code goes to a character and back unchanged, and the text it forms counts as one
        // character, unassigned codes included.
        auto chr = MakeObject<TBTStrChr>();
        b.num(*chr, "ASC", code);
        chr->Calculate();
        auto asc = MakeObject<TBTStrASCII>();
        b.text(*asc, "$CHR", chr->Out(0).Text);
        asc->Calculate();
        EXPECT_EQ(asc->Out(0).Value, code) << chr->Out(0).Text;
        auto len = MakeObject<TBTStrLength>();
        b.text(*len, "$", chr->Out(0).Text);
        len->Calculate();
        EXPECT_EQ(len->Out(0).Value, 1) << code;
    }

    // The number is found inside the text, with a comma as decimal mark: "U = 3,5 V" gives 3.5.
    auto val = MakeObject<TBT_Str_Value>();
    b.text(*val, "$", "U = 3,5 V");
    val->Calculate();
    EXPECT_EQ(val->Out(0).Value, 3.5L);
    // The text "true" gives 5.
    b.text(*val, "$", "true");
    val->Calculate();
    EXPECT_EQ(val->Out(0).Value, 5.0L);
}

TEST(Strings, TrimUpperJoin)
{
    // The padding is tab and space in front, and NUL, space, CR and LF behind.
    const std::string padded = std::string("\t ") + "a b" + std::string(1, '\0') + " \r\n";
    // Open L and R read high and trim both sides. With L high and R low only the front is trimmed,
    // and the reverse trims only the back. Both low leave the text as it is.
    struct Trim { int l, r; std::string expect; } trims[] = {
        {-1, -1, "a b"}, {1, 0, "a b" + std::string(1, '\0') + " \r\n"}, {0, 1, "\t a b"}, {0, 0, padded},
    };
    for (const auto& c : trims) {
        TextBench b;
        auto m = MakeObject<TBTStrTrim>();
        b.text(*m, "$", padded);
        if (c.l >= 0)
            b.level(*m, "L", c.l);
        if (c.r >= 0)
            b.level(*m, "R", c.r);
        m->Calculate();
        EXPECT_EQ(m->Out(0).Text, c.expect) << c.l << c.r;
    }

    // Open and high U/L give upper case, low gives lower case. The ä stays as it is in both,
    // unlike the folding in Replace.
    struct Up { int u; const char* expect; } ups[] = {{-1, "ABC ä 1Z"}, {1, "ABC ä 1Z"}, {0, "abc ä 1z"}};
    for (const auto& c : ups) {
        TextBench b;
        auto m = MakeObject<TBTStrUpper>();
        b.text(*m, "$", "aBc ä 1z");
        if (c.u >= 0)
            b.level(*m, "U/L", c.u);
        m->Calculate();
        EXPECT_EQ(m->Out(0).Text, c.expect);
    }

    TextBench b;
    auto plus = MakeObject<TBTStrPlus>();
    // Four inputs are named "$1" to "$4".
    plus->SetInputCount(4);
    EXPECT_EQ(StringNames(plus->Inputs), (std::vector<std::string>{"$1", "$2", "$3", "$4"}));
    b.text(*plus, "$1", "ab");
    // The number source reads as its number text, so the expected join uses FloatToText(1.5L).
    b.num(*plus, "$2", 1.5L);     // a number pin reads as its number text
    b.text(*plus, "$4", "z");     // "$3" open reads empty
    plus->Calculate();
    EXPECT_EQ(plus->Out(0).Text, "ab" + FloatToText(1.5L) + "z");
}

TEST(Strings, BufferAppendsAndTakesOnFallingEdges)
{
    // The bench is declared before m, so the sources outlive the component.
    TextBench b;
    auto m = MakeObject<TBTStrBuffer>();
    // Every step drives the text and both edge levels, then calculates. An edge is a fall from the
    // level kept in the previous step.
    auto step = [&](const char* text, bool w, bool r) {
        b.text(*m, "$", text);
        b.level(*m, "|W", w);
        b.level(*m, "|R", r);
        m->Calculate();
    };
    // N limits how many characters one read takes from the front of the buffer.
    b.num(*m, "N", 3);
    // SimStart comes before the first step so that the buffer starts empty with low kept levels.
    m->SimStart();
    step("AB", true, false);    // arms only: the kept level starts low
    EXPECT_EQ(TextBench::out(*m, "$Buf"), "");
    step("AB", false, false);
    EXPECT_EQ(TextBench::out(*m, "$Buf"), "AB");
    step("CD", true, false);
    step("CD", false, false);
    EXPECT_EQ(TextBench::out(*m, "$Buf"), "ABCD");
    EXPECT_EQ(TextBench::out(*m, "$Data"), "");
    // R rises here and falls in the next step, which moves the first 3 of "ABCD" to $Data and
    // leaves "D" in $Buf.
    step("", false, true);
    step("", false, false);
    EXPECT_EQ(TextBench::out(*m, "$Data"), "ABC");
    EXPECT_EQ(TextBench::out(*m, "$Buf"), "D");
    step("", false, true);
    EXPECT_EQ(TextBench::out(*m, "$Data"), "ABC");   // unchanged between edges
    // With N 0, the next fall of R takes nothing, so $Data becomes empty while $Buf keeps "D".
    b.num(*m, "N", 0);
    step("", false, false);
    EXPECT_EQ(TextBench::out(*m, "$Data"), "");
    EXPECT_EQ(TextBench::out(*m, "$Buf"), "D");

    // "/CLR" low clears in every step and keeps the edge levels low
    b.num(*m, "N", 10);
    // W and R rise together and fall together in the next step. "XY" is appended to "D" first,
    // then all of "DXY" is taken, since N is 10.
    step("XY", true, true);
    step("XY", false, false);   // both fall: append first, then take
    EXPECT_EQ(TextBench::out(*m, "$Buf"), "");
    EXPECT_EQ(TextBench::out(*m, "$Data"), "DXY");
    step("AB", true, false);
    step("AB", false, false);
    EXPECT_EQ(TextBench::out(*m, "$Buf"), "AB");
    step("XY", true, false);
    // With "/CLR" low, the fall of W in the next step clears $Buf and $Data instead of appending.
    b.level(*m, "/CLR", false);
    step("XY", false, false);
    EXPECT_EQ(TextBench::out(*m, "$Buf"), "");
    EXPECT_EQ(TextBench::out(*m, "$Data"), "");
    step("XY", true, false);
    // While "/CLR" is low, the kept W level stays low even though W is driven high.
    EXPECT_FALSE(m->WLevel);
    b.level(*m, "/CLR", true);
    step("XY", false, false);   // the high level was never kept: no edge
    EXPECT_EQ(TextBench::out(*m, "$Buf"), "");
}

TEST(Strings, MuxSelectsChannel)
{
    TextBench b;
    auto m = MakeObject<TBTStrMux>();
    for (int i = 0; i < 8; ++i)
        b.text(*m, "$" + std::to_string(i), "ch" + std::to_string(i));
    // With EN and S0 to S2 all reading high, channel 7 is selected.
    m->Calculate();     // EN and selects open: all high
    EXPECT_EQ(m->Out(0).Text, "ch7");
    // With S0 and S2 low and S1 high, the channel is 2.
    b.level(*m, "S0", false);
    b.level(*m, "S2", false);
    m->Calculate();
    EXPECT_EQ(m->Out(0).Text, "ch2");
    // EN low gives an empty output, whatever the selects are.
    b.level(*m, "EN", false);
    m->Calculate();
    EXPECT_EQ(m->Out(0).Text, "");

    // With k selects the input count is 1 + k + 2^k: 4, 7, 12 and 21 for k = 1 to 4. The selects
    // follow EN, so In(k) is S(k-1), and the last channel is $(2^k - 1).
    struct Case { int k, inputs; const char* last; } cases[] = {{1, 4, "$1"}, {2, 7, "$3"}, {3, 12, "$7"}, {4, 21, "$15"}};
    for (auto c : cases) {
        // Selects must give back the count just set.
        m->SetSelects(c.k);
        EXPECT_EQ(m->InputCount, c.inputs);
        EXPECT_EQ(m->Selects(), c.k);
        EXPECT_EQ(m->In(c.k).Name, "S" + std::to_string(c.k - 1));
        EXPECT_EQ(m->In(c.inputs - 1).Name, c.last);
    }
    // The fresh bench drives only "$15". The expected "last" shows that EN and the four selects
    // read high.
    TextBench b2;
    b2.text(*m, "$15", "last");
    m->Calculate();
    EXPECT_EQ(m->Out(0).Text, "last");
    // SimStart clears the output text the test set by hand.
    m->Out(0).SetText("x");
    m->SimStart();
    EXPECT_EQ(m->Out(0).Text, "");
}

TEST(Strings, HoldFollowsUnlessHeld)
{
    TextBench b;
    auto m = MakeObject<TBTStrHold>();
    m->Calculate();
    EXPECT_EQ(m->Out(0).Text, "");
    b.text(*m, "$", "one");
    m->Calculate();     // "/Hld" open reads high: follows
    EXPECT_EQ(m->Out(0).Text, "one");
    // With "/Hld" low the output keeps "one" while the input changes to "two".
    b.level(*m, "/Hld", false);
    b.text(*m, "$", "two");
    m->Calculate();
    EXPECT_EQ(m->Out(0).Text, "one");
    // SimStart clears both the output and the held text.
    m->SimStart();
    EXPECT_EQ(m->Out(0).Text, "");
    EXPECT_EQ(m->Held, "");
}

TEST(Strings, RetainedStateOfBufferAndHold)
{
    TempDir dir;
    TIniFile ini(dir.file("state.set"));
    auto hold = MakeObject<TBTStrHold>();
    hold->SetNumber(2);
    hold->Held = "kept Grüße";
    // The section name is built from the given name, the prefix and the number: "Main.$HLD2". The
    // key is "Hold", and umlauts are stored as they are.
    hold->SaveState(ini, "Main");
    EXPECT_EQ(ini.ReadString("Main.$HLD2", "Hold", "?"), "kept Grüße");
    // SimStop clears the output, so the load below must write it again.
    hold->SimStop();
    EXPECT_EQ(hold->Out(0).Text, "");
    hold->LoadState(ini, "Main", 0);
    EXPECT_EQ(hold->Held, "kept Grüße");
    EXPECT_EQ(hold->Out(0).Text, "kept Grüße");   // written at once
    // The component with number 3 finds no section of its own and stays empty.
    auto other = MakeObject<TBTStrHold>();
    other->SetNumber(3);
    other->LoadState(ini, "Main", 0);
    EXPECT_EQ(other->Out(0).Text, "");

    // $Buf (Out(0)) shows the buffer and $Data (Out(1)) the data taken. Both are saved and written
    // back at once by LoadState.
    auto buf = MakeObject<TBTStrBuffer>();
    buf->SetNumber(1);
    buf->Buffer = "rest";
    buf->Data = "taken";
    buf->SaveState(ini, "Main");
    buf->SimStop();
    EXPECT_EQ(buf->Out(0).Text, "");
    EXPECT_EQ(buf->Out(1).Text, "");
    buf->LoadState(ini, "Main", 0);
    EXPECT_EQ(buf->Out(0).Text, "rest");
    EXPECT_EQ(buf->Out(1).Text, "taken");
    EXPECT_EQ(ini.ReadString("Main.$BUF1", "Data", "?"), "taken");
}

TEST(Strings, ConstantRecordAndHint)
{
    auto c = MakeObject<TBT_Str_Fest>();
    c->Constant = "Grüße";
    TStream s;
    TWriter w(s);
    c->SaveToStream(w);
    // the record ends with the constant: tag 6, length, the 1252 bytes
    const std::string tail = "\x06\x05Gr\xFC\xDF" "e";
    const auto& bytes = s.bytes();
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(std::string(bytes.end() - long(tail.size()), bytes.end()), tail);

    // The same bytes load fully under versions 46 and 255.
    for (int version : {46, 255}) {
        s.seek(0);
        TReader r(s);
        auto copy = MakeObject<TBT_Str_Fest>();
        copy->LoadFromStream(r, version);
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_EQ(copy->Constant, "Grüße");
    }

    // the constant reaches the output only at the start of a run
    EXPECT_EQ(c->Out(0).Text, "");
    // Only SimStart copies the constant to the output. Calculate leaves it alone, so a later
    // change to Constant does not show until the next run.
    c->SimStart();
    EXPECT_EQ(c->Out(0).Text, "Grüße");
    c->Constant = "new";
    c->Calculate();
    EXPECT_EQ(c->Out(0).Text, "Grüße");

    // The hint ends with the default name, then CR, then = and the current constant in quotes. It
    // uses the changed "new", not the text on the output.
    const std::string hint = c->GetHintText();
    EXPECT_EQ(hint.substr(hint.size() - 8), "\r= \"new\"");
    // The default name must end right where the 8-character tail begins.
    EXPECT_EQ(hint.rfind(c->GetDefaultName(), hint.size() - 8), hint.size() - 8 - c->GetDefaultName().size());
}

TEST(Strings, DamagedRecordsAreRefused)
{
    // A join record with one input and a multiplexer record with a count
    // that is no channel layout cannot be stepped.
    auto plus = MakeObject<TBTStrPlus>();
    // A join record with 16 inputs loads back with all 16 inputs and their names.
    plus->SetInputCount(16);
    TStream s;
    TWriter w(s);
    plus->SaveToStream(w);
    s.seek(0);
    TReader r(s);
    auto back = MakeObject<TBTStrPlus>();
    back->LoadFromStream(r, 46);
    EXPECT_EQ(back->InputCount, 16);
    EXPECT_EQ(back->In(15).Name, "$16");

    // The same 16-input join bytes, read into a multiplexer, give a count that no number of
    // selects produces, so the load throws StreamError. A copy, which has a fixed set of pins,
    // also refuses the record.
    s.seek(0);
    auto mux = MakeObject<TBTStrMux>();
    EXPECT_THROW(mux->LoadFromStream(r, 46), StreamError);
    s.seek(0);
    auto copy = MakeObject<TBTStrCopy>();
    EXPECT_THROW(copy->LoadFromStream(r, 46), StreamError);

    // A multiplexer saved with 4 selects loads back with 4 selects and 21 inputs, the last named
    // "$15".
    auto m4 = MakeObject<TBTStrMux>();
    m4->SetSelects(4);
    TStream s2;
    TWriter w2(s2);
    m4->SaveToStream(w2);
    s2.seek(0);
    TReader r2(s2);
    auto mback = MakeObject<TBTStrMux>();
    mback->LoadFromStream(r2, 46);
    EXPECT_EQ(mback->Selects(), 4);
    EXPECT_EQ(mback->In(20).Name, "$15");
}

TEST(Strings, Dialogs)
{
    // The join dialog has a single combo with 15 entries, where index + 2 is the input count: 0
    // gives 2 and 14 gives 16. Cancel keeps 2. EditProperties returns 1 for OK and 2 for Cancel.
    struct Case { int pick; bool ok; int inputs; } plusCases[] = {{0, true, 2}, {14, true, 16}, {5, false, 2}};
    for (auto c : plusCases) {
        auto m = MakeObject<TBTStrPlus>();
        std::string caption;
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            EXPECT_EQ(dlg.PropScrollbox->Rows.size(), 1u);
            auto* combo = dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor);
            EXPECT_EQ(combo->Combo->count(), 15);
            combo->Combo->setCurrentIndex(c.pick);
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        EXPECT_EQ(m->EditProperties(), c.ok ? 1 : 2);
        EXPECT_EQ(caption, "$Add");
        EXPECT_EQ(m->InputCount, c.inputs);
        EXPECT_EQ(m->In(c.inputs - 1).Name, "$" + std::to_string(c.inputs));
    }

    // The multiplexer combo opens on index 2 (3 selects, 12 inputs). Index + 1 is the number of
    // selects, so 0 gives 4 inputs and 3 gives 21. Cancel keeps 12.
    struct MuxCase { int pick; bool ok; int inputs; } muxCases[] = {{0, true, 4}, {3, true, 21}, {0, false, 12}};
    for (auto c : muxCases) {
        auto m = MakeObject<TBTStrMux>();
        std::string caption;
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            caption = dlg.Caption();
            auto* combo = dynamic_cast<TComboPropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor);
            EXPECT_EQ(combo->Combo->count(), 4);
            EXPECT_EQ(combo->Combo->currentIndex(), 2);
            combo->Combo->setCurrentIndex(c.pick);
            (c.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        m->EditProperties();
        EXPECT_EQ(caption, "$MUX");
        EXPECT_EQ(m->InputCount, c.inputs);
    }

    // The constant: text row, then the options unless a run is on.
    for (bool running : {false, true}) {
        for (bool ok : {true, false}) {
            SCOPED_TRACE(std::to_string(running) + std::to_string(ok));
            auto m = MakeObject<TBT_Str_Fest>();
            m->SetLabel("Greeting");
            m->Constant = "old";
            // Running is set only for this dialog and cleared right after it, so no case leaves it
            // on.
            Program().Running = running;
            size_t rows = 0;
            std::string caption;
            DialogHooks().RunModal = [&](QDialog& d) {
                auto& dlg = static_cast<TDefault_Dlg&>(d);
                caption = dlg.Caption();
                // While running, only the text row is shown. Otherwise there are four rows, with
                // the name editor at row 2, after the section caption in row 1.
                rows = dlg.PropScrollbox->Rows.size();
                auto edit = [&](size_t row) {
                    return dynamic_cast<TEditPropEditor*>(dlg.PropScrollbox->Rows.at(row)->Editor)->Edit;
                };
                edit(0)->setText("Hello, world");
                if (!running)
                    edit(2)->setText("Renamed");   // after the section caption
                (ok ? dlg.OKBtn : dlg.CancelBtn)->click();
                return dlg.result();
            };
            m->EditProperties();
            Program().Running = false;
            EXPECT_EQ(caption, "Greeting");
            EXPECT_EQ(rows, running ? 1u : 4u);
            EXPECT_EQ(m->Constant, ok ? "Hello, world" : "old");
            EXPECT_EQ(m->GetLabel(), ok && !running ? "Renamed" : "Greeting");
            // OK changes the constant but not the output.
            EXPECT_EQ(m->Out(0).Text, "");   // a run start writes it, not the dialog
        }
    }
    DialogHooks() = TDialogHooks{};
}

TEST(Strings, CircuitOfConstantsJoinAndLength)
{
    RegisterCoreClasses();
    RegisterComponentClasses();
    // Two constants feed the join, its text feeds the length, and the number goes to a probe.
    TPlatine sheet;
    auto& a = Place(sheet, MakeObject<TBT_Str_Fest>(), 200, 200);
    a.Constant = "Hello, ";
    auto& bconst = Place(sheet, MakeObject<TBT_Str_Fest>(), 200, 600);
    bconst.Constant = "Welt";
    auto& join = Place(sheet, MakeObject<TBTStrPlus>(), 800, 300);
    auto& len = Place(sheet, MakeObject<TBTStrLength>(), 1400, 300);
    auto& probe = Place(sheet, MakeObject<TTestProbe>(), 2000, 300);
    sheet.AddWire(WiringPoint(a.Out(0)), WiringPoint(join.In(0)));
    sheet.AddWire(WiringPoint(bconst.Out(0)), WiringPoint(join.In(1)));
    sheet.AddWire(WiringPoint(join.Out(0)), WiringPoint(len.In(0)));
    sheet.AddWire(WiringPoint(len.Out(0)), WiringPoint(probe.In(0)));
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    // The single step carries the constants through join and length to the probe: "Hello, " and
    // "Welt" make 11 characters.
    sheet.SimStep();
    EXPECT_EQ(join.Out(0).Text, "Hello, Welt");
    EXPECT_EQ(probe.Value, 11);
    sheet.SimStopAll();
}

#include "platform/Canvas.h"

#include <QImage>
#include <QPainter>

TEST(Strings, GlyphDrawnInsideTheBodyInRedWhenSelected)
{
    RegisterCoreClasses();
    RegisterComponentClasses();
    for (const char* cls : {"TBT_Str_Fest", "TBTStrReplace", "TBTStrBuffer", "TBTStrMux", "TBTStrHold"}) {
        SCOPED_TRACE(cls);
        auto obj = CreateObjectByName(cls);
        auto& c = static_cast<TGrundBT&>(*obj);
        // MoveBy puts the symbol at (100, 100), so its body lies inside the image.
        c.MoveBy(100 - c.X, 100 - c.Y);
        c.SetSelected(true);
        auto redInBody = [&](bool glyph) {
            // The image is larger than in the conversion tests, so that bigger bodies such as the
            // multiplexer's fit.
            QImage img(1200, 1200, QImage::Format_RGB32);
            img.fill(Qt::white);
            {
                QPainter painter(&img);
                TCanvas canvas(&painter);
                if (glyph)
                    c.Paint(canvas);
                else
                    c.TGrundBT::Paint(canvas);
            }
            // Only pixels inside the body, shrunk by 2 pixels on each side, are counted, which
            // keeps the frame out. Red means red above 150 with green and blue below 100.
            int n = 0;
            for (int y = c.Body.top + 2; y < c.Body.bottom - 2; ++y)
                for (int x = c.Body.left + 2; x < c.Body.right - 2; ++x) {
                    const QRgb p = img.pixel(x, y);
                    n += qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100;
                }
            return n;
        };
        // The selected glyph must add more than 20 red pixels to what the base TGrundBT::Paint
        // draws.
        EXPECT_GT(redInBody(true), redInBody(false) + 20);
    }
}
