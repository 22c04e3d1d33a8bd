// The per-device library worker: the components of one device share one
// worker and its thread, their jobs run in the order they were handed over,
// a job is queued once at a time, and a cancelled job's pause ends at once.
#include "hardware/core/LibraryWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace vk;

namespace {

// A job that notes its name and thread, and waits at a gate the test opens.
struct TGate {
    std::mutex m;
    std::condition_variable cv;
    bool open = true;
    int held = 0;
    void Set(bool o)
    {
        {
            std::lock_guard g(m);
            open = o;
        }
        cv.notify_all();
    }
    bool WaitHeld(int n)
    {
        std::unique_lock g(m);
        return cv.wait_for(g, std::chrono::seconds(20), [&] { return held >= n; });
    }
};

struct TNoteJob final : TLibraryJob {
    TNoteJob(std::string name, std::string& log, std::mutex& m, TGate& gate)
        : Name(std::move(name)), Log(log), M(m), Gate(gate)
    {
    }
    void Run(TLibraryWorker&) override
    {
        {
            std::unique_lock g(Gate.m);
            ++Gate.held;
            Gate.cv.notify_all();
            Gate.cv.wait(g, [&] { return Gate.open; });
            --Gate.held;
        }
        std::lock_guard g(M);
        Log += Name + " ";
        Thread = std::this_thread::get_id();
    }
    std::string Name;
    std::string& Log;
    std::mutex& M;
    TGate& Gate;
    std::thread::id Thread;
};

} // namespace

TEST(LibraryWorker, OneDeviceOneThreadInTheOrderJobsWereHandedOver)
{
    std::string log;
    std::mutex m;
    TGate gate;
    auto a = TLibraryWorker::ForDevice("TestLib#0");
    auto b = TLibraryWorker::ForDevice("TestLib#0");
    auto other = TLibraryWorker::ForDevice("TestLib#1");
    EXPECT_EQ(a, b) << "one worker per device";
    EXPECT_NE(a, other);
    a->Reserve(2);
    b->Reserve(1);
    other->Reserve(1);
    TNoteJob first("first", log, m, gate), second("second", log, m, gate), third("third", log, m, gate),
        elsewhere("elsewhere", log, m, gate);

    gate.Set(false);
    ASSERT_TRUE(a->Post(first));
    ASSERT_TRUE(gate.WaitHeld(1));
    EXPECT_TRUE(first.Busy());
    EXPECT_FALSE(a->Post(first)) << "a busy job is not queued twice";
    ASSERT_TRUE(b->Post(second));
    ASSERT_TRUE(a->Post(third));
    ASSERT_TRUE(other->Post(elsewhere));
    // The other device's worker runs beside the held one.
    ASSERT_TRUE(gate.WaitHeld(2));
    EXPECT_FALSE(TLibraryWorker::WaitAllIdle(0));
    gate.Set(true);
    ASSERT_TRUE(TLibraryWorker::WaitAllIdle(20000));
    a->Finish(third);
    EXPECT_FALSE(third.Busy());

    std::string order;
    for (const char* name : {"first", "second", "third"})
        order += std::string(name) + " ";
    std::string ours;
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find(' ', at);
        const std::string word = log.substr(at, end - at);
        if (word != "elsewhere")
            ours += word + " ";
        at = end + 1;
    }
    EXPECT_EQ(ours, order);
    EXPECT_EQ(first.Thread, second.Thread);
    EXPECT_EQ(first.Thread, third.Thread);
    EXPECT_NE(first.Thread, elsewhere.Thread);
    EXPECT_NE(first.Thread, std::this_thread::get_id());
}

TEST(LibraryWorker, ACancelledJobsPauseEndsAtOnce)
{
    struct TPausing final : TLibraryJob {
        std::atomic<bool> started{false};
        bool paused = true;
        void Run(TLibraryWorker& w) override
        {
            started = true;
            // Far longer than the test waits: only the cancel ends it.
            paused = w.Pause(*this, 60000);
        }
    } job;
    auto w = TLibraryWorker::ForDevice("TestLib#2");
    w->Reserve(1);
    ASSERT_TRUE(w->Post(job));
    w->Cancel(job);
    w->Finish(job);
    EXPECT_TRUE(job.started);
    EXPECT_FALSE(job.paused) << "the pause ended early";
}
