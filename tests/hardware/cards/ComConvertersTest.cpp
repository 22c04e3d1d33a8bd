// The converter modules clocked through the handshake lines of the shared
// port object, each against its model behind the recording line backend:
// what goes out on RTS and DTR, what the pins read, the S610 probe, the
// LTC2400 decoding, and what a run does with no port, a failed line or a
// converter that never answers.
#include "hardware/cards/ComConverters.h"
#include "hardware/core/DRV_Com.h"
#include "platform/Filer.h"

#include "LineRig.h"

#include <cerrno>
#include <cmath>

using namespace vk;
using namespace vk::test;

namespace {

// Tests the COM-port converter modules against models provided by LineRig. Connect chooses a model
// and returns it, and the tests set its channel values, patterns and flags and read back the
// recorded words and bits. Start opens a run, each MachEsJetzt is one step, and SimStop ends the
// run. Tests with a fixture clock advance it between steps, while the others use the system clock.
// The checks cover what each module sends, the raw and scaled pin values, a pin that keeps its
// earlier value when no reading arrives, and failures that each appear once in Problems() per run.
// Bits32 reads only '0' and '1', most significant first, so spaces merely group the digits.
uint32_t Bits32(const char* text)
{
    uint32_t v = 0;
    for (const char* c = text; *c; ++c)
        if (*c == '0' || *c == '1')
            v = v << 1 | uint32_t(*c - '0');
    return v;
}

} // namespace

class ComConverters : public LineRig {};

TEST_F(ComConverters, Serai812SendsItsControlBytesAndReadsEachChannel)
{
    UseSystemClock();
    auto& m = Connect(Kind::S812);
    // Each channel gets its own value, 500c+7, so a raw reading shows which channel it came from.
    // Channel 1, for example, reads 507.
    for (int c = 0; c < 8; ++c)
        m.value[c] = uint16_t(500 * c + 7);
    TSerai812_API s;
    Start(s);
    // Eight steps send one control word each, and each equals Serai812Control of that channel.
    for (int i = 0; i < 8; ++i)
        s.MachEsJetzt();
    ASSERT_EQ(m.words.size(), 8u);
    EXPECT_EQ(m.words[0], 0xFEu);
    EXPECT_EQ(m.words[7], 0x8Eu);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(s.Ports[0]->Pins[c]->GetRaw(), 500 * c + 7) << c;
        EXPECT_EQ(m.words[size_t(c)], Serai812Control(uint8_t(c))) << c;
    }
    // Raw 507 at 1 mV a step gives 0.507.
    EXPECT_NEAR(double(s.Ports[0]->Pins[1]->GetValue()), 0.507, 1e-9) << "1 mV a step";
    EXPECT_TRUE(Problems().empty());
    // This extra step leaves the run part-way through the channels before it stops. The restart
    // still sends channel 0's word first.
    s.MachEsJetzt();
    s.SimStop();

    // The next run starts at channel 0 again, wherever this one stopped.
    Start(s);
    s.MachEsJetzt();
    EXPECT_EQ(m.words.back(), 0xFEu);
    s.SimStop();
}

TEST_F(ComConverters, ConradSendsTheChannelWordAndPutsEachResultOnThePreviousChannel)
{
    auto& m = Connect(Kind::Conrad);
    for (int c = 0; c < 8; ++c)
        m.value[c] = uint16_t(400 * c + 3);
    T8KanalInterface_API k;
    k.Ports[0]->Pins[7]->Used = true, k.Ports[0]->Pins[7]->SetValue(1.25L); // a wired input keeps its value at the start
    Start(k);
    // Steps are paced 2 ms apart because a step that follows the last one sooner does nothing.
    clock.AdvanceMs(2);
    k.MachEsJetzt();
    EXPECT_EQ(k.Ports[0]->Pins[7]->GetValue(), 1.25L)
        << "the first result of a run belongs to a conversion addressed before it";
    // Clearing the recordings lets the following checks see only the next steps.
    m.bits.clear();
    m.words.clear();
    k.MachEsJetzt();
    EXPECT_TRUE(m.words.empty()) << "a step less than 2 ms after the last does nothing";
    // Eight paced steps send eight 12-bit channel words. Word i addresses channel i+1, wrapping
    // round, so channel c sits at index (c+7)%8. Channel 0 sits at 7, and channel 3 at 2.
    for (int i = 0; i < 8; ++i) {
        clock.AdvanceMs(2);
        k.MachEsJetzt();
    }
    // Channels 1..7, then 0.
    ASSERT_EQ(m.bits.size(), 8u * 12);
    // Bits 24 to 35 are the third word, which is channel 3's.
    const std::vector<int> channel3(m.bits.begin() + 2 * 12, m.bits.begin() + 3 * 12);
    EXPECT_EQ(channel3, (std::vector<int>{1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1}));
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(k.Ports[0]->Pins[c]->GetRaw(), 400 * c + 3) << c;
        EXPECT_EQ(m.words[size_t((c + 7) % 8)], ConradWord(uint8_t(c))) << c;
    }
    // Channel 1's raw 403, on a 4096-step scale over 5 V.
    EXPECT_NEAR(double(k.Ports[0]->Pins[1]->GetValue()), 5.0 * 403 / 4096, 1e-12);
    k.SimStop();
}

TEST_F(ComConverters, ADS12ReadsEightChannelsAStepAndMarksALowBitAsOutOfRange)
{
    UseSystemClock();
    auto& m = Connect(Kind::ADS12);
    // 0xFFF0 reads as raw 4095, which is 4.095 V. 0xFFF1 has its low bit set and reads as the 10.0
    // out-of-range value.
    m.pattern[0] = 0xFFF0;
    m.pattern[1] = 0xFFF1;
    for (int c = 2; c < 8; ++c)
        m.value[c] = uint16_t(1000 + c);
    TADS12_API a;
    Start(a);
    a.MachEsJetzt();
    ASSERT_EQ(m.words.size(), 8u);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(m.words[size_t(c)], ADS12Control(uint8_t(c))) << c;
    EXPECT_EQ(a.Ports[0]->Pins[0]->GetRaw(), 4095);
    EXPECT_NEAR(double(a.Ports[0]->Pins[0]->GetValue()), 4.095, 1e-12);
    EXPECT_NEAR(double(a.Ports[0]->Pins[1]->GetValue()), 10.0, 1e-12);
    EXPECT_EQ(a.Ports[0]->Pins[5]->GetRaw(), 1005);
    // nested counts circuit steps taken while the module waits for a conversion.
    EXPECT_GT(nested, 0) << "the circuit steps while the module converts";
    a.SimStop();
}

TEST_F(ComConverters, ADS12OnAPortThatClosesWhileConvertingKeepsThePinAndSaysSo)
{
    UseSystemClock();
    auto& m = Connect(Kind::ADS12);
    m.value[0] = 1234;
    TADS12_API a;
    a.Ports[0]->Pins[0]->Used = true, a.Ports[0]->Pins[0]->SetValue(2.5L); // a wired input keeps its value at the start
    Start(a);
    TCate* port = a.GetComm();
    // Every port's wait hook closes the port the first time it runs. Only one word goes out, pin 0
    // keeps 2.5, and a second step adds no second report.
    for (auto& p : a.Ports)
        p->OnWait = [port] {
            if (port->IsOpen())
                port->Close();
        };
    a.MachEsJetzt();
    EXPECT_EQ(m.words.size(), 1u) << "the round stops after that conversion";
    EXPECT_EQ(a.Ports[0]->Pins[0]->GetValue(), 2.5L);
    EXPECT_EQ(Problems().size(), 1u);
    a.MachEsJetzt();
    EXPECT_EQ(Problems().size(), 1u);
    a.SimStop();
}

TEST_F(ComConverters, Serai610ProbeFindsTenOrTwelveBitsOrNone)
{
    // Each case gives the model kind, the value the model returns for address 12, the bit count
    // expected from the probe and the number of tries it takes.
    struct Case {
        Kind kind;
        int address12;
        int bits;
        int tries;
    } const cases[] = {
        {Kind::S610, 0, 10, 1},
        {Kind::S610_12, 0, 12, 12},
        {Kind::S610, 600, 0, 22},
    };
    for (const Case& c : cases) {
        auto& m = Connect(c.kind);
        m.value[12] = uint16_t(c.address12);
        TSerai610_API s;
        Start(s);
        auto& port = static_cast<TSerai610_APIPort&>(*s.Ports[0]);
        EXPECT_EQ(port.BitCount, c.bits) << c.address12;
        EXPECT_EQ(port.ProbeTries, c.tries) << c.address12;
        EXPECT_EQ(port.Pins[0]->RawMax, c.bits == 10 ? 1023 : 4095);
        if (c.bits == 0) {
            for (auto& p : port.Pins)
                p->Used = true, p->SetValue(1.0L);
            // With no converter found, twelve steps 3 ms apart leave every pin at 1.0.
            for (int i = 0; i < 12; ++i) {
                clock.AdvanceMs(3);
                s.MachEsJetzt();
            }
            for (auto& p : port.Pins)
                EXPECT_EQ(p->GetValue(), 1.0L) << "no reading without a converter found";
        }
        s.SimStop();
    }
    // Only the third case fails its probe, so the whole loop adds a single problem.
    EXPECT_EQ(Problems().size(), 1u) << "a module found neither way says so";
}

TEST_F(ComConverters, Serai610UpdatesAllSixConnectorsWithThePreviousTransfersResult)
{
    auto& m = Connect(Kind::S610);
    for (int a = 0; a < 6; ++a)
        m.value[a] = uint16_t(100 * a + 10);
    TSerai610_API s;
    for (auto& p : s.Ports[0]->Pins)
        p->Used = true, p->SetValue(0.5L); // a wired input keeps its value at the start
    Start(s);
    ASSERT_EQ(static_cast<TSerai610_APIPort&>(*s.Ports[0]).BitCount, 10);
    // The first step after Start delivers the probe's final conversion, which goes to no
    // connector, so every pin keeps 0.5.
    clock.AdvanceMs(3);
    s.MachEsJetzt();
    for (auto& p : s.Ports[0]->Pins)
        EXPECT_EQ(p->GetValue(), 0.5L) << "the probe's last conversion reaches no connector";
    // Six further steps fill connectors 0 to 5 with 100k+10.
    for (int i = 0; i < 6; ++i) {
        clock.AdvanceMs(3);
        s.MachEsJetzt();
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(s.Ports[0]->Pins[k]->GetRaw(), 100 * k + 10) << k;
    // Raw 10 on a -5 to 5 V range over 1023 steps gives -5 + 100/1023.
    EXPECT_NEAR(double(s.Ports[0]->Pins[0]->GetValue()), -5 + 10.0 * 10 / 1023, 1e-12);

    // Not ready: nothing changes; a module that stays so is reported once.
    m.ready = false;
    m.value[1] = 999;
    for (int i = 0; i < 400; ++i) {
        clock.AdvanceMs(3);
        s.MachEsJetzt();
    }
    EXPECT_EQ(s.Ports[0]->Pins[1]->GetRaw(), 110);
    EXPECT_EQ(Problems().size(), 1u);
    s.SimStop();
}

TEST_F(ComConverters, LTC2400DecodesItsWordAndWaitsForTheEndOfConversion)
{
    struct Case {
        const char* bits;
        long double value;
    } const cases[] = {
        {"0010 1111111111111111111111111111", 5.0L},
        {"0000 0000000000000000000000000000", -5.0L * 268435456 / 268435455},
        {"0011 0000000000000000000000000000", 5.0L},
        {"0010 1000000000000000000000000000", 5.0L * 134217728 / 268435455},
    };
    for (const Case& c : cases) {
        auto& m = Connect(Kind::LTC2400);
        m.word32 = Bits32(c.bits);
        TLTC2400 l;
        Start(l);
        l.MachEsJetzt();
        EXPECT_EQ(l.Ports[0]->Pins[0]->GetValue(), c.value) << c.bits;
        l.SimStop();
    }
    EXPECT_EQ(DecodeLTC2400(Bits32("0010 1111111111111111111111111111")), 268435455);
    EXPECT_EQ(DecodeLTC2400(0), -268435456);

    auto& m = Connect(Kind::LTC2400);
    m.word32 = Bits32("0010 1111111111111111111111111111");
    // A model that stays busy never ends its conversion. 300 steps 5 ms apart leave the pin at
    // 1.5.
    m.busy = true;
    TLTC2400 l;
    l.Ports[0]->Pins[0]->Used = true, l.Ports[0]->Pins[0]->SetValue(1.5L); // a wired input keeps its value at the start
    Start(l);
    Refresh();
    for (int i = 0; i < 300; ++i) {
        clock.AdvanceMs(5);
        l.MachEsJetzt();
    }
    EXPECT_EQ(l.Ports[0]->Pins[0]->GetValue(), 1.5L) << "a converter that never finishes changes nothing";
    EXPECT_EQ(Problems().size(), 1u) << "and is reported once";
    l.SimStop();
}

TEST_F(ComConverters, Serai18ReadsItsByte)
{
    // Values at both ends of the byte, and one with mixed bits.
    for (int raw : {255, 0, 0x5A}) {
        auto& m = Connect(Kind::S18);
        m.value[0] = uint16_t(raw);
        TSerai18_API s;
        Start(s);
        s.MachEsJetzt();
        EXPECT_EQ(s.Ports[0]->Pins[0]->GetRaw(), raw);
        s.SimStop();
    }
}

TEST_F(ComConverters, ALineErrorMidTransferIsReportedOnceAndThePinsKeepTheirValues)
{
    auto& m = Connect(Kind::Conrad);
    m.value[0] = 4000;
    T8KanalInterface_API k;
    for (auto& p : k.Ports[0]->Pins)
        p->Used = true, p->SetValue(2.0L); // a wired input keeps its value at the start
    Start(k);
    {
        // failWith is set while the backend state's mutex is held. From then on the recording
        // backend fails line operations with EIO.
        std::lock_guard<std::mutex> g(lines.State().m);
        lines.State().failWith = EIO;
    }
    for (int i = 0; i < 20; ++i) {
        clock.AdvanceMs(2);
        k.MachEsJetzt();
    }
    for (auto& p : k.Ports[0]->Pins)
        EXPECT_EQ(p->GetValue(), 2.0L);
    EXPECT_EQ(Problems().size(), 1u);
    k.SimStop();

    // The next run says so again.
    Start(k);
    clock.AdvanceMs(2);
    k.MachEsJetzt();
    EXPECT_EQ(Problems().size(), 2u);
    k.SimStop();
}

TEST_F(ComConverters, ARunWithoutAPortSaysSoOnceAndTouchesNoPin)
{
    TSerai18_API none;
    none.Ports[0]->Pins[0]->Used = true, none.Ports[0]->Pins[0]->SetValue(3.0L); // a wired input keeps its value at the start
    // Attach without Start gives the run no port. Five steps leave the pin at 3.0 and give one
    // report that names the COM port.
    Attach(none);
    none.SimStart();
    for (int i = 0; i < 5; ++i)
        none.MachEsJetzt();
    EXPECT_EQ(none.Ports[0]->Pins[0]->GetValue(), 3.0L);
    ASSERT_EQ(Problems().size(), 1u);
    EXPECT_NE(Problems()[0].find("COM"), std::string::npos);
    none.SimStop();

    // COM 13 is mapped to a path that does not exist, so opening the port fails.
    map.Map(13, "/nonexistent/no-converter");
    TSerai812_API lost;
    Start(lost, 13);
    lost.MachEsJetzt();
    EXPECT_EQ(Problems().size(), 2u) << "a port that does not open is reported once";
    lost.SimStop();
}

TEST_F(ComConverters, NamesPinsAndTheStoredComByte)
{
    TSerai610_API s;
    EXPECT_EQ(s.Name, "SERAI 6-10");
    EXPECT_EQ(s.Praefix(), "S610-");
    EXPECT_FALSE(s.Legacy);
    EXPECT_EQ(s.OutputPinCount, 0);
    ASSERT_EQ(s.PinCount(), 6);
    EXPECT_EQ(s.Ports[0]->Pins[0]->ShortName, "K2");
    EXPECT_EQ(s.Ports[0]->Pins[2]->Min, -10);
    EXPECT_EQ(s.Ports[0]->Pins[5]->Max, 5);
    EXPECT_TRUE(s.Ports[0]->IsInputPort);

    T8KanalInterface_API k;
    EXPECT_TRUE(k.Legacy);
    EXPECT_EQ(k.Ports[0]->Pins[7]->ShortName, "K7");
    // Conrad pins have a RawMax of 4096, unlike the 4095 of the 12-bit modules above.
    EXPECT_EQ(k.Ports[0]->Pins[0]->RawMax, 4096);
    TADS12_API a;
    EXPECT_FALSE(a.Ports[0]->Pins[0]->Configurable);
    EXPECT_EQ(a.Ports[0]->Pins[3]->ShortName, "IN3");
    TLTC2400 l;
    EXPECT_EQ(l.BiboName(), "ELV-24Bit-AD\r(LTC 2400)");

    TSerai812_API from;
    from.SetComNumber(kCom);
    TStream st(true);
    TWriter w(st);
    // writeToStream ends the record with the COM number as its last byte, and readFromStream
    // restores it from the rewound stream.
    from.writeToStream(st, w);
    EXPECT_EQ(uint8_t(st.bytes().back()), kCom) << "the COM number closes the record as one byte";
    st.seek(0);
    TReader r(st);
    TSerai812_API to;
    to.readFromStream(st, r);
    EXPECT_EQ(to.ComNumber(), kCom);
}
