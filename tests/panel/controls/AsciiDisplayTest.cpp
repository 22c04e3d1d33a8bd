// The ASCII display: characters and control codes into at most 500 lines,
// the clocked component with its latch and clear, and the web page.
#include "DisplayRig.h"

#include "panel/controls/BT_ASCII_Display.h"
#include "panel/controls/FP_ASCII_Display.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <QImage>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace vk;
using vk::test::DisplayRig;

namespace {

class AsciiDisplay : public ::testing::Test {
protected:
    void SetUp() override { SetUiLanguage(0); }

    // Each code goes through AddChar as one byte.
    static void Type(TASCII_Display& d, std::initializer_list<int> codes)
    {
        for (int c : codes)
            d.AddChar(uint8_t(c));
    }
    // Joins Lines() with \n, the form MemoText is compared against.
    static std::string Joined(const TASCII_Display& d)
    {
        std::string s;
        for (size_t i = 0; i < d.Lines().size(); ++i)
            s += (i ? "\n" : "") + d.Lines()[i];
        return s;
    }
};

TEST_F(AsciiDisplay, ControlCodesShapeTheLines)
{
    struct Row {
        std::vector<int> codes;
        std::vector<std::string> lines;
    };
    // 13 starts a new line, and 8 deletes the last character but on an empty display leaves one
    // empty line. 10 and 7 are dropped, and 18 clears everything typed before it. Two 13s give
    // three empty lines, the last being the line still written.
    const Row rows[] = {
        {{72, 105, 13, 33}, {"Hi", "!"}},
        {{8}, {""}},
        {{65, 66, 8, 67}, {"AC"}},
        {{65, 10, 66}, {"AB"}},
        {{65, 13, 66, 18}, {}},
        {{65, 18, 66}, {"B"}},
        {{65, 7, 66}, {"AB"}},
        {{13, 13}, {"", "", ""}},
    };
    for (const Row& row : rows) {
        TASCII_Display d;
        for (int c : row.codes)
            d.AddChar(uint8_t(c));
        EXPECT_EQ(d.Lines(), row.lines) << ::testing::PrintToString(row.codes);
        // The memo shows the same lines.
        if (!row.lines.empty())
            EXPECT_EQ(d.MemoText(), Joined(d));
    }
}

TEST_F(AsciiDisplay, KeepsAtMostFiveHundredLines)
{
    TASCII_Display d;
    // 499 line ends leave 499 finished lines plus the one being written, 500 in all.
    for (int i = 0; i < 499; ++i)
        Type(d, {'0' + i % 10, 13});
    ASSERT_EQ(d.Lines().size(), 500u);
    EXPECT_EQ(d.Lines().front(), "0");
    // One more line end pushes the oldest line out, so the count stays at 500.
    Type(d, {'x', 13});
    EXPECT_EQ(d.Lines().size(), 500u);
    EXPECT_EQ(d.Lines().front(), "1") << "the first line went";
    EXPECT_EQ(d.Lines()[498], "x");
    EXPECT_EQ(d.Lines().back(), "") << "the line being written";
    EXPECT_EQ(d.Memo->document()->blockCount(), 500);
    EXPECT_EQ(d.MemoText(), Joined(d));
}

TEST_F(AsciiDisplay, WebPageListsEscapedLines)
{
    TASCII_Display d;
    // 0xE4 has no line end after it, so it stays in the line still being written.
    Type(d, {'<', 'b', '>', 13, 'a', '&', 'b', 13, 0xE4});
    TStringList page;
    d.WebPageSnapshot(page);
    ASSERT_GE(page.size(), 4u);
    const TStringList tail(page.end() - 4, page.end());
    // Each line is HTML-escaped, has its bytes above 127 written as UTF-8 and is followed by
    // </BR>, and a bare </BR> comes after the last line.
    EXPECT_EQ(tail, (TStringList{"&lt;b&gt;</BR>", "a&amp;b</BR>", "\xC3\xA4</BR>", "</BR>"}));
}

TEST_F(AsciiDisplay, ClockedBusLatchesOnRiseAndWritesOnFall)
{
    // The index list names the inputs the rig drives, here all ten.
    DisplayRig<TASCII_Display> rig("TBTASCII_Display", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::vector<std::string> names;
    for (auto& p : rig.comp->Inputs)
        names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "CLK", "/CLR"}));
    // /CLR is active low, so it is held at 5 while characters are written.
    rig.Set(9, 5);
    // Puts one character on D0 to D7 bit by bit (5 for a 1), raises CLK to latch it, then lowers
    // CLK to write it.
    auto put = [&](int code) {
        for (int i = 0; i < 8; ++i)
            rig.Set(i, (code >> i) & 1 ? 5 : 0);
        rig.Set(8, 5);
        rig.Step();
        // The bus may change while the clock is high: the latch holds.
        for (int i = 0; i < 8; ++i)
            rig.Set(i, 0);
        rig.Set(8, 0);
        rig.Step();
    };
    for (int c : {72, 105, 13, 33})
        put(c);
    EXPECT_EQ(rig.element->Lines(), (std::vector<std::string>{"Hi", "!"}));
    put(0);
    EXPECT_EQ(rig.element->Lines(), (std::vector<std::string>{"Hi", "!"})) << "a zero latch is skipped";
    // Clear held low: empty, and the latched character is dropped.
    for (int i = 0; i < 8; ++i)
        rig.Set(i, ('A' >> i) & 1 ? 5 : 0);
    rig.Set(8, 5);
    rig.Step();
    // Dropping /CLR while the clock is high empties the lines at once.
    rig.Set(9, 0);
    rig.Step();
    EXPECT_TRUE(rig.element->Lines().empty());
    rig.Set(8, 0);
    rig.Step();
    rig.Set(9, 5);
    rig.Step();
    // Nothing was written on the following fall because the latch had been emptied.
    EXPECT_TRUE(rig.element->Lines().empty());
    EXPECT_EQ(static_cast<TBTASCII_Display*>(rig.comp)->Latched(), 0);
}

TEST_F(AsciiDisplay, UnwiredBusWritesCode255AndARunStartClears)
{
    // Only CLK is driven, and the open data inputs read high, giving code 0xFF.
    DisplayRig<TASCII_Display> rig("TBTASCII_Display", {8});
    rig.Set(8, 5);
    rig.Step();
    rig.Set(8, 0);
    rig.Step();
    ASSERT_EQ(rig.element->Lines().size(), 1u);
    EXPECT_EQ(rig.element->Lines()[0], "\xFF");
    // The memo shows the byte 0xFF in its UTF-8 form.
    EXPECT_EQ(rig.element->MemoText(), "\xC3\xBF");
    // Stopping the sheet's simulation empties the display.
    rig.sheet.SimStopAll();
    EXPECT_TRUE(rig.element->Lines().empty());
}

TEST_F(AsciiDisplay, ClearHotkeyAndStream)
{
    TASCII_Display d;
    // There are five hotkeys and two actions: index 0 (" ---") does nothing and index 1 ("= CLR")
    // clears.
    ASSERT_EQ(d.HotkeyList.size(), 5u);
    EXPECT_EQ(*d.HotkeyActions, (TStringList{" ---", "= CLR"}));
    Type(d, {'a', 13, 'b'});
    d.HotkeyList[2]->Key = 'C';
    d.HotkeyList[2]->Action = 0;
    // Action 0 leaves both lines in place.
    d.HotkeyDown('C', 0);
    EXPECT_EQ(d.Lines().size(), 2u);
    d.HotkeyUp('C', 0);
    d.HotkeyList[2]->Action = 1;
    d.HotkeyDown('C', 0);
    EXPECT_TRUE(d.Lines().empty());

    d.resize(200, 80);
    d.FontName = "Courier New";
    d.FontHeight = -14;
    d.FontStyle = 3;
    d.FontColor = 0x112233;
    d.SetHintergrundFarbe(0x445566);
    Type(d, {'x'});
    TStream st;
    TWriter w(st);
    d.WriteData(w);
    TASCII_Display back;
    TStream in(st.bytes(), false);
    TReader r(in);
    // Version 46 reads back exactly the layout that WriteData writes.
    back.ReadData(r, 46);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back.size(), QSize(200, 80));
    EXPECT_EQ(back.FontName, "Courier New");
    EXPECT_EQ(back.FontHeight, -14);
    EXPECT_EQ(back.FontStyle, 3);
    EXPECT_EQ(back.FontColor, 0x112233u);
    EXPECT_EQ(back.HintergrundFarbe, 0x445566u);
    EXPECT_TRUE(back.Lines().empty()) << "the text is not stored";
    // The colour is held with red in the low byte, so 0x445566 shows as red 0x66 and blue 0x44.
    EXPECT_EQ(back.Memo->palette().color(QPalette::Base), QColor(0x66, 0x55, 0x44));
}

TEST_F(AsciiDisplay, RenderShowsTheBackground)
{
    TASCII_Display d;
    Type(d, {'H', 'e', 'l', 'l', 'o', 13, 'W', 'o', 'r', 'l', 'd'});
    d.show();
    QImage img(d.size(), QImage::Format_RGB32);
    d.render(&img);
    img.save(test::RenderFile("ascii-display.png"));
    // 0x09EAB7 is red 0xB7, green 0xEA, blue 0x09.
    EXPECT_EQ(img.pixelColor(d.width() / 2, d.height() - 8), QColor(0xB7, 0xEA, 0x09));
    int ink = 0;
    // Counts pixels with blue above 0x40 and red below it, which the background with red 0xB7
    // never has.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ink += img.pixelColor(x, y).blue() > 0x40 && img.pixelColor(x, y).red() < 0x40;
    EXPECT_GT(ink, 10) << "text in 0x808000";
}

} // namespace
