/*
 * Runs a periodic callback on a thread of its own, paced by a condition variable against the
 * steady clock. Each Start raises a generation counter and spawns a thread that runs Run with that
 * generation. Stop raises the counter again, wakes the thread and joins it, unless Stop is called
 * from that thread. A tick that sees a new generation ends its thread, except after a restart from
 * inside the handler, which keeps the same thread and takes the new period. All state is guarded
 * by m_, and the handler is called with the lock released.
 */
#include "hardware/serial/MMTimer.h"

#include <chrono>
#include <system_error>

namespace vk {

TMMTimer::TMMTimer() = default;

TMMTimer::~TMMTimer()
{
    OnTimer = nullptr;
    Stop();
}

bool TMMTimer::Enabled() const
{
    std::lock_guard<std::mutex> g(m_);
    return enabled_;
}

uint64_t TMMTimer::TickCount() const
{
    std::lock_guard<std::mutex> g(m_);
    return ticks_;
}

void TMMTimer::SetInterval(uint32_t ms)
{
    {
        std::lock_guard<std::mutex> g(m_);
        // A zero interval is raised to 1 ms, so SetInterval(0) ticks every millisecond and Run
        // never waits on a zero period.
        interval_ = ms == 0 ? 1 : ms;
    }
    if (Enabled())
        Start();
}

void TMMTimer::SetResolution(uint32_t ms)
{
    {
        std::lock_guard<std::mutex> g(m_);
        resolution_ = ms;
    }
    if (Enabled())
        Start();
}

void TMMTimer::SetEnabled(bool on)
{
    if (on)
        Start();
    else
        Stop();
}

void TMMTimer::Start()
{
    // A handler that restarts its own timer cannot join its own thread, so it only marks the
    // restart for Run to pick up after the handler returns.
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
        // The handler restarts its own timer: its thread goes on with the new period.
        std::lock_guard<std::mutex> g(m_);
        enabled_ = true;
        ++generation_;
        restartInPlace_ = true;
        return;
    }
    Stop();
    uint64_t gen;
    {
        std::lock_guard<std::mutex> g(m_);
        enabled_ = true;
        gen = ++generation_;
    }
    try {
        thread_ = std::thread([this, gen] { Run(gen); });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> g(m_);
        enabled_ = false;
        throw EMMTimer();
    }
}

void TMMTimer::Stop()
{
    {
        std::lock_guard<std::mutex> g(m_);
        enabled_ = false;
        restartInPlace_ = false;
        ++generation_;
    }
    cv_.notify_all();
    if (!thread_.joinable())
        return;
    // The handler stops its own timer: the thread ends when it returns, and
    // the next start or the destructor joins it.
    if (thread_.get_id() == std::this_thread::get_id())
        return;
    thread_.join();
}

void TMMTimer::Run(uint64_t generation)
{
    using clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(m_);
    auto period = std::chrono::milliseconds(interval_);
    auto next = clock::now() + period;
    for (;;) {
        // Wakes on a stop or restart (the generation changes) or at the deadline; an early wake-up
        // falls through to the check at the next step and waits again.
        cv_.wait_until(lock, next, [&] { return generation_ != generation; });
        if (generation_ != generation)
            return;
        if (clock::now() < next)
            continue;
        ++ticks_;
        TNotifyEvent handler = OnTimer;
        lock.unlock();
        if (handler)
            handler(this);
        lock.lock();
        // The handler called Stop or Start. A restart in place adopts the new generation and
        // interval on this thread; anything else ends it.
        if (generation_ != generation) {
            if (!restartInPlace_ || !enabled_)
                return;
            restartInPlace_ = false;
            generation = generation_;
            period = std::chrono::milliseconds(interval_);
            next = clock::now() + period;
            continue;
        }
        next += period;
        const auto now = clock::now();
        // Example: period 100 ms, first tick at t+100, handler takes 250 ms, so now is t+350. The
        // next deadline t+200 is already past, so it becomes t+450, and there is no burst of
        // catch-up ticks.
        if (next <= now) // a late tick does not make up for the missed ones
            next = now + period;
    }
}

} // namespace vk
