/*
 * Runs a library's calls on one thread per worker, in the order they were asked for. Request puts
 * an attached job in the queue. Loop takes the first queued job that is not resting, runs its
 * Exchange while holding call_, and then sets that job's or the library's rest. Busy counts per
 * worker and over all workers change under gIdleMutex, so Finish and the idle waits can sleep on
 * one condition variable. Locks nest as call_, then m_, then gIdleMutex. Outside callers take
 * call_ through TCallLock, and Loop yields while any of them waits.
 */
#include "hardware/framework/LibraryWorker.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <thread>

namespace vk {

namespace {

using Clock = std::chrono::steady_clock;

// Adding 1 rounds the truncated milliseconds up, so a wait never ends just before the deadline.
// For example, 0.4 ms left gives 0 + 1 = 1. A deadline already passed gives a negative count,
// which the clamp raises to 1.
int MsUntil(Clock::time_point now, Clock::time_point then)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(then - now).count() + 1;
    return int(std::clamp<long long>(ms, 1, 60000));
}

// Jobs asked for or under way, on every worker; their ends are announced
// here, so that Finish and the idle waits sleep instead of polling.
std::mutex gIdleMutex;
std::condition_variable gIdleChanged;
// The number of busy jobs over all workers; WaitAllIdle waits for it to reach 0.
size_t gPending = 0;

} // namespace

TLibraryJob::~TLibraryJob() { Leave(); }

void TLibraryJob::Leave()
{
    // Detach waits for the exchange under way, so this must not be called from that job's own
    // Exchange.
    if (TLibraryWorker* w = worker_.load(std::memory_order_acquire))
        w->Detach(*this);
}

bool TLibraryJob::Request()
{
    // worker_ is read without a lock here. Queue checks it again under m_, so a Drop that runs at
    // the same time still wins.
    TLibraryWorker* w = worker_.load(std::memory_order_acquire);
    return w && w->Queue(*this);
}

TLibraryWorker::TLibraryWorker(TRest rest) : rest_(rest)
{
    // A run's components join without allocating in most runs.
    jobs_.reserve(64);
    queue_.reserve(64);
}

TLibraryWorker::~TLibraryWorker() { StopAll(); }

TLibraryWorker& TLibraryWorker::ForDevice(const std::string& device)
{
    static std::mutex m;
    static std::map<std::string, std::unique_ptr<TLibraryWorker>> workers;
    // Entries are never removed and each worker sits behind a unique_ptr, so the returned
    // reference stays valid for the rest of the program.
    std::lock_guard<std::mutex> g(m);
    std::unique_ptr<TLibraryWorker>& w = workers[device];
    if (!w)
        w = std::make_unique<TLibraryWorker>();
    return *w;
}

void TLibraryWorker::SetBusy(TLibraryJob& job, bool busy)
{
    {
        std::lock_guard<std::mutex> i(gIdleMutex);
        // An unchanged state returns at once, so a job is never counted twice. Only the change to
        // not busy notifies, because every waiter waits for idleness.
        if (job.busy_.load(std::memory_order_relaxed) == busy)
            return;
        job.busy_.store(busy, std::memory_order_release);
        if (busy) {
            ++pending_;
            ++gPending;
        } else {
            --pending_;
            --gPending;
        }
    }
    if (!busy)
        gIdleChanged.notify_all();
}

bool TLibraryWorker::Queue(TLibraryJob& job)
{
    {
        std::lock_guard<std::mutex> g(m_);
        // A job that was dropped, or that belongs to another worker, is refused while m_ is held.
        if (job.worker_.load(std::memory_order_relaxed) != this)
            return false;
        // Asks made before the run begins count once. A job that is running but no longer queued
        // falls through and is queued again, so it runs once more; SetBusy(true) changes nothing
        // for it, since it is still busy.
        if (job.queued_.load(std::memory_order_relaxed))
            return true;
        // Each attached job is queued once at most: Attach made the room.
        queue_.push_back(&job);
        job.queued_.store(true, std::memory_order_release);
        SetBusy(job, true);
    }
    thread_.Wake();
    return true;
}

void TLibraryWorker::Unqueue(TLibraryJob& job)
{
    // queued_ set means the job is in queue_, so find never returns end here.
    if (job.queued_.load(std::memory_order_relaxed)) {
        queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
        job.queued_.store(false, std::memory_order_release);
    }
    // The running job stays busy: Loop clears it after Exchange returns, if it was not asked for
    // again.
    if (&job != current_)
        SetBusy(job, false);
}

bool TLibraryWorker::Attach(TLibraryJob& job)
{
    TLibraryWorker* was = job.worker_.load(std::memory_order_acquire);
    if (was == this)
        return true;
    // The old worker's Detach waits for that worker's exchange under way before the job joins this
    // one.
    if (was)
        was->Detach(job);
    {
        std::lock_guard<std::mutex> g(m_);
        jobs_.push_back(&job);
        // With room for every attached job, Queue's push_back never allocates.
        queue_.reserve(jobs_.size());
        // A job that joins again must not find its pauses cut or a rest left from its last run.
        job.cut_.store(false, std::memory_order_relaxed);
        job.notBefore_ = {};
        job.worker_.store(this, std::memory_order_release);
    }
    if (thread_.Running() || thread_.Start([this](TDeviceThread& self) { Loop(self); }))
        return true;
    std::lock_guard<std::mutex> g(m_);
    // Attaching failed because no thread could be started, so the job leaves again and Attached()
    // stays false.
    Drop(job);
    return false;
}

void TLibraryWorker::Drop(TLibraryJob& job)
{
    // Asks from now on find no worker; a run not begun is dropped; a pause
    // of the run under way ends.
    job.worker_.store(nullptr, std::memory_order_release);
    job.cut_.store(true, std::memory_order_release);
    Unqueue(job);
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
}

void TLibraryWorker::Detach(std::span<TLibraryJob* const> jobs)
{
    bool last;
    {
        std::lock_guard<std::mutex> g(m_);
        bool any = false;
        for (TLibraryJob* job : jobs)
            if (job->worker_.load(std::memory_order_relaxed) == this) {
                Drop(*job);
                any = true;
            }
        // When none of the jobs belonged to this worker, nothing is woken and nothing waits.
        if (!any)
            return;
        last = jobs_.empty();
        stopping_.fetch_add(1, std::memory_order_acq_rel);
    }
    // The wake ends a Pause that is waiting, so it sees cut_ and returns. The empty TCallLock
    // scope then gets call_ only after the exchange under way is over. Because it raises waiters_,
    // Loop starts no other exchange first.
    thread_.Wake();
    {
        // The exchange under way ends: it may be this job's.
        TCallLock call(*this);
    }
    stopping_.fetch_sub(1, std::memory_order_acq_rel);
    if (last)
        thread_.Stop();
}

void TLibraryWorker::StopAll()
{
    {
        std::lock_guard<std::mutex> g(m_);
        // Drop erases the job from jobs_, so this loop ends.
        while (!jobs_.empty())
            Drop(*jobs_.back());
        restUntil_ = {};
        stopping_.fetch_add(1, std::memory_order_acq_rel);
    }
    thread_.Wake();
    {
        TCallLock call(*this);
    }
    stopping_.fetch_sub(1, std::memory_order_acq_rel);
    thread_.Stop();
}

void TLibraryWorker::Finish(TLibraryJob& job)
{
    if (!job.Busy())
        return;
    // The job stays queued, so its run is still made, but every Pause in it returns false. cut_
    // stays set until the next Attach, so later runs of the job also skip their pauses.
    job.cut_.store(true, std::memory_order_release);
    stopping_.fetch_add(1, std::memory_order_acq_rel);
    thread_.Wake();
    {
        std::unique_lock<std::mutex> i(gIdleMutex);
        gIdleChanged.wait(i, [&] { return !job.busy_.load(std::memory_order_relaxed); });
    }
    stopping_.fetch_sub(1, std::memory_order_acq_rel);
}

bool TLibraryWorker::Pause(int ms)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // current_ is only written by this worker thread, which also runs Exchange, so reading it
        // here needs no lock.
        if (thread_.StopRequested() || (current_ && current_->cut_.load(std::memory_order_acquire)))
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return true;
        // A wake for a newly asked job ends the wait early; the loop looks
        // at the queue after the exchange.
        thread_.Wait(MsUntil(now, until));
    }
}

bool TLibraryWorker::WaitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> i(gIdleMutex);
    // pending_ is only changed under gIdleMutex, in SetBusy.
    return gIdleChanged.wait_for(i, std::chrono::milliseconds(timeoutMs), [this] { return pending_ == 0; });
}

bool TLibraryWorker::WaitAllIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> i(gIdleMutex);
    return gIdleChanged.wait_for(i, std::chrono::milliseconds(timeoutMs), [] { return gPending == 0; });
}

TLibraryJob* TLibraryWorker::Pick(Clock::time_point now, int& waitMs)
{
    // -1 means no deadline: the thread waits until something wakes it.
    waitMs = -1;
    if (queue_.empty())
        return nullptr;
    // With TRest::Library, a single rest holds back every job.
    if (now < restUntil_) {
        waitMs = MsUntil(now, restUntil_);
        return nullptr;
    }
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        TLibraryJob* j = *it;
        // A resting job keeps its place in the queue. waitMs becomes the shortest rest left: jobs
        // resting 30 ms and 10 ms give 10.
        if (now < j->notBefore_) {
            const int w = MsUntil(now, j->notBefore_);
            waitMs = waitMs < 0 ? w : std::min(waitMs, w);
            continue;
        }
        queue_.erase(it);
        j->queued_.store(false, std::memory_order_release);
        return j;
    }
    return nullptr;
}

void TLibraryWorker::Loop(TDeviceThread& self)
{
    while (!self.StopRequested()) {
        // A start, a stop or a call from outside goes first: an exchange a
        // step asked for can wait that long, they cannot.
        while (waiters_.load(std::memory_order_acquire) > 0 && !self.StopRequested())
            std::this_thread::yield();
        int waitMs = -1;
        {
            std::lock_guard<std::mutex> call(call_);
            TLibraryJob* job;
            {
                std::lock_guard<std::mutex> g(m_);
                job = Pick(Clock::now(), waitMs);
                // current_ is set under m_, so Unqueue, running under m_, sees the running job and
                // leaves it busy.
                current_ = job;
            }
            if (job) {
                // A negative rest counts as 0.
                const int rest = std::max(0, job->Exchange(*this));
                std::lock_guard<std::mutex> g(m_);
                const Clock::time_point until = Clock::now() + std::chrono::milliseconds(rest);
                if (rest_ == TRest::Library)
                    restUntil_ = until;
                else
                    job->notBefore_ = until;
                current_ = nullptr;
                // Asked for again while it ran: still busy.
                if (!job->queued_.load(std::memory_order_relaxed))
                    SetBusy(*job, false);
                // Skips the wait, so the next queued job is picked at once.
                continue;
            }
        }
        // call_ is released here, so Locked calls and stops can get in while the thread sleeps.
        self.Wait(waitMs);
    }
}

} // namespace vk
