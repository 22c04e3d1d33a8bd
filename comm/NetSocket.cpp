#include "comm/NetSocket.h"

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
    int fl = fcntl(fd, F_GETFL, 0);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

void setNoDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Waits for an event on fd, restarting after signals; >0 ready, 0 time-out.
int pollFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int64_t end = NetNowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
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
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- connection ----

TNetConnection::TNetConnection(int fd) : fd_(fd)
{
    setNonBlocking(fd_);
    setNoDelay(fd_);
    up_ = fd_ >= 0;
}

TNetConnection::~TNetConnection()
{
    std::unique_lock lock(m_);
    closeLocked();
}

void TNetConnection::closeLocked()
{
    up_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void TNetConnection::Interrupt()
{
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
    setNoDelay(fd);
    std::unique_lock lock(m_);
    fd_ = fd;
    up_ = true;
    return true;
}

bool TNetConnection::Write(const void* data, size_t n, int timeoutMs)
{
    std::shared_lock lock(m_);
    if (fd_ < 0 || !up_)
        return false;
    const char* p = static_cast<const char*>(data);
    int64_t end = NetNowMs() + timeoutMs;
    while (n > 0) {
        ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL);
        if (w > 0) {
            p += w;
            n -= size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int left = int(end - NetNowMs());
            if (left <= 0 || pollFor(fd_, POLLOUT, left) <= 0)
                return false;
            continue;
        }
        up_ = false;
        return false;
    }
    return true;
}

int TNetConnection::readRaw(char* dst, size_t cap, int timeoutMs)
{
    std::shared_lock lock(m_);
    if (fd_ < 0 || !up_)
        return -1;
    for (;;) {
        ssize_t r = ::recv(fd_, dst, cap, 0);
        if (r > 0)
            return int(r);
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
        if (timeoutMs <= 0)
            return 0;
        int pr = pollFor(fd_, POLLIN, timeoutMs);
        if (pr <= 0)
            return pr < 0 ? -1 : 0;
        timeoutMs = 0; // readable now: one more recv, no second wait
    }
}

// ---- listener ----

bool TNetListener::Listen(const std::string& address, uint16_t port, std::string* error)
{
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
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
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(s, a->ai_addr, a->ai_addrlen) == 0 && ::listen(s, 16) == 0) {
            fd = s;
        } else {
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
    if (pollFor(fd_, POLLIN, timeoutMs) <= 0)
        return -1;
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
    if (ss.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
}

} // namespace vk
