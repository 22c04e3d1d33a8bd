#pragma once
// Serial test peers: a pseudo-terminal pair whose slave path a COM number is
// mapped to, a small device simulator on the master side, and a recording
// modem-line backend for the lines a pseudo-terminal lacks.
#include "hardware/serial/SerialTty.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QTemporaryDir;

namespace vk::test {

// Runs the Qt event loop until cond holds or ms pass; true when it held.
bool PumpUntil(const std::function<bool()>& cond, int ms = 2000);
// Runs the Qt event loop for ms.
void PumpFor(int ms);

// openpty with both sides raw; the slave stays open here so the pair lives
// until the master is closed.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int Master() const { return master_; }
    void WriteMaster(const std::string& bytes);
    // Reads from the master until n bytes came or ms passed.
    std::string ReadMaster(size_t n, int ms = 2000);
    // The line settings the slave holds (baud rate and stop bits survive on a pty).
    TSerialLineSettings Settings() const;
    // Makes the device vanish: the slave side sees a hang-up.
    void CloseMaster();
    // A line that takes nothing (a handshake held off, a stalled link): the
    // slave's output is suspended, so a write to it finds no room at all,
    // until it is let go.
    void HoldOutput(bool held);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// A device on the master side: a thread collects what the port writes and
// answers through the responder, which gets the bytes not yet consumed and
// erases what it consumes.
class PtyDevice {
public:
    using Responder = std::function<std::string(std::string& pending)>;
    explicit PtyDevice(Responder responder = {});
    ~PtyDevice();

    const std::string& SlavePath() const { return pty_.SlavePath(); }
    PtyPair& Pty() { return pty_; }
    void Send(const std::string& bytes);
    std::string Received() const;
    bool WaitReceived(size_t n, int ms = 2000) const;
    void Vanish();

private:
    void Run();
    PtyPair pty_;
    Responder responder_;
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::string received_, pending_;
    int wake_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Points COM numbers at paths for the life of the object (a private
// settings file); restores the default afterwards.
class ScopedComMap {
public:
    ScopedComMap();
    ~ScopedComMap();
    void Map(int com, const std::string& path);
    // The printer port LPT n.
    void MapLpt(int lpt, const std::string& path);
    const std::string& File() const { return file_; }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::string file_;
    void Write();
    std::vector<std::pair<int, std::string>> entries_, lpts_;
};

// State shared by every recording backend made while a ScopedRecordedLines lives.
struct RecordedLineState {
    std::mutex m;
    bool dtr = false, rts = false, brk = false;
    uint32_t status = 0;             // MS_* bits the device shows
    TSerialLineCounts counts;
    std::vector<std::string> log;    // "DTR 1", "RTS 0", "BREAK 1"
    std::vector<std::thread::id> setBy;  // the thread of each entry of log
    int failWith = 0;                // errno answered to SetLine, 0 for success
    // The device behind the lines: after every change it gets the new levels
    // and answers the status bits it shows (MS_CTS_ON, MS_DSR_ON, ...).
    // Called with the lock held; it must not call back into the state.
    std::function<uint32_t(bool dtr, bool rts, bool brk)> answer;
    // A device that also changes by itself (bytes it clocks on): asked for
    // its status bits at every read of them, with the lock held.
    std::function<uint32_t()> onRead;

    bool Dtr() { std::lock_guard<std::mutex> g(m); return dtr; }
    bool Rts() { std::lock_guard<std::mutex> g(m); return rts; }
    bool Brk() { std::lock_guard<std::mutex> g(m); return brk; }
    void SetStatus(uint32_t bits) { std::lock_guard<std::mutex> g(m); status = bits; }
    std::vector<std::string> Log() { std::lock_guard<std::mutex> g(m); return log; }
    std::vector<std::thread::id> SetBy() { std::lock_guard<std::mutex> g(m); return setBy; }
    // Puts a device behind the lines, which answers at once from their levels now.
    void Answer(std::function<uint32_t(bool dtr, bool rts, bool brk)> device)
    {
        std::lock_guard<std::mutex> g(m);
        answer = std::move(device);
        if (answer)
            status = answer(dtr, rts, brk);
    }
    void ClearLog() { std::lock_guard<std::mutex> g(m); log.clear(); setBy.clear(); }

    // A USB serial adapter: every line call takes this long.
    int callDelayUs = 0;
    // The line calls (sets and reads) made on this thread, counted.
    std::thread::id countedThread;
    int countedCalls = 0;
    // While held, a line set waits at the gate (reads pass: the port's event
    // thread polls them).
    bool hold = false;
    int waitingAtGate = 0;
    std::condition_variable gate;

    void SetCallDelayUs(int us) { std::lock_guard<std::mutex> g(m); callDelayUs = us; }
    // Counts the calls of the calling thread from now on.
    void CountThisThread() { std::lock_guard<std::mutex> g(m); countedThread = std::this_thread::get_id(); countedCalls = 0; }
    int CountedCalls() { std::lock_guard<std::mutex> g(m); return countedCalls; }
    void Hold() { std::lock_guard<std::mutex> g(m); hold = true; }
    void Release()
    {
        {
            std::lock_guard<std::mutex> g(m);
            hold = false;
        }
        gate.notify_all();
    }
    // Waits up to ms for a line set to wait at the gate.
    bool WaitHeld(int ms)
    {
        std::unique_lock<std::mutex> g(m);
        return gate.wait_for(g, std::chrono::milliseconds(ms), [this] { return waitingAtGate > 0; });
    }
};

class ScopedRecordedLines {
public:
    ScopedRecordedLines();
    ~ScopedRecordedLines();
    RecordedLineState& State() { return *state_; }

private:
    std::shared_ptr<RecordedLineState> state_;
};

// Collects the problems the serial layer reports, for the life of the object.
class ScopedProblemLog {
public:
    ScopedProblemLog();
    ~ScopedProblemLog();
    std::vector<std::string> Messages() const;

private:
    struct Data;
    std::shared_ptr<Data> d_;
};

} // namespace vk::test
