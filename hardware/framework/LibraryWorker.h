#pragma once
// The calls into a vendor library that talks to its devices over USB or a
// network run on a worker thread, never in the simulation step: a call may
// take as long as the device or the library's own time-out wants. A worker
// serves one library (a driver's own, such as ETDLWorker()) or one device of
// a library (ForDevice("CH341DLL#0")); every component that calls it shares
// it, so no two threads are ever inside the library at once for it.
//
// How a driver uses it:
//   - Its jobs are objects it owns (TLibraryJob), with room for the data of
//     their calls. Exchange makes the calls on the worker and returns the
//     rest the device wants after them.
//   - The start of a run attaches each job (worker.Attach(job)); the first
//     one starts the thread.
//   - A step asks for a job's exchange (job.Request()). The job joins the
//     queue behind the jobs asked for before it, by any component, so the
//     calls keep the order of the asks; asks before it begins count once,
//     and an ask while it runs has it run once more. A step hands data over
//     and takes results through TLatestValue or atomics, or reads the job's
//     own data once it is no longer Busy(). Request allocates nothing and
//     never waits for the device.
//   - Calls from another thread (opening, closing, setting up, a settings
//     page) run in worker.Locked(f), between two exchanges; calls that a
//     start must not wait for are a job of their own (TLibraryCall).
//   - The stop: Detach(job), or StopAll() for every job of the worker,
//     drops the job's run still queued and waits only for the exchange
//     under way, whose pauses end at once; the last job to leave ends the
//     thread. Finish(job) before it has a queued run made first, its pauses
//     cut short too. The class that defines Exchange detaches in its own
//     destructor.
//
//   worker.Attach(scan_);                                    // start
//   if (!scan_.Busy()) { take scan_'s results; scan_.Request(); }  // step
//   worker.Detach(scan_);                                    // stop
//
// Attach, Detach, StopAll and Finish belong to the user-interface thread.
#include "hardware/framework/DeviceThread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <span>
#include <mutex>
#include <string>
#include <vector>

namespace vk {

class TLibraryWorker;

class TLibraryJob {
public:
    TLibraryJob() = default;
    TLibraryJob(const TLibraryJob&) = delete;
    TLibraryJob& operator=(const TLibraryJob&) = delete;
    // Leaves its worker.
    virtual ~TLibraryJob();

    // On the worker, with the library to itself: the job's calls. Returns
    // the milliseconds to rest after them (see TLibraryWorker::TRest).
    virtual int Exchange(TLibraryWorker& worker) = 0;

    // Queues the job's exchange (see above). False, and nothing queued,
    // while the job is not attached.
    bool Request();
    // Attached to a worker (from the start until the stop).
    bool Attached() const { return worker_.load(std::memory_order_acquire) != nullptr; }
    // Asked for and not yet begun.
    bool Requested() const { return queued_.load(std::memory_order_acquire); }
    // Asked for or under way: the data its calls use is the worker's.
    bool Busy() const { return busy_.load(std::memory_order_acquire); }
    // Leaves the worker (TLibraryWorker::Detach).
    void Leave();

private:
    friend class TLibraryWorker;
    std::atomic<TLibraryWorker*> worker_{nullptr};
    std::atomic<bool> queued_{false};
    std::atomic<bool> busy_{false};
    // A stop waits for the job: its pauses end at once.
    std::atomic<bool> cut_{false};
    std::chrono::steady_clock::time_point notBefore_{};
};

// A job that makes the same calls every time (opening or closing a device).
class TLibraryCall final : public TLibraryJob {
public:
    explicit TLibraryCall(std::function<void()> calls) : calls_(std::move(calls)) {}
    ~TLibraryCall() override { Leave(); }
    int Exchange(TLibraryWorker&) override
    {
        if (calls_)
            calls_();
        return 0;
    }

private:
    std::function<void()> calls_;
};

class TLibraryWorker {
public:
    // What the rest an exchange returns holds back. Job: that job's next
    // exchange, while the others go on. Library: every exchange (a module
    // bus that wants a pause between requests, whoever makes them). A call
    // through Locked waits for neither.
    enum class TRest { Job, Library };
    explicit TLibraryWorker(TRest rest = TRest::Job);
    ~TLibraryWorker();
    TLibraryWorker(const TLibraryWorker&) = delete;
    TLibraryWorker& operator=(const TLibraryWorker&) = delete;

    // The worker of one device, named by its library and its number there
    // ("CH341DLL#0"): made for the first component that asks, kept for the
    // rest of the program.
    static TLibraryWorker& ForDevice(const std::string& device);

    // The job joins the worker (a job of another worker leaves that first);
    // the thread starts with the first job. False when no thread can be had:
    // the job is not attached.
    bool Attach(TLibraryJob& job);
    // The job leaves: a run not yet begun is dropped, the run under way
    // ends first (its pauses at once), nothing of it starts after.
    void Detach(TLibraryJob& job)
    {
        TLibraryJob* one[] = {&job};
        Detach(one);
    }
    // The jobs of one device leave together: while the run under way ends,
    // none of them begins another.
    void Detach(std::span<TLibraryJob* const> jobs);
    // Every job leaves as in Detach, and the thread ends.
    void StopAll();
    // Waits until the job is no longer busy: a run still queued is made,
    // and its pauses, and those of a run under way, end at once. For a stop.
    void Finish(TLibraryJob& job);

    // Runs f on the calling thread with the library to itself: it waits for
    // the exchange under way and goes before the next. Not from an exchange.
    template <class F> decltype(auto) Locked(F&& f)
    {
        TCallLock g(*this);
        return f();
    }

    // Inside Exchange: pauses ms, unless a stop waits for the job or the
    // worker ends; false then (the exchange starts no further call).
    bool Pause(int ms);
    bool Running() const { return thread_.Running(); }

    // For tests and benchmarks. A stop (Detach, StopAll, Finish) waits for
    // the worker.
    bool Stopping() const { return stopping_.load(std::memory_order_acquire) > 0; }
    // A call from outside (Locked, a stop) waits for the library.
    bool CallWaiting() const { return waiters_.load(std::memory_order_acquire) > 0; }
    // Waits up to timeoutMs until no job of this worker (WaitIdle) or of any
    // worker (WaitAllIdle) is asked for or under way; false when that did
    // not happen. They allocate nothing.
    bool WaitIdle(int timeoutMs);
    static bool WaitAllIdle(int timeoutMs);

private:
    friend class TLibraryJob;
    // Holds call_; the worker lets a thread that waits for it go first.
    class TCallLock {
    public:
        explicit TCallLock(TLibraryWorker& w) : w_(w)
        {
            w.waiters_.fetch_add(1, std::memory_order_acq_rel);
            w.call_.lock();
            w.waiters_.fetch_sub(1, std::memory_order_acq_rel);
        }
        ~TCallLock() { w_.call_.unlock(); }
        TCallLock(const TCallLock&) = delete;
        TCallLock& operator=(const TCallLock&) = delete;

    private:
        TLibraryWorker& w_;
    };

    bool Queue(TLibraryJob& job);
    void Loop(TDeviceThread& self);
    // Under m_: the first queued job that does not rest, taken from the
    // queue; or null and how long to wait for one.
    TLibraryJob* Pick(std::chrono::steady_clock::time_point now, int& waitMs);
    // Under m_: job leaves the queue, and is no longer busy unless it runs.
    void Unqueue(TLibraryJob& job);
    void SetBusy(TLibraryJob& job, bool busy);
    // Under m_: the jobs that leave, as Detach and StopAll share it.
    void Drop(TLibraryJob& job);

    const TRest rest_;
    std::mutex call_; // held during an exchange and by Locked
    std::mutex m_;
    std::vector<TLibraryJob*> jobs_;  // attached
    std::vector<TLibraryJob*> queue_; // asked for, oldest first; room for every attached job
    TLibraryJob* current_ = nullptr;
    std::chrono::steady_clock::time_point restUntil_{};
    size_t pending_ = 0; // busy jobs, under the idle lock
    std::atomic<int> stopping_{0};
    std::atomic<int> waiters_{0};
    TDeviceThread thread_;
};

} // namespace vk
