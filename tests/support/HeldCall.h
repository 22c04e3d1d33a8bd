#pragma once
// A stop while a simulated library holds a call at its gate. The stop may
// not return before that call ends, so the call is let go once the stop is
// seen waiting for the worker, or once the stop has returned: then the stop
// did not wait, and the helper says so instead of hanging the test. Either
// way the worker has ended the call before the helper returns, so that the
// caller may free what the call uses.
#include "hardware/framework/LibraryWorker.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vk::test {

namespace held {

// Runs stop while a call is held; release lets the call go once waiting()
// holds, the stop has returned, or boundMs have passed. True when the call
// was let go before the stop returned.
template <class Stop, class Release, class Waiting>
[[nodiscard]] bool LetGoOnceTheStopWaits(TLibraryWorker& worker, Stop&& stop, Release&& release, Waiting&& waiting,
                                         int boundMs)
{
    std::atomic<bool> returned{false}, released{false};
    std::thread letGo([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        while (!waiting() && !returned.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // Said before the gate opens: the stop may return at once after.
        released.store(true);
        release();
    });
    stop();
    const bool waited = released.load();
    returned.store(true);
    letGo.join();
    // A stop that did not wait left the call running on the worker.
    if (!waited)
        worker.WaitIdle(boundMs);
    return waited;
}

} // namespace held

// A stop that ends the worker's runs (Detach, StopAll, Finish): true when it
// waited for the held call; false when it returned while the call was still
// held.
template <class Stop, class Release>
[[nodiscard]] bool StopWhileHeld(TLibraryWorker& worker, Stop&& stop, Release&& release, int boundMs = 20000)
{
    return held::LetGoOnceTheStopWaits(
        worker, stop, release, [&] { return worker.Stopping(); }, boundMs);
}

// A stop that detaches the job whose call is held, while other jobs of the
// worker may stay: the call is let go only once the stop waits for the
// library. True when the stop waited for the held call; false when it
// returned while the call was still held (its job's data then was the
// library's still).
template <class Stop, class Release>
[[nodiscard]] bool DetachWaitsForHeldCall(TLibraryWorker& worker, Stop&& stop, Release&& release,
                                          int boundMs = 20000)
{
    return held::LetGoOnceTheStopWaits(
        worker, stop, release, [&] { return worker.CallWaiting(); }, boundMs);
}

} // namespace vk::test
