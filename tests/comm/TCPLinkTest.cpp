// TCP link frames and connections against raw peers on 127.0.0.1.
#include "comm/Client_Server.h"
#include "comm/NetSocket.h"
#include "support/NetPeers.h"

#include <QThread>
#include <gtest/gtest.h>

#include <cstring>

using namespace vk;
using vk::test::FreeTcpPort;
using vk::test::WaitUntil;

namespace {

// Encodes one 16-byte frame with the given value, type and channel.
std::vector<uint8_t> Encoded(Extended v, uint8_t type, uint8_t ch)
{
    TTCPLinkFrame f;
    f.Value = v;
    f.Type = type;
    f.Channel = ch;
    std::vector<uint8_t> b(16);
    f.Encode(b.data());
    return b;
}

// A raw peer: a plain connection to a server under test.
std::unique_ptr<TNetConnection> ConnectPeer(uint16_t port)
{
    auto c = std::make_unique<TNetConnection>();
    c->Host = "127.0.0.1";
    c->Port = port;
    if (!c->Connect(2000))
        return nullptr;
    return c;
}

// Reads until n bytes arrive or the time runs out; a negative ReadSome ends early, so the result
// may be shorter than n.
std::vector<uint8_t> ReadExactly(TNetConnection& c, size_t n, int timeoutMs = 3000)
{
    std::vector<uint8_t> b;
    int64_t end = NetNowMs() + timeoutMs;
    while (b.size() < n && NetNowMs() < end)
        if (c.ReadSome(b, 50, n - b.size()) < 0)
            break;
    return b;
}

} // namespace

TEST(TCPLinkFrame, EncodesByteExact)
{
    // Each case checks the exact bytes and the round trip through Decode.
    struct Case { Extended v; uint8_t type, ch; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {1.0L, 0, 3, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F, 0, 3, 0, 0, 0, 0}},
        {0.0L, 1, 7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 0, 0, 0, 0}},
        // 5.1 computed in extended precision, as the digital mask plus 0.1.
        {Extended(5) + 0.1L, 0, 0,
         {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0xA3, 0x01, 0x40, 0, 0, 0, 0, 0, 0}},
        {-2.0L, 0, 255, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0, 0, 255, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encoded(c.v, c.type, c.ch), c.bytes);
        TTCPLinkFrame back = TTCPLinkFrame::Decode(c.bytes.data());
        EXPECT_EQ(back.Value, c.v);
        EXPECT_EQ(back.Type, c.type);
        EXPECT_EQ(back.Channel, c.ch);
    }
}

TEST(TCPLinkServer, PeersWriteTheTableAndAskForResends)
{
    uint16_t port = FreeTcpPort();
    TServers servers;
    // The first call creates the entry for the port; later calls return it.
    TVKServer* s = servers.GetServer(port);
    EXPECT_EQ(servers.GetServer(port), s) << "one entry per port";
    EXPECT_EQ(servers.Count(), 1u);
    servers.SetActive(true);
    ASSERT_TRUE(s->Active()) << s->LastError();
    EXPECT_FALSE(s->HasPeers());

    auto peer = ConnectPeer(port);
    ASSERT_TRUE(peer);
    ASSERT_TRUE(WaitUntil([&] { return s->HasPeers(); }));

    // Reserved bytes carry junk; a frame split over two writes still counts.
    auto f = Encoded(2.5L, 0, 5);
    // Junk in bytes 12 to 15 must not change the decoded value.
    std::memset(f.data() + 12, 0xEE, 4);
    // 7 + 9 = 16 bytes, so the server must hold the partial frame until the rest arrives.
    ASSERT_TRUE(peer->Write(f.data(), 7));
    ASSERT_TRUE(peer->Write(f.data() + 7, 9));
    ASSERT_TRUE(WaitUntil([&] { return s->Value(5) == 2.5; }));
    // Only channel 5 was written; the other channels read 0.
    EXPECT_EQ(s->Value(4), 0.0);

    // An unknown type changes nothing; a second resend request replaces the first.
    auto odd = Encoded(9.0L, 7, 5);
    auto r7 = Encoded(0, 1, 7);
    auto r9 = Encoded(0, 1, 9);
    peer->Write(odd.data(), 16);
    peer->Write(r7.data(), 16);
    // The odd-type frame came first and left channel 5 at 2.5.
    ASSERT_TRUE(WaitUntil([&] { return s->PendingResend() == 7; }));
    peer->Write(r9.data(), 16);
    ASSERT_TRUE(WaitUntil([&] { return s->PendingResend() == 9; }));
    EXPECT_EQ(s->Value(5), 2.5);
    // TakeResend clears only a matching channel: 7 is no longer pending, 9 is taken, and the
    // pending slot goes back to -1.
    EXPECT_FALSE(s->TakeResend(7));
    EXPECT_TRUE(s->TakeResend(9));
    EXPECT_EQ(s->PendingResend(), -1);

    // Every peer gets every frame the server writes.
    auto peer2 = ConnectPeer(port);
    ASSERT_TRUE(peer2);
    TTCPLinkFrame out;
    out.Value = 1.0L;
    out.Channel = 3;
    ASSERT_TRUE(WaitUntil([&] {
        // The second peer is listed once its accept has run.
        return s->HasPeers();
    }));
    // HasPeers was already true from the first peer, so the pause gives the second accept time to
    // run.
    QThread::msleep(150);
    s->WriteToPeers(out);
    EXPECT_EQ(ReadExactly(*peer, 16), Encoded(1.0L, 0, 3));
    EXPECT_EQ(ReadExactly(*peer2, 16), Encoded(1.0L, 0, 3));

    // Closing both peers must empty the peer list.
    peer.reset();
    peer2.reset();
    EXPECT_TRUE(WaitUntil([&] { return !s->HasPeers(); }));
}

TEST(TCPLinkServer, BindsOnlyTheConfiguredAddress)
{
    uint16_t port = FreeTcpPort();
    // Binds only the address given.
    TVKServer s(port, "127.0.0.1");
    ASSERT_TRUE(s.SetActive(true));
    // Another loopback address of the same machine is not served.
    TNetConnection other;
    other.Host = "127.0.0.2";
    other.Port = port;
    EXPECT_FALSE(other.Connect(500));
    // An unresolvable host fails activation and leaves a reason.
    TVKServer bad(FreeTcpPort(), "no.such.host.invalid");
    EXPECT_FALSE(bad.SetActive(true));
    EXPECT_FALSE(bad.LastError().empty());
}

TEST(TCPLinkClient, EntriesAreSharedByExactHostAndPort)
{
    TClients clients;
    TVKClient* a = clients.GetClient(30000, "127.0.0.1");
    EXPECT_EQ(clients.GetClient(30000, "127.0.0.1"), a);
    EXPECT_NE(clients.GetClient(30000, "localhost"), a);
    EXPECT_NE(clients.GetClient(30001, "127.0.0.1"), a);
    EXPECT_EQ(clients.Count(), 3u);
    ASSERT_TRUE(a->Thread);
    EXPECT_FALSE(a->Thread->Started()) << "created suspended";
    EXPECT_EQ(a->Connection->ReadTimeout, 1000);
    // StopThread clears the entry's reader; the next GetClient makes a new one.
    clients.StopThread(a);
    EXPECT_FALSE(a->Thread);
    EXPECT_TRUE(clients.GetClient(30000, "127.0.0.1")->Thread) << "a new reader comes with the next use";
}

TEST(TCPLinkClient, ExchangesWithServerAndSurvivesItsRestart)
{
    uint16_t port = FreeTcpPort();
    TServers servers;
    TVKServer* s = servers.GetServer(port);
    servers.SetActive(true);
    TClients clients;
    TVKClient* c = clients.GetClient(port, "127.0.0.1");
    // The test connects and resumes the suspended reader by hand.
    ASSERT_TRUE(c->Connection->Connect(2000));
    c->Thread->Resume();
    ASSERT_TRUE(WaitUntil([&] { return s->HasPeers(); }));

    auto f = Encoded(4.25L, 0, 200);
    ASSERT_TRUE(c->Connection->Write(f.data(), 16));
    ASSERT_TRUE(WaitUntil([&] { return s->Value(200) == 4.25; }));

    TTCPLinkFrame back;
    back.Value = -7.5L;
    back.Channel = 200;
    s->WriteToPeers(back);
    ASSERT_TRUE(WaitUntil([&] { return c->Thread->Value(200) == -7.5; }));
    // A resend request goes to servers only; the client ignores one.
    back.Type = 1;
    back.Value = 0;
    s->WriteToPeers(back);
    QThread::msleep(100);
    EXPECT_EQ(c->Thread->Value(200), -7.5);

    // The server goes away: the reader sees the connection close.
    servers.SetActive(false);
    ASSERT_TRUE(WaitUntil([&] { return !c->Connection->Connected(); }));
    servers.SetActive(true);
    // Connects again by hand; the same entry is reused.
    ASSERT_TRUE(c->Connection->Connect(2000));
    back.Type = 0;
    back.Value = 1.5L;
    // Waits for the new peer first, or the frame would reach no one.
    ASSERT_TRUE(WaitUntil([&] { return s->HasPeers(); }));
    s->WriteToPeers(back);
    EXPECT_TRUE(WaitUntil([&] { return c->Thread->Value(200) == 1.5; }));
    clients.StopThread(c);
}
