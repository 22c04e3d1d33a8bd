// Two TCP link interfaces of the program talk to each other on 127.0.0.1,
// each stepped by hand as the hardware component would step it.
#include "comm/Client_Server.h"
#include "comm/NetLinks.h"
#include "comm/NetSocket.h"
#include "comm/io_TCP.h"
#include "hardware/framework/HwPropDialog.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "support/NetPeers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QThread>
#include "core/ui/DialogHooks.h"

#include "platform/EventPump.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace vk;
using vk::test::FreeTcpPort;
using vk::test::WaitUntil;

namespace {

// A server and a client TTCP on one free port and channel 4, sharing one TNetLinks, under a fake
// clock. Declaration order matters: clock is built before useClock and pump, which use it.
struct LinkPair : ::testing::Test {
    TNetLinks links;
    FakeClock clock;
    ScopedClock useClock{clock};
    // A driver's wait runs on the program clock: let each pass of the
    // message queue take a millisecond of it, so that waits end.
    ScopedEventPump pump{[this] {
        clock.AdvanceMs(1);
        QCoreApplication::processEvents();
    }};
    // Probed once per test; both interfaces get it in SetUp.
    uint16_t port = FreeTcpPort();
    TTCP server, client;

    void SetUp() override
    {
        // The clock starts at second 5 of a minute; the reconnect test counts from this second.
        clock.SetNow(EncodeDateTime(2024, 1, 1, 12, 0, 5));
        // Mode 1 makes this interface the server; the client keeps the default mode 0.
        server.Mode = 1;
        server.TcpPort = client.TcpPort = port;
        server.Channel = client.Channel = 4;
    }
    // The server side and links.RunStarted come before the client starts.
    void Start()
    {
        server.SimStart();
        links.RunStarted();
        client.SimStart();
    }
    void TearDown() override
    {
        // Stops in the reverse order of Start.
        client.SimStop();
        server.SimStop();
        links.RunStopped();
    }
    // Nothing moves without MachEsJetzt, so each poll steps both interfaces before testing pred;
    // the result is WaitUntil's.
    bool StepUntil(const std::function<bool()>& pred)
    {
        return WaitUntil([&] {
            server.MachEsJetzt();
            client.MachEsJetzt();
            return pred();
        });
    }
};

} // namespace

TEST_F(LinkPair, AnalogValuesBothWaysAndConnectedPins)
{
    Start();
    // Inputs of the hardware component: TX 0, EN 1; outputs: RX 0, CN 1.
    client.SetValue(0, 3.25L);
    // Enable high on both sides lets values flow each way.
    client.SetValue(1, 5);
    server.SetValue(0, -1.5L);
    server.SetValue(1, 5);
    ASSERT_TRUE(StepUntil([&] { return server.GetInputValue(0) == 3.25L; }));
    ASSERT_TRUE(StepUntil([&] { return client.GetInputValue(0) == -1.5L; }));
    // Pin 1 read back is the connected pin, 5 once the link is up.
    EXPECT_EQ(server.GetInputValue(1), 5.0L);
    EXPECT_EQ(client.GetInputValue(1), 5.0L);

    // With the enable low nothing goes out, and the last value sent stays.
    client.SetValue(1, 0);
    client.SetValue(0, 7);
    // Many steps and a pause give any frame time to arrive, so the unchanged reading means
    // something.
    for (int i = 0; i < 20; ++i)
        client.MachEsJetzt(), server.MachEsJetzt();
    QThread::msleep(50);
    server.MachEsJetzt();
    EXPECT_EQ(server.GetInputValue(0), 3.25L);
    // LastSent still holds the value sent before the enable dropped.
    EXPECT_EQ(client.OutPort()->LastSent, 3.25L);
}

TEST_F(LinkPair, SixteenDigitalLinesAndAnAnalogListener)
{
    // Signal mode 1 is digital: 16 lines plus one more pin on each side, 2 × 17 = 34 pins.
    server.SetSignalMode(1);
    client.SetSignalMode(1);
    ASSERT_EQ(client.PinCount(), 34);
    EXPECT_EQ(client.OutputPinName(16), "Transmit Enable");
    EXPECT_EQ(client.InputPinShortName(16), "CN");
    // A second server interface on the same port and channel, analog.
    TTCP analog;
    analog.Mode = 1;
    analog.TcpPort = port;
    analog.Channel = 4;
    analog.SimStart();
    Start();
    client.SetValue(0, 5);
    client.SetValue(2, 5);
    client.SetValue(16, 5);
    ASSERT_TRUE(StepUntil([&] { return server.GetInputValue(2) == 5.0L; }));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(server.GetInputValue(i), i == 0 || i == 2 ? 5.0L : 0.0L) << i;
    analog.MachEsJetzt();
    EXPECT_DOUBLE_EQ(double(analog.GetInputValue(0)), 5.1);
    analog.SimStop();
}

TEST_F(LinkPair, ClientReconnectsAtItsSecondsAfterServerRestart)
{
    Start();
    client.SetValue(0, 1);
    client.SetValue(1, 5);
    ASSERT_TRUE(StepUntil([&] { return server.GetInputValue(0) == 1.0L; }));

    // Stopping the servers drops the link, and the client's connected pin falls to 0.
    links.Servers.SetActive(false);
    ASSERT_TRUE(StepUntil([&] { return client.GetInputValue(1) == 0.0L; }));
    // The client entry this interface uses, taken from the shared registry.
    TVKClient* entry = links.Clients.GetClient(port, "127.0.0.1");
    // Not at second 5, nor while the server is away at second 20.
    client.MachEsJetzt();
    EXPECT_FALSE(entry->Connection->Connected());
    clock.SetNow(EncodeDateTime(2024, 1, 1, 12, 0, 20));
    client.MachEsJetzt();
    EXPECT_FALSE(entry->Connection->Connected());

    links.Servers.SetActive(true);
    client.MachEsJetzt(); // same second: no second try
    EXPECT_FALSE(entry->Connection->Connected());
    // In a new second with the server back, the next step connects.
    clock.SetNow(EncodeDateTime(2024, 1, 1, 12, 0, 40));
    client.MachEsJetzt();
    EXPECT_TRUE(entry->Connection->Connected());
    // The same value goes out again after the reconnect; a fresh server
    // entry would not know it otherwise.
    ASSERT_TRUE(StepUntil([&] { return client.GetInputValue(1) == 5.0L && server.GetInputValue(1) == 5.0L; }));
    // A changed value still flows after the reconnect.
    client.SetValue(0, 2);
    EXPECT_TRUE(StepUntil([&] { return server.GetInputValue(0) == 2.0L; }));
}

// A plain listener takes the server's place, so the client's bytes can be read raw.
TEST(TCPLinkInterface, ClientFramesOnTheWire)
{
    TNetLinks links;
    uint16_t port = FreeTcpPort();
    TNetListener peer;
    ASSERT_TRUE(peer.Listen("127.0.0.1", port));
    TTCP client;
    client.TcpPort = port;
    client.Channel = 3;
    client.SimStart();
    TNetConnection server(peer.Accept(2000));
    ASSERT_TRUE(server.Connected());
    client.SetValue(0, 1.0L);
    client.SetValue(1, 5);
    client.MachEsJetzt();
    std::vector<uint8_t> got;
    // Waits for two 16-byte frames.
    WaitUntil([&] { server.ReadSome(got, 10); return got.size() >= 32; });
    // The frames TTCPLinkFrame encodes for value 1.0, type 0, channel 3 and for value 0, type 1,
    // channel 3.
    const std::vector<uint8_t> want = {
        0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F, 0, 3, 0, 0, 0, 0, // the value
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0,          // and a resend request
    };
    EXPECT_EQ(got, want);
    // Unchanged: nothing more; the server's frame for the channel shows up.
    client.MachEsJetzt();
    TTCPLinkFrame f;
    f.Value = 2.5L;
    f.Channel = 3;
    uint8_t b[16];
    f.Encode(b);
    server.Write(b, 16);
    // The client's reader delivers the frame on later steps.
    EXPECT_TRUE(WaitUntil([&] { client.MachEsJetzt(); return client.GetInputValue(0) == 2.5L; }));
    got.clear();
    server.ReadSome(got, 50);
    // Neither the unchanged step nor the incoming frame made the client write.
    EXPECT_TRUE(got.empty());
    client.SimStop();
    links.RunStopped();
}

TEST(TCPLinkInterface, SettingsSurviveTheStream)
{
    TTCP a;
    a.Mode = 1;
    a.Host = "0.0.0.0";
    a.TcpPort = 31234;
    a.Channel = 200;
    a.SetSignalMode(1);
    TStream s;
    TWriter w(s);
    // Written and read back through one stream.
    a.writeToStream(s, w);
    TTCP b;
    s.seek(0);
    TReader r(s);
    b.readFromStream(s, r);
    EXPECT_EQ(b.Mode, 1);
    EXPECT_EQ(b.Host, "0.0.0.0");
    EXPECT_EQ(b.TcpPort, 31234);
    EXPECT_EQ(b.Channel, 200);
    EXPECT_EQ(b.Signal, 1);
    EXPECT_EQ(b.PinCount(), 34);
    EXPECT_EQ(b.OutPort()->Name, "Tranmit");
    // A cut record fails cleanly.
    s.bytes().resize(s.size() - 3);
    s.seek(0);
    TTCP c;
    TReader r2(s);
    EXPECT_THROW(c.readFromStream(s, r2), StreamError);
}

TEST(TCPLinkInterface, ServerSendsItsChannelAgainOnRequest)
{
    TNetLinks links;
    uint16_t port = FreeTcpPort();
    TTCP server;
    server.Mode = 1;
    server.TcpPort = port;
    server.Channel = 4;
    server.SimStart();
    links.RunStarted();
    TNetConnection peer;
    peer.Host = "127.0.0.1";
    peer.Port = port;
    ASSERT_TRUE(peer.Connect(2000));
    // Only the enable changes, so no frame goes out; the wait ends when the connected pin reads 5.
    server.SetValue(0, 0); // as last sent: nothing to send
    server.SetValue(1, 5);
    ASSERT_TRUE(WaitUntil([&] { server.MachEsJetzt(); return server.GetInputValue(1) == 5.0L; }));
    std::vector<uint8_t> got;
    peer.ReadSome(got, 50);
    EXPECT_TRUE(got.empty());

    // Sends a type-1 frame, a resend request, for the given channel.
    auto ask = [&](uint8_t ch) {
        TTCPLinkFrame f;
        f.Type = 1;
        f.Channel = ch;
        uint8_t b[16];
        f.Encode(b);
        peer.Write(b, 16);
    };
    ask(9); // another channel: stays pending, nothing for channel 4
    QThread::msleep(50);
    server.MachEsJetzt();
    peer.ReadSome(got, 50);
    EXPECT_TRUE(got.empty());
    ask(4);
    // The request for channel 4 brings one frame: value 0, type 0, channel 4.
    ASSERT_TRUE(WaitUntil([&] { server.MachEsJetzt(); peer.ReadSome(got, 5); return got.size() >= 16; }));
    EXPECT_EQ(got, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0}));
    server.SimStop();
    links.RunStopped();
}

TEST(TCPLinkInterface, SettingsPageChangesPinsAtOnceAndCancelRestores)
{
    TTCP t;
    // Result 2 is a cancelled dialog and 1 a confirmed one. Both passes use the same interface
    // with cancel first, so the confirm pass starts from defaults.
    for (int result : {2, 1}) {
        t.ConfigDialog = t.CreateConfigDialog();
        t.getKonfigData();
        auto* d = qobject_cast<THwPropDialog*>(t.ConfigDialog);
        ASSERT_NE(d, nullptr);
        // Row 0 is the type, 1 the port, 4 the channel and 5 the signal.
        auto* type = qobject_cast<QComboBox*>(d->RowEditor(0));
        auto* signal = qobject_cast<QComboBox*>(d->RowEditor(5));
        ASSERT_TRUE(type && signal);
        EXPECT_EQ(type->itemText(1), "Server");
        signal->setCurrentIndex(1);
        EXPECT_EQ(t.PinCount(), 34) << "the pins follow the signal at once";
        type->setCurrentIndex(1);
        // Port 1 in the cancelled pass, which must not stick.
        qobject_cast<QLineEdit*>(d->RowEditor(1))->setText(result == 1 ? "31000" : "1");
        qobject_cast<QLineEdit*>(d->RowEditor(4))->setText("12");
        // Replaces the modal loop: on the confirm pass it clicks OK first, then returns the result
        // as if the dialog had closed.
        DialogHooks().RunModal = [&](QDialog&) {
            if (result == 1)
                d->OkClick();
            return result;
        };
        // Only result 1 applies; on 2 the settings already changed live must come back to what
        // they were.
        if (t.RunConfigDialog() == 1)
            t.ApplyConfig();
        DialogHooks().RunModal = nullptr;
        // Deleted and cleared so the next pass creates a fresh dialog.
        delete t.ConfigDialog;
        t.ConfigDialog = nullptr;
        if (result == 2) {
            EXPECT_EQ(t.PinCount(), 4);
            EXPECT_EQ(t.Signal, 0);
            EXPECT_EQ(t.Mode, 0);
            // The defaults: client mode, analog signal, port 30000.
            EXPECT_EQ(t.TcpPort, 30000);
        } else {
            EXPECT_EQ(t.PinCount(), 34);
            EXPECT_EQ(t.Signal, 1);
            EXPECT_EQ(t.Mode, 1);
            EXPECT_EQ(t.TcpPort, 31000);
            EXPECT_EQ(t.Channel, 12);
        }
    }
}
