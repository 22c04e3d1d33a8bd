// Numeric display elements: metric prefixes, what an update invalidates,
// the LED caption, the digit limits and the stream.
#include "panel/controls/FP_NumDisplay.h"

#include "core/ui/DialogHooks.h"
#include "core/NumberFormat.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <QImage>
#include <QDialog>
#include <gtest/gtest.h>

using namespace vk;

namespace {

class NumDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUiLanguage(0);
        SetDecimalSeparator(".");
    }
    // Clearing the separator again keeps the "." from carrying over into other tests that share
    // this process-wide setting.
    void TearDown() override { SetDecimalSeparator(""); }
};

TEST_F(NumDisplayTest, Defaults)
{
    // A fresh display starts at value 0 in unit V with six float digits; the LED variant uses four
    // digits, so its number text is two characters shorter.
    TNumDisplay d;
    EXPECT_EQ(d.size(), QSize(160, 32));
    EXPECT_EQ(d.GetNDEinheit(), "V");
    EXPECT_EQ(d.NumberText(), " 0,00000");
    EXPECT_EQ(d.Hint, "Anzeige");
    EXPECT_EQ(d.HintergrundFarbe, 0xC0C0C0u);
    EXPECT_EQ(d.Format.Flags, fmtFloat);
    EXPECT_EQ(d.Format.Digits, 6);
    TLEDDisplay led;
    EXPECT_EQ(led.NumberText(), " 0,000");
    EXPECT_EQ(led.Format.Digits, 4);
    TTDisplay t;
    EXPECT_EQ(t.GetNDUserText(), "Text");
}

TEST_F(NumDisplayTest, AutoRangeTable)
{
    struct Row {
        double value;
        double scaled;
        const char* unit;
    };
    // Each row is an input in amperes and the scaled value and prefixed unit that auto-ranging
    // must pick. For example, 0.0047 becomes 4.7 mA and -2500 becomes -2.5 kA. Magnitudes of 1e-12
    // and below show as 0 A, and 5e12 stays in GA as 5000 because no larger prefix is expected.
    const Row rows[] = {
        {0.0047, 4.7, "mA"},  {0, 0, "A"},          {1e-12, 0, "A"},     {-1e-13, 0, "A"},
        {2e-10, 200, "pA"},   {3e-9, 3, "nA"},      {4e-6, 4, "\xC2\xB5" "A"}, {1, 1, "A"},
        {-2500, -2.5, "kA"},  {3e6, 3, "MA"},       {7.5e9, 7.5, "GA"},  {5e12, 5000, "GA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        TNumDisplay d;
        d.SetNDEinheit("A");
        d.AutoRange = true;
        d.SetNDValue(row.value);
        // The tolerance is relative plus 1e-12 absolute, so the rows whose scaled value is 0 still
        // get a margin above zero.
        EXPECT_NEAR(d.ScaledValue, row.scaled, std::fabs(row.scaled) * 1e-12 + 1e-12);
        EXPECT_EQ(d.RangedUnit, row.unit);
        // The unit stored by ranging and the unit the display shows must agree for every row.
        EXPECT_EQ(d.ShownUnit(), row.unit);
    }
}

TEST_F(NumDisplayTest, UnchangedTextInvalidatesNothing)
{
    TNumDisplay d;
    std::vector<TRect> rects;
    // The hook collects each rectangle the display asks to repaint, so the test sees exactly what
    // one update invalidates.
    d.InvalidateHook = [&](const TRect& r) { rects.push_back(r); };
    d.SetNDValue(1.5);
    EXPECT_FALSE(rects.empty());
    rects.clear();
    d.SetNDValue(1.5000000001);   // formats to the same text
    EXPECT_TRUE(rects.empty());
    // One digit changes: one band three cells wide, inside the frame.
    const std::string before = d.NumberText();
    d.SetNDValue(1.6);
    ASSERT_EQ(d.NumberText().size(), before.size());
    ASSERT_EQ(rects.size(), 1u);
    // From 1.5 to 1.6 only one digit differs. The band spans three cells, computed as twice the
    // rounded 1.5-cell width: a CellWidth of 10 gives 2 * 15 = 30 pixels. The band starts just
    // inside the frame.
    EXPECT_EQ(rects[0].right - rects[0].left, 2 * int(std::lround(1.5 * d.CellWidth)));
    EXPECT_EQ(rects[0].top, d.FrameWidth());
    // A longer text invalidates the whole inner area.
    rects.clear();
    d.Format.Digits = 3;
    // With three digits the text length changes, so the first rectangle covers the whole inner
    // area, from FrameWidth to width - FrameWidth - 1.
    d.SetNDValue(1.6);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].left, d.FrameWidth());
    EXPECT_EQ(rects[0].right, d.width() - d.FrameWidth() - 1);
}

TEST_F(NumDisplayTest, LedCaption)
{
    TLEDDisplay d;
    // In the unformatted mode the caption comes from the user text, not from the value 2 that is
    // set afterwards.
    d.SetNDFormat(fmtUnformatted);
    d.SetNDUserText("1,5");
    d.SetNDValue(2);
    // The user text "1,5" comes back with the "." separator set in SetUp, followed by a space and
    // the unit.
    EXPECT_EQ(d.ComposeCaption(), "1.5 V");
    d.AutoRange = true;
    d.SetNDValue(2);
    // With auto-ranging, an unprefixed unit gets a trailing space, so "V " takes the same width as
    // a prefixed unit such as "mV".
    EXPECT_EQ(d.ComposeCaption(), "1.5 V ");
    d.SetNDValue(0.0047);
    // 0.0047 ranges to the milli prefix while the number part is still the user text.
    EXPECT_EQ(d.ComposeCaption(), "1.5 mV");
    d.SetNDEingeschaltet(false);
    // Switched off, the caption is six blanks, the same width as "1.5 mV".
    EXPECT_EQ(d.ComposeCaption(), "      ");
    // The number branch uses the formatted number.
    TLEDDisplay n;
    n.SetNDValue(3.25);
    EXPECT_EQ(n.ComposeCaption(), n.NumberText() + " V");
    // The formatted number under the "." separator must not bring a comma back.
    EXPECT_EQ(n.ComposeCaption().find(','), std::string::npos);
}

TEST_F(NumDisplayTest, DigitLimits)
{
    TNumDisplay d;
    d.SetNDVorKomma(20);
    // Digits before the point are capped at 12, so 20 reads back as 12.
    EXPECT_EQ(d.GetNDVorKomma(), 12);
    d.SetNDVorKomma(-5);
    // Negative counts are not clamped and read back unchanged.
    EXPECT_EQ(d.GetNDVorKomma(), -5);
    // Digits after the point share the cap of 12, so 13 reads back as 12.
    d.SetNDNachKomma(13);
    EXPECT_EQ(d.GetNDNachKomma(), 12);
}

TEST_F(NumDisplayTest, UserTextForcesTheUnitToRepaint)
{
    TNumDisplay d;
    d.SetNDValue(1);
    std::vector<TRect> rects;
    d.InvalidateHook = [&](const TRect& r) { rects.push_back(r); };
    d.SetNDUserText("x");
    // The value 1 is unchanged, yet new user text must still cause a repaint because the shown
    // content differs.
    d.SetNDValue(1);
    EXPECT_FALSE(rects.empty());
}

// Serialises an element's record into a byte vector so that records can be compared byte for byte.
std::vector<uint8_t> NumDisplaySave(const TFP_Element& e)
{
    TStream st;
    TWriter w(st);
    e.WriteData(w);
    return st.bytes();
}

TEST_F(NumDisplayTest, StreamRoundTrip)
{
    TLEDDisplay d;
    d.SetNDEinheit("mbar");
    d.AutoRange = true;
    d.Format.Flags = fmtFixed;
    d.Format.Digits = 3;
    d.Format.Decimals = 1;
    d.Format.Suffix = "!";
    d.Alignment = TNumDisplay::AlignRight;
    d.FontColor = 0x123456;
    d.SetHintergrundFarbe(0x00FF00);
    d.Label->Vertsize = 9;
    d.Label->InActiveColor = 0x202020;
    d.resize(200, 40);
    const auto bytes = NumDisplaySave(d);
    TLEDDisplay back;
    TStream st(bytes, false);
    TReader r(st);
    // The record is read as file version 46.
    back.ReadData(r, 46);
    // No bytes may be left over, so reading must consume exactly what writing produced.
    EXPECT_EQ(st.remaining(), 0u);
    EXPECT_EQ(back.GetNDEinheit(), "mbar");
    EXPECT_TRUE(back.AutoRange);
    EXPECT_EQ(back.Format.Flags, fmtFixed);
    EXPECT_EQ(back.Format.Suffix, "!");
    EXPECT_EQ(back.Alignment, TNumDisplay::AlignRight);
    EXPECT_EQ(back.FontColor, 0x123456u);
    EXPECT_EQ(back.HintergrundFarbe, 0x00FF00u);
    EXPECT_EQ(back.Label->Vertsize, 9);
    EXPECT_EQ(back.Label->InActiveColor, 0x202020u);
    EXPECT_EQ(back.size(), QSize(200, 40));
    // Writing the loaded copy again must reproduce the original bytes, which catches any field
    // that is read but not written back.
    EXPECT_EQ(NumDisplaySave(back), bytes);
}

TEST_F(NumDisplayTest, Version39TakesDigitsFromTheDigitFields)
{
    TNumDisplay d;
    d.SetNDVorKomma(5);
    d.SetNDNachKomma(3);
    d.Format.Flags = fmtFixed;
    // The record up to the dimensions, then nothing of version 40.
    auto bytes = NumDisplaySave(d);
    // Cut off the format record and the alignment.
    TStream tail;
    TWriter tw(tail);
    d.Format.SaveToStream(tw);
    tw.WriteInteger(d.Alignment);
    // The tail's length is measured by writing the format record and the alignment to a separate
    // stream; that many bytes are dropped from the end.
    bytes.resize(bytes.size() - tail.size());
    // A version-39 element record lacks the frame, colour and hotkey fields too.
    TStream base;
    TWriter bw(base);
    // Written only to learn how many leading bytes of the full record belong to the base element
    // part.
    d.TFP_Element::WriteData(bw);
    TStream old;
    TWriter ow(old);
    // Rebuilds the element part in the shorter layout: id, a flag, the panel number, 16-bit width
    // and height, the hint and another flag.
    ow.WriteInteger(d.ElementId);
    ow.WriteBoolean(false);
    ow.WriteInteger(d.FrontplattenNR - 10000);
    WriteRaw16(ow, d.width());
    WriteRaw16(ow, d.height());
    ow.WriteString(d.Hint);
    ow.WriteBoolean(false);
    // Appends the display's own fields: everything after the base element part and before the
    // dropped tail.
    ow.Write(bytes.data() + base.size(), bytes.size() - base.size());
    TNumDisplay back;
    // Digits is preset to 9 so the check below proves the value comes from the record, not from
    // what the object already held.
    back.Format.Digits = 9;
    TStream st(old.bytes(), false);
    TReader r(st);
    back.ReadData(r, 39);
    EXPECT_EQ(st.remaining(), 0u);
    // The stored digit fields 5 and 3 become the format's Digits and Decimals.
    EXPECT_EQ(back.Format.Digits, 5);
    EXPECT_EQ(back.Format.Decimals, 3);
    EXPECT_EQ(back.Format.Flags, fmtFixed);
}

TEST_F(NumDisplayTest, DamagedLengthBytesStayInsideTheirFields)
{
    TNumDisplay d;
    auto bytes = NumDisplaySave(d);
    TStream base;
    TWriter bw(base);
    // base.size() is the offset where the display's own fields begin; the first of them is the
    // font name's length.
    d.TFP_Element::WriteData(bw);
    bytes[base.size()] = 200;   // font name length beyond 31
    TNumDisplay back;
    TStream st(bytes, false);
    TReader r(st);
    back.ReadData(r, 46);
    // Even with the bad length, reading ends exactly at the record's end, so the oversized length
    // does not shift the fields that follow.
    EXPECT_EQ(st.remaining(), 0u);
    // The name is cut to 31 characters and still starts with the default "Arial".
    EXPECT_EQ(back.FontName.size(), 31u);
    EXPECT_EQ(back.FontName.substr(0, 5), "Arial");
}

TEST_F(NumDisplayTest, DialogKeepsTheUnitAndAlignment)
{
    TTDisplay t;
    // The hook stands in for the modal loop; done(1) accepts at once, so the dialog applies its
    // values unchanged.
    DialogHooks().RunModal = [](QDialog& d) { d.done(1); return 1; };
    EXPECT_EQ(t.EditProperties(), 1);
    EXPECT_EQ(t.Alignment, TNumDisplay::AlignCenter);
    TNumDisplay n;
    n.SetNDEinheit("Hz");
    EXPECT_EQ(n.EditProperties(), 1);
    EXPECT_EQ(n.GetNDEinheit(), "Hz");
    // The hook is global, so it is cleared before the test ends.
    DialogHooks().RunModal = nullptr;
}

TEST_F(NumDisplayTest, PaintsEveryBranch)
{
    // Only the state that painting updates is checked here, not the pixels of the image.
    QImage img(200, 50, QImage::Format_ARGB32);
    TNumDisplay n;
    n.Format.PlusSign = true;
    n.SetNDValue(12.5);
    n.render(&img);
    // PlusWidth is only set once painting has measured the plus sign.
    EXPECT_GT(n.PlusWidth, 0);   // "+" measured while painting
    // The second render goes through the user-text branch instead of the formatted number.
    n.SetNDFormat(fmtUnformatted);
    n.SetNDUserText("abc");
    n.render(&img);
    TLEDDisplay led;
    led.SetNDValue(1.25);
    led.render(&img);
    // Painting the LED stores its composed caption in the label.
    EXPECT_EQ(led.Label->Caption(), led.ComposeCaption());
}

} // namespace
