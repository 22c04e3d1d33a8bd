// The converter modules clocked through the handshake lines of the shared
// port object, each against its model behind the recording line backend:
// what goes out on RTS and DTR, what the pins read, the S610 probe, the
// LTC2400 decoding, and what a run does with no port, a failed line or a
// converter that never answers.
#include "hardware/serial/ComConverters.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_VMod.h"
#include "platform/Filer.h"
#include "support/HeldCall.h"

#include "LineRig.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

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

// Every module on COM lines, with each line call as slow as a USB adapter's
// (1 ms): after the start, the steps make no line call themselves, and the
// module's value still reaches its pin a step or more later.
TEST_F(ComConverters, StepsMakeNoLineCallAndTheValuesArriveLater)
{
    using Model = portsim::LineConverter;
    struct Row {
        const char* name;
        Kind kind;
        std::function<std::unique_ptr<TLineModule>()> make;
        std::function<void(Model&)> set;
        std::function<bool(TLineModule&)> arrived;
    };
    auto raw = [](int port, int pin, int want) {
        return [=](TLineModule& m) { return m.Ports[size_t(port)]->Pins[size_t(pin)]->GetRaw() == want; };
    };
    const Row rows[] = {
        {"SERAI 1-8", Kind::S18, [] { return std::make_unique<TSerai18_API>(); },
         [](Model& m) { m.value[0] = 0x5A; }, raw(0, 0, 0x5A)},
        {"SERAI 6-10", Kind::S610, [] { return std::make_unique<TSerai610_API>(); },
         [](Model& m) { m.value[0] = 321; }, raw(0, 0, 321)},
        {"SERAI 8-12", Kind::S812, [] { return std::make_unique<TSerai812_API>(); },
         [](Model& m) { m.value[0] = 2345; }, raw(0, 0, 2345)},
        {"Conrad", Kind::Conrad, [] { return std::make_unique<T8KanalInterface_API>(); },
         [](Model& m) { m.value[0] = 3456; }, raw(0, 0, 3456)},
        {"ADS12", Kind::ADS12, [] { return std::make_unique<TADS12_API>(); },
         [](Model& m) { m.value[0] = 1234; }, raw(0, 0, 1234)},
        {"LTC2400", Kind::LTC2400, [] { return std::make_unique<TLTC2400>(); },
         [](Model& m) { m.word32 = 0x2FFFFFFF; },
         [](TLineModule& m) { return m.Ports[0]->Pins[0]->GetValue() == 5.0L; }},
        {"VModul inputs", Kind::VModulIO, [] { return std::make_unique<TVModul>(); },
         [](Model& m) { m.inputs = 0x8005; },
         [](TLineModule& m) { return m.Ports[1]->Pins[2]->IsHigh() && m.Ports[1]->Pins[15]->IsHigh(); }},
        {"VModul A/D", Kind::VModulAD, [] { return std::make_unique<TVModulAD>(); },
         [](Model& m) { m.value[0] = 40000; }, raw(0, 0, 40000)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.set(Connect(row.kind));
        auto module = row.make();
        Start(*module);
        lines.State().SetCallDelayUs(1000);
        lines.State().CountThisThread();
        bool arrived = false;
        int steps = 0;
        for (; steps < 50 && !arrived; ++steps) {
            clock.AdvanceMs(11); // past every module's pacing
            Step(*module);
            arrived = row.arrived(*module);
        }
        EXPECT_TRUE(arrived);
        EXPECT_GE(steps, 2) << "the value comes with a later step than the one that asked";
        EXPECT_EQ(lines.State().CountedCalls(), 0) << "no line call in a step";
        module->SimStop();
        lines.State().SetCallDelayUs(0);
    }
    EXPECT_TRUE(Problems().empty());
}

// A stop while a transfer waits in a line call returns once that transfer
// ended, says nothing about it, and the next run starts afresh.
TEST_F(ComConverters, AStopWaitsOnlyForTheTransferUnderWay)
{
    auto& m = Connect(Kind::ADS12);
    m.value[0] = 1111;
    TADS12_API a;
    a.Ports[0]->Pins[0]->Used = true, a.Ports[0]->Pins[0]->SetValue(2.5L); // a wired input keeps its value at the start
    Start(a);
    ASSERT_NE(a.Worker(), nullptr);
    TLibraryWorker& worker = *a.Worker();
    lines.State().Hold();
    a.MachEsJetzt();
    ASSERT_TRUE(lines.State().WaitHeld(20000));
    for (int i = 0; i < 5; ++i)
        a.MachEsJetzt(); // return at once: the transfer is the worker's
    EXPECT_EQ(a.Ports[0]->Pins[0]->GetValue(), 2.5L);
    EXPECT_TRUE(StopWhileHeld(worker, [&] { a.SimStop(); }, [&] { lines.State().Release(); }))
        << "the stop returned while the library still held its call";
    EXPECT_FALSE(worker.Running()) << "the last job left, the thread ended";
    const size_t after = lines.State().Log().size();
    EXPECT_TRUE(Problems().empty()) << "a transfer cut by the stop is no problem";

    m.value[0] = 2222;
    Start(a);
    Step(a);
    Step(a);
    EXPECT_GT(lines.State().Log().size(), after);
    EXPECT_EQ(a.Ports[0]->Pins[0]->GetRaw(), 2222);
    EXPECT_TRUE(Problems().empty());
    a.SimStop();
}

// Two modules share the lines of one COM port by its break state: the
// SERAI 1-8 draws its supply from the transmit line in break, the ADS12 is
// selected while it is off. Both transfer in the same steps. Their transfers
// run one after the other on the port's one worker, so neither's bit
// sequence falls into the other's and both values arrive intact.
TEST_F(ComConverters, TwoModulesOnOnePortTransferOneAfterTheOtherOnItsWorker)
{
    using Model = portsim::LineConverter;
    auto serai = std::make_shared<Model>(Kind::S18);
    auto ads = std::make_shared<Model>(Kind::ADS12);
    serai->value[0] = 0x5A;
    for (int c = 0; c < 8; ++c)
        ads->value[c] = uint16_t(300 * c + 17);
    struct Seen {
        bool dtr = false, rts = false;
    };
    auto powered = std::make_shared<Seen>(); // the data lines as the SERAI saw them last
    lines.State().Answer([serai, ads, powered](bool dtr, bool rts, bool brk) {
        ads->Lines(dtr, rts, brk);
        if (brk) {
            powered->dtr = dtr;
            powered->rts = rts;
        }
        serai->Lines(powered->dtr, powered->rts, brk);
        return (brk ? serai->Cts() : ads->Cts()) ? uint32_t(MS_CTS_ON) : 0u;
    });
    TSerai18_API s18;
    TADS12_API a12;
    Start(s18);
    Start(a12);
    ASSERT_TRUE(s18.Worker() && a12.Worker());
    lines.State().ClearLog();
    for (int i = 0; i < 4; ++i) {
        clock.AdvanceMs(11);
        s18.MachEsJetzt();
        a12.MachEsJetzt();
        Settle();
    }
    EXPECT_EQ(s18.Ports[0]->Pins[0]->GetRaw(), 0x5A);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(a12.Ports[0]->Pins[size_t(c)]->GetRaw(), 300 * c + 17) << c;
    std::vector<uint32_t> controls;
    for (int round = 0; round < 4; ++round)
        for (int c = 0; c < 8; ++c)
            controls.push_back(ADS12Control(uint8_t(c)));
    EXPECT_EQ(ads->words, controls) << "the ADS12 took other control bytes than it was sent";
    // One thread made every line set of both modules' transfers, not the step's.
    const auto setBy = lines.State().SetBy();
    ASSERT_FALSE(setBy.empty());
    EXPECT_NE(setBy.front(), std::this_thread::get_id());
    EXPECT_EQ(std::count(setBy.begin(), setBy.end(), setBy.front()), std::ptrdiff_t(setBy.size()))
        << "the transfers of two modules on one port ran on more than one thread";
    a12.SimStop();
    s18.SimStop();
    EXPECT_TRUE(Problems().empty());
}

TEST_F(ComConverters, Serai812SendsItsControlBytesAndReadsEachChannel)
{
    UseSystemClock();
    auto& m = Connect(Kind::S812);
    for (int c = 0; c < 8; ++c)
        m.value[c] = uint16_t(500 * c + 7);
    TSerai812_API s;
    Start(s);
    for (int i = 0; i < 9; ++i)
        Step(s); // the ninth takes the eighth transfer's value
    ASSERT_EQ(m.words.size(), 9u);
    EXPECT_EQ(m.words[0], 0xFEu);
    EXPECT_EQ(m.words[7], 0x8Eu);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(s.Ports[0]->Pins[c]->GetRaw(), 500 * c + 7) << c;
        EXPECT_EQ(m.words[size_t(c)], Serai812Control(uint8_t(c))) << c;
    }
    EXPECT_NEAR(double(s.Ports[0]->Pins[1]->GetValue()), 0.507, 1e-9) << "1 mV a step";
    EXPECT_TRUE(Problems().empty());
    Step(s);
    s.SimStop();

    // The next run starts at channel 0 again, wherever this one stopped.
    Start(s);
    Step(s);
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
    clock.AdvanceMs(2);
    Step(k); // addresses channel 0
    clock.AdvanceMs(2);
    Step(k); // takes that transfer's result, addresses channel 1
    EXPECT_EQ(k.Ports[0]->Pins[7]->GetValue(), 1.25L)
        << "the first result of a run belongs to a conversion addressed before it";
    m.bits.clear();
    m.words.clear();
    Step(k);
    EXPECT_TRUE(m.words.empty()) << "a step less than 2 ms after the last does nothing";
    for (int i = 0; i < 8; ++i) {
        clock.AdvanceMs(2);
        Step(k);
    }
    // Channels 2..7, then 0 and 1.
    ASSERT_EQ(m.bits.size(), 8u * 12);
    const std::vector<int> channel3(m.bits.begin() + 1 * 12, m.bits.begin() + 2 * 12);
    EXPECT_EQ(channel3, (std::vector<int>{1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1}));
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(k.Ports[0]->Pins[c]->GetRaw(), 400 * c + 3) << c;
        EXPECT_EQ(m.words[size_t((c + 6) % 8)], ConradWord(uint8_t(c))) << c;
    }
    EXPECT_NEAR(double(k.Ports[0]->Pins[1]->GetValue()), 5.0 * 403 / 4096, 1e-12);
    k.SimStop();
}

TEST_F(ComConverters, ADS12ReadsEightChannelsAStepAndMarksALowBitAsOutOfRange)
{
    UseSystemClock();
    auto& m = Connect(Kind::ADS12);
    m.pattern[0] = 0xFFF0;
    m.pattern[1] = 0xFFF1;
    for (int c = 2; c < 8; ++c)
        m.value[c] = uint16_t(1000 + c);
    TADS12_API a;
    Start(a);
    Step(a);
    ASSERT_EQ(m.words.size(), 8u) << "one step, one round";
    Step(a);
    ASSERT_EQ(m.words.size(), 16u);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(m.words[size_t(c)], ADS12Control(uint8_t(c))) << c;
    EXPECT_EQ(a.Ports[0]->Pins[0]->GetRaw(), 4095);
    EXPECT_NEAR(double(a.Ports[0]->Pins[0]->GetValue()), 4.095, 1e-12);
    EXPECT_NEAR(double(a.Ports[0]->Pins[1]->GetValue()), 10.0, 1e-12);
    EXPECT_EQ(a.Ports[0]->Pins[5]->GetRaw(), 1005);
    a.SimStop();
}

TEST_F(ComConverters, ADS12WithALineThatFailsWhileConvertingKeepsThatPinAndSaysSo)
{
    auto& m = Connect(Kind::ADS12);
    m.value[0] = 1234;
    m.value[1] = 2345;
    // The lines fail once the second channel's control byte is in.
    auto model = this->model;
    lines.State().Answer([model, &st = lines.State()](bool dtr, bool rts, bool brk) {
        model->Lines(dtr, rts, brk);
        if (model->words.size() >= 2)
            st.failWith = EIO; // the state's lock is held here
        return model->Cts() ? uint32_t(MS_CTS_ON) : 0u;
    });
    TADS12_API a;
    a.Ports[0]->Pins[1]->Used = true, a.Ports[0]->Pins[1]->SetValue(2.5L); // a wired input keeps its value at the start
    Start(a);
    Step(a);
    Step(a);
    EXPECT_EQ(m.words.size(), 2u) << "the round stops at the conversion that failed";
    EXPECT_EQ(a.Ports[0]->Pins[0]->GetRaw(), 1234) << "the channel converted before it counts";
    EXPECT_EQ(a.Ports[0]->Pins[1]->GetValue(), 2.5L);
    EXPECT_EQ(Problems().size(), 1u);
    Step(a);
    Step(a);
    EXPECT_EQ(Problems().size(), 1u);
    a.SimStop();
}

TEST_F(ComConverters, Serai610ProbeFindsTenOrTwelveBitsOrNone)
{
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
            for (int i = 0; i < 12; ++i) {
                clock.AdvanceMs(3);
                Step(s);
            }
            for (auto& p : port.Pins)
                EXPECT_EQ(p->GetValue(), 1.0L) << "no reading without a converter found";
        }
        s.SimStop();
    }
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
    clock.AdvanceMs(3);
    Step(s);
    clock.AdvanceMs(3);
    Step(s); // takes the first transfer's result
    for (auto& p : s.Ports[0]->Pins)
        EXPECT_EQ(p->GetValue(), 0.5L) << "the probe's last conversion reaches no connector";
    for (int i = 0; i < 6; ++i) {
        clock.AdvanceMs(3);
        Step(s);
    }
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(s.Ports[0]->Pins[k]->GetRaw(), 100 * k + 10) << k;
    EXPECT_NEAR(double(s.Ports[0]->Pins[0]->GetValue()), -5 + 10.0 * 10 / 1023, 1e-12);

    // Not ready: nothing changes; a module that stays so is reported once.
    m.ready = false;
    m.value[1] = 999;
    Refresh();
    for (int i = 0; i < 400; ++i) {
        clock.AdvanceMs(3);
        Step(s);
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
        Step(l);
        Step(l);
        EXPECT_EQ(l.Ports[0]->Pins[0]->GetValue(), c.value) << c.bits;
        l.SimStop();
    }
    EXPECT_EQ(DecodeLTC2400(Bits32("0010 1111111111111111111111111111")), 268435455);
    EXPECT_EQ(DecodeLTC2400(0), -268435456);

    auto& m = Connect(Kind::LTC2400);
    m.word32 = Bits32("0010 1111111111111111111111111111");
    m.busy = true;
    TLTC2400 l;
    l.Ports[0]->Pins[0]->Used = true, l.Ports[0]->Pins[0]->SetValue(1.5L); // a wired input keeps its value at the start
    Start(l);
    Refresh();
    for (int i = 0; i < 300; ++i) {
        clock.AdvanceMs(5);
        Step(l);
    }
    EXPECT_EQ(l.Ports[0]->Pins[0]->GetValue(), 1.5L) << "a converter that never finishes changes nothing";
    EXPECT_EQ(Problems().size(), 1u) << "and is reported once";
    l.SimStop();
}

TEST_F(ComConverters, Serai18ReadsItsByte)
{
    for (int raw : {255, 0, 0x5A}) {
        auto& m = Connect(Kind::S18);
        m.value[0] = uint16_t(raw);
        TSerai18_API s;
        Start(s);
        Step(s);
        Step(s);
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
        std::lock_guard<std::mutex> g(lines.State().m);
        lines.State().failWith = EIO;
    }
    for (int i = 0; i < 20; ++i) {
        clock.AdvanceMs(2);
        Step(k);
    }
    for (auto& p : k.Ports[0]->Pins)
        EXPECT_EQ(p->GetValue(), 2.0L);
    EXPECT_EQ(Problems().size(), 1u);
    k.SimStop();

    // The next run says so again.
    Start(k);
    clock.AdvanceMs(2);
    Step(k);
    Step(k);
    EXPECT_EQ(Problems().size(), 2u);
    k.SimStop();
}

TEST_F(ComConverters, ARunWithoutAPortSaysSoOnceAndTouchesNoPin)
{
    TSerai18_API none;
    none.Ports[0]->Pins[0]->Used = true, none.Ports[0]->Pins[0]->SetValue(3.0L); // a wired input keeps its value at the start
    Attach(none);
    none.SimStart();
    for (int i = 0; i < 5; ++i)
        none.MachEsJetzt();
    EXPECT_EQ(none.Ports[0]->Pins[0]->GetValue(), 3.0L);
    ASSERT_EQ(Problems().size(), 1u);
    EXPECT_NE(Problems()[0].find("COM"), std::string::npos);
    none.SimStop();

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
    from.writeToStream(st, w);
    EXPECT_EQ(uint8_t(st.bytes().back()), kCom) << "the COM number closes the record as one byte";
    st.seek(0);
    TReader r(st);
    TSerai812_API to;
    to.readFromStream(st, r);
    EXPECT_EQ(to.ComNumber(), kCom);
}
