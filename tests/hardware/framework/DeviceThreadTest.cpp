// The worker thread of device readers and its newest-value slot.
#include "hardware/framework/DeviceThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vk;
using Clock = std::chrono::steady_clock;

namespace {

// Spins (politely) until cond holds or ms pass.
template <class F> bool SpinUntil(F cond, int ms = 2000)
{
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

long long MsSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

} // namespace

TEST(DeviceThread, WakesEndWaitsAndStopJoinsAndTheThreadCanRunAgain)
{
    TDeviceThread t;
    std::atomic<int> wakes{0};
    std::atomic<bool> ended{false};
    auto loop = [&](TDeviceThread& self) {
        while (!self.StopRequested())
            if (self.Wait(-1) && !self.StopRequested())
                ++wakes;
        ended = true;
    };
    for (int run = 0; run < 2; ++run) {
        wakes = 0;
        ended = false;
        ASSERT_TRUE(t.Start(loop));
        EXPECT_TRUE(t.Running());
        EXPECT_FALSE(t.Start(loop)) << "a running thread is not started twice";
        for (int i = 1; i <= 3; ++i) {
            t.Wake();
            ASSERT_TRUE(SpinUntil([&] { return wakes.load() >= i; })) << "wake " << i;
        }
        t.Stop();
        EXPECT_TRUE(ended.load()) << "Stop returns only after the loop ended";
        EXPECT_FALSE(t.Running());
        t.Stop(); // harmless when stopped
    }
}

TEST(DeviceThread, AWakeGivenBeforeTheWaitIsNotLost)
{
    TDeviceThread t;
    std::atomic<bool> mayWait{false};
    std::atomic<int> result{-1};
    t.Wake();
    ASSERT_TRUE(t.Start([&](TDeviceThread& self) {
        // A wake from before the start belongs to an earlier run.
        result = self.Wait(0) ? 1 : 0;
        while (!mayWait.load())
            std::this_thread::yield();
        auto start = Clock::now();
        bool woken = self.Wait(2000);
        result = woken && MsSince(start) < 1000 ? 2 : 3;
    }));
    ASSERT_TRUE(SpinUntil([&] { return result.load() >= 0; }));
    EXPECT_EQ(result.load(), 0);
    t.Wake(); // before the loop waits
    mayWait = true;
    ASSERT_TRUE(SpinUntil([&] { return result.load() >= 2; }));
    EXPECT_EQ(result.load(), 2);
    t.Stop();
}

TEST(DeviceThread, StopEndsALoopBlockedWithoutTimeLimit)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    struct Case {
        const char* name;
        bool pollsDevice; // blocks in poll on a silent device and the wake descriptor
    };
    for (const Case& c : {Case{"Wait", false}, Case{"poll", true}}) {
        SCOPED_TRACE(c.name);
        TDeviceThread t;
        std::atomic<bool> blocked{false}, ended{false};
        ASSERT_TRUE(t.Start([&](TDeviceThread& self) {
            while (!self.StopRequested()) {
                blocked = true;
                if (c.pollsDevice) {
                    pollfd p[2] = {{self.WakeFd(), POLLIN, 0}, {pipeFds[0], POLLIN, 0}};
                    if (::poll(p, 2, -1) > 0 && (p[0].revents & POLLIN))
                        self.TakeWake();
                } else {
                    self.Wait(-1);
                }
            }
            ended = true;
        }));
        ASSERT_TRUE(SpinUntil([&] { return blocked.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto start = Clock::now();
        t.Stop();
        EXPECT_TRUE(ended.load());
        EXPECT_LT(MsSince(start), 500);
    }
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(DeviceThread, TheLoopMayStopItselfAndTheOwnerJoinsIt)
{
    TDeviceThread t;
    std::atomic<bool> ended{false};
    ASSERT_TRUE(t.Start([&](TDeviceThread& self) {
        self.Stop(); // must not try to join itself
        EXPECT_TRUE(self.StopRequested());
        ended = true;
    }));
    ASSERT_TRUE(SpinUntil([&] { return ended.load(); }));
    t.Stop();
    EXPECT_FALSE(t.Running());
}

TEST(DeviceThread, DestroyingARunningThreadStopsIt)
{
    std::atomic<bool> ended{false};
    {
        TDeviceThread t;
        ASSERT_TRUE(t.Start([&](TDeviceThread& self) {
            while (!self.StopRequested())
                self.Wait(-1);
            ended = true;
        }));
    }
    EXPECT_TRUE(ended.load());
}

namespace {
// A value that shows a torn copy: every element equals the sequence number.
struct Sample {
    int writer = -1;
    int seq = -1;
    std::vector<int> payload;
};
} // namespace

TEST(LatestValue, ConcurrentWritersNeverTearAValueAndTheNewestWins)
{
    constexpr int kWriters = 4, kPuts = 2000, kSize = 32;
    TLatestValue<Sample> slot;
    Sample out;
    EXPECT_FALSE(slot.Take(out));
    EXPECT_FALSE(slot.Get(out));

    std::atomic<int> finished{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            Sample s;
            s.writer = w;
            for (int i = 0; i < kPuts; ++i) {
                s.seq = i;
                s.payload.assign(kSize, i);
                slot.Put(s);
            }
            ++finished;
        });
    std::vector<int> lastSeen(kWriters, -1);
    int takes = 0;
    bool torn = false, backwards = false;
    for (;;) {
        // Read before the take: once all are done, one more take sees the last put.
        const bool allDone = finished.load() == kWriters;
        if (!slot.Take(out)) {
            if (allDone)
                break;
            std::this_thread::yield();
            continue;
        }
        ++takes;
        if (out.writer < 0 || out.writer >= kWriters || out.payload.size() != size_t(kSize)) {
            torn = true;
            break;
        }
        for (int v : out.payload)
            torn = torn || v != out.seq;
        // One writer's values come out in the order it put them.
        backwards = backwards || out.seq < lastSeen[size_t(out.writer)];
        lastSeen[size_t(out.writer)] = out.seq;
    }
    for (auto& t : writers)
        t.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(backwards);
    EXPECT_GT(takes, 0);
    EXPECT_EQ(slot.Version(), uint64_t(kWriters) * kPuts);
    // Everything was taken: no value is news any more, but the newest stays,
    // and it is the last put of whichever writer put last.
    EXPECT_FALSE(slot.Take(out));
    ASSERT_TRUE(slot.Get(out));
    EXPECT_EQ(out.seq, kPuts - 1);
    slot.Clear();
    EXPECT_FALSE(slot.Get(out));
    EXPECT_EQ(slot.Version(), 0u);
}
