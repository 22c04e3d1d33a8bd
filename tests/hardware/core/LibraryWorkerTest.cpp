// The worker of a device library: exchanges one at a time and in turn, a
// stop that waits for the call under way and starts nothing after it, calls
// from outside that wait for an exchange. Exchanges are held at a gate the
// test opens, so nothing here depends on timing.
#include "hardware/core/LibraryWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace vk;

namespace {

constexpr auto kBound = std::chrono::seconds(10);

// What happened, in order, on whichever thread.
struct TJournal {
    std::mutex m;
    std::string text;
    void Add(const std::string& s)
    {
        std::lock_guard<std::mutex> g(m);
        text += s + ";";
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> g(m);
        return text;
    }
};

// A gate an exchange waits at until the test opens it.
struct TGate {
    std::mutex m;
    std::condition_variable cv;
    bool closed = false, waiting = false;
    void Pass()
    {
        std::unique_lock<std::mutex> g(m);
        waiting = true;
        cv.notify_all();
        cv.wait_for(g, kBound, [this] { return !closed; });
        waiting = false;
    }
    bool Waiting()
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, kBound, [this] { return waiting; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> g(m);
        closed = false;
        cv.notify_all();
    }
};

class TJob : public TLibraryJob {
public:
    TJob(std::string name, TJournal& j, TGate* gate = nullptr) : name_(std::move(name)), journal_(j), gate_(gate) {}
    ~TJob() override { Leave(); }
    int Exchange(TLibraryWorker& w) override
    {
        journal_.Add(name_);
        if (gate_) {
            gate_->Pass();
            journal_.Add(name_ + " end");
        }
        // A pause inside the exchange ends when the job has to leave.
        if (!w.Pause(pause))
            journal_.Add(name_ + " cut");
        return 0;
    }
    int pause = 0;

private:
    std::string name_;
    TJournal& journal_;
    TGate* gate_;
};

// Opens the gate once a stop waits for the exchange held at it.
std::thread OpenWhenStopping(TLibraryWorker& w, TGate& gate)
{
    return std::thread([&w, &gate] {
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (!w.Stopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        gate.Open();
    });
}

TEST(LibraryWorker, JobsTakeTurnsAndAStopWaitsForTheCallUnderWayAndStartsNothingAfter)
{
    TLibraryWorker worker;
    TJournal journal;
    TGate gate;
    TJob a("a", journal, &gate), b("b", journal);
    a.pause = 60000;
    ASSERT_TRUE(worker.Attach(a));
    ASSERT_TRUE(worker.Attach(b));
    gate.closed = true;
    a.Request();
    ASSERT_TRUE(gate.Waiting());
    b.Request();
    b.Request(); // asked again before it ran: one exchange
    EXPECT_TRUE(b.Requested()) << "b waits for a's exchange";
    std::thread opener = OpenWhenStopping(worker, gate);
    worker.StopAll();
    opener.join();
    EXPECT_EQ(journal.Text(), "a;a end;a cut;") << "a's pause ended at the stop; b's exchange never began";
    EXPECT_FALSE(worker.Running());
    EXPECT_FALSE(a.Attached());
    EXPECT_FALSE(b.Attached());
    b.Request(); // after the stop: nothing
    EXPECT_TRUE(worker.WaitIdle(10000));
    EXPECT_EQ(journal.Text(), "a;a end;a cut;");

    // A new run: the turn goes on from the start.
    ASSERT_TRUE(worker.Attach(a));
    ASSERT_TRUE(worker.Attach(b));
    a.pause = 0;
    a.Request();
    ASSERT_TRUE(worker.WaitIdle(10000));
    b.Request();
    ASSERT_TRUE(worker.WaitIdle(10000));
    EXPECT_EQ(journal.Text(), "a;a end;a cut;a;a end;b;");
    worker.Detach(a);
    EXPECT_TRUE(worker.Running()) << "b is still attached";
    worker.Detach(b);
    EXPECT_FALSE(worker.Running()) << "the last job to leave ends the thread";
}

TEST(LibraryWorker, ACallFromOutsideWaitsForTheExchangeUnderWayAndGoesBeforeTheNext)
{
    TLibraryWorker worker;
    TJournal journal;
    TGate gate;
    TJob a("a", journal, &gate), b("b", journal);
    ASSERT_TRUE(worker.Attach(a));
    ASSERT_TRUE(worker.Attach(b));
    gate.closed = true;
    a.Request();
    ASSERT_TRUE(gate.Waiting());
    b.Request();
    std::thread outside([&] { worker.Locked([&] { journal.Add("close"); }); });
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (!worker.CallWaiting() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_TRUE(worker.CallWaiting());
    EXPECT_EQ(journal.Text(), "a;") << "the outside call waits while a's exchange holds the library";
    gate.Open();
    outside.join();
    ASSERT_TRUE(worker.WaitIdle(10000));
    EXPECT_EQ(journal.Text(), "a;a end;close;b;") << "the waiting call goes before b's exchange";
    worker.StopAll();
}

} // namespace
