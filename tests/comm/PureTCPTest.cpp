// Raw TCP framing, servers and clients against scripted peers on 127.0.0.1.
#include "comm/IO_TCP_Pure.h"
#include "comm/NetSocket.h"
#include "support/NetPeers.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace vk;
using vk::test::FreeTcpPort;
using vk::test::WaitUntil;

TEST(PureTCPFraming, TakesMessagesBySeparatorOrLength)
{
    // Each case gives the reception settings, the bytes received, the messages expected in order
    // and what must stay in the buffer as an unfinished message.
    struct Case { TPureReception rx; std::string in; std::vector<std::string> msgs; std::string rest; };
    // With the first reception field 0 a message ends at the separator, which is dropped; with 1
    // it is a block of the third field's length, so "1234567" in blocks of 4 gives "1234" and
    // leaves "567".
    const Case cases[] = {
        {{0, "\r", 1}, "AB\rCD\rE", {"AB", "CD"}, "E"},
        {{0, "\r\n", 1}, "x\r\n\r\n", {"x", ""}, ""},
        // LF alone also drops a CR right before it; other separators do not.
        {{0, "\n", 1}, "one\r\ntwo\n", {"one", "two"}, ""},
        {{0, "\r", 1}, "a\n\r", {"a\n"}, ""},
        {{0, "", 1}, "xy", {"x", "y"}, ""},
        {{1, "", 4}, "1234567", {"1234"}, "567"},
        {{1, "", 2}, std::string("\0A\0", 3), {std::string("\0A", 2)}, std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        std::string buf = c.in, m;
        std::vector<std::string> got;
        while (TakePureMessage(buf, c.rx, m))
            got.push_back(m);
        EXPECT_EQ(got, c.msgs) << c.in;
        EXPECT_EQ(buf, c.rest) << c.in;
    }
    // A separator that never comes cannot grow the buffer without end.
    std::string big(kPureMaxMessage + 5, 'z'), m;
    // No separator comes in kPureMaxMessage + 5 bytes, so the first kPureMaxMessage of them are
    // handed out as a message anyway and the 5 left over stay.
    ASSERT_TRUE(TakePureMessage(big, {0, "\r", 1}, m));
    EXPECT_EQ(m.size(), kPureMaxMessage);
    EXPECT_EQ(big.size(), 5u);
}

TEST(PureTCPFraming, ByteSequenceTextsAndMessages)
{
    // A token starting with $ is a hex byte, a bare number is a decimal byte and a quoted token is
    // its text; spaces inside quotes are kept.
    EXPECT_EQ(BytesOfSequenceText("$02"), "\x02");
    EXPECT_EQ(BytesOfSequenceText("13 10"), "\r\n");
    EXPECT_EQ(BytesOfSequenceText("\"A B\" $ff 0"), std::string("A B\xff\0", 5));
    EXPECT_EQ(BytesOfSequenceText("  300 x $zz 7 "), "\x07") << "tokens that are no byte give none";
    EXPECT_EQ(BuildPureMessage(BytesOfSequenceText("$02"), "AB", BytesOfSequenceText("13 10")),
              "\x02" "AB\r\n");
}

TEST(PureTCPServer, OneMessagePerArmingFromAnyPeer)
{
    uint16_t port = FreeTcpPort();
    TPureServers servers;
    TPureServer* s = servers.GetServer(port);
    // The collection keeps one server per port, so asking again gives the same one.
    EXPECT_EQ(servers.GetServer(port), s);
    s->SetReception({1, "", 4});
    servers.SetActive(true);
    ASSERT_TRUE(s->Active()) << s->LastError();

    TNetConnection a, b;
    a.Host = b.Host = "127.0.0.1";
    a.Port = b.Port = port;
    ASSERT_TRUE(a.Connect(2000));
    ASSERT_TRUE(b.Connect(2000));
    ASSERT_TRUE(WaitUntil([&] { return s->HasPeers(); }));

    // Nothing is taken while not armed; the rest waits for the next arming.
    ASSERT_TRUE(a.Write("1234567", 7));
    QThread::msleep(100);
    EXPECT_EQ(s->ReceivedText(), "");
    s->Arm();
    // A taken message ends the arming, so Armed turning false shows the message is in.
    ASSERT_TRUE(WaitUntil([&] { return !s->Armed(); }));
    EXPECT_EQ(s->ReceivedText(), "1234");
    s->Arm();
    QThread::msleep(100);
    EXPECT_TRUE(s->Armed()) << "three bytes are not a message of four";
    // The result is "wxyz", not "567w": each peer's bytes are framed on their own, and a's three
    // left-over bytes do not join b's.
    ASSERT_TRUE(b.Write("wxyz", 4));
    ASSERT_TRUE(WaitUntil([&] { return !s->Armed(); }));
    EXPECT_EQ(s->ReceivedText(), "wxyz");

    // A message sent by the server reaches both peers.
    QThread::msleep(50);
    ASSERT_TRUE(s->SendToPeers("\x02" "AB\r\n"));
    for (TNetConnection* c : {&a, &b}) {
        std::string got;
        // Collects what arrives until all five bytes are in; if they never come, the EXPECT below
        // fails instead of the wait.
        WaitUntil([&] { c->ReadSome(got, 20); return got.size() >= 5; });
        EXPECT_EQ(got, "\x02" "AB\r\n");
    }
    a.Disconnect();
    b.Disconnect();
    EXPECT_TRUE(WaitUntil([&] { return !s->HasPeers(); }));
}

TEST(PureTCPClient, ReceivesBySeparatorFromScriptedPeer)
{
    uint16_t port = FreeTcpPort();
    TNetListener peer;
    ASSERT_TRUE(peer.Listen("127.0.0.1", port));
    TPureClients clients;
    TPureClient* c = clients.GetClient(port, "127.0.0.1");
    EXPECT_EQ(clients.GetClient(port, "127.0.0.1"), c);
    EXPECT_NE(clients.GetClient(port, "localhost"), c);
    // With LF as separator the CR just before it is dropped too, so "12.5\r\n" gives "12.5".
    c->Reception = {0, "\n", 1};
    ASSERT_TRUE(c->Connection->Connect(2000));
    TNetConnection server(peer.Accept(2000));
    ASSERT_TRUE(server.Connected());
    server.Write("12.5\r\nnext", 10);
    std::string m;
    ASSERT_TRUE(WaitUntil([&] { c->Fill(10); return c->TakeMessage(m); }));
    EXPECT_EQ(m, "12.5");
    // "next" has no LF yet and stays in the buffer.
    EXPECT_FALSE(c->TakeMessage(m));
    server.Disconnect();
    // Once the peer has closed, Fill reports false.
    EXPECT_TRUE(WaitUntil([&] { return !c->Fill(10); }));
}
