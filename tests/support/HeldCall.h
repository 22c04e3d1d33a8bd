#pragma once
// A stop while a simulated library holds a call at its gate: the stop cannot
// return before that call ends, so the call is let go once the stop is seen
// waiting for the worker. Bounded, so a stop that never waits fails the test
// instead of hanging it.
#include "hardware/framework/LibraryWorker.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vk::test {

template <class Stop, class Release>
void StopWhileHeld(TLibraryWorker& worker, Stop&& stop, Release&& release, int boundMs = 20000)
{
    std::thread letGo([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (!worker.Stopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        release();
    });
    stop();
    letGo.join();
}

// A stop that detaches the job whose call is held, while other jobs of the
// worker may stay: the call is let go only once the stop waits for the
// library, or once the stop has returned. True when the stop waited for the
// held call; false when it returned while the call was still held (its
// job's data then is the library's still).
template <class Stop, class Release>
bool DetachWaitsForHeldCall(TLibraryWorker& worker, Stop&& stop, Release&& release, int boundMs = 20000)
{
    std::atomic<bool> returned{false}, released{false};
    std::thread letGo([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (!worker.CallWaiting() && !returned.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // Said before the gate opens: the stop may return at once after.
        released.store(true);
        release();
    });
    stop();
    const bool waited = released.load();
    returned.store(true);
    letGo.join();
    return waited;
}

} // namespace vk::test
