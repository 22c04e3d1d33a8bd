#pragma once
// The one source of time for everything time-dependent, so that components,
// drivers and time-outs can be tested with a clock the test moves by hand.
#include <atomic>
#include <cstdint>

namespace vk {

// A date and time as days since 1899-12-30 00:00, the time of day being the
// fraction (local time where it comes from the clock).
using TDateTime = double;

class IClock {
public:
    virtual ~IClock() = default;
    // The local date and time.
    virtual TDateTime Now() const = 0;
    // Milliseconds since an arbitrary start, wrapping at 2^32 like GetTickCount.
    virtual uint32_t TickCountMs() const = 0;
    // A monotonic counter and its counts per second.
    virtual int64_t PerformanceCounter() const = 0;
    virtual int64_t PerformanceFrequency() const = 0;
};

// The machine's clocks: the system time for Now, a steady clock for the rest
// (10 MHz counter, so arithmetic on counter differences keeps the headroom
// it has with the usual Windows frequency).
class SystemClock final : public IClock {
public:
    TDateTime Now() const override;
    uint32_t TickCountMs() const override;
    int64_t PerformanceCounter() const override;
    int64_t PerformanceFrequency() const override;
};

// The clock in use; the system clock unless a test set another.
IClock& GetClock();
// nullptr restores the system clock. The clock must outlive its use.
void SetClock(IClock* clock);

// Sets a clock for one scope and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(IClock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
private:
    IClock* previous_;
};

// A clock that stands still until a test moves it. All four readings move
// together; each may also be set on its own (a tick count near the wrap).
class FakeClock final : public IClock {
public:
    // 2024-01-01 12:00 by default, tick count 1000, 10 MHz counter.
    FakeClock();

    TDateTime Now() const override { return now_.load(); }
    uint32_t TickCountMs() const override { return uint32_t(tickNs_.load() / 1000000); }
    int64_t PerformanceCounter() const override;
    int64_t PerformanceFrequency() const override { return frequency_.load(); }

    void AdvanceNs(int64_t ns);
    void AdvanceMs(double ms) { AdvanceNs(int64_t(ms * 1e6)); }
    void AdvanceSeconds(double s) { AdvanceNs(int64_t(s * 1e9)); }

    void SetNow(TDateTime t) { now_ = t; }
    void SetTickCountMs(uint32_t ms) { tickNs_ = int64_t(ms) * 1000000; }
    void SetPerformanceFrequency(int64_t countsPerSecond) { frequency_ = countsPerSecond; }

private:
    std::atomic<TDateTime> now_;
    std::atomic<int64_t> tickNs_;   // kept in ns so that sub-millisecond steps add up
    std::atomic<int64_t> counterNs_;
    std::atomic<int64_t> frequency_;
};

// Calendar date and time <-> TDateTime (proleptic Gregorian calendar; before
// 1899-12-30 the time of day counts forward from the negative day number).
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0);
struct DateTimeParts {
    int year, month, day, hour, minute, second, ms;
};
DateTimeParts DecodeDateTime(TDateTime t);

} // namespace vk
