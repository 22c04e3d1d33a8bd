// The meter protocols as pure functions: frames written out byte by byte as
// the meters send them, and what each meter's display shows for them.
#include "hardware/framework/MeterProtocols.h"
#include "support/GermanNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace vk;

namespace {

// "01 02 0A" -> bytes.
std::string MeterProtocolHex(const char* text)
{
    std::string out;
    unsigned v;
    int n;
    while (std::sscanf(text, " %2x%n", &v, &n) == 1) {
        out += char(v);
        text += n;
    }
    return out;
}

struct TDecodeCase {
    const char* Frame;   // hex bytes
    const char* Text;    // display text (UTF-8)
    double Value;
    bool Overload;
};

void ExpectReading(const TMeterReading& r, const TDecodeCase& c)
{
    EXPECT_EQ(r.Text, c.Text);
    EXPECT_NEAR(r.Value, c.Value, std::fabs(c.Value) * 1e-9 + 1e-15);
    EXPECT_EQ(r.Overload, c.Overload);
}

struct TProtocol {
    const char* Name;
    TFrameChecker Check;
    TMeterReading (*Decode)(std::string_view);
};

// Every case must also pass its protocol's frame check as a whole frame.
void RunTable(const TProtocol& p, std::initializer_list<TDecodeCase> cases)
{
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(std::string(p.Name) + " " + c.Frame);
        const std::string frame = MeterProtocolHex(c.Frame);
        const TFrameCheck check = p.Check(frame);
        EXPECT_EQ(check.State, TFrameState::Valid);
        EXPECT_EQ(check.Length, frame.size());
        ExpectReading(p.Decode(frame), c);
    }
}

const TProtocol kVC9x0{"VC9x0", CheckVC9x0, DecodeVC9x0};
const TProtocol kVC8x0{"VC8x0", CheckVC8x0, DecodeVC8x0};
const TProtocol kUT803{"UT803", CheckUT803, DecodeUT803};
const TProtocol kVC850{"VC850", CheckVC850, DecodeVC850};
const TProtocol kVC870{"VC870", CheckVC870, DecodeVC870};
const TProtocol kUT61E{"UT61E", CheckUT61E, DecodeUT61E};

} // namespace

TEST(MeterNumbers, PrefixFactorsScaleToBaseUnits)
{
    const struct {
        const char* unit;
        double factor;
    } cases[] = {{"psi", 1},      {"pF", 1e-12},   {"nF", 1e-9},     {"\u00B5A", 1e-6}, {"\xB5" "A", 1e-6},
                 {"uA", 1e-6},    {"mV", 1e-3},    {"kOhm", 1e3},    {"KHz", 1e3},      {"MOhm", 1e6},
                 {"GHz", 1e9},    {"", 1},         {"\u00B0C", 1},   {"Ohm", 1},        {"V", 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PrefixFactor(c.unit), c.factor) << c.unit;
}

TEST(MeterNumbers, NumbersComeOutOfTextsWhateverTheLocale)
{
    test::GermanNumbers german;
    ASSERT_TRUE(german.ok());
    EXPECT_EQ(ExtractNumber("U = -12.5 mV"), "-12.5");
    EXPECT_EQ(ExtractNumber("Ohm"), "");
    EXPECT_EQ(ExtractNumber(""), "");
    EXPECT_EQ(ExtractNumber("x7"), "7");
    EXPECT_DOUBLE_EQ(MeterNumber("-012.34"), -12.34);
    EXPECT_DOUBLE_EQ(MeterNumber(" 1.234"), 1.234);
    EXPECT_DOUBLE_EQ(MeterNumber("1234 "), 1234);
    EXPECT_DOUBLE_EQ(MeterNumber(" O.L"), 0);
    EXPECT_DOUBLE_EQ(MeterNumber(" 12:45"), 12);
    EXPECT_EQ(TrimBlanks("  kOhm "), "kOhm");
}

TEST(MeterProtocols, VC9x0DigitNibbles)
{
    RunTable(kVC9x0, {
        {"01 02 03 04 05 02 04 00 00", " 1.234 kOhm", 1234, false},        // digit 5 not shown in resistance
        {"00 01 02 03 04 00 03 00 04", "-012.34 mV", -0.01234, false},     // sign in byte 8 bit 2
        {"00 00 02 03 04 00 06 00 00", " 0023.4 \u00B0C", 23.4, false},
        {"01 02 03 04 05 02 0C 00 00", " 1.2345 kHz", 1234.5, false},
        {"01 02 03 04 05 03 05 00 00", " 1.2345 uF", 1.2345e-6, false},
        {"01 02 03 04 05 00 07 00 00", " 123.45 uA", 123.45e-6, false},
        {"00 0A 00 00 00 00 01 00 00", " O.L V", 0, true},                 // a nibble of 10 in digit 2
        // the same as characters with a line end
        {"31 32 33 34 35 32 34 30 30 0D 0A", " 1.234 kOhm", 1234, false},
        // Overload as the meter sends it: letters (nibbles above 9) in the
        // digits, "::0<:" on resistance, volts and diode test.
        {"3A 3A 30 3C 3A 35 34 30 31 0D 0A", " O.L MOhm", 0, true},
        {"3A 3A 30 3C 3A 30 31 30 30 0D 0A", " O.L V", 0, true},
        {"3A 3A 30 3C 3A 30 3B 30 30 0D 0A", " O.L V", 0, true},
        {"30 3A 3F 3F 3F 32 34 30 30 0D 0A", " O.L kOhm", 0, true},
        // Duty cycle: five digits 05000 are 50.00 %, not 0.05.
        {"30 35 30 30 30 30 3F 30 30 0D 0A", " 050.00 %", 50, false},
        {"31 32 33 34 35 31 3F 30 30 0D 0A", " 123.45 %", 123.45, false},
    });
}

// Frames with letters in the digits are frames: behind noise and behind a
// cut frame the scan still lands on them.
TEST(MeterProtocols, VC9x0OverloadFramesAreFoundInTheStream)
{
    const std::string overload = MeterProtocolHex("3A 3A 30 3C 3A 35 34 30 31 0D 0A");
    const std::string reading = MeterProtocolHex("31 32 33 34 35 32 34 30 30 0D 0A");
    const std::string stream = std::string("\x00\xFF\r\n", 4) + reading.substr(4) + overload + reading;
    const TFrameFind first = FindFrame(stream, CheckVC9x0);
    ASSERT_TRUE(first.Found);
    EXPECT_EQ(first.Offset, 4 + reading.size() - 4);
    EXPECT_EQ(first.Length, overload.size());
    EXPECT_EQ(DecodeVC9x0(std::string_view(stream).substr(first.Offset, first.Length)).Text, " O.L MOhm");
    const size_t next = first.Offset + first.Length;
    const TFrameFind second = FindFrame(std::string_view(stream).substr(next), CheckVC9x0);
    ASSERT_TRUE(second.Found);
    EXPECT_EQ(second.Offset, 0u);
    EXPECT_EQ(DecodeVC9x0(std::string_view(stream).substr(next, second.Length)).Text, " 1.234 kOhm");
    // A line end inside the nine bytes is no frame.
    EXPECT_EQ(CheckVC9x0(MeterProtocolHex("32 33 34 35 32 34 30 0D 0A 31 32")).State, TFrameState::Invalid);
}

TEST(MeterProtocols, VC8x0SegmentImages)
{
    RunTable(kVC8x0, {
        // 0 1 . 2 3, m V
        {"10 27 3D 40 55 6D 7B 81 9F A0 B8 C0 D4 E8", " 01.23 mV", 0.00123, false},
        {"18 27 3D 40 55 6D 7B 81 9F A0 B8 C0 D4 E8", "AC  01.23 mV", 0.00123, false},
        {"14 2F 3D 40 55 6D 7B 81 9F A0 B8 C0 D4 E8", "DC -01.23 mV", -0.00123, false},
        // a temperature: °C, no AC/DC word
        {"18 27 3D 40 55 6D 7B 81 9F A0 B0 C0 D0 E1", " 01.23 \u00B0C", 1.23, false},
        {"10 27 3D 40 55 6D 7B 81 9F A2 B0 C4 D0 E8", " 01.23 KOhm", 1230, false},
        {"10 27 3D 40 55 6D 7B 81 9F A0 B4 C0 D0 E8", " 01.23 %", 1.23, false},
        // an L in digit 3 (segments d e f) and a blank digit 1: overload
        {"10 27 3D 40 55 66 78 81 9F A0 B8 C0 D4 E8", "  O.L mV", 0, true},
        {"10 20 30 40 55 6D 7B 81 9F A0 B8 C0 D4 E8", "  O.L mV", 0, true},
    });
}

TEST(MeterProtocols, UT803Characters)
{
    RunTable(kUT803, {
        {"30 31 32 33 34 31 30 0D 0A", " 1.234 V", 1.234, false},
        {"32 30 34 37 30 33 30 0D 0A", " 04.70 kOhm", 4700, false},
        {"30 31 32 33 34 31 34 0D 0A", "-1.234 V", -1.234, false},
        {"30 31 32 33 34 3F 30 0D 0A", " 12.34 mA", 0.01234, false},
        {"34 31 32 33 34 3B 30 0D 0A", " 123.4 mV", 0.1234, false},
        {"33 31 32 33 34 36 30 0D 0A", " 1.234 uF", 1.234e-6, false},
        // temperature: whole degrees, °F unless byte 6 bit 3
        {"30 30 30 37 35 34 30 0D 0A", " 0075  \u00B0F", 75, false},
        {"30 30 30 37 35 34 38 0D 0A", " 0075  \u00B0C", 75, false},
        // the overload flag beside valid digits: O.L shows, the digits stay the reading
        {"30 31 32 33 34 31 31 0D 0A", " O.L V", 1.234, true},
        {"32 30 34 37 30 33 31 0D 0A", " O.L kOhm", 4700, true},
        // digit 2 at 10: no digits, no reading
        {"30 31 3A 33 34 31 31 0D 0A", " O.L V", 0, true},
        {"30 31 3A 33 34 31 30 0D 0A", " O.L V", 0, true},
        // with two option bytes before the line end
        {"30 31 32 33 34 31 30 30 30 0D 0A", " 1.234 V", 1.234, false},
    });
}

TEST(MeterProtocols, VC850Characters)
{
    RunTable(kVC850, {
        // + 1234, point code 2, SB1..SB4 (m, V), bar graph
        {"2B 31 32 33 34 20 32 31 00 40 80 00 0D 0A", " 12.34 mV", 0.01234, false},
        {"2D 31 32 33 34 20 32 31 00 40 80 00 0D 0A", "-12.34 mV", -0.01234, false},
        {"2B 31 32 33 34 20 31 00 02 00 04 00 0D 0A", " 1.234 nF", 1.234e-9, false},
        {"2B 31 32 33 34 20 34 00 00 20 20 00 0D 0A", " 123.4 KOhm", 123400, false},
        {"2B 31 32 33 34 20 30 00 00 00 80 00 0D 0A", " 1234  V", 1234, false},
        {"2B 30 30 32 33 20 34 00 00 00 02 00 0D 0A", " 002.3 \u00B0C", 2.3, false},
        {"2B 30 30 32 33 20 34 00 00 00 01 00 0D 0A", " 002.3 \u00B0F", 2.3, false},
        {"2B 30 35 30 30 20 34 00 00 02 00 00 0D 0A", " 050.0 %", 50, false},
        {"2B 31 32 33 34 20 32 00 00 80 40 00 0D 0A", " 12.34 \u00B5A", 12.34e-6, false},
        {"2B 3F 30 3A 3F 20 31 00 00 10 20 00 0D 0A", " O.L MOhm", 0, true},
        // the VC 830's diode test: only the diode symbol, the reading in volts
        {"2B 30 35 34 33 20 31 01 80 04 00 00 0D 0A", " 0.543 V", 0.543, false},
    });
}

TEST(MeterProtocols, VC870DualDisplay)
{
    // function, mode, range, main digits, secondary digits, 13..14, status 15,
    // 16..19, secondary display 20, CR LF
    RunTable(kVC870, {
        {"30 30 31 31 32 33 34 35 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 12.345 V", 12.345, false},
        {"30 30 31 31 32 33 34 35 30 30 30 30 30 30 30 34 30 30 30 30 30 0D 0A", "-12.345 V", -12.345, false},
        // resistance, the VC 870's own ranges: 400.00 Ohm, 4.0000 k, 400.00 k, 4000.0 k, 40.000 M, 400.00 M
        {"32 30 30 30 34 37 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 047.00 Ohm", 47, false},
        {"32 30 31 30 34 37 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 0.4700 kOhm", 470, false},
        {"32 30 32 30 34 37 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 047.00 kOhm", 47000, false},
        {"32 30 33 30 34 37 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 0470.0 kOhm", 470000, false},
        {"32 30 34 31 32 33 34 35 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 12.345 MOhm", 12.345e6, false},
        {"32 30 35 31 32 33 34 35 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 123.45 MOhm", 123.45e6, false},
        {"33 30 32 31 32 33 34 35 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 1.2345 uF", 1.2345e-6, false},
        {"35 30 33 31 32 33 34 35 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 12.345 kHz", 12345, false},
        {"31 31 30 30 30 32 33 34 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 0023.4 \u00B0", 23.4, false},
        {"36 30 30 31 32 33 34 35 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 123.45 uA", 123.45e-6, false},
        {"30 30 31 31 32 33 34 35 30 30 30 30 30 30 30 31 30 30 30 30 30 0D 0A", " O.L V", 0, true},
        // duty cycle (frequency in the alternate mode): 05000 is 50.00 %
        {"35 31 30 30 35 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A", " 050.00 %", 50, false},
    });
    // Power with the secondary display: four digits before its point, VA in the alternate mode.
    const TMeterReading va = DecodeVC870(MeterProtocolHex("39 31 30 30 30 31 32 33 31 32 33 34 35 30 30 30 30 30 30 30 31 0D 0A"));
    EXPECT_TRUE(va.SubDisplay);
    EXPECT_DOUBLE_EQ(va.SubValue, 1234.5);
    EXPECT_EQ(va.Text, " 00.123 ");
    const TMeterReading hz = DecodeVC870(MeterProtocolHex("39 30 30 30 30 31 32 33 31 32 33 34 35 30 30 30 30 30 30 30 31 0D 0A"));
    EXPECT_DOUBLE_EQ(hz.SubValue, 1234.5);
    EXPECT_EQ(hz.Text, " 0012.3 W");
}

// Every range of every function of the VC 870 but resistance: where the
// point goes on the main display (digits 12345) and on the secondary one
// (54321), and the unit. A range the table does not list puts the point
// after two digits.
TEST(MeterProtocols, VC870PointAndUnitOfEveryRange)
{
    struct TRow {
        char function;
        bool alt;
        char range;
        const char* text;
        double value, sub;
    };
    const TRow rows[] = {
        // voltage: 4.0000, 40.000, 400.00, 4000.0 V
        {'0', false, '0', " 1.2345 V", 1.2345, 5.4321},
        {'0', false, '1', " 12.345 V", 12.345, 54.321},
        {'0', false, '2', " 123.45 V", 123.45, 543.21},
        {'0', false, '3', " 1234.5 V", 1234.5, 5432.1},
        {'0', false, '7', " 12.345 V", 12.345, 54.321},
        // millivolts; the temperature in the alternate mode
        {'1', false, '0', " 123.45 mV", 0.12345, 0.54321},
        {'1', true, '0', " 1234.5 \u00B0", 1234.5, 5432.1},
        // capacitance: 40.000 nF, 400.00 nF, 4.0000 uF, 40.000 uF, 400.00 uF, 4000.0 uF, 40.000 mF
        {'3', false, '0', " 12.345 nF", 12.345e-9, 54.321e-9},
        {'3', false, '1', " 123.45 nF", 123.45e-9, 543.21e-9},
        {'3', false, '2', " 1.2345 uF", 1.2345e-6, 5.4321e-6},
        {'3', false, '3', " 12.345 uF", 12.345e-6, 54.321e-6},
        {'3', false, '4', " 123.45 uF", 123.45e-6, 543.21e-6},
        {'3', false, '5', " 1234.5 uF", 1234.5e-6, 5432.1e-6},
        {'3', false, '6', " 12.345 mF", 12.345e-3, 54.321e-3},
        // the other voltage function: one range
        {'4', false, '0', " 1.2345 V", 1.2345, 5.4321},
        // frequency: 40.000, 400.00 Hz, 4.0000, 40.000, 400.00 kHz, 4.0000, 40.000, 400.00 MHz
        {'5', false, '0', " 12.345 Hz", 12.345, 54.321},
        {'5', false, '1', " 123.45 Hz", 123.45, 543.21},
        {'5', false, '2', " 1.2345 kHz", 1234.5, 5432.1},
        {'5', false, '3', " 12.345 kHz", 12345, 54321},
        {'5', false, '4', " 123.45 kHz", 123450, 543210},
        {'5', false, '5', " 1.2345 MHz", 1.2345e6, 5.4321e6},
        {'5', false, '6', " 12.345 MHz", 12.345e6, 54.321e6},
        {'5', false, '7', " 123.45 MHz", 123.45e6, 543.21e6},
        // the duty cycle as the meter shows it
        {'5', true, '0', " 123.45 %", 123.45, 543.21},
        // microamperes: 400.00, 4000.0 uA; milliamperes: 40.000, 400.00 mA; amperes: 40.000 A
        {'6', false, '0', " 123.45 uA", 123.45e-6, 543.21e-6},
        {'6', false, '1', " 1234.5 uA", 1234.5e-6, 5432.1e-6},
        {'7', false, '0', " 12.345 mA", 12.345e-3, 54.321e-3},
        {'7', false, '1', " 123.45 mA", 123.45e-3, 543.21e-3},
        {'8', false, '0', " 12.345 A", 12.345, 54.321},
        // power: the secondary display shows the frequency, or the apparent power in the alternate mode
        {'9', false, '0', " 1234.5 W", 1234.5, 5432.1},
        {'9', true, '0', " 12.345 ", 12.345, 5432.1},
        // a function the table does not know
        {':', false, '0', " 12.345 ", 12.345, 54.321},
    };
    for (const TRow& row : rows) {
        std::string frame = {row.function, row.alt ? '1' : '0', row.range};
        frame += "12345";   // main digits
        frame += "54321";   // secondary digits
        frame += "00";
        frame += '0';       // status: no overload, no sign
        frame += "0000";
        frame += '1';       // secondary display on
        frame += "\r\n";
        SCOPED_TRACE(std::string("function ") + row.function + (row.alt ? " alternate" : "") + ", range " + row.range);
        ASSERT_EQ(CheckVC870(frame).State, TFrameState::Valid);
        const TMeterReading r = DecodeVC870(frame);
        EXPECT_EQ(r.Text, row.text);
        EXPECT_NEAR(r.Value, row.value, std::fabs(row.value) * 1e-9);
        EXPECT_FALSE(r.Overload);
        EXPECT_TRUE(r.SubDisplay);
        EXPECT_NEAR(r.SubValue, row.sub, std::fabs(row.sub) * 1e-9);
    }
}

TEST(MeterProtocols, UT61ECharacters)
{
    RunTable(kUT61E, {
        // the frequency of a voltage: the Hz ranges decide, whatever the function
        {"34 31 32 33 34 35 31 30 30 30 31 30 0D 0A", " 123.45 kHz", 123450, false},
        {"30 31 32 33 34 35 3F 30 30 30 30 30 0D 0A", " 12.345 mA", 0.012345, false},
        {"32 31 32 33 34 35 33 30 30 30 30 30 0D 0A", " 12.345 kOhm", 12345, false},
        {"34 31 32 33 34 35 3B 30 30 30 30 30 0D 0A", " 123.45 mV", 0.12345, false},
        {"34 31 32 33 34 35 3B 34 30 30 30 30 0D 0A", "-123.45 mV", -0.12345, false},
        {"31 31 32 33 34 35 3B 30 30 30 30 30 0D 0A", " 12.345 V", 12.345, false},
        // frequency ranges 0..7: 220.00, 2200.0, 220.00 Hz, 22.000, 220.00 kHz, 2.2000, 22.000, 220.00 MHz
        {"30 31 32 33 34 35 32 30 30 30 30 30 0D 0A", " 123.45 Hz", 123.45, false},
        {"31 31 32 33 34 35 32 30 30 30 30 30 0D 0A", " 1234.5 Hz", 1234.5, false},
        {"32 31 32 33 34 35 32 30 30 30 30 30 0D 0A", " 123.45 Hz", 123.45, false},
        {"33 31 32 33 34 35 32 30 30 30 30 30 0D 0A", " 12.345 kHz", 12345, false},
        {"35 31 32 33 34 35 32 30 30 30 30 30 0D 0A", " 1.2345 MHz", 1.2345e6, false},
        {"37 31 32 33 34 35 32 30 30 30 30 30 0D 0A", " 123.45 MHz", 123.45e6, false},
        // the frequency of a voltage in range 0 follows the same table
        {"30 31 32 33 34 35 31 30 30 30 31 30 0D 0A", " 123.45 Hz", 123.45, false},
        {"32 31 32 33 34 35 36 30 30 30 30 30 0D 0A", " 1.2345 uF", 1.2345e-6, false},
        {"30 30 30 35 30 30 32 38 30 30 30 30 0D 0A", " 0050.0 %", 50, false},
        {"34 31 32 33 34 35 3B 31 30 30 30 30 0D 0A", " O.L mV", 0, true},
    });
}

TEST(MeterProtocols, TextLinesSplitIntoModeNumberAndUnit)
{
    const std::string line = "DC -1.234   V\r";
    ASSERT_EQ(CheckMetexLine(line).State, TFrameState::Valid);
    const TMetexLine l = SplitMetexLine(line);
    EXPECT_EQ(l.Mode, "DC");
    EXPECT_EQ(l.Number, "-1.234");
    EXPECT_EQ(l.Unit, "V");
    EXPECT_EQ(CheckMetexLine("DC -1.23").State, TFrameState::NeedMore);
    EXPECT_EQ(CheckMetexLine("DC\r-1.234   V\r").State, TFrameState::Invalid);
}

// Noise, a cut frame or a frame of another protocol before a good frame: the
// scan lands on the good frame; a frame still arriving waits for more bytes.
TEST(MeterProtocols, FramesAreFoundAfterAnythingInFront)
{
    const struct {
        const TProtocol* p;
        const char* frame;
    } frames[] = {
        {&kVC8x0, "10 27 3D 40 55 6D 7B 81 9F A0 B8 C0 D4 E8"},
        {&kUT803, "30 31 32 33 34 31 30 0D 0A"},
        {&kVC850, "2B 31 32 33 34 20 32 31 00 40 80 00 0D 0A"},
        {&kVC870, "30 30 31 31 32 33 34 35 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A"},
        {&kUT61E, "34 31 32 33 34 35 31 30 30 30 31 30 0D 0A"},
        {&kVC9x0, "31 32 33 34 35 32 34 30 30 0D 0A"},
    };
    const std::string others[] = {MeterProtocolHex("10 27 3D 40 55 6D 7B 81 9F A0 B8 C0 D4 E8"),
                                  MeterProtocolHex("2B 31 32 33 34 20 32 31 00 40 80 00 0D 0A"), "DC -1.234   V\r"};
    for (const auto& f : frames) {
        const std::string frame = MeterProtocolHex(f.frame);
        std::vector<std::string> prefixes = {"", std::string("\x00\xFF\x13\x80\x7F", 5), "\r\n\r\n",
                                             frame.substr(frame.size() / 2)};
        for (const std::string& o : others)
            if (o != frame)
                prefixes.push_back(o);
        for (const std::string& pre : prefixes) {
            SCOPED_TRACE(std::string(f.p->Name) + " after " + std::to_string(pre.size()) + " bytes");
            const std::string stream = pre + frame;
            const TFrameFind at = FindFrame(stream, f.p->Check);
            ASSERT_TRUE(at.Found);
            EXPECT_EQ(at.Offset, pre.size());
            EXPECT_EQ(at.Length, frame.size());
            EXPECT_EQ(f.p->Decode(std::string_view(stream).substr(at.Offset, at.Length)).Text,
                      f.p->Decode(frame).Text);
        }
        // The first part of a frame: nothing yet, the scan stops at its start.
        const std::string partial = "\r\n" + frame.substr(0, frame.size() - 3);
        const TFrameFind wait = FindFrame(partial, f.p->Check);
        EXPECT_FALSE(wait.Found) << f.p->Name;
        EXPECT_EQ(wait.Offset, 2u) << f.p->Name;
    }
}
