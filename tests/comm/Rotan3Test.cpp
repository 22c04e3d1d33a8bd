// The ROTAN3 counter module: its request coding and command order, the
// answer coding, and both forms against a scripted module (a pseudo-terminal
// and UDP on 127.0.0.1).
#include "DorvanSim.h"
#include "support/HexText.h"
#include "SerialModuleSim.h"
#include "comm/IO_SORVEK_ROTAN3_NET.h"
#include "comm/UdpClient.h"
#include "comm/io_SORVEK_INCR.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

// The module: counters that follow the reset and load commands, port D's
// settings, and the 21-byte answer.
struct Rotan3Model {
    int32_t Count[6] = {};
    uint8_t In[3] = {};
    uint8_t Direction = 0, Output = 0, Frequency = 0;
    std::string Handle(const std::string& req)
    {
        const uint8_t c = uint8_t(req[0]);
        const int32_t v = int32_t(uint8_t(req[1]) | uint8_t(req[2]) << 8 | uint8_t(req[3]) << 16 |
                                  uint32_t(uint8_t(req[4])) << 24);
        if (c >= 'A' && c <= 'F')
            Count[c - 'A'] = 0;
        else if (c >= 'G' && c <= 'L')
            Count[c - 'G'] = v;
        else if (c == 'X')
            Frequency = uint8_t(v);
        else if (c == 'Y')
            Output = uint8_t(v);
        else if (c == 'Z')
            Direction = uint8_t(v);
        std::string a(kRotan3AnswerSize, '\0');
        for (int i = 0; i < 3; ++i)
            a[size_t(i)] = char(In[i]);
        for (int k = 0; k < 3; ++k)
            for (int b = 0; b < 4; ++b)
                a[size_t(3 + 4 * k + b)] = char(uint32_t(Count[k]) >> (8 * b));
        for (int k = 0; k < 3; ++k)
            for (int b = 0; b < 2; ++b)
                a[size_t(15 + 2 * k + b)] = char(uint32_t(Count[3 + k]) >> (8 * b));
        return a;
    }
};

void Set(TPin& p, bool high) { p.SetValue(high ? 5 : 0); }
TPin& ResetPin(TIOInterface& i, int k) { return *Rotan3Counter(i, k).Pins[3]; }
TPin& LoadPin(TIOInterface& i, int k) { return *Rotan3Counter(i, k).Pins[2]; }
TPin& WritePin(TIOInterface& i, int k) { return *Rotan3Counter(i, k).Pins[1]; }
TIOPort& Port(TIOInterface& i, int index) { return *i.Ports[size_t(index)]; }

std::string Choose(TIOInterface& itf, TRotan3Pending& pending, TRotan3Sent& sent)
{
    uint8_t r[kRotan3RequestSize];
    ChooseRotan3Command(itf, pending, sent, r);
    return Hex(r, sizeof r);
}

} // namespace

TEST(Rotan3Coding, PortsAndPinNames)
{
    TSORVEK_Incr m;
    ASSERT_EQ(m.Ports.size(), 11u);
    EXPECT_EQ(Port(m, 0).Name, "Counter CN1");
    EXPECT_EQ(Port(m, 4).Name, "Counter Z2");
    EXPECT_EQ(Port(m, 4).Pins[0]->Name, "Count Z2 (read)");
    EXPECT_EQ(Port(m, 4).Pins[2]->ShortName, "|LD2") << "CN2 and Z2 share the short names";
    EXPECT_EQ(Port(m, 1).Pins[3]->ShortName, "|RST2");
    EXPECT_EQ(Port(m, kRotanWriteD).PinCount(), 7);
    EXPECT_EQ(Port(m, kRotanWriteD).Pins[6]->ShortName, "FREQ");
    EXPECT_EQ(Port(m, kRotanDirD).Pins[5]->ShortName, "DRD7");
    // Component inputs: 3 per counter, 7 write and 6 direction pins; outputs:
    // the counters and the 18 read lines.
    EXPECT_EQ(m.OutputPinCount, 6 * 3 + 7 + 6);
    EXPECT_EQ(m.PinCount() - m.OutputPinCount, 6 + 18);
}

TEST(Rotan3Coding, CommandsByPriorityAndPortDSettings)
{
    TSORVEK_Incr m;
    TRotan3Sent sent;
    TRotan3Pending pending;
    // Nothing changed since the module was told: a poll.
    EXPECT_EQ(Choose(m, pending, sent), "00 00 00 00 00");
    // A start makes both port D settings go out again, "Z" first.
    sent.Invert();
    EXPECT_EQ(Choose(m, pending, sent), "5A FF 00 00 00") << "all direction pins low: all outputs";
    EXPECT_EQ(Choose(m, pending, sent), "59 00 00 00 00");
    EXPECT_EQ(Choose(m, pending, sent), "00 00 00 00 00");

    Set(*Port(m, kRotanDirD).Pins[5], true); // DRD7 high: D7 an input
    EXPECT_EQ(Choose(m, pending, sent), "5A 7F 00 00 00");
    Set(*Port(m, kRotanWriteD).Pins[0], true); // D2
    Port(m, kRotanWriteD).Pins[6]->SetValue(200.5); // ties to even
    EXPECT_EQ(Choose(m, pending, sent), "59 04 00 00 00");
    EXPECT_EQ(Choose(m, pending, sent), "58 C8 00 00 00");

    // Load CN1 with 1000; reset of CN2 and Z1 in one step: resets first, in
    // counter order, each edge once.
    WritePin(m, 1).SetValue(1000);
    for (bool high : {true, false}) {
        Set(LoadPin(m, 1), high);
        Set(ResetPin(m, 2), high);
        Set(ResetPin(m, 4), high);
        ScanRotan3EdgesAll(m, pending);
    }
    EXPECT_EQ(Choose(m, pending, sent), "42 00 00 00 00");
    EXPECT_EQ(Choose(m, pending, sent), "44 00 00 00 00");
    EXPECT_EQ(Choose(m, pending, sent), "47 E8 03 00 00");
    EXPECT_EQ(Choose(m, pending, sent), "00 00 00 00 00");
    WritePin(m, 2).SetValue(-2);
    Set(LoadPin(m, 2), true);
    ScanRotan3EdgesAll(m, pending);
    Set(LoadPin(m, 2), false);
    ScanRotan3EdgesAll(m, pending);
    EXPECT_EQ(Choose(m, pending, sent), "48 FE FF FF FF");
}

TEST(Rotan3Coding, SerialScanTakesOneEdgeAStep)
{
    TSORVEK_Incr m;
    TRotan3Pending pending;
    TRotan3Sent sent;
    Set(ResetPin(m, 2), true);
    Set(ResetPin(m, 4), true);
    ScanRotan3EdgesFirst(m, pending); // rising edges: remembered, no command
    EXPECT_EQ(Choose(m, pending, sent), "00 00 00 00 00");
    Set(ResetPin(m, 2), false);
    Set(ResetPin(m, 4), false);
    ScanRotan3EdgesFirst(m, pending);
    EXPECT_EQ(Choose(m, pending, sent), "42 00 00 00 00");
    ScanRotan3EdgesFirst(m, pending);
    EXPECT_EQ(Choose(m, pending, sent), "44 00 00 00 00") << "Z1's edge is found in the next step";
    ScanRotan3EdgesFirst(m, pending);
    EXPECT_EQ(Choose(m, pending, sent), "00 00 00 00 00");
}

TEST(Rotan3Coding, AnswerSetsPortsAndSignedCounters)
{
    TSORVEK_Incr m;
    uint8_t a[kRotan3AnswerSize] = {0x21, 0x3F, 0xFC, 0x01, 0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x10, 0x27, 0x00, 0x80};
    ApplyRotan3Answer(m, a);
    EXPECT_EQ(Port(m, kRotanRead).GetBits16(), 0x21);
    EXPECT_EQ(Port(m, kRotanRead + 1).GetBits16(), 0x3F);
    EXPECT_EQ(Port(m, kRotanRead + 2).GetBits16(), 0x3F) << "D2..D7";
    EXPECT_EQ(Rotan3Counter(m, 1).Pins[0]->Value, 513);
    EXPECT_EQ(Rotan3Counter(m, 2).Pins[0]->Value, -1);
    EXPECT_EQ(Rotan3Counter(m, 3).Pins[0]->Value, -2147483648.0L);
    EXPECT_EQ(Rotan3Counter(m, 4).Pins[0]->Value, -1) << "Z1 from FF FF";
    EXPECT_EQ(Rotan3Counter(m, 5).Pins[0]->Value, 10000);
    EXPECT_EQ(Rotan3Counter(m, 6).Pins[0]->Value, -32768);
}

namespace {

// What the module's thread uses is made before the thread starts and goes
// after it has stopped: a base ahead of the simulator.
struct SerialRotan3State {
    Rotan3Model model;
    bool silent = false;
};

// The module on COM 6; silent, it still takes the commands.
struct SerialRotan3 : SerialRotan3State, SerialModuleSim {
    SerialRotan3()
        : SerialModuleSim(6, kRotan3RequestSize, [this](const std::string& request) {
              std::string a = model.Handle(request);
              return silent ? std::string() : a;
          })
    {
    }
    // The requests as hex texts.
    std::vector<std::string> Requests()
    {
        std::vector<std::string> r = SerialModuleSim::Requests();
        for (std::string& s : r)
            s = Hex(s);
        return r;
    }
};

} // namespace

TEST(Rotan3Serial, ExchangesWithTheModule)
{
    FakeClock clock;
    ScopedClock use(clock);
    SerialRotan3 module;
    module.Locked([&] {
        module.model.Count[0] = 77;
        module.model.In[0] = 0x05;
    });
    TSORVEK_Incr m;
    m.SetComNumber(6);
    m.RequestDelay = 300;
    m.SimStart();
    clock.AdvanceMs(TBreno18Settle::kSettleMs);
    ASSERT_TRUE(m.GetComm()->IsOpen()) << m.GetComm()->LastError();
    EXPECT_EQ(module.dev.Pty().Settings().BaudRate, 57600u);

    auto exchange = [&] {
        const size_t before = module.Requests().size();
        m.MachEsJetzt();
        if (!m.Awaiting())
            return false;
        EXPECT_TRUE(module.dev.WaitReceived((before + 1) * kRotan3RequestSize));
        EXPECT_TRUE(PumpUntil([&] { return m.GetComm()->InQueCount() >= kRotan3AnswerSize; }));
        m.MachEsJetzt();
        return !m.Awaiting();
    };
    // The first two exchanges of a run tell the module port D's settings.
    ASSERT_TRUE(exchange());
    ASSERT_TRUE(exchange());
    EXPECT_EQ(Rotan3Counter(m, 1).Pins[0]->Value, 77);
    EXPECT_EQ(Port(m, kRotanRead).GetBits16(), 0x05);
    // A poll waits for the request delay; a command does not.
    ASSERT_TRUE(exchange());
    EXPECT_FALSE(exchange()) << "the delay has not passed";
    WritePin(m, 3).SetValue(123456);
    Set(LoadPin(m, 3), true);
    m.MachEsJetzt();
    Set(LoadPin(m, 3), false);
    ASSERT_TRUE(exchange());
    clock.AdvanceMs(301);
    ASSERT_TRUE(exchange());
    EXPECT_EQ(Rotan3Counter(m, 3).Pins[0]->Value, 123456);
    EXPECT_EQ(module.Requests(), (std::vector<std::string>{"5A FF 00 00 00", "59 00 00 00 00", "00 00 00 00 00",
                                                           "49 40 E2 01 00", "00 00 00 00 00"}));

    // A module that stops answering is given up after a while, not forever.
    module.Locked([&] { module.silent = true; });
    clock.AdvanceMs(301);
    m.MachEsJetzt();
    ASSERT_TRUE(m.Awaiting());
    clock.AdvanceMs(TSORVEK_Incr::kAnswerTimeoutMs + 1);
    m.MachEsJetzt();
    EXPECT_FALSE(m.Awaiting());
    m.SimStop();
}

namespace {

struct NetRotan3 : ::testing::Test {
    NetRotan3() : use(clock)
    {
        sim.DataHandler = [this](const std::string& payload, int length) {
            frames.push_back(Hex(payload) + " / " + std::to_string(length));
            return payload.size() == size_t(kRotan3RequestSize) ? model.Handle(payload) : std::string();
        };
        net.Address = "127.0.0.1";
        net.UdpPort = sim.Port();
        net.Client().ReceiveTimeout = 300;
    }
    std::vector<std::string> Frames()
    {
        return sim.WithModel([this](auto&) { return frames; });
    }
    // Steps until one request and its answer are done.
    void Exchange()
    {
        clock.AdvanceMs(net.RequestDelay + net.ExtraPause() + TSORVEK_ROTAN3_NET::kModuleGapMs);
        net.MachEsJetzt();
        ASSERT_TRUE(net.Awaiting());
        clock.AdvanceMs(TSORVEK_ROTAN3_NET::kModuleGapMs);
        // The steps look for the answer until it came (the clock stands still).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (net.Awaiting() && std::chrono::steady_clock::now() < end) {
            net.MachEsJetzt();
            if (net.Awaiting())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(net.Awaiting());
    }
    FakeClock clock;
    ScopedClock use;
    // What the module's thread writes outlives the module.
    Rotan3Model model;
    std::vector<std::string> frames;
    DorvanSim sim;
    TSORVEK_ROTAN3_NET net;
};

} // namespace

TEST_F(NetRotan3, DataFramesPendingEdgesAndTheModuleGap)
{
    model.Count[3] = -5;
    net.SimStart();
    clock.AdvanceMs(TBreno18Settle::kSettleMs);
    Exchange();
    Exchange();
    // Two resets fall in one step while the module is asked: both go out.
    Set(ResetPin(net, 2), true);
    Set(ResetPin(net, 4), true);
    net.MachEsJetzt();
    Set(ResetPin(net, 2), false);
    Set(ResetPin(net, 4), false);
    net.MachEsJetzt();
    Exchange();
    Exchange();
    WritePin(net, 1).SetValue(1000);
    Set(LoadPin(net, 1), true);
    net.MachEsJetzt();
    Set(LoadPin(net, 1), false);
    Exchange();
    EXPECT_EQ(Frames(), (std::vector<std::string>{"5A FF 00 00 00 / 21", "59 00 00 00 00 / 21",
                                                  "42 00 00 00 00 / 21", "44 00 00 00 00 / 21",
                                                  "47 E8 03 00 00 / 21"}));
    EXPECT_EQ(Rotan3Counter(net, 4).Pins[0]->Value, 0) << "Z1 reset";
    EXPECT_EQ(Rotan3Counter(net, 1).Pins[0]->Value, 1000);

    // After a send the module gets its 20 ms.
    clock.AdvanceMs(net.RequestDelay);
    net.MachEsJetzt();
    ASSERT_TRUE(net.Awaiting());
    net.MachEsJetzt();
    EXPECT_TRUE(net.Awaiting()) << "still in the gap";
    net.SimStop();
}

TEST_F(NetRotan3, ForgedAnswersAreIgnoredAndSilencePauses)
{
    model.Count[0] = 42;
    sim.SpoofFromOtherPort = true;
    net.SimStart();
    clock.AdvanceMs(TBreno18Settle::kSettleMs);
    Exchange();
    EXPECT_EQ(Rotan3Counter(net, 1).Pins[0]->Value, 42) << "the answer of the module, not the forgery";
    EXPECT_EQ(net.ExtraPause(), 0);
    EXPECT_GT(net.Client().ForeignDropped, 0);

    sim.Silent = true;
    clock.AdvanceMs(net.RequestDelay + TSORVEK_ROTAN3_NET::kModuleGapMs);
    net.MachEsJetzt();
    clock.AdvanceMs(TSORVEK_ROTAN3_NET::kModuleGapMs);
    net.MachEsJetzt();
    EXPECT_TRUE(net.Awaiting()) << "within the receive time-out";
    clock.AdvanceMs(net.Client().ReceiveTimeout);
    net.MachEsJetzt();
    EXPECT_FALSE(net.Awaiting());
    EXPECT_EQ(net.ExtraPause(), TSORVEK_ROTAN3_NET::kFailurePauseMs);
    EXPECT_EQ(Rotan3Counter(net, 1).Pins[0]->Value, 42) << "pins keep their values";
    clock.AdvanceMs(net.RequestDelay + 19000);
    net.MachEsJetzt();
    EXPECT_FALSE(net.Awaiting()) << "20000 ms pause";
    clock.AdvanceMs(1001);
    net.MachEsJetzt();
    EXPECT_TRUE(net.Awaiting());
    net.SimStop();
}
