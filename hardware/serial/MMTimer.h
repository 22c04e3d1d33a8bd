#pragma once
// A periodic timer whose handler runs on a thread of its own, at the set
// interval on the steady clock, whatever the user-interface thread is doing.
// The serial meters collect and decode their packets on it.
//
// Start, stop and the setters belong to the user-interface thread; the
// handler may disable its own timer. Disabling from another thread waits
// until a running tick has returned, so no tick reaches a freed owner.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vk {

class EMMTimer : public std::runtime_error {
public:
    EMMTimer() : std::runtime_error("Unable to start multimedia timer.") {}
};

class TMMTimer {
public:
    using TNotifyEvent = std::function<void(TMMTimer* sender)>;

    TMMTimer();
    ~TMMTimer();
    TMMTimer(const TMMTimer&) = delete;
    TMMTimer& operator=(const TMMTimer&) = delete;

    // Milliseconds between ticks (at least 1).
    uint32_t Interval() const { return interval_; }
    // The resolution the system timer was asked for; kept for the settings,
    // the steady clock gives finer.
    uint32_t Resolution() const { return resolution_; }
    bool Enabled() const;
    // Store; restart when enabled.
    void SetInterval(uint32_t ms);
    void SetResolution(uint32_t ms);
    // True starts (or restarts) the timer, false stops it. Raises EMMTimer
    // when no thread can be had.
    void SetEnabled(bool on);

    // Runs on the timer's thread.
    TNotifyEvent OnTimer;

    // Ticks delivered since construction.
    uint64_t TickCount() const;

private:
    void Start();
    void Stop();
    void Run(uint64_t generation);

    uint32_t interval_ = 100;
    uint32_t resolution_ = 10;
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool enabled_ = false;
    bool restartInPlace_ = false;
    uint64_t generation_ = 0; // a new start ends the ticks of an older one
    uint64_t ticks_ = 0;
    std::thread thread_;
};

} // namespace vk
