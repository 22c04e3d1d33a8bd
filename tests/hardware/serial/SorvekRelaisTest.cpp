// The SORVEK USB relay card on a pseudo-terminal: the command bytes, the one
// relay a step rotation, the commands every run sends, and a command that
// could not be written.
#include "hardware/framework/HwTestEnv.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/io_sorvek_USB_Relaiskarte.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "support/HexText.h"
#include "support/LogCapture.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

namespace {

// Each test gets a card whose COM 11 leads to the slave side of a pseudo-terminal. Members are
// built in the order declared and destroyed in reverse, so the card goes before the
// pseudo-terminal, the COM map and the clock it uses.
class SorvekRelayCard : public ::testing::Test {
protected:
    static constexpr int kCom = 11;
    SorvekRelayCard()
    {
        // The card asks for COM 11 by number, and the map turns that number into the slave path,
        // so what it writes can be read at the master side.
        map.Map(kCom, pty.SlavePath());
        SetEventPump([] {});
        Program().FastMode = true;
    }
    void Start()
    {
        card.SetComNumber(kCom);
        // Every wait of the card or of its ports moves the fake clock on 1 ms, so a wait that
        // lasts until some time has passed ends without real time going by.
        auto nested = [this] { clock.AdvanceMs(1); };
        card.OnWait = nested;
        for (auto& p : card.Ports)
            p->OnWait = nested;
        card.SimStart();
        ASSERT_TRUE(card.GetComm()->IsOpen());
    }
    // Steps n times and gives what the card received meanwhile.
    std::string Steps(int n, size_t expected)
    {
        for (int i = 0; i < n; ++i)
            card.MachEsJetzt();
        // With no bytes expected it still waits for one, but only 100 instead of 2000, and an
        // empty string then shows that nothing came.
        return pty.ReadMaster(expected ? expected : 1, expected ? 2000 : 100);
    }
    // Relays count from 1 and pins from 0, so relay 3 is Pins[2]; 5 stands for on and 0 for off.
    void Set(int relay, bool on) { card.Relays().Pins[size_t(relay - 1)]->SetValue(on ? 5 : 0); }

    HwTestEnv env;
    FakeClock clock;
    ScopedClock scoped{clock};
    ScopedComMap map;
    PtyPair pty;
    TSerialPortTable table;
    TSorvekRelais card;
};

} // namespace

TEST(SorvekRelayCardNames, TextsByLanguage)
{
    HwTestEnv env;
    TSorvekRelais c;
    EXPECT_EQ(c.Name, "SORVEK USB-Relaiskarte");
    EXPECT_EQ(c.BiboName(), "SORVEK\rUSB-Relaiskarte");
    EXPECT_EQ(c.Praefix(), "UVAR1-");
    EXPECT_TRUE(c.Legacy);
    EXPECT_EQ(c.Relays().Pins[2]->Name, "Relais 3");
    EXPECT_EQ(c.Relays().Pins[2]->ShortName, "RL3");
    SetUiLanguage(1);
    TSorvekRelais e;
    EXPECT_EQ(e.Name, "SORVEK USB relay card");
    EXPECT_EQ(e.Beschriftung(), "USB relay card");
    EXPECT_EQ(e.Relays().Pins[0]->Name, "Relay 1");
    // The relay number sits in the low bits and 0x80 marks on: relay 3 gives 0x83 on and 0x03 off.
    EXPECT_EQ(TSorvekRelaisOutPort::Command(3, true), 0x83);
    EXPECT_EQ(TSorvekRelaisOutPort::Command(3, false), 0x03);
}

TEST_F(SorvekRelayCard, EveryRunSendsEachRelayOnceThenOnlyChanges)
{
    Set(3, true);
    Start();
    const TSerialLineSettings line = pty.Settings();
    EXPECT_EQ(line.BaudRate, 9600u);
    EXPECT_EQ(line.DataBits, 8);
    EXPECT_EQ(line.Parity, 'N');
    EXPECT_EQ(line.StopBits, 10);
    // Relay 3 was set before the start, so the first round already sends it as 0x83, in relay
    // order among the others.
    EXPECT_EQ(Steps(8, 8), Bytes({0x01, 0x02, 0x83, 0x04, 0x05, 0x06, 0x07, 0x08}));
    EXPECT_EQ(Steps(8, 0), "");
    Set(3, false);
    // Only relay 3 changed, so a round of eight steps sends just its off command.
    EXPECT_EQ(Steps(8, 1), Bytes({0x03}));
    card.SimStop();

    // The next run sends every relay again, whatever the last run left.
    Start();
    EXPECT_EQ(Steps(8, 8), Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}));
    card.SimStop();
}

TEST_F(SorvekRelayCard, ChangesGoOutInRelayOrderFromTheOneDueNext)
{
    Start();
    EXPECT_EQ(Steps(8, 8).size(), 8u);
    // Eleven steps so far, and 11 mod 8 is 3, so relay 4 is due next when all eight pins go high.
    EXPECT_EQ(Steps(3, 0), "");
    for (int r = 1; r <= 8; ++r)
        Set(r, true);
    EXPECT_EQ(Steps(1, 1), Bytes({0x84}));
    EXPECT_EQ(Steps(7, 7), Bytes({0x85, 0x86, 0x87, 0x88, 0x81, 0x82, 0x83}));
    // A pin that goes up and down again between two of its turns sends nothing.
    Set(5, false);
    // After 8 more steps relay 4 is due again, so this step handles relay 4, and relay 5 is back
    // on before its own turn.
    card.MachEsJetzt();
    Set(5, true);
    EXPECT_EQ(Steps(7, 0), "");
    card.SimStop();
}

TEST_F(SorvekRelayCard, EachStepWaitsTenMilliseconds)
{
    Start();
    const int64_t before = clock.PerformanceCounter();
    card.MachEsJetzt();
    // Counter ticks divided by ticks per second give seconds, so one step must take at least
    // 0.010.
    EXPECT_GE(double(clock.PerformanceCounter() - before) / double(clock.PerformanceFrequency()), 0.010);
    card.SimStop();
}

TEST_F(SorvekRelayCard, ACommandThatCouldNotBeWrittenIsSentAgain)
{
    Start();
    EXPECT_EQ(Steps(8, 8).size(), 8u);
    // With the port closed, writing relay 1's command fails; after the first round, relay 1 is due
    // on the next step.
    card.GetComm()->Close();
    Set(1, true);
    card.MachEsJetzt();
    EXPECT_NE(card.Relays().Unsent & 1, 0) << "a command not written is not taken as sent";
    card.GetComm()->Open();
    ASSERT_TRUE(card.GetComm()->IsOpen());
    EXPECT_EQ(Steps(8, 1), Bytes({0x81}));
    card.SimStop();
}

TEST_F(SorvekRelayCard, WithoutAPortNothingIsSent)
{
    card.SimStart();
    Set(1, true);
    EXPECT_EQ(Steps(8, 0), "");
    EXPECT_TRUE(env.messages.empty());
    card.SimStop();
}

TEST_F(SorvekRelayCard, APortThatDidNotOpenIsReportedOncePerRun)
{
    LogCapture log("velmarok.driver.sorvekrelais");
    map.Map(kCom + 1, "/nonexistent/vk-tty");
    card.SetComNumber(kCom + 1);
    for (int run = 1; run <= 2; ++run) {
        // The waits of a run step the clock on (the end of a run detaches them).
        auto nested = [this] { clock.AdvanceMs(1); };
        card.OnWait = nested;
        for (auto& p : card.Ports)
            p->OnWait = nested;
        card.SimStart();
        ASSERT_FALSE(card.GetComm()->IsOpen());
        // Three rounds of eight steps each run, yet the count of failed writes equals the run
        // number.
        for (int i = 0; i < 24; ++i)
            card.MachEsJetzt();
        EXPECT_EQ(log.Count("not written"), run) << "run " << run;
        EXPECT_EQ(card.Relays().Unsent, 0xFF) << "nothing counts as sent";
        card.SimStop();
    }
}

TEST_F(SorvekRelayCard, TheStreamKeepsTheComNumber)
{
    card.SetComNumber(kCom);
    TStream s;
    TWriter w(s);
    card.writeToStream(s, w);
    TSorvekRelais back;
    s.seek(0);
    TReader r(s);
    back.readFromStream(s, r);
    EXPECT_EQ(back.ComNumber(), kCom);
    EXPECT_EQ(back.OutputPinCount, 8);
}
