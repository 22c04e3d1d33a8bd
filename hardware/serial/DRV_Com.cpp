#include "hardware/serial/DRV_Com.h"

#include "hardware/framework/DeviceThread.h"
#include "hardware/framework/HwServices.h"
#include "hardware/serial/SerialSettings.h"
#include "hardware/serial/SerialTty.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace vk {

// ---------------------------------------------------------------------------
// Small helpers

ECommError::ECommError(const std::string& message, int code)
    : std::runtime_error(message + " (Error: " + std::to_string(code) + ") "), ErrorCode(code)
{
}

uint32_t EventMaskOf(TCommEvents events)
{
    static constexpr uint32_t bits[] = {EV_BREAK, EV_CTS, EV_DSR, EV_ERR, EV_RING,
                                        EV_RLSD, EV_RXCHAR, EV_RXFLAG, EV_TXEMPTY};
    uint32_t mask = 0;
    for (int i = 0; i < 9; ++i)
        if (events & (1u << i))
            mask |= bits[i];
    return mask;
}

uint32_t BaudRateValue(TBaudRate b)
{
    static constexpr uint32_t rates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200,
                                         38400, 56000, 57600, 115200, 128000, 256000, 230400,
                                         460800, 921600};
    auto i = size_t(b);
    return i < std::size(rates) ? rates[i] : 9600;
}

int DataBitsValue(TDataBits d)
{
    return 4 + int(d);
}

// ---------------------------------------------------------------------------
// Event characters

void TCommEventChars::SetXonChar(uint8_t c) { xon_ = c; Changed(); }
void TCommEventChars::SetXoffChar(uint8_t c) { xoff_ = c; Changed(); }
void TCommEventChars::SetErrorChar(uint8_t c) { error_ = c; Changed(); }
void TCommEventChars::SetEofChar(uint8_t c) { eof_ = c; Changed(); }
void TCommEventChars::SetEvtChar(uint8_t c) { evt_ = c; Changed(); }

void TCommEventChars::Assign(const TCommEventChars& o)
{
    xon_ = o.xon_;
    xoff_ = o.xoff_;
    error_ = o.error_;
    eof_ = o.eof_;
    evt_ = o.evt_.load();
    Changed();
}

void TCommEventChars::Changed()
{
    if (owner_)
        owner_->UpdateDCB();
}

// ---------------------------------------------------------------------------
// The event thread
//
// It waits on the device (poll), takes arrived bytes into the port's receive
// buffer (the event character must be seen, and a tty cannot be peeked) and
// watches the modem lines. Each event is handed to the user-interface thread;
// the thread then waits until it has been handled or until it is told to
// stop, so closing the port from the user-interface thread (even from inside
// a handler) can always join it.

struct CommLink {
    std::mutex m;
    std::condition_variable cv;
    TCustomComm* owner = nullptr;
    bool stop = false;
    bool handled = false;
    uint32_t mask = 0;  // the event being handed over
    bool lost = false;
};

// Receives the hand-overs on the user-interface thread. What is handed over
// waits in a locked queue, and the queued call carries nothing: every byte
// the user-interface thread reads was published under a lock it takes.
class TCommDispatcher : public QObject {
    Q_OBJECT
public:
    static TCommDispatcher* Instance();  // made on the user-interface thread
    void Post(std::shared_ptr<CommLink> link);

public slots:
    void DeliverPending();

private:
    std::mutex m_;
    std::vector<std::shared_ptr<CommLink>> pending_;
};

class TCommEventThread {
public:
    TCommEventThread(TCustomComm* comm, int fd, uint32_t mask);
    ~TCommEventThread() { Stop(); }
    // False when the thread could not be started.
    bool Start();
    void Stop();
    void Wake() { worker_.Wake(); }

    static void Deliver(const std::shared_ptr<CommLink>& link);

private:
    void Run();
    bool HandOver(uint32_t mask, bool lost);
    bool Stopping();

    TCustomComm* comm_;
    int fd_;
    uint32_t mask_;
    TCommDispatcher* dispatcher_ = nullptr;
    // Line states at the moment the port opened; changes from them are events.
    bool watchStatus_ = false;
    uint32_t lastStatus_ = 0;
    bool watchCounts_ = false;
    TSerialLineCounts lastCounts_;
    std::shared_ptr<CommLink> link_;
    TDeviceThread worker_;
};

static bool IsGoneError(int err)
{
    return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE || err == EBADF;
}

struct TCustomComm::Impl {
    std::mutex lock;     // held during each read and each write
    std::mutex rxMutex;  // the receive buffer
    std::vector<uint8_t> rx;
    size_t rxStart = 0;
    std::atomic<uint32_t> pendingMask{0};
    std::atomic<bool> lost{false};
    std::atomic<bool> txPending{false};
    std::atomic<uint32_t> errorBits{0};
    mutable std::mutex errMutex;
    std::string lastError;
    std::unique_ptr<TSerialLines> lines;
    std::unique_ptr<TCommEventThread> thread;

    // What a write could not hand to the line at once waits here, in a ring
    // made at open, and goes out with later writes or from the event thread
    // when the line has room. txMutex guards it; the event thread takes it,
    // so it is never held while waiting for anything.
    std::mutex txMutex;
    std::vector<uint8_t> tx;
    size_t txHead = 0, txSize = 0;
    uint32_t txSince = 0;        // tick of the last progress of the queue
    int txTimeoutMs = 1000;      // the write time-out, set at open
    bool txFailed = false;       // the queue timed out; the next write fails
    std::atomic<bool> txQueued{false};  // txSize > 0, for the event thread's poll

    size_t Buffered() const { return rx.size() - rxStart; }

    void DropQueue()
    {
        txHead = txSize = 0;
        txQueued = false;
    }

    // Hands queued bytes to the line as far as it takes them now, and drops
    // them once the line has taken none for the write time-out. False when
    // the device is gone. txMutex held.
    bool Flush(int fd)
    {
        const uint32_t now = GetClock().TickCountMs();
        while (txSize > 0) {
            const size_t run = std::min(txSize, tx.size() - txHead);
            ssize_t n = ::write(fd, tx.data() + txHead, run);
            if (n > 0) {
                txHead = (txHead + size_t(n)) % tx.size();
                txSize -= size_t(n);
                txSince = now;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && IsGoneError(errno)) {
                DropQueue();
                return false;
            }
            break;  // no room now (or an error the next write reports)
        }
        if (txSize > 0 && int64_t(now - txSince) >= std::max(txTimeoutMs, 0)) {
            DropQueue();
            txFailed = true;
        }
        txQueued = txSize > 0;
        return true;
    }

    // Appends to the ring; the caller made sure it fits. txMutex held.
    void Queue(const uint8_t* p, size_t n)
    {
        if (n == 0)
            return;
        if (txSize == 0)
            txSince = GetClock().TickCountMs();
        for (size_t i = 0; i < n; ++i)
            tx[(txHead + txSize + i) % tx.size()] = p[i];
        txSize += n;
        txQueued = true;
    }

    // Moves what the kernel holds into the receive buffer, up to limit bytes
    // in all. Returns the event bits the new bytes raise. rxMutex held.
    uint32_t Pull(int fd, size_t limit, uint8_t evtChar, int& err)
    {
        err = 0;
        if (rxStart > 0 && rxStart == rx.size()) {
            rx.clear();
            rxStart = 0;
        } else if (rxStart > 4096) {
            rx.erase(rx.begin(), rx.begin() + ptrdiff_t(rxStart));
            rxStart = 0;
        }
        uint32_t mask = 0;
        uint8_t chunk[1024];
        while (Buffered() < limit) {
            size_t want = std::min(sizeof chunk, limit - Buffered());
            ssize_t n = ::read(fd, chunk, want);
            if (n > 0) {
                rx.insert(rx.end(), chunk, chunk + n);
                mask |= EV_RXCHAR;
                if (std::memchr(chunk, evtChar, size_t(n)))
                    mask |= EV_RXFLAG;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                err = errno;
            break;
        }
        return mask;
    }
};

TCommEventThread::TCommEventThread(TCustomComm* comm, int fd, uint32_t mask)
    : comm_(comm), fd_(fd), mask_(mask), link_(std::make_shared<CommLink>())
{
    link_->owner = comm;
    dispatcher_ = TCommDispatcher::Instance();
    TSerialLines* lines = comm->d_->lines.get();
    if (lines && (mask_ & (EV_CTS | EV_DSR | EV_RING | EV_RLSD)))
        watchStatus_ = lines->GetModemStatus(fd_, lastStatus_) == 0;
    if (lines && (mask_ & (EV_BREAK | EV_ERR)))
        watchCounts_ = lines->GetLineCounts(fd_, lastCounts_) == 0;
}

bool TCommEventThread::Start()
{
    return worker_.Start([this](TDeviceThread&) { Run(); });
}

void TCommEventThread::Stop()
{
    {
        // A hand-over waiting for the user-interface thread ends too.
        std::lock_guard<std::mutex> g(link_->m);
        link_->stop = true;
        link_->owner = nullptr;
    }
    link_->cv.notify_all();
    worker_.Stop();
}

bool TCommEventThread::Stopping()
{
    std::lock_guard<std::mutex> g(link_->m);
    return link_->stop || worker_.StopRequested();
}

TCommDispatcher* TCommDispatcher::Instance()
{
    static std::atomic<TCommDispatcher*> instance{nullptr};
    QCoreApplication* app = QCoreApplication::instance();
    if (!instance.load() && app) {
        auto* d = new TCommDispatcher;  // lives as long as the program
        d->moveToThread(app->thread());
        instance = d;
    }
    return instance.load();
}

void TCommDispatcher::Post(std::shared_ptr<CommLink> link)
{
    {
        std::lock_guard<std::mutex> g(m_);
        pending_.push_back(std::move(link));
    }
    QMetaObject::invokeMethod(this, "DeliverPending", Qt::QueuedConnection);
}

void TCommDispatcher::DeliverPending()
{
    std::vector<std::shared_ptr<CommLink>> links;
    {
        std::lock_guard<std::mutex> g(m_);
        links.swap(pending_);
    }
    for (auto& link : links)
        TCommEventThread::Deliver(link);
}

void TCommEventThread::Deliver(const std::shared_ptr<CommLink>& link)
{
    TCustomComm* owner = nullptr;
    uint32_t mask;
    bool lost;
    {
        std::lock_guard<std::mutex> g(link->m);
        if (!link->stop)
            owner = link->owner;
        mask = link->mask;
        lost = link->lost;
    }
    if (owner) {
        if (mask)
            owner->HandleEvents(mask);
        if (lost) {
            // Built here: the texts follow the user-interface language.
            std::string message = ComLabel(owner->Port()) + " (" + owner->DevicePath() + "): " +
                                  ByLanguage("das Gerät ist nicht mehr verfügbar",
                                             "the device is no longer available",
                                             "le périphérique n'est plus disponible");
            owner->SetLastError(message);
            ReportSerialProblem(ComLabel(owner->Port()), message);
        }
    }
    {
        std::lock_guard<std::mutex> g(link->m);
        link->handled = true;
    }
    link->cv.notify_all();
}

bool TCommEventThread::HandOver(uint32_t mask, bool lost)
{
    {
        std::lock_guard<std::mutex> g(link_->m);
        if (link_->stop)
            return false;
        link_->handled = false;
        link_->mask = mask;
        link_->lost = lost;
    }
    if (!dispatcher_)
        return true;  // no user-interface thread to deliver to
    dispatcher_->Post(link_);
    std::unique_lock<std::mutex> g(link_->m);
    link_->cv.wait(g, [this] { return link_->handled || link_->stop; });
    return !link_->stop;
}

void TCommEventThread::Run()
{
    // One step above normal so that line events are seen at once; without
    // the right to raise it the thread simply stays at normal priority.
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), nice - 1);
    TCustomComm::Impl& d = *comm_->d_;
    TSerialLines* lines = d.lines.get();
    bool watchStatus = watchStatus_;
    uint32_t lastStatus = lastStatus_;
    bool watchCounts = watchCounts_;
    TSerialLineCounts lastCounts = lastCounts_;

    for (;;) {
        if (Stopping())
            break;
        bool full;
        {
            std::lock_guard<std::mutex> g(d.rxMutex);
            full = d.Buffered() >= size_t(std::max(comm_->readBufferSize_, 1));
        }
        const bool queued = d.txQueued.load();
        pollfd p[2] = {{worker_.WakeFd(), POLLIN, 0},
                       {fd_, short((full ? 0 : POLLIN) | (queued ? POLLOUT : 0)), 0}};
        int timeout = -1;
        if (watchStatus || watchCounts || full || queued)
            timeout = 20;  // the lines give no readiness, nor the write time-out
        if (d.txPending.load())
            timeout = timeout < 0 ? 5 : std::min(timeout, 5);
        int r = ::poll(p, 2, timeout);
        if (r < 0 && errno != EINTR)
            break;
        if (p[0].revents & POLLIN)
            worker_.TakeWake();
        if (Stopping())
            break;

        uint32_t mask = d.pendingMask.exchange(0);
        int err = 0;
        if (p[1].revents & (POLLIN | POLLERR | POLLHUP)) {
            std::lock_guard<std::mutex> g(d.rxMutex);
            mask |= d.Pull(fd_, size_t(std::max(comm_->readBufferSize_, 1)), comm_->eventChars_.EvtChar(), err);
        }
        bool gone = IsGoneError(err) || (p[1].revents & (POLLHUP | POLLERR | POLLNVAL));
        if (queued && !gone) {
            std::lock_guard<std::mutex> g(d.txMutex);
            gone = !d.Flush(fd_);
        }
        if (watchStatus && !gone) {
            uint32_t status = 0;
            if (lines->GetModemStatus(fd_, status) == 0) {
                uint32_t changed = status ^ lastStatus;
                if (changed & MS_CTS_ON) mask |= EV_CTS;
                if (changed & MS_DSR_ON) mask |= EV_DSR;
                if (changed & MS_RLSD_ON) mask |= EV_RLSD;
                if (changed & status & MS_RING_ON) mask |= EV_RING;
                lastStatus = status;
            } else {
                watchStatus = false;
            }
        }
        if (watchCounts && !gone) {
            TSerialLineCounts c;
            if (lines->GetLineCounts(fd_, c) == 0) {
                uint32_t errors = 0;
                if (c.Break != lastCounts.Break) {
                    mask |= EV_BREAK;
                    errors |= CE_BREAK;
                }
                if (c.Frame != lastCounts.Frame) errors |= CE_FRAME;
                if (c.Overrun != lastCounts.Overrun) errors |= CE_OVERRUN;
                if (c.Parity != lastCounts.Parity) errors |= CE_RXPARITY;
                if (c.BufOverrun != lastCounts.BufOverrun) errors |= CE_RXOVER;
                if (errors & ~CE_BREAK)
                    mask |= EV_ERR;
                d.errorBits |= errors;
                lastCounts = c;
            } else {
                watchCounts = false;
            }
        }
        if (d.txPending.load() && !gone && !d.txQueued.load() && TtyOutputCount(fd_) <= 0) {
            d.txPending = false;
            mask |= EV_TXEMPTY;
        }
        mask &= mask_;
        if (gone) {
            d.lost = true;
            HandOver(mask, true);
            break;  // a vanished device would wake the poll for ever
        }
        if (mask && !HandOver(mask, false))
            break;
    }
    TtyFlushInput(fd_);
    TtyFlushOutput(fd_);
}

// ---------------------------------------------------------------------------
// TCustomComm

TCustomComm::TCustomComm() : d_(std::make_unique<Impl>()) {}

TCustomComm::~TCustomComm()
{
    Close();
}

bool TCustomComm::DeviceLost() const
{
    return d_->lost.load();
}

std::string TCustomComm::LastError() const
{
    std::lock_guard<std::mutex> g(d_->errMutex);
    return d_->lastError;
}

void TCustomComm::SetLastError(std::string text)
{
    std::lock_guard<std::mutex> g(d_->errMutex);
    d_->lastError = std::move(text);
}

TSerialLines* TCustomComm::Lines() const
{
    return d_->lines.get();
}

std::mutex& TCustomComm::PortLock() const
{
    return d_->lock;
}

uint32_t TCustomComm::TakeErrorBits()
{
    return d_->errorBits.exchange(0);
}

void TCustomComm::CreateHandle()
{
    if (port_ == 0)
        return;
    devicePath_ = ComDevicePath(port_ & 0x7F);
    std::string name = ComLabel(port_) + " (" + devicePath_ + ")";
    int fd = ::open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EBUSY) {
        // Held exclusively (TIOCEXCL) by another program.
        SetLastError(name + ": " +
                     ByLanguage("die Schnittstelle ist bereits belegt", "the port is already in use",
                                "le port est déjà utilisé"));
        return;
    }
    if (fd < 0) {
        SetLastError(name + ": " +
                     ByLanguage("das Gerät kann nicht geöffnet werden", "the device cannot be opened",
                                "le périphérique ne peut pas être ouvert") +
                     " (" + std::strerror(errno) + ")");
        return;
    }
    if (!IsTtyDevice(fd)) {
        ::close(fd);
        SetLastError(name + ": " +
                     ByLanguage("das ist keine serielle Schnittstelle", "this is not a serial device",
                                "ce n'est pas une interface série"));
        return;
    }
    // Other programs (and other port objects) are kept out while it is open.
    if (::flock(fd, LOCK_EX | LOCK_NB) < 0) {
        int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            SetLastError(name + ": " +
                         ByLanguage("die Schnittstelle ist bereits belegt", "the port is already in use",
                                    "le port est déjà utilisé"));
        else
            SetLastError(name + ": " +
                         ByLanguage("die Schnittstelle kann nicht belegt werden", "the port cannot be locked",
                                    "le port ne peut pas être verrouillé") +
                         " (" + std::strerror(e) + ")");
        return;
    }
    SetTtyExclusive(fd);
    fd_ = fd;
}

void TCustomComm::Open()
{
    if (IsOpen())
        return;
    // The whole set-up holds the lock that Read and Write take: a write from
    // another thread waits until the descriptor has its line settings and
    // its event thread, or finds the port closed again if the set-up failed.
    // The event thread never takes this lock.
    std::lock_guard<std::mutex> g(d_->lock);
    d_->lost = false;
    d_->txPending = false;
    d_->errorBits = 0;
    d_->pendingMask = 0;
    {
        std::lock_guard<std::mutex> rg(d_->rxMutex);
        d_->rx.clear();
        d_->rxStart = 0;
    }
    {
        std::lock_guard<std::mutex> tg(d_->txMutex);
        d_->tx.assign(size_t(std::max(writeBufferSize_, kMinWriteQueue)), 0);
        d_->DropQueue();
        d_->txFailed = false;
        d_->txTimeoutMs = writeTimeout_;
    }
    SetLastError({});
    CreateHandle();
    if (!IsOpen())
        return;
    try {
        d_->lines = MakeSerialLines();
        d_->thread = std::make_unique<TCommEventThread>(this, fd_.load(), EventMaskOf(events_));
        if (!d_->thread->Start())
            throw ECommError("Cannot start the event thread", EMFILE);
        // Reads never wait (the kernel side is non-blocking), so there are no
        // time-outs to set; the device queues are the kernel's.
        UpdateDCB();
    } catch (const std::exception& e) {
        // A half-opened port would keep its thread and lock: close it first,
        // before any waiting write can get at it.
        SetLastError(ComLabel(port_) + " (" + devicePath_ + "): " + e.what());
        CloseLocked();
        throw;
    }
}

void TCustomComm::Close()
{
    // Under the lock, so that a Read or Write on another thread finishes
    // first and never sees a closed descriptor or a freed thread. The event
    // thread never takes this lock, so joining it here cannot deadlock.
    std::lock_guard<std::mutex> g(d_->lock);
    CloseLocked();
}

void TCustomComm::CloseLocked()
{
    if (d_->thread) {
        d_->thread->Stop();
        d_->thread.reset();
    }
    int fd = fd_.exchange(-1);
    if (fd >= 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }
    d_->lines.reset();
    std::lock_guard<std::mutex> tg(d_->txMutex);
    d_->DropQueue();
    d_->txFailed = false;
}

int TCustomComm::Write(const void* buffer, int count)
{
    std::lock_guard<std::mutex> g(d_->lock);
    int fd = fd_.load();
    if (fd < 0)
        return 0;
    if (count <= 0)
        return 0;
    if (d_->lost)
        return -1;
    Impl& d = *d_;
    const auto* p = static_cast<const uint8_t*>(buffer);
    std::lock_guard<std::mutex> tg(d.txMutex);
    d.txTimeoutMs = writeTimeout_;
    // Earlier bytes go first, and a queue the line has not taken for the
    // write time-out fails this write.
    if (!d.Flush(fd)) {
        d.lost = true;
        return -1;
    }
    if (d.txFailed) {
        d.txFailed = false;
        return -1;
    }
    // All or nothing: a part of a frame on the line is worse than none.
    if (size_t(count) > d.tx.size() - d.txSize)
        return -1;
    int sent = 0;
    while (d.txSize == 0 && sent < count) {
        ssize_t n = ::write(fd, p + sent, size_t(count - sent));
        if (n > 0) {
            sent += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        int e = n < 0 ? errno : EIO;
        if (IsGoneError(e)) {
            d.lost = true;
            return -1;
        }
        throw ECommError("Write error", e);
    }
    d.Queue(p + sent, size_t(count - sent));
    d.txPending = true;
    if (d.thread)
        d.thread->Wake();
    return count;
}

int TCustomComm::Read(void* buffer, int count)
{
    std::lock_guard<std::mutex> g(d_->lock);
    int fd = fd_.load();
    if (fd < 0 || count <= 0)
        return 0;
    auto* p = static_cast<uint8_t*>(buffer);
    std::lock_guard<std::mutex> rg(d_->rxMutex);
    size_t take = std::min(size_t(count), d_->Buffered());
    if (take > 0)
        std::memcpy(p, d_->rx.data() + d_->rxStart, take);
    d_->rxStart += take;
    int got = int(take);
    if (got < count && !d_->lost) {
        // The event thread may be held up on the user-interface thread;
        // a read must not depend on it.
        ssize_t n;
        do {
            n = ::read(fd, p + got, size_t(count - got));
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
            uint32_t bits = EV_RXCHAR;
            if (std::memchr(p + got, eventChars_.EvtChar(), size_t(n)))
                bits |= EV_RXFLAG;
            d_->pendingMask |= bits;
            got += int(n);
        } else if (n < 0 && IsGoneError(errno)) {
            d_->lost = true;
        } else if (n < 0 && errno != EAGAIN) {
            throw ECommError("Read error", errno);
        }
    }
    return got;
}

int TCustomComm::InQueCount()
{
    std::lock_guard<std::mutex> g(d_->lock);
    int fd = fd_.load();
    if (fd < 0)
        return -1;
    d_->errorBits = 0;
    size_t buffered;
    {
        std::lock_guard<std::mutex> rg(d_->rxMutex);
        buffered = d_->Buffered();
    }
    int kernel = d_->lost ? 0 : TtyInputCount(fd);
    return int(buffered) + std::max(kernel, 0);
}

int TCustomComm::OutQueCount()
{
    std::lock_guard<std::mutex> g(d_->lock);
    int fd = fd_.load();
    if (fd < 0)
        return -1;
    d_->errorBits = 0;
    if (d_->lost)
        return 0;
    std::lock_guard<std::mutex> tg(d_->txMutex);
    if (!d_->Flush(fd))
        d_->lost = true;
    return int(d_->txSize) + std::max(TtyOutputCount(fd), 0);
}

void TCustomComm::PurgeIn()
{
    std::lock_guard<std::mutex> g(d_->lock);
    int fd = fd_.load();
    if (fd < 0)
        return;
    std::lock_guard<std::mutex> rg(d_->rxMutex);
    d_->rx.clear();
    d_->rxStart = 0;
    TtyFlushInput(fd);
}

void TCustomComm::PurgeOut()
{
    std::lock_guard<std::mutex> g(d_->lock);
    int fd = fd_.load();
    if (fd < 0)
        return;
    {
        std::lock_guard<std::mutex> tg(d_->txMutex);
        d_->DropQueue();
    }
    TtyFlushOutput(fd);
}

void TCustomComm::SetReadBufferSize(int n)
{
    if (n == readBufferSize_)
        return;
    if (IsOpen())
        throw ECommError("Port already assigned (open)", -1);
    readBufferSize_ = n;
}

void TCustomComm::SetWriteBufferSize(int n)
{
    if (n == writeBufferSize_)
        return;
    if (IsOpen())
        throw ECommError("Port already assigned (open)", -1);
    writeBufferSize_ = n;
}

void TCustomComm::SetEvents(TCommEvents e)
{
    if (e == events_)
        return;
    if (IsOpen())
        throw ECommError("Port already assigned (open)", -1);
    events_ = e;
}

// ---------------------------------------------------------------------------
// TCate

TCate::~TCate()
{
    Close();
}

void TCate::SetPort(uint8_t n)
{
    PurgeIn();
    PurgeOut();
    if (IsOpen())
        Close();
    port_ = n;
    if (n != 0)
        Open();
}

void TCate::SetBaudRate(TBaudRate b) { baudRate_ = b; UpdateDCB(); }
void TCate::SetParity(TParity p) { parity_ = p; UpdateDCB(); }
void TCate::SetStopbits(TStopBits s) { stopBits_ = s; UpdateDCB(); }
void TCate::SetDatabits(TDataBits d) { dataBits_ = d; UpdateDCB(); }
void TCate::SetOptions(TCommOptions o) { options_ = o; UpdateDCB(); }
void TCate::SetFlowControl(TFlowControl f) { flowControl_ = f; UpdateDCB(); }

void TCate::UpdateDCB()
{
    int fd = fd_.load();
    if (fd < 0)
        return;
    TSerialLineSettings s;
    s.BaudRate = BaudRateValue(baudRate_);
    s.DataBits = DataBitsValue(dataBits_);
    static constexpr char parities[] = {'N', 'O', 'E', 'M', 'S'};
    s.Parity = parities[size_t(parity_) % 5];
    s.StopBits = stopBits_ == TStopBits::_1 ? 10 : stopBits_ == TStopBits::_1_5 ? 15 : 20;
    s.XonChar = eventChars_.XonChar();
    s.XoffChar = eventChars_.XoffChar();
    std::string why = UnsupportedLineSetting(s);
    if (!why.empty())
        throw ECommError("Error updating DataControlBlock: " + why, EINVAL);
    if (int e = ApplyTtyLineSettings(fd, s))
        throw ECommError("Error updating DataControlBlock", e);
    TSerialLines* lines = Lines();
    if (!lines)
        return;
    auto set = [&](TSerialLines::TLine line, bool on) {
        int e = lines->SetLine(fd, line, on);
        if (e && !IsNoLineError(e))
            throw ECommError("Error updating DataControlBlock", e);
    };
    // BisteGDM wins when both are set; with neither the lines stay as they are.
    if (bisteGDM_) {
        set(TSerialLines::Rts, true);
        set(TSerialLines::Dtr, false);
    } else if (multimeter_) {
        set(TSerialLines::Dtr, true);
        set(TSerialLines::Rts, false);
    }
}

bool TCate::GetModemLine(int line)
{
    // Under the port's lock: a module's worker reads the lines while the
    // user-interface thread may close the port and free its backend.
    std::lock_guard<std::mutex> g(PortLock());
    int fd = fd_.load();
    TSerialLines* lines = Lines();
    if (fd < 0 || !lines || line < 1 || line > 4)
        return false;
    uint32_t status = 0;
    if (lines->GetModemStatus(fd, status) != 0)
        return false;
    static constexpr uint32_t bits[] = {MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON};
    return (status & bits[line - 1]) != 0;
}

bool TCate::Escape(int function)
{
    std::lock_guard<std::mutex> g(PortLock());
    int fd = fd_.load();
    TSerialLines* lines = Lines();
    if (fd < 0 || !lines)
        throw ECommError("Port not open, unable to complete operation", -1);
    int e;
    switch (function) {
    case SETRTS: e = lines->SetLine(fd, TSerialLines::Rts, true); break;
    case CLRRTS: e = lines->SetLine(fd, TSerialLines::Rts, false); break;
    case SETDTR: e = lines->SetLine(fd, TSerialLines::Dtr, true); break;
    case CLRDTR: e = lines->SetLine(fd, TSerialLines::Dtr, false); break;
    case SETBREAK: e = lines->SetLine(fd, TSerialLines::Break, true); break;
    case CLRBREAK: e = lines->SetLine(fd, TSerialLines::Break, false); break;
    default: e = EINVAL; break;  // software flow control is never enabled
    }
    if (e == 0)
        return true;
    if (IsNoLineError(e))
        return false;
    throw ECommError("EscapeCommFunction failure", e);
}

void TCate::SetDTR(bool on)
{
    if (IsOpen())
        Escape(on ? SETDTR : CLRDTR);
}

void TCate::SetRTS(bool on)
{
    if (IsOpen())
        Escape(on ? SETRTS : CLRRTS);
}

void TCate::SetBreak(bool on)
{
    if (!IsOpen())
        return;
    Escape(on ? SETBREAK : CLRBREAK);
    PurgeIn();
    PurgeOut();
}

void TCate::HandleEvents(uint32_t mask)
{
    uint32_t errors = TakeErrorBits();
    int inQueue = InQueCount();
    auto fire = [this](const TNotifyEvent& e) {
        if (TNotifyEvent f = e)  // a handler may replace itself
            f(this);
    };
    if (mask & EV_BREAK) fire(OnBreak);
    if (mask & EV_CTS) fire(OnCts);
    if (mask & EV_DSR) fire(OnDsr);
    if (mask & EV_ERR) {
        if (TCommErrorEvent f = OnErr)
            f(this, errors);
    }
    if (mask & EV_RING) fire(OnRing);
    if (mask & EV_RLSD) fire(OnRlsd);
    if ((mask & EV_RXCHAR) && inQueue > 0) {
        if (TCommRxCharEvent f = OnRxChar)
            f(this, inQueue);
    }
    if (mask & EV_RXFLAG) {
        fire(OnReceive);
        fire(OnRxFlag);
    }
    if (mask & EV_TXEMPTY) fire(OnTxEmpty);
}

} // namespace vk

#include "DRV_Com.moc"
