#include "core/ComponentPool.h"

#include <mutex>
#include <new>
#include <vector>

namespace vk {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;   // the address checker watches each object on its own
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kLine = 64;
constexpr std::size_t kLargest = 4096;            // bigger objects come from the heap
constexpr std::size_t kClasses = kLargest / kLine;
constexpr std::size_t kBlockBytes = 64 * 1024;

struct TFree {
    TFree* next;
};

// Freed slots are reused (last freed first); blocks stay with the pool, so
// that reopening a large project does not ask the system again.
struct TSizeClass {
    TFree* free = nullptr;
    char* next = nullptr;
    char* end = nullptr;
};

struct TPool {
    std::mutex lock;
    TSizeClass classes[kClasses];
    std::vector<void*> blocks;
};

TPool& pool()
{
    // Never destroyed: components of static objects may be freed after it.
    static TPool* p = new TPool;
    return *p;
}

std::size_t classOf(std::size_t size)
{
    return (size + kLine - 1) / kLine - 1;
}

} // namespace

void* AllocateComponent(std::size_t size)
{
    if (!kPooled || size == 0 || size > kLargest)
        return ::operator new(size);
    const std::size_t c = classOf(size);
    const std::size_t slot = (c + 1) * kLine;
    TPool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    TSizeClass& sc = p.classes[c];
    if (sc.free) {
        TFree* f = sc.free;
        sc.free = f->next;
        return f;
    }
    if (sc.next == nullptr || sc.next + slot > sc.end) {
        const std::size_t bytes = slot > kBlockBytes / 4 ? slot * 16 : kBlockBytes;
        auto* b = static_cast<char*>(::operator new(bytes, std::align_val_t(kLine)));
        p.blocks.push_back(b);
        sc.next = b;
        sc.end = b + bytes;
    }
    void* r = sc.next;
    sc.next += slot;
    return r;
}

void FreeComponent(void* ptr, std::size_t size) noexcept
{
    if (!ptr)
        return;
    if (!kPooled || size == 0 || size > kLargest) {
        ::operator delete(ptr);
        return;
    }
    TPool& p = pool();
    std::lock_guard<std::mutex> guard(p.lock);
    TSizeClass& sc = p.classes[classOf(size)];
    auto* f = static_cast<TFree*>(ptr);
    f->next = sc.free;
    sc.free = f;
}

} // namespace vk
