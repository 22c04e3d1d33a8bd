// The VModul relay/opto module and A/D module against their models behind
// the recording line backend: the relay frame as the lines show it, what the
// first step of a run sends, the input read, the A/D ranges, channel order
// and pacing, the stored record. The frames run on the port's worker: a step
// asks, a later step takes what came back.
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_VMod.h"
#include "platform/Filer.h"

#include "LineRig.h"

#include <cerrno>

using namespace vk;
using namespace vk::test;

namespace {

// The DTR level at each rising break edge of every RTS frame in the log.
std::vector<std::vector<int>> VModulFrames(const std::vector<std::string>& log)
{
    // Walks the log in order: RTS 1 opens a frame, and each BREAK 1 while RTS is high adds the DTR
    // level then in force. So RTS 1, DTR 1, BREAK 1, DTR 0, BREAK 1, RTS 0 gives {{1, 0}}. A break
    // outside RTS counts for nothing, and frames.back() always has a frame because rts only turns
    // true after one is added.
    std::vector<std::vector<int>> frames;
    bool rts = false, dtr = false;
    for (const std::string& e : log) {
        if (e == "RTS 1") {
            rts = true;
            frames.emplace_back();
        } else if (e == "RTS 0") {
            rts = false;
        } else if (e == "DTR 1" || e == "DTR 0") {
            dtr = e == "DTR 1";
        } else if (e == "BREAK 1" && rts) {
            frames.back().push_back(dtr ? 1 : 0);
        }
    }
    return frames;
}

} // namespace

class VModul : public LineRig {};

TEST_F(VModul, RelayPatternGoesOutInOneFrameLeastSignificantBitFirst)
{
    auto& m = Connect(Kind::VModulIO);
    TVModul v;
    Start(v);
    auto& out = static_cast<TVModulOutPort&>(*v.Ports[0]);
    // Only what the next step does stays in the log.
    lines.State().ClearLog();
    out.Pins[0]->SetBool(true);
    out.Pins[15]->SetBool(true);
    Step(out);
    const auto frames = VModulFrames(lines.State().Log());
    ASSERT_EQ(frames.size(), 1u);
    std::vector<int> expected(16, 0);
    // Pins 0 and 15 are bits 0 and 15 of the model's relays: 0x0001 | 0x8000 = 0x8001.
    expected[0] = expected[15] = 1;
    EXPECT_EQ(frames[0], expected) << "DTR 1, fourteen 0s, 1, a break pulse per bit";
    EXPECT_EQ(m.relays, 0x8001);

    lines.State().ClearLog();
    Step(out);
    EXPECT_TRUE(lines.State().Log().empty()) << "an unchanged pattern sends nothing";
    out.Pins[3]->SetBool(true);
    Step(out);
    ASSERT_EQ(VModulFrames(lines.State().Log()).size(), 1u);
    EXPECT_EQ(VModulFrames(lines.State().Log())[0].size(), 16u) << "one relay changed resends all 16";
    // Pin 3 adds bit 3: 0x8001 | 0x0008 = 0x8009.
    EXPECT_EQ(m.relays, 0x8009);
    v.SimStop();
}

TEST_F(VModul, EveryRunSendsItsFirstPatternRelayOneAloneToo)
{
    auto& m = Connect(Kind::VModulIO);
    TVModul v;
    // The pin is set before the first run and never changed, so the second run's first step sends
    // a frame even though the pattern equals what the last run left.
    v.Ports[0]->Pins[0]->SetBool(true);
    for (int run = 0; run < 2; ++run) {
        Start(v);
        lines.State().ClearLog();
        Step(*v.Ports[0]);
        ASSERT_EQ(VModulFrames(lines.State().Log()).size(), 1u) << run;
        EXPECT_EQ(m.relays, 0x0001);
        v.SimStop();
    }
}

TEST_F(VModul, InputsAreReadInOrderAtMostEveryTenMilliseconds)
{
    auto& m = Connect(Kind::VModulIO);
    // Bits 0, 2 and 15 of 0x8005 are set, so pins 0, 2 and 15 read 5 and the rest read 0.
    m.inputs = 0x8005;
    TVModul v;
    Start(v);
    TIOPort& in = *v.Ports[1];
    Step(in); // reads
    Step(in); // takes the inputs
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(in.Pins[size_t(i)]->GetValue(), (0x8005 >> i) & 1 ? 5.0L : 0.0L) << i;
    m.inputs = 0;
    clock.AdvanceMs(5);
    // Only 5 ms have passed since the last read, so these steps take no new value and pin 0 keeps
    // its 5.
    Step(in);
    Step(in);
    EXPECT_EQ(in.Pins[0]->GetValue(), 5.0L) << "two steps less than 10 ms apart read once";
    clock.AdvanceMs(11);
    // 16 ms have now passed since the read, so the inputs of 0 come in.
    Step(in);
    Step(in);
    EXPECT_EQ(in.Pins[0]->GetValue(), 0.0L);
    v.SimStop();
}

TEST_F(VModul, ADRequestsEachChannelInTurnAndScalesByTheRange)
{
    auto& m = Connect(Kind::VModulAD);
    for (int c = 0; c < 16; ++c)
        m.value[c] = uint16_t(c * 4000);
    m.value[0] = 0;
    m.value[15] = 65535;
    TVModulAD a;
    a.RangeCode = 2;
    a.Inputs().SetRange(2);
    Start(a);
    m.words.clear(); // the reset's empty frames
    // 34 steps 9 ms apart make 17 transfers, one for every two steps.
    for (int i = 0; i < 34; ++i) {
        clock.AdvanceMs(9);
        Step(a);
    }
    std::vector<uint32_t> controls;
    for (uint32_t w : m.words)
        controls.push_back(w & 0xFF);
    std::vector<uint32_t> expected;
    for (uint32_t c = 1; c <= 16; ++c)
        expected.push_back(c);
    expected.push_back(1);
    EXPECT_EQ(controls, expected) << "control bytes 1..16, then channel 0 again";
    EXPECT_EQ(a.Inputs().Pins[0]->GetValue(), -5.0L);
    EXPECT_EQ(a.Inputs().Pins[15]->GetValue(), 5.0L);
    // Channel 5 reads 20000 of 65535 on the -5..5 range: -5 + 10 * 20000 / 65535 ≈ -1.948.
    EXPECT_NEAR(double(a.Inputs().Pins[5]->GetValue()), -5 + 10.0 * 20000 / 65535, 1e-12);

    const size_t sent = m.words.size();
    clock.AdvanceMs(5);
    Step(a);
    EXPECT_EQ(m.words.size(), sent) << "a step 5 ms after a transfer does nothing";
    a.SimStop();
}

TEST_F(VModul, ADRangesAndTheStoredRangeCodeComeFirst)
{
    struct Case {
        int code;
        long double min, max;
    } const cases[] = {{0, -10, 10}, {1, 0, 10}, {2, -5, 5}, {3, 0, 5}, {4, 0, 2.5L}, {5, 0, 25}, {9, -10, 10}};
    for (const Case& c : cases) {
        TVModulAD a;
        a.Inputs().SetRange(c.code);
        EXPECT_EQ(a.Inputs().Pins[7]->Min, c.min) << c.code;
        EXPECT_EQ(a.Inputs().Pins[7]->Max, c.max) << c.code;
        EXPECT_EQ(a.Inputs().Pins[7]->RawMax, 65535);
    }
    TVModulAD from;
    from.RangeCode = 4;
    from.SetComNumber(12);
    TStream st(true);
    TWriter w(st);
    from.writeToStream(st, w);
    st.seek(0);
    // A second reader from the start of the stream shows the first integer written.
    TReader first(st);
    EXPECT_EQ(first.ReadInteger(), 4) << "the range code leads the record";
    st.seek(0);
    TReader r(st);
    TVModulAD to;
    to.readFromStream(st, r);
    EXPECT_EQ(to.RangeCode, 4);
    EXPECT_EQ(to.Inputs().Pins[0]->Max, 2.5L);
    EXPECT_EQ(to.ComNumber(), 12);

    TVModul io;
    io.SetComNumber(100);
    TStream s2(true);
    TWriter w2(s2);
    io.writeToStream(s2, w2);
    s2.seek(0);
    TReader r2(s2);
    TVModul back;
    back.readFromStream(s2, r2);
    EXPECT_EQ(back.ComNumber(), 100) << "COM numbers reach 100";
}

TEST_F(VModul, NoPortOrABrokenLineIsReportedOnceAndNothingChanges)
{
    TVModulAD none;
    // The comma operator marks the pin used and sets its value in one statement.
    none.Inputs().Pins[3]->Used = true, none.Inputs().Pins[3]->SetValue(1.0L); // a wired input keeps its value at the start
    // Attached but never connected, the card has no port to open.
    Attach(none);
    none.SimStart();
    for (int i = 0; i < 40; ++i) {
        clock.AdvanceMs(10);
        none.MachEsJetzt();
    }
    EXPECT_EQ(none.Inputs().Pins[3]->GetValue(), 1.0L);
    EXPECT_EQ(Problems().size(), 1u);
    none.SimStop();

    Connect(Kind::VModulIO);
    TVModul v;
    v.Ports[1]->Pins[0]->Used = true, v.Ports[1]->Pins[0]->SetBool(true); // a wired input keeps its value at the start
    Start(v);
    {
        // The lock is taken because the port's worker reads this state on its own thread; from
        // here on, each line call fails with EIO.
        std::lock_guard<std::mutex> g(lines.State().m);
        lines.State().failWith = EIO;
    }
    v.Ports[0]->Pins[2]->SetBool(true);
    for (int i = 0; i < 5; ++i) {
        clock.AdvanceMs(20);
        Step(v);
    }
    EXPECT_EQ(v.Ports[1]->Pins[0]->GetValue(), 5.0L);
    // The count includes the one report from the first card.
    EXPECT_EQ(Problems().size(), 2u);
    v.SimStop();
}

TEST_F(VModul, NamesAndPins)
{
    TVModul v;
    EXPECT_EQ(v.Name, "VModul-I/O");
    EXPECT_EQ(v.OutputPinCount, 16);
    ASSERT_EQ(v.PinCount(), 32);
    EXPECT_EQ(v.Ports[0]->Pins[15]->ShortName, "R16");
    EXPECT_EQ(v.Ports[1]->Pins[0]->ShortName, "I1");
    EXPECT_EQ(v.BiboName(), "Kolter\rVModul-I/O");
    TVModulAD a;
    EXPECT_EQ(a.PinCount(), 16);
    EXPECT_EQ(a.Inputs().Pins[15]->ShortName, "A15");
    EXPECT_EQ(a.Praefix(), "VM-AD");
}
