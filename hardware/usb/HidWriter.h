#pragma once
// The output and feature reports of one open HID device, written on a thread
// of the device's own: the kernel lets a USB write take seconds, so a step
// only queues its report. The reports go out in the order they were queued;
// the queue has a fixed number of slots of fixed size, so queuing allocates
// nothing. A write that failed is counted for the user-interface thread to
// take (TakeFailures).
#include "hardware/framework/DeviceThread.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vk {

class THidWriter {
public:
    enum class TKind : uint8_t { Output, Feature };
    static constexpr size_t kSlots = 64;
    // The report number and 64 bytes.
    static constexpr size_t kMaxReport = 65;

    THidWriter() = default;
    ~THidWriter() { Close(); }
    THidWriter(const THidWriter&) = delete;
    THidWriter& operator=(const THidWriter&) = delete;

    // Starts the thread for the device's handle; false when there is none.
    bool Open(int handle);
    // Writes what is still queued, then ends the thread: the reports a stop
    // queued (a display cleared) reach the device before it is closed.
    void Close();
    bool IsOpen() const { return thread_.Running(); }
    // Queues a report (report number first). False when no device is open,
    // the report is longer than a slot or every slot is taken.
    bool Put(TKind kind, const uint8_t* data, size_t n);
    // The writes that failed since the last call.
    uint32_t TakeFailures() { return failures_.exchange(0, std::memory_order_acq_rel); }
    // Waits up to timeoutMs until every queued report is written; false when
    // that did not happen. For tests.
    bool WaitIdle(int timeoutMs);
    // The same for every writer. For tests.
    static bool WaitAllIdle(int timeoutMs);

private:
    struct TSlot {
        TKind Kind = TKind::Output;
        uint8_t Length = 0;
        uint8_t Bytes[kMaxReport] = {};
    };
    void Loop(TDeviceThread& self);

    std::mutex m_;
    std::condition_variable idle_;
    std::array<TSlot, kSlots> ring_{};
    size_t head_ = 0;
    size_t count_ = 0; // queued and under way
    int handle_ = -1;
    std::atomic<uint32_t> failures_{0};
    TDeviceThread thread_;
};

} // namespace vk
