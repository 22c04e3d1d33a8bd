// The frequency module: request coding, the generators' feedback, the
// frequency arithmetic and both forms against a scripted module.
#include "DorvanSim.h"
#include "support/HexText.h"
#include "SerialModuleSim.h"
#include "comm/IO_SORVEK_FREQ_NET.h"
#include "comm/UdpClient.h"
#include "comm/io_sorvek_FreqCounter.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"
#include "support/NetPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

// Returns a reference to a pin by port and pin index, with no range check.
TPin& Pin(TIOInterface& i, int port, int pin) { return *i.Ports[size_t(port)]->Pins[size_t(pin)]; }

// Builds the request bytes, then lets ShowFreqFeedback fill the generators' feedback pins from
// those bytes; the generator tests read those pins afterwards.
std::string Request(TIOInterface& itf, const TFreqOptions& o = {}, bool prohibit = false)
{
    uint8_t r[kFreqRequestSize];
    BuildFreqRequest(itf, o, prohibit, r);
    ShowFreqFeedback(itf, r);
    return Hex(r, sizeof r);
}

// An answer with the time stamps, counter, gate code, ports and converters.
std::string Answer(uint32_t t0, uint32_t t1, uint32_t t2, uint32_t cnt, uint8_t gate, uint8_t b = 0, uint8_t c = 0,
                   uint8_t d = 0, uint16_t adc0 = 0)
{
    // Zero-filled answer: t0, t1, t2 and the count go little-endian at bytes 0, 4, 8 and 12, ports
    // B–D at 16–18, the gate code at 19, and the converter value little-endian at 20–21.
    std::string a(kFreqAnswerSize, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            a[at + size_t(i)] = char(v >> (8 * i));
    };
    put32(0, t0);
    put32(4, t1);
    put32(8, t2);
    put32(12, cnt);
    a[16] = char(b);
    a[17] = char(c);
    a[18] = char(d);
    a[19] = char(gate);
    a[20] = char(adc0 & 0xFF);
    a[21] = char(adc0 >> 8);
    return a;
}

void Apply(TIOInterface& itf, const std::string& a) { ApplyFreqAnswer(itf, reinterpret_cast<const uint8_t*>(a.data())); }

} // namespace

TEST(FreqCoding, RequestBytesFromPinsAndOptions)
{
    TSorvekFreq m;
    EXPECT_EQ(Request(m), "00 00 00 00 00 00 00 00 20 03") << "EC1 low sets bit 5; INTERNAL reference";
    Pin(m, kFreqOut, 0).SetValue(5);  // B2
    Pin(m, kFreqOut, 4).SetValue(5);  // D6
    Pin(m, kFreqOut, 5).SetValue(5);  // D7
    Pin(m, kFreqCounter, 4).SetValue(3);
    Pin(m, kFreqGen1, 0).SetValue(5); // SC1
    Pin(m, kFreqGen1, 1).SetValue(2); // MD1
    Pin(m, kFreqGen1, 2).SetValue(99.5); // ties to even: 100
    Pin(m, kFreqGen1, 3).SetValue(5);
    Pin(m, kFreqGen2, 0).SetValue(3);
    Pin(m, kFreqGen2, 1).SetValue(0x1234);
    Pin(m, kFreqGen2, 2).SetValue(300);
    Pin(m, kFreqGen2, 3).SetValue(5);
    Pin(m, kFreqGen3, 0).SetValue(128);
    TFreqOptions o;
    o.ResetInput = o.ClockOutput = true;
    // The worked values: 99.5 becomes 100 (0x64) in byte 1, Gen3's 128 is byte 2 (0x80), 0x1234 is
    // bytes 4–5 (34 12) and 300 is bytes 6–7 (2C 01).
    EXPECT_EQ(Request(m, o), "8B 64 80 E5 34 12 2C 01 C9 03");
    // A gate index beyond 7 stays out of the output bits.
    Pin(m, kFreqCounter, 4).SetValue(9);
    EXPECT_EQ(Request(m, o).substr(0, 2), "89");

    // The edge bits: set once per fall; the network form's write lock.
    Pin(m, kFreqCounter, 5).SetValue(5);
    Pin(m, kFreqGen2, 4).SetValue(5);
    Request(m);
    Pin(m, kFreqCounter, 5).SetValue(0);
    Pin(m, kFreqGen2, 4).SetValue(0);
    // substr(3n, 2) picks byte n, so 9, 24 and 27 are bytes 3, 8 and 9. Prohibiting writes sets
    // bit 7 of byte 9, turning 03 into 83.
    const std::string fell = Request(m, {}, true);
    EXPECT_EQ(fell.substr(9, 2), "ED") << "bit 3: counter reset fell";
    EXPECT_EQ(fell.substr(24, 2), "98") << "bit 4: trigger fell; bit 3: CT2 high; bit 7: D7 high";
    EXPECT_EQ(fell.substr(27, 2), "83");
    EXPECT_EQ(Request(m).substr(9, 2), "E5") << "no second count of the same fall";
}

TEST(FreqCoding, GeneratorFeedback)
{
    struct Case {
        int sc1, md1, cp1;
        double f1;
        int pw1;
    } cases[] = {
        {1, 2, 99, 92160, 50},
        {3, 3, 128, 1125, 50},
        {1, 1, 100, 18432000.0 / 2 / 255, 39},
        {4, 0, 10, 72000.0 / 512, 50},
        {1, 0, 255, 0, 50},
        {1, 2, 255, 0, 50},
        {0, 2, 10, 0, 50},
    };
    // Each case uses a fresh module, so no edge state or earlier pin carries over. Compare 255 in
    // modes 0 and 2, and prescaler code 0, give frequency 0.
    for (const Case& c : cases) {
        TSorvekFreq m;
        Pin(m, kFreqGen1, 0).SetValue(c.sc1);
        Pin(m, kFreqGen1, 1).SetValue(c.md1);
        Pin(m, kFreqGen1, 2).SetValue(c.cp1);
        Request(m);
        EXPECT_NEAR(double(Pin(m, kFreqGen1, 4).Value), c.f1, 1e-6) << c.sc1 << "/" << c.md1 << "/" << c.cp1;
        EXPECT_EQ(Pin(m, kFreqGen1, 5).Value, c.pw1) << c.sc1 << "/" << c.md1 << "/" << c.cp1;
    }
    TSorvekFreq m;
    Pin(m, kFreqGen2, 0).SetValue(1);
    Pin(m, kFreqGen2, 1).SetValue(100);
    Pin(m, kFreqGen2, 2).SetValue(300);
    Pin(m, kFreqGen3, 0).SetValue(64);
    Request(m);
    // Gen2's two times, 0.05 and 0.15, give a pulse width of 0.05 / (0.05 + 0.15) = 25 %.
    EXPECT_NEAR(double(Pin(m, kFreqGen2, 5).Value), 0.05, 1e-12);
    EXPECT_NEAR(double(Pin(m, kFreqGen2, 6).Value), 0.15, 1e-12);
    EXPECT_EQ(Pin(m, kFreqGen2, 7).Value, 25);
    EXPECT_EQ(Pin(m, kFreqGen3, 1).Value, 25) << "64 / 255 = 25.1 %";
    // A compare of 0 zeroes all three feedback pins.
    Pin(m, kFreqGen2, 2).SetValue(0);
    Request(m);
    EXPECT_EQ(Pin(m, kFreqGen2, 5).Value, 0);
    EXPECT_EQ(Pin(m, kFreqGen2, 6).Value, 0);
    EXPECT_EQ(Pin(m, kFreqGen2, 7).Value, 0);
}

TEST(FreqCoding, FrequencyPeriodAndCounts)
{
    TSorvekFreq m;
    // Gate 100 with equal time stamps gives frequency 12345 and period 1 / 12345. The plain count
    // pin stays 0 while a gate is set.
    Apply(m, Answer(1000, 1000, 1000, 12345, 100));
    EXPECT_EQ(Pin(m, kFreqCounter, 0).Value, 12345);
    EXPECT_NEAR(double(Pin(m, kFreqCounter, 1).Value), 1.0 / 12345, 1e-15);
    EXPECT_EQ(Pin(m, kFreqCounter, 2).Value, 0);
    EXPECT_EQ(Pin(m, kFreqCounter, 3).Value, 0) << "gated: no count";
    Apply(m, Answer(1000, 1000, 1010, 12345, 100));
    EXPECT_EQ(Pin(m, kFreqCounter, 0).Value, 0) << "te exceeds 10 x p";

    // 72 ticks are 1 ms.
    Apply(m, Answer(0, 72, 72 + 500, 0, 3));
    EXPECT_DOUBLE_EQ(double(Pin(m, kFreqCounter, 0).Value), 1000);
    EXPECT_NEAR(double(Pin(m, kFreqCounter, 1).Value), 0.001, 1e-12);
    EXPECT_NEAR(double(Pin(m, kFreqCounter, 2).Value), 500 * kFreqTickSeconds, 1e-12);
    Apply(m, Answer(0, 72, 72 + 721, 0, 3));
    EXPECT_EQ(Pin(m, kFreqCounter, 0).Value, 0) << "te above 10 ms";

    // Plain counting.
    Apply(m, Answer(5, 5, 5, 4242, 0, 0x21, 0x3F, 0xFC, 1023));
    EXPECT_EQ(Pin(m, kFreqCounter, 3).Value, 4242);
    EXPECT_EQ(Pin(m, kFreqCounter, 0).Value, 0);
    EXPECT_EQ(m.Ports[kFreqRead]->GetBits16(), 0x21);
    EXPECT_EQ(m.Ports[kFreqRead + 2]->GetBits16(), 0x3F);
    EXPECT_NEAR(double(Pin(m, kFreqAdc, 0).Value), 1.1, 1e-9);
    // A wrapped module timer gives a negative period, which is not taken as
    // the frequency.
    Apply(m, Answer(100, 50, 50, 200, 100));
    // With t1 below t0, the frequency comes from the count over the 1 s gate, 200 Hz, and the
    // period is 1 / 200.
    EXPECT_NEAR(double(Pin(m, kFreqCounter, 1).Value), 1.0 / 200, 1e-15);
}

TEST(FreqCoding, DigitsByGateAndSize)
{
    struct Case {
        int gate;
        double x;
        int digits;
    } cases[] = {
        {0, 0.05, 7}, {0, 0.5, 0},   {0, 5e6, 0},    {3, 0.5, 5},    {7, 50, 3},     {3, 5000, 2},
        {15, 5e5, 4}, {31, 5e4, 4},  {63, 5e5, 5},   {63, 2e6, 4},   {127, 2e6, 5},  {255, 5000, 4},
        {255, 2e6, 7}, {100, 5, 7},  {255, 1e6, 7},  {255, 999999, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrequencyDigits(c.gate, c.x), c.digits) << c.gate << " " << c.x;
    TSorvekFreq m;
    // Gate 200 is 2 s, so 12346 / 2 = 6173. Gate 255 is 2.55 s, so 123457 counts are 48414.51 Hz,
    // and rounding to 5 digits gives 48415.
    Apply(m, Answer(0, 0, 0, 12346, 200)); // gate 2 s: 6173 Hz with 7 digits
    EXPECT_EQ(Pin(m, kFreqCounter, 0).Value, 6173);
    Apply(m, Answer(0, 0, 0, 123457, 255)); // 48414.51 Hz with 5 digits
    EXPECT_EQ(Pin(m, kFreqCounter, 0).Value, 48415);
}

namespace {

// The module on COM 5: every request gets the same answer.
// What the module's thread reads is made before the thread starts and goes
// after it has stopped: a base ahead of the simulator.
struct SerialFreqAnswer {
    // This answer has count 777 with gate 0 and port B 0x05, which the serial test reads back.
    std::string answer = Answer(0, 0, 0, 777, 0, 0x05);
};

struct SerialFreq : SerialFreqAnswer, SerialModuleSim {
    // The module on COM 5 waits for full requests of kFreqRequestSize bytes and answers each one
    // the same way.
    SerialFreq() : SerialModuleSim(5, kFreqRequestSize, [this](const std::string&) { return answer; }) {}
};

} // namespace

TEST(FreqSerial, RequestAnswerAndTheLookInterval)
{
    FakeClock clock;
    ScopedClock use(clock);
    SerialFreq module;
    TSorvekFreq m;
    m.SetComNumber(5);
    m.RequestDelay = 100;
    m.SimStart();
    // The port is checked only after the settle time has run on the fake clock.
    clock.AdvanceMs(TBreno18Settle::kSettleMs);
    ASSERT_TRUE(m.GetComm()->IsOpen()) << m.GetComm()->LastError();
    m.MachEsJetzt();
    ASSERT_TRUE(m.Awaiting());
    ASSERT_TRUE(module.dev.WaitReceived(kFreqRequestSize));
    // The answer is already queued, yet the interface must not read it before the 15 ms mark.
    ASSERT_TRUE(PumpUntil([&] { return m.GetComm()->InQueCount() >= kFreqAnswerSize; }));
    m.MachEsJetzt();
    EXPECT_TRUE(m.Awaiting()) << "the answer is looked at 15 ms after the request";
    clock.AdvanceMs(15);
    m.MachEsJetzt();
    EXPECT_FALSE(m.Awaiting());
    EXPECT_EQ(Pin(m, kFreqCounter, 3).Value, 777);
    EXPECT_EQ(m.Ports[kFreqRead]->GetBits16(), 0x05);
    m.MachEsJetzt();
    // After an answer, the next request waits RequestDelay, here 100 ms.
    EXPECT_FALSE(m.Awaiting()) << "the request delay";
    clock.AdvanceMs(100);
    m.MachEsJetzt();
    EXPECT_TRUE(m.Awaiting());
    m.SimStop();
}

namespace {

struct NetFreq : ::testing::Test {
    NetFreq() : use(clock)
    {
        // Each payload is logged with the answer length it asks for, and only full-size requests
        // get the answer. The log is written on the module's thread under its lock and read
        // through WithModel. answer and frames are declared before sim, so the module is destroyed
        // first.
        sim.DataHandler = [this](const std::string& payload, int length) {
            frames.push_back(Hex(payload) + " / " + std::to_string(length));
            return payload.size() == size_t(kFreqRequestSize) ? answer : std::string();
        };
        net.Address = "127.0.0.1";
        net.UdpPort = sim.Port();
        net.Client().ReceiveTimeout = 300;
    }
    std::vector<std::string> Frames()
    {
        return sim.WithModel([this](auto&) { return frames; });
    }
    // The steps look for the answer until it came (the clock stands still).
    void StepUntilAnswered()
    {
        // Because the fake clock stands still here, only the 3 s wall-clock limit ends the loop if
        // no answer comes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (net.Awaiting() && std::chrono::steady_clock::now() < end) {
            net.MachEsJetzt();
            if (net.Awaiting())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    FakeClock clock;
    ScopedClock use;
    // What the module's thread writes outlives the module.
    std::string answer = Answer(0, 72, 100, 0, 15);
    std::vector<std::string> frames;
    DorvanSim sim;
    TSorvekFreqNet net;
};

} // namespace

// A forged datagram from another port comes before each answer. The 1000 Hz must come from the
// real answer (t1 − t0 = 72 ticks, 1 ms).
TEST_F(NetFreq, ProhibitWriteAndTheFailurePause)
{
    sim.SpoofFromOtherPort = true;
    net.SimStart();
    clock.AdvanceMs(TBreno18Settle::kSettleMs + 200);
    net.MachEsJetzt();
    ASSERT_TRUE(net.Awaiting());
    clock.AdvanceMs(14);
    net.MachEsJetzt();
    EXPECT_TRUE(net.Awaiting()) << "the answer is looked for 15 ms after the request";
    clock.AdvanceMs(1);
    StepUntilAnswered();
    EXPECT_FALSE(net.Awaiting());
    // Writing is prohibited by default, so byte 9 carries bit 7 (83).
    EXPECT_EQ(Frames(), std::vector<std::string>{"00 00 00 00 00 00 00 00 20 83 / 33"});
    EXPECT_NEAR(double(Pin(net, kFreqCounter, 0).Value), 1000, 1e-9) << "the module's answer, not the forgery";

    net.ProhibitWrite = false;
    sim.Silent = true;
    const size_t before = sim.Received().size();
    clock.AdvanceMs(200);
    net.MachEsJetzt();
    // The module's thread takes the request while it is still silent.
    ASSERT_TRUE(vk::test::WaitUntil([&] { return sim.Received().size() > before; }));
    clock.AdvanceMs(15);
    net.MachEsJetzt();
    EXPECT_TRUE(net.Awaiting()) << "within the receive time-out";
    // The 300 ms receive time-out ends the wait, counted from the request: 15 + 285 ms.
    clock.AdvanceMs(300 - 15);
    net.MachEsJetzt();
    EXPECT_FALSE(net.Awaiting());
    EXPECT_EQ(net.ExtraPause(), TSorvekFreqNet::kFailurePauseMs);
    EXPECT_NEAR(double(Pin(net, kFreqCounter, 0).Value), 1000, 1e-9) << "pins keep their values";
    sim.Silent = false;
    // The next request is due 200 + 20000 ms after the failed request. 300 ms have passed since
    // it, so 19899 more is 1 ms short, and the final 1 ms sends it. With writing allowed, byte 9
    // goes out as 03.
    clock.AdvanceMs(200 + 20000 - 300 - 1); // from the request, not from the failure
    net.MachEsJetzt();
    EXPECT_FALSE(net.Awaiting());
    clock.AdvanceMs(1);
    net.MachEsJetzt();
    EXPECT_TRUE(net.Awaiting());
    ASSERT_TRUE(vk::test::WaitUntil([&] { return Frames().size() == 2; })) << ::testing::PrintToString(Frames());
    EXPECT_EQ(Frames().back(), "00 00 00 00 00 00 00 00 20 03 / 33");
    net.SimStop();
}
