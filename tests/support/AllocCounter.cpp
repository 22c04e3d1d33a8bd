/*
 * Counts the operator new calls one thread makes between an AllocCounter's construction and its
 * Stop. The flag and the count are per thread: the constructor resets the count and turns counting
 * on, Stop freezes the total into stopped_, and Count reads the live count until then. The
 * replaced global new and delete operators go through malloc, posix_memalign and free, and they
 * count only while the calling thread counts. Sanitizer builds leave the replacement out, and
 * AllocCountingAvailable then returns false.
 */
#include "support/AllocCounter.h"

#include <cstdlib>
#include <new>

// The address and thread sanitizers bring their own operator new: the
// counting replacement stays out of those builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VK_SANITIZER_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VK_SANITIZER_NEW 1
#endif
#endif
#ifndef VK_SANITIZER_NEW
#define VK_SANITIZER_NEW 0
#endif

namespace {

// Constant-initialised, so reading them needs no thread-local set-up, even
// from an allocation made while a thread starts.
thread_local bool tCounting = false;
// Only calls on the counting thread are counted; allocations by other threads during that time are
// not.
thread_local long tCount = 0;

} // namespace

namespace vk::test {

bool AllocCountingAvailable() { return !VK_SANITIZER_NEW; }

AllocCounter::AllocCounter()
{
    tCount = 0;
    tCounting = true;
}

AllocCounter::~AllocCounter() { Stop(); }

// Only the first call freezes the count; later calls and the destructor return the same total.
long AllocCounter::Stop()
{
    if (stopped_ < 0) {
        tCounting = false;
        stopped_ = tCount;
    }
    return stopped_;
}

long AllocCounter::Count() const { return stopped_ < 0 ? tCount : stopped_; }

} // namespace vk::test

#if !VK_SANITIZER_NEW

namespace {

// A zero-byte request asks malloc for one byte, so it still gets a real block. On failure the
// installed new_handler runs and the allocation is retried, and bad_alloc is thrown only when no
// handler is set.
void* allocate(std::size_t n)
{
    // The count rises once per call, whatever the size.
    if (tCounting)
        ++tCount;
    for (;;) {
        if (void* p = std::malloc(n ? n : 1))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* allocateAligned(std::size_t n, std::align_val_t align)
{
    if (tCounting)
        ++tCount;
    std::size_t a = static_cast<std::size_t>(align);
    // posix_memalign needs an alignment of at least sizeof(void*), so smaller requested alignments
    // are raised to it.
    if (a < sizeof(void*))
        a = sizeof(void*);
    for (;;) {
        void* p = nullptr;
        if (posix_memalign(&p, a, n ? n : 1) == 0)
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }

// The nothrow forms count like the others and return nullptr where the throwing forms would raise
// bad_alloc.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(n, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(n, a);
    } catch (...) {
        return nullptr;
    }
}

// malloc and posix_memalign memory both go back through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#endif
