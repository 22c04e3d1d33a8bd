/*
 * Runs a device loop on its own thread and wakes it through a nonblocking eventfd counter: Wake
 * adds to the counter, Wait polls it and reads it back to zero, and Stop sets the stop flag before
 * waking. worker_ holds the loop's thread id, so a Stop from inside the loop only sets the flag
 * instead of joining its own thread.
 */
#include "hardware/framework/DeviceThread.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vk {

// A failed eventfd leaves -1 here, and Start then refuses to run.
TDeviceThread::TDeviceThread() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TDeviceThread::~TDeviceThread()
{
    Stop();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool TDeviceThread::Start(TLoop loop)
{
    if (thread_.joinable() || wakeFd_ < 0 || !loop)
        return false;
    TakeWake();  // wakes meant for an earlier run
    stop_.store(false, std::memory_order_release);
    thread_ = std::thread([this, loop = std::move(loop)] {
        worker_.store(std::this_thread::get_id(), std::memory_order_release);
        loop(*this);
    });
    return true;
}

void TDeviceThread::Stop()
{
    if (worker_.load(std::memory_order_acquire) == std::this_thread::get_id()) {
        // Called by the loop itself: the owner joins it later.
        stop_.store(true, std::memory_order_release);
        return;
    }
    if (!thread_.joinable())
        return;
    // The flag is set before the wake so that the woken loop sees it once its poll returns.
    stop_.store(true, std::memory_order_release);
    Wake();
    thread_.join();
    // Cleared after the join because a later thread may get the same id and would otherwise be
    // taken for the worker.
    worker_.store(std::thread::id(), std::memory_order_release);
}

void TDeviceThread::Wake()
{
    if (wakeFd_ < 0)
        return;
    uint64_t one = 1;
    ssize_t r;
    do {
        r = ::write(wakeFd_, &one, sizeof one);
    } while (r < 0 && errno == EINTR);
    // EAGAIN: the counter is full, so a wake is pending anyway.
}

void TDeviceThread::TakeWake()
{
    if (wakeFd_ < 0)
        return;
    uint64_t v;
    [[maybe_unused]] ssize_t r = ::read(wakeFd_, &v, sizeof v);
}

bool TDeviceThread::Wait(int timeoutMs)
{
    if (StopRequested())
        return true;
    pollfd p{wakeFd_, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    // A timeout or a poll error takes no wake, but the flag is read again so a stop set during the
    // poll still gives true.
    bool woken = r > 0 && (p.revents & POLLIN);
    if (woken)
        TakeWake();
    return woken || StopRequested();
}

} // namespace vk
