// The MXG-9810A frequency counter: its records, the paced reading of its
// lines and the request given up when its answer is lost.
#include "hardware/serial/IO_MXG9810A.h"

#include "InstrumentLine.h"

using namespace vk;
using namespace vk::test;

namespace {
// Pin indices on port 0, in the order GetValue reads them; with kRecord the test expects FRQ to
// read 1e6 and GT to read 10.
enum { FRQ, GT, kAB, HLD, ATT };
const std::string kRecord = "  1.000000MHzA 10FRQ   ";
} // namespace

TEST(MXG9810ADecode, FrequencyRecordsAndOthers)
{
    ASSERT_EQ(kRecord.size(), 23u);
    struct Case {
        const char* record;
        bool frq;
        long double frequency, gate;
        bool a, hold, att;
    } const cases[] = {
        {"  1.000000MHzA 10FRQ   ", true, 1e6L, 10, true, false, false},
        {"  12.34567KHzB 01FRQH  ", true, 12345.67L, 1, false, true, false},
        {"  2.500000GHzA 01FRQ A ", true, 2.5e9L, 1, true, false, true},
        {"    50.000 HzB 10FRQ  B", true, 50, 10, false, false, true},
        {"  1.000000MS A 10PER   ", false, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        TMxgReading r;
        bool frq = true;
        // frq is preset to true so that a non-frequency record has to clear it; the "PER" case
        // still decodes successfully but leaves frq false, and its values are not checked.
        ASSERT_TRUE(DecodeMxg9810A(c.record, r, frq)) << c.record;
        EXPECT_EQ(frq, c.frq) << c.record;
        if (!frq)
            continue;
        // The tolerance is relative, 1e-12 of the expected value: 12.34567 kHz, for example, has
        // no exact binary form.
        EXPECT_NEAR(double(r.Frequency), double(c.frequency), double(c.frequency) * 1e-12) << c.record;
        EXPECT_EQ(r.GateTime, c.gate) << c.record;
        EXPECT_EQ(r.ChannelA, c.a) << c.record;
        EXPECT_EQ(r.Hold, c.hold) << c.record;
        EXPECT_EQ(r.Attenuator, c.att) << c.record;
    }
    TMxgReading r;
    bool frq;
    EXPECT_FALSE(DecodeMxg9810A(kRecord.substr(1), r, frq)) << "22 characters";
    EXPECT_FALSE(DecodeMxg9810A(kRecord + " ", r, frq)) << "24 characters";
}

using MXG9810ALine = InstrumentLine;

TEST_F(MXG9810ALine, AskDecodeAndAskAgain)
{
    TVoltcraft_MXG9810A x;
    x.SetComNumber(kCom);
    x.SimStart();
    EXPECT_EQ(dev.Pty().Settings().BaudRate, 9600u);
    TIOPort& port = *x.Ports[0];
    // The first step sends "D"; a second step while that request is pending sends nothing.
    x.MachEsJetzt();
    EXPECT_EQ(Fresh(1), "D");
    x.MachEsJetzt();
    EXPECT_EQ(Fresh(0), "") << "one request at a time";

    // 23 characters plus CR make the 24 bytes Arrived waits for.
    dev.Send(kRecord + "\r");
    ASSERT_TRUE(Arrived(x, 24));
    // The read is due 200 ms after the last one; the second half of the test shows that 199 ms is
    // not enough.
    clock.AdvanceMs(200);
    x.MachEsJetzt();
    EXPECT_EQ(port.GetValue(FRQ), 1000000.0L);
    EXPECT_EQ(port.GetValue(GT), 10.0L);
    EXPECT_EQ(port.GetValue(kAB), 5.0L);
    EXPECT_EQ(port.GetValue(HLD), 0.0L);
    EXPECT_EQ(port.GetValue(ATT), 0.0L);
    // The decoded values of one record share Pins[0]'s time stamp.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(port.Pins[size_t(i)]->TimeStamp, port.Pins[0]->TimeStamp) << "one time stamp for all";
    // Only after the values are taken does the next step ask again.
    x.MachEsJetzt();
    EXPECT_EQ(Fresh(1), "D");

    // Lines that come within 200 ms of the last read wait for the next one.
    dev.Send("  2.000000MHzA 10FRQ   \r");
    ASSERT_TRUE(Arrived(x, 24));
    // The second record has arrived but must wait: at 199 ms the frequency still reads 1 MHz, and
    // one more millisecond releases 2 MHz.
    clock.AdvanceMs(199);
    x.MachEsJetzt();
    EXPECT_EQ(port.GetValue(FRQ), 1000000.0L);
    clock.AdvanceMs(1);
    x.MachEsJetzt();
    EXPECT_EQ(port.GetValue(FRQ), 2000000.0L);
    x.SimStop();
    EXPECT_TRUE(problems.Messages().empty());
}

// A lost or damaged answer kept the request pending for the rest of the run.
TEST_F(MXG9810ALine, WrongLengthIsDroppedAndALostAnswerIsAskedForAgain)
{
    TVoltcraft_MXG9810A x;
    x.SetComNumber(kCom);
    x.SimStart();
    TIOPort& port = *x.Ports[0];
    x.MachEsJetzt();
    EXPECT_EQ(Fresh(1), "D");
    // 22 characters plus CR are the 23 bytes awaited.
    dev.Send(kRecord.substr(1) + "\r");
    ASSERT_TRUE(Arrived(x, 23));
    clock.AdvanceMs(200);
    x.MachEsJetzt();
    EXPECT_EQ(port.GetValue(FRQ), 0.0L) << "22 characters are no record";
    EXPECT_EQ(Fresh(0), "") << "and do not end the request";

    // No gate time shown yet: the answer is given up 2 s after the request.
    clock.AdvanceMs(kMxgAnswerMs - 200);
    // At exactly kMxgAnswerMs after the request, nothing is re-sent; the limit is passed only 1 ms
    // later.
    x.MachEsJetzt();
    EXPECT_EQ(Fresh(0), "");
    clock.AdvanceMs(1);
    x.MachEsJetzt();
    EXPECT_EQ(Fresh(1), "D");

    // With a 10 s gate time the counter gets 10 s more.
    dev.Send(kRecord + "\r");
    ASSERT_TRUE(Arrived(x, 24));
    clock.AdvanceMs(200);
    x.MachEsJetzt();
    // A gate time of 10 is now shown, so the answer limit grows by 10000 ms.
    ASSERT_EQ(port.GetValue(GT), 10.0L);
    x.MachEsJetzt();
    EXPECT_EQ(Fresh(1), "D");
    clock.AdvanceMs(kMxgAnswerMs + 10000);
    x.MachEsJetzt();
    EXPECT_EQ(Fresh(0), "");
    clock.AdvanceMs(1);
    x.MachEsJetzt();
    EXPECT_EQ(Fresh(1), "D");
    x.SimStop();
}

TEST(MXG9810A, NamesPinsAndLineSettings)
{
    HwTestEnv env;
    TSerialPortTable table;
    // Language 0 gives the German pin names checked below.
    SetUiLanguage(0);
    TVoltcraft_MXG9810A x;
    EXPECT_EQ(x.Name, "Voltcraft MXG-9810A");
    EXPECT_EQ(x.Praefix(), "MXG");
    EXPECT_FALSE(x.Legacy);
    ASSERT_EQ(x.Pins.size(), 5u);
    EXPECT_EQ(x.Ports[0]->Name, "Status");
    EXPECT_EQ(x.Pins[0]->Name, "Frequenz");
    EXPECT_EQ(x.Pins[4]->Name, "Abschwächer");
    EXPECT_EQ(x.Pins[1]->Max, 10.0L);
    // The line settings are read after SetComNumber: multimeter mode at 9600 baud.
    x.SetComNumber(3);
    EXPECT_TRUE(x.GetComm()->Multimeter());
    EXPECT_EQ(x.GetComm()->BaudRate(), TBaudRate::___9600);
}
