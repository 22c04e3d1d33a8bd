/*
 * Runs the exchanges of all attached jobs on one device thread, one job at a time and in turn, and
 * keeps calls from other threads out of the library while an exchange runs. Request sets a job's
 * flag and wakes the thread. Loop holds call_ and, under list_, asks Pick for the next requested
 * job whose rest has passed. It runs Exchange with list_ released, then records the returned rest
 * either for that job (notBefore_) or for the whole worker (restUntil_). Detach and StopAll mark
 * jobs as leaving, so a Pause returns early, then wait for call_ through TCallLock. Loop yields to
 * TCallLock, so these calls return only after the exchange under way has ended.
 */
#include "hardware/core/LibraryWorker.h"

#include <algorithm>
#include <thread>

namespace vk {

namespace {
using Clock = std::chrono::steady_clock;

// Adds one to the truncated milliseconds and clamps the result to 1..60000, so a wait never ends
// before the deadline and is never zero: 0.4 ms left gives 0+1 = 1, and a time already past also
// gives 1.
int MsUntil(Clock::time_point now, Clock::time_point then)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(then - now).count() + 1;
    return int(std::clamp<long long>(ms, 1, 60000));
}
} // namespace

// Detaching here waits for an exchange of this job that is under way.
TLibraryJob::~TLibraryJob() { Leave(); }

void TLibraryJob::Leave()
{
    if (worker_)
        worker_->Detach(*this);
}

// Reads worker_ once, so the check and the wake use the same pointer. The flag is stored before
// the wake so the woken loop sees it, and repeated requests before Pick clears the flag count as
// one.
void TLibraryJob::Request()
{
    TLibraryWorker* w = worker_;
    if (!w)
        return;
    requested_.store(true, std::memory_order_release);
    w->thread_.Wake();
}

TLibraryWorker::TLibraryWorker(TRest rest) : rest_(rest)
{
    // A run's components join without allocating in most runs.
    jobs_.reserve(64);
}

TLibraryWorker::~TLibraryWorker() { StopAll(); }

// A job that is already attached here returns true at once; a job attached elsewhere is detached
// first. Its flags and notBefore_ are reset under list_, so state left from a former run neither
// triggers nor delays an exchange. If the thread is not running and cannot start, the job is taken
// out again and false is returned.
bool TLibraryWorker::Attach(TLibraryJob& job)
{
    if (job.worker_ == this)
        return true;
    if (job.worker_)
        job.worker_->Detach(job);
    {
        std::lock_guard<std::mutex> g(list_);
        job.requested_.store(false, std::memory_order_relaxed);
        job.leaving_.store(false, std::memory_order_relaxed);
        job.notBefore_ = {};
        jobs_.push_back(&job);
        job.worker_ = this;
    }
    if (thread_.Running() || thread_.Start([this](TDeviceThread& self) { Loop(self); }))
        return true;
    std::lock_guard<std::mutex> g(list_);
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
    job.worker_ = nullptr;
    return false;
}

// leaving_ is set and the thread woken before call_ is taken, so a Pause inside this job's
// exchange returns false and the call ends soon. next_ goes back to 0 because the erase shifts
// positions. The thread is stopped after the locks are released.
void TLibraryWorker::Detach(TLibraryJob& job)
{
    if (job.worker_ != this)
        return;
    // Ends a pause of the job's exchange; the call in the library finishes.
    job.leaving_.store(true, std::memory_order_release);
    stopping_.fetch_add(1, std::memory_order_acq_rel);
    thread_.Wake();
    bool last;
    {
        TCallLock call(*this);
        std::lock_guard<std::mutex> g(list_);
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
        job.worker_ = nullptr;
        job.requested_.store(false, std::memory_order_relaxed);
        job.leaving_.store(false, std::memory_order_relaxed);
        last = jobs_.empty();
        next_ = 0;
    }
    stopping_.fetch_sub(1, std::memory_order_acq_rel);
    idle_.notify_all();
    if (last)
        thread_.Stop();
}

// Does what Detach does for every job at once, and also clears restUntil_ so the next run does not
// start inside the library's rest.
void TLibraryWorker::StopAll()
{
    {
        std::lock_guard<std::mutex> g(list_);
        for (TLibraryJob* j : jobs_)
            j->leaving_.store(true, std::memory_order_release);
    }
    stopping_.fetch_add(1, std::memory_order_acq_rel);
    thread_.Wake();
    {
        TCallLock call(*this);
        std::lock_guard<std::mutex> g(list_);
        for (TLibraryJob* j : jobs_) {
            j->worker_ = nullptr;
            j->requested_.store(false, std::memory_order_relaxed);
            j->leaving_.store(false, std::memory_order_relaxed);
        }
        jobs_.clear();
        next_ = 0;
        restUntil_ = {};
    }
    stopping_.fetch_sub(1, std::memory_order_acq_rel);
    idle_.notify_all();
    thread_.Stop();
}

// Loops because Wait can return early on any wake. It returns false as soon as a stop is asked or
// the current job leaves, and true only after the full ms have passed.
bool TLibraryWorker::Pause(int ms)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (thread_.StopRequested() || (current_ && current_->leaving_.load(std::memory_order_acquire)))
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return true;
        // A wake meant for the turn is not lost: the loop looks at every
        // job's request after the exchange.
        thread_.Wait(MsUntil(now, until));
    }
}

// While the library rests, no job is picked; waitMs is the remaining rest only if some job is
// waiting, and otherwise stays -1. The scan starts at next_ and wraps, so with 3 jobs and next_ =
// 2 the order is 2, 0, 1. The flag is cleared before returning, so a request made during the
// exchange asks for another one.
TLibraryJob* TLibraryWorker::Pick(Clock::time_point now, int& waitMs)
{
    waitMs = -1;
    if (now < restUntil_) {
        const bool any = std::any_of(jobs_.begin(), jobs_.end(), [](TLibraryJob* j) { return j->Requested(); });
        if (any)
            waitMs = MsUntil(now, restUntil_);
        return nullptr;
    }
    const size_t n = jobs_.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (next_ + k) % n;
        TLibraryJob* j = jobs_[i];
        if (!j->Requested() || j->leaving_.load(std::memory_order_acquire))
            continue;
        if (now < j->notBefore_) {
            const int w = MsUntil(now, j->notBefore_);
            waitMs = waitMs < 0 ? w : std::min(waitMs, w);
            continue;
        }
        j->requested_.store(false, std::memory_order_release);
        next_ = i + 1;
        return j;
    }
    return nullptr;
}

bool TLibraryWorker::IdleLocked() const
{
    // The caller holds list_.
    return !busy_ && std::none_of(jobs_.begin(), jobs_.end(), [](TLibraryJob* j) { return j->Requested(); });
}

bool TLibraryWorker::WaitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> g(list_);
    // The predicate is checked again on every idle_ notify, which Loop and the stops send.
    return idle_.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] {
        // A request made after the last look wakes the worker, not this wait:
        // look again now and then.
        return IdleLocked();
    });
}

// The loop gives way while waiters_ > 0, so a TCallLock gets call_ before the loop can take it
// again. Exchange runs with call_ held but list_ released, so Request, Attach and WaitIdle are not
// blocked by a long call. A negative rest counts as 0.
void TLibraryWorker::Loop(TDeviceThread& self)
{
    while (!self.StopRequested()) {
        // A start, a stop or a call outside goes first: an exchange a step
        // asked for can wait that long, they cannot.
        while (waiters_.load(std::memory_order_acquire) > 0 && !self.StopRequested())
            std::this_thread::yield();
        int waitMs = -1;
        {
            std::lock_guard<std::mutex> call(call_);
            TLibraryJob* job;
            {
                std::lock_guard<std::mutex> g(list_);
                job = Pick(Clock::now(), waitMs);
                busy_ = job != nullptr;
            }
            if (job) {
                current_ = job;
                const int rest = std::max(0, job->Exchange(*this));
                current_ = nullptr;
                {
                    std::lock_guard<std::mutex> g(list_);
                    // The rest is counted from the end of the exchange, not from its start.
                    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(rest);
                    if (rest_ == TRest::Library)
                        restUntil_ = until;
                    else
                        job->notBefore_ = until;
                    busy_ = false;
                }
                idle_.notify_all();
                // Skips the sleep, so the next requested job is picked at once.
                continue;
            }
        }
        idle_.notify_all();
        self.Wait(waitMs);
    }
}

} // namespace vk
