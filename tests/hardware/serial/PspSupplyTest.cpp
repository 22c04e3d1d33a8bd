// The PSP power supply against a supply played on a pseudo-terminal: the
// cycle of queries and settings, the model's limits and scaling, the frames
// that leave the supply safe at the end of a run, and replies that lost or
// gained a byte on the line.
#include "hardware/serial/IO_PSVC.h"

#include "hardware/framework/HwTestEnv.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "support/HexText.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

using namespace vk;
using namespace vk::test;

namespace {

enum { UOut, UMax, IMax, PspOE, KeyLock };
enum { U, I, TP, Dev, Err };

// A supply: answers the four queries with its model and readings; a damage
// set by the test applies to the next voltage reply.
struct SupplyState {
    std::mutex m;
    uint8_t model = 1;
    uint16_t uRaw = 0, iRaw = 0;
    bool silent = false;
    enum { None, DropByte, AddByte } damage = None;
    bool damaged = false;
};

std::string Reply(uint8_t cmd, uint16_t v) { return {char(cmd), char(v >> 8), char(v & 0xFF)}; }

class PspLine : public ::testing::Test {
protected:
    static constexpr int kCom = 7;
    PspLine()
        : dev([this](std::string& pending) {
              std::string out;
              std::lock_guard<std::mutex> g(s.m);
              while (pending.size() >= 3) {
                  const auto cmd = uint8_t(pending[0]);
                  pending.erase(0, 3);
                  if (s.silent)
                      continue;
                  switch (cmd) {
                  case 0xAE: {
                      std::string r = Reply(cmd, s.uRaw);
                      if (s.damage == SupplyState::DropByte)
                          r.erase(1, 1);
                      else if (s.damage == SupplyState::AddByte)
                          r += '\0';
                      s.damaged |= s.damage != SupplyState::None;
                      s.damage = SupplyState::None;
                      out += r;
                      break;
                  }
                  case 0xAF: out += Reply(cmd, s.iRaw); break;
                  case 0xB1: out += Reply(cmd, 0); break;
                  case 0xB2: out += Reply(cmd, uint16_t(s.model << 8)); break;
                  default: break; // settings are not answered
                  }
              }
              return out;
          })
    {
        map.Map(kCom, dev.SlavePath());
        psp.SetComNumber(kCom);
        Attach(psp);
    }
    // Each pass of a wait is one nested step that moves the clock by 10 ms
    // (the end of a run detaches it).
    void Attach(TIOInterface& itf)
    {
        auto step = [this] {
            clock.AdvanceMs(10);
            ++nested;
        };
        itf.OnWait = step;
        for (auto& p : itf.Ports)
            p->OnWait = step;
    }
    // The frames the supply got, as hex texts.
    std::vector<std::string> Frames()
    {
        const std::string all = dev.Received();
        std::vector<std::string> f;
        for (size_t i = 0; i + 3 <= all.size(); i += 3)
            f.push_back(Hex(all.substr(i, 3)));
        return f;
    }
    // Whether the frame went out after the first `from` frames.
    bool Sent(const std::string& frame, size_t from = 0)
    {
        const auto f = Frames();
        return std::find(f.begin() + long(std::min(from, f.size())), f.end(), frame) != f.end();
    }
    bool StepUntil(const std::function<bool()>& cond, int ms = 2000)
    {
        return PumpUntil(
            [&] {
                psp.MachEsJetzt();
                return cond();
            },
            ms);
    }
    TIOPort& set() { return *psp.Ports[0]; }
    TIOPort& get() { return *psp.Ports[1]; }

    HwTestEnv env;
    FakeClock clock;
    ScopedClock useClock{clock};
    ScopedComMap map;
    ScopedProblemLog problems;
    TSerialPortTable table;
    SupplyState s;
    PtyDevice dev;
    TPSVC psp;
    int nested = 0;
};

} // namespace

TEST_F(PspLine, SettingsAreLimitedByTheReportedModelAndScaled)
{
    struct Case {
        uint8_t model;
        int pin;
        long double value;
        const char* frame;
        long double pinAfter;
    } const cases[] = {
        {2, UOut, 12.34L, "AA 09 A4", 12.34L},  // 2468
        {1, IMax, 6, "AC 01 F4", 5},            // limited to the model's 5 A
        {3, UMax, 100, "AD 03 20", 80},
        {2, IMax, 7.5L, "AC 01 77", 7.5L},      // x50
        {1, UOut, -1, "AA 00 00", 0},
        {3, IMax, NAN, "AC 00 00", 0},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> g(s.m);
            s.model = c.model;
        }
        TPSVC p;
        p.SetComNumber(kCom);
        Attach(p);
        p.Ports[0]->SetValue(c.pin, c.value);
        const size_t from = Frames().size();
        p.SimStart();
        EXPECT_EQ(dev.Pty().Settings().BaudRate, 2400u);
        ASSERT_TRUE(PumpUntil([&] {
            p.MachEsJetzt();
            return Sent(c.frame, from) && p.Ports[1]->GetValue(Dev) == c.model;
        })) << c.frame;
        EXPECT_EQ(p.Ports[0]->GetValue(c.pin), c.pinAfter) << c.frame;
        p.SimStop();
    }
}

TEST_F(PspLine, ASilentSupplyIsOnlyAskedItsModelAndTheFirstReplyStartsTheCycle)
{
    {
        std::lock_guard<std::mutex> g(s.m);
        s.silent = true;
    }
    psp.SimStart();
    for (int i = 0; i < 3; ++i)
        psp.MachEsJetzt();
    ASSERT_TRUE(dev.WaitReceived(9));
    PumpFor(20);
    EXPECT_EQ(Frames(), (std::vector<std::string>{"B2 00 00", "B2 00 00", "B2 00 00"}));
    // Each step waited the supply's pause only, never for an answer.
    EXPECT_EQ(nested, 3 * 10);
    EXPECT_EQ(get().GetValue(Err), 5);
    EXPECT_EQ(get().GetValue(U), 0);

    {
        std::lock_guard<std::mutex> g(s.m);
        s.silent = false;
        s.model = 1;
        s.uRaw = 1234;
    }
    ASSERT_TRUE(StepUntil([&] { return get().GetValue(U) == 12.34L; })) << "AE 04 D2 is 12.34 V";
    EXPECT_EQ(get().GetValue(Err), 0);
    EXPECT_EQ(get().GetValue(Dev), 1);
    // A full cycle: model, key lock, the three readings, the limits, the
    // voltage, and the output state on the first pass.
    PumpFor(50);
    const std::vector<std::string> cycle{"B2 00 00", "B0 00 00", "AE 00 00", "AF 00 00", "B1 00 00",
                                         "AD 00 00", "AC 00 00", "AA 00 00", "AB 00 00"};
    const auto f = Frames();
    EXPECT_NE(std::search(f.begin(), f.end(), cycle.begin(), cycle.end()), f.end());

    // Ten cycles without a reply: ERROR on and the readings 0.
    {
        std::lock_guard<std::mutex> g(s.m);
        s.silent = true;
    }
    // (replies on their way when it fell silent may count for one more)
    for (int i = 0; i < 15; ++i)
        psp.MachEsJetzt();
    EXPECT_EQ(get().GetValue(Err), 5);
    EXPECT_EQ(get().GetValue(U), 0);
    psp.SimStop();
}

TEST_F(PspLine, TheEndOfARunUnlocksTheKeysAndWithAutoOffSwitchesTheOutputOff)
{
    struct Case {
        bool autoOff;
        std::vector<std::string> tail;
    } const cases[] = {
        {true, {"AB 00 00", "AB 00 00", "B0 00 00", "B0 00 00"}},
        {false, {"B0 00 00", "B0 00 00"}},
    };
    for (const Case& c : cases) {
        psp.AutoOff = c.autoOff;
        Attach(psp);
        psp.SimStart();
        ASSERT_TRUE(StepUntil([&] { return get().GetValue(Dev) == 1; }));
        PumpFor(50);
        const size_t before = Frames().size();
        psp.SimStop();
        EXPECT_FALSE(psp.GetComm()->IsOpen());
        ASSERT_TRUE(dev.WaitReceived((before + c.tail.size()) * 3));
        PumpFor(50);
        const auto f = Frames();
        EXPECT_EQ(std::vector<std::string>(f.begin() + long(before), f.end()), c.tail) << c.autoOff;
    }
    EXPECT_TRUE(problems.Messages().empty());
}

// One byte lost or added used to shift every later reply: voltages, currents
// and the model were decoded from garbage and shown as valid.
TEST_F(PspLine, AReplyThatLostOrGainedAByteIsSkippedAndTheNextOnesAreRightAgain)
{
    {
        std::lock_guard<std::mutex> g(s.m);
        s.model = 1;
        s.uRaw = 1234; // 12.34 V
        s.iRaw = 500;  // 0.5 A
    }
    psp.SimStart();
    ASSERT_TRUE(StepUntil([&] { return get().GetValue(U) == 12.34L && get().GetValue(I) == 0.5L; }));
    for (auto damage : {SupplyState::DropByte, SupplyState::AddByte}) {
        {
            std::lock_guard<std::mutex> g(s.m);
            s.damage = damage;
            s.damaged = false;
        }
        bool errorShown = false;
        ASSERT_TRUE(StepUntil([&] {
            errorShown |= get().GetValue(Err) == 5;
            if (get().GetValue(Err) != 5)
                EXPECT_TRUE(get().GetValue(U) == 12.34L || get().GetValue(U) == 15.0L);
            std::lock_guard<std::mutex> g(s.m);
            return s.damaged;
        }));
        {
            std::lock_guard<std::mutex> g(s.m);
            s.uRaw = s.uRaw == 1234 ? 1500 : 1234;
        }
        const long double want = s.uRaw / 100.0L;
        // What shows with ERROR off is always what the supply sent.
        ASSERT_TRUE(StepUntil(
            [&] {
                const long double u = get().GetValue(U), i = get().GetValue(I);
                const bool error = get().GetValue(Err) == 5;
                if (!error) {
                    EXPECT_TRUE(u == 12.34L || u == 15.0L) << double(u);
                    EXPECT_EQ(i, 0.5L);
                    EXPECT_EQ(get().GetValue(Dev), 1);
                }
                errorShown |= error;
                return errorShown && u == want && !error;
            },
            10000))
            << "damage " << damage;
    }
    EXPECT_GT(psp.GetPort().SkippedBytes, 0);
    psp.SimStop();
}

// A read-back above the model's nominal limits is what the supply shows,
// not a reply out of step.
TEST_F(PspLine, ReadingsAboveTheNominalLimitsAreTaken)
{
    {
        std::lock_guard<std::mutex> g(s.m);
        s.model = 2;    // 20 V, 10 A
        s.uRaw = 4010;  // 20.05 V
        s.iRaw = 5010;  // 10.02 A
    }
    psp.SimStart();
    ASSERT_TRUE(StepUntil([&] { return get().GetValue(Dev) == 2 && get().GetValue(I) != 0; }));
    // A whole cycle more, so that every reply of the model went through.
    const size_t sent = Frames().size();
    ASSERT_TRUE(StepUntil([&] { return Sent("B1 00 00", sent) && get().GetValue(Dev) == 2; }));
    psp.MachEsJetzt();
    EXPECT_NEAR(double(get().GetValue(U)), 20.05, 1e-9);
    EXPECT_NEAR(double(get().GetValue(I)), 10.02, 1e-9);
    EXPECT_EQ(get().GetValue(Err), 0);
    EXPECT_EQ(psp.GetPort().SkippedBytes, 0);
    psp.SimStop();
}

TEST(Psp, PinsStreamAndFrames)
{
    HwTestEnv env;
    TSerialPortTable table;
    TPSVC p;
    EXPECT_EQ(p.Name, "PSP");
    EXPECT_EQ(p.Ports[0]->Name, "WRITE");
    EXPECT_EQ(p.Ports[1]->Name, "READ");
    EXPECT_EQ(p.Ports[0]->Pins[IMax]->Name, "I  max");
    EXPECT_EQ(p.Ports[1]->Pins[Err]->ShortName, "ERR");
    EXPECT_EQ(p.Ports[0]->Pins[PspOE]->DirectionSelectable, 1);
    EXPECT_EQ(p.Ports[0]->Pins[UOut]->DirectionSelectable, 0);
    EXPECT_EQ(p.OutputPinCount, 5);
    EXPECT_EQ(p.PinCount(), 10);

    uint8_t f[3];
    PspFrame(0xAA, 2468.5L, f); // halves to even
    EXPECT_EQ(Hex(f, 3), "AA 09 A4");
    PspFrame(0xAA, 1e9L, f);
    EXPECT_EQ(Hex(f, 3), "AA FF FF");

    p.SetComNumber(12);
    p.AutoOff = true;
    TStream st(true);
    TWriter w(st);
    p.writeToStream(st, w);
    st.seek(0);
    TReader r(st);
    TPSVC q;
    q.readFromStream(st, r);
    EXPECT_EQ(q.ComNumber(), 12);
    EXPECT_TRUE(q.AutoOff);
    EXPECT_EQ(q.PinCount(), 10);
}
