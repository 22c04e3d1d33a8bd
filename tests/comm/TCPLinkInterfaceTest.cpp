// Two TCP link interfaces of the program talk to each other on 127.0.0.1,
// each stepped by hand as the hardware component would step it.
#include "comm/Client_Server.h"
#include "comm/NetLinks.h"
#include "comm/NetSocket.h"
#include "comm/io_TCP.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "support/NetPeers.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace vk;
using vk::test::FreeTcpPort;
using vk::test::WaitUntil;

namespace {

struct LinkPair : ::testing::Test {
    TNetLinks links;
    FakeClock clock;
    ScopedClock useClock{clock};
    uint16_t port = FreeTcpPort();
    TTCP server, client;

    void SetUp() override
    {
        clock.SetNow(EncodeDateTime(2024, 1, 1, 12, 0, 5));
        server.Mode = 1;
        server.TcpPort = client.TcpPort = port;
        server.Channel = client.Channel = 4;
    }
    void Start()
    {
        server.SimStart();
        links.RunStarted();
        client.SimStart();
    }
    void TearDown() override
    {
        client.SimStop();
        server.SimStop();
        links.RunStopped();
    }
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
    client.SetValue(1, 5);
    server.SetValue(0, -1.5L);
    server.SetValue(1, 5);
    ASSERT_TRUE(StepUntil([&] { return server.GetInputValue(0) == 3.25L; }));
    ASSERT_TRUE(StepUntil([&] { return client.GetInputValue(0) == -1.5L; }));
    EXPECT_EQ(server.GetInputValue(1), 5.0L);
    EXPECT_EQ(client.GetInputValue(1), 5.0L);

    // With the enable low nothing goes out, and the last value sent stays.
    client.SetValue(1, 0);
    client.SetValue(0, 7);
    for (int i = 0; i < 20; ++i)
        client.MachEsJetzt(), server.MachEsJetzt();
    QThread::msleep(50);
    server.MachEsJetzt();
    EXPECT_EQ(server.GetInputValue(0), 3.25L);
    EXPECT_EQ(client.OutPort()->LastSent, 3.25L);
}

TEST_F(LinkPair, SixteenDigitalLinesAndAnAnalogListener)
{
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

    links.Servers.SetActive(false);
    ASSERT_TRUE(StepUntil([&] { return client.GetInputValue(1) == 0.0L; }));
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
    clock.SetNow(EncodeDateTime(2024, 1, 1, 12, 0, 40));
    client.MachEsJetzt();
    EXPECT_TRUE(entry->Connection->Connected());
    // The same value goes out again after the reconnect; a fresh server
    // entry would not know it otherwise.
    ASSERT_TRUE(StepUntil([&] { return client.GetInputValue(1) == 5.0L && server.GetInputValue(1) == 5.0L; }));
    client.SetValue(0, 2);
    EXPECT_TRUE(StepUntil([&] { return server.GetInputValue(0) == 2.0L; }));
}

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
    WaitUntil([&] { server.ReadSome(got, 10); return got.size() >= 32; });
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
    EXPECT_TRUE(WaitUntil([&] { client.MachEsJetzt(); return client.GetInputValue(0) == 2.5L; }));
    got.clear();
    server.ReadSome(got, 50);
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
