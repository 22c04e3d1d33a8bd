// The meter drivers' machinery: the timer thread, channels, the watchdog,
// the reception cycle on a pseudo-terminal and each protocol's packet rules.
#include "core/Translation.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/MeterDrivers.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace vk;
using namespace vk::test;
using namespace std::chrono_literals;

namespace {

// Turns text such as "10 27" into the raw bytes 0x10, 0x27. %n records how many characters each
// pair used so that text advances past it, and parsing stops at the end or at the first token that
// is not hex.
std::string MeterDriverHex(const char* text)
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

// Polls cond every 2 ms on the steady clock. It returns true as soon as cond holds, and false once
// more than ms (default 2000) milliseconds have passed.
bool WaitFor(const std::function<bool()>& cond, int ms = 2000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

const char* const kVC820 = "10 27 3D 40 55 6D 7B 81 9F A0 B8 C0 D4 E8"; // 01.23 mV

} // namespace

// ---------------------------------------------------------------------------

TEST(MMTimer, SettingsWhileDisabledStartNothing)
{
    TMMTimer t;
    std::atomic<int> ticks{0};
    t.OnTimer = [&](TMMTimer*) { ++ticks; };
    // Interval and resolution set while disabled must not start the timer; only SetEnabled(true)
    // does.
    t.SetInterval(5);
    t.SetResolution(1);
    std::this_thread::sleep_for(40ms);
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(ticks.load(), 0);
    t.SetEnabled(true);
    EXPECT_TRUE(WaitFor([&] { return ticks.load() >= 3; }));
    t.SetEnabled(false);
    // The count is taken after SetEnabled(false) has returned, so even one later tick would fail
    // the check.
    const int stopped = ticks.load();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks.load(), stopped) << "no tick after the stop has returned";
}

TEST(MMTimer, ChangingTheResolutionRestartsARunningTimer)
{
    using clock = std::chrono::steady_clock;
    TMMTimer t;
    std::atomic<int64_t> firstAfter{0};
    clock::time_point restart{};
    std::atomic<bool> restarted{false};
    t.OnTimer = [&](TMMTimer*) {
        // Only the first tick after the change is timed; firstAfter is written once.
        if (restarted && firstAfter == 0)
            firstAfter = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - restart).count();
    };
    t.SetInterval(300);
    t.SetEnabled(true);
    std::this_thread::sleep_for(100ms);
    restart = clock::now();
    restarted = true;
    t.SetResolution(5);
    ASSERT_TRUE(WaitFor([&] { return firstAfter != 0; }));
    EXPECT_GE(firstAfter.load(), 295) << "the period starts again from the change";
}

TEST(MMTimer, TheHandlerMayStopAndRestartItsOwnTimer)
{
    TMMTimer t;
    std::atomic<int> ticks{0};
    t.SetInterval(5);
    t.OnTimer = [&](TMMTimer* self) {
        if (++ticks == 2)
            self->SetEnabled(false);
    };
    t.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return ticks.load() == 2; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(ticks.load(), 2);
    EXPECT_FALSE(t.Enabled());
    // Enabled again from outside after the handler stopped it.
    t.SetEnabled(true);
    EXPECT_TRUE(WaitFor([&] { return ticks.load() >= 3; }));
    t.SetEnabled(false);
}

TEST(MMTimer, FreeingWaitsForARunningTickAndNoneFollows)
{
    std::atomic<bool> inTick{false};
    std::atomic<int> ticks{0};
    auto t = std::make_unique<TMMTimer>();
    t->SetInterval(2);
    t->OnTimer = [&](TMMTimer*) {
        inTick = true;
        std::this_thread::sleep_for(40ms);
        ++ticks;
        inTick = false;
    };
    t->SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return inTick.load(); }));
    t.reset();
    EXPECT_FALSE(inTick.load()) << "the destructor returned while a tick ran";
    const int after = ticks.load();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(ticks.load(), after);
}

// ---------------------------------------------------------------------------

TEST(Multimeter, ChannelsAreNamedInTheLanguageAndCountFromOne)
{
    const struct {
        int lang;
        const char *first, *shortSecond;
    } cases[] = {{0, "Kanal 1", "K2"}, {1, "Channel 1", "CH2"}, {2, "Canal 1", "CH2"}, {7, "", ""}};
    for (const auto& c : cases) {
        SetUiLanguage(c.lang);
        TMultimeter m;
        m.SetKanalAnz(3);
        ASSERT_EQ(m.ChannelNames.size(), 3u);
        EXPECT_EQ(m.ChannelNames[0], c.first);
        EXPECT_EQ(m.ChannelShortNames[1], c.shortSecond);
    }
    SetUiLanguage(0);
    TMultimeter m;
    m.SetKanalAnz(2);
    // Channels are numbered from 1. Index 0 and indices past KanalAnz read 0.0 instead of failing.
    m.SetChannel(2, 7.5);
    EXPECT_EQ(m.GetValue(2), 7.5);
    EXPECT_EQ(m.GetValue(3), 0.0);
    EXPECT_EQ(m.GetValue(0), 0.0);
    // A count of 0 clears the names, and every read gives 0.0.
    m.SetKanalAnz(0);
    EXPECT_EQ(m.KanalAnz(), 0);
    EXPECT_TRUE(m.ChannelNames.empty());
    EXPECT_EQ(m.GetValue(1), 0.0);
}

// Each silent period asks again; the values stand for one period and read
// 0.0 from the second silent period on, until a packet comes.
TEST(SerialMeter, WatchdogAsksAgainAndZeroesAfterTwoSilentPeriods)
{
    ScopedComMap map;
    PtyDevice dev;
    map.Map(7, dev.SlavePath());
    TSerialMultimeter m;
    m.StopTimers(); // the test drives the watchdog
    m.SetPort(7);
    ASSERT_TRUE(m.PortObject->IsOpen());
    // Opening the port has already sent one request.
    ASSERT_TRUE(dev.WaitReceived(1));
    EXPECT_FALSE(m.Receiving());
    m.SetChannel(1, 3.0);

    // First silent period: SilentCount is 1, a new request goes out, and the value 3.0 still
    // stands.
    m.Watchdog();
    EXPECT_EQ(m.SilentCount, 1);
    EXPECT_EQ(m.GetValue(1), 3.0);
    ASSERT_TRUE(dev.WaitReceived(2));
    // The second silent period zeroes the value.
    m.Watchdog();
    EXPECT_EQ(m.GetValue(1), 0.0);
    m.Watchdog();
    // Three silent calls leave SilentCount at 2, not 3.
    EXPECT_EQ(m.SilentCount, 2);
    ASSERT_TRUE(dev.WaitReceived(4));
    // One "D" at the opening plus one for each of the three silent calls makes "DDDD".
    EXPECT_EQ(dev.Received(), "DDDD");

    // A packet in the period: nothing is asked, the count starts again.
    m.PacketDone = true;
    m.SetChannel(1, 4.0);
    m.Watchdog();
    EXPECT_EQ(m.SilentCount, 0);
    EXPECT_EQ(m.GetValue(1), 4.0);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(dev.Received(), "DDDD");
    m.SetPort(0);
}

// Noise and the first part of a frame, then the rest within the window: one
// packet, decoded on the timer thread, the frame found behind the noise.
TEST(SerialMeter, APacketSplitWithinTheWindowIsDecoded)
{
    ScopedComMap map;
    PtyDevice dev;
    map.Map(7, dev.SlavePath());
    TVC8x0 m;
    m.SetPort(7);
    ASSERT_TRUE(m.PortObject->IsOpen());
    const std::string frame = MeterDriverHex(kVC820);
    // Three noise bytes and the first 6 frame bytes arrive; their arrival is what enables
    // CollectTimer, the window.
    dev.Send(std::string("\x00\xFF\x33", 3) + frame.substr(0, 6));
    ASSERT_TRUE(PumpUntil([&] { return m.CollectTimer.Enabled(); }));
    // The rest of the frame arrives before the window closes, so it joins the same packet.
    dev.Send(frame.substr(6));
    ASSERT_TRUE(PumpUntil([&] { return m.PacketDone.load(); }));
    // The window timer is off again once the packet is done.
    ASSERT_TRUE(WaitFor([&] { return !m.CollectTimer.Enabled(); }));
    EXPECT_NEAR(double(m.GetValue(1)), 0.00123, 1e-12);
    EXPECT_EQ(m.DisplayText(), " 01.23 mV");
    EXPECT_TRUE(m.Receiving());
    EXPECT_TRUE(dev.Received().empty()) << "a meter that sends by itself is not asked";
    m.SetPort(0);
}

TEST(SerialMeter, TextMeterAnswersItsRequest)
{
    ScopedComMap map;
    std::atomic<bool> overload{false};
    // The fake meter answers each 'D' with one line. Erasing up to and including that 'D' makes
    // each request get exactly one reply.
    PtyDevice dev([&](std::string& pending) -> std::string {
        const size_t d = pending.find('D');
        if (d == std::string::npos)
            return {};
        pending.erase(0, d + 1);
        return overload ? "DC  O.L     V\r" : "DC -1.234   V\r";
    });
    map.Map(7, dev.SlavePath());
    TMetex m(0);
    m.SetPort(7);
    ASSERT_TRUE(PumpUntil([&] { return m.GetValue(1) != 0; }));
    EXPECT_NEAR(double(m.GetValue(1)), -1.234, 1e-12);
    EXPECT_EQ(m.GetValue(2), 0.0);
    EXPECT_EQ(m.DisplayText(), "DC -1.234   V");
    EXPECT_EQ(m.ChannelNames[1], "Overrange");
    EXPECT_EQ(m.ChannelShortNames[1], "OL");
    // Overload: the overrange channel, the reading stays.
    overload = true;
    // Overload raises channel 2 to 5.0 and leaves the last reading on channel 1.
    ASSERT_TRUE(PumpUntil([&] { return m.GetValue(2) == 5.0; }));
    EXPECT_NEAR(double(m.GetValue(1)), -1.234, 1e-12);
    EXPECT_TRUE(m.Overloaded());
    m.SetPort(0);
}

TEST(SerialMeter, TextLinesOfTheVariants)
{
    // Four readings: one line each, the overload flag of the first line last.
    TMetex four(1);
    // Five channels: the four readings, then the overload flag.
    ASSERT_EQ(four.KanalAnz(), 5);
    // Two noise bytes before the reply must be skipped.
    four.Packet.assign("\xFF\x00", 2); // noise before the reply
    for (const char* line : {"DC  1.500   V\r", "AC  2.000  mA\r", "OH  3.300kOhm\r", "FR  0.050    \r"})
        four.Packet += line;
    four.Decode();
    EXPECT_DOUBLE_EQ(four.GetValue(1), 1.5);
    // Unit prefixes scale the value: 2.000 mA gives 0.002, and 3.300 kOhm gives 3300.
    EXPECT_DOUBLE_EQ(four.GetValue(2), 0.002);
    EXPECT_DOUBLE_EQ(four.GetValue(3), 3300);
    EXPECT_DOUBLE_EQ(four.GetValue(4), 50) << "an empty unit keeps the factor of the line before";
    EXPECT_EQ(four.GetValue(5), 0.0);
    // A reply with a line missing changes nothing.
    four.Packet = "DC  9.000   V\rAC  9.000   V\r";
    four.Decode();
    EXPECT_DOUBLE_EQ(four.GetValue(1), 1.5);

    TMetex temp(0);
    temp.Packet = "TE  023.0   C\r";
    temp.Decode();
    // A "C" unit is shown as °C, and the value 023.0 reads 23.
    EXPECT_EQ(temp.DisplayText(), "TE  023.0  \u00B0C");
    EXPECT_DOUBLE_EQ(temp.GetValue(1), 23.0);

    const struct {
        const char* line;
        double value;
        const char* display;
    } vc6x0[] = {{"FR  1.234  Hz\r", 1234, "FR  1.234 kHz"}, {"FG  1.234  Hz\r", 1.234, "FG  1.234  Hz"}};
    for (const auto& c : vc6x0) {
        TVC6x0 m(7);
        EXPECT_EQ(m.KanalAnz(), 1);
        m.Packet = c.line;
        m.Decode();
        EXPECT_DOUBLE_EQ(m.GetValue(1), c.value) << c.line;
        EXPECT_EQ(m.DisplayText(), c.display);
    }
}

TEST(SerialMeter, DelayedRequestGoesOutOnceAfterTheStart)
{
    ScopedComMap map;
    PtyDevice dev;
    map.Map(7, dev.SlavePath());
    TME32 m(4);
    const auto start = std::chrono::steady_clock::now();
    m.SetPort(7);
    ASSERT_TRUE(dev.WaitReceived(1));
    // TME32(4) waits at least 390 ms before its first request, and within the next 500 ms it sends
    // nothing more.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 390ms);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(dev.Received(), "D");
    m.SetPort(0);
}

TEST(SerialMeter, DualDisplayShowsOnlyReadingsOfAStillSelector)
{
    TVC870 m;
    const std::string volts = MeterDriverHex("30 30 31 31 32 33 34 35 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A");
    const std::string power = MeterDriverHex("39 31 30 30 30 31 32 33 31 32 33 34 35 30 30 30 30 30 30 30 31 0D 0A");
    auto feed = [&](const std::string& p) {
        m.Packet = p;
        m.Decode();
    };
    // Settling rule: a new function and then a new range each hold one packet back, so only the
    // third equal packet is shown.
    feed(volts); // a new function
    feed(volts); // a new range
    EXPECT_EQ(m.GetValue(1), 0.0);
    feed(volts);
    EXPECT_DOUBLE_EQ(m.GetValue(1), 12.345);
    // This change hits function, range and secondary display, so three packets pass before the
    // fourth shows 0.123 and 1234.5.
    feed(power); // function, range and secondary display change: three packets go by
    feed(power);
    feed(power);
    EXPECT_DOUBLE_EQ(m.GetValue(1), 12.345);
    EXPECT_EQ(m.GetValue(2), 0.0);
    feed(power);
    EXPECT_DOUBLE_EQ(m.GetValue(1), 0.123);
    EXPECT_DOUBLE_EQ(m.GetValue(2), 1234.5);
    EXPECT_EQ(m.GetValue(3), 0.0);
    // Channel 3 carries the overload flag, short name "OL".
    EXPECT_EQ(m.ChannelShortNames[2], "OL");
}

// What the meters' own displays show, as the drivers put it on their channels.
TEST(SerialMeter, ReadingsOnTheChannelsAsTheMetersShowThem)
{
    {
        // VC 870 resistance, range 2: 047.00 kOhm (the third packet is the first shown).
        TVC870 m;
        const std::string kOhm = MeterDriverHex("32 30 32 30 34 37 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 0D 0A");
        for (int i = 0; i < 3; ++i) {
            m.Packet = kOhm;
            m.Decode();
        }
        EXPECT_DOUBLE_EQ(m.GetValue(1), 47000);
        EXPECT_EQ(m.DisplayText(), " 047.00 kOhm");
    }
    {
        // UT803 and UT70B: the overload flag beside valid digits keeps the digits on channel 1.
        TUT803 ut803;
        ut803.Packet = MeterDriverHex("30 31 32 33 34 31 31 0D 0A");
        ut803.Decode();
        TUT70B ut70b;
        ut70b.Packet = "0123411\r\n";
        ut70b.Decode();
        // Both drivers are TFrameMeter, so one loop checks them alike.
        for (TFrameMeter* m : {static_cast<TFrameMeter*>(&ut803), static_cast<TFrameMeter*>(&ut70b)}) {
            EXPECT_DOUBLE_EQ(m->GetValue(1), 1.234);
            EXPECT_EQ(m->GetValue(2), 5.0);
            EXPECT_EQ(m->DisplayText(), " O.L V");
        }
    }
    {
        // UT61E frequency, range 0: 123.45 Hz.
        TUT61E m;
        m.Packet = MeterDriverHex("30 31 32 33 34 35 32 30 30 30 30 30 0D 0A");
        m.Decode();
        EXPECT_DOUBLE_EQ(m.GetValue(1), 123.45);
        EXPECT_EQ(m.DisplayText(), " 123.45 Hz");
    }
    {
        // VC 635: a line longer than 14 characters is skipped, the next is read.
        TVC6x5 m;
        // The 16 characters before CRLF are too long, so the line is dropped; PacketDone stays
        // false and the appended line is read instead.
        m.Packet = "DC -1.234 V   xx\r\n";
        m.Decode();
        EXPECT_EQ(m.GetValue(1), 0.0);
        EXPECT_FALSE(m.PacketDone.load());
        m.Packet += "DC-2.345 V\r\n";
        m.Decode();
        EXPECT_DOUBLE_EQ(m.GetValue(1), -2.345);
    }
}

TEST(SerialMeter, BackToBackFramesKeepTheirRestForTheNextWindow)
{
    TUT61E m;
    const std::string a = MeterDriverHex("30 31 32 33 34 35 3F 30 30 30 30 30 0D 0A");   // 12.345 mA
    const std::string b = MeterDriverHex("34 31 32 33 34 35 3B 31 30 30 30 30 0D 0A");   // overload, mV
    // A stray 0x35 byte, frame a (12.345 mA), frame b (overload, mV) and the first two bytes of b
    // again.
    m.Packet = "\x35" + a + b + b.substr(0, 2);
    m.Decode();
    EXPECT_EQ(m.GetValue(1), 0.0);
    // The newest complete frame, b, wins: channel 1 is 0.0 and channel 2 shows overload.
    EXPECT_EQ(m.GetValue(2), 5.0) << "the newest frame is shown";
    // The cut frame stays in Packet for the next window.
    EXPECT_EQ(m.Packet, b.substr(0, 2));
    m.Packet += b.substr(2, 5);
    m.Decode();
    // Seven of b's bytes are still short of a frame, so they keep waiting.
    EXPECT_EQ(m.Packet, b.substr(0, 7));
    m.Packet = a;
    m.Decode();
    // 12.345 mA reads 0.012345 A; the overload flag clears and the packet is used up.
    EXPECT_DOUBLE_EQ(m.GetValue(1), 0.012345);
    EXPECT_EQ(m.GetValue(2), 0.0);
    EXPECT_TRUE(m.Packet.empty());
}

TEST(SerialMeter, DecoderCodesPickTheirProtocols)
{
    const struct {
        int code;
        int channels;
        TBaudRate baud;
        TParity parity;
        TDataBits data;
    } cases[] = {
        {0, 2, TBaudRate::___1200, TParity::None, TDataBits::_7},  {1, 5, TBaudRate::___9600, TParity::None, TDataBits::_7},
        {5, 2, TBaudRate::____600, TParity::None, TDataBits::_7},  {7, 1, TBaudRate::___4800, TParity::None, TDataBits::_7},
        {14, 1, TBaudRate::___2400, TParity::None, TDataBits::_8}, {21, 1, TBaudRate::___2400, TParity::None, TDataBits::_8},
        {27, 2, TBaudRate::__19200, TParity::Odd, TDataBits::_7},  {30, 3, TBaudRate::___9600, TParity::None, TDataBits::_8},
        {31, 2, TBaudRate::___2400, TParity::Odd, TDataBits::_8},  {32, 2, TBaudRate::__19200, TParity::None, TDataBits::_7},
        {33, 2, TBaudRate::__19200, TParity::Odd, TDataBits::_7},
    };
    for (const auto& c : cases) {
        auto m = CreateMeter(c.code);
        EXPECT_EQ(m->KanalAnz(), c.channels) << c.code;
        EXPECT_EQ(m->PortObject->BaudRate(), c.baud) << c.code;
        EXPECT_EQ(m->PortObject->Parity(), c.parity) << c.code;
        EXPECT_EQ(m->PortObject->Databits(), c.data) << c.code;
        // Every listed code puts the port in multimeter mode.
        EXPECT_TRUE(m->PortObject->Multimeter());
    }
    // The collect window differs per protocol: 400 ms for code 5 and 200 ms for code 0.
    EXPECT_EQ(CreateMeter(5)->CollectTimer.Interval(), 400u);
    EXPECT_EQ(CreateMeter(0)->CollectTimer.Interval(), 200u);
    // Code 37 gets the plain driver: one channel that reads 0.0 whatever arrives.
    auto plain = CreateMeter(37);
    EXPECT_EQ(plain->KanalAnz(), 1);
    plain->Packet = "whatever";
    plain->Decode();
    EXPECT_EQ(plain->GetValue(1), 0.0);
}

// The UT61E cable draws its supply from DTR: each request raises DTR and
// drops RTS and writes nothing.
TEST(SerialMeter, CableSupplyRequestSetsTheLines)
{
    ScopedRecordedLines lines;
    ScopedComMap map;
    PtyDevice dev;
    map.Map(7, dev.SlavePath());
    TUT61E m;
    m.StopTimers();
    // Before SetPort the port is closed, and Request must record no line change.
    m.Request();
    EXPECT_TRUE(lines.State().Log().empty()) << "a closed port is left alone";
    m.SetPort(7);
    ASSERT_TRUE(m.PortObject->IsOpen());
    // The log is cleared after opening so that only the request's own changes are compared.
    lines.State().ClearLog();
    m.Request();
    EXPECT_EQ(lines.State().Log(), (std::vector<std::string>{"DTR 1", "RTS 0"}));
    EXPECT_TRUE(lines.State().Dtr());
    EXPECT_FALSE(lines.State().Rts());
    std::this_thread::sleep_for(20ms);
    // The request only sets the lines; the meter receives no bytes.
    EXPECT_TRUE(dev.Received().empty());
    m.SetPort(0);
}
