#pragma once
// What the registry-wide test watches while the classes run: the calls a
// step makes on the stepping thread that wait (sleeps, polls and selects
// with a time-out, reads and writes on blocking descriptors), handshake-line
// calls and HID writes, name lookups, and traffic meant for another machine.
// The C library's entries are interposed by this test program
// (StepsNeverWaitWatch.cpp); they go straight through unless the sweep runs.
#include <atomic>
#include <thread>

namespace vk::test {

struct SweepWatch {
    std::thread::id stepper;
    // A class starts or steps on the stepping thread: its name lookups count.
    std::atomic<bool> watching{false};
    // A class steps: its line calls, HID writes and waits count.
    std::atomic<bool> stepping{false};
    // Lines and HID reports are slow, library calls held.
    std::atomic<bool> adverse{false};
    // Sends to anything but this machine are refused and counted.
    std::atomic<bool> guard{false};
    std::atomic<int> lineCalls{0}; // handshake-line calls in a step
    std::atomic<int> hidWrites{0}; // HID reports written in a step
    std::atomic<int> lookups{0};   // host names looked up on the stepping thread
    std::atomic<int> waits{0};     // sleeps, timed polls and blocking calls in a step
    std::atomic<int> outside{0};   // sends refused: not to this machine
    // The last wait counted (written on the stepping thread only).
    char lastWait[128] = "";
    // Line input discarded, on any thread, by descriptor: started and ended.
    static constexpr int kFds = 8192;
    std::atomic<int> purgeStarts[kFds] = {};
    std::atomic<int> purgeEnds[kFds] = {};
    bool OnStepper() const { return watching.load() && std::this_thread::get_id() == stepper; }
    bool InStep() const
    {
        return stepping.load(std::memory_order_relaxed) && std::this_thread::get_id() == stepper;
    }
};
SweepWatch& Watch();

// Names of this domain are looked up slowly, as by a name server far away,
// and stand for 127.0.0.1, where the silent peers are.
inline constexpr const char* kSlowDomain = ".slow.test";
inline constexpr const char* kPeerHost = "peer.slow.test";
inline constexpr int kLookupMs = 300;

// A port's own wait pauses after each turn it gives the circuit: set at
// the turn, that pause is the port's, not the driver's.
void SweepPortTurn();
// Forgets a turn whose pause did not come (the fast run).
void SweepStepEnded();
// The sweep's own pause (a slow device), not counted as the driver's.
void SweepOwnSleep(int ms);
// A wait of a step that the sweep's own devices see (printf-style).
void SweepWaited(const char* format, ...);

} // namespace vk::test
