/*
 * Tests the date-time encoding, which counts days from 1899-12-30 and stores the time of day as
 * the fraction. It also checks the system clock's wall time and counters, and a fake clock that
 * moves all its readings together. ScopedClock installs a clock for GetClock and restores the
 * previous one at scope exit, so replacements nest.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

using namespace vk;

TEST(Clock, DateTimeEncodingMatchesTheDayCount)
{
    // Each value is the day number plus the time as a fraction. 2024-01-01 18:00 is day 45292 plus
    // 18/24 = 0.75. 1899-12-29 06:00 is -1 - 0.25 = -1.25, not -0.75.
    struct Case { int y, mo, d, h, mi, s, ms; double value; } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0, 0.0},
        {1900, 1, 1, 0, 0, 0, 0, 2.0},
        {1899, 12, 29, 6, 0, 0, 0, -1.25},       // before day 0 the time counts forward
        {2000, 2, 29, 12, 0, 0, 0, 36585.5},
        {2024, 1, 1, 18, 0, 0, 0, 45292.75},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.value) << c.y << "-" << c.mo << "-" << c.d;
        DateTimeParts p = DecodeDateTime(c.value);
        EXPECT_EQ((std::array{p.year, p.month, p.day, p.hour, p.minute, p.second, p.ms}),
                  (std::array{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms})) << c.value;
    }
    // A millisecond survives the round trip, and 23:59:59.9996 rounds into the next day.
    DateTimeParts p = DecodeDateTime(EncodeDateTime(2031, 7, 15, 23, 59, 58, 999));
    EXPECT_EQ((std::array{p.day, p.hour, p.minute, p.second, p.ms}), (std::array{15, 23, 59, 58, 999}));
    // Adds 0.4 ms less than a whole day to midnight of the 15th. Decoding rounds to whole
    // milliseconds, so the result reads as 00:00:00 on the 16th.
    p = DecodeDateTime(EncodeDateTime(2031, 7, 15) + (86400 - 0.0004) / 86400);
    EXPECT_EQ((std::array{p.month, p.day, p.hour, p.second}), (std::array{7, 16, 0, 0}));
}

TEST(Clock, SystemClockIsLocalAndSteady)
{
    SystemClock c;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // localtime_r gives whole seconds only, so the comparison allows two seconds, expressed in
    // days.
    double expect = EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    EXPECT_NEAR(c.Now(), expect, 2.0 / 86400);

    EXPECT_EQ(c.PerformanceFrequency(), 10000000);
    int64_t p0 = c.PerformanceCounter();
    uint32_t t0 = c.TickCountMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int64_t dp = c.PerformanceCounter() - p0;
    uint32_t dt = c.TickCountMs() - t0;
    // At 10,000,000 counts per second, 20 ms is 200,000 counts. The upper bounds leave room for a
    // slow scheduler.
    EXPECT_GE(dp, 20 * 10000);
    EXPECT_LT(dp, 2 * 10000000);
    EXPECT_GE(dt, 19u);
    EXPECT_LT(dt, 2000u);
}

TEST(Clock, FakeClockMovesAllReadingsTogether)
{
    FakeClock f;
    ScopedClock use(f);
    IClock& c = GetClock();
    ASSERT_EQ(&c, &f);

    double now0 = c.Now();
    uint32_t tick0 = c.TickCountMs();
    int64_t pc0 = c.PerformanceCounter();
    EXPECT_EQ(c.Now(), now0);   // stands still

    for (int i = 0; i < 4; ++i)
        f.AdvanceMs(0.25);      // sub-millisecond steps add up
    // Four 0.25 ms steps make 1 ms. That is one tick and, at the default 10,000,000 per second,
    // 10,000 counter units.
    EXPECT_EQ(c.TickCountMs() - tick0, 1u);
    EXPECT_EQ(c.PerformanceCounter() - pc0, 10000);

    f.AdvanceSeconds(3600);
    // The hour plus the millisecond from the steps above, in days.
    EXPECT_NEAR(c.Now() - now0, (3600 + 0.001) / 86400, 1e-10);
    EXPECT_EQ(c.PerformanceCounter() - pc0, 3600LL * 10000000 + 10000);

    // The tick count wraps at 2^32 like GetTickCount; differences stay right.
    f.SetTickCountMs(0xFFFFFFF0u);
    uint32_t before = c.TickCountMs();
    f.AdvanceMs(32);
    // 0xFFFFFFF0 is 16 below 2^32, so 32 more milliseconds wrap the tick count to 16.
    EXPECT_EQ(c.TickCountMs(), 16u);
    EXPECT_EQ(uint32_t(c.TickCountMs() - before), 32u);

    // 2020 is a leap year, so one second past 23:59:59 on 29 February is midnight on 1 March.
    f.SetNow(EncodeDateTime(2020, 2, 29, 23, 59, 59));
    f.AdvanceSeconds(1);
    DateTimeParts p = DecodeDateTime(c.Now());
    EXPECT_EQ((std::array{p.month, p.day, p.hour}), (std::array{3, 1, 0}));

    // A year of counter does not overflow.
    f.SetPerformanceFrequency(3579545);
    int64_t a = c.PerformanceCounter();
    f.AdvanceSeconds(365.0 * 86400);
    // The expected count, about 1.13e14, needs 64 bits and must come out exact at the new
    // frequency.
    EXPECT_EQ(c.PerformanceCounter() - a, 365LL * 86400 * 3579545);
}

TEST(Clock, ScopedClockRestoresThePreviousClock)
{
    IClock* system = &GetClock();
    {
        FakeClock a;
        ScopedClock sa(a);
        {
            FakeClock b;
            ScopedClock sb(b);
            EXPECT_EQ(&GetClock(), &b);
        }
        EXPECT_EQ(&GetClock(), &a);
    }
    EXPECT_EQ(&GetClock(), system);
    // Passing null leaves the system clock in place.
    SetClock(nullptr);
    EXPECT_EQ(&GetClock(), system);
}
