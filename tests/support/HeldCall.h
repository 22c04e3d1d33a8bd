#pragma once
// A stop while a simulated library holds a call at its gate: the stop cannot
// return before that call ends, so the call is let go once the stop is seen
// waiting for the worker. Bounded, so a stop that never waits fails the test
// instead of hanging it.
#include "hardware/core/LibraryWorker.h"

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

} // namespace vk::test
