// The TCP servers and clients under peers that misbehave, all on 127.0.0.1:
// peers that fill a buffer and leave, too many peers, peers that take
// nothing, a port that cannot be listened on and a host that never answers.
#include "comm/Client_Server.h"
#include "comm/IO_ModbusTCP.h"
#include "comm/IO_TCP_Pure.h"
#include "comm/NetLinks.h"
#include "comm/NetSocket.h"
#include "comm/io_TCP.h"
#include "platform/MessageBox.h"
#include "support/NetPeers.h"

#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vk;
using vk::test::FreeTcpPort;
using vk::test::WaitUntil;

namespace {

int64_t msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
        .count();
}

int threadCount()
{
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// A blocking socket connected to 127.0.0.1:port, with a small receive
// buffer when asked; -1 when it could not connect.
int rawConnect(uint16_t port, int receiveBuffer = 0)
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// A port on 127.0.0.1 that never answers a connect: a listening socket that
// never accepts, its one-place queue taken by a first connection, so the
// kernel drops every further handshake.
struct SilentHost {
    SilentHost()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 0);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // Fill the queue until a connect stays unanswered.
        for (int i = 0; i < 8; ++i) {
            auto c = std::make_unique<TNetConnection>();
            c->Host = "127.0.0.1";
            c->Port = port;
            if (!c->Connect(300)) {
                silent = true;
                break;
            }
            fillers.push_back(std::move(c));
        }
    }
    ~SilentHost() { ::close(fd); }
    int fd = -1;
    uint16_t port = 0;
    bool silent = false;
    std::vector<std::unique_ptr<TNetConnection>> fillers;
};

struct MessageCatcher {
    MessageCatcher()
    {
        SetMessageBoxHandler([this](const MessageRequest& r) {
            texts.push_back(r.text);
            return r.defaultResult;
        });
    }
    ~MessageCatcher() { SetMessageBoxHandler(nullptr); }
    std::vector<std::string> texts;
};

} // namespace

TEST(NetLimits, PeerThatFilledTheUnarmedBufferAndLeftIsSeenGone)
{
    uint16_t port = FreeTcpPort();
    TPureServers servers;
    TPureServer* s = servers.GetServer(port);
    s->SetReception({0, "\r", 1});
    servers.SetActive(true);
    ASSERT_TRUE(s->Active()) << s->LastError();
    for (size_t size : {kPureMaxMessage, kPureMaxMessage + 5000}) {
        TNetConnection peer;
        peer.Host = "127.0.0.1";
        peer.Port = port;
        ASSERT_TRUE(peer.Connect(2000));
        ASSERT_TRUE(WaitUntil([&] { return s->HasPeers(); }));
        std::string bulk(size, 'x');
        ASSERT_TRUE(peer.Write(bulk.data(), bulk.size(), 2000));
        QThread::msleep(100); // the server has taken what it takes
        peer.Disconnect();
        EXPECT_TRUE(WaitUntil([&] { return !s->HasPeers(); }, 2000)) << size;
    }
    servers.SetActive(false);
}

TEST(NetLimits, PeersBeyondTheLimitAreClosedAtOnce)
{
    uint16_t port = FreeTcpPort();
    TPureServers servers;
    TPureServer* s = servers.GetServer(port);
    servers.SetActive(true);
    ASSERT_TRUE(s->Active()) << s->LastError();
    const int before = threadCount();
    const size_t extra = 6;
    std::vector<std::unique_ptr<TNetConnection>> peers;
    for (size_t i = 0; i < kMaxPeersPerServer + extra; ++i) {
        auto c = std::make_unique<TNetConnection>();
        c->Host = "127.0.0.1";
        c->Port = port;
        ASSERT_TRUE(c->Connect(3000)) << i;
        peers.push_back(std::move(c));
        if (i + 1 == kMaxPeersPerServer)
            ASSERT_TRUE(WaitUntil([&] { return s->PeerCount() == kMaxPeersPerServer; }));
    }
    // The ones over the limit see their connection closed; the others stay.
    size_t closed = 0;
    WaitUntil([&] {
        closed = 0;
        for (auto& c : peers) {
            std::string b;
            if (!c->Connected() || c->ReadSome(b, 0) < 0)
                ++closed;
        }
        return closed >= extra;
    }, 3000);
    EXPECT_EQ(closed, extra);
    for (size_t i = 0; i < kMaxPeersPerServer; ++i)
        EXPECT_TRUE(peers[i]->Connected()) << i;
    EXPECT_EQ(s->PeerCount(), kMaxPeersPerServer);
    EXPECT_LE(threadCount(), before + int(kMaxPeersPerServer) + 2);
    peers.clear();
    servers.SetActive(false);
}

TEST(NetLimits, SendsDoNotWaitForStalledPeers)
{
    uint16_t port = FreeTcpPort();
    TPureServers servers;
    TPureServer* s = servers.GetServer(port);
    servers.SetActive(true);
    ASSERT_TRUE(s->Active()) << s->LastError();
    // Twenty peers that take nothing, and one that reads everything.
    std::vector<int> stalled;
    for (int i = 0; i < 20; ++i) {
        int fd = rawConnect(port, 4096);
        ASSERT_GE(fd, 0);
        stalled.push_back(fd);
    }
    int reader = rawConnect(port);
    ASSERT_GE(reader, 0);
    std::atomic<size_t> readTotal{0};
    std::thread drain([&] {
        char b[65536];
        for (;;) {
            ssize_t n = ::recv(reader, b, sizeof b, 0);
            if (n <= 0)
                return;
            readTotal += size_t(n);
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return s->PeerCount() == 21; }));

    // Until the kernel's buffers of the stalled peers are full, a send only
    // copies; after that a send that waited would wait for each of them.
    const std::string message(256 * 1024, 'm');
    int64_t slowest = 0;
    int sends = 0;
    while (sends < 60 && s->PeerCount() > 1) {
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(s->SendToPeers(message)) << "the reading peer takes it";
        ++sends;
        slowest = std::max(slowest, msSince(t0));
        if (slowest > 1500)
            break;
        QThread::msleep(10); // the reading peer keeps up
    }
    std::printf("slowest of %d sends to 21 peers (20 stalled): %lld ms\n", sends, (long long)slowest);
    // A send that waited would take 20 x 100 ms; one that only copies into
    // the kernel stays well below even on a busy machine.
    EXPECT_LT(slowest, 1000);
    // The stalled peers fell too far behind and were dropped; the reader
    // got every byte.
    EXPECT_TRUE(WaitUntil([&] { return s->PeerCount() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return readTotal == message.size() * size_t(sends); }))
        << readTotal << " of " << message.size() * size_t(sends);
    servers.SetActive(false);
    // The reading thread ends before its socket is closed under it.
    ::shutdown(reader, SHUT_RDWR);
    drain.join();
    ::close(reader);
    for (int fd : stalled)
        ::close(fd);
}

TEST(NetLimits, ServerThatCannotListenSaysSoOncePerRun)
{
    TNetListener taken;
    uint16_t port = FreeTcpPort();
    ASSERT_TRUE(taken.Listen("127.0.0.1", port));
    struct Case { std::string host; uint16_t port; bool link; };
    // 192.0.2.1 is no address of this machine: binding fails at once,
    // nothing is sent.
    const Case cases[] = {{"127.0.0.1", port, false}, {"127.0.0.1", port, true},
                          {"192.0.2.1", FreeTcpPort(), false}};
    for (const Case& c : cases) {
        MessageCatcher messages;
        TNetLinks links;
        std::unique_ptr<TIOInterface> itf;
        if (c.link) {
            auto t = std::make_unique<TTCP>();
            t->Mode = 1;
            t->Host = c.host;
            t->TcpPort = c.port;
            itf = std::move(t);
        } else {
            auto t = std::make_unique<TPureTCP>();
            t->Mode = 1;
            t->Host = c.host;
            t->TcpPort = c.port;
            itf = std::move(t);
        }
        itf->SimStart();
        links.RunStarted();
        links.RunStarted(); // a second try in the same run says nothing new
        for (int i = 0; i < 5; ++i)
            itf->MachEsJetzt();
        ASSERT_EQ(messages.texts.size(), 1u) << c.host;
        EXPECT_NE(messages.texts[0].find(c.host + ":" + std::to_string(c.port)), std::string::npos)
            << messages.texts[0];
        EXPECT_EQ(itf->StatusText(), messages.texts[0]);
        itf->SimStop();
        links.RunStopped();
        EXPECT_EQ(itf->StatusText(), "");
    }
}

TEST(NetLimits, ConnectsToASilentHostDoNotHoldTheSteps)
{
    SilentHost host;
    ASSERT_TRUE(host.silent) << "the kernel kept accepting handshakes";
    TNetLinks links;
    TPureTCP pure;
    TTCP link;
    TModbus_ReadRegs modbus;
    pure.TcpPort = link.TcpPort = modbus.TcpPort = host.port;
    std::vector<TIOInterface*> all{&pure, &link, &modbus};
    for (TIOInterface* itf : all) {
        auto t0 = std::chrono::steady_clock::now();
        itf->SimStart();
        for (int i = 0; i < 10; ++i)
            itf->MachEsJetzt();
        int64_t took = msSince(t0);
        std::printf("%s: start and 10 steps against a silent host: %lld ms\n", itf->ClassName().c_str(),
                    (long long)took);
        EXPECT_LT(took, 100) << itf->ClassName();
    }
    EXPECT_EQ(pure.GetInputValue(1), 0.0L);
    EXPECT_EQ(link.GetInputValue(1), 0.0L);
    EXPECT_EQ(modbus.GetInputValue(0), 768.0L);
    for (TIOInterface* itf : all)
        itf->SimStop();
    links.RunStopped();
}

TEST(NetLimits, ConnectAttemptsEndAtTheirTimeOutAndLookUpNamesOnTheEventLoop)
{
    SilentHost host;
    ASSERT_TRUE(host.silent);
    TNetConnection c;
    c.Host = "127.0.0.1";
    c.Port = host.port;
    auto t0 = std::chrono::steady_clock::now();
    c.BeginConnect(300);
    EXPECT_LT(msSince(t0), 50);
    EXPECT_TRUE(c.Connecting());
    ASSERT_TRUE(WaitUntil([&] { return !c.Connecting(); }, 3000));
    EXPECT_GE(msSince(t0), 300);
    EXPECT_LT(msSince(t0), 1000);
    EXPECT_FALSE(c.Connected());

    // A host name: looked up without waiting, then connected.
    uint16_t port = FreeTcpPort();
    TNetListener peer;
    ASSERT_TRUE(peer.Listen("127.0.0.1", port));
    c.Host = "localhost";
    c.Port = port;
    c.BeginConnect(3000);
    ASSERT_TRUE(WaitUntil([&] { return !c.Connecting(); }, 3000));
    EXPECT_TRUE(c.Connected());
}
