/*
 * Wraps POSIX TCP sockets in a connection that the user-interface thread connects and closes and
 * one reader thread reads from, plus a listening socket. The descriptor is guarded by a shared
 * mutex: reads, sends and Interrupt take it shared, while attaching and closing take it
 * exclusively, so Disconnect shuts the socket down first to release a waiting reader. Outgoing
 * bytes wait in a queue under its own mutex and are flushed by whichever of Send, Write,
 * WaitWithoutReading or a read runs next. A non-blocking connect walks a list of candidate
 * addresses, filled at once for numeric hosts or by a QHostInfo lookup, and is moved on by calling
 * Connecting.
 */
#include "comm/NetSocket.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QObject>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vk {

namespace {

void setNonBlocking(int fd)
{
    // When the flags cannot be read, the descriptor is left as it is.
    int fl = fcntl(fd, F_GETFL, 0);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

void setNoDelay(int fd)
{
    // Disables Nagle's algorithm so small frames leave at once instead of being held back to be
    // coalesced.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Waits for an event on fd, restarting after signals; >0 ready, 0 time-out.
int pollFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    // A negative time-out becomes zero, which makes the poll a single check that does not wait.
    int64_t end = NetNowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // The remaining time is recomputed after each EINTR, so interruptions do not stretch the
        // total wait past the deadline.
        int left = int(end - NetNowMs());
        if (left < 0)
            left = 0;
        int r = ::poll(&p, 1, left);
        if (r >= 0)
            return r;
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

int64_t NetNowMs()
{
    using namespace std::chrono;
    // A steady clock does not jump with wall-clock changes, so deadlines built on it only move
    // forward.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- connection ----

TNetConnection::TNetConnection() = default;

TNetConnection::TNetConnection(int fd) : fd_(fd)
{
    setNonBlocking(fd_);
    setNoDelay(fd_);
    // A valid accepted socket starts out connected.
    up_ = fd_ >= 0;
}

TNetConnection::~TNetConnection()
{
    // Cancels any lookup or pending connect first, so a lookup answer cannot call back into the
    // destroyed object.
    cancelAttempt();
    std::unique_lock lock(m_);
    closeLocked();
}

void TNetConnection::closeLocked()
{
    // The caller holds m_ exclusively, so no reader is using fd_ while it is closed; the queue is
    // emptied under its own mutex.
    up_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    std::lock_guard q(qm_);
    queue_.clear();
}

void TNetConnection::cancelAttempt()
{
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
    // Destroying the context drops a lookup answer still on its way.
    lookupContext_.reset();
    // A half-open socket of the attempt is closed here, since it was never attached to fd_.
    if (pendingFd_ >= 0)
        ::close(pendingFd_);
    pendingFd_ = -1;
    candidates_.clear();
}

void TNetConnection::attached(int fd)
{
    setNoDelay(fd);
    std::unique_lock lock(m_);
    fd_ = fd;
    up_ = true;
}

void TNetConnection::BeginConnect(int timeoutMs)
{
    cancelAttempt();
    Disconnect();
    // The deadline is fixed once here and covers both the name lookup and every candidate address
    // tried afterwards.
    deadline_ = NetNowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    if (Host.empty())
        return;
    // A numeric address needs no lookup.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST makes getaddrinfo fail for names instead of blocking on a lookup; a name then
    // falls through to the asynchronous lookup below.
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    addrinfo* res = nullptr;
    std::string service = std::to_string(Port);
    if (getaddrinfo(Host.c_str(), service.c_str(), &hints, &res) == 0 && res) {
        for (addrinfo* a = res; a; a = a->ai_next)
            candidates_.emplace_back(reinterpret_cast<const char*>(a->ai_addr), a->ai_addrlen);
        freeaddrinfo(res);
        tryNextAddress();
        return;
    }
    // Without a Qt application there is no event loop to deliver the answer, so the attempt ends
    // with no candidates and Connecting returns false.
    if (!QCoreApplication::instance())
        return;
    lookupContext_ = std::make_unique<QObject>();
    // The lambda is tied to lookupContext_, so resetting that context in cancelAttempt keeps a
    // late answer from reaching a newer attempt.
    lookupId_ = QHostInfo::lookupHost(QString::fromStdString(Host), lookupContext_.get(),
                                      [this](const QHostInfo& info) { lookedUp(info); });
}

void TNetConnection::lookedUp(const QHostInfo& info)
{
    lookupId_ = -1;
    // An answer that arrives after the deadline adds no candidates, so Connecting then reports the
    // attempt over.
    if (NetNowMs() > deadline_)
        return;
    for (const QHostAddress& h : info.addresses()) {
        sockaddr_storage ss{};
        size_t len = 0;
        // Each resolved address becomes a raw socket address in network byte order, e.g. port 8080
        // is stored as htons(8080), and is kept as bytes like the numeric candidates.
        if (h.protocol() == QAbstractSocket::IPv4Protocol) {
            auto* a = reinterpret_cast<sockaddr_in*>(&ss);
            a->sin_family = AF_INET;
            a->sin_port = htons(Port);
            a->sin_addr.s_addr = htonl(h.toIPv4Address());
            len = sizeof(sockaddr_in);
        } else if (h.protocol() == QAbstractSocket::IPv6Protocol) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(Port);
            Q_IPV6ADDR v6 = h.toIPv6Address();
            std::memcpy(&a->sin6_addr, v6.c, 16);
            len = sizeof(sockaddr_in6);
        } else {
            continue;
        }
        candidates_.emplace_back(reinterpret_cast<const char*>(&ss), len);
    }
    tryNextAddress();
}

// Starts a non-blocking connect to the next address; one that succeeds at
// once attaches the socket.
void TNetConnection::tryNextAddress()
{
    // Stops as soon as one connect is in flight; a candidate whose socket cannot be created or
    // whose connect fails outright is discarded and the next one is tried.
    while (!candidates_.empty() && pendingFd_ < 0) {
        std::string addr = std::move(candidates_.front());
        candidates_.erase(candidates_.begin());
        const auto* sa = reinterpret_cast<const sockaddr*>(addr.data());
        int s = ::socket(sa->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (s < 0)
            continue;
        int r = ::connect(s, sa, socklen_t(addr.size()));
        // A non-blocking connect can complete at once; the remaining candidates are then dropped
        // and the socket is attached.
        if (r == 0) {
            candidates_.clear();
            attached(s);
            return;
        }
        if (errno == EINPROGRESS)
            pendingFd_ = s;
        else
            ::close(s);
    }
}

bool TNetConnection::Connecting()
{
    // While the lookup is outstanding, the attempt counts as under way until the deadline passes;
    // after that it is abandoned.
    if (lookupId_ >= 0) {
        if (NetNowMs() <= deadline_)
            return true;
        cancelAttempt();
        return false;
    }
    while (pendingFd_ >= 0) {
        // A zero-time poll checks writability without blocking; SO_ERROR then tells a completed
        // connect from a refused or failed one.
        if (pollFor(pendingFd_, POLLOUT, 0) > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(pendingFd_, SOL_SOCKET, SO_ERROR, &err, &len);
            int s = pendingFd_;
            pendingFd_ = -1;
            if (err == 0) {
                candidates_.clear();
                attached(s);
                return false;
            }
            ::close(s);
            // On failure the next candidate is started and checked in the same loop, so several
            // addresses that fail at once are worked through in one call.
            tryNextAddress();
            continue;
        }
        if (NetNowMs() <= deadline_)
            return true;
        // Past the deadline, cancelAttempt closes the pending socket, which ends the loop with
        // false.
        cancelAttempt();
    }
    return false;
}

void TNetConnection::Interrupt()
{
    // A shared lock is enough because shutdown keeps the descriptor open; it wakes a reader
    // blocked in poll on the same socket.
    std::shared_lock lock(m_);
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

void TNetConnection::Disconnect()
{
    // Shut down first so that a reader waiting in poll wakes and lets go of
    // the shared lock; then the descriptor can be closed.
    Interrupt();
    std::unique_lock lock(m_);
    closeLocked();
}

bool TNetConnection::Connect(int timeoutMs)
{
    // Unlike BeginConnect, this resolves host names synchronously and waits on each address in
    // turn, all against one overall deadline taken from timeoutMs.
    cancelAttempt();
    Disconnect();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* res = nullptr;
    std::string service = std::to_string(Port);
    if (Host.empty() || getaddrinfo(Host.c_str(), service.c_str(), &hints, &res) != 0 || !res)
        return false;
    int64_t end = NetNowMs() + timeoutMs;
    int fd = -1;
    // Stops at the first address that connects; a later address gets only the time the earlier
    // ones left, possibly none.
    for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
        int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        setNonBlocking(s);
        int r = ::connect(s, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            int left = int(end - NetNowMs());
            if (pollFor(s, POLLOUT, left > 0 ? left : 0) > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
                r = err == 0 ? 0 : -1;
            } else {
                r = -1;
            }
        }
        if (r == 0)
            fd = s;
        else
            ::close(s);
    }
    freeaddrinfo(res);
    if (fd < 0)
        return false;
    // The socket stays non-blocking after the connect, as readRaw and flushShared need.
    setNoDelay(fd);
    std::unique_lock lock(m_);
    fd_ = fd;
    up_ = true;
    return true;
}

bool TNetConnection::hasQueued() const
{
    std::lock_guard q(qm_);
    return !queue_.empty();
}

size_t TNetConnection::Queued() const
{
    std::lock_guard q(qm_);
    return queue_.size();
}

void TNetConnection::flushShared()
{
    std::lock_guard q(qm_);
    // A partial send removes just the bytes taken; EAGAIN leaves the rest for the next flush; any
    // other failure, or zero bytes sent, marks the connection down and discards the queue.
    while (!queue_.empty() && fd_ >= 0) {
        ssize_t w = ::send(fd_, queue_.data(), queue_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            queue_.erase(0, size_t(w));
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        up_ = false;
        queue_.clear();
        return;
    }
}

bool TNetConnection::Send(const void* data, size_t n)
{
    std::shared_lock lock(m_);
    if (fd_ < 0 || !up_)
        return false;
    {
        std::lock_guard q(qm_);
        // E.g. with 250 KiB queued, a 10 KiB send would pass the 256 KiB limit, so the peer is
        // dropped instead of the queue growing.
        if (queue_.size() + n > kNetSendQueueLimit) {
            // A peer this far behind takes nothing: drop it, and wake its reader.
            up_ = false;
            queue_.clear();
            ::shutdown(fd_, SHUT_RDWR);
            return false;
        }
        queue_.append(static_cast<const char*>(data), n);
    }
    flushShared();
    // Reports the state after the flush, so a send that ran into a broken socket returns false
    // although its bytes had been queued.
    return up_;
}

bool TNetConnection::Write(const void* data, size_t n, int timeoutMs)
{
    if (!Send(data, n))
        return false;
    // The shared lock keeps the descriptor open while waiting for POLLOUT; the loop ends when the
    // queue is empty, the connection is down or the deadline passes.
    int64_t end = NetNowMs() + timeoutMs;
    std::shared_lock lock(m_);
    for (;;) {
        if (fd_ < 0 || !up_)
            return false;
        flushShared();
        if (!hasQueued())
            return up_;
        int left = int(end - NetNowMs());
        if (left <= 0 || pollFor(fd_, POLLOUT, left) < 0)
            return false;
    }
}

bool TNetConnection::WaitWithoutReading(int timeoutMs)
{
    std::shared_lock lock(m_);
    if (fd_ < 0 || !up_)
        return false;
    flushShared();
    // POLLRDHUP reports a peer close without reading data; POLLOUT is asked for only while bytes
    // remain queued, since an idle writable socket would end the poll at once.
    pollfd p{fd_, short(POLLRDHUP | (hasQueued() ? POLLOUT : 0)), 0};
    int r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (r > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
        up_ = false;
    else if (r > 0)
        flushShared();
    return up_;
}

int TNetConnection::readRaw(char* dst, size_t cap, int timeoutMs)
{
    std::shared_lock lock(m_);
    // recv is tried before any poll, so data already waiting returns without a wait.
    int64_t end = NetNowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (fd_ < 0 || !up_)
            return -1;
        // What waits to go out goes while the reader is here anyway.
        flushShared();
        ssize_t r = ::recv(fd_, dst, cap, 0);
        if (r > 0)
            return int(r);
        // recv returning 0 means the peer closed its side.
        if (r == 0) {
            up_ = false;
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            up_ = false;
            return -1;
        }
        int left = int(end - NetNowMs());
        if (left <= 0)
            return 0;
        // Waking on POLLOUT as well while bytes are queued lets the loop flush them as soon as the
        // peer makes room.
        int pr = pollFor(fd_, short(POLLIN | (hasQueued() ? POLLOUT : 0)), left);
        if (pr <= 0)
            return pr < 0 ? -1 : 0;
    }
}

// ---- listener ----

bool TNetListener::Listen(const std::string& address, uint16_t port, std::string* error)
{
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_PASSIVE with a null host gives wildcard addresses, which is how an empty address binds to
    // every interface.
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* res = nullptr;
    std::string service = std::to_string(port);
    // An empty address means every interface: only when asked for explicitly.
    if (getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &res) != 0
        || !res) {
        if (error)
            *error = "unknown address " + address;
        return false;
    }
    int fd = -1;
    std::string why;
    for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
        int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        int one = 1;
        // SO_REUSEADDR lets the port be bound again while old connections on it are still in
        // TIME_WAIT.
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(s, a->ai_addr, a->ai_addrlen) == 0 && ::listen(s, 16) == 0) {
            fd = s;
        } else {
            // Only the reason for the last failed address is kept for the error text.
            why = std::strerror(errno);
            ::close(s);
        }
    }
    freeaddrinfo(res);
    if (fd < 0) {
        if (error)
            *error = why;
        return false;
    }
    setNonBlocking(fd);
    fd_ = fd;
    return true;
}

int TNetListener::Accept(int timeoutMs)
{
    if (fd_ < 0)
        return -1;
    // A poll error and a time-out both give -1.
    if (pollFor(fd_, POLLIN, timeoutMs) <= 0)
        return -1;
    // accept4 is given only SOCK_CLOEXEC, so the socket comes back blocking; TNetConnection(int)
    // makes it non-blocking.
    int s = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return s;
}

void TNetListener::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

uint16_t TNetListener::LocalPort() const
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0)
        return 0;
    // After binding to port 0 this gives the port the kernel picked; any family other than IPv4 is
    // read as IPv6.
    if (ss.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
}

} // namespace vk
