/*
 * Exercises TBTAudioTrigger against a fake audio backend and a fake clock. The test queues stereo
 * frames in the backend, the capture hands them over on Read, and how far the clock has moved
 * decides which frame Calculate shows on the L and R outputs, as a percent of 32767. The cases
 * cover replay timing across the ring of buffers, full-scale scaling, the no-device,
 * unknown-device and failed-open paths with their message box, and saving DeviceIndex.
 */
#include "components/BT_Audio_Trigger.h"
#include "core/ClassRegistry.h"
#include "core/Translation.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"

#include "support/ComponentKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

using namespace vk;

namespace {

// A device whose recording a test hands over frame by frame.
struct FakeCapture : TAudioCapture {
    // Both pointers lead into the owning FakeBackend, so the capture must not outlive it; Start
    // and Stop flip the backend's running flag through them.
    std::deque<std::pair<int16_t, int16_t>>* frames;
    bool* running;
    FakeCapture(std::deque<std::pair<int16_t, int16_t>>* f, bool* r) : frames(f), running(r) {}
    // Always succeeds and leaves the error string untouched.
    bool Start(std::string&) override { return *running = true; }
    void Stop() override { *running = false; }
    // Writes interleaved left/right pairs, so out must hold 2 * max samples; returns the frames
    // copied, fewer than max once the queue runs dry and 0 when it is empty.
    size_t Read(int16_t* out, size_t max) override
    {
        size_t n = 0;
        while (n < max && !frames->empty()) {
            out[2 * n] = frames->front().first;
            out[2 * n + 1] = frames->front().second;
            frames->pop_front();
            ++n;
        }
        return n;
    }
};

struct FakeBackend : TAudioBackend {
    std::deque<std::pair<int16_t, int16_t>> frames;
    bool running = false;
    std::vector<int> opened;
    bool fail = false;
    std::vector<std::string> InputNames() override { return {"Line in", "Microphone"}; }
    // Every requested id is recorded before the fail check, so a test can tell whether an open was
    // tried at all.
    std::unique_ptr<TAudioCapture> Open(int id, std::string& error) override
    {
        opened.push_back(id);
        if (fail) {
            error = "device busy";
            return nullptr;
        }
        return std::make_unique<FakeCapture>(&frames, &running);
    }
    // One quarter-second buffer's worth: frame i is (base + i, -(base + i)).
    void Record(int base, int count = TAudioInput::kFrames)
    {
        for (int i = 0; i < count; ++i)
            frames.emplace_back(int16_t(base + i), int16_t(-(base + i)));
    }
};

struct AudioFixture : ::testing::Test {
    FakeClock clock;
    ScopedClock use{clock};
    FakeBackend backend;
    std::vector<MessageRequest> boxes;
    // Installs this backend and a message box handler that logs each request and answers IDOK;
    // TearDown clears both so no later test reaches this fixture's members.
    void SetUp() override
    {
        SetAudioBackend(&backend);
        SetMessageBoxHandler([this](const MessageRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetAudioBackend(nullptr);
        SetMessageBoxHandler({});
    }
    Extended left(const TBTAudioTrigger& c) const { return c.Outputs[TBTAudioTrigger::outLeft]->Value; }
    Extended right(const TBTAudioTrigger& c) const { return c.Outputs[TBTAudioTrigger::outRight]->Value; }
    // Example: 32767 gives 100, 4410 gives about 13.46, -32768 gives slightly below -100.
    static Extended percent(int sample) { return Extended(sample) / 32767 * 100; }
};

} // namespace

TEST_F(AudioFixture, ReplaysTheRecordingOneBufferBehindByElapsedTime)
{
    auto c = MakeObject<TBTAudioTrigger>();
    EXPECT_EQ(c->Out(TBTAudioTrigger::outLeft).Name, "L");
    EXPECT_EQ(c->Out(TBTAudioTrigger::outRight).Name, "R");
    // Index 0 is the no-device entry, so index 2 opens backend input 1, as the next assertion
    // shows.
    c->DeviceIndex = 2;   // "Microphone"
    c->PrepareStart();
    ASSERT_EQ(backend.opened, std::vector<int>{1});
    EXPECT_TRUE(backend.running);

    // The first buffer is read while the device writes it: after 0.1 s the
    // frame 0.1 s in.
    backend.Record(0);
    // Frame i holds base + i, so 0.1 s landing on frame 4410 means 44100 frames per second.
    clock.AdvanceSeconds(0.1);
    c->Calculate();
    EXPECT_EQ(left(*c), percent(4410));
    EXPECT_EQ(right(*c), percent(-4410));

    // Read through, and no other buffer recorded yet: the samples stay.
    clock.AdvanceSeconds(0.16);
    // At 0.26 s the first buffer is used up; with no further frames queued, Calculate keeps the
    // last shown samples.
    c->Calculate();
    EXPECT_EQ(left(*c), percent(4410));

    // The next recorded buffer becomes current from its start.
    backend.Record(20000);
    clock.AdvanceSeconds(0.01);
    // At 0.27 s the new buffer is shown from its frame 0 (value 20000), not 0.01 s into it; 0.2 s
    // later it shows frame 8820.
    c->Calculate();
    EXPECT_EQ(c->CurrentBuffer, 1);
    EXPECT_EQ(left(*c), percent(20000));
    clock.AdvanceSeconds(0.2);
    c->Calculate();
    EXPECT_EQ(left(*c), percent(20000 + 8820));

    // Buffers come round: 2, 3, then 0 again, which was queued anew.
    for (int expected : {2, 3, 0}) {
        backend.Record(-expected * 1000, TAudioInput::kFrames);
        clock.AdvanceSeconds(0.25);
        c->Calculate();
        EXPECT_EQ(c->CurrentBuffer, expected);
        EXPECT_EQ(left(*c), percent(-expected * 1000));
    }

    c->SimStop();
    EXPECT_FALSE(backend.running);
    EXPECT_FALSE(c->Audio->IsOpen());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AudioFixture, FullScaleSamples)
{
    const struct {
        int16_t sample;
        double percent;
    } cases[] = {{32767, 100.0}, {-32768, -100.0030518509476}, {0, 0.0}, {16384, 50.00152592}};
    for (const auto& k : cases) {
        auto c = MakeObject<TBTAudioTrigger>();
        c->DeviceIndex = 1;
        c->PrepareStart();
        // Clears frames left over from the previous case.
        backend.frames.clear();
        for (int i = 0; i < TAudioInput::kFrames; ++i)
            backend.frames.emplace_back(k.sample, int16_t(-k.sample / 2));
        // Without a clock advance, frame 0 is shown, so left equals the case's sample.
        c->Calculate();
        EXPECT_NEAR(double(left(*c)), k.percent, 1e-6) << k.sample;
        c->SimStop();
    }
}

TEST_F(AudioFixture, NoDeviceChosenOrNoneToOpenLeavesTheOutputsAndTheRunGoesOn)
{
    // The first device entry follows the UI language: "NONE" for 1, "KEIN" for 0.
    SetUiLanguage(1);
    {
        auto c = MakeObject<TBTAudioTrigger>();
        EXPECT_EQ(c->Audio->DeviceNames(), (std::vector<std::string>{"NONE", "Line in", "Microphone"}));
        // Index 0 opens nothing, so the outputs stay at 0 even though frames are queued.
        c->DeviceIndex = 0;
        c->PrepareStart();
        backend.Record(100);
        for (int i = 0; i < 5; ++i) {
            clock.AdvanceSeconds(0.3);
            c->Calculate();
        }
        EXPECT_TRUE(backend.opened.empty());
        EXPECT_EQ(left(*c), 0);
        c->SimStop();
    }
    SetUiLanguage(0);
    {
        auto c = MakeObject<TBTAudioTrigger>();
        EXPECT_EQ(c->Audio->DeviceNames()[0], "KEIN");
        // a device beyond the list (a project from another computer): nothing opens, nothing is said
        c->DeviceIndex = 7;
        c->PrepareStart();
        c->Calculate();
        EXPECT_TRUE(backend.opened.empty());
        EXPECT_TRUE(boxes.empty());
        // a device that cannot be opened: one box with the reason, the run goes on
        backend.fail = true;
        c->DeviceIndex = 1;
        c->PrepareStart();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Audio Device");
        EXPECT_EQ(boxes[0].text, "device busy");
        clock.AdvanceSeconds(1);
        c->Calculate();
        EXPECT_EQ(left(*c), 0);
        EXPECT_EQ(boxes.size(), 1u);
        c->SimStop();
    }
    // without any backend: only the entry for no device
    SetAudioBackend(nullptr);
    auto c = MakeObject<TBTAudioTrigger>();
    EXPECT_EQ(c->Audio->DeviceNames(), std::vector<std::string>{"KEIN"});
}

TEST_F(AudioFixture, DeviceIndexIsStored)
{
    auto c = MakeObject<TBTAudioTrigger>();
    c->DeviceIndex = 2;
    const test::Bytes b = test::saved(*c);
    TStream s(b, true);
    TReader r(s);
    auto back = MakeObject<TBTAudioTrigger>();
    back->LoadFromStream(r, 46);
    // Loading must read every byte that saving wrote.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back->DeviceIndex, 2);
}
