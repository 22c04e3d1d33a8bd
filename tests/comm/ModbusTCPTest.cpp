// Modbus/TCP frames, answer checks and exchanges, against a scripted peer
// and Debian's pymodbus server on 127.0.0.1.
#include "comm/IO_TCP_Pure.h"
#include "comm/ModbusTcpProtocol.h"
#include "comm/NetSocket.h"
#include "support/NetPeers.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::modbus;
using Frame = std::vector<uint8_t>;

// Each case gives the transaction id, function, one-based start, count and values, followed by the
// whole frame expected. The id goes low byte first, so 0x1234 gives 0x34, 0x12. Then come protocol
// id 0, the length of what follows, unit 1 and the function. The address is the start less one:
// 40001 becomes 40000 = 0x9C40, and 65536 is held at 0xFFFF.
TEST(ModbusTCPFrame, RequestsAreByteExact)
{
    struct Case { uint16_t tid; uint8_t fn; int32_t start; int n; std::vector<Extended> v; Frame bytes; };
    // A coil value of 5 goes out as 0xFF00 and 2.5 as 0x0000. For function 15, ten coils need two
    // bytes: the values 5, 0, 5 set bits 0 and 2, giving 0x05, 0x00. The length is 9: unit,
    // function, address 2, count 2, byte count and two data bytes. For function 16 the length is 7
    // plus 8 data bytes, so 15.
    const Case cases[] = {
        {1, 3, 1, 2, {}, {0x01, 0x00, 0, 0, 0, 6, 1, 3, 0, 0, 0, 2}},
        {0x1234, 4, 40001, 1, {}, {0x34, 0x12, 0, 0, 0, 6, 1, 4, 0x9C, 0x40, 0, 1}},
        {1, 1, 65536, 64, {}, {1, 0, 0, 0, 0, 6, 1, 1, 0xFF, 0xFF, 0, 64}},
        {1, 5, 1, 1, {5.0L}, {1, 0, 0, 0, 0, 6, 1, 5, 0, 0, 0xFF, 0}},
        {1, 5, 1, 1, {2.5L}, {1, 0, 0, 0, 0, 6, 1, 5, 0, 0, 0, 0}},
        {2, 6, 3, 1, {70000}, {2, 0, 0, 0, 0, 6, 1, 6, 0, 2, 0xFF, 0xFF}},
        {1, 15, 1, 10, {5, 0, 5, 0, 0, 0, 0, 0, 0, 0},
         {1, 0, 0, 0, 0, 9, 1, 15, 0, 0, 0, 10, 2, 0x05, 0x00}},
        // Register values: clamped, rounded halves to even.
        {1, 16, 1, 4, {-3, 2.5L, 3.5L, 70000},
         {1, 0, 0, 0, 0, 15, 1, 16, 0, 0, 0, 4, 8, 0, 0, 0, 2, 0, 4, 0xFF, 0xFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildRequest(c.tid, 1, c.fn, c.start, c.n, c.v), c.bytes) << int(c.fn);
}

// All callers share one counter, so it is reset first. The loop's 29997 calls bring it to 29999,
// the next call gives 30000, and the one after that starts again at 1.
TEST(ModbusTCPFrame, TransactionIdsRunFromOneTo30000)
{
    ResetTransactionIds();
    EXPECT_EQ(NextTransactionId(), 1);
    EXPECT_EQ(NextTransactionId(), 2);
    for (int i = 3; i < 30000; ++i)
        NextTransactionId();
    EXPECT_EQ(NextTransactionId(), 30000);
    EXPECT_EQ(NextTransactionId(), 1);
}

// Each answer is checked against transaction id 7 and the case's function and count. Incomplete
// means the length field asks for more bytes than have come, so the caller waits. Malformed means
// the frame is whole but does not fit the request. "short data" carries 2 data bytes where 2
// registers need 4, and 9 coils need 2 bytes but get 1. An id with its bytes swapped counts as
// Foreign.
TEST(ModbusTCPFrame, AnswersAreCheckedBeforeUse)
{
    struct Case { const char* what; Frame in; uint8_t fn; int n; TAnswer::Kind kind; std::vector<uint16_t> data; };
    // In the coil case, byte 0x05 sets coils 0 and 2, and byte 0x02 sets bit 1 of the second byte,
    // which is coil 9 of 10. The exception answer has function 0x83, which is the request's 3 with
    // the top bit set, followed by code 2.
    const Case cases[] = {
        {"registers", {7, 0, 0, 0, 0, 7, 1, 3, 4, 0, 10, 0xFF, 0xFF}, 3, 2, TAnswer::Good, {10, 65535}},
        {"coils", {7, 0, 0, 0, 0, 5, 1, 1, 2, 0x05, 0x02}, 1, 10, TAnswer::Good,
         {1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        {"write echo", {7, 0, 0, 0, 0, 6, 1, 6, 0, 2, 0, 9}, 6, 1, TAnswer::Good, {}},
        {"exception", {7, 0, 0, 0, 0, 3, 1, 0x83, 2}, 3, 2, TAnswer::Exception, {}},
        {"other transaction", {8, 0, 0, 0, 0, 7, 1, 3, 4, 0, 1, 0, 2}, 3, 2, TAnswer::Foreign, {}},
        {"tid high byte first", {0, 7, 0, 0, 0, 7, 1, 3, 4, 0, 1, 0, 2}, 3, 2, TAnswer::Foreign, {}},
        {"not all there", {7, 0, 0, 0, 0, 7, 1, 3, 4, 0}, 3, 2, TAnswer::Incomplete, {}},
        {"header only", {7, 0, 0}, 3, 2, TAnswer::Incomplete, {}},
        {"short data", {7, 0, 0, 0, 0, 5, 1, 3, 2, 0, 10}, 3, 2, TAnswer::Malformed, {}},
        {"count beyond frame", {7, 0, 0, 0, 0, 4, 1, 3, 4, 0}, 3, 1, TAnswer::Malformed, {}},
        {"too few coil bytes", {7, 0, 0, 0, 0, 4, 1, 1, 1, 0xFF}, 1, 9, TAnswer::Malformed, {}},
        {"other function", {7, 0, 0, 0, 0, 7, 1, 4, 4, 0, 1, 0, 2}, 3, 2, TAnswer::Malformed, {}},
        {"protocol id", {7, 0, 0, 1, 0, 7, 1, 3, 4, 0, 1, 0, 2}, 3, 2, TAnswer::Malformed, {}},
        {"absurd length", {7, 0, 0, 0, 0xFF, 0xFF}, 3, 2, TAnswer::Malformed, {}},
    };
    for (const Case& c : cases) {
        TAnswer a = ParseAnswer(c.in.data(), c.in.size(), 7, c.fn, c.n);
        EXPECT_EQ(a.kind, c.kind) << c.what;
        EXPECT_EQ(a.data, c.data) << c.what;
        if (c.kind == TAnswer::Exception)
            EXPECT_EQ(a.exceptionCode, 2);
    }
}

namespace {
// A client connected to a scripted peer that the test drives.
struct ScriptedPeer {
    TNetListener listener;
    TPureClients clients;
    TPureClient* client = nullptr;
    std::unique_ptr<TNetConnection> server;
    // The client comes from the pool for the free port and connects to the listener, which accepts
    // within 2 s. The test then writes through server as if it were the device.
    bool Open()
    {
        uint16_t port = vk::test::FreeTcpPort();
        if (!listener.Listen("127.0.0.1", port))
            return false;
        client = clients.GetClient(port, "127.0.0.1");
        if (!client->Connection->Connect(2000))
            return false;
        server = std::make_unique<TNetConnection>(listener.Accept(2000));
        return server->Connected();
    }
    // Reads until n bytes have come, passing the count still missing so that no byte beyond the
    // request is taken.
    Frame Request(size_t n)
    {
        Frame b;
        vk::test::WaitUntil([&] { server->ReadSome(b, 10, n - b.size()); return b.size() >= n; });
        return b;
    }
};
} // namespace

TEST(ModbusTCPExchange, SkipsForeignAnswersAndTakesItsOwn)
{
    ScriptedPeer p;
    ASSERT_TRUE(p.Open());
    TExchange x;
    auto req = BuildRequest(5, 1, 3, 1, 1, {});
    // Send records the expected id 5, function 3, one register and a 1000 ms time-out before any
    // answer is read.
    ASSERT_TRUE(x.Send(*p.client, req, 5, 3, 1, 1000));
    EXPECT_EQ(p.Request(12), req);
    // Nothing has been sent back yet, so a 1 ms poll reports NoBytes.
    EXPECT_EQ(x.Poll(*p.client, 1), TExchange::NoBytes);
    // A stale answer, then the own one split in two.
    Frame stale{4, 0, 0, 0, 0, 5, 1, 3, 2, 0, 1};
    Frame own{5, 0, 0, 0, 0, 5, 1, 3, 2, 0x12, 0x34};
    // The stale answer with id 4 is skipped. The first 8 bytes of the own frame are fewer than its
    // length field asks for, so polls report Partial until the last 3 bytes arrive.
    p.server->Write(stale.data(), stale.size());
    p.server->Write(own.data(), 8);
    TExchange::Status st;
    ASSERT_TRUE(vk::test::WaitUntil([&] { st = x.Poll(*p.client, 5); return st == TExchange::Partial; }));
    p.server->Write(own.data() + 8, 3);
    ASSERT_TRUE(vk::test::WaitUntil([&] { st = x.Poll(*p.client, 5); return st != TExchange::Partial; }));
    ASSERT_EQ(st, TExchange::Answered);
    EXPECT_EQ(x.Answer().data, std::vector<uint16_t>{0x1234});
    // Once the request is answered, nothing is outstanding, and the same exchange can take the
    // next Send.
    EXPECT_FALSE(x.Outstanding());
}

TEST(ModbusTCPExchange, ShortAnswerIsRejectedAndSilenceTimesOut)
{
    ScriptedPeer p;
    ASSERT_TRUE(p.Open());
    TExchange x;
    // The request asks for 4 registers but the answer carries 2 data bytes, so it is rejected
    // rather than waited on.
    ASSERT_TRUE(x.Send(*p.client, BuildRequest(9, 1, 3, 1, 4, {}), 9, 3, 4, 1000));
    Frame shortAnswer{9, 0, 0, 0, 0, 5, 1, 3, 2, 0, 1};
    p.server->Write(shortAnswer.data(), shortAnswer.size());
    TExchange::Status st;
    ASSERT_TRUE(vk::test::WaitUntil([&] { st = x.Poll(*p.client, 5); return st != TExchange::NoBytes; }));
    EXPECT_EQ(st, TExchange::Rejected);

    // A silent device: each poll waits at most its slice, the request at most its time-out.
    ASSERT_TRUE(x.Send(*p.client, BuildRequest(10, 1, 3, 1, 1, {}), 10, 3, 1, 150));
    // The exchange took a new request after the previous one ended as Rejected. Polls of 20 ms
    // repeat while the status is NoBytes, for at most 1000 polls.
    int64_t t0 = NetNowMs();
    int polls = 0, longest = 0;
    do {
        int64_t a = NetNowMs();
        st = x.Poll(*p.client, 20);
        longest = std::max<int>(longest, int(NetNowMs() - a));
        ++polls;
    } while (st == TExchange::NoBytes && polls < 1000);
    EXPECT_EQ(st, TExchange::TimedOut);
    // Each poll waits at most its 20 ms (with room for a busy machine); the
    // whole exchange ends with its 150 ms time-out, not later.
    EXPECT_LE(longest, 200);
    // The exchange ends no earlier than about its 150 ms time-out and not long after it.
    EXPECT_GE(NetNowMs() - t0, 140);
    EXPECT_LE(NetNowMs() - t0, 1000);
}

// Against a real server: every function, and an address it does not have.
TEST(ModbusTCPExchange, TalksToPymodbusServer)
{
    vk::test::PythonPeer server;
    ASSERT_TRUE(server.Start(VK_TEST_SOURCE_DIR "/support/modbus_tcp_server.py")) << server.Error();
    TPureClients clients;
    TPureClient* c = clients.GetClient(server.Port(), "127.0.0.1");
    ASSERT_TRUE(c->Connection->Connect(3000));

    // Each call makes a fresh exchange and transaction id, then polls in 20 ms slices until the
    // status is neither NoBytes nor Partial. A Rejected or TimedOut end fails the expectation but
    // still returns the parsed answer.
    auto run = [&](uint8_t fn, int32_t start, int n, std::vector<Extended> v) {
        TExchange x;
        uint16_t tid = NextTransactionId();
        EXPECT_TRUE(x.Send(*c, BuildRequest(tid, 1, fn, start, n, v), tid, fn, n, 2000));
        TExchange::Status st;
        do
            st = x.Poll(*c, 20);
        while (st == TExchange::NoBytes || st == TExchange::Partial);
        EXPECT_EQ(st, TExchange::Answered) << int(fn);
        return x.Answer();
    };

    EXPECT_EQ(run(3, 2, 3, {}).data, (std::vector<uint16_t>{10, 65535, 1234}));
    // The write of 4321 to register 2 is checked by reading register 2 back in the next call.
    EXPECT_EQ(run(6, 2, 1, {4321}).kind, TAnswer::Good);
    EXPECT_EQ(run(3, 2, 1, {}).data, std::vector<uint16_t>{4321});
    // The values 1, 70000 and -3 are clamped to 1, 65535 and 0 before sending, as the read-back
    // shows.
    EXPECT_EQ(run(16, 10, 3, {1, 70000, -3}).kind, TAnswer::Good);
    EXPECT_EQ(run(3, 10, 3, {}).data, (std::vector<uint16_t>{1, 65535, 0}));
    EXPECT_EQ(run(4, 2, 3, {}).data, (std::vector<uint16_t>{7, 8, 9}));
    EXPECT_EQ(run(1, 1, 3, {}).data, (std::vector<uint16_t>{1, 0, 1}));
    EXPECT_EQ(run(2, 1, 5, {}).data, (std::vector<uint16_t>{0, 1, 0, 1, 1}));
    // Coil 2 reads 0 above. After the write of 5 it reads 1, as the later read of coils 1 and 2
    // shows.
    EXPECT_EQ(run(5, 2, 1, {5}).kind, TAnswer::Good);
    // The coils at 20 to 29 written with 5 at positions 0, 2 and 9 read back as 1 in just those
    // places.
    EXPECT_EQ(run(15, 20, 10, {5, 0, 5, 0, 0, 0, 0, 0, 0, 5}).kind, TAnswer::Good);
    EXPECT_EQ(run(1, 1, 2, {}).data, (std::vector<uint16_t>{1, 1}));
    EXPECT_EQ(run(1, 20, 10, {}).data, (std::vector<uint16_t>{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}));

    // Address 200 lies outside the server's table, so the server answers with exception code 2
    // instead of data.
    TAnswer bad = run(3, 200, 2, {});
    EXPECT_EQ(bad.kind, TAnswer::Exception);
    EXPECT_EQ(bad.exceptionCode, 2);
}
