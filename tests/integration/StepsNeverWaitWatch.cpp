/*
 * Wraps the C library's lookup, connect, send, read, write, sleep and wait calls. Each wrapper
 * looks up the real call through dlsym(RTLD_NEXT) and forwards to it after recording into one
 * shared SweepWatch anything a step does that could wait. Watch() holds the counters and the text
 * of the last wait. Per-thread flags tell a pause of the port after its turn, or of the sweep
 * itself, from a pause the step made. While the guard is on, connects and sends to non-loopback
 * addresses fail with ENETUNREACH, and reads or writes on blocking descriptors that are not ready
 * fail with EAGAIN.
 */
#include "StepsNeverWaitWatch.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace vk::test {

SweepWatch& Watch()
{
    // Built on first call, so every wrapper that reaches the watch finds it constructed, whichever
    // runs first.
    static SweepWatch w;
    return w;
}

namespace {

// Set by SweepPortTurn and cleared by SweepStepEnded or by the first pause PauseCounts inspects;
// thread_local, so one thread's turn never excuses another thread's pause.
thread_local bool tPortTurn = false;
// True only inside SweepOwnSleep, so the pause it makes is never recorded as a wait of the step.
thread_local bool tOwnPause = false;


bool Loopback(const sockaddr* a)
{
    if (!a)
        return true;
    if (a->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
    if (a->sa_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&in6))
            return true;
        if (IN6_IS_ADDR_V4MAPPED(&in6))
            return in6.s6_addr[12] == 127;
        return false;
    }
    return true; // local sockets, netlink
}

// Refused while the guard is on: not to this machine.
bool Outside(const sockaddr* a)
{
    // Every refusal is counted, and errno is set so the caller sees an ordinary network failure.
    if (!Watch().guard.load() || Loopback(a))
        return false;
    ++Watch().outside;
    errno = ENETUNREACH;
    return true;
}

template <class F> F Next(const char* name)
{
    // RTLD_NEXT finds the next definition after this object in search order, so a wrapper never
    // calls itself.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A pause of a step counts, but for the port's own pause after a turn and
// the sweep's own.
bool PauseCounts()
{
    // The own-pause check comes first. The port's turn flag is then consumed once, so only the
    // first counted pause after a turn is excused.
    if (!Watch().InStep() || tOwnPause)
        return false;
    if (tPortTurn) {
        tPortTurn = false;
        return false;
    }
    return true;
}

// Example: {1 s, 500000 ns} gives 1000 + 0.5 = 1000.5 ms.
double Ms(const timespec& t) { return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6; }

// A descriptor whose reads or writes wait for a peer or a device: a socket,
// pipe or device (not one of the memory devices) without O_NONBLOCK.
const char* BlockingKind(int fd)
{
    // Standard input, output and error are never treated as blocking, so the test's own output is
    // neither counted nor refused.
    if (fd <= 2)
        return nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat st;
    // A descriptor that fcntl or fstat cannot inspect is let through, so the real call reports its
    // own error.
    if (flags < 0 || (flags & O_NONBLOCK) || ::fstat(fd, &st) != 0)
        return nullptr;
    if (S_ISSOCK(st.st_mode))
        return "socket";
    if (S_ISFIFO(st.st_mode))
        return "pipe";
    if (S_ISCHR(st.st_mode) && major(st.st_rdev) != 1)
        return "device";
    return nullptr;
}

// A read or write of a step on a blocking descriptor counts. One that would
// wait now is not made (EAGAIN), so that the sweep reports it rather than
// hang on a line that never takes or gives.
bool Refused(const char* call, int fd, int flags, short events)
{
    // MSG_DONTWAIT already makes this one call return at once.
    if (!Watch().InStep() || (flags & MSG_DONTWAIT))
        return false;
    const char* kind = BlockingKind(fd);
    if (!kind)
        return false;
    // The wait is recorded even when the descriptor turns out ready and the call goes ahead.
    SweepWaited("a blocking %s on a %s", call, kind);
    // Looked up directly, so the probe skips this file's poll wrapper.
    static auto realPoll = Next<int (*)(pollfd*, nfds_t, int)>("poll");
    pollfd p{fd, events, 0};
    // A zero timeout returns at once. A positive count means the descriptor is ready, or has an
    // error or hangup, so the real call returns without waiting.
    if (realPoll(&p, 1, 0) > 0)
        return false;
    errno = EAGAIN;
    return true;
}

} // namespace

void SweepWaited(const char* format, ...)
{
    SweepWatch& w = Watch();
    // Each wait is counted, but lastWait keeps only the latest message, cut by vsnprintf to the
    // buffer's size.
    ++w.waits;
    va_list args;
    va_start(args, format);
    std::vsnprintf(w.lastWait, sizeof w.lastWait, format, args);
    va_end(args);
}

void SweepPortTurn() { tPortTurn = true; }
void SweepStepEnded() { tPortTurn = false; }

void SweepOwnSleep(int ms)
{
    // If sleep_for reaches the nanosleep wrapper on this thread, PauseCounts sees the flag and
    // records nothing.
    tOwnPause = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    tOwnPause = false;
}

} // namespace vk::test

using vk::test::Watch;
namespace sweep = vk::test;

// The program's own calls of these go through the sweep's watch while it
// runs, and straight to the C library otherwise.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res)
{
    static auto next = sweep::Next<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    // A null node or a numeric-only lookup is forwarded without being counted or delayed.
    if (!node || (hints && (hints->ai_flags & AI_NUMERICHOST)))
        return next(node, service, hints, res);
    in6_addr a6;
    in_addr a4;
    // Literal addresses pass through as well, even without AI_NUMERICHOST.
    if (inet_pton(AF_INET, node, &a4) == 1 || inet_pton(AF_INET6, node, &a6) == 1)
        return next(node, service, hints, res);
    // Only the stepper's lookups are counted, but the slow-domain delay below applies on every
    // thread.
    if (Watch().OnStepper())
        ++Watch().lookups;
    const std::string_view name(node), domain(sweep::kSlowDomain);
    // The name must be longer than the domain and end with it, so the bare domain itself is not
    // delayed.
    if (name.size() > domain.size() && name.substr(name.size() - domain.size()) == domain) {
        sweep::SweepOwnSleep(sweep::kLookupMs);
        // The answer is loopback, so a later connect to it passes Outside.
        return next("127.0.0.1", service, hints, res);
    }
    return next(node, service, hints, res);
}

// A step (or a device's worker) that discards what waits on its line takes
// it without waiting for it: the bytes it took are then not counted as read.
extern "C" int ioctl(int fd, unsigned long request, ...)
{
    static auto next = sweep::Next<int (*)(int, unsigned long, ...)>("ioctl");
    va_list args;
    va_start(args, request);
    // The third argument is read as a pointer, because TCFLSH passes its queue selector as an
    // integer in that slot.
    void* arg = va_arg(args, void*);
    va_end(args);
    // Only flushes that discard input count, and only for descriptors that index the purge arrays.
    const bool purge = request == TCFLSH && fd >= 0 && fd < sweep::SweepWatch::kFds &&
                       (reinterpret_cast<intptr_t>(arg) == TCIFLUSH || reinterpret_cast<intptr_t>(arg) == TCIOFLUSH);
    if (!purge)
        return next(fd, request, arg);
    // The two counters bracket the real call, so they differ exactly while a purge of that
    // descriptor runs.
    ++Watch().purgeStarts[fd];
    const int r = next(fd, request, arg);
    ++Watch().purgeEnds[fd];
    return r;
}

extern "C" int connect(int fd, const sockaddr* addr, socklen_t len)
{
    static auto next = sweep::Next<int (*)(int, const sockaddr*, socklen_t)>("connect");
    // A refused connect returns before the blocking check, so it is not also recorded as a wait.
    if (sweep::Outside(addr))
        return -1;
    // A connect is recorded but never refused, unlike reads and writes.
    if (Watch().InStep())
        if (const char* kind = sweep::BlockingKind(fd))
            sweep::SweepWaited("a blocking connect of a %s", kind);
    return next(fd, addr, len);
}

extern "C" ssize_t sendto(int fd, const void* buf, size_t n, int flags, const sockaddr* addr, socklen_t len)
{
    static auto next = sweep::Next<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
    if (sweep::Outside(addr) || sweep::Refused("sendto", fd, flags, POLLOUT))
        return -1;
    return next(fd, buf, n, flags, addr, len);
}

extern "C" ssize_t sendmsg(int fd, const msghdr* msg, int flags)
{
    static auto next = sweep::Next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
    // msg_name is null on a connected socket; Loopback treats that as local.
    if ((msg && sweep::Outside(static_cast<const sockaddr*>(msg->msg_name))) ||
        sweep::Refused("sendmsg", fd, flags, POLLOUT))
        return -1;
    return next(fd, msg, flags);
}

extern "C" ssize_t send(int fd, const void* buf, size_t n, int flags)
{
    static auto next = sweep::Next<ssize_t (*)(int, const void*, size_t, int)>("send");
    return sweep::Refused("send", fd, flags, POLLOUT) ? -1 : next(fd, buf, n, flags);
}

extern "C" ssize_t write(int fd, const void* buf, size_t n)
{
    static auto next = sweep::Next<ssize_t (*)(int, const void*, size_t)>("write");
    // write has no flags, so only O_NONBLOCK on the descriptor exempts it.
    return sweep::Refused("write", fd, 0, POLLOUT) ? -1 : next(fd, buf, n);
}

extern "C" ssize_t writev(int fd, const iovec* iov, int count)
{
    static auto next = sweep::Next<ssize_t (*)(int, const iovec*, int)>("writev");
    return sweep::Refused("writev", fd, 0, POLLOUT) ? -1 : next(fd, iov, count);
}

extern "C" ssize_t read(int fd, void* buf, size_t n)
{
    static auto next = sweep::Next<ssize_t (*)(int, void*, size_t)>("read");
    return sweep::Refused("read", fd, 0, POLLIN) ? -1 : next(fd, buf, n);
}

extern "C" ssize_t readv(int fd, const iovec* iov, int count)
{
    static auto next = sweep::Next<ssize_t (*)(int, const iovec*, int)>("readv");
    return sweep::Refused("readv", fd, 0, POLLIN) ? -1 : next(fd, iov, count);
}

extern "C" ssize_t recv(int fd, void* buf, size_t n, int flags)
{
    static auto next = sweep::Next<ssize_t (*)(int, void*, size_t, int)>("recv");
    return sweep::Refused("recv", fd, flags, POLLIN) ? -1 : next(fd, buf, n, flags);
}

extern "C" ssize_t recvfrom(int fd, void* buf, size_t n, int flags, sockaddr* addr, socklen_t* len)
{
    static auto next = sweep::Next<ssize_t (*)(int, void*, size_t, int, sockaddr*, socklen_t*)>("recvfrom");
    return sweep::Refused("recvfrom", fd, flags, POLLIN) ? -1 : next(fd, buf, n, flags, addr, len);
}

extern "C" ssize_t recvmsg(int fd, msghdr* msg, int flags)
{
    static auto next = sweep::Next<ssize_t (*)(int, msghdr*, int)>("recvmsg");
    return sweep::Refused("recvmsg", fd, flags, POLLIN) ? -1 : next(fd, msg, flags);
}

extern "C" int nanosleep(const timespec* req, timespec* rem)
{
    static auto next = sweep::Next<int (*)(const timespec*, timespec*)>("nanosleep");
    // A zero-length sleep short-circuits before PauseCounts, so it never consumes the port's turn
    // flag.
    if (req && sweep::Ms(*req) > 0 && sweep::PauseCounts())
        sweep::SweepWaited("a sleep of %.1f ms", sweep::Ms(*req));
    return next(req, rem);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* req, timespec* rem)
{
    static auto next = sweep::Next<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
    // PauseCounts runs before the length is known, so even a deadline already past consumes the
    // turn flag.
    if (req && sweep::PauseCounts()) {
        double ms = sweep::Ms(*req);
        // An absolute deadline becomes a remaining time. Example: a deadline of 5.0 s read at 4.2
        // s records 800.0 ms.
        if (flags & TIMER_ABSTIME) {
            timespec now{};
            clock_gettime(clock, &now);
            ms -= sweep::Ms(now);
        }
        if (ms > 0)
            sweep::SweepWaited("a sleep of %.1f ms", ms);
    }
    return next(clock, flags, req, rem);
}

extern "C" int usleep(useconds_t us)
{
    static auto next = sweep::Next<int (*)(useconds_t)>("usleep");
    // Example: 2500 us is recorded as 2.5 ms.
    if (us > 0 && sweep::PauseCounts())
        sweep::SweepWaited("a sleep of %.1f ms", double(us) / 1e3);
    return next(us);
}

extern "C" unsigned int sleep(unsigned int s)
{
    static auto next = sweep::Next<unsigned int (*)(unsigned int)>("sleep");
    if (s > 0 && sweep::PauseCounts())
        sweep::SweepWaited("a sleep of %u s", s);
    return next(s);
}

extern "C" int poll(pollfd* fds, nfds_t n, int timeoutMs)
{
    static auto next = sweep::Next<int (*)(pollfd*, nfds_t, int)>("poll");
    // Any nonzero timeout counts, including -1 for an endless wait; zero is only a probe.
    if (timeoutMs != 0 && Watch().InStep())
        sweep::SweepWaited("a poll of %d ms", timeoutMs);
    return next(fds, n, timeoutMs);
}

extern "C" int ppoll(pollfd* fds, nfds_t n, const timespec* timeout, const sigset_t* mask)
{
    static auto next = sweep::Next<int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll");
    // A null timeout waits without end and is recorded as -1.0 ms.
    if ((!timeout || sweep::Ms(*timeout) > 0) && Watch().InStep())
        sweep::SweepWaited("a poll of %.1f ms", timeout ? sweep::Ms(*timeout) : -1.0);
    return next(fds, n, timeout, mask);
}

extern "C" int select(int n, fd_set* r, fd_set* w, fd_set* e, timeval* timeout)
{
    static auto next = sweep::Next<int (*)(int, fd_set*, fd_set*, fd_set*, timeval*)>("select");
    // A null timeval waits without end; an all-zero one only probes and is not recorded.
    if ((!timeout || timeout->tv_sec > 0 || timeout->tv_usec > 0) && Watch().InStep())
        sweep::SweepWaited("a select");
    return next(n, r, w, e, timeout);
}

extern "C" int pselect(int n, fd_set* r, fd_set* w, fd_set* e, const timespec* timeout, const sigset_t* mask)
{
    static auto next =
        sweep::Next<int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*)>("pselect");
    if ((!timeout || sweep::Ms(*timeout) > 0) && Watch().InStep())
        sweep::SweepWaited("a select");
    return next(n, r, w, e, timeout, mask);
}

extern "C" int epoll_wait(int fd, epoll_event* events, int max, int timeoutMs)
{
    static auto next = sweep::Next<int (*)(int, epoll_event*, int, int)>("epoll_wait");
    // As with poll, -1 waits without end and counts, while zero does not.
    if (timeoutMs != 0 && Watch().InStep())
        sweep::SweepWaited("an epoll wait of %d ms", timeoutMs);
    return next(fd, events, max, timeoutMs);
}

extern "C" int epoll_pwait(int fd, epoll_event* events, int max, int timeoutMs, const sigset_t* mask)
{
    static auto next = sweep::Next<int (*)(int, epoll_event*, int, int, const sigset_t*)>("epoll_pwait");
    if (timeoutMs != 0 && Watch().InStep())
        sweep::SweepWaited("an epoll wait of %d ms", timeoutMs);
    return next(fd, events, max, timeoutMs, mask);
}
