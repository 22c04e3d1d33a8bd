// Hardware pins: median filter, raw scaling, change flags, bit masks and the
// small shared routines of the drivers.
#include "hardware/framework/Io_ports.h"
#include "HwTestEnv.h"
#include "hardware/framework/DriverSupport.h"

#include <gtest/gtest.h>

using namespace vk;

// The values 1, 2, 100, 3, 4 leave History as 4, 3, 100, 2, 1. Sorted, that is 1, 2, 3, 4, 100, so
// GetValue gives the middle value 3 and drops the outlier, while Value keeps the newest raw 4.
TEST(Pin, MedianFilterKeepsNewestFirstAndTakesTheMiddle)
{
    TPin p;
    p.FilterLength = 5;
    for (Extended v : {1.0L, 2.0L, 100.0L, 3.0L, 4.0L})
        p.SetValue(v);
    EXPECT_EQ(p.GetValue(), 3.0L);
    EXPECT_EQ(p.Value, 4.0L);
    ASSERT_EQ(p.History.size(), 5u);
    EXPECT_EQ(p.History.front(), 4.0L);
    EXPECT_EQ(p.History.back(), 1.0L);

    TPin fresh;
    fresh.FilterLength = 5;
    // The first value on an empty history fills all five slots with copies of itself.
    fresh.SetValue(7);
    EXPECT_EQ(fresh.History, std::vector<Extended>(5, 7.0L));
    EXPECT_EQ(fresh.GetValue(), 7.0L);

    // An even count takes the upper of the two middle values.
    TPin even;
    even.FilterLength = 4;
    // Sorted, this is 1, 3, 5, 9: the middle pair is 3 and 5, and the upper one, 5, is returned.
    for (Extended v : {1.0L, 9.0L, 3.0L, 5.0L})
        even.SetValue(v);
    EXPECT_EQ(even.GetValue(), 5.0L);
}

TEST(Pin, ShortFilterOrShrunkFilterBehaves)
{
    TPin p;
    p.FilterLength = 2;
    // History is capped at FilterLength: after three values only the newest two, 2 and 50, remain.
    for (Extended v : {1.0L, 50.0L, 2.0L})
        p.SetValue(v);
    EXPECT_EQ(p.History.size(), 2u);
    EXPECT_EQ(p.GetValue(), 2.0L); // no median below three values

    p.FilterLength = 5;
    for (Extended v : {10.0L, 20.0L, 30.0L})
        p.SetValue(v);
    // A shorter FilterLength takes effect on the next SetValue, which trims History to three
    // entries with 40 in front.
    p.FilterLength = 3;
    p.SetValue(40);
    ASSERT_EQ(p.History.size(), 3u);
    EXPECT_EQ(p.History.front(), 40.0L);
    // A length of 0 keeps no history, and GetValue falls back to the last value.
    p.FilterLength = 0;
    p.SetValue(8);
    EXPECT_TRUE(p.History.empty());
    EXPECT_EQ(p.GetValue(), 8.0L);
}

TEST(Pin, ChangedFlagFollowsDifferences)
{
    TPin p;
    p.SetValue(1);
    // TakeChanged returns the flag and clears it.
    EXPECT_TRUE(p.TakeChanged());
    EXPECT_FALSE(p.Changed);
    p.SetValue(1);
    EXPECT_FALSE(p.Changed);
    p.SetValue(2);
    p.SetValue(2);
    EXPECT_TRUE(p.Changed); // the second call leaves it as the first left it
    p.TakeChanged();
    p.SetValue(std::nanl(""));
    p.TakeChanged();
    p.SetValue(std::nanl("")); // unordered values count as equal
    // 3 after NaN is also an unordered comparison, so it counts as no change as well.
    p.SetValue(3);
    EXPECT_FALSE(p.TakeChanged());
}

TEST(Pin, RawScaling)
{
    struct Case {
        Extended value;
        int32_t raw;
    } cases[] = {{1.0L, 51}, {6.0L, 255}, {-1.0L, 0}, {0.0L, 0}, {5.0L, 255}, {0.3L, 15}};
    for (const Case& c : cases) {
        TPin p;
        p.Min = 0;
        p.Max = 5;
        p.SetValue(c.value);
        EXPECT_EQ(p.GetRaw(), c.raw) << "value " << double(c.value);
    }
    TPin p;
    p.Min = 0;
    p.Max = 5;
    // SetRaw converts back, 51 / 255 * 5 = 1 V, and sets Changed but bypasses the filter history.
    p.SetRaw(51);
    EXPECT_NEAR(double(p.Value), 1.0, 1e-12);
    EXPECT_TRUE(p.Changed);
    EXPECT_TRUE(p.History.empty());

    TPin offset; // a signed converter: -10 V at raw 0, +10 V at 4095
    offset.Min = -10;
    offset.Max = 10;
    offset.RawMin = 0;
    offset.RawMax = 4095;
    // 2048 maps to -10 + 2048 / 4095 * 20, about 0.00244 V, and GetRaw maps that back to exactly
    // 2048.
    offset.SetRaw(2048);
    EXPECT_NEAR(double(offset.Value), 0.00244, 1e-4);
    EXPECT_EQ(offset.GetRaw(), 2048);
}

TEST(Pin, LogicLevelsAndRounding)
{
    TPin p;
    p.SetValue(2.5L);
    // High means strictly above 2.5.
    EXPECT_FALSE(p.IsHigh());
    p.SetValue(2.5001L);
    EXPECT_TRUE(p.IsHigh());
    p.SetValue(2.5L);
    // GetRounded rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(p.GetRounded(), 2);
    p.SetValue(3.5L);
    EXPECT_EQ(p.GetRounded(), 4);
}

TEST(Port, BitMasks)
{
    TDOutPort port;
    // All flags are cleared first, so the later checks see only what SetBits16 and SetValue do.
    for (auto& p : port.Pins)
        p->TakeChanged();
    // Bits 0 and 2 are set, so their pins go to 5 V and the rest to 0. A mask write raises no
    // Changed flag.
    port.SetBits16(0x0005);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(port.Pins[i]->Value, (i == 0 || i == 2) ? 5.0L : 0.0L) << i;
        EXPECT_FALSE(port.Pins[i]->Changed) << i;
    }
    EXPECT_EQ(port.GetBits16(), 0x0005);
    port.SetValue(1, 2.5L); // exactly 2.5 is low here
    EXPECT_EQ(port.GetBits16(), 0x0005);
    port.SetValue(7, 5);
    // Pin 1 moved from 0 to 2.5 and pin 7 from 0 to 5, so Changed bits 1 and 7 give 0x0082. Taking
    // them clears the flags, hence 0 on the second call.
    EXPECT_EQ(port.TakeChangedBits16(), 0x0082);
    EXPECT_EQ(port.TakeChangedBits16(), 0);
    // The port has eight pins, so bit 31 of the 32-bit mask has no pin and only bit 0 survives.
    port.SetBits32(int32_t(0x80000001));
    EXPECT_EQ(port.GetBits32(), 1);
}

TEST(Port, GenericPortsByLanguage)
{
    TDOutPort out;
    TDInPort in;
    TAOutPort aout;
    // The default UI language gives German port names.
    EXPECT_EQ(out.Name, "Digitalausgänge");
    ASSERT_EQ(out.PinCount(), 8);
    EXPECT_EQ(out.Pins[3]->Name, "Bit 3");
    EXPECT_EQ(out.Pins[3]->ShortName, "DO3");
    EXPECT_EQ(out.Pins[3]->IsOutput, 1);
    EXPECT_EQ(in.Pins[7]->ShortName, "DI7");
    EXPECT_EQ(in.Pins[7]->IsOutput, 0);
    EXPECT_EQ(aout.PinCount(), 0);

    HwTestEnv env;
    SetUiLanguage(2);
    // After switching to language 2, a newly made port carries the French name.
    TAInPort fr;
    EXPECT_EQ(fr.Name, "Entrées analogiques");
}

TEST(Routines, HexToWord)
{
    struct Case {
        const char* text;
        uint16_t value;
    } cases[] = {{"0378", 0x0378}, {"3f8", 0x03F8}, {"12345", 0x2345}, {"x378", 0x0378}, {"", 0},
                 {"FFFF", 0xFFFF}, {"zz", 0}};
    // Only the low 16 bits remain ("12345" gives 0x2345). The x in "x378" is skipped, and text
    // without any hex digit gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(HexToWord(c.text), c.value) << c.text;
}

TEST(Routines, ClampRoundCrcHex)
{
    EXPECT_EQ(ClampValue(7, 0, 5), 5.0L);
    EXPECT_EQ(ClampValue(-1, 0, 5), 0.0L);
    EXPECT_EQ(ClampValue(4, 5, 3), 5.0L); // min > max: the min test runs last

    // Three significant digits of 12345 give 12300 and two of -0.004567 give -0.0046. A count of 0
    // or 12 digits, or a zero value, comes back unchanged.
    EXPECT_NEAR(double(RoundSignificant(3, 12345)), 12300, 1e-9);
    EXPECT_NEAR(double(RoundSignificant(2, -0.004567L)), -0.0046, 1e-15);
    EXPECT_EQ(RoundSignificant(0, 1.2345L), 1.2345L);
    EXPECT_EQ(RoundSignificant(12, 1.2345L), 1.2345L);
    EXPECT_EQ(RoundSignificant(3, 0), 0.0L);

    // Starting from 0xFFFF and feeding the nine check digits one byte at a time yields 0x4B37.
    uint16_t crc = 0xFFFF;
    for (char c : std::string("123456789"))
        Crc16Update(uint8_t(c), crc);
    EXPECT_EQ(crc, 0x4B37);

    // Hex4 gives four upper-case digits, padded with zeros.
    EXPECT_EQ(Hex4(0x378), "0378");
    EXPECT_EQ(Hex4(0), "0000");
}
