// The worker of a device library: the components of one device share one
// worker and its thread; exchanges run one at a time in the order they were
// asked for, a job resting after its exchange lets the others go first, a
// library rest holds every job back; a stop waits for the call under way and
// starts nothing after it; a stop that finishes a job ends its pauses; calls
// from outside wait for an exchange and go before the next. Exchanges are
// held at a gate the test opens, so the order of events is the test's.
#include "hardware/framework/LibraryWorker.h"

#include "support/HeldCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace vk;

namespace {

constexpr auto kWorkerBound = std::chrono::seconds(10);
constexpr int kWorkerBoundMs = 10000;

// What happened, in order, on whichever thread.
struct TWorkerJournal {
    std::mutex m;
    std::condition_variable cv;
    std::string text;
    void Add(const std::string& s)
    {
        {
            std::lock_guard<std::mutex> g(m);
            text += s + ";";
        }
        cv.notify_all();
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> g(m);
        return text;
    }
    // Until the journal holds s; false after the bound.
    bool WaitFor(const std::string& s)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, kWorkerBound, [&] { return text.find(s) != std::string::npos; });
    }
};

// A gate an exchange waits at until the test opens it.
struct TWorkerGate {
    std::mutex m;
    std::condition_variable cv;
    bool closed = false;
    int waiting = 0;
    void Pass()
    {
        std::unique_lock<std::mutex> g(m);
        ++waiting;
        cv.notify_all();
        cv.wait_for(g, kWorkerBound, [this] { return !closed; });
        --waiting;
    }
    // Until n exchanges wait at the gate; false after the bound.
    bool Waiting(int n = 1)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, kWorkerBound, [&] { return waiting >= n; });
    }
    void Close()
    {
        std::lock_guard<std::mutex> g(m);
        closed = true;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> g(m);
            closed = false;
        }
        cv.notify_all();
    }
};

class TWorkerJob : public TLibraryJob {
public:
    TWorkerJob(std::string name, TWorkerJournal& j, TWorkerGate* gate = nullptr) : name_(std::move(name)), journal_(j), gate_(gate) {}
    ~TWorkerJob() override { Leave(); }
    int Exchange(TLibraryWorker& w) override
    {
        thread = std::this_thread::get_id();
        began = std::chrono::steady_clock::now();
        journal_.Add(name_);
        if (gate_) {
            gate_->Pass();
            journal_.Add(name_ + " end");
        }
        // A pause inside the exchange ends when a stop waits for the job.
        if (!w.Pause(pause))
            journal_.Add(name_ + " cut");
        ended = std::chrono::steady_clock::now();
        return rest;
    }
    int pause = 0;
    int rest = 0;
    std::thread::id thread;
    std::chrono::steady_clock::time_point began, ended;

private:
    std::string name_;
    TWorkerJournal& journal_;
    TWorkerGate* gate_;
};

// Opens the gate once a stop waits for the exchange held at it.
std::thread OpenWhenWorkerStops(TLibraryWorker& w, TWorkerGate& gate)
{
    return std::thread([&w, &gate] {
        const auto until = std::chrono::steady_clock::now() + kWorkerBound;
        while (!w.Stopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        gate.Open();
    });
}

TEST(LibraryWorker, OneDeviceOneThreadInTheOrderTheExchangesWereAskedFor)
{
    TLibraryWorker& a = TLibraryWorker::ForDevice("TestLib#0");
    TLibraryWorker& b = TLibraryWorker::ForDevice("TestLib#0");
    TLibraryWorker& other = TLibraryWorker::ForDevice("TestLib#1");
    EXPECT_EQ(&a, &b) << "one worker per device";
    EXPECT_NE(&a, &other);
    TWorkerJournal journal;
    TWorkerGate gate;
    TWorkerJob first("first", journal, &gate), second("second", journal), third("third", journal),
        elsewhere("elsewhere", journal, &gate);
    EXPECT_FALSE(first.Request()) << "not attached: nothing is asked for";
    ASSERT_TRUE(a.Attach(first));
    ASSERT_TRUE(b.Attach(second));
    ASSERT_TRUE(a.Attach(third));
    ASSERT_TRUE(other.Attach(elsewhere));

    gate.Close();
    ASSERT_TRUE(first.Request());
    ASSERT_TRUE(gate.Waiting(1));
    EXPECT_TRUE(first.Busy());
    EXPECT_FALSE(first.Requested()) << "under way";
    ASSERT_TRUE(second.Request());
    ASSERT_TRUE(third.Request());
    ASSERT_TRUE(second.Request()) << "asked again before it began: once";
    ASSERT_TRUE(first.Request()) << "asked again while it runs: once more, after the others";
    EXPECT_TRUE(second.Requested());
    // The other device's worker runs beside the held one.
    ASSERT_TRUE(elsewhere.Request());
    ASSERT_TRUE(gate.Waiting(2));
    EXPECT_FALSE(TLibraryWorker::WaitAllIdle(0));
    EXPECT_FALSE(a.WaitIdle(0));
    gate.Open();
    ASSERT_TRUE(TLibraryWorker::WaitAllIdle(kWorkerBoundMs));
    EXPECT_TRUE(a.WaitIdle(0));
    EXPECT_FALSE(first.Busy());
    EXPECT_FALSE(second.Busy());

    std::string ours;
    const std::string log = journal.Text();
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find(';', at);
        const std::string word = log.substr(at, end - at);
        if (word.rfind("elsewhere", 0) != 0)
            ours += word + ";";
        at = end + 1;
    }
    EXPECT_EQ(ours, "first;first end;second;third;first;first end;");
    EXPECT_EQ(first.thread, second.thread);
    EXPECT_EQ(first.thread, third.thread);
    EXPECT_NE(first.thread, elsewhere.thread);
    EXPECT_NE(first.thread, std::this_thread::get_id());
    a.StopAll();
    other.StopAll();
}

TEST(LibraryWorker, JobsTakeTurnsAndAStopWaitsForTheCallUnderWayAndStartsNothingAfter)
{
    TLibraryWorker worker;
    TWorkerJournal journal;
    TWorkerGate gate;
    TWorkerJob a("a", journal, &gate), b("b", journal);
    a.pause = 60000;
    ASSERT_TRUE(worker.Attach(a));
    ASSERT_TRUE(worker.Attach(b));
    gate.Close();
    a.Request();
    ASSERT_TRUE(gate.Waiting());
    b.Request();
    b.Request(); // asked again before it ran: one exchange
    EXPECT_TRUE(b.Requested()) << "b waits for a's exchange";
    std::thread opener = OpenWhenWorkerStops(worker, gate);
    worker.StopAll();
    opener.join();
    EXPECT_EQ(journal.Text(), "a;a end;a cut;") << "a's pause ended at the stop; b's exchange never began";
    EXPECT_FALSE(worker.Running());
    EXPECT_FALSE(a.Attached());
    EXPECT_FALSE(b.Attached());
    EXPECT_FALSE(b.Busy());
    EXPECT_FALSE(b.Request()) << "after the stop: nothing";
    EXPECT_TRUE(worker.WaitIdle(kWorkerBoundMs));
    EXPECT_EQ(journal.Text(), "a;a end;a cut;");

    // A new run: the turn goes on from the start.
    ASSERT_TRUE(worker.Attach(a));
    ASSERT_TRUE(worker.Attach(b));
    a.pause = 0;
    a.Request();
    ASSERT_TRUE(worker.WaitIdle(kWorkerBoundMs));
    b.Request();
    ASSERT_TRUE(worker.WaitIdle(kWorkerBoundMs));
    EXPECT_EQ(journal.Text(), "a;a end;a cut;a;a end;b;");
    worker.Detach(a);
    EXPECT_TRUE(worker.Running()) << "b is still attached";
    worker.Detach(b);
    EXPECT_FALSE(worker.Running()) << "the last job to leave ends the thread";
}

TEST(LibraryWorker, ACallFromOutsideWaitsForTheExchangeUnderWayAndGoesBeforeTheNext)
{
    TLibraryWorker worker;
    TWorkerJournal journal;
    TWorkerGate gate;
    TWorkerJob a("a", journal, &gate), b("b", journal);
    ASSERT_TRUE(worker.Attach(a));
    ASSERT_TRUE(worker.Attach(b));
    gate.Close();
    a.Request();
    ASSERT_TRUE(gate.Waiting());
    b.Request();
    std::thread outside([&] { worker.Locked([&] { journal.Add("close"); }); });
    const auto until = std::chrono::steady_clock::now() + kWorkerBound;
    while (!worker.CallWaiting() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_TRUE(worker.CallWaiting());
    EXPECT_EQ(journal.Text(), "a;") << "the outside call waits while a's exchange holds the library";
    gate.Open();
    outside.join();
    ASSERT_TRUE(worker.WaitIdle(kWorkerBoundMs));
    EXPECT_EQ(journal.Text(), "a;a end;close;b;") << "the waiting call goes before b's exchange";
    worker.StopAll();
}

// A stop that detaches a job drops its run still queued; one that finishes
// a job has that run made, with its pauses cut short (the device's timing
// does not hold a stop).
TEST(LibraryWorker, DetachDropsAQueuedRunFinishMakesItWithoutItsPauses)
{
    TLibraryWorker worker;
    TWorkerJournal journal;
    TWorkerGate gate;
    TWorkerJob held("held", journal, &gate), dropped("dropped", journal), finished("finished", journal);
    finished.pause = 60000; // far longer than the test waits: only the stop ends it
    ASSERT_TRUE(worker.Attach(held));
    ASSERT_TRUE(worker.Attach(dropped));
    ASSERT_TRUE(worker.Attach(finished));

    gate.Close();
    held.Request();
    ASSERT_TRUE(gate.Waiting());
    dropped.Request();
    std::thread opener = OpenWhenWorkerStops(worker, gate);
    worker.Detach(dropped);
    opener.join();
    EXPECT_FALSE(dropped.Busy());
    EXPECT_FALSE(dropped.Attached());
    ASSERT_TRUE(worker.WaitIdle(kWorkerBoundMs));
    EXPECT_EQ(journal.Text(), "held;held end;") << "the detached job's run never began";

    gate.Close();
    held.Request();
    ASSERT_TRUE(gate.Waiting());
    finished.Request();
    opener = OpenWhenWorkerStops(worker, gate);
    worker.Finish(finished);
    opener.join();
    EXPECT_FALSE(finished.Busy());
    EXPECT_TRUE(finished.Attached());
    EXPECT_EQ(journal.Text(), "held;held end;held;held end;finished;finished cut;");
    worker.StopAll();
}

// The ports of one device leave together: the run under way ends, and the
// run another of them was asked for never begins.
TEST(LibraryWorker, JobsThatLeaveTogetherBeginNoRunWhileTheRunUnderWayEnds)
{
    TLibraryWorker worker;
    TWorkerJournal journal;
    TWorkerGate gate;
    TWorkerJob held("held", journal, &gate), next("next", journal);
    ASSERT_TRUE(worker.Attach(held));
    ASSERT_TRUE(worker.Attach(next));
    gate.Close();
    held.Request();
    ASSERT_TRUE(gate.Waiting());
    next.Request();
    std::thread opener = OpenWhenWorkerStops(worker, gate);
    TLibraryJob* jobs[] = {&held, &next};
    worker.Detach(jobs);
    opener.join();
    EXPECT_FALSE(held.Attached());
    EXPECT_FALSE(next.Attached());
    EXPECT_FALSE(next.Busy());
    EXPECT_EQ(journal.Text(), "held;held end;held cut;") << "the other job's run never began";
    EXPECT_FALSE(worker.Running()) << "the last jobs took the thread with them";
}

// A job that leaves while another stays: the thread goes on, so only the
// wait for the library keeps the job's exchange from running on after the
// stop (and into data its owner frees next).
TEST(LibraryWorker, DetachingOneOfTwoJobsWaitsForItsExchangeUnderWayAndTheOtherGoesOn)
{
    TLibraryWorker worker;
    TWorkerJournal journal;
    TWorkerGate gate;
    TWorkerJob held("held", journal, &gate), other("other", journal);
    held.pause = 60000; // far longer than the test waits: only the stop ends it
    ASSERT_TRUE(worker.Attach(held));
    ASSERT_TRUE(worker.Attach(other));
    gate.Close();
    held.Request();
    ASSERT_TRUE(gate.Waiting());
    other.Request();
    std::string atReturn;
    const bool waited = test::DetachWaitsForHeldCall(
        worker,
        [&] {
            worker.Detach(held);
            atReturn = journal.Text();
        },
        [&] { gate.Open(); });
    EXPECT_TRUE(waited) << "the stop returned while its job's exchange was still held";
    // The other job's run may follow before the stop has its turn.
    EXPECT_EQ(atReturn.substr(0, 23), "held;held end;held cut;")
        << "the exchange ended, its pause cut short, before the stop returned";
    EXPECT_FALSE(held.Attached());
    EXPECT_FALSE(held.Busy());
    EXPECT_TRUE(worker.Running()) << "the other job keeps the thread";
    EXPECT_TRUE(other.Attached());
    ASSERT_TRUE(worker.WaitIdle(kWorkerBoundMs));
    EXPECT_EQ(journal.Text(), "held;held end;held cut;other;") << "the other job's run, asked for before the stop, was made";
    EXPECT_FALSE(held.Request());
    ASSERT_TRUE(other.Request());
    ASSERT_TRUE(worker.WaitIdle(kWorkerBoundMs));
    EXPECT_EQ(journal.Text(), "held;held end;held cut;other;other;");
    worker.Detach(other);
    EXPECT_FALSE(worker.Running());
}

// A job resting after its exchange lets the jobs asked for after it go
// first; a library's rest holds every exchange back, the job's own next one
// too. A call from outside waits for neither.
TEST(LibraryWorker, AJobsRestLetsTheOthersGoFirstALibrarysRestHoldsThemAll)
{
    {
        TLibraryWorker worker(TLibraryWorker::TRest::Job);
        TWorkerJournal journal;
        TWorkerJob a("a", journal), b("b", journal);
        a.rest = 60000;
        ASSERT_TRUE(worker.Attach(a));
        ASSERT_TRUE(worker.Attach(b));
        a.Request();
        ASSERT_TRUE(worker.WaitIdle(kWorkerBoundMs));
        a.Request();
        b.Request();
        ASSERT_TRUE(journal.WaitFor("b;"));
        EXPECT_EQ(journal.Text(), "a;b;") << "b went before a, which rests";
        EXPECT_TRUE(a.Requested());
        worker.Locked([&] { journal.Add("outside"); });
        EXPECT_EQ(journal.Text(), "a;b;outside;");
        worker.StopAll();
        EXPECT_FALSE(a.Busy()) << "the stop drops the resting job's run";
    }
    {
        constexpr int kRestMs = 100;
        TLibraryWorker worker(TLibraryWorker::TRest::Library);
        TWorkerJournal journal;
        TWorkerGate gate;
        TWorkerJob a("a", journal, &gate), b("b", journal);
        a.rest = kRestMs;
        ASSERT_TRUE(worker.Attach(a));
        ASSERT_TRUE(worker.Attach(b));
        gate.Close();
        a.Request();
        ASSERT_TRUE(gate.Waiting());
        // b waits in the queue when a's exchange ends.
        b.Request();
        gate.Open();
        ASSERT_TRUE(worker.WaitIdle(kWorkerBoundMs));
        EXPECT_EQ(journal.Text(), "a;a end;b;");
        // However long the machine took, b never began inside a's rest.
        EXPECT_GE(b.began - a.ended, std::chrono::milliseconds(kRestMs));
        worker.StopAll();
    }
}

} // namespace
