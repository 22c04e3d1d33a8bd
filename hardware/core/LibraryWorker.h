#pragma once
// The calls into a vendor library that talks to its device over USB run on
// one worker thread per device, never in the simulation step: the step hands
// a job over and takes its results in a later step. Every component on one
// device shares that device's worker, so the library is never called on two
// threads at once for one device, and the calls keep the order in which the
// components handed their jobs over.
//
// A component owns its jobs: objects with room for their arguments and
// results, made before the run. Posting one copies nothing and allocates
// nothing; a job is queued at most once at a time, so the room a component
// reserves for its jobs at the start of a run is all the queue ever needs.
//
//   worker_ = TLibraryWorker::ForDevice("CH341DLL#0");   // start of the run
//   worker_->Reserve(2);
//   worker_->Post(open_);
//   ...
//   if (!scan_.Busy()) { take scan_'s results; worker_->Post(scan_); }  // step
//   ...
//   worker_->Post(close_); worker_->Finish(close_); worker_.reset();  // stop
#include "hardware/core/DeviceThread.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vk {

class TLibraryWorker;

class TLibraryJob {
public:
    virtual ~TLibraryJob() = default;
    // Handed over and not yet run to its end: its data belongs to the worker.
    bool Busy() const { return busy_.load(std::memory_order_acquire); }
    // Whether the job was asked to end early (TLibraryWorker::Cancel).
    bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }

protected:
    friend class TLibraryWorker;
    // On the worker thread.
    virtual void Run(TLibraryWorker& worker) = 0;

private:
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancelled_{false};
};

// A job that makes the same calls every time (opening or closing a device).
class TLibraryCall final : public TLibraryJob {
public:
    explicit TLibraryCall(std::function<void()> calls) : calls_(std::move(calls)) {}

protected:
    void Run(TLibraryWorker&) override
    {
        if (calls_)
            calls_();
    }

private:
    std::function<void()> calls_;
};

class TLibraryWorker {
public:
    // The worker of one device, named by its library and its number there
    // ("CH341DLL#0"): made, with its thread, for the first component that
    // asks, and ended when the last one lets go. User-interface thread.
    static std::shared_ptr<TLibraryWorker> ForDevice(const std::string& device);
    ~TLibraryWorker();
    TLibraryWorker(const TLibraryWorker&) = delete;
    TLibraryWorker& operator=(const TLibraryWorker&) = delete;

    const std::string& Device() const { return device_; }
    // Room in the queue for n more jobs; before the caller posts any.
    void Reserve(size_t n);
    // Queues the job behind those handed over before. False, and nothing
    // queued, while the job is still busy or the queue has no room left (the
    // caller reserved too little), or when the worker has no thread.
    bool Post(TLibraryJob& job);
    // Asks a queued or running job to end early: its pauses end at once.
    void Cancel(TLibraryJob& job);
    // Waits until the job is no longer busy (the start or stop of a run).
    void Finish(const TLibraryJob& job);
    // For a job's Run: waits ms on the worker (the device needs a pause
    // between two calls). False, at once, when the job was cancelled.
    bool Pause(const TLibraryJob& job, int ms);

    // Waits up to timeoutMs until no worker has a job queued or running;
    // true when that happened. For tests and benchmarks: it allocates nothing.
    static bool WaitAllIdle(int timeoutMs);

private:
    explicit TLibraryWorker(std::string device);
    void Loop(TDeviceThread& self);
    TLibraryJob* Next();

    std::string device_;
    std::mutex m_;
    std::vector<TLibraryJob*> ring_;
    size_t head_ = 0, count_ = 0;
    bool started_ = false;
    TDeviceThread thread_;
};

} // namespace vk
