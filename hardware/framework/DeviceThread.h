#pragma once
// A worker thread for a device reader (a serial port, a HID or USB device):
// the owner starts it with the loop to run, wakes it when there is something
// for it to look at, and stops it. Stop asks the loop to end, wakes it and
// joins it, so a loop that blocks only in Wait() (or in a poll that includes
// WakeFd()) always ends.
//
// Readers that only ever report the device's newest state hand it to the
// user-interface thread through a TLatestValue.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vk {

class TDeviceThread {
public:
    using TLoop = std::function<void(TDeviceThread& self)>;

    TDeviceThread();
    // Stops the thread.
    ~TDeviceThread();
    TDeviceThread(const TDeviceThread&) = delete;
    TDeviceThread& operator=(const TDeviceThread&) = delete;

    // Runs loop on a new thread. False when the thread already runs or no
    // wake-up descriptor could be made (the process is out of descriptors).
    bool Start(TLoop loop);
    // Asks the loop to end, wakes it and waits until it has. Called from the
    // worker itself it only asks. Harmless when the thread does not run.
    void Stop();
    // Ends the worker's current or next wait. Any thread, any time while the
    // object lives.
    void Wake();
    // Started and not yet joined.
    bool Running() const { return thread_.joinable(); }

    // For the loop: whether it has been asked to end.
    bool StopRequested() const { return stop_.load(std::memory_order_acquire); }
    // For the loop: waits up to timeoutMs (negative: without limit) for a
    // wake or a stop, and takes the wake. True when woken or asked to end.
    bool Wait(int timeoutMs);
    // For loops that poll device descriptors: readable after a wake or a
    // stop; call TakeWake once it is.
    int WakeFd() const { return wakeFd_; }
    void TakeWake();

private:
    int wakeFd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<std::thread::id> worker_{};
    std::thread thread_;
};

// The newest value a reader thread produced. Put replaces what is there;
// Take copies it out once. Copying into the caller's object lets a caller
// on the step path reuse its storage instead of allocating.
template <class T> class TLatestValue {
public:
    void Put(const T& v)
    {
        std::lock_guard<std::mutex> g(m_);
        value_ = v;
        ++version_;
        fresh_ = true;
    }
    // True and the value when one was put since the last Take.
    bool Take(T& out)
    {
        std::lock_guard<std::mutex> g(m_);
        if (!fresh_)
            return false;
        out = value_;
        fresh_ = false;
        return true;
    }
    // The newest value whether taken or not; false while none was put.
    bool Get(T& out) const
    {
        std::lock_guard<std::mutex> g(m_);
        if (version_ == 0)
            return false;
        out = value_;
        return true;
    }
    // How many values were put so far.
    uint64_t Version() const
    {
        std::lock_guard<std::mutex> g(m_);
        return version_;
    }
    // Forgets the value (a device closed: its last state is no longer news).
    void Clear()
    {
        std::lock_guard<std::mutex> g(m_);
        value_ = T{};
        fresh_ = false;
        version_ = 0;
    }

private:
    mutable std::mutex m_;
    T value_{};
    uint64_t version_ = 0;
    bool fresh_ = false;
};

} // namespace vk
