// The BRENO18 network form against a scripted module on 127.0.0.1.
#include "DorvanSim.h"
#include "support/HexText.h"
#include "support/NetPeers.h"
#include "comm/Dlg_SelectDorvan.h"
#include "comm/IO_SORVEK_BRENO18_NET.h"
#include "comm/NetConfig.h"
#include "comm/UdpClient.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "hardware/framework/HwPropDialog.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vk;
using vk::test::DorvanSim;
using vk::test::Hex;

namespace {

// The payload bytes of the data frames the module received.
std::vector<std::string> frames(DorvanSim& sim)
{
    // Keeps only the datagrams that begin with TXDATA, with that prefix stripped and the rest
    // shown in hex, in the order they were received.
    std::vector<std::string> out;
    for (const std::string& d : sim.Received())
        if (d.rfind("TXDATA", 0) == 0)
            out.push_back(Hex(d.substr(6)));
    return out;
}

struct NetFixture : ::testing::Test {
    // use is built from clock, which is declared before it, so the fake clock is in place before
    // the simulator and the interface are made.
    NetFixture() : use(clock)
    {
        net.Address = "127.0.0.1";
        net.UdpPort = sim.Port();
        net.Client().ReceiveTimeout = 500;
    }
    // As the hardware component sets them: a pin that changes is marked.
    void Set(int port, uint8_t bits)
    {
        // For each of the six lines, bit j of bits sets pin j to 5 or to 0.
        TIOPort& p = Breno18Port(net, port);
        for (int j = 0; j < 6; ++j)
            p.Pins[size_t(j)]->SetValue((bits >> j) & 1 ? 5 : 0);
    }
    // The port offset is 0 for B, 1 for C and 2 for D, added to kBrenoDir or kBrenoWrite.
    void SetDir(int port, uint8_t bits) { Set(kBrenoDir + port, bits); }
    void SetOut(int port, uint8_t bits) { Set(kBrenoWrite + port, bits); }
    // One request and its answer, the delay having passed: the steps look
    // for the answer until it came (the program clock stands still).
    void Exchange()
    {
        // Advancing by exactly the delay plus any failure pause makes the next step due; nothing
        // else moves the fixture's clock.
        clock.AdvanceMs(net.RequestDelay + net.ExtraPause());
        net.MachEsJetzt();
        // The step that finds the time has passed sends the request and returns without waiting
        // for its answer.
        ASSERT_TRUE(net.Awaiting());
        StepUntilAnswered();
    }
    void StepUntilAnswered()
    {
        // Three seconds of real time bound the loop, so a missing answer shows up as failed checks
        // in the caller instead of a hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (net.Awaiting() && std::chrono::steady_clock::now() < end) {
            net.MachEsJetzt();
            if (net.Awaiting())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Members are built in this order and destroyed in reverse: net goes before sim, and the clock
    // override ends only after both are gone.
    FakeClock clock;
    ScopedClock use;
    DorvanSim sim;
    TSORVEK_BRENO18_NET net;
};

} // namespace

TEST_F(NetFixture, WriteProhibitedReadsOnlyAndLearnsTheDirections)
{
    sim.WithModel([](vk::test::Breno18Model& m) {
        m.Ddr[0] = 0x0F; // B0..B3 outputs
        m.Latch[0] = 0x05;
        m.External[0] = 0x30;
        m.Ddr[2] = 0x0C; // D2, D3 outputs
        m.Adc[0] = 1023;
        return 0;
    });
    // Writing stays prohibited unless a test turns it off.
    EXPECT_TRUE(net.ProhibitWrite);
    net.SimStart();
    SetDir(0, 0x00);
    SetOut(0, 0x3F);
    Exchange();
    SetOut(1, 0x15);
    Exchange();
    // Both exchanges send the same read frame, although the write pins changed, because writing is
    // prohibited.
    EXPECT_EQ(frames(sim), (std::vector<std::string>{"83 00 00 00 00 00 00 18 00", "83 00 00 00 00 00 00 18 00"}));
    EXPECT_EQ(sim.WithModel([](auto& m) { return m.Writes; }), 0) << "the module's outputs never change";
    // Read B is 0x35: the latch 0x05 on the output lines B0..B3, and the external 0x30 on the
    // input lines B4 and B5.
    EXPECT_EQ(Breno18Port(net, kBrenoRead).GetBits16(), 0x35);
    // Raw 1023 is full scale, so the pin reads 1.1 V.
    EXPECT_NEAR(double(Breno18Adc(net).Pins[0]->Value), 1.1, 1e-9);
    ASSERT_TRUE(net.DirectionImageValid());
    // Each image is the model's DDR inverted and masked to the port's lines, so a set bit means
    // input: B 0x0F gives 0x30, C 0x00 gives 0x3F, and D 0x0C gives 0xF0 in bits 2..7.
    EXPECT_EQ(net.DirectionImage(0), 0x30);
    EXPECT_EQ(net.DirectionImage(1), 0x3F);
    EXPECT_EQ(net.DirectionImage(2), 0xF0);
    net.SimStop();
}

TEST_F(NetFixture, WritesOnlyChangedLinesAndReadsWhenNothingChanged)
{
    net.ProhibitWrite = false;
    sim.WithModel([](vk::test::Breno18Model& m) {
        m.Ddr[0] = 0x3F; // the module has B as outputs, B1 latched high
        m.Latch[0] = 0x02;
        m.Ddr[1] = 0x00;
        m.External[1] = 0x21;
        m.Ddr[2] = 0xFC; // and D as outputs
        return 0;
    });
    net.SimStart();
    SetDir(0, 0x00);
    SetDir(1, 0x3F);
    SetDir(2, 0x3F);
    // Taking the change marks that SetDir left makes the next exchange see nothing changed.
    Breno18Port(net, kBrenoDir).TakeChangedBits16();
    Breno18Port(net, kBrenoDir + 1).TakeChangedBits16();
    Breno18Port(net, kBrenoDir + 2).TakeChangedBits16();
    Exchange(); // nothing changed: a read, which brings the directions
    ASSERT_TRUE(net.DirectionImageValid());
    // The module reports B as outputs (0x00), C as inputs (0x3F) and D as outputs (0x00), each
    // image being the inverted DDR.
    EXPECT_EQ(net.DirectionImage(0), 0x00);
    EXPECT_EQ(net.DirectionImage(1), 0x3F);
    EXPECT_EQ(net.DirectionImage(2), 0x00);
    // B1, latched high in the module, shows on read B.
    EXPECT_EQ(Breno18Port(net, kBrenoRead).GetBits16(), 0x02);

    // B0 goes high in the circuit: only B0 is driven, B1 keeps what the
    // module reports; port D's direction pins (inputs) disagree with the
    // image (outputs), so D becomes input as the pins say.
    SetOut(0, 0x01);
    Exchange();
    auto f = frames(sim);
    ASSERT_EQ(f.size(), 2u);
    // The first frame is the read; the second is the write caused by B0's change.
    EXPECT_EQ(f[0], "83 00 00 00 00 00 00 18 00");
    EXPECT_EQ(f[1], "03 FF C0 03 03 00 00 0F 00");
    // Latch 0x03: B0 comes from the circuit, and B1 keeps the module's 0x02.
    EXPECT_EQ(sim.WithModel([](auto& m) { return int(m.Latch[0]); }), 0x03);
    EXPECT_EQ(sim.WithModel([](auto& m) { return int(m.Ddr[2]); }), 0x03) << "D2..D7 inputs";
    // Read C is the external 0x21, because C is all inputs.
    EXPECT_EQ(Breno18Port(net, kBrenoRead + 1).GetBits16(), 0x21);
    // After a write the image stays invalid until the next read.
    EXPECT_FALSE(net.DirectionImageValid());
    // The image still tracks D as inputs: 0xFC is the module's new DDR 0x03 inverted within bits
    // 2..7.
    EXPECT_EQ(net.DirectionImage(2), 0xFC);

    Exchange(); // nothing changed again
    // With nothing changed the frame is a read again, and its answer makes the image valid.
    EXPECT_EQ(frames(sim).back(), "83 00 00 00 00 00 00 18 00");
    EXPECT_TRUE(net.DirectionImageValid());
    net.SimStop();
}

TEST_F(NetFixture, SilentModulePausesTwentySecondsAndALostWriteGoesAgain)
{
    net.ProhibitWrite = false;
    // A 100 ms receive time-out makes the failure quick to reach.
    net.Client().ReceiveTimeout = 100;
    net.SimStart();
    sim.Silent = true;
    SetOut(0, 0x01); // B0 high (its direction pin low: an output)
    // At t = 200 the request goes out; the module takes it but stays silent.
    clock.AdvanceMs(200);
    net.MachEsJetzt();
    // The module's thread takes the request while it is still silent.
    ASSERT_TRUE(vk::test::WaitUntil([&] { return sim.Received().size() == 1; }));
    // At t = 299 the clock is one short of the 100 ms time-out counted from the request.
    clock.AdvanceMs(99);
    net.MachEsJetzt();
    EXPECT_TRUE(net.Awaiting()) << "within the receive time-out";
    // At t = 300 the time-out passes, the exchange fails, and a 20000 ms pause is added.
    clock.AdvanceMs(1);
    net.MachEsJetzt(); // no answer
    EXPECT_FALSE(net.Awaiting());
    EXPECT_EQ(net.ExtraPause(), 20000);
    sim.Silent = false;
    // At t = 20399 the clock is one short of 200 + 20000 + 200 = 20400 ms, when the next request
    // is due.
    clock.AdvanceMs(20099);
    net.MachEsJetzt();
    EXPECT_FALSE(net.Awaiting()) << "20000 ms plus the request delay have not passed";
    clock.AdvanceMs(1);
    net.MachEsJetzt();
    EXPECT_TRUE(net.Awaiting());
    StepUntilAnswered();
    // A good answer clears the pause.
    EXPECT_EQ(net.ExtraPause(), 0);
    auto f = frames(sim);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0], f[1]) << "the unanswered write goes out again";
    // The 17 characters cover the first six hex bytes with their spaces.
    EXPECT_EQ(f[1].substr(0, 17), "03 FF FF FF 01 00");
    // The resent write sets B0 in the latch.
    EXPECT_EQ(sim.WithModel([](auto& m) { return int(m.Latch[0]); }), 0x01);
    net.SimStop();
}

// A silent module, with a datagram of the right length from another port
// and an empty one meanwhile: no step waits for the module (the program
// clock stands still, so only the steps' own time passes); the 3000 ms
// receive time-out on the program clock ends the exchange, and the request
// goes again after the failure pause.
TEST_F(NetFixture, NoStepWaitsForASilentModule)
{
    net.Client().ReceiveTimeout = 3000;
    net.SimStart();
    sim.Silent = true;
    clock.AdvanceMs(200);
    net.MachEsJetzt();
    ASSERT_TRUE(net.Awaiting());
    ASSERT_TRUE(vk::test::WaitUntil([&] { return sim.Received().size() == 1; }));
    // The forged datagrams go to the interface's own local port, from a socket whose port differs
    // from the module's.
    const uint16_t target = net.Client().LocalPort();
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(target);
    const std::string forged(24, '\x11');
    ::sendto(fd, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::sendto(fd, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
    // 20 ms of real time lets both datagrams arrive before the timed steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    std::chrono::steady_clock::duration slowest{};
    // Twenty steps are timed on the real clock while the request is outstanding, and the slowest
    // one is kept.
    for (int i = 0; i < 20; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        net.MachEsJetzt();
        slowest = std::max(slowest, std::chrono::steady_clock::now() - t0);
    }
    EXPECT_LT(slowest, std::chrono::milliseconds(100)) << "a step must not wait for the module";
    EXPECT_TRUE(net.Awaiting());
    // The datagram from the foreign port is counted as dropped.
    EXPECT_GE(net.Client().ForeignDropped, 1);
    // No failure has happened yet, so the pause stays 0.
    EXPECT_EQ(net.ExtraPause(), 0);

    // t = 3199 on the fake clock, 2999 ms after the request.
    clock.AdvanceMs(2999);
    net.MachEsJetzt();
    EXPECT_TRUE(net.Awaiting()) << "the time-out has not passed";
    clock.AdvanceMs(1);
    net.MachEsJetzt();
    EXPECT_FALSE(net.Awaiting());
    EXPECT_EQ(net.ExtraPause(), 20000);
    EXPECT_EQ(Breno18Port(net, kBrenoRead).GetBits16(), 0) << "not the forged answer";

    // The next request 20000 ms plus the request delay after the first.
    sim.Silent = false;
    // From t = 3200, 17199 ms brings the clock to 20399, one short of 200 + 20000 + 200.
    clock.AdvanceMs(20200 - 3000 - 1);
    net.MachEsJetzt();
    EXPECT_FALSE(net.Awaiting());
    clock.AdvanceMs(1);
    net.MachEsJetzt();
    ASSERT_TRUE(net.Awaiting());
    StepUntilAnswered();
    EXPECT_EQ(net.ExtraPause(), 0);
    EXPECT_EQ(frames(sim).size(), 2u);
    net.SimStop();
}

TEST_F(NetFixture, UnknownHostPausesWithoutSending)
{
    net.Address = "";
    net.SimStart();
    clock.AdvanceMs(200);
    net.MachEsJetzt();
    // No request is outstanding, and the pause is set as after a failed exchange.
    EXPECT_FALSE(net.Awaiting());
    EXPECT_EQ(net.ExtraPause(), 20000);
    net.SimStop();
}

TEST_F(NetFixture, AnswerFromAnotherPortIsIgnored)
{
    // With this flag the simulator also sends a forged answer from another port, which the
    // interface has to drop.
    sim.SpoofFromOtherPort = true;
    sim.WithModel([](vk::test::Breno18Model& m) {
        m.External[1] = 0x11;
        return 0;
    });
    net.SimStart();
    Exchange();
    EXPECT_EQ(net.ExtraPause(), 0);
    // Read C carries the real answer's 0x11.
    EXPECT_EQ(Breno18Port(net, kBrenoRead + 1).GetBits16(), 0x11);
    EXPECT_EQ(net.DirectionImage(0), 0x3F) << "not the forged 0xEE";
    EXPECT_GE(net.Client().ForeignDropped, 1);
    net.SimStop();
}

TEST_F(NetFixture, ChattySenderDoesNotHoldTheStep)
{
    // Someone sends the interface a datagram every 15 ms (for at most 3 s).
    ASSERT_TRUE(net.Client().Open());
    // Opening the client first gives the local port that the chatter thread sends to.
    const uint16_t target = net.Client().LocalPort();
    std::atomic<bool> stop{false};
    std::thread chatter([&] {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(target);
        // At most 200 datagrams 15 ms apart, about 3 s, or fewer once stop is set.
        for (int i = 0; i < 200 && !stop; ++i) {
            ::sendto(fd, "noise", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        ::close(fd);
    });
    sim.WithModel([](vk::test::Breno18Model& m) {
        m.External[0] = 0x2A;
        return 0;
    });
    net.SimStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // noise is waiting
    // The exchange is timed on the real clock while datagrams keep arriving.
    auto t0 = std::chrono::steady_clock::now();
    Exchange();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    // stop ends the chatter early, and join waits for the thread to finish.
    stop = true;
    chatter.join();
    std::printf("request and answer with a sender every 15 ms: %lld ms\n", (long long)took.count());
    EXPECT_LT(took.count(), 200);
    EXPECT_EQ(net.ExtraPause(), 0);
    // Read B holds the model's external 0x2A, so the real answer was applied.
    EXPECT_EQ(Breno18Port(net, kBrenoRead).GetBits16(), 0x2A);
    net.SimStop();
}

TEST_F(NetFixture, StartReturnsAtOnceAndNoRequestGoesOutBeforeTheSettleTime)
{
    // With no request delay, only the settle time after the start holds back the first request.
    net.RequestDelay = 0;
    const auto t0 = std::chrono::steady_clock::now();
    net.SimStart();
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::milliseconds(TBreno18Settle::kSettleMs)) << "the start waits on no one";

    // Steps taken before the clock moves send nothing.
    for (int i = 0; i < 3; ++i)
        net.MachEsJetzt();
    // One millisecond short of the settle time there is still no request and no frame at the
    // module.
    clock.AdvanceMs(TBreno18Settle::kSettleMs - 1);
    net.MachEsJetzt();
    EXPECT_FALSE(net.Awaiting());
    EXPECT_TRUE(frames(sim).empty());

    // Reaching the settle time lets exactly one request go out.
    clock.AdvanceMs(1);
    net.MachEsJetzt();
    ASSERT_TRUE(net.Awaiting());
    StepUntilAnswered();
    EXPECT_EQ(frames(sim).size(), 1u);
    net.SimStop();
}

TEST(Breno18Net, StreamPortTextAndSettingsPage)
{
    TSORVEK_BRENO18_NET a;
    a.Address = "modul.local";
    a.UdpPort = 4000;
    a.RequestDelay = 300;
    a.ProhibitWrite = false;
    Breno18Adc(a).VRef = 2048;
    TStream s;
    TWriter w(s);
    // The record is written to one stream and read back from it; remaining 0 shows the reader
    // consumed exactly the bytes the writer wrote.
    a.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TSORVEK_BRENO18_NET b;
    b.readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(b.Address, "modul.local");
    EXPECT_EQ(b.UdpPort, 4000);
    EXPECT_EQ(b.RequestDelay, 300);
    EXPECT_FALSE(b.ProhibitWrite);
    EXPECT_EQ(Breno18Adc(b).VRef, 2048);
    EXPECT_EQ(b.Praefix(), "Dorvan");

    // A record cut short fails with a clear error.
    TStream cut(std::vector<uint8_t>(s.bytes().begin(), s.bytes().end() - 3), false);
    TReader rc(cut);
    TSORVEK_BRENO18_NET c;
    EXPECT_THROW(c.readFromStream(cut, rc), StreamError);
    EXPECT_EQ(b.Name, "Dorvan / BRENO18");

    // The page: the select row runs the selection and fills the edit rows.
    auto saved = DorvanNetSettings();
    // The global network settings, saved above and restored at the end, point discovery at the
    // loopback broadcast with a 100 ms wait.
    DorvanNetSettings().BroadcastAddress = "127.255.255.255";
    DorvanNetSettings().DiscoveryPort = 9;
    DorvanNetSettings().CollectWaitMs = 100;
    vk::test::TempDir dir;
    // The config folder goes to a temporary directory whose device list names the simulator's
    // address and port.
    SetConfigFolderOverride(dir.path());
    DorvanSim sim;
    dir.write("DORVAN_CONFIG/ExternalDeviceList.csv", "127.0.0.1," + std::to_string(sim.Port()) + "\n");

    // The dialog is built and filled from b's fields.
    b.ConfigDialog = b.CreateConfigDialog();
    b.getKonfigData();
    auto* d = qobject_cast<THwPropDialog*>(b.ConfigDialog);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> labels;
    for (int i = 0; i < d->RowCount(); ++i)
        labels.push_back(d->PropScrollbox->Row(size_t(i))->Label);
    EXPECT_EQ(labels, (std::vector<std::string>{"UDP", "IP / Host", "Port", "Dorvan / BRENO18", "ADC VREF",
                                                 "SOURCE", "VREF [mV] ", "Optionen", "Request Delay [ms] ",
                                                 "Schreibzugriff verbieten"}));
    // Row 3, labelled Dorvan / BRENO18, holds the select link.
    auto* select = dynamic_cast<TDialogPropEditor*>(d->PropScrollbox->Row(3)->Editor);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->Link->text(), QString::fromUtf8("Auswählen"));
    // Instead of showing the selection dialog, the hook picks its first list entry and returns 1.
    DialogHooks().RunModal = [](QDialog& dlg) {
        auto& sd = static_cast<vk::TSelectDorvanDlg&>(dlg);
        sd.SelectList->setCurrentRow(0);
        return 1;
    };
    select->PropPanel->OnClick();
    // The hook is cleared so that later dialogs run as usual.
    DialogHooks().RunModal = nullptr;
    auto* host = qobject_cast<QLineEdit*>(d->RowEditor(1));
    auto* port = qobject_cast<QLineEdit*>(d->RowEditor(2));
    EXPECT_EQ(host->text().toStdString(), "127.0.0.1");
    EXPECT_EQ(port->text().toStdString(), std::to_string(sim.Port()));
    EXPECT_EQ(b.Address, "modul.local") << "the fields change only with OK";
    port->setText("not a port");
    d->OkClick();
    b.ApplyConfig();
    delete b.ConfigDialog;
    b.ConfigDialog = nullptr;
    EXPECT_EQ(b.Address, "127.0.0.1");
    EXPECT_EQ(b.UdpPort, 37155);
    // Restoring the settings and the folder override keeps them from reaching other tests.
    DorvanNetSettings() = saved;
    SetConfigFolderOverride("");
}
