// The SNMP version 1 messages and the client cycle of the Teracom interfaces,
// against a socket the test answers by hand or leaves silent.
#include "SnmpPeers.h"
#include "comm/io_Teracom_CW100.h"
#include "platform/Clock.h"
#include "support/HexText.h"
#include "support/NetPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

// Steps until the outstanding exchange ends (the fake clock stands still,
// so no time-out ends it).
bool SnmpClientFinish(TSNMPC& c)
{
    return WaitUntil([&] {
        c.MachEsJetzt();
        return !c.Awaiting();
    });
}

template <class T> void Aim(T& itf, uint16_t port)
{
    itf.Host = "127.0.0.1";
    itf.SnmpPort = port;
    itf.ReadCommunity = "rd";
    itf.WriteCommunity = "wr";
}

} // namespace

TEST(SnmpMessage, EncodesGetAndSetByteForByte)
{
    const struct {
        snmp::TMessage m;
        std::string wire;
    } cases[] = {
        {{"public", snmp::kGetRequest, 0x1234, 0, 0, {{"1.3.6.1.4.1.38783.3.1.1.0", "", snmp::kNull}}},
         Bytes({0x30, 0x2B, 0x02, 0x01, 0x00, 0x04, 0x06, 0x70, 0x75, 0x62, 0x6C, 0x69, 0x63, 0xA0, 0x1E, 0x02,
                0x02, 0x12, 0x34, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x12, 0x30, 0x10, 0x06, 0x0C, 0x2B,
                0x06, 0x01, 0x04, 0x01, 0x82, 0xAE, 0x7F, 0x03, 0x01, 0x01, 0x00, 0x05, 0x00})},
        {{"private", snmp::kSetRequest, 0x1234, 0, 0, {{"1.3.6.1.4.1.38783.3.1.3.0", "1", snmp::kInteger}}},
         Bytes({0x30, 0x2D, 0x02, 0x01, 0x00, 0x04, 0x07, 0x70, 0x72, 0x69, 0x76, 0x61, 0x74, 0x65, 0xA3, 0x1F,
                0x02, 0x02, 0x12, 0x34, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x13, 0x30, 0x11, 0x06, 0x0C,
                0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0xAE, 0x7F, 0x03, 0x01, 0x03, 0x00, 0x02, 0x01, 0x01})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snmp::Encode(c.m), c.wire) << c.m.Community;
        snmp::TMessage back;
        ASSERT_TRUE(snmp::Decode(c.wire, back));
        EXPECT_EQ(back.PduType, c.m.PduType);
        EXPECT_EQ(back.RequestId, 0x1234);
        EXPECT_EQ(back.Community, c.m.Community);
        ASSERT_EQ(back.Bindings.size(), 1u);
        EXPECT_EQ(back.Bindings[0].Oid, c.m.Bindings[0].Oid);
        EXPECT_EQ(back.Bindings[0].Value, c.m.Bindings[0].Value);
    }
    // What cannot be encoded gives nothing rather than a wrong message.
    for (const char* oid : {"", "1", "1.3..6", "1.3.x", "1.3.6."})
        EXPECT_TRUE(snmp::Encode({"c", snmp::kGetRequest, 1, 0, 0, {{oid, "", snmp::kNull}}}).empty()) << oid;
    EXPECT_TRUE(snmp::Encode({"c", snmp::kSetRequest, 1, 0, 0, {{"1.3.6", "ten", snmp::kInteger}}}).empty());
}

TEST(SnmpMessage, DecodesResponseValuesAndRejectsDamagedBytes)
{
    const snmp::TMessage reply{"rd", snmp::kGetResponse, 65535, 0, 0,
                               {{"1.3.6.1.4.1.38783.3.9.0", "-235", snmp::kInteger},
                                {"1.3.6.1.4.1.38783.3.1.0", "Relay on", snmp::kOctetString},
                                {"1.3.6.1.2.1.1.3.0", "4000000000", snmp::kTimeTicks}}};
    const std::string wire = snmp::Encode(reply);
    ASSERT_FALSE(wire.empty());
    snmp::TMessage back;
    ASSERT_TRUE(snmp::Decode(wire, back));
    EXPECT_EQ(back.RequestId, 65535);
    ASSERT_EQ(back.Bindings.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Bindings[i].Oid, reply.Bindings[i].Oid);
        EXPECT_EQ(back.Bindings[i].Value, reply.Bindings[i].Value);
        EXPECT_EQ(back.Bindings[i].Type, reply.Bindings[i].Type);
    }
    // Every cut-off message, another version and noise are no message.
    for (size_t n = 0; n < wire.size(); ++n)
        EXPECT_FALSE(snmp::Decode(wire.substr(0, n), back)) << n << " bytes";
    std::string v2 = wire;
    v2[4] = 1;
    EXPECT_FALSE(snmp::Decode(v2, back));
    EXPECT_FALSE(snmp::Decode("\x30\x84\xff\xff\xff\xff", back));
    EXPECT_FALSE(snmp::Decode(std::string(40, '\x30'), back));
}

// Only the answer that fits the request fills the pins; every other answer
// ends the exchange as a missing reply at once.
TEST(SnmpClient, OnlyAFittingReplyFillsThePins)
{
    FakeClock clock;
    ScopedClock use(clock);
    // A datagram that answers no outstanding request (another id, no
    // response) is dropped: the fitting reply after it still counts.
    enum TOutcome { Fits, NoReply, Dropped };
    const struct {
        const char* what;
        std::function<void(snmp::TMessage&)> spoil;
        TOutcome outcome;
    } cases[] = {
        {"fitting", [](snmp::TMessage&) {}, Fits},
        {"wrong request id", [](snmp::TMessage& r) { r.RequestId ^= 1; }, Dropped},
        {"wrong OID", [](snmp::TMessage& r) { r.Bindings[4].Oid = "1.3.6.1.4.1.38783.3.99.0"; }, NoReply},
        {"missing binding", [](snmp::TMessage& r) { r.Bindings.pop_back(); }, NoReply},
        {"error status 2", [](snmp::TMessage& r) { r.ErrorStatus = 2; r.ErrorIndex = 1; }, NoReply},
        {"not a response", [](snmp::TMessage& r) { r.PduType = snmp::kGetRequest; }, Dropped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSnmpScriptedPeer peer;
        TCW121 itf;
        Aim(itf, peer.Port());
        itf.SimStart();
        itf.MachEsJetzt();
        snmp::TMessage request;
        ASSERT_TRUE(peer.Take(request));
        EXPECT_EQ(request.Community, "rd");
        ASSERT_EQ(request.Bindings.size(), 10u);
        EXPECT_EQ(request.Bindings[6].Oid, "1.3.6.1.4.1.38783.3.9.0") << "Temp1";
        const snmp::TMessage fitting =
            TSnmpScriptedPeer::ResponseTo(request, {"1", "0", "1", "0", "120", "0", "235", "-5", "455", "0"});
        snmp::TMessage reply = fitting;
        c.spoil(reply);
        peer.Answer(snmp::Encode(reply));
        if (c.outcome == Dropped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            itf.MachEsJetzt();
            EXPECT_TRUE(itf.Awaiting()) << "the wait goes on";
            peer.Answer(snmp::Encode(fitting));
        }
        ASSERT_TRUE(SnmpClientFinish(itf));
        TIOPort& read = itf.ReadPort();
        if (c.outcome != NoReply) {
            EXPECT_TRUE(read.Pins[0]->IsHigh());
            EXPECT_FALSE(read.Pins[1]->IsHigh());
            EXPECT_DOUBLE_EQ(double(read.Pins[6]->GetValue()), 23.5);
            EXPECT_EQ(read.Pins[6]->Text, "235");
            EXPECT_DOUBLE_EQ(double(read.Pins[7]->GetValue()), -0.5);
            EXPECT_EQ(itf.EnterpiseID(), "1.3.6.1.4.1.38783.");
        } else {
            for (auto& pin : read.Pins) {
                EXPECT_EQ(pin->Text, "no reply") << pin->Name;
                EXPECT_EQ(pin->GetValue(), 0) << pin->Name;
            }
            EXPECT_EQ(itf.EnterpiseID(), "1.3.6.1.4.1.17095.");
            EXPECT_EQ(itf.ReadOIDs[6], "1.3.6.1.4.1.17095.3.9.0");
        }
        EXPECT_FALSE(itf.BusyPin().IsHigh()) << "the TCW121 clears BSY either way";
        itf.SimStop();
    }
}

// A peer that never answers: the step never waits for it, the read pins show
// "no reply" when the time-out has passed, and the interface asks again at
// once under the other prefix.
TEST(SnmpClient, SilentPeerGivesNoReplyAfterTheTimeOut)
{
    FakeClock clock;
    ScopedClock use(clock);
    TSnmpScriptedPeer peer;
    TCW100 tcw120;
    TCW180 tcw180;
    for (TTeracomDevice* itf : {static_cast<TTeracomDevice*>(&tcw120), static_cast<TTeracomDevice*>(&tcw180)}) {
        SCOPED_TRACE(itf->Model().Name);
        itf->Host = "127.0.0.1";
        itf->SnmpPort = peer.Port();
        itf->ReadPort().Pins[0]->Text = "before";
        itf->SimStart();
        const char* prefixes[] = {"1.3.6.1.4.1.38783.", "1.3.6.1.4.1.17095.", "1.3.6.1.4.1.38783."};
        for (int round = 0; round < 3; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            itf->MachEsJetzt();
            EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
            ASSERT_TRUE(itf->Awaiting());
            snmp::TMessage request;
            ASSERT_TRUE(peer.Take(request));
            EXPECT_EQ(request.Bindings[0].Oid.rfind(prefixes[round], 0), 0u) << request.Bindings[0].Oid;
            EXPECT_TRUE(itf->BusyPin().IsHigh());
            clock.AdvanceMs(TSNMPC::kReplyTimeoutMs - 1);
            itf->MachEsJetzt();
            EXPECT_TRUE(itf->Awaiting()) << "still within the time-out";
            if (round == 0)
                EXPECT_EQ(itf->ReadPort().Pins[0]->Text, "before");
            clock.AdvanceMs(1);
            const auto t1 = std::chrono::steady_clock::now();
            itf->MachEsJetzt();
            EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(200));
            EXPECT_FALSE(itf->Awaiting());
            for (auto& pin : itf->ReadPort().Pins)
                EXPECT_EQ(pin->Text, "no reply");
            EXPECT_EQ(itf->BusyPin().IsHigh(), itf->Model().BusyStaysOnNoReply);
        }
        // A run stopped while waiting: the next run asks afresh in its first step.
        itf->MachEsJetzt();
        snmp::TMessage request;
        ASSERT_TRUE(peer.Take(request));
        itf->SimStop();
        itf->SimStart();
        itf->MachEsJetzt();
        EXPECT_TRUE(itf->Awaiting());
        EXPECT_TRUE(peer.Take(request, 500));
        itf->SimStop();
    }
}

// Delay 10 polls every 1000 ms from the previous request; delay 0 polls in
// every step without an outstanding request.
TEST(SnmpClient, PollsAfterTheRequestDelay)
{
    FakeClock clock;
    ScopedClock use(clock);
    TSnmpScriptedPeer peer;
    TCW110 itf;
    Aim(itf, peer.Port());
    auto answer = [&] {
        snmp::TMessage request;
        if (!peer.Take(request, 500))
            return false;
        peer.Answer(snmp::Encode(TSnmpScriptedPeer::ResponseTo(request, {"1", "1", "17", "22"})));
        return SnmpClientFinish(itf);
    };
    itf.SimStart();
    itf.MachEsJetzt();
    ASSERT_TRUE(itf.Awaiting()) << "the first request goes out in the first step";
    ASSERT_TRUE(answer());
    EXPECT_DOUBLE_EQ(double(itf.ReadPort().Pins[3]->GetValue()), 22.0);
    clock.AdvanceMs(999);
    itf.MachEsJetzt();
    EXPECT_FALSE(itf.Awaiting());
    clock.AdvanceMs(1);
    itf.MachEsJetzt();
    EXPECT_TRUE(itf.Awaiting());
    ASSERT_TRUE(answer());
    itf.RequestDelay = 0;
    for (int i = 0; i < 3; ++i) {
        itf.MachEsJetzt();
        EXPECT_TRUE(itf.Awaiting()) << i;
        ASSERT_TRUE(answer());
    }
    itf.SimStop();
}

// A scripted agent answers one request late (after the client gave up on
// it, while the next request waits) and sends one reply twice: those
// datagrams answer no outstanding request and are dropped, and every later
// request gets its own reply.
TEST(SnmpClient, LateAndRepeatedRepliesAreDropped)
{
    FakeClock clock;
    ScopedClock use(clock);
    TSnmpScriptedPeer peer;
    TCW110 itf;
    Aim(itf, peer.Port());
    itf.RequestDelay = 0;
    const std::vector<std::string> stale = {"0", "0", "5", "11"}, fresh = {"1", "1", "17", "22"};
    itf.SimStart();

    // Request 1 gets no answer in time.
    itf.MachEsJetzt();
    snmp::TMessage first;
    ASSERT_TRUE(peer.Take(first));
    clock.AdvanceMs(TSNMPC::kReplyTimeoutMs);
    itf.MachEsJetzt();
    ASSERT_FALSE(itf.Awaiting());
    EXPECT_EQ(itf.ReadPort().Pins[3]->Text, "no reply");

    // Request 2 goes out; the late answer to request 1 comes first.
    clock.AdvanceMs(1);
    itf.MachEsJetzt();
    snmp::TMessage second;
    ASSERT_TRUE(peer.Take(second));
    ASSERT_NE(second.RequestId, first.RequestId);
    peer.Answer(snmp::Encode(TSnmpScriptedPeer::ResponseTo(first, stale)));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    itf.MachEsJetzt();
    EXPECT_TRUE(itf.Awaiting()) << "the late reply answers nothing outstanding";
    const std::string reply2 = snmp::Encode(TSnmpScriptedPeer::ResponseTo(second, fresh));
    peer.Answer(reply2);
    ASSERT_TRUE(SnmpClientFinish(itf));
    EXPECT_DOUBLE_EQ(double(itf.ReadPort().Pins[3]->GetValue()), 22.0);
    EXPECT_EQ(itf.ReadPort().Pins[3]->Text, "22");

    // The reply to request 2 once more, then requests answered on time.
    peer.Answer(reply2);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        clock.AdvanceMs(1);
        itf.MachEsJetzt();
        ASSERT_TRUE(itf.Awaiting());
        snmp::TMessage request;
        ASSERT_TRUE(peer.Take(request));
        const std::vector<std::string> values = {"1", "0", std::to_string(30 + round), std::to_string(40 + round)};
        peer.Answer(snmp::Encode(TSnmpScriptedPeer::ResponseTo(request, values)));
        ASSERT_TRUE(SnmpClientFinish(itf));
        EXPECT_DOUBLE_EQ(double(itf.ReadPort().Pins[3]->GetValue()), 40.0 + round);
        EXPECT_NE(itf.ReadPort().Pins[3]->Text, "no reply");
    }
    itf.SimStop();
}
