/*
 * Writes one device's queued output and feature reports on a thread of its own. Put copies a
 * report into the next free slot of a fixed ring under the mutex and wakes the thread; Loop copies
 * the head slot out, writes it without the lock, and only then frees the slot. count_ covers both
 * queued reports and the one being written, so waiters on idle_ resume only after the last write
 * has returned. A process-wide counter lets WaitAllIdle poll every writer at once.
 */
#include "hardware/usb/HidWriter.h"

#include "hardware/usb/HidDevice.h"

#include <QLoggingCategory>

#include <chrono>
#include <cstring>
#include <thread>

namespace vk {

Q_LOGGING_CATEGORY(lcHidWriter, "velmarok.driver.hid.writer")

namespace {

// The reports queued or under way in every writer.
std::atomic<int> g_pending{0};

} // namespace

bool THidWriter::Open(int handle)
{
    // Stops any earlier thread first, so the ring is reset only once no loop can still be reading
    // it.
    Close();
    {
        std::lock_guard g(m_);
        handle_ = handle;
        head_ = count_ = 0;
    }
    failures_.store(0, std::memory_order_release);
    // With no handle no thread starts, so Put refuses every report.
    if (handle < 0)
        return false;
    if (!thread_.Start([this](TDeviceThread& self) { Loop(self); })) {
        qCWarning(lcHidWriter) << "no writer thread: the device's reports are not written";
        return false;
    }
    return true;
}

void THidWriter::Close()
{
    if (!thread_.Running())
        return;
    {
        std::unique_lock g(m_);
        // count_ drops only after a write returns, so this wait also covers the report that is
        // being written.
        idle_.wait(g, [this] { return count_ == 0; });
    }
    thread_.Stop();
    std::lock_guard g(m_);
    handle_ = -1;
}

bool THidWriter::Put(TKind kind, const uint8_t* data, size_t n)
{
    if (!thread_.Running() || n == 0 || n > kMaxReport || !data)
        return false;
    {
        std::lock_guard g(m_);
        if (count_ == kSlots)
            return false;
        // The first free slot wraps around the ring: head_ 60 and count_ 5 give slot (60 + 5) % 64
        // = 1.
        TSlot& s = ring_[(head_ + count_) % kSlots];
        s.Kind = kind;
        // n is at most kMaxReport (65), so it fits in the byte.
        s.Length = uint8_t(n);
        std::memcpy(s.Bytes, data, n);
        ++count_;
        g_pending.fetch_add(1, std::memory_order_acq_rel);
    }
    // Wakes the loop after the lock is released.
    thread_.Wake();
    return true;
}

bool THidWriter::WaitIdle(int timeoutMs)
{
    std::unique_lock g(m_);
    return idle_.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return count_ == 0; });
}

bool THidWriter::WaitAllIdle(int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every millisecond; with nothing pending it returns true at once, even for a timeout of
    // 0.
    while (g_pending.load(std::memory_order_acquire) > 0) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void THidWriter::Loop(TDeviceThread& self)
{
    TSlot s;
    int handle = -1;
    for (;;) {
        {
            std::lock_guard g(m_);
            if (count_ == 0) {
                // Each pass that finds the ring empty wakes Close and WaitIdle.
                idle_.notify_all();
            } else {
                // The slot is copied so the slow write runs without the mutex and Put can keep
                // queuing.
                s = ring_[head_];
                handle = handle_;
            }
        }
        // A stop is obeyed only when the ring is empty, so queued reports are still written.
        if (s.Length == 0 && self.StopRequested())
            return;
        if (s.Length == 0) {
            self.Wait(-1);
            continue;
        }
        THidBackend& hid = HidBackend();
        const bool ok = s.Kind == TKind::Output ? hid.Write(handle, s.Bytes, s.Length)
                                                : hid.SendFeature(handle, s.Bytes, s.Length);
        if (!ok)
            failures_.fetch_add(1, std::memory_order_acq_rel);
        std::lock_guard g(m_);
        // The slot becomes free for Put only now, after its write.
        head_ = (head_ + 1) % kSlots;
        --count_;
        g_pending.fetch_sub(1, std::memory_order_acq_rel);
        // Marks the copy as used, so the next pass starts from an empty slot.
        s.Length = 0;
    }
}

} // namespace vk
