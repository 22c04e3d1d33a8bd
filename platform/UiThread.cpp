#include "platform/UiThread.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#define VK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VK_TSAN 1
#endif
#endif

#ifdef VK_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace vk {

namespace {

// Qt orders a blocking queued call with atomics and futexes the thread
// sanitizer does not see; the hand-over of the call and its return are told
// to it here, so what the call reads of the caller's data is not taken for
// a race.
void HandOver([[maybe_unused]] const void* call)
{
#ifdef VK_TSAN
    __tsan_release(const_cast<void*>(call));
#endif
}

void TakeOver([[maybe_unused]] const void* call)
{
#ifdef VK_TSAN
    __tsan_acquire(const_cast<void*>(call));
#endif
}

} // namespace

void RunOnThreadOf(QObject* owner, const std::function<void()>& f)
{
    if (QThread::currentThread() == owner->thread()) {
        f();
        return;
    }
    HandOver(&f);
    QMetaObject::invokeMethod(
        owner,
        [&f] {
            TakeOver(&f);
            f();
            HandOver(&f);
        },
        Qt::BlockingQueuedConnection);
    TakeOver(&f);
}

} // namespace vk
