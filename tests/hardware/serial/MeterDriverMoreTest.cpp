// The text-line, segment-image, fixed-frame, instrument and balance drivers:
// their line settings, how each frames its stream, the polled drivers'
// pacing on the program clock, and meters on a pseudo-terminal end to end.
#include "core/Translation.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/Io_dmm.h"
#include "hardware/serial/MeterDrivers.h"
#include "platform/Clock.h"
#include "support/HexText.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <typeinfo>

using namespace vk;
using namespace vk::test;
using namespace std::chrono_literals;

namespace {

std::string MeterDriverMoreBytes(const char* text)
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

void Feed(TSerialMultimeter& m, const std::string& bytes)
{
    m.Packet = bytes;
    m.PacketDone = true;
    m.Decode();
}

const char* const kDT4000 = "10 20 35 45 5B 69 7F 82 97 A0 B0 C0 D4 E0"; // 12.34 V

// A polled meter on a pty with the program clock in the test's hand: the
// test sends bytes and runs the ticks itself.
class PolledMeter : public ::testing::Test {
protected:
    PolledMeter() { map.Map(7, dev.SlavePath()); }

    void Open(TSerialMultimeter& m)
    {
        m.StopTimers();
        m.SetPort(7);
        ASSERT_TRUE(m.PortObject->IsOpen());
    }
    // Sends bytes and waits until the port holds them, then ticks once.
    void SendAndTick(TSerialMultimeter& m, const std::string& bytes)
    {
        const int before = std::max(m.PortObject->InQueCount(), 0);
        dev.Send(bytes);
        ASSERT_TRUE(PumpUntil([&] { return m.PortObject->InQueCount() >= before + int(bytes.size()); }));
        m.Watchdog();
    }

    FakeClock clock;
    ScopedClock useClock{clock};
    ScopedComMap map;
    PtyDevice dev;
};

} // namespace

TEST(SerialMeterMore, DecoderCodesPickTheirProtocols)
{
    SetUiLanguage(1);
    const struct {
        int code;
        const std::type_info& type;
        int channels;
        TBaudRate baud;
        TParity parity;
        TDataBits data;
        TStopBits stop;
    } cases[] = {
        {2, typeid(TPR506), 2, TBaudRate::___1200, TParity::None, TDataBits::_7, TStopBits::_2},
        {3, typeid(TGDM70x), 2, TBaudRate::___9600, TParity::None, TDataBits::_8, TStopBits::_1},
        {6, typeid(TVC350), 2, TBaudRate::___1200, TParity::None, TDataBits::_8, TStopBits::_1},
        {8, typeid(TVC350), 2, TBaudRate::___1200, TParity::None, TDataBits::_8, TStopBits::_1},
        {9, typeid(THygrosensMeter), 2, TBaudRate::___2400, TParity::None, TDataBits::_8, TStopBits::_1},
        {10, typeid(THygrosensMeter), 2, TBaudRate::___1200, TParity::None, TDataBits::_7, TStopBits::_1},
        {12, typeid(TSartoriusWaage), 2, TBaudRate::___1200, TParity::Odd, TDataBits::_7, TStopBits::_1},
        {13, typeid(TVC6x5), 1, TBaudRate::___2400, TParity::None, TDataBits::_8, TStopBits::_1},
        {15, typeid(THC608), 1, TBaudRate::___9600, TParity::None, TDataBits::_7, TStopBits::_1},
        {16, typeid(THygrosensMeter), 1, TBaudRate::___2400, TParity::None, TDataBits::_8, TStopBits::_1},
        {17, typeid(THygrosensMeter), 1, TBaudRate::___2400, TParity::None, TDataBits::_8, TStopBits::_1},
        {18, typeid(THygrosensMeter), 2, TBaudRate::___2400, TParity::None, TDataBits::_8, TStopBits::_1},
        {19, typeid(TGDM70x), 2, TBaudRate::___9600, TParity::None, TDataBits::_8, TStopBits::_1},
        {20, typeid(TDT_4000ZC), 1, TBaudRate::___2400, TParity::None, TDataBits::_8, TStopBits::_1},
        {22, typeid(TLX1108), 4, TBaudRate::___9600, TParity::None, TDataBits::_8, TStopBits::_1},
        {23, typeid(TMetexMS1280), 3, TBaudRate::___9600, TParity::None, TDataBits::_8, TStopBits::_1},
        {24, typeid(TVA18B), 1, TBaudRate::___2400, TParity::None, TDataBits::_8, TStopBits::_1},
        {25, typeid(TDPM8xx), 1, TBaudRate::___2400, TParity::Odd, TDataBits::_7, TStopBits::_1},
        {26, typeid(TBenningMM10), 1, TBaudRate::__19200, TParity::None, TDataBits::_8, TStopBits::_1},
        {28, typeid(TUT70D), 2, TBaudRate::___9600, TParity::None, TDataBits::_8, TStopBits::_1},
        {29, typeid(TUT70B), 2, TBaudRate::___2400, TParity::Odd, TDataBits::_7, TStopBits::_1},
        {34, typeid(TManometer910), 2, TBaudRate::___9600, TParity::None, TDataBits::_8, TStopBits::_1},
        {35, typeid(TPCE_T390), 4, TBaudRate::___9600, TParity::None, TDataBits::_8, TStopBits::_1},
        {36, typeid(TPeakTech3430), 2, TBaudRate::__19200, TParity::None, TDataBits::_7, TStopBits::_1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto m = CreateMeter(c.code);
        EXPECT_EQ(typeid(*m), c.type);
        EXPECT_EQ(m->KanalAnz(), c.channels);
        EXPECT_EQ(m->PortObject->BaudRate(), c.baud);
        EXPECT_EQ(m->PortObject->Parity(), c.parity);
        EXPECT_EQ(m->PortObject->Databits(), c.data);
        EXPECT_EQ(m->PortObject->Stopbits(), c.stop);
    }
    // The polled drivers tick on their own periods; the GDM 703 wants its
    // line mode, the DMM 750 the meters' one.
    EXPECT_EQ(CreateMeter(3)->WatchdogTimer.Interval(), 10u);
    EXPECT_TRUE(CreateMeter(3)->PortObject->BisteGDM());
    EXPECT_FALSE(CreateMeter(19)->PortObject->BisteGDM());
    EXPECT_EQ(CreateMeter(24)->WatchdogTimer.Interval(), 300u);
    EXPECT_EQ(CreateMeter(25)->WatchdogTimer.Interval(), 300u);
    EXPECT_EQ(CreateMeter(36)->WatchdogTimer.Interval(), 300u);
    EXPECT_EQ(CreateMeter(6)->WatchdogTimer.Interval(), 300u);
    EXPECT_EQ(CreateMeter(20)->WatchdogTimer.Interval(), 3000u);
    EXPECT_EQ(CreateMeter(10)->CollectTimer.Interval(), 300u);
    EXPECT_EQ(CreateMeter(3)->PortObject->ReadBufferSize(), 2048);
    auto lx = CreateMeter(22);
    EXPECT_EQ(lx->ChannelShortNames, (std::vector<std::string>{"CH1", "O", "U", "Lux"}));
    auto sar = CreateMeter(12);
    EXPECT_EQ(sar->ChannelNames, (std::vector<std::string>{"Value", "Ready"}));
    EXPECT_EQ(sar->ChannelShortNames, (std::vector<std::string>{"Z", "RDY"}));
    SetUiLanguage(0);
    EXPECT_EQ(CreateMeter(12)->ChannelNames[0], "Wert");
}

// Each model of the multimeter list has a protocol of its own: none is left
// to the plain driver that always reads 0.0.
TEST(SerialMeterMore, EveryListedModelGivesAReading)
{
    TDMMInterface d;
    for (const std::string& model : d.Models) {
        auto m = CreateMeter(d.DecoderOfModel(model));
        EXPECT_NE(typeid(*m), typeid(TSerialMultimeter)) << model;
    }
}

TEST(SerialMeterMore, TextLinesShowTheirReadingAndOverloadKeepsIt)
{
    TPR506 pr;
    Feed(pr, "DC -1.234 V\r");
    EXPECT_NEAR(double(pr.GetValue(1)), -1.234, 1e-12);
    EXPECT_EQ(pr.GetValue(2), 0.0);
    EXPECT_EQ(pr.DisplayText().substr(0, 6), "-1.234");
    EXPECT_TRUE(pr.Receiving());
    Feed(pr, "DC O.L V\r");
    EXPECT_NEAR(double(pr.GetValue(1)), -1.234, 1e-12);
    EXPECT_EQ(pr.GetValue(2), 5.0);

    TVC350 vc(8);
    Feed(vc, "  -1.234mV \r");
    EXPECT_NEAR(double(vc.GetValue(1)), -1.234e-3, 1e-15);
    Feed(vc, "    O.L V  \r");
    EXPECT_NEAR(double(vc.GetValue(1)), -1.234e-3, 1e-15) << "only channel 2 changes";
    EXPECT_EQ(vc.GetValue(2), 5.0);
    Feed(vc, "  -2.000mV \r");
    EXPECT_EQ(vc.GetValue(2), 0.0);

    TVC6x5 v65;
    Feed(v65, "\xFF\x01" "DC+1.234 mV\r\n" "DC+1 2");
    EXPECT_NEAR(double(v65.GetValue(1)), 1.234e-3, 1e-15);
    EXPECT_EQ(v65.Packet, "DC+1 2") << "a cut line waits for its end";
    v65.Packet += "34 mV\r\n";
    v65.Decode();
    EXPECT_NEAR(double(v65.GetValue(1)), 1.234, 1e-12);
}

// Noise, a cut frame and another meter's frame make no reading: the meter
// does not count as receiving, so the error pin shows it.
TEST(SerialMeterMore, BytesWithoutAFrameAreNoReading)
{
    TDT_4000ZC dt;
    Feed(dt, MeterDriverMoreBytes("20 30 FF 10 20 35") + "61234?0 0\r\n");
    EXPECT_FALSE(dt.PacketDone.load());
    EXPECT_FALSE(dt.Receiving());
    EXPECT_EQ(dt.GetValue(1), 0.0);
    dt.Packet += MeterDriverMoreBytes(kDT4000);
    dt.PacketDone = true;
    dt.Decode();
    EXPECT_TRUE(dt.Receiving());
    EXPECT_NEAR(double(dt.GetValue(1)), 12.34, 1e-12);
    EXPECT_TRUE(dt.Packet.empty());

    TDMMInPort port;
    TDPM8xx dpm;
    port.Meter = &dpm;
    port.setKanalPins();
    dpm.Packet = MeterDriverMoreBytes(kDT4000);
    dpm.Decode();
    EXPECT_EQ(port.GetInputValue(1), 5.0) << "the error pin";
}

TEST(SerialMeterMore, SegmentMetersHoldBackARangeChange)
{
    // VC 608: 1.234 with the point moving from 1 to 2 and back.
    auto frame = [](int pointBit) {
        uint8_t packed[15] = {};
        auto set = [&](int n) { packed[(n - 1) / 8] |= uint8_t(1 << ((n - 1) % 8)); };
        for (int b : {53 + 4, 53 + 6, 114}) // digit 1 blank (0), 1 in digit 2, V
            set(b);
        set(pointBit);
        std::string f = "[";
        for (uint8_t b : packed) {
            f += char(b & 0x0F);
            f += char(b >> 4);
        }
        return f + "]";
    };
    THC608 hc;
    Feed(hc, frame(52));
    EXPECT_EQ(hc.GetValue(1), 0.0) << "the first frame at a new point position is held back";
    EXPECT_TRUE(hc.Receiving());
    Feed(hc, frame(52) + frame(60));
    EXPECT_EQ(hc.LastPoint, 2);
    EXPECT_EQ(hc.DisplayText().substr(0, 2), "0.");
}

TEST(SerialMeterMore, InstrumentRecords)
{
    THygrosensMeter hygro(10);
    Feed(hygro, "T 23.5 C 45.2 %\r");
    EXPECT_NEAR(double(hygro.GetValue(1)), 45.2, 1e-12);
    EXPECT_NEAR(double(hygro.GetValue(2)), 23.5, 1e-12);
    THygrosensMeter thermo(16);
    Feed(thermo, "  21.0 C\r");
    Feed(thermo, "  22.0  \r");
    EXPECT_NEAR(double(thermo.GetValue(1)), 21.0, 1e-12) << "no C or F leaves the channel";
    EXPECT_FALSE(thermo.PacketDone.load());

    TManometer910 p910;
    Feed(p910, "\x02" "41860200001234\r");
    EXPECT_NEAR(double(p910.GetValue(1)), 1234, 1e-9);
    EXPECT_NEAR(double(p910.GetValue(2)), 12.34, 1e-12);
    EXPECT_EQ(p910.DisplayText(), "12.340 mbar");

    TPCE_T390 t390;
    std::string all;
    for (const char* rec : {"\x02" "41010100000234\r", "\x02" "420101" "0000\x18\x18\x18\x18" "\r",
                            "\x02" "43010100000250\r", "\x02" "44010000000300\r"})
        all += rec;
    Feed(t390, all.substr(0, 40));
    EXPECT_EQ(t390.DisplayText(), "") << "the line shows when channel 4 has come";
    t390.Packet += all.substr(40);
    t390.Decode();
    EXPECT_EQ(t390.DisplayText(), "23.400;-----;25.000;300.000;\u00B0C");
    EXPECT_NEAR(double(t390.GetValue(1)), 23.4, 1e-12);
    EXPECT_EQ(t390.GetValue(2), 0.0);
    EXPECT_NEAR(double(t390.GetValue(4)), 300, 1e-12);

    TLX1108 lx;
    Feed(lx, "\x02" "000" "5" "0" "2" "0000" "1234" "\r");
    EXPECT_NEAR(double(lx.GetValue(1)), 12.34, 1e-12);
    EXPECT_EQ(lx.GetValue(4), 5.0);
    EXPECT_EQ(lx.DisplayText(), "12.34 Lux");
}

// More than 9 bytes in a window: out of step. The input is purged, the
// display shows "----" and the error pin is high until a good frame.
TEST(SerialMeterMore, MS1280FrameOverNineBytesIsPurged)
{
    ScopedComMap map;
    PtyDevice dev;
    map.Map(7, dev.SlavePath());
    TMetexMS1280 m;
    m.StopTimers();
    m.PortObject->OnRxChar = nullptr; // the test feeds the windows
    m.SetPort(7);
    ASSERT_TRUE(m.PortObject->IsOpen());
    const std::string frame = MeterDriverMoreBytes("00 01 18 12 34 04 56 78 00");
    Feed(m, frame);
    EXPECT_NEAR(double(m.GetValue(1)), -1.234, 1e-12);
    EXPECT_NEAR(double(m.GetValue(2)), 56.78, 1e-12);
    EXPECT_TRUE(m.Receiving());
    EXPECT_EQ(m.DisplayText(), "-1.234 V");

    dev.Send("stale");
    ASSERT_TRUE(PumpUntil([&] { return m.PortObject->InQueCount() == 5; }));
    Feed(m, frame + std::string(1, '\0'));
    EXPECT_EQ(m.DisplayText(), "----");
    EXPECT_FALSE(m.Receiving());
    EXPECT_EQ(m.PortObject->InQueCount(), 0) << "the input is purged";
    EXPECT_TRUE(m.Packet.empty());
    Feed(m, frame);
    EXPECT_TRUE(m.Receiving());
    m.SetPort(0);
}

// The DPM's polled ticks: every waiting frame is decoded; 4.5 s without a
// frame on the program clock zero the reading and raise the error pin.
TEST_F(PolledMeter, DPMPacesOnTheProgramClock)
{
    TDPM8xx m;
    Open(m);
    SendAndTick(m, "xx01234;0 0\r\n" "61234?0 0\r\n");
    EXPECT_NEAR(double(m.GetValue(1)), 12340000, 1e-3) << "range 6 of \"?\" is ten times range 5";
    EXPECT_TRUE(m.Receiving());
    clock.AdvanceMs(4499);
    SendAndTick(m, "noise\r\n");
    EXPECT_TRUE(m.Receiving());
    EXPECT_NE(m.GetValue(1), 0.0);
    clock.AdvanceMs(1);
    m.Watchdog();
    EXPECT_FALSE(m.Receiving());
    EXPECT_EQ(m.GetValue(1), 0.0);
    SendAndTick(m, "01234;0 0\r\n");
    EXPECT_TRUE(m.Receiving());
    EXPECT_NEAR(double(m.GetValue(1)), 0.1234, 1e-12);
    m.SetPort(0);
}

// The GDM keeps no stale values: a second without a record zeroes both
// readings along with the error pin. Of three records in one read the
// newest complete one shows; the last waits for its end.
TEST_F(PolledMeter, GDMZeroesItsValuesAfterASilentSecond)
{
    TGDM70x m(19);
    Open(m);
    const std::string a = "\x02" "00 1.000V   00 9.000V   ", b = "\x02" "00 2.000V   00 8.000V   ",
                      c = "\x02" "00 3.000V   00 7.000V   ";
    SendAndTick(m, a + b + c);
    EXPECT_NEAR(double(m.GetValue(1)), 2.0, 1e-12);
    EXPECT_NEAR(double(m.GetValue(2)), 8.0, 1e-12);
    EXPECT_EQ(m.Packet, c);
    clock.AdvanceMs(999);
    m.Watchdog();
    EXPECT_TRUE(m.Receiving());
    EXPECT_NEAR(double(m.GetValue(1)), 2.0, 1e-12);
    clock.AdvanceMs(1);
    m.Watchdog();
    EXPECT_FALSE(m.Receiving());
    EXPECT_EQ(m.GetValue(1), 0.0);
    EXPECT_EQ(m.GetValue(2), 0.0);
    SendAndTick(m, "\x02");
    EXPECT_NEAR(double(m.GetValue(1)), 3.0, 1e-12);
    m.SetPort(0);
}

// The VA18B switches its poll with the image length, and its silence limit
// (ten polls) with it.
TEST_F(PolledMeter, VA18BPollFollowsTheImageLength)
{
    TVA18B m;
    Open(m);
    const std::string fifteen = MeterDriverMoreBytes("10 20 3A 4A 5D 69 7F 84 9E A0 B0 C0 D2 E0 F0");
    SendAndTick(m, MeterDriverMoreBytes("00 0F 05") + fifteen);
    EXPECT_NEAR(double(m.GetValue(1)), 12.34, 1e-12);
    EXPECT_EQ(m.Format, 2);
    EXPECT_EQ(m.WatchdogTimer.Interval(), 100u);
    EXPECT_EQ(m.SilentMs, 1000u);
    SendAndTick(m, MeterDriverMoreBytes(kDT4000) + MeterDriverMoreBytes("10"));
    EXPECT_EQ(m.Format, 1);
    EXPECT_EQ(m.WatchdogTimer.Interval(), 300u);
    EXPECT_EQ(m.SilentMs, 3000u);
    m.SetPort(0);
}

// Lines back to back are each decoded: only the first after a range change
// is held back, not every other one.
TEST_F(PolledMeter, PeakTechShowsEveryLineOfARange)
{
    TPeakTech3430 m;
    Open(m);
    SendAndTick(m, "401234200000\r\n");
    EXPECT_EQ(m.GetValue(1), 0.0) << "a new range";
    EXPECT_TRUE(m.Receiving());
    // bit 7 set on the line: it is cleared
    std::string high = "402000200000\r\n";
    for (char& ch : high)
        ch = char(uint8_t(ch) | 0x80);
    SendAndTick(m, high);
    EXPECT_NEAR(double(m.GetValue(1)), 20000, 1e-9);
    SendAndTick(m, "403000200000\r\n" "404000200000\r\n");
    EXPECT_NEAR(double(m.GetValue(1)), 40000, 1e-9);
    EXPECT_EQ(m.DisplayText(), "40.0000 KHz");
    SendAndTick(m, "301234200000\r\n");
    EXPECT_NEAR(double(m.GetValue(1)), 40000, 1e-9) << "range 3: held back";
    m.SetPort(0);
}

// A first continuity frame has no factor to borrow: nothing shows until a
// frame sets one.
TEST_F(PolledMeter, BenningFirstContinuityFrameShowsNothing)
{
    TBenningMM10 m;
    Open(m);
    SendAndTick(m, "012345000\r\n");
    EXPECT_EQ(m.GetValue(1), 0.0);
    EXPECT_EQ(m.DisplayText(), "");
    EXPECT_FALSE(m.Receiving());
    std::string volts = "012341000\r\n";
    volts[0] = char(0x80 | '0');
    SendAndTick(m, volts + "023455000\r\n");
    EXPECT_NEAR(double(m.GetValue(1)), 2.345, 1e-12);
    EXPECT_EQ(m.DisplayText(), "2.345 Cont");
    m.SetPort(0);
}

// The VC 350 asks with its variant's two bytes.
TEST(SerialMeterMore, VC350RequestsByVariant)
{
    for (int code : {6, 8}) {
        ScopedComMap map;
        PtyDevice dev;
        map.Map(7, dev.SlavePath());
        TVC350 m(code);
        m.StopTimers();
        m.SetPort(7);
        ASSERT_TRUE(dev.WaitReceived(2));
        EXPECT_EQ(Hex(dev.Received()), code == 6 ? "E0 FF" : "E0 0D");
        m.SetPort(0);
    }
}

// The balance is asked to print at the start (twice) and after each reply.
TEST(SerialMeterMore, SartoriusAsksAndReadsTheWeight)
{
    ScopedComMap map;
    std::atomic<bool> stable{true};
    PtyDevice dev([&](std::string& pending) -> std::string {
        const size_t p = pending.find("\x1B" "P\r\n");
        if (p == std::string::npos)
            return {};
        pending.erase(0, p + 4);
        return stable ? "-    12.34 g \r\n" : "+    12.50   \r\n";
    });
    map.Map(7, dev.SlavePath());
    TSartoriusWaage m;
    m.SetPort(7);
    ASSERT_TRUE(dev.WaitReceived(8));
    EXPECT_EQ(Hex(dev.Received().substr(0, 8)), "1B 50 0D 0A 1B 50 0D 0A");
    ASSERT_TRUE(PumpUntil([&] { return m.GetValue(2) == 5.0; }));
    EXPECT_NEAR(double(m.GetValue(1)), -12.34, 1e-12);
    EXPECT_TRUE(m.Receiving());
    stable = false;
    ASSERT_TRUE(PumpUntil([&] { return m.GetValue(2) == 0.0; }));
    EXPECT_NEAR(double(m.GetValue(1)), 12.5, 1e-12) << "the weight follows while the balance settles";
    m.SetPort(0);
}

// A self-sending meter and a polled one on real timers: the DT 4000 ZC
// behind noise and a cut image, the PeakTech on its 300 ms poll.
TEST(SerialMeterMore, SelfSendingAndPolledMetersEndToEnd)
{
    {
        ScopedComMap map;
        PtyDevice dev;
        map.Map(7, dev.SlavePath());
        TDT_4000ZC m;
        m.SetPort(7);
        ASSERT_TRUE(m.PortObject->IsOpen());
        const std::string image = MeterDriverMoreBytes(kDT4000);
        dev.Send(MeterDriverMoreBytes("FF 00 33") + image.substr(0, 5));
        std::this_thread::sleep_for(20ms);
        dev.Send(image);
        EXPECT_TRUE(PumpUntil([&] { return std::fabs(double(m.GetValue(1)) - 12.34) < 1e-12; }));
        EXPECT_EQ(m.DisplayText(), "12.340 V");
        EXPECT_TRUE(m.Receiving());
        EXPECT_TRUE(dev.Received().empty());
        m.SetPort(0);
    }
    {
        ScopedComMap map;
        PtyDevice dev;
        map.Map(7, dev.SlavePath());
        TPeakTech3430 m;
        m.SetPort(7);
        dev.Send("401234200000\r\n");
        std::this_thread::sleep_for(20ms);
        dev.Send("401234200000\r\n");
        EXPECT_TRUE(PumpUntil([&] { return m.GetValue(1) != 0.0; }));
        EXPECT_NEAR(double(m.GetValue(1)), 12340, 1e-9);
        EXPECT_EQ(m.DisplayText(), "12.3400 KHz");
        EXPECT_TRUE(m.Receiving());
        m.SetPort(0);
    }
}
