// The LCR 4080 meter: its answer decoded field by field, and the request and
// answer cycle against a meter on a pseudo-terminal.
#include "hardware/serial/IO_LCR4080.h"

#include "InstrumentLine.h"
#include "platform/Filer.h"

#include <cmath>

using namespace vk;
using namespace vk::test;

namespace {

struct Packet {
    char fn = 'C', fn2 = 'D', freq = 'A', ps = 'S', am = 'A';
    std::string main = "01234";
    char mainRange = '1';
    std::string sub = "0000";
    char subRange = '0';
    std::string d = "0000";
    char dRange = '0';
    std::string q = "0000";
    char qRange = '0';
    std::string flags = "      000 000";  // characters 27 to 36, then beyond

    // 37 characters and CR LF: 39, one more than the meter's threshold.
    std::string Text() const
    {
        std::string s;
        s += fn;
        s += fn2;
        s += freq;
        s += ps;
        s += am;
        s += main;
        s += mainRange;
        s += sub;
        s += subRange;
        s += ' ';
        s += d;
        s += dRange;
        s += q;
        s += qRange;
        s += flags.substr(0, 10);
        return s + "\r\n";
    }
};

TLcrReading Decoded(const Packet& p)
{
    TLcrReading r{};
    EXPECT_TRUE(DecodeLcr4080(p.Text(), r)) << p.Text();
    return r;
}

enum { MV, MOL, L, C, R, SV, SOL, Q, D, R2, QV, QOL, DV, DOL, AB, PS, AM, SET, FUSE, HOLD, VT, REL, LIM, TOL, BKL, AI, BAT };

} // namespace

TEST(LCR4080Decode, MainValuePointAndFactorByFrequencyFunctionAndRange)
{
    struct Case {
        char freq, fn, range;
        const char* digits;
        long double value;
    } const cases[] = {
        // 120 Hz inductance in range 6: five digits and no point.
        {'B', 'L', '6', "12345", 12345.0L},
        {'B', 'L', '1', "12345", 123.45e-3L},
        {'B', 'L', '7', "12345", 0.12345L},
        {'B', 'C', '6', "12345", 12.345e-3L},
        {'B', 'C', '3', "12345", 12.345e-6L},
        {'B', 'R', '5', "12345", 1234.5e3L},
        {'A', 'C', '0', "12345", 1234.5e-12L},
        {'A', 'C', '1', "12345", 12.345e-9L},
        {'A', 'C', '5', "12345", 123.45e-6L},
        {'A', 'L', '0', "01000", 100.0e-6L},
        {'A', 'L', '4', "12345", 12.345L},
        {'A', 'R', '4', "12345", 123.45e3L},
        {'A', 'R', '6', "12345", 12.345e6L},
        {'A', 'R', '0', "12345", 12.345L},
        // an unknown test frequency: the point before all five digits
        {'X', 'C', '1', "12345", 0.12345L},
    };
    for (const Case& c : cases) {
        Packet p;
        p.freq = c.freq;
        p.fn = c.fn;
        p.mainRange = c.range;
        p.main = c.digits;
        const TLcrReading r = Decoded(p);
        EXPECT_NEAR(double(r[MV]), double(c.value), std::fabs(double(c.value)) * 1e-12)
            << c.freq << c.fn << c.range;
        EXPECT_EQ(r[L], c.fn == 'L' ? 5.0L : 0.0L);
        EXPECT_EQ(r[C], c.fn == 'C' ? 5.0L : 0.0L);
        EXPECT_EQ(r[R], c.fn == 'R' ? 5.0L : 0.0L);
        EXPECT_EQ(r[AB], c.freq == 'A' ? 5.0L : 0.0L);
    }
}

TEST(LCR4080Decode, SecondaryQAndDDisplaysOverloadsAndAnnunciators)
{
    Packet p;
    // Secondary R in range 4: point before the first digit, then x1000.
    p.fn2 = 'R';
    p.sub = "1234";
    p.subRange = '4';
    p.d = "0012";
    p.dRange = '1';
    p.q = "0150";
    p.qRange = '9';
    p.main = "90000";
    p.ps = 'P';
    p.am = 'M';
    p.flags = "SFH0 0LAAB";
    TLcrReading r = Decoded(p);
    EXPECT_NEAR(double(r[SV]), 123.4, 1e-9);
    EXPECT_EQ(r[R2], 5.0L);
    EXPECT_EQ(r[Q], 0.0L);
    EXPECT_EQ(r[SOL], 0.0L);
    EXPECT_NEAR(double(r[DV]), 1.2, 1e-12);
    EXPECT_EQ(r[DOL], 0.0L);
    EXPECT_NEAR(double(r[QV]), 0.015, 1e-12);
    EXPECT_EQ(r[QOL], 5.0L);
    EXPECT_EQ(r[MOL], 5.0L);
    EXPECT_EQ(r[PS], 5.0L);
    EXPECT_EQ(r[AM], 0.0L);
    EXPECT_EQ(r[SET], 5.0L);
    EXPECT_EQ(r[FUSE], 5.0L);
    EXPECT_EQ(r[HOLD], 5.0L);
    // Characters 30, 31 and 33 come as their codes.
    EXPECT_EQ(r[VT], 48.0L);
    EXPECT_EQ(r[REL], 32.0L);
    EXPECT_EQ(r[LIM], 0.0L);
    EXPECT_EQ(r[TOL], 76.0L);
    EXPECT_EQ(r[BKL], 0.0L);
    EXPECT_EQ(r[AI], 5.0L);
    EXPECT_EQ(r[BAT], 5.0L);

    // Secondary Q in range 2 is not scaled; "9" as range is an overload.
    p.fn2 = 'Q';
    p.subRange = '2';
    p.dRange = '9';
    r = Decoded(p);
    EXPECT_NEAR(double(r[SV]), 12.34, 1e-12);
    EXPECT_EQ(r[Q], 5.0L);
    EXPECT_EQ(r[DOL], 5.0L);
    p.subRange = '9';
    EXPECT_EQ(Decoded(p)[SOL], 5.0L);
}

TEST(LCR4080Decode, ShortOrDamagedAnswersAreRefused)
{
    TLcrReading r{};
    Packet p;
    EXPECT_FALSE(DecodeLcr4080(p.Text().substr(0, 36), r));
    p.main = "12:45";
    EXPECT_FALSE(DecodeLcr4080(p.Text(), r));
    // Blanks read as 0, as the meter's fields are read by their low bits.
    p.main = " 1 45";
    ASSERT_TRUE(DecodeLcr4080(p.Text(), r));
    EXPECT_NEAR(double(r[MV]), 1.045e-9, 1e-21);
}

// ---- against the meter ----

using LCR4080Line = InstrumentLine;

TEST_F(LCR4080Line, RequestSplitAnswerDecodeAndPause)
{
    TLCR4080 m;
    m.SetComNumber(kCom);
    Attach(m);
    m.SimStart();
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 1200u);
    auto& port = static_cast<TLCR4080DataPort&>(*m.Ports[0]);

    m.MachEsJetzt();
    EXPECT_EQ(Hex(Fresh(3)), "4E 0D 0A");
    // One request out at a time.
    m.MachEsJetzt();
    EXPECT_EQ(Fresh(0), "");

    Packet p;
    p.freq = 'B';
    p.fn = 'L';
    p.mainRange = '6';
    p.main = "12345";
    const std::string answer = p.Text();
    dev.Send(answer.substr(0, 20));
    ASSERT_TRUE(Arrived(m, 20));
    m.MachEsJetzt();
    EXPECT_EQ(m.Ports[0]->GetValue(MV), 0.0L) << "not decoded before the whole answer";
    EXPECT_TRUE(port.Asking);
    dev.Send(answer.substr(20));
    ASSERT_TRUE(Arrived(m, 19));
    m.MachEsJetzt();
    EXPECT_EQ(m.Ports[0]->GetValue(MV), 12345.0L);
    EXPECT_EQ(m.Ports[0]->GetValue(L), 5.0L);
    // 100 ms pause after the answer, stepped through.
    EXPECT_EQ(nested, 10);
    EXPECT_FALSE(port.Asking);

    // The next step asks again.
    m.MachEsJetzt();
    EXPECT_EQ(Hex(Fresh(3)), "4E 0D 0A");
    m.SimStop();
    EXPECT_TRUE(problems.Messages().empty());
}

TEST_F(LCR4080Line, SilentMeterIsAskedAgainEveryTwoSecondsWithoutWaiting)
{
    TLCR4080 m;
    m.SetComNumber(kCom);
    Attach(m);
    m.SimStart();
    m.Ports[0]->SetValue(MV, 7);
    m.MachEsJetzt();
    EXPECT_EQ(Hex(Fresh(3)), "4E 0D 0A");
    for (int round = 0; round < 3; ++round) {
        clock.AdvanceMs(1990);
        m.MachEsJetzt();
        m.MachEsJetzt();
        EXPECT_EQ(Fresh(0), "") << round;
        clock.AdvanceMs(20);
        m.MachEsJetzt();  // gives up on the answer
        m.MachEsJetzt();  // asks again
        EXPECT_EQ(Hex(Fresh(3)), "4E 0D 0A") << round;
    }
    EXPECT_EQ(nested, 0) << "a silent meter never holds the step";
    EXPECT_EQ(m.Ports[0]->GetValue(MV), 7.0L) << "the pins keep their values";
    m.SimStop();
}

TEST_F(LCR4080Line, RecordKeepsTheComNumberAsOneByte)
{
    TLCR4080 m;
    m.SetComNumber(42);
    TStream s;
    TWriter w(s);
    m.writeToStream(s, w);
    const auto size = s.size();
    s.seek(0);
    TReader r(s);
    TLCR4080 back;
    back.readFromStream(s, r);
    EXPECT_EQ(back.ComNumber(), 42);
    EXPECT_EQ(s.position(), size);
    // The COM number is the last byte of the record.
    EXPECT_EQ(s.bytes()[size - 1], 42);
    EXPECT_EQ(back.Pins.size(), 27u);
    EXPECT_EQ(back.OutputPinCount, 0);
    EXPECT_EQ(back.Pins[26]->ShortName, "BAT");
}
