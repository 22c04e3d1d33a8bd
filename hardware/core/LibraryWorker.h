#pragma once
// The worker of a vendor library whose calls talk to a device over USB or a
// network (they may take as long as the device or the library's own
// time-out wants). The components of a run that use the library each give it
// a job; a step only hands its outputs over, asks for an exchange and takes
// the newest values, and the worker runs the exchanges one at a time, in
// turn. Calls made outside the worker (opening and closing at a start or a
// stop) go through Locked(), so no two threads are ever inside the library
// at once, whatever handles the components share.
//
// A stop ends the work promptly: an exchange under way finishes its call in
// the library (a pause inside it ends at once), nothing new starts; Detach
// and StopAll wait for exactly that call.
#include "hardware/core/DeviceThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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

    // On the worker, with the library to itself: one exchange. Returns the
    // milliseconds to rest after it (the job alone, or the whole library for
    // a worker that rests as one).
    virtual int Exchange(TLibraryWorker& worker) = 0;

    // For the step: asks for an exchange; asks made before it begins count
    // once. Allocates nothing and never waits. Nothing while not attached.
    void Request();
    // Attached to a worker (from the start until the stop).
    bool Attached() const { return worker_ != nullptr; }
    // Asked for and not yet begun.
    bool Requested() const { return requested_.load(std::memory_order_acquire); }
    // Leaves the worker (see TLibraryWorker::Detach). The class that defines
    // Exchange leaves before it is destroyed.
    void Leave();

private:
    friend class TLibraryWorker;
    TLibraryWorker* worker_ = nullptr;
    std::atomic<bool> requested_{false};
    std::atomic<bool> leaving_{false};
    std::chrono::steady_clock::time_point notBefore_{};
};

class TLibraryWorker {
public:
    // Job: each job rests after its own exchange, the others go on.
    // Library: the library rests after every exchange (a module bus that
    // wants a pause between requests, whoever makes them).
    enum class TRest { Job, Library };
    explicit TLibraryWorker(TRest rest = TRest::Job);
    ~TLibraryWorker();
    TLibraryWorker(const TLibraryWorker&) = delete;
    TLibraryWorker& operator=(const TLibraryWorker&) = delete;

    // Start of a run: the job joins the turn; the thread starts with the
    // first job. False when no thread can be had (the job is not attached).
    bool Attach(TLibraryJob& job);
    // The job leaves: its exchange under way ends first, nothing of it starts
    // after. The last job to leave ends the thread.
    void Detach(TLibraryJob& job);
    // Every job leaves and the thread ends (the first stop of a run: the
    // modules are closed next, so nothing may reach them after it).
    void StopAll();

    // Runs f on the calling thread with the library to itself (waits for an
    // exchange under way).
    template <class F> decltype(auto) Locked(F&& f)
    {
        TCallLock g(*this);
        return f();
    }

    // Inside Exchange: pauses ms, unless the run stops or the job leaves;
    // false then (the exchange starts no further call).
    bool Pause(int ms);
    bool Running() const { return thread_.Running(); }
    // A stop (Detach or StopAll) waits for the exchange under way. For tests.
    bool Stopping() const { return stopping_.load(std::memory_order_acquire) > 0; }
    // A call from outside (Locked, a stop) waits for the library. For tests.
    bool CallWaiting() const { return waiters_.load(std::memory_order_acquire) > 0; }
    // Waits until no attached job is asked for and no exchange runs; false
    // after timeoutMs. For tests and benchmarks.
    bool WaitIdle(int timeoutMs);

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
    void Loop(TDeviceThread& self);
    // Under list_: the job whose turn it is, or null and how long to wait.
    TLibraryJob* Pick(std::chrono::steady_clock::time_point now, int& waitMs);
    bool IdleLocked() const;

    TRest rest_;
    TDeviceThread thread_;
    std::mutex call_; // held during an exchange and by Locked
    mutable std::mutex list_;
    std::condition_variable idle_;
    std::vector<TLibraryJob*> jobs_;
    size_t next_ = 0;
    bool busy_ = false;
    std::chrono::steady_clock::time_point restUntil_{};
    TLibraryJob* current_ = nullptr;
    std::atomic<int> stopping_{0};
    std::atomic<int> waiters_{0};
};

} // namespace vk
