#include "hardware/core/LibraryWorker.h"

#include <QLoggingCategory>

#include <chrono>
#include <condition_variable>
#include <map>

namespace vk {

Q_LOGGING_CATEGORY(lcLibraryWorker, "velmarok.driver.libraryworker")

namespace {

// Jobs queued or running on any worker; a job's end is announced here, so
// that Finish and WaitAllIdle sleep instead of polling.
std::mutex gIdleMutex;
std::condition_variable gIdleChanged;
size_t gPending = 0;

std::mutex gRegistryMutex;
std::map<std::string, std::weak_ptr<TLibraryWorker>>& Registry()
{
    static std::map<std::string, std::weak_ptr<TLibraryWorker>> workers;
    return workers;
}

} // namespace

std::shared_ptr<TLibraryWorker> TLibraryWorker::ForDevice(const std::string& device)
{
    std::lock_guard g(gRegistryMutex);
    std::weak_ptr<TLibraryWorker>& slot = Registry()[device];
    if (std::shared_ptr<TLibraryWorker> w = slot.lock())
        return w;
    std::shared_ptr<TLibraryWorker> w(new TLibraryWorker(device));
    w->started_ = w->thread_.Start([raw = w.get()](TDeviceThread& self) { raw->Loop(self); });
    if (!w->started_)
        qCWarning(lcLibraryWorker) << device.c_str() << ": no worker thread, the device is not called";
    slot = w;
    return w;
}

TLibraryWorker::TLibraryWorker(std::string device) : device_(std::move(device)) {}

TLibraryWorker::~TLibraryWorker()
{
    thread_.Stop();
    // Jobs nobody waited for are dropped; their owners are gone or stopped.
    std::lock_guard g(m_);
    while (count_ > 0) {
        TLibraryJob* j = ring_[head_];
        head_ = (head_ + 1) % ring_.size();
        --count_;
        std::lock_guard i(gIdleMutex);
        j->busy_.store(false, std::memory_order_release);
        --gPending;
    }
    gIdleChanged.notify_all();
}

void TLibraryWorker::Reserve(size_t n)
{
    std::lock_guard g(m_);
    std::vector<TLibraryJob*> ring(ring_.size() + n, nullptr);
    for (size_t k = 0; k < count_; ++k)
        ring[k] = ring_[(head_ + k) % ring_.size()];
    ring_.swap(ring);
    head_ = 0;
}

bool TLibraryWorker::Post(TLibraryJob& job)
{
    {
        std::lock_guard g(m_);
        if (!started_ || job.Busy() || count_ == ring_.size())
            return false;
        {
            std::lock_guard i(gIdleMutex);
            job.cancelled_.store(false, std::memory_order_relaxed);
            job.busy_.store(true, std::memory_order_release);
            ++gPending;
        }
        ring_[(head_ + count_) % ring_.size()] = &job;
        ++count_;
    }
    thread_.Wake();
    return true;
}

void TLibraryWorker::Cancel(TLibraryJob& job)
{
    job.cancelled_.store(true, std::memory_order_release);
    thread_.Wake();
}

void TLibraryWorker::Finish(const TLibraryJob& job)
{
    std::unique_lock g(gIdleMutex);
    gIdleChanged.wait(g, [&] { return !job.Busy(); });
}

bool TLibraryWorker::Pause(const TLibraryJob& job, int ms)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (job.Cancelled() || thread_.StopRequested())
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return true;
        // A wake for a newly posted job ends the wait early; the loop waits on.
        thread_.Wait(int(left));
    }
}

bool TLibraryWorker::WaitAllIdle(int timeoutMs)
{
    std::unique_lock g(gIdleMutex);
    return gIdleChanged.wait_for(g, std::chrono::milliseconds(timeoutMs), [] { return gPending == 0; });
}

TLibraryJob* TLibraryWorker::Next()
{
    std::lock_guard g(m_);
    if (count_ == 0)
        return nullptr;
    TLibraryJob* j = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return j;
}

void TLibraryWorker::Loop(TDeviceThread& self)
{
    while (!self.StopRequested()) {
        TLibraryJob* j = Next();
        if (!j) {
            self.Wait(-1);
            continue;
        }
        j->Run(*this);
        {
            std::lock_guard i(gIdleMutex);
            j->busy_.store(false, std::memory_order_release);
            --gPending;
        }
        gIdleChanged.notify_all();
    }
}

} // namespace vk
