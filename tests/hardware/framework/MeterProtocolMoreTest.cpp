// The text-line, segment-image, fixed-frame and instrument protocols as pure
// functions: frames as the meters send them, what each display shows, and
// how each check finds its frames behind noise, cut frames and other meters'
// frames.
#include "hardware/framework/MeterProtocols.h"
#include "support/GermanNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <set>

using namespace vk;

namespace {

// "01 02 0A" -> bytes.
std::string MeterProtocolMoreBytes(const char* text)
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

void ExpectNear(double actual, double expected)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-9 + 1e-15);
}

// The frame a checker finds first in the stream, as text.
std::string FirstFrame(std::string_view stream, TFrameChecker check)
{
    const TFrameFind f = FindFrame(stream, check);
    return f.Found ? std::string(stream.substr(f.Offset, f.Length)) : std::string("<none>");
}

const char* const kDT4000Frame = "10 20 35 45 5B 69 7F 82 97 A0 B0 C0 D4 E0"; // 12.34 V
// The 15-byte VA18B layout of 12.34 V.
const char* const kVA18B15 = "10 20 3A 4A 5D 69 7F 84 9E A0 B0 C0 D2 E0 F0";

// A VC 608 frame: the bits (numbered from 1) of the packed 15 bytes, sent as
// a start byte, nibble pairs (low first) and "]".
std::string HC608Frame(const std::set<int>& bits)
{
    uint8_t packed[15] = {};
    for (int n : bits)
        packed[(n - 1) / 8] |= uint8_t(1 << ((n - 1) % 8));
    std::string f = "[";
    for (uint8_t b : packed) {
        f += char(b & 0x0F);
        f += char(b >> 4);
    }
    return f + "]";
}

// Segment bits of digit at base bit B: a f e d b g c from B on.
void HC608Digit(std::set<int>& bits, int base, char digit)
{
    static const std::string kCodes[] = {"afedbc", "bc", "abged", "abgcd", "fgbc",
                                         "afgcd", "afgedc", "afbc", "afedbgc", "afgbcd"};
    const std::string order = "afedbgc";
    for (char seg : kCodes[digit - '0'])
        bits.insert(base + int(order.find(seg)));
}

} // namespace

TEST(MeterProtocolsMore, GroupedNumbersIgnoreTheLocale)
{
    test::GermanNumbers german;
    ASSERT_TRUE(german.ok());
    EXPECT_EQ(GroupedNumber(12.34), "12.340");
    EXPECT_EQ(GroupedNumber(-1234.5), "-1,234.500");
    EXPECT_EQ(GroupedNumber(1234567), "1,234,567.000");
    EXPECT_EQ(GroupedNumber(0), "0.000");
}

TEST(MeterProtocolsMore, TextLineMeters)
{
    test::GermanNumbers german;
    ASSERT_TRUE(german.ok());
    // Protek 506: the mode word goes, the number and unit stay.
    const struct {
        const char* line;
        const char* text;
        double value;
        bool overload;
    } pr506[] = {{"DC -1.234 V\r", "-1.234 V", -1.234, false},
                 {"DC 12.34 mV\r", " 12.34 mV", 0.01234, false},
                 {"OH 1.200 Kohm\r", " 1.200 KOhm", 1200, false},
                 {"TE 23.5 ^C\r", " 23.5 \u00B0C", 23.5, false},
                 {"DC O.L V\r", " O.L V", 0, true}};
    for (const auto& c : pr506) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(CheckTextLine(c.line).State, TFrameState::Valid);
        const TMeterReading r = DecodePR506(c.line);
        EXPECT_TRUE(r.Valid);
        EXPECT_EQ(r.Text, c.text);
        ExpectNear(r.Value, c.value);
        EXPECT_EQ(r.Overload, c.overload);
    }
    EXPECT_FALSE(DecodePR506("DC abc V\r").Valid);

    // VC 350: number in 1..8, unit in 9..11.
    TMeterReading r = DecodeVC350("  -1.234mV \r");
    EXPECT_TRUE(r.Valid);
    ExpectNear(r.Value, -1.234e-3);
    EXPECT_EQ(r.Text, "  -1.234mV ");
    r = DecodeVC350("   2.000k\xEA \r");
    ExpectNear(r.Value, 2000);
    EXPECT_EQ(r.Text, "   2.000kOhm");
    r = DecodeVC350("    23.4\xF8" "C \r");
    ExpectNear(r.Value, 23.4);
    EXPECT_EQ(r.Text, "    23.4\u00B0C ");
    r = DecodeVC350("    O.L V  \r");
    EXPECT_TRUE(r.Overload);
    EXPECT_FALSE(DecodeVC350("  1x234 V  \r").Valid) << "a number of other characters is no reading";
    EXPECT_EQ(CheckVC350("  -1.234mVX\r").State, TFrameState::Invalid) << "the 11th is a blank or z";

    // VC 635/655/675: blanks inside the number go, "+" is a blank.
    r = DecodeVC6x5("DC+1 234 mV\r\n");
    EXPECT_TRUE(r.Valid);
    ExpectNear(r.Value, 1.234);
    EXPECT_EQ(r.Text, "DC+1 234 mV");
    r = DecodeVC6x5("DC+1.234 mV\r\n");
    ExpectNear(r.Value, 1.234e-3);
    r = DecodeVC6x5("OH 12.34 k\xEA\r\n");
    ExpectNear(r.Value, 12340);
    EXPECT_EQ(r.Text, "OH 12.34 kOhm");
    EXPECT_EQ(CheckVC6x5("DC+1.234 mV\n").State, TFrameState::Invalid) << "a line without CR is no frame";
    EXPECT_EQ(CheckVC6x5("\r\n").State, TFrameState::Invalid);
    EXPECT_EQ(CheckVC6x5("DC+1.234 mV\r").State, TFrameState::NeedMore);
    // A line longer than 14 characters is skipped whole: its tail " -1.234 V   xx"
    // would otherwise pass for a line and read +1.234.
    const std::string longLine = "DC -1.234 V   xx\r\n";
    EXPECT_EQ(FirstFrame(longLine, CheckVC6x5), "<none>");
    EXPECT_EQ(FirstFrame(longLine + "DC+1.234 mV\r\n", CheckVC6x5), "DC+1.234 mV\r\n");
    EXPECT_EQ(FindFrame(longLine + "DC+1", CheckVC6x5).Offset, longLine.size()) << "the next line waits for its end";
    EXPECT_EQ(FirstFrame("DC+1.234 mV\n" "DC+2.345 mV\r\n", CheckVC6x5), "DC+2.345 mV\r\n");

    // GDM 70x: two readings a record.
    const std::string rec = std::string("\x02") + "00-1.234V   00 5.000KHZ ";
    r = DecodeGDM70x(rec);
    EXPECT_TRUE(r.Valid);
    ExpectNear(r.Value, -1.234);
    EXPECT_TRUE(r.SubDisplay);
    ExpectNear(r.SubValue, 5000);
    EXPECT_EQ(r.Text, "-1.234 V");
    EXPECT_EQ(DecodeGDM70x("\x02" "00 1.000OHM ").Text, "1.000 Ohm");
    EXPECT_FALSE(DecodeGDM70x("\x02").Valid);
}

// Three records in one read: every complete record is decoded in turn (the
// newest shows), the last waits for the STX that ends it.
TEST(MeterProtocolsMore, GDMRecordsRunFromSTXToSTX)
{
    const std::string a = "\x02" "00 1.000V   ", b = "\x02" "00 2.000V   ", c = "\x02" "00 3.000V   ";
    const std::string stream = "xx" + a + b + c;
    TFrameFind f = FindFrame(stream, CheckGDM70x);
    ASSERT_TRUE(f.Found);
    EXPECT_EQ(f.Offset, 2u);
    EXPECT_EQ(stream.substr(f.Offset, f.Length), a);
    f = FindFrame(std::string_view(stream).substr(2 + a.size() + b.size()), CheckGDM70x);
    EXPECT_FALSE(f.Found) << "the last record has no end yet";
    EXPECT_EQ(f.Offset, 0u);
    EXPECT_EQ(CheckGDM70x(std::string("\x02") + std::string(80, '1')).State, TFrameState::Invalid);
}

TEST(MeterProtocolsMore, SegmentImages)
{
    test::GermanNumbers german;
    ASSERT_TRUE(german.ok());
    const std::string dt = MeterProtocolMoreBytes(kDT4000Frame);
    ASSERT_EQ(CheckDT4000ZC(dt).State, TFrameState::Valid);
    TMeterReading r = DecodeDT4000ZC(dt);
    ExpectNear(r.Value, 12.34);
    EXPECT_EQ(r.Text, "12.340 V");
    // minus (byte 1 bit 3), kilo (byte 9 bit 1), ohm (byte 11 bit 2)
    r = DecodeDT4000ZC(MeterProtocolMoreBytes("10 28 35 45 5B 69 7F 82 97 A2 B0 C4 D0 E0"));
    ExpectNear(r.Value, -12340);
    EXPECT_EQ(r.Text, "-12.340 KOhm");
    // Every digit's segment code, each digit once in a frame (the point after two digits).
    const struct {
        const char* frame;
        double value;
    } digits[] = {
        {"10 23 3E 47 5E 6B 7E 87 9E A0 B0 C0 D4 E0", 56.56}, // 5 6 5 6
        {"10 21 35 43 5F 6B 7E 87 9E A0 B0 C0 D4 E0", 79.56}, // 7 9 5 6
        {"10 22 37 41 5F 6F 7F 80 90 A0 B0 C0 D4 E0", 43.80}, // 4 3 8 0
        {"10 20 35 45 5B 6B 7E 80 95 A0 B0 C0 D4 E0", 12.51}, // 1 2 5 1
    };
    for (const auto& d : digits) {
        SCOPED_TRACE(d.frame);
        ASSERT_EQ(CheckDT4000ZC(MeterProtocolMoreBytes(d.frame)).State, TFrameState::Valid);
        ExpectNear(DecodeDT4000ZC(MeterProtocolMoreBytes(d.frame)).Value, d.value);
    }

    // VA18B: the 14-byte layout is the DT 4000 ZC's; the 15-byte one has its own codes.
    const std::string va15 = MeterProtocolMoreBytes(kVA18B15);
    EXPECT_EQ(CheckVA18B(va15).Length, 15u);
    r = DecodeVA18B(va15);
    ExpectNear(r.Value, 12.34);
    EXPECT_EQ(r.Text, "12.340 V");
    const std::string va14 = dt + "\x10";
    EXPECT_EQ(CheckVA18B(dt).State, TFrameState::NeedMore) << "the next byte tells the layout";
    EXPECT_EQ(CheckVA18B(va14).Length, 14u);
    ExpectNear(DecodeVA18B(va14.substr(0, 14)).Value, 12.34);

    // VC 608: 1.234 V with the point after the first digit.
    std::set<int> bits = {52, 114};
    HC608Digit(bits, 45, '0');
    HC608Digit(bits, 53, '1');
    HC608Digit(bits, 61, '2');
    HC608Digit(bits, 89, '3');
    HC608Digit(bits, 97, '4');
    std::string hc = HC608Frame(bits);
    ASSERT_EQ(CheckHC608(hc).State, TFrameState::Valid);
    r = DecodeHC608(hc);
    EXPECT_EQ(r.Text, "0.1234 V");
    ExpectNear(r.Value, 0.1234);
    EXPECT_EQ(r.Range, 1);
    // A blank digit is 0; a digit of no known shape is an overload.
    bits.erase(45 + 1); bits.erase(45 + 2); bits.erase(45 + 3); bits.erase(45); bits.erase(45 + 4); bits.erase(45 + 6);
    bits.insert(43); bits.insert(119);
    r = DecodeHC608(HC608Frame(bits));
    EXPECT_EQ(r.Text, "-0.1234 mV");
    EXPECT_FALSE(r.Overload);
    bits.insert(45 + 5); // a lone middle segment
    r = DecodeHC608(HC608Frame(bits));
    EXPECT_TRUE(r.Overload);
    EXPECT_EQ(r.Text, " O.L mV");
}

// Device bytes decide where the VA18B and VC 608 decoders look: a nibble of
// 0, a short image and a short frame are no frames, so nothing reads past
// them, and the next whole image is found behind them.
TEST(MeterProtocolsMore, ShortAndOutOfPlaceImagesAreSkipped)
{
    const std::string va15 = MeterProtocolMoreBytes(kVA18B15);
    const std::string stream = MeterProtocolMoreBytes("05 10 20 3A 4A 5D") + MeterProtocolMoreBytes("10 20 00 4A") + va15;
    EXPECT_EQ(FirstFrame(stream, CheckVA18B), va15);
    EXPECT_EQ(CheckVA18B(MeterProtocolMoreBytes("10 20 3A 4A")).State, TFrameState::NeedMore);
    EXPECT_EQ(CheckVA18B(MeterProtocolMoreBytes("10 20 3A 0A")).State, TFrameState::Invalid);
    // A decoder handed a cut frame anyway reads nothing past it.
    EXPECT_EQ(DecodeVA18B(MeterProtocolMoreBytes("10 20")).Value, 0.0);

    std::string shortFrame = "[";
    shortFrame += std::string(10, '\x01');
    shortFrame += "]";
    EXPECT_EQ(CheckHC608(shortFrame).State, TFrameState::Invalid) << "packs into 5 bytes";
    EXPECT_FALSE(DecodeHC608(shortFrame).Valid);
    EXPECT_EQ(CheckHC608("[" + std::string(60, '\x01')).State, TFrameState::Invalid) << "no end in sight";
    std::set<int> bits = {114};
    const std::string good = HC608Frame(bits);
    EXPECT_EQ(FirstFrame(shortFrame + good, CheckHC608), good);
}

TEST(MeterProtocolsMore, HygrosensRecordsSetOnlyWhatTheyHold)
{
    TChannelReading r = DecodeHygrometer8711("T 23.5 C 45.2 %\r");
    ASSERT_TRUE(r.Set[0] && r.Set[1]);
    ExpectNear(r.Values[0], 45.2);
    ExpectNear(r.Values[1], 23.5);
    r = DecodeHygrometer8711("T 23.5 C 45.2  \r");
    EXPECT_FALSE(r.Any()) << "no % ends the record";

    r = DecodeThermometer8851("  23.5 C   -4.5 C  \r", 2);
    ASSERT_TRUE(r.Set[0] && r.Set[1]);
    ExpectNear(r.Values[0], 23.5);
    ExpectNear(r.Values[1], -4.5);
    EXPECT_FALSE(DecodeThermometer8851("  23.5     -4.5    \r", 2).Any()) << "neither C nor F";

    r = DecodeAnemometer8903(" 1.25 k  3.40  \r");
    ASSERT_TRUE(r.Set[0] && r.Set[1]);
    ExpectNear(r.Values[0], 3.40);
    ExpectNear(r.Values[1], 1250);
    r = DecodeManometer82xxx("1013.2  hPa");
    ExpectNear(r.Values[0], 1013.2);
    EXPECT_FALSE(DecodeManometer82xxx("----").Any());
}

TEST(MeterProtocolsMore, PCERecords)
{
    test::GermanNumbers german;
    ASSERT_TRUE(german.ok());
    const std::string p910 = "\x02" "4" "1" "86" "0" "2" "00001234" "\r";
    ASSERT_EQ(CheckPCERecord(p910).State, TFrameState::Valid);
    TChannelReading r = DecodePCE910Record(p910);
    ExpectNear(r.Values[0], 1234);
    ExpectNear(r.Values[1], 12.34);
    EXPECT_EQ(r.Text, "12.340 mbar");
    r = DecodePCE910Record("\x02" "4" "1" "23" "1" "3" "00001000" "\r");
    ExpectNear(r.Values[1], -1);
    ExpectNear(r.Values[0], -6894.757293178);
    EXPECT_EQ(r.Text, "-1.000 psi");
    EXPECT_FALSE(DecodePCE910Record("\x02" "4" "1" "99" "0" "2" "00001234" "\r").Any()) << "unknown unit";

    TPCET390Record t = DecodePCET390Record("\x02" "4" "3" "01" "0" "1" "00000234" "\r");
    ASSERT_TRUE(t.Valid);
    EXPECT_EQ(t.Channel, 3);
    ExpectNear(t.Value, 23.4);
    EXPECT_EQ(t.Unit, "\u00B0C");
    t = DecodePCET390Record("\x02" "4" "2" "02" "0" "1" "0000\x18\x18\x18\x18" "\r");
    ASSERT_TRUE(t.Valid);
    EXPECT_TRUE(t.NoSensor);
    EXPECT_FALSE(DecodePCET390Record("\x02" "4" "5" "01" "0" "1" "00000234" "\r").Valid) << "channel 5";
    EXPECT_FALSE(DecodePCET390Record("\x02" "4" "1" "03" "0" "1" "00000234" "\r").Valid) << "unit 3";
}

TEST(MeterProtocolsMore, FixedFrames)
{
    test::GermanNumbers german;
    ASSERT_TRUE(german.ok());
    // LX 1108: digits 1234, lux, range 2.
    const std::string lx = "\x02" "000" "5" "0" "2" "0000" "1234" "\r";
    ASSERT_EQ(CheckLX1108(lx).State, TFrameState::Valid);
    TChannelReading c = DecodeLX1108(lx);
    ExpectNear(c.Values[0], 12.34);
    EXPECT_EQ(c.Values[1], 0.0);
    EXPECT_EQ(c.Values[2], 0.0);
    EXPECT_EQ(c.Values[3], 5.0);
    EXPECT_EQ(c.Text, "12.34 Lux");
    c = DecodeLX1108("\x02" "000" "4" "0" "8" "0000" "12\x18" "4" "\r");
    EXPECT_EQ(c.Values[0], 0.0);
    EXPECT_EQ(c.Values[1], 5.0);
    EXPECT_EQ(c.Text, "000000 Fc");
    EXPECT_EQ(CheckLX1108("\x02" "000" "5" "0" "5" "0000" "1234" "\r").State, TFrameState::Invalid) << "range 5";

    // MS-1280: BCD digits with the point and sign in byte 2.
    TMeterReading r = DecodeMS1280(MeterProtocolMoreBytes("00 01 18 12 34 04 56 78 00"));
    EXPECT_EQ(r.Number, "-1.234");
    EXPECT_EQ(r.Text, "-1.234 V");
    ExpectNear(r.Value, -1.234);
    EXPECT_TRUE(r.SubDisplay);
    ExpectNear(r.SubValue, 56.78);
    r = DecodeMS1280(MeterProtocolMoreBytes("00 11 02 00 12 00 12 34 00"));
    ExpectNear(r.Value, 1.2);
    EXPECT_EQ(r.Number, "001.2");
    ExpectNear(r.SubValue, 1234e3);
    r = DecodeMS1280(MeterProtocolMoreBytes("00 B0 00 00 99 20 00 00 00"));
    EXPECT_EQ(r.Number, "1000");
    EXPECT_FALSE(r.SubDisplay) << "secondary overload";
    r = DecodeMS1280(MeterProtocolMoreBytes("00 01 20 00 00 00 00 00 00"));
    EXPECT_TRUE(r.Overload);
    EXPECT_EQ(r.Text, "O.L V");
    EXPECT_EQ(CheckMS1280(MeterProtocolMoreBytes("00 01 18 12 34 04 56 78 00 00")).State, TFrameState::Invalid);
    EXPECT_EQ(CheckMS1280(MeterProtocolMoreBytes("00 01 18")).State, TFrameState::NeedMore);

    // DPM panel meters: each row steps by ten; "?" in range 6 reads 10000,
    // as the meter shows it.
    const struct {
        const char* frame;
        double value;
        const char* text;
    } dpm[] = {{"61234?0 0\r\n", 1234 * 10000.0, " 1234 A"},
               {"01234?0 0\r\n", 12.34, " 1234 A"},
               {"41234;4 0\r\n", -1.234 * 1000, "-1234 V"},
               {"212349040\r\n", 1234e-3, " 1234 mA"},
               {"71234;0 0\r\n", 1234, " 1234 V"},
               {"11234X0 0\r\n", 1234, " 1234 "}};
    for (const auto& d : dpm) {
        SCOPED_TRACE(d.frame);
        ASSERT_EQ(CheckDPM8xx(d.frame).State, TFrameState::Valid);
        r = DecodeDPM8xx(d.frame);
        ExpectNear(r.Value, d.value);
        EXPECT_EQ(r.Text, d.text);
    }
    EXPECT_EQ(FirstFrame("1234\r\n" "61234?0 0\r\n", CheckDPM8xx), "61234?0 0\r\n");
}

// The first frame of continuity (or of an unknown function) has no scale to
// borrow: it is not a reading. Later ones take the frame before's.
TEST(MeterProtocolsMore, BenningFactorsCarryFromFrameToFrame)
{
    test::GermanNumbers german;
    ASSERT_TRUE(german.ok());
    double factor = std::nan("");
    TMeterReading r = DecodeBenningMM10("012345000\r\n", factor);
    EXPECT_FALSE(r.Valid);
    r = DecodeBenningMM10("012341000\r\n", factor);
    ASSERT_TRUE(r.Valid);
    ExpectNear(r.Value, 1.234);
    EXPECT_EQ(r.Text, "1.234 V");
    r = DecodeBenningMM10("012345000\r\n", factor);
    ASSERT_TRUE(r.Valid);
    ExpectNear(r.Value, 1.234);
    EXPECT_EQ(r.Unit, "Cont");
    // kilo-ohm in range 2, minus in byte 6
    r = DecodeBenningMM10("212343400\r\n", factor);
    ExpectNear(r.Value, -12340);
    EXPECT_EQ(r.Text, "-12.340 KOhm");
    r = DecodeBenningMM10("41234;000\r\n", factor);
    ExpectNear(r.Value, 1234 * 10.0 / 1e5);
    EXPECT_EQ(r.Unit, "mV");
}

TEST(MeterProtocolsMore, UT70AndPeakTech)
{
    test::GermanNumbers german;
    ASSERT_TRUE(german.ok());
    // UT70D: a leading E2 is part of the frame and dropped before the fields.
    const std::string volts = MeterProtocolMoreBytes("E2 00 D8 80 00 00 30 31 32 33 34 00 00");
    ASSERT_EQ(CheckUT70D(volts).Length, 13u);
    TMeterReading r = DecodeUT70D(volts);
    EXPECT_EQ(r.Text, " 1.234 V");
    ExpectNear(r.Value, 1.234);
    EXPECT_EQ(DecodeUT70D(volts.substr(1)).Text, " 1.234 V");
    // frequency: five digits; the range byte's bit 6 is not part of the code
    r = DecodeUT70D(MeterProtocolMoreBytes("00 D8 D4 00 04 31 32 33 34 35 00 00"));
    EXPECT_EQ(r.Text, " 1.2345 kHz");
    ExpectNear(r.Value, 1234.5);
    r = DecodeUT70D(MeterProtocolMoreBytes("00 E0 8A 00 18 30 31 32 33 34 00 00"));
    EXPECT_TRUE(r.Overload);
    EXPECT_EQ(r.Text, " O.L kOhm");
    r = DecodeUT70D(MeterProtocolMoreBytes("00 B0 8A 00 10 30 31 32 33 34 00 00"));
    EXPECT_EQ(r.Text, "-123.4 mA");

    // UT70B: "=" in range 1 puts a blank where the point would go.
    r = DecodeUT70B("11234=0\r\n");
    EXPECT_EQ(r.Text, " 1234  uA");
    ExpectNear(r.Value, 1234e-6);
    r = DecodeUT70B("01234;4\r\n");
    EXPECT_EQ(r.Text, "-123.4 mV");
    r = DecodeUT70B("00234400\r\n");
    EXPECT_EQ(r.Text, " 0234  \u00B0F");
    // The overload flag beside valid digits: O.L shows, the digits stay the reading.
    r = DecodeUT70B("0123411\r\n");
    EXPECT_TRUE(r.Overload);
    EXPECT_EQ(r.Text, " O.L V");
    ExpectNear(r.Value, 1.234);
    // Digit 2 at 10 has no digits to read.
    r = DecodeUT70B("01:3411\r\n");
    EXPECT_TRUE(r.Overload);
    EXPECT_EQ(r.Text, " O.L V");
    EXPECT_EQ(r.Value, 0.0);
    EXPECT_EQ(CheckUT70B("11234=0\r\n").Length, 9u);

    // PeakTech 3430: frequency in range 4 is KHz with e = -2.
    const std::string khz = "401234200000\r\n";
    ASSERT_EQ(CheckPeakTech3430(khz).State, TFrameState::Valid);
    r = DecodePeakTech3430(khz);
    EXPECT_EQ(r.Text, "12.3400 KHz");
    ExpectNear(r.Value, 12340);
    EXPECT_EQ(r.Range, 4);
    r = DecodePeakTech3430("201234;40000\r\n");
    EXPECT_EQ(r.Text, "-12.3400 V");
    r = DecodePeakTech3430("301234110000\r\n");
    EXPECT_TRUE(r.Overload);
    EXPECT_EQ(r.Text, "O.L ");
    r = DecodePeakTech3430("201234100010\r\n");
    EXPECT_EQ(r.Text, "123.4000 %");
    EXPECT_EQ(CheckPeakTech3430("40123420000\r\n").State, TFrameState::Invalid) << "13 bytes";
}

TEST(MeterProtocolsMore, SartoriusLines)
{
    test::GermanNumbers german;
    ASSERT_TRUE(german.ok());
    EXPECT_EQ(std::string(kSartoriusRequest), "\x1B" "P\r\n");
    const std::string stable = "-    12.34 g \r\n";
    ASSERT_EQ(CheckSartorius(stable).Length, stable.size());
    TMeterReading r = DecodeSartorius(stable);
    ExpectNear(r.Value, -12.34);
    EXPECT_TRUE(r.SubDisplay);
    EXPECT_EQ(r.SubValue, 5.0);
    EXPECT_EQ(r.Text, "-12.34 g");
    r = DecodeSartorius("+   100.05   \r\n");
    ExpectNear(r.Value, 100.05);
    EXPECT_FALSE(r.SubDisplay) << "settling: no unit";
    EXPECT_EQ(r.SubValue, 0.0);
    EXPECT_FALSE(DecodeSartorius("+   --------   \r\n").Valid);
    EXPECT_EQ(CheckSartorius("12 g\r\n").State, TFrameState::Invalid);
    EXPECT_EQ(FirstFrame("g \r\n" + stable, CheckSartorius), stable);
}

// Another meter's frames in a stream: each check finds only its own.
TEST(MeterProtocolsMore, OtherMetersFramesAreNotTaken)
{
    const std::string dt = MeterProtocolMoreBytes(kDT4000Frame);
    const std::string peak = "401234200000\r\n";
    const std::string dpm = "61234?0 0\r\n";
    EXPECT_EQ(FirstFrame(dt + dpm, CheckDPM8xx), dpm);
    EXPECT_EQ(FirstFrame(dpm + dt, CheckDT4000ZC), dt);
    EXPECT_EQ(FirstFrame(dt + peak, CheckPeakTech3430), peak);
    EXPECT_EQ(FirstFrame(dt, CheckDPM8xx), "<none>");
    EXPECT_EQ(FirstFrame(dt, CheckVC6x5), "<none>");
}
