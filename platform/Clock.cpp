/*
 * Provides one process-wide clock pointer that defaults to the system clock, and converts between
 * calendar dates and TDateTime day counts. SystemClock reads wall time through localtime, and
 * reads ticks and the counter from the steady clock. FakeClock keeps nanosecond totals that
 * advance together. Encoding and decoding go through a day count from the Unix epoch, which
 * kEpochOffset shifts into TDateTime days.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace vk {

namespace {

SystemClock g_system;
// Read with acquire and written with release, so a clock installed on one thread is seen fully
// built by readers on another.
std::atomic<IClock*> g_clock{&g_system};

int64_t steadyNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Days from 1970-01-01 to the civil date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day at the end of the year, and January and February
    // fall in the previous year: a January day d becomes day 305 + d of the shifted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
const int64_t kEpochOffset = daysFromCivil(1899, 12, 30);

} // namespace

// ---- system clock ----

TDateTime SystemClock::Now() const
{
    using namespace std::chrono;
    auto now = system_clock::now();
    auto secs = time_point_cast<seconds>(now);
    // time_point_cast truncates toward zero, which rounds up before the epoch; stepping back one
    // second keeps ms within 0..999.
    if (secs > now)
        secs -= seconds(1);
    int ms = int(duration_cast<milliseconds>(now - secs).count());
    std::time_t t = system_clock::to_time_t(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    // A leap second (tm_sec 60) is clamped to 59.
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec > 59 ? 59 : tm.tm_sec, ms);
}

uint32_t SystemClock::TickCountMs() const { return uint32_t(steadyNs() / 1000000); }
// Hundred-nanosecond units give the 10 MHz rate that PerformanceFrequency reports.
int64_t SystemClock::PerformanceCounter() const { return steadyNs() / 100; }
int64_t SystemClock::PerformanceFrequency() const { return 10000000; }

IClock& GetClock() { return *g_clock.load(std::memory_order_acquire); }
void SetClock(IClock* clock) { g_clock.store(clock ? clock : &g_system, std::memory_order_release); }

ScopedClock::ScopedClock(IClock& clock) : previous_(&GetClock()) { SetClock(&clock); }
// Nested scopes must end in reverse order, or an outer scope restores a clock that an inner one
// had replaced.
ScopedClock::~ScopedClock() { SetClock(previous_); }

// ---- fake clock ----

FakeClock::FakeClock()
    : now_(EncodeDateTime(2024, 1, 1, 12)), tickNs_(1000LL * 1000000), counterNs_(0), frequency_(10000000)
{
}

int64_t FakeClock::PerformanceCounter() const
{
    // counts = ns * frequency / 1e9, without overflowing for long runs
    int64_t ns = counterNs_.load();
    int64_t f = frequency_.load();
    // Example: 1.5e9 ns at 10 MHz gives 1 * 1e7 + 5e8 * 1e7 / 1e9 = 15,000,000 counts.
    return (ns / 1000000000) * f + (ns % 1000000000) * f / 1000000000;
}

void FakeClock::AdvanceNs(int64_t ns)
{
    counterNs_ += ns;
    tickNs_ += ns;
    TDateTime t = now_.load();
    // A day holds 86400e9 ns, so advancing twelve hours (43200e9 ns) adds 0.5.
    now_ = t + double(ns) / 86400e9;
}

// ---- calendar ----

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    double days = double(daysFromCivil(year, unsigned(month), unsigned(day)) - kEpochOffset);
    double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + ms) / 86400000.0;
    // Before the base day the time counts forward from the negative day number: day -1 at 06:00
    // becomes -1.25, not -0.75.
    return days >= 0 ? days + time : days - time;
}

DateTimeParts DecodeDateTime(TDateTime t)
{
    DateTimeParts p{};
    double whole = std::trunc(t);
    // Milliseconds of the day, rounded, so that 0.5 days is exactly 12:00.
    int64_t msOfDay = std::llround(std::fabs(t - whole) * 86400000.0);
    int64_t days = int64_t(whole);
    // Rounding can yield a full day, as for a fraction of 0.9999999999. That day carries over,
    // away from zero for negative values.
    if (msOfDay >= 86400000) {
        msOfDay -= 86400000;
        days += t >= 0 ? 1 : -1;
    }
    civilFromDays(days + kEpochOffset, p.year, p.month, p.day);
    p.hour = int(msOfDay / 3600000);
    p.minute = int(msOfDay / 60000 % 60);
    p.second = int(msOfDay / 1000 % 60);
    p.ms = int(msOfDay % 1000);
    return p;
}

} // namespace vk
