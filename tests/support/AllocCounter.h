#pragma once
// Counts the heap allocations the calling thread makes while a counter is
// alive. Every replaceable form of the global operator new and delete is
// replaced once, in AllocCounter.cpp, for all test programs. Allocations of
// other threads (Qt's, a peer's) are not the step's and are not counted.
//
// AddressSanitizer must see every allocation itself, so a build with it
// replaces nothing and the counting tests skip:
//
//     VK_REQUIRE_ALLOC_COUNTING();
//     AllocCounter count;
//     ... the step ...
//     EXPECT_EQ(count.Stop(), 0);
#include <gtest/gtest.h>

namespace vk::test {

// False when the build leaves operator new alone (AddressSanitizer).
bool AllocCountingAvailable();

class AllocCounter {
public:
    AllocCounter();    // starts counting on this thread
    ~AllocCounter();   // stops
    AllocCounter(const AllocCounter&) = delete;
    AllocCounter& operator=(const AllocCounter&) = delete;

    // Stops counting and returns the count; further calls return it again.
    long Stop();
    // The count so far.
    long Count() const;

private:
    long stopped_ = -1;
};

} // namespace vk::test

#define VK_REQUIRE_ALLOC_COUNTING()                                                                \
    do {                                                                                           \
        if (!::vk::test::AllocCountingAvailable())                                                 \
            GTEST_SKIP() << "allocations are not counted in this build (AddressSanitizer)";       \
    } while (0)
