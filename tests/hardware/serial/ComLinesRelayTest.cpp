// The handshake lines of a COM port as digital I/O (through the recording
// line backend) and the relay cards on a serial port and on a printer port,
// each against a pseudo-terminal.
#include "core/Translation.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_Com_D.h"
#include "hardware/serial/Io_rel.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/HexText.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

class ComLinesRelayTest : public ::testing::Test {
protected:
    ComLinesRelayTest()
    {
        map.Map(4, dev.SlavePath());
        SetUiLanguage(1);
    }
    ~ComLinesRelayTest() override { SetUiLanguage(0); }

    // The bytes the device got since the last call.
    std::string Fresh(size_t expected)
    {
        dev.WaitReceived(seen_ + expected, 2000);
        PumpFor(30);
        std::string all = dev.Received();
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }

    ScopedComMap map;
    PtyDevice dev;
    ScopedProblemLog problems;
    TSerialPortTable table;
    size_t seen_ = 0;
};

// While it lives, the printer's output is held; after a few seconds it lets
// the printer go, so that a step that waits for it ends instead of hanging.
class HeldPrinterWatchdog {
public:
    explicit HeldPrinterWatchdog(PtyPair& printer) : printer_(printer)
    {
        printer_.HoldOutput(true);
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> g(m_);
            if (!cv_.wait_for(g, std::chrono::seconds(5), [this] { return done_; })) {
                fired_ = true;
                printer_.HoldOutput(false);
            }
        });
    }
    ~HeldPrinterWatchdog()
    {
        {
            std::lock_guard<std::mutex> g(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
        printer_.HoldOutput(false);
    }
    // The watchdog had to let the printer go.
    bool Fired()
    {
        std::lock_guard<std::mutex> g(m_);
        return fired_;
    }

private:
    PtyPair& printer_;
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false, fired_ = false;
    std::thread thread_;
};

} // namespace

TEST_F(ComLinesRelayTest, HandshakeOutputsAreSetEveryStepAndInputsFollowTheModemStatus)
{
    ScopedRecordedLines lines;
    TCOM_D d;
    d.BaseAddress = 4;
    d.CopyAddressToPorts();
    d.SimStart();
    ASSERT_TRUE(d.IsOpen());
    enum { DTR, RTS, TXD };
    d.SetValue(DTR, 5);
    d.SetValue(RTS, 0);
    d.SetValue(TXD, 5);
    lines.State().SetStatus(0x30);
    d.MachEsJetzt();
    EXPECT_TRUE(lines.State().Dtr());
    EXPECT_FALSE(lines.State().Rts());
    EXPECT_TRUE(lines.State().Brk());
    const double expected[] = {5, 5, 0, 0};  // CTS, DSR, RI, DCD
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.GetInputValue(i), expected[i]) << i;

    // Unchanged pins are set again: a break another program cleared comes back.
    lines.State().ClearLog();
    d.MachEsJetzt();
    const auto log = lines.State().Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "BREAK 1"), 1) << ::testing::PrintToString(log);
    d.SimStop();
    EXPECT_FALSE(d.IsOpen());
}

TEST_F(ComLinesRelayTest, HandshakeLinesWithoutADeviceKeepTheirInputs)
{
    map.Map(9, "/nonexistent/ttyQ");
    ScopedRecordedLines lines;
    lines.State().SetStatus(0xF0);
    TCOM_D d;
    d.BaseAddress = 9;
    d.CopyAddressToPorts();
    d.SimStart();
    EXPECT_FALSE(d.IsOpen());
    d.SetValue(0, 5);
    d.MachEsJetzt();
    EXPECT_FALSE(lines.State().Dtr());
    EXPECT_EQ(d.GetInputValue(0), 0.0L);
    d.SimStop();
}

TEST_F(ComLinesRelayTest, OlderHandshakeRecordsGetAComNumberAndTheTransmitLine)
{
    const struct {
        int32_t stored;
        int com;
    } cases[] = {{0x3F8, 1}, {0x2F8, 2}, {0x3E8, 3}, {0x2E8, 4}, {0x300, 0}, {7, 7}, {19, 19}, {20, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.stored);
        TCOM_D old;
        old.Ports[0]->Pins.pop_back();  // two output pins, as before TXD
        old.BuildPinList();
        old.BaseAddress = k.stored;
        TStream s;
        TWriter w(s);
        old.writeToStream(s, w);
        s.seek(0);
        TReader r(s);
        TCOM_D d;
        d.readFromStream(s, r);
        EXPECT_EQ(d.BaseAddress, k.com);
        EXPECT_EQ(d.Ports[1]->BaseAddress, k.com);
        ASSERT_EQ(d.Ports[0]->PinCount(), 3);
        EXPECT_EQ(d.Ports[0]->Pins[2]->ShortName, "TXD");
        EXPECT_EQ(d.OutputPinCount, 3);
        EXPECT_EQ(d.InputCount(), 4);
    }
}

TEST_F(ComLinesRelayTest, SerialRelayCardsSendAFrameOnlyForAChangedPattern)
{
    FakeClock clock;
    ScopedClock use(clock);
    // Steps 10 ms apart on the program clock: one card's frame each.
    auto steps = [&](TSerRelais& r, int n) {
        for (int i = 0; i < n; ++i) {
            r.MachEsJetzt();
            clock.AdvanceMs(TSerRelais::kFramePauseMs);
        }
    };
    TSerRelais r;
    r.SetKartenAnz(4);
    r.SetComNumber(4);
    r.SimStart();
    EXPECT_EQ(Fresh(4), Bytes({1, 1, 0, 0})) << "set-up frame";

    // The first steps of a run send every card, one frame a step, each
    // after the pause the card before needs; no step waits for it.
    r.SetValue(2 * 8 + 0, 5);  // card 3, relay 1
    r.SetValue(2 * 8 + 7, 5);  // card 3, relay 8
    r.MachEsJetzt();
    r.MachEsJetzt();
    EXPECT_EQ(Fresh(4), Bytes({3, 1, 0, 2}));
    clock.AdvanceMs(TSerRelais::kFramePauseMs - 1);
    r.MachEsJetzt();
    EXPECT_EQ(Fresh(0), "") << "within the pause";
    clock.AdvanceMs(1);
    steps(r, 3);
    EXPECT_EQ(Fresh(12), Bytes({3, 2, 0, 1, 3, 3, 0x81, 0x81, 3, 4, 0, 7}));
    steps(r, 1);
    EXPECT_EQ(Fresh(0), "");
    r.SetValue(2 * 8 + 7, 0);
    steps(r, 1);
    EXPECT_EQ(Fresh(4), Bytes({3, 3, 0x01, 0x01})) << "then only a changed card";
    r.SetValue(2 * 8 + 7, 5);
    steps(r, 1);
    EXPECT_EQ(Fresh(4), Bytes({3, 3, 0x81, 0x81}));

    // Four changed cards: four frames in four steps.
    for (int card = 0; card < 4; ++card)
        r.SetValue(card * 8 + 1, 5);
    steps(r, 4);
    EXPECT_EQ(Fresh(16), Bytes({3, 1, 2, 0, 3, 2, 2, 3, 3, 3, 0x83, 0x83, 3, 4, 2, 5}));

    // The next run sends the set-up frame and then every card's pattern,
    // unchanged or not: a card switched off in between is restored.
    r.SimStop();
    r.SimStart();
    EXPECT_EQ(Fresh(4), Bytes({1, 1, 0, 0}));
    steps(r, 4);
    EXPECT_EQ(Fresh(16), Bytes({3, 1, 2, 0, 3, 2, 2, 3, 3, 3, 0x83, 0x83, 3, 4, 2, 5}));
    steps(r, 2);
    EXPECT_EQ(Fresh(0), "");
    r.SimStop();
    EXPECT_TRUE(problems.Messages().empty());
}

// The port goes away during a run: a frame that was not written does not
// count as sent, is tried again in every step, and is reported once; the
// next run on a working port sends it.
TEST_F(ComLinesRelayTest, SerialRelayFrameThatWasNotWrittenIsSentAgain)
{
    FakeClock clock;
    ScopedClock use(clock);
    TSerRelais r;
    r.SetKartenAnz(2);
    r.SetComNumber(4);
    r.SimStart();
    EXPECT_EQ(Fresh(4), Bytes({1, 1, 0, 0}));
    for (int i = 0; i < 2; ++i) {
        r.MachEsJetzt();
        clock.AdvanceMs(TSerRelais::kFramePauseMs);
    }
    EXPECT_EQ(Fresh(8), Bytes({3, 1, 0, 2, 3, 2, 0, 1}));
    auto& card2 = static_cast<TSerRelaisOutPort&>(*r.Ports[1]);

    dev.Vanish();
    ASSERT_TRUE(PumpUntil([&] { return !problems.Messages().empty(); })) << "the port sees the device go";
    r.SetValue(8 + 2, 5); // card 2, relay 3
    for (int i = 0; i < 5; ++i) {
        r.MachEsJetzt();
        clock.AdvanceMs(TSerRelais::kFramePauseMs);
        PumpFor(5);
    }
    EXPECT_EQ(card2.LastSent, 0) << "nothing reached the card";
    EXPECT_TRUE(card2.SendDue);
    size_t relayReports = 0;
    for (const std::string& m : problems.Messages())
        relayReports += m.find("Relay card 2") != std::string::npos;
    EXPECT_EQ(relayReports, 1u) << "one report for all the failed steps";
    r.SimStop();

    // The card on a working port: the next run sends the pattern.
    PtyDevice again;
    map.Map(5, again.SlavePath());
    r.SetComNumber(5);
    r.SimStart();
    for (int i = 0; i < 2; ++i) {
        r.MachEsJetzt();
        clock.AdvanceMs(TSerRelais::kFramePauseMs);
    }
    ASSERT_TRUE(again.WaitReceived(12));
    EXPECT_EQ(again.Received(), Bytes({1, 1, 0, 0, 3, 1, 0, 2, 3, 2, 4, 5}));
    EXPECT_EQ(card2.LastSent, 4);
    r.SimStop();
}

TEST_F(ComLinesRelayTest, SerialRelayCardCountIsKeptBetweenOneAndSixty)
{
    const struct {
        int asked, cards;
    } cases[] = {{0, 1}, {-3, 1}, {3, 3}, {60, 60}, {61, 60}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.asked);
        TSerRelais r;
        r.SetKartenAnz(k.asked);
        EXPECT_EQ(r.KartenAnz(), k.cards);
        EXPECT_EQ(r.OutputPinCount, 8 * k.cards);
        EXPECT_EQ(int(r.Ports.size()), k.cards);
    }
    TSerRelais r;
    r.SetKartenAnz(2);
    EXPECT_EQ(r.OutputPinShortName(8 + 4), "2K5");
    r.SetComNumber(6);
    TStream s;
    TWriter w(s);
    r.writeToStream(s, w);
    s.seek(0);
    TReader rd(s);
    TSerRelais back;
    back.readFromStream(s, rd);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back.KartenAnz(), 2);
    EXPECT_EQ(back.ComNumber(), 6);
    EXPECT_EQ(static_cast<TSerRelaisOutPort&>(*back.Ports[1]).Card, 2);
}

TEST_F(ComLinesRelayTest, PrinterPortCardWritesTheRelayByteOnChangesOnly)
{
    PtyPair lpt;
    {
        TIniFile ini(map.File());
        ini.WriteString("Ports", "LPT2", lpt.SlavePath());
        ini.WriteString("Ports", "LPT3", "/nonexistent/lp");
        ini.UpdateFile();
    }
    TRelaiskarte card;
    card.BaseAddress = 2;
    card.CopyAddressToPorts();
    card.SimStart();
    for (int i = 0; i < 8; ++i)
        card.SetValue(i, 5);  // all ones: written all the same in the first step
    card.MachEsJetzt();
    EXPECT_EQ(lpt.ReadMaster(1, 1000), "\xFF");
    card.MachEsJetzt();
    EXPECT_EQ(lpt.ReadMaster(1, 50), "");
    card.SetValue(0, 0);
    card.MachEsJetzt();
    EXPECT_EQ(lpt.ReadMaster(1, 1000), "\xFE");
    card.SimStop();
    card.SimStart();  // the next run writes the pattern again, then only changes
    card.MachEsJetzt();
    EXPECT_EQ(lpt.ReadMaster(1, 1000), "\xFE");
    card.MachEsJetzt();
    EXPECT_EQ(lpt.ReadMaster(1, 50), "");
    card.SimStop();
    EXPECT_TRUE(problems.Messages().empty());

    // No such device: the run goes on, the failure is reported once, and the
    // byte is not taken as written.
    card.BaseAddress = 3;
    card.CopyAddressToPorts();
    card.SimStart();
    card.SetValue(1, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NO_THROW(card.MachEsJetzt());
    EXPECT_EQ(problems.Messages().size(), 1u);
    auto& port = static_cast<TRelaiskarteOutPort&>(*card.Ports[0]);
    EXPECT_EQ(port.LastWritten, 0xFE);
    EXPECT_TRUE(port.FirstWrite);
    card.SimStop();
    // Back on LPT 2 within a run: the pending byte goes out in the next step.
    card.BaseAddress = 2;
    card.CopyAddressToPorts();
    card.SimStart();
    card.MachEsJetzt();
    EXPECT_EQ(lpt.ReadMaster(1, 1000), "\xFC");
    card.SimStop();
}

TEST_F(ComLinesRelayTest, PrinterPortCardKeepsItsDeviceForTheRunAndItsStepsPumpNoEvents)
{
    PtyPair lpt;
    auto mapLpt1 = [this](const std::string& path) {
        TIniFile ini(map.File());
        ini.WriteString("Ports", "LPT1", path);
        ini.UpdateFile();
    };
    mapLpt1(lpt.SlavePath());
    int pumped = 0;
    ScopedEventPump pump([&pumped] { ++pumped; });
    TRelaiskarte card;
    card.BaseAddress = 1;
    card.CopyAddressToPorts();
    card.SimStart();
    // The setting changes during the run: the device of the start stays.
    mapLpt1("/nonexistent/lp");
    const struct {
        int pin;
        Extended value;
        const char* byte;
    } steps[] = {{0, 5, "\x01"}, {3, 5, "\x09"}, {0, 0, "\x08"}};
    for (const auto& s : steps) {
        card.SetValue(s.pin, s.value);
        card.MachEsJetzt();
        EXPECT_EQ(lpt.ReadMaster(1, 1000), s.byte);
    }
    EXPECT_EQ(pumped, 0) << "a step that writes the relays pumps no events";
    EXPECT_TRUE(problems.Messages().empty());
    card.SimStop();
    // The next run takes the new setting.
    card.SimStart();
    card.MachEsJetzt();
    EXPECT_EQ(problems.Messages().size(), 1u);
    card.SimStop();
}

// A printer that takes nothing (its output held) holds no step: the byte is
// not taken as written, the failure is said once a run, and the pattern goes
// out in a later step once the printer takes again.
TEST_F(ComLinesRelayTest, PrinterPortCardWithAPrinterThatTakesNothingHoldsNoStep)
{
    using std::chrono::steady_clock;
    PtyPair lpt;
    map.MapLpt(2, lpt.SlavePath());
    TRelaiskarte card;
    card.BaseAddress = 2;
    card.CopyAddressToPorts();
    auto& port = static_cast<TRelaiskarteOutPort&>(*card.Ports[0]);
    card.SimStart();
    card.SetValue(0, 5);
    card.MachEsJetzt();
    EXPECT_EQ(lpt.ReadMaster(1, 2000), "\x01");
    {
        HeldPrinterWatchdog held(lpt);
        card.SetValue(1, 5);
        const auto start = steady_clock::now();
        for (int i = 0; i < 3; ++i)
            card.MachEsJetzt();
        const auto took = steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(2))
            << "the steps waited for the printer" << (held.Fired() ? " until the watchdog let it go" : "");
        EXPECT_EQ(port.LastWritten, 0x01) << "the byte the printer did not take";
        EXPECT_TRUE(port.FirstWrite);
        EXPECT_EQ(problems.Messages().size(), 1u) << "one report for the three steps";
    }
    // The printer takes again.
    card.MachEsJetzt();
    EXPECT_EQ(lpt.ReadMaster(1, 2000), "\x03");
    card.MachEsJetzt();
    EXPECT_EQ(lpt.ReadMaster(1, 50), "") << "written once";
    EXPECT_EQ(port.LastWritten, 0x03);
    card.SimStop();

    // The next run says it again.
    card.SimStart();
    {
        HeldPrinterWatchdog held(lpt);
        const auto start = steady_clock::now();
        card.MachEsJetzt();
        card.MachEsJetzt();
        EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(2))
            << "the steps waited for the printer" << (held.Fired() ? " until the watchdog let it go" : "");
        EXPECT_EQ(problems.Messages().size(), 2u);
    }
    card.MachEsJetzt();
    EXPECT_EQ(lpt.ReadMaster(1, 2000), "\x03");
    card.SimStop();
}
