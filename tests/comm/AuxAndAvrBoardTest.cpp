// Two text-speaking boards: the family module's auxiliary lines over UDP
// (against a scripted module on 127.0.0.1) and the Ethernet I/O board over
// TCP (against a scripted board).
#include "DorvanSim.h"
#include "comm/IO_SORVEK_AUX_NET.h"
#include "comm/NetLinks.h"
#include "comm/UdpClient.h"
#include "comm/io_Pollin_AVR_NET_IO.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "support/NetPeers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vk;
using vk::test::DorvanSim;
using vk::test::WaitUntil;

TEST(AuxNet, AnswerMasks)
{
    struct Case {
        const char* answer;
        bool ok;
        uint16_t mask;
    } cases[] = {
        {"3F05", true, 0x003F | 0x0001 << 6 | 1 << 12}, // C0..C5, D2, LED
        {"0001", true, 1 << 12},
        {"00FC", true, 0x3F << 6},
        {"ffff", true, 0x1FFF},
        {"3F0", false, 0},
        {"3F051", false, 0},
        {"3G05", false, 0}, // not a number: no answer, not lines at 0
    };
    for (const Case& c : cases) {
        uint16_t m = 0;
        EXPECT_EQ(AuxMaskOfAnswer(c.answer, std::string(c.answer).size(), m), c.ok) << c.answer;
        if (c.ok)
            EXPECT_EQ(m, c.mask) << c.answer;
    }
    TSORVEK_AUX_NET aux;
    EXPECT_EQ(aux.Ports[0]->PinCount(), 13);
    EXPECT_EQ(aux.Ports[1]->PinCount(), 7);
    EXPECT_EQ(aux.OutputPinCount, 7) << "the write pins come first";
    EXPECT_EQ(aux.InputPinName(12), "LED");
}

namespace {

struct AuxFixture : ::testing::Test {
    AuxFixture() : use(clock)
    {
        sim.TextHandler = [this](const std::string& d) {
            datagrams.push_back(d);
            return d == "GETAUX" ? reply : std::string();
        };
        aux.Address = "127.0.0.1";
        aux.UdpPort = sim.Port();
        aux.Client().ReceiveTimeout = 300;
        aux.SimStart();
        clock.AdvanceMs(TBreno18Settle::kSettleMs);
    }
    std::vector<std::string> Datagrams()
    {
        return sim.WithModel([this](auto&) { return datagrams; });
    }
    void Exchange()
    {
        clock.AdvanceMs(aux.RequestDelay + aux.ExtraPause());
        aux.MachEsJetzt();
        ASSERT_TRUE(aux.Awaiting());
        // The steps look for the answer until it came (the clock stands still).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (aux.Awaiting() && std::chrono::steady_clock::now() < end) {
            aux.MachEsJetzt();
            if (aux.Awaiting())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(aux.Awaiting());
    }
    TPin& Write(int i) { return *aux.Ports[1]->Pins[size_t(i)]; }
    FakeClock clock;
    ScopedClock use;
    // What the module's thread writes outlives the module.
    std::string reply = "3F05";
    std::vector<std::string> datagrams;
    DorvanSim sim;
    TSORVEK_AUX_NET aux;
};

} // namespace

TEST_F(AuxFixture, WritesChangedLinesOnlyWhenAllowed)
{
    Write(2).SetValue(5); // D4
    Exchange();
    EXPECT_EQ(Datagrams(), std::vector<std::string>{"GETAUX"}) << "writing is prohibited by default";
    EXPECT_EQ(aux.Ports[0]->GetBits16(), 0x003F | 0x0001 << 6 | 1 << 12);

    aux.ProhibitWrite = false;
    Write(6).SetValue(0); // LED stays low: no change
    Exchange();
    Write(6).SetValue(5);
    Exchange();
    Write(6).SetValue(0);
    Exchange();
    EXPECT_EQ(Datagrams(), (std::vector<std::string>{"GETAUX", "AUXD4ON", "GETAUX", "LEDON", "GETAUX", "LEDOFF",
                                                     "GETAUX"}))
        << "a change made while writing was prohibited goes out once it is allowed";
    aux.SimStop();
}

TEST_F(AuxFixture, WrongOrForgedAnswersPause)
{
    sim.SpoofFromOtherPort = true;
    Exchange();
    EXPECT_EQ(aux.ExtraPause(), 0) << "the forged datagram from another port is dropped";
    EXPECT_EQ(aux.Ports[0]->GetBits16(), 0x003F | 0x0001 << 6 | 1 << 12);
    sim.SpoofFromOtherPort = false;
    for (const char* bad : {"3F051", "XY05"}) {
        sim.WithModel([&](auto&) { return reply = bad; });
        Exchange();
        EXPECT_EQ(aux.ExtraPause(), TSORVEK_AUX_NET::kFailurePauseMs) << bad;
        EXPECT_EQ(aux.Ports[0]->GetBits16(), 0x003F | 0x0001 << 6 | 1 << 12) << "pins keep their values";
    }

    // A silent module: the steps go on without waiting for it until the
    // receive time-out has passed on the program clock.
    sim.WithModel([&](auto&) { return reply = "0001"; });
    sim.Silent = true;
    clock.AdvanceMs(aux.RequestDelay + aux.ExtraPause());
    aux.MachEsJetzt();
    ASSERT_TRUE(aux.Awaiting());
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        aux.MachEsJetzt();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    EXPECT_TRUE(aux.Awaiting());
    clock.AdvanceMs(aux.Client().ReceiveTimeout);
    aux.MachEsJetzt();
    EXPECT_FALSE(aux.Awaiting());
    EXPECT_EQ(aux.ExtraPause(), TSORVEK_AUX_NET::kFailurePauseMs);
    aux.SimStop();
}

namespace {

std::vector<std::string> Lines(const std::string& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// Steps the board until the pass of its current port is over: each step
// sends a request or takes an answer that has come.
void AvrPass(TNetAVRTCP& b)
{
    const int port = b.NextPort();
    EXPECT_TRUE(WaitUntil([&] {
        b.MachEsJetzt();
        return b.NextPort() != port;
    })) << "the pass over port " << port << " ended";
}

} // namespace

TEST(AvrNetIo, ServesOnePortAStepAgainstTheBoard)
{
    vk::test::TempDir dir;
    const std::string log = dir.file("requests.log");
    vk::test::PythonPeer board;
    ASSERT_TRUE(board.Start(VK_TEST_SOURCE_DIR "/support/avr_net_io_server.py", {QString::fromStdString(log)}))
        << board.Error();
    TNetLinks links;
    TNetAVRTCP b;
    EXPECT_EQ(b.TcpPort, 50290);
    EXPECT_EQ(b.BiboName(), "Pollin\rAVR-NET-IO");
    b.Host = "127.0.0.1";
    b.TcpPort = board.Port();
    b.SimStart();
    ASSERT_TRUE(WaitUntil([&] { return b.Client() && b.Client()->Connected(); }));
    TIOPort& out = *b.Ports[1];
    out.Pins[0]->SetValue(5);
    for (int i = 0; i < 3; ++i)
        AvrPass(b);
    // Analog: the first conversion dropped; Vref 5000.
    EXPECT_DOUBLE_EQ(double(b.Ports[0]->Pins[0]->Value), 5.0);
    EXPECT_NEAR(double(b.Ports[0]->Pins[1]->Value), 2.502, 1e-3);
    EXPECT_EQ(b.Ports[0]->Pins[3]->Value, 0) << "an answer that is no number leaves the pin";
    EXPECT_EQ(b.Ports[2]->GetBits16(), 0x5);
    out.Pins[0]->SetValue(0);
    AvrPass(b); // analog
    AvrPass(b); // outputs
    EXPECT_EQ(Lines(log), (std::vector<std::string>{
                              "GETADC 1", "GETADC 1", "GETADC 2", "GETADC 3", "GETADC 4",
                              // Every output goes out once in a run, low ones too.
                              "SETPORT 1.1", "SETPORT 2.0", "SETPORT 3.0", "SETPORT 4.0", "SETPORT 5.0",
                              "SETPORT 6.0", "SETPORT 7.0", "SETPORT 8.0",
                              "GETPORT 1", "GETPORT 2", "GETPORT 3", "GETPORT 4",
                              "GETADC 1", "GETADC 1", "GETADC 2", "GETADC 3", "GETADC 4",
                              "SETPORT 1.0"}));
    b.SimStop();
}

TEST(AvrNetIo, RequestDelaySpreadsThePorts)
{
    vk::test::TempDir dir;
    const std::string log = dir.file("requests.log");
    vk::test::PythonPeer board;
    ASSERT_TRUE(board.Start(VK_TEST_SOURCE_DIR "/support/avr_net_io_server.py", {QString::fromStdString(log)}))
        << board.Error();
    TNetLinks links;
    FakeClock clock;
    ScopedClock use(clock);
    TNetAVRTCP b;
    b.Host = "127.0.0.1";
    b.TcpPort = board.Port();
    b.RequestDelay = 300;
    b.SimStart();
    ASSERT_TRUE(WaitUntil([&] { return b.Client() && b.Client()->Connected(); }));
    clock.AdvanceMs(100);
    AvrPass(b);
    EXPECT_EQ(b.NextPort(), 1);
    clock.AdvanceMs(99);
    b.MachEsJetzt();
    EXPECT_FALSE(b.Awaiting()) << "a port at most every 100 ms";
    EXPECT_EQ(b.NextPort(), 1);
    clock.AdvanceMs(1);
    AvrPass(b);
    EXPECT_EQ(b.NextPort(), 2);
    b.SimStop();
}

// A board that takes the requests and never answers: no step waits for it.
// Each request waits for its answer on the program clock, up to the read
// time-out, and the pass goes on with an empty answer; the pins keep their
// values.
TEST(AvrNetIo, ASilentBoardHoldsNoStep)
{
    vk::test::SilentTcpPeer board;
    TNetLinks links;
    FakeClock clock;
    ScopedClock use(clock);
    TNetAVRTCP b;
    b.Host = "127.0.0.1";
    b.TcpPort = board.Port();
    b.SimStart();
    ASSERT_TRUE(WaitUntil([&] { return b.Client() && b.Client()->Connected(); }));
    b.Ports[0]->Pins[1]->SetValue(1.5);
    for (int item = 0; item < 5; ++item) {
        const auto t = std::chrono::steady_clock::now();
        for (int k = 0; k < 20; ++k)
            b.MachEsJetzt();
        EXPECT_LT(std::chrono::steady_clock::now() - t, std::chrono::milliseconds(500))
            << "twenty steps while the board is silent";
        EXPECT_TRUE(b.Awaiting());
        EXPECT_EQ(b.NextPort(), 0);
        ASSERT_TRUE(board.WaitReceived(size_t(item + 1) * 8)) << "request " << item << " went out";
        clock.AdvanceMs(b.ReadTimeout);
    }
    b.MachEsJetzt(); // the last answer is given up; the pass ends
    EXPECT_EQ(b.NextPort(), 1);
    EXPECT_EQ(board.Received(), "GETADC 1GETADC 1GETADC 2GETADC 3GETADC 4");
    EXPECT_DOUBLE_EQ(double(b.Ports[0]->Pins[1]->Value), 1.5);
    b.SimStop();
}

namespace {

// A board scripted in the test on the silent peer: it answers each request
// that came as the board does (inputs 1, 0, 1, 0; converters 1023, 512,
// 100, 300), except the one the test holds back once.
struct AvrScriptedBoard {
    vk::test::SilentTcpPeer peer;
    std::vector<std::string> requests;
    std::string holdBack;
    bool saidAll = true;

    static std::string AnswerTo(const std::string& request)
    {
        static const char* const inputs[] = {"1", "0", "1", "0"};
        static const char* const adc[] = {"1023", "512", "100", "300"};
        const size_t n = size_t(request.back() - '1');
        if (request.rfind("SETPORT ", 0) == 0)
            return "ACK";
        if (request.rfind("GETPORT ", 0) == 0 && n < 4)
            return inputs[n];
        if (request.rfind("GETADC ", 0) == 0 && n < 4)
            return adc[n];
        return "ERR";
    }
    // Answers the requests that came since the last call. The driver sends
    // a request without an end of line, the next only after the answer.
    void AnswerNew()
    {
        const std::string got = peer.Received();
        while (got.size() - seen_ >= 8) {
            const size_t n = got.compare(seen_, 8, "SETPORT ") == 0   ? 11
                             : got.compare(seen_, 8, "GETPORT ") == 0 ? 9
                                                                      : 8;
            if (got.size() - seen_ < n)
                return;
            requests.push_back(got.substr(seen_, n));
            seen_ += n;
            if (requests.back() == holdBack)
                holdBack.clear();
            else
                saidAll = peer.Say(AnswerTo(requests.back()) + "\r\n") && saidAll;
        }
    }

private:
    size_t seen_ = 0;
};

} // namespace

// An answer that comes after the step gave it up is taken for no later
// request. The board answers the last request of the inputs' pass only after
// its read time-out passed on the program clock, before the next pass
// begins; that pass's pins hold the board's own values.
TEST(AvrNetIo, AnAnswerThatComesAfterTheTimeOutIsNotTakenForTheNextRequest)
{
    AvrScriptedBoard board;
    TNetLinks links;
    FakeClock clock;
    ScopedClock use(clock);
    TNetAVRTCP b;
    b.Host = "127.0.0.1";
    b.TcpPort = board.peer.Port();
    b.SimStart();
    ASSERT_TRUE(WaitUntil([&] { return b.Client() && b.Client()->Connected(); }));
    // Steps on the standing clock, the board answering, until done() holds.
    const auto serve = [&](const std::function<bool()>& done) {
        return WaitUntil([&] {
            b.MachEsJetzt();
            board.AnswerNew();
            return done();
        });
    };
    board.holdBack = "GETPORT 4";
    ASSERT_TRUE(serve([&] { return !board.requests.empty() && board.requests.back() == "GETPORT 4"; }));
    for (int i = 0; i < 20; ++i)
        b.MachEsJetzt();
    EXPECT_TRUE(b.Awaiting());
    EXPECT_EQ(b.NextPort(), 2);
    clock.AdvanceMs(b.ReadTimeout);
    b.MachEsJetzt();
    EXPECT_FALSE(b.Awaiting()) << "the answer is given up";
    EXPECT_EQ(b.NextPort(), 0) << "and the inputs' pass ended";
    ASSERT_TRUE(board.peer.Say("0\r\n"));
    ASSERT_TRUE(board.peer.WaitAcknowledged()) << "the late answer is there before the next request";

    ASSERT_TRUE(serve([&] { return b.NextPort() == 1; })) << "the analog pass";
    TIOPort& analog = *b.Ports[0];
    EXPECT_DOUBLE_EQ(double(analog.Pins[0]->Value), 5.0);
    EXPECT_NEAR(double(analog.Pins[1]->Value), 512 * 5.0 / 1023, 1e-9);
    EXPECT_NEAR(double(analog.Pins[2]->Value), 100 * 5.0 / 1023, 1e-9);
    EXPECT_NEAR(double(analog.Pins[3]->Value), 300 * 5.0 / 1023, 1e-9);
    ASSERT_TRUE(serve([&] { return b.NextPort() == 0; })) << "the outputs' and the inputs' passes";
    EXPECT_EQ(b.Ports[2]->GetBits16(), 0x5);
    EXPECT_TRUE(board.saidAll);
    EXPECT_EQ(board.requests, (std::vector<std::string>{
                                  "GETADC 1", "GETADC 1", "GETADC 2", "GETADC 3", "GETADC 4",
                                  "SETPORT 1.0", "SETPORT 2.0", "SETPORT 3.0", "SETPORT 4.0", "SETPORT 5.0",
                                  "SETPORT 6.0", "SETPORT 7.0", "SETPORT 8.0",
                                  "GETPORT 1", "GETPORT 2", "GETPORT 3", "GETPORT 4",
                                  "GETADC 1", "GETADC 1", "GETADC 2", "GETADC 3", "GETADC 4",
                                  "GETPORT 1", "GETPORT 2", "GETPORT 3", "GETPORT 4"}));
    b.SimStop();
}

namespace {

// Names under ".lookup.test" resolve to 127.0.0.1 after the test lets their
// lookup go, or are not found while missing is set; the thread that looked
// one up is kept. Every other name goes to the C library.
struct AuxLookupGate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    bool missing = false;
    int lookups = 0;
    std::thread::id lastThread;
};
AuxLookupGate& AuxLookups()
{
    static AuxLookupGate g;
    return g;
}

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res)
{
    static auto next = reinterpret_cast<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>(
        dlsym(RTLD_NEXT, "getaddrinfo"));
    const std::string name = node ? node : "";
    const std::string suffix = ".lookup.test";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        AuxLookupGate& g = AuxLookups();
        std::unique_lock<std::mutex> l(g.m);
        ++g.lookups;
        g.lastThread = std::this_thread::get_id();
        g.cv.wait_for(l, std::chrono::seconds(10), [&] { return g.open; });
        const bool missing = g.missing;
        l.unlock();
        return missing ? EAI_NONAME : next("127.0.0.1", service, hints, res);
    }
    return next(node, service, hints, res);
}

namespace {

// A module that answers "0001" to every request, on the program clock.
struct AuxNamedModule : ::testing::Test {
    AuxNamedModule() : use(clock)
    {
        sim.TextHandler = [this](const std::string& d) {
            datagrams.push_back(d);
            return d == "GETAUX" ? std::string("0001") : std::string();
        };
    }
    FakeClock clock;
    ScopedClock use;
    // What the module's thread writes outlives the module.
    std::vector<std::string> datagrams;
    DorvanSim sim;
    AuxLookupGate& gate = AuxLookups();
};

} // namespace

// A module named by a host name: the name is looked up once, off the
// stepping thread, while the steps go on; the module is asked once the
// address is known, without a failure pause for the lookup.
TEST_F(AuxNamedModule, AHostNameIsLookedUpOnceOffTheStep)
{
    {
        std::lock_guard<std::mutex> l(gate.m);
        gate.open = false;
        gate.missing = false;
        gate.lookups = 0;
    }
    TSORVEK_AUX_NET aux;
    aux.Address = "module.lookup.test";
    aux.UdpPort = sim.Port();
    aux.SimStart();
    clock.AdvanceMs(TBreno18Settle::kSettleMs + aux.RequestDelay);
    for (int i = 0; i < 20; ++i)
        aux.MachEsJetzt();
    EXPECT_FALSE(aux.Awaiting()) << "no request before the address is known";
    EXPECT_EQ(aux.ExtraPause(), 0) << "a lookup under way is no failure";
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> l(gate.m);
        return gate.lookups > 0;
    }));
    {
        std::lock_guard<std::mutex> l(gate.m);
        EXPECT_EQ(gate.lookups, 1);
        EXPECT_NE(gate.lastThread, std::this_thread::get_id());
        gate.open = true;
    }
    gate.cv.notify_all();
    EXPECT_TRUE(WaitUntil([&] {
        aux.MachEsJetzt();
        return aux.Awaiting();
    })) << "the module is asked once the name is known";
    EXPECT_TRUE(WaitUntil([&] {
        aux.MachEsJetzt();
        return !aux.Awaiting();
    }));
    EXPECT_EQ(aux.Ports[0]->GetBits16(), 1 << 12);
    clock.AdvanceMs(aux.RequestDelay + 1);
    EXPECT_TRUE(WaitUntil([&] {
        aux.MachEsJetzt();
        return !aux.Awaiting() && sim.WithModel([&](auto&) { return datagrams.size(); }) >= 2;
    }));
    std::lock_guard<std::mutex> l(gate.m);
    EXPECT_EQ(gate.lookups, 1) << "the name is looked up once, not at each request";
    aux.SimStop();
}

// A name whose lookup found nothing is no lasting answer: it is looked up
// again after the retry time (not at every step) while the module pauses
// its requests, and in a next run, and the module is asked once the name
// resolves (its failure pause passed).
TEST_F(AuxNamedModule, ANameThatWasNotFoundIsLookedUpAgain)
{
    const auto setMissing = [&](bool missing) {
        std::lock_guard<std::mutex> l(gate.m);
        gate.open = true;
        gate.missing = missing;
        return gate.lookups;
    };
    const auto lookups = [&] {
        std::lock_guard<std::mutex> l(gate.m);
        return gate.lookups;
    };
    const auto asked = [&] { return sim.WithModel([&](auto&) { return datagrams.size(); }); };
    TSORVEK_AUX_NET aux;
    aux.UdpPort = sim.Port();
    aux.Client().ReceiveTimeout = 300;
    // Steps on the standing clock until the module was asked and its answer taken.
    const auto answered = [&] {
        return WaitUntil([&] {
                   aux.MachEsJetzt();
                   return aux.Awaiting();
               }) &&
               WaitUntil([&] {
                   aux.MachEsJetzt();
                   return !aux.Awaiting();
               });
    };

    for (const bool nextRun : {false, true}) {
        SCOPED_TRACE(nextRun ? "found in the next run" : "found in the same run");
        aux.Address = nextRun ? "later.lookup.test" : "gone.lookup.test";
        setMissing(true);
        const int before = lookups();
        aux.SimStart();
        clock.AdvanceMs(TBreno18Settle::kSettleMs + aux.RequestDelay + aux.ExtraPause());
        EXPECT_TRUE(WaitUntil([&] {
            aux.MachEsJetzt();
            return aux.ExtraPause() == TSORVEK_AUX_NET::kFailurePauseMs;
        })) << "a name that was not found pauses the requests";
        EXPECT_FALSE(aux.Awaiting());
        // Not at every step: a name server is not asked back to back, and a
        // step starts no thread.
        const int failed = lookups();
        EXPECT_EQ(failed, before + 1);
        for (int i = 0; i < 100; ++i) {
            aux.MachEsJetzt();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(lookups(), failed) << "looked up again before the retry time";
        clock.AdvanceMs(TUdpClient::kLookupRetryMs);
        EXPECT_TRUE(WaitUntil([&] {
            aux.MachEsJetzt();
            return lookups() > failed && !aux.Client().Looking();
        })) << "looked up again after the retry time";
        if (nextRun) {
            aux.SimStop();
            setMissing(false);
            aux.SimStart();
        } else {
            const int seen = setMissing(false);
            clock.AdvanceMs(TUdpClient::kLookupRetryMs);
            // Resolved while the pause holds the requests back.
            EXPECT_TRUE(WaitUntil([&] {
                aux.MachEsJetzt();
                return lookups() > seen && !aux.Client().Looking();
            })) << "looked up again once it is there";
            for (int i = 0; i < 20; ++i)
                aux.MachEsJetzt();
            EXPECT_FALSE(aux.Awaiting()) << "not before the failure pause passed";
        }
        EXPECT_EQ(asked(), 0u);
        clock.AdvanceMs(TBreno18Settle::kSettleMs + aux.RequestDelay + TSORVEK_AUX_NET::kFailurePauseMs);
        EXPECT_TRUE(answered()) << "the module is asked once the name resolves";
        EXPECT_EQ(aux.Ports[0]->GetBits16(), 1 << 12);
        EXPECT_EQ(aux.ExtraPause(), 0);
        aux.SimStop();
        sim.WithModel([&](auto&) {
            datagrams.clear();
            return 0;
        });
    }
    setMissing(false);
}
