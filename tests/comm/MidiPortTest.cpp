// MIDI message ports: the pin values as they go out in a short message
// (rounded, limited, packed), when a send port sends, how a receive port
// filters what the input thread hands it and shows one message every 12
// steps with its clock pulse, and which device bytes are no message.
#include "FakeMidi.h"
#include "comm/IO_MIDI.h"
#include "comm/Midi_Port.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace vk;
using namespace vk::test;

namespace {

// Finds a pin by its short name with a linear search of the port's pin list. A name the port lacks
// throws std::runtime_error carrying both names, so a mistyped name fails the test instead of
// silently touching another pin.
TPin& MidiPortPinOf(TIOPort& port, const std::string& shortName)
{
    for (auto& p : port.Pins)
        if (p->ShortName == shortName)
            return *p;
    throw std::runtime_error("no pin " + shortName + " on " + port.Name);
}

// An interface of type t on the first device, started.
template <class Itf> struct Rig {
    // Declared before itf, so the fake is in place before the interface is built and is torn down
    // only after it.
    FakeMidiScope fake;
    Itf itf;
    // The message type is set before SimStart, so the run starts with the pins of that kind. Base
    // address 1 picks the first device.
    explicit Rig(int type)
    {
        itf.SetMessageType(type);
        itf.BaseAddress = 1;
        itf.SimStart();
    }
    // SimStop runs in the destructor body, before any member is destroyed, so the interface is
    // halted while the fake still exists.
    ~Rig() { itf.SimStop(); }
    TIOPort& port() { return *itf.Port(); }
    TPin& pin(const std::string& name) { return MidiPortPinOf(port(), name); }
    // Each MachEsJetzt call is one simulation step, and all timing in these tests is counted in
    // such steps.
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            itf.MachEsJetzt();
    }
    // Drains the fake's sent list down to the packed short messages. The tests rely on each call
    // returning only what went out since the previous call, so an empty vector means nothing was
    // sent in between.
    std::vector<uint32_t> Sent()
    {
        std::vector<uint32_t> v;
        for (const auto& s : fake->TakeSent())
            v.push_back(s.Message);
        return v;
    }
};
using SendRig = Rig<TMIDIInterface>;
using ReceiveRig = Rig<TMIDIReceiveInterface>;

// A quiet NaN, used to show that a NaN pin value goes out as 0.
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

} // namespace

TEST(MidiSendPort, PinValuesAreRoundedLimitedAndPacked)
{
    struct Case {
        int type;
        std::vector<std::pair<const char*, Extended>> pins;
        uint32_t message;
    };
    // Worked rows: CHN 16.7 rounds to 17 and is limited to channel 15, giving status 0xB0|15 =
    // 0xBF. 64.5 and 65.5 become 64 and 66, so ties go to the even number. PTCH 8192 = 64*128
    // packs as low 7 bits 0, then high 7 bits 64, and 1e6 is limited to 16383. POS 300 = 2*128+44.
    // Negative values become 0 and CTL 300 becomes 127. ON 5 counts as on (0x93) and ON 1 as off
    // (0x80).
    const Case cases[] = {
        {2, {{"CHN", 16.7L}, {"CTL", 7}, {"VAL", 64.5L}}, PackShortMessage(0xBF, 7, 64)},
        {2, {{"VAL", 65.5L}}, PackShortMessage(0xB0, 0, 66)},
        {2, {{"VAL", 200}}, PackShortMessage(0xB0, 0, 127)},
        {2, {{"CHN", -1}, {"CTL", 300}, {"VAL", -3}}, PackShortMessage(0xB0, 127, 0)},
        {5, {{"PTCH", 8192}}, PackShortMessage(0xE0, 0, 64)},
        {5, {{"PTCH", 16383}}, PackShortMessage(0xE0, 127, 127)},
        {5, {{"PTCH", 1e6L}, {"CHN", 9}}, PackShortMessage(0xE9, 127, 127)},
        {5, {{"PTCH", 8191.5L}}, PackShortMessage(0xE0, 0, 64)},
        {14, {{"POS", 300}}, PackShortMessage(0xF2, 44, 2)},
        {13, {{"SONG", 5.5L}}, PackShortMessage(0xF3, 6, 0)},
        {8, {}, PackShortMessage(0xFA, 0, 0)},
        {6, {}, PackShortMessage(0xF6, 0, 0)},
        {12, {}, PackShortMessage(0xFF, 0, 0)},
        {3, {{"CHN", 2.5L}, {"PRG", 100.5L}}, PackShortMessage(0xC2, 100, 0)},
        {0, {{"ON", 5}, {"CHN", 3}, {"NOTE", 60}, {"VEL", 100}}, PackShortMessage(0x93, 60, 100)},
        {0, {{"ON", 1}, {"NOTE", 61}, {"VEL", 40}}, PackShortMessage(0x80, 61, 40)},
        {1, {{"CHN", 1}, {"NOTE", 64}, {"PAT", 127.4L}}, PackShortMessage(0xA1, 64, 127)},
        {4, {{"CAT", kNaN}, {"CHN", kNaN}}, PackShortMessage(0xD0, 0, 0)},
    };
    // A fresh rig per case, so no last value or clock state carries from one row to the next.
    for (const Case& c : cases) {
        SendRig r(c.type);
        for (const auto& [name, v] : c.pins)
            r.pin(name).SetValue(v);
        // The clock is low in the first step of a run: a falling edge.
        r.Step();
        // Exactly one message per case: the falling edge of the first step sends whatever the pins
        // hold.
        EXPECT_EQ(r.Sent(), std::vector<uint32_t>{c.message}) << "type " << c.type << " " << r.port().Name;
    }
}

TEST(MidiSendPort, SendsOnAChangeOrAFallingClockAndKeepsTheLastValueOverRuns)
{
    {
        SendRig r(2); // control change
        r.pin("|CLK").SetBool(true);
        r.pin("VAL").SetValue(10);
        // The clock is held high, so there is no edge. This step sends only because VAL differs
        // from the last value sent.
        r.Step();
        EXPECT_EQ(r.Sent(), std::vector<uint32_t>{PackShortMessage(0xB0, 0, 10)});
        // CTL is not part of the change test, so it waits for the next send to go out.
        r.pin("CTL").SetValue(5);
        r.Step(3);
        EXPECT_TRUE(r.Sent().empty()) << "the controller alone is not compared";
        r.pin("|CLK").SetBool(false);
        // A falling clock sends the current CTL and VAL even though VAL has not changed.
        r.Step();
        EXPECT_EQ(r.Sent(), std::vector<uint32_t>{PackShortMessage(0xB0, 5, 10)}) << "the clock falls";
        // A second low step is no new edge. The empty check below covers this step and the rising
        // one.
        r.Step();
        r.pin("|CLK").SetBool(true);
        r.Step();
        EXPECT_TRUE(r.Sent().empty()) << "a rising clock sends nothing";

        // The next run: the value did not change and the clock stays high.
        r.itf.SimStop();
        // The new run keeps the last sent VAL, and the clock pin is still high, so its first steps
        // have neither a change nor a falling edge.
        r.itf.SimStart();
        r.Step(2);
        EXPECT_TRUE(r.Sent().empty());
        // 11 differs from the 10 kept from the previous run, so this step sends.
        r.pin("VAL").SetValue(11);
        r.Step();
        EXPECT_EQ(r.Sent(), std::vector<uint32_t>{PackShortMessage(0xB0, 5, 11)});
    }
    {
        SendRig r(0); // note
        r.pin("|CLK").SetBool(true);
        r.pin("CHN").SetValue(4);
        r.pin("NOTE").SetValue(60);
        r.pin("ON").SetBool(true);
        // ON going high sends a note on at once, with velocity 0 because VEL is unset. Staying
        // high for the further steps sends nothing more.
        r.Step(3);
        EXPECT_EQ(r.Sent(), std::vector<uint32_t>{PackShortMessage(0x94, 60, 0)}) << "ON rising sends once";
        r.pin("VEL").SetValue(90);
        r.Step();
        EXPECT_TRUE(r.Sent().empty()) << "a velocity change alone sends nothing";
        r.pin("|CLK").SetBool(false);
        // The falling clock resends the note on, now carrying the new velocity 90.
        r.Step();
        EXPECT_EQ(r.Sent(), std::vector<uint32_t>{PackShortMessage(0x94, 60, 90)});
        r.pin("ON").SetBool(false);
        // ON falling sends a note off (0x84) on channel 4 with the last note and velocity.
        r.Step();
        EXPECT_EQ(r.Sent(), std::vector<uint32_t>{PackShortMessage(0x84, 60, 90)});
    }
    {
        SendRig r(14); // song position: only on the clock
        r.pin("|CLK").SetBool(true);
        // The clock is already high in this first step, so there is no falling edge and nothing
        // goes out.
        r.Step();
        r.pin("POS").SetValue(7);
        r.Step(2);
        EXPECT_TRUE(r.Sent().empty());
        r.pin("|CLK").SetBool(false);
        // Two low steps give one message, sent on the edge only.
        r.Step(2);
        EXPECT_EQ(r.Sent(), std::vector<uint32_t>{PackShortMessage(0xF2, 7, 0)});
    }
}

TEST(MidiReceivePort, ShowsOneMessageEveryTwelveStepsWithItsClockPulse)
{
    ReceiveRig r(2); // control change
    // Three control changes on channel 3, controller 7, all queued at once. The port takes one
    // every 12 steps.
    r.fake->Play(0, {{0xB3, 7, 10}, {0xB3, 7, 20}, {0xB3, 7, 30}});
    std::vector<int> lowSteps, shown;
    for (int step = 0; step < 48; ++step) {
        r.Step();
        if (!r.pin("|CLK").IsHigh())
            lowSteps.push_back(step);
        // VAL is recorded only when it changes, so shown holds the distinct values in order,
        // starting with the 0 shown before any message.
        if (!shown.empty() && shown.back() == int(r.pin("VAL").Value))
            continue;
        shown.push_back(int(r.pin("VAL").Value));
    }
    // The clock starts a run low: it is raised and held high for 6 steps first.
    const int n = 6;
    std::vector<int> expected;
    // k = 0, 1, 2 give steps 6..11, 18..23 and 30..35. Each message holds the clock low for 6
    // steps after 6 high ones. No fourth pulse comes within 48 steps because the queue is then
    // empty.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 6; ++i)
            expected.push_back(n + 12 * k + i);
    EXPECT_EQ(lowSteps, expected);
    EXPECT_EQ(shown, (std::vector<int>{0, 10, 20, 30}));
    // CHN shows channel 3 from the low nibble of status 0xB3.
    EXPECT_EQ(r.pin("CHN").Value, 3);
    EXPECT_EQ(r.pin("CTL").Value, 7);
}

TEST(MidiReceivePort, FiltersAndFieldsOfEachKind)
{
    struct Case {
        const char* what;
        int type;
        bool channelFilter, dataFilter;
        std::vector<std::pair<const char*, Extended>> filterPins;
        std::vector<uint8_t> bytes;
        bool accepted;
        std::vector<std::pair<const char*, Extended>> shown;
    };
    // CHN 2.4 rounds to 2 and so matches 0x92, while the pin keeps 2.4 because the circuit drives
    // it under the filter. ON shows 5 for a note on, and 0 for a note off or a note on with
    // velocity 0. For the pitch wheel the low byte comes first: 0x7F, 0x40 gives 64*128+127. Type
    // 9 takes continue (0xFB) but not start (0xFA).
    const Case cases[] = {
        {"channel filter drops another channel", 0, true, false, {{"CHN", 2}}, {0x93, 60, 100}, false, {}},
        {"channel filter takes its channel", 0, true, false, {{"CHN", 2.4L}}, {0x92, 60, 100}, true,
         {{"CHN", 2.4L}, {"NOTE", 60}, {"ON", 5}, {"VEL", 100}}},
        {"without a filter CHN shows the channel", 0, false, false, {{"CHN", 2}}, {0x93, 61, 1}, true,
         {{"CHN", 3}, {"NOTE", 61}, {"ON", 5}}},
        {"note off with a velocity", 0, false, false, {}, {0x80, 62, 64}, true, {{"ON", 0}, {"VEL", 64}}},
        {"note on with velocity 0", 0, false, false, {}, {0x95, 62, 0}, true, {{"ON", 0}, {"CHN", 5}}},
        {"another kind", 0, false, false, {}, {0xB0, 1, 2}, false, {}},
        {"program filter takes 100", 3, false, true, {{"PRG", 100}}, {0xC4, 100}, true, {{"CHN", 4}}},
        {"program filter drops 99", 3, false, true, {{"PRG", 100}}, {0xC4, 99}, false, {}},
        {"controller filter", 2, false, true, {{"CTL", 7}}, {0xB0, 8, 1}, false, {}},
        {"poly aftertouch", 1, false, false, {}, {0xA2, 64, 33}, true, {{"CHN", 2}, {"NOTE", 64}, {"PAT", 33}}},
        {"channel aftertouch", 4, false, false, {}, {0xDF, 77}, true, {{"CHN", 15}, {"CAT", 77}}},
        {"pitch wheel", 5, false, false, {}, {0xE1, 0x7F, 0x40}, true, {{"CHN", 1}, {"PTCH", 64 * 128 + 127}}},
        {"song position", 14, false, false, {}, {0xF2, 44, 2}, true, {{"POS", 300}}},
        {"song select", 13, false, false, {}, {0xF3, 9}, true, {{"SONG", 9}}},
        {"start is not continue", 9, false, false, {}, {0xFA}, false, {}},
        {"continue", 9, false, false, {}, {0xFB}, true, {}},
    };
    for (const Case& c : cases) {
        ReceiveRig r(c.type);
        // Both filters are set before the first step, so that step already runs with them.
        r.itf.Port()->SetChannelFilter(c.channelFilter);
        r.itf.Port()->SetDataFilter(c.dataFilter);
        for (const auto& [name, v] : c.filterPins)
            r.pin(name).SetValue(v);
        r.Step(); // the filter values reach the input side
        // The bytes are played only after one step, so the filter values are already in place when
        // the input thread checks them.
        r.fake->Play(0, {c.bytes});
        // One step before the play and six after it make seven. That is the step at which the
        // twelve-step test saw the first low clock.
        r.Step(6);
        // A low clock marks an accepted message; a refused one leaves the clock high.
        EXPECT_EQ(!r.pin("|CLK").IsHigh(), c.accepted) << c.what;
        for (const auto& [name, v] : c.shown)
            EXPECT_EQ(r.pin(name).Value, v) << c.what << ": " << name;
    }
}

TEST(MidiReceivePort, FiltersDecideWhichSideDrivesTheirPins)
{
    TMIDIReceiveInterface itf;
    itf.SetMessageType(2);
    TMidiPort& p = *itf.Port();
    p.SetChannelFilter(false);
    p.SetDataFilter(true);
    EXPECT_EQ(MidiPortPinOf(p, "CHN").IsOutput, 0) << "port-driven without its filter";
    EXPECT_EQ(MidiPortPinOf(p, "CTL").IsOutput, 1) << "circuit-driven with its filter";
    EXPECT_EQ(MidiPortPinOf(p, "VAL").IsOutput, 0);
    // Counts the circuit-driven pins. With only the data filter on, CTL is the only one and comes
    // first in the list.
    itf.BuildPinList();
    EXPECT_EQ(itf.OutputPinCount, 1);
    EXPECT_EQ(itf.Pins.front()->ShortName, "CTL");
}

TEST(MidiDeviceBytes, OnlyWholeShortMessagesWithTheirStatusAreTaken)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool taken;
        uint32_t message;
    };
    // A message is taken only when the status byte comes first and the byte count fits its kind: 3
    // for 0x90, 2 for 0xC5, 1 for 0xF8. Data bytes that are not given pack as 0.
    const Case cases[] = {
        {{0x90, 60, 100}, true, PackShortMessage(0x90, 60, 100)},
        {{0xC5, 3}, true, PackShortMessage(0xC5, 3, 0)},
        {{0xF8}, true, PackShortMessage(0xF8, 0, 0)},
        {{0xF2, 1, 2}, true, PackShortMessage(0xF2, 1, 2)},
        {{60, 100}, false, 0},             // running status: no status byte
        {{0x90, 60}, false, 0},            // truncated
        {{0x90}, false, 0},                // truncated
        {{0xC0, 1, 2}, false, 0},          // a byte too many
        {{0x90, 0x80, 1}, false, 0},       // a status where data belongs
        {{0xF0, 1, 2, 0xF7}, false, 0},    // system exclusive
        {{}, false, 0},
    };
    for (const Case& c : cases) {
        uint32_t m = 0;
        EXPECT_EQ(ParseShortMessage(c.bytes.data(), c.bytes.size(), m), c.taken) << testing::PrintToString(c.bytes);
        if (c.taken)
            EXPECT_EQ(m, c.message);
    }
    // Through the administrator: bad bytes reach no port, good ones do.
    ReceiveRig r(0);
    // Only the third entry, a whole note on with its status, reaches the port's queue. The
    // running-status and truncated ones are dropped before any port sees them.
    r.fake->Play(0, {{60, 100}, {0x90, 60}, {0x91, 60, 100}});
    EXPECT_EQ(r.itf.Port()->QueuedCount(), 1u);
}

TEST(MidiReceivePort, AFloodIsCappedAndTheStepAllocatesNothing)
{
    FakeMidiScope fake;
    TMIDIReceiveInterface in;
    in.BaseAddress = 1;
    in.SimStart();
    TMIDIInterface out;
    out.SetMessageType(5);
    out.BaseAddress = 1;
    out.SimStart();
    // kQueueSize+10 identical note ons, 10 more than the queue holds.
    std::vector<std::vector<uint8_t>> flood(TMidiPort::kQueueSize + 10, std::vector<uint8_t>{0x90, 1, 1});
    fake->Play(0, flood);
    // The queue stops at kQueueSize and counts the 10 it could not hold as overflows instead of
    // growing.
    EXPECT_EQ(in.Port()->QueuedCount(), TMidiPort::kQueueSize);
    EXPECT_EQ(in.Port()->Overflows(), 10u);

    // Allocations are counted where the build lets them be (not under the sanitizers).
    std::optional<AllocCounter> count;
    // The counter exists only where counting works; Stop then returns the number of allocations
    // made during the loop.
    if (AllocCountingAvailable())
        count.emplace();
    for (int i = 0; i < 200; ++i) {
        // Each iteration steps the receiver, then sends a new pitch value, so both the input and
        // the output paths run under the counter.
        in.MachEsJetzt();
        MidiPortPinOf(*out.Port(), "PTCH").SetValue(i);
        out.MachEsJetzt();
    }
    if (count)
        EXPECT_EQ(count->Stop(), 0);
    // Messages are taken at steps 6, 18, …, 6+12*16 = 198. That is 17 within 200 steps, so 17
    // leave the queue.
    EXPECT_EQ(in.Port()->QueuedCount(), TMidiPort::kQueueSize - 17);
    // PTCH changes every iteration, so each of the 200 steps sends one message.
    EXPECT_EQ(fake->TakeSent().size(), 200u);
    in.SimStop();
    out.SimStop();
}
