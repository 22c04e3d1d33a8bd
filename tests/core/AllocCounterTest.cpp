// The allocation counter of the step tests: every form of operator new counts,
// on the counting thread only.
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>

using namespace vk::test;

namespace {

// Stored through a volatile so that no allocation can be left out.
void* volatile g_sink = nullptr;

struct alignas(64) Wide {
    char bytes[64];
};

} // namespace

TEST(AllocCounter, CountsEveryFormOnItsThread)
{
    VK_REQUIRE_ALLOC_COUNTING();
    struct Form { const char* name; void (*use)(); } forms[] = {
        {"new", [] { int* p = new int(1); g_sink = p; delete p; }},
        {"new[]", [] { int* p = new int[3]; g_sink = p; delete[] p; }},
        {"aligned new", [] { Wide* p = new Wide; g_sink = p; delete p; }},
        {"aligned new[]", [] { Wide* p = new Wide[2]; g_sink = p; delete[] p; }},
        {"nothrow new", [] { int* p = new (std::nothrow) int; g_sink = p; delete p; }},
        {"nothrow new[]", [] { int* p = new (std::nothrow) int[4]; g_sink = p; delete[] p; }},
        {"nothrow aligned new", [] { Wide* p = new (std::nothrow) Wide; g_sink = p; delete p; }},
        {"nothrow aligned new[]", [] { Wide* p = new (std::nothrow) Wide[2]; g_sink = p; delete[] p; }},
        {"operator new", [] { void* p = ::operator new(24); g_sink = p; ::operator delete(p); }},
        {"aligned operator new", [] {
             void* p = ::operator new(100, std::align_val_t(256));
             g_sink = p;
             EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u);
             ::operator delete(p, std::align_val_t(256));
         }},
    };
    for (const auto& f : forms) {
        AllocCounter count;
        f.use();
        EXPECT_EQ(count.Stop(), 1) << f.name;
    }
}

TEST(AllocCounter, StopsAndIgnoresOtherThreads)
{
    VK_REQUIRE_ALLOC_COUNTING();
    long inThread = -1;
    AllocCounter count;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i) {
            auto s = std::make_unique<std::string>(100, 'x');
            g_sink = s.get();
        }
        inThread = 0;
    });
    t.join();   // the thread's own allocations and those of starting it
    const long afterThread = count.Count();
    std::unique_ptr<int> mine(new int(5));
    g_sink = mine.get();
    EXPECT_EQ(count.Count(), afterThread + 1);
    const long total = count.Stop();
    std::unique_ptr<int> later(new int(6));
    g_sink = later.get();
    EXPECT_EQ(count.Stop(), total);
    EXPECT_EQ(count.Count(), total);
    EXPECT_EQ(inThread, 0);
    // The thread's strings are not counted: only starting the thread may be.
    EXPECT_LE(afterThread, 2);
}
