/*
 * Pseudo-terminal helpers for serial tests, and scoped replacements for the serial layer's
 * settings file, line control and problem reports. PtyPair opens a raw master and slave pair; the
 * slave's path is kept and the master is read and written here. PtyDevice owns a PtyPair and a
 * thread that reads the master, keeps every byte read, and passes them to an optional responder
 * whose reply goes back out; tests send, read and wait through the same mutex. ScopedComMap,
 * ScopedRecordedLines and ScopedProblemLog each install their hook when constructed and remove it
 * when destroyed.
 */
#include "PtyDevice.h"

#include "hardware/serial/SerialSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace vk::test {

bool PumpUntil(const std::function<bool()>& cond, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is checked before the time, so one that holds at the deadline still returns
    // true; each round runs Qt events for at most 5 ms and sleeps 1 ms.
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void PumpFor(int ms)
{
    // A condition that never holds turns this into a wait of ms that keeps running events.
    PumpUntil([] { return false; }, ms);
}

// ---------------------------------------------------------------------------

PtyPair::PtyPair()
{
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Raw mode, so no echo, line editing or character translation changes the bytes.
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    slavePath_ = name;
}

PtyPair::~PtyPair()
{
    CloseMaster();
    if (slave_ >= 0)
        ::close(slave_);
}

void PtyPair::WriteMaster(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // Partial writes advance done; a full buffer (EAGAIN) waits up to 100 ms for room and
        // tries again; any other error throws.
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            throw std::runtime_error("write to pty master failed");
        }
    }
}

std::string PtyPair::ReadMaster(size_t n, int ms)
{
    std::string out;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < n) {
        // Ends on the deadline, on n bytes, or on a hard read error, and returns what it has,
        // which may be fewer than n.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        char buf[4096];
        // Reads no more than still needed, so later bytes stay in the terminal.
        ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
        if (r > 0)
            out.append(buf, size_t(r));
        else if (r < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    return out;
}

TSerialLineSettings PtyPair::Settings() const
{
    TSerialLineSettings s;
    ReadTtyLineSettings(slave_, s);
    return s;
}

void PtyPair::HoldOutput(bool held)
{
    ::tcflow(slave_, held ? TCOOFF : TCOON);
}

void PtyPair::CloseMaster()
{
    if (master_ >= 0)
        ::close(master_);
    // -1 marks the master closed; Send and Run test for it.
    master_ = -1;
}

// ---------------------------------------------------------------------------

PtyDevice::PtyDevice(Responder responder)
    : responder_(std::move(responder)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    thread_ = std::thread([this] { Run(); });
}

PtyDevice::~PtyDevice()
{
    // stop_ is set before the wake, so Run sees it as soon as the eventfd ends its poll instead of
    // after up to 100 ms.
    stop_ = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(wake_);
}

void PtyDevice::Send(const std::string& bytes)
{
    std::lock_guard<std::mutex> g(m_);
    // After Vanish, sends are dropped without a sign.
    if (pty_.Master() >= 0)
        pty_.WriteMaster(bytes);
}

std::string PtyDevice::Received() const
{
    std::lock_guard<std::mutex> g(m_);
    return received_;
}

bool PtyDevice::WaitReceived(size_t n, int ms) const
{
    std::unique_lock<std::mutex> g(m_);
    // Run notifies cv_ after each read; false when n bytes have not arrived within ms.
    return cv_.wait_for(g, std::chrono::milliseconds(ms), [&] { return received_.size() >= n; });
}

void PtyDevice::Vanish()
{
    std::lock_guard<std::mutex> g(m_);
    // The slave end then has no device behind it.
    pty_.CloseMaster();
}

void PtyDevice::Run()
{
    while (!stop_) {
        int master;
        {
            std::lock_guard<std::mutex> g(m_);
            // Copied under the lock and polled without it, so Send and the readers are not blocked
            // during the poll.
            master = pty_.Master();
        }
        // Without a master, only the eventfd is watched, with a 20 ms timeout, so the loop idles
        // while checking stop_.
        pollfd p[2] = {{wake_, POLLIN, 0}, {master, short(master >= 0 ? POLLIN : 0), 0}};
        ::poll(p, 2, master >= 0 ? 100 : 20);
        if (stop_)
            break;
        std::lock_guard<std::mutex> g(m_);
        // Checked again under the lock, since Vanish may have closed the master during the poll.
        if (pty_.Master() < 0 || !(p[1].revents & POLLIN))
            continue;
        char buf[4096];
        ssize_t n = ::read(pty_.Master(), buf, sizeof buf);
        if (n <= 0)
            continue;
        received_.append(buf, size_t(n));
        // This file never clears pending_; the responder is handed it after each read.
        pending_.append(buf, size_t(n));
        if (responder_) {
            std::string answer = responder_(pending_);
            // The reply is written under m_, so it never interleaves with a test's Send.
            if (!answer.empty())
                pty_.WriteMaster(answer);
        }
        cv_.notify_all();
    }
}

// ---------------------------------------------------------------------------

ScopedComMap::ScopedComMap() : dir_(std::make_unique<QTemporaryDir>())
{
    // The file lives in a temporary directory that is removed with dir_.
    file_ = (dir_->path() + "/SERIAL.INI").toStdString();
    SetComSettingsFile(file_);
    // Com 0 adds no entry, so this writes only the section header.
    Map(0, {});  // writes an empty file
}

ScopedComMap::~ScopedComMap()
{
    SetComSettingsFile({});
}

void ScopedComMap::Map(int com, const std::string& path)
{
    if (com > 0)
        entries_.emplace_back(com, path);
    Write();
}

void ScopedComMap::MapLpt(int lpt, const std::string& path)
{
    lpts_.emplace_back(lpt, path);
    Write();
}

void ScopedComMap::Write()
{
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    // The whole file is rewritten each time with CRLF ends, COM entries before LPT in the order
    // added: Map(1, "/dev/pts/3") gives "[Ports]\r\nCOM1=/dev/pts/3\r\n".
    out << "[Ports]\r\n";
    for (auto& [n, p] : entries_)
        out << "COM" << n << "=" << p << "\r\n";
    for (auto& [n, p] : lpts_)
        out << "LPT" << n << "=" << p << "\r\n";
}

// ---------------------------------------------------------------------------

namespace {

// Serial line control backed by a RecordedLineState that the test and every instance share; each
// call takes its mutex.
class RecordedLines final : public TSerialLines {
public:
    explicit RecordedLines(std::shared_ptr<RecordedLineState> s) : s_(std::move(s)) {}

    int SetLine(int, TLine line, bool on) override
    {
        // Enter comes before the lock below, since it waits on the gate with that mutex and sleeps
        // outside it.
        Enter(true);
        std::lock_guard<std::mutex> g(s_->m);
        // A nonzero failWith returns that code with lines and log unchanged, though the call was
        // already counted and gated.
        if (s_->failWith)
            return s_->failWith;
        static const char* names[] = {"DTR", "RTS", "BREAK"};
        // Any line other than Dtr or Rts sets the break state; the log entry reads e.g. "RTS 1".
        bool& target = line == Dtr ? s_->dtr : line == Rts ? s_->rts : s_->brk;
        target = on;
        s_->log.push_back(std::string(names[line]) + (on ? " 1" : " 0"));
        s_->setBy.push_back(std::this_thread::get_id());
        // The modem status is recomputed from the new line states after every set.
        if (s_->answer)
            s_->status = s_->answer(s_->dtr, s_->rts, s_->brk);
        return 0;
    }

    int GetModemStatus(int, uint32_t& bits) override
    {
        Enter(false);
        std::lock_guard<std::mutex> g(s_->m);
        // onRead, when present, replaces the status on every read.
        if (s_->onRead)
            s_->status = s_->onRead();
        bits = s_->status;
        return 0;
    }

    // Counts are neither counted, gated nor delayed.
    int GetLineCounts(int, TSerialLineCounts& c) override
    {
        std::lock_guard<std::mutex> g(s_->m);
        c = s_->counts;
        return 0;
    }

private:
    // A call begins: counted, held at the gate (sets only), then as slow as
    // the adapter.
    void Enter(bool set)
    {
        int delayUs;
        {
            std::unique_lock<std::mutex> g(s_->m);
            // Only calls from countedThread are counted.
            if (std::this_thread::get_id() == s_->countedThread)
                ++s_->countedCalls;
            // Only sets wait at the gate: waitingAtGate rises and the gate is notified so a test
            // can see the call held, then the call sleeps until hold is cleared.
            if (set && s_->hold) {
                ++s_->waitingAtGate;
                s_->gate.notify_all();
                s_->gate.wait(g, [this] { return !s_->hold; });
                --s_->waitingAtGate;
            }
            // The delay is read under the lock and slept outside it, so other calls are not
            // blocked meanwhile.
            delayUs = s_->callDelayUs;
        }
        if (delayUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    }

    std::shared_ptr<RecordedLineState> s_;
};

} // namespace

ScopedRecordedLines::ScopedRecordedLines() : state_(std::make_shared<RecordedLineState>())
{
    // The factory holds its own share of the state, so lines it made stay valid after this object
    // ends.
    auto s = state_;
    SetSerialLinesFactory([s] { return std::make_unique<RecordedLines>(s); });
}

ScopedRecordedLines::~ScopedRecordedLines()
{
    SetSerialLinesFactory({});
}

// ---------------------------------------------------------------------------

struct ScopedProblemLog::Data {
    mutable std::mutex m;
    std::vector<std::string> messages;
};

ScopedProblemLog::ScopedProblemLog() : d_(std::make_shared<Data>())
{
    auto d = d_;
    // The first argument is ignored; only the message is kept, in the shared Data the reporter
    // owns a share of.
    SetSerialProblemReporter([d](const std::string&, const std::string& msg) {
        std::lock_guard<std::mutex> g(d->m);
        d->messages.push_back(msg);
    });
}

ScopedProblemLog::~ScopedProblemLog()
{
    SetSerialProblemReporter({});
}

std::vector<std::string> ScopedProblemLog::Messages() const
{
    std::lock_guard<std::mutex> g(d_->m);
    return d_->messages;
}

} // namespace vk::test
