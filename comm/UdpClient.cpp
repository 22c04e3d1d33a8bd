/*
 * Sends UDP datagrams to one IPv4 host and port and receives answers with a bounded wait, on a
 * non-blocking socket whose waiting is done by poll. Resolve turns Host into an address: dotted
 * text at once, a name through a detached lookup thread whose result is cached, with a retry pause
 * after a failed lookup. Send resolves, opens the socket when needed and records the address and
 * port as the peer; ReceiveFromPeer then keeps only that peer's datagrams from ReceiveAny. Close
 * forgets the peer, so ReceiveFromPeer fails until the next Send.
 */
#include "comm/UdpClient.h"

#include "platform/Clock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vk {

namespace {

// Steady clock, so a receive deadline does not move when the wall clock is set.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

bool ResolveIPv4(const std::string& host, uint32_t& addr)
{
    in_addr a{};
    // Dotted text needs no name server; a name fails this test and goes on to getaddrinfo.
    if (::inet_pton(AF_INET, host.c_str(), &a) == 1) {
        addr = a.s_addr;
        return true;
    }
    if (host.empty())
        return false;
    // Only IPv4 results are asked for; the first one is taken and the rest of the list is ignored.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res)
        return false;
    // s_addr is already in network order, as sockaddr_in wants it.
    addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(res);
    return true;
}

// A host name lookup on a thread of its own; the thread keeps the state
// alive, so a client that goes away never waits for it.
struct TUdpClient::TLookup {
    // Set before the thread starts and not changed after; Done, Found and Addr are written by the
    // thread and read by the client, both under Lock.
    std::string Host;
    std::mutex Lock;
    bool Done = false;
    bool Found = false;
    uint32_t Addr = 0;
};

TUdpClient::~TUdpClient() { Close(); }

TUdpClient::TAddress TUdpClient::Resolve(uint32_t& addr)
{
    in_addr a{};
    // A dotted address is returned without touching the cache or any lookup.
    if (::inet_pton(AF_INET, Host.c_str(), &a) == 1) {
        addr = a.s_addr;
        return TAddress::Known;
    }
    if (Host.empty())
        return TAddress::Unknown;
    // Only the last name found is cached; going back to an earlier name starts a new lookup.
    if (!resolvedHost_.empty() && resolvedHost_ == Host) {
        addr = resolvedAddr_;
        return TAddress::Known;
    }
    // A lookup for a former Host is dropped here; its thread still finishes on its own copy of the
    // state, and nobody reads its result.
    if (!lookup_ || lookup_->Host != Host) {
        // A name that was just not found is not asked for at every call.
        if (Host == missingHost_ && GetClock().TickCountMs() - missingSince_ < kLookupRetryMs)
            return TAddress::Unknown;
        // Past the retry pause: a name missed at tick 10000 gives Unknown until tick 15000, then
        // is asked for again.
        lookup_ = std::make_shared<TLookup>();
        lookup_->Host = Host;
        try {
            // The lambda holds its own shared_ptr, so the state lives until the thread ends even
            // after lookup_ is reset or the client is destroyed.
            std::thread([l = lookup_] {
                uint32_t found = 0;
                const bool ok = ResolveIPv4(l->Host, found);
                std::lock_guard<std::mutex> g(l->Lock);
                l->Found = ok;
                l->Addr = found;
                l->Done = true;
            }).detach();
        } catch (const std::system_error&) {
            // std::thread throws system_error when no thread can be started.
            lookup_.reset(); // no thread to be had: tried again at the next send
            return TAddress::Unknown;
        }
        return TAddress::Looking;
    }
    {
        // Done is read under the same lock the thread writes it under.
        std::lock_guard<std::mutex> g(lookup_->Lock);
        if (!lookup_->Done)
            return TAddress::Looking;
        if (lookup_->Found) {
            resolvedHost_ = Host;
            resolvedAddr_ = lookup_->Addr;
        }
    }
    // The finished lookup is dropped whether it found the name or not; the cache or the missing
    // record now holds its outcome.
    lookup_.reset();
    // The cache matches Host only if this lookup found it, so a mismatch means not found and
    // starts the retry pause.
    if (resolvedHost_ != Host) {
        missingHost_ = Host;
        missingSince_ = GetClock().TickCountMs();
        return TAddress::Unknown;
    }
    addr = resolvedAddr_;
    return TAddress::Known;
}

bool TUdpClient::Looking() const
{
    // A lookup for a Host that has since changed does not count.
    if (!lookup_ || lookup_->Host != Host)
        return false;
    std::lock_guard<std::mutex> g(lookup_->Lock);
    return !lookup_->Done;
}

bool TUdpClient::Open()
{
    if (fd_ >= 0)
        return true;
    // Non-blocking, so recvfrom and sendto return at once; ReceiveAny does its waiting with poll
    // instead.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // local.sin_port is 0, so the system picks the local port; LocalPort reads it back.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void TUdpClient::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // Without a socket there is no peer; ReceiveFromPeer returns -1 until the next Send.
    havePeer_ = false;
}

uint16_t TUdpClient::LocalPort() const
{
    if (fd_ < 0)
        return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

bool TUdpClient::SetBroadcast(bool allow)
{
    // Opening here lets broadcast be allowed before the first Send.
    if (!Open())
        return false;
    int v = allow ? 1 : 0;
    return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) == 0;
}

bool TUdpClient::Send(const void* data, size_t n)
{
    uint32_t addr = 0;
    // Looking and Unknown both give false; a caller tells them apart with Looking().
    if (!Open() || Resolve(addr) != TAddress::Known)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = addr;
    to.sin_port = htons(Port);
    // The peer is recorded before sending, so it stands even when the send fails.
    peerAddr_ = addr;
    peerPort_ = to.sin_port;
    havePeer_ = true;
    for (;;) {
        // MSG_NOSIGNAL keeps a failing send from raising SIGPIPE.
        ssize_t r = ::sendto(fd_, data, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to);
        // A datagram sent shorter than n counts as a failure.
        if (r == ssize_t(n))
            return true;
        if (r < 0 && errno == EINTR)
            continue;
        // A socket without room drops the datagram, as the network may:
        // nobody waits for room.
        return false;
    }
}

int TUdpClient::ReceiveAny(void* buf, size_t max, int timeoutMs, uint8_t fromAddr[4], uint16_t* fromPort)
{
    if (fd_ < 0)
        return -1;
    // A negative timeout gives a deadline of now: one read, no waiting.
    const int64_t end = nowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // MSG_TRUNC gives the datagram's real length, so an answer that is
        // too long is seen as such and not cut to fit.
        ssize_t r = ::recvfrom(fd_, buf, max, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &len);
        if (r == 0) {
            // An empty datagram carries nothing anyone waits for.
            if (nowMs() >= end)
                return 0;
            continue;
        }
        if (r > 0) {
            if (fromAddr)
                std::memcpy(fromAddr, &from.sin_addr.s_addr, 4);
            if (fromPort)
                *fromPort = ntohs(from.sin_port);
            // r may exceed max: a 600-byte datagram into a 512-byte buffer returns 600 with 512
            // bytes copied, so the caller can tell it was cut.
            return int(r);
        }
        if (errno == EINTR)
            continue;
        // A refused earlier send (ICMP port unreachable) is reported here
        // once; it is no datagram, so the wait goes on.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNREFUSED)
            return -1;
        // The time left is taken after each failed read, so interruptions and refused sends do not
        // extend the wait.
        int left = int(end - nowMs());
        if (left <= 0)
            return 0;
        pollfd p{fd_, POLLIN, 0};
        // Beyond errors, the poll result is not used: the next recvfrom finds out whether a
        // datagram came, and the deadline ends the loop.
        int pr = ::poll(&p, 1, left);
        if (pr < 0 && errno != EINTR)
            return -1;
    }
}

int TUdpClient::ReceiveFromPeer(void* buf, size_t max, int timeoutMs)
{
    if (fd_ < 0 || !havePeer_)
        return -1;
    // One deadline for the whole call: each ReceiveAny gets only what is left, so foreign
    // datagrams cannot stretch the wait.
    const int64_t end = nowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int left = int(end - nowMs());
        uint8_t a[4];
        uint16_t port = 0;
        // An error or a time-out from ReceiveAny is passed on unchanged.
        int n = ReceiveAny(buf, max, left < 0 ? 0 : left, a, &port);
        if (n <= 0)
            return n;
        uint32_t addr;
        std::memcpy(&addr, a, 4);
        // peerPort_ is kept in network order, so the host-order port from ReceiveAny is converted
        // back before comparing.
        if (addr == peerAddr_ && htons(port) == peerPort_)
            return n;
        ++ForeignDropped;
        if (nowMs() >= end)
            return 0;
    }
}

} // namespace vk
