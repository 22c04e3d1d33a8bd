/*
 * Keeps slow HTTP clients away from httplib's request handling. The accepting thread hands each
 * socket to admit, which queues it in inbox_ under m_ and writes a byte to the wake pipe. The one
 * gate thread moves inbox_ into waiting_, caps waiting connections per peer and in total, polls
 * them and reads until a whole request head has arrived, then moves the connection to ready_ and
 * wakes a worker. A worker serves one request through a TGateStream that replays the collected
 * head, then gives the connection back through admit with any bytes left over. m_ guards inbox_,
 * ready_ and closing_; only the gate thread touches waiting_ and nextOrder_, so they take no lock.
 */
#include "webserver/HttpGate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vkweb {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until t, as a poll timeout: a deadline already passed gives 0, so poll returns
// at once, and anything past a minute is cut to 60000.
int MsUntil(Clock::time_point t)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, 60000));
}

// Gives an empty text for a family other than IPv4 or IPv6, and then leaves *port as it was.
std::string Address(const sockaddr_storage& a, int* port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        if (port)
            *port = ntohs(in.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof text);
        if (port)
            *port = ntohs(in.sin6_port);
    }
    return text;
}

// An empty address when getpeername fails, for example on a socket the peer has already reset.
std::string PeerOf(int fd, int* port = nullptr)
{
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return {};
    return Address(a, port);
}

// One request's connection for httplib: the head the gate collected comes
// first, then the socket, every wait bounded by the request's own deadline.
class TGateStream final : public httplib::Stream {
public:
    // due is a fixed point in time, so every read and write of one request shares a single budget
    // rather than each wait getting a fresh one.
    TGateStream(int fd, std::string head, Clock::time_point due)
        : fd_(fd), buf_(std::move(head)), due_(due) {}

    // Buffered head bytes count as readable, so httplib parses the head without touching the
    // socket.
    bool is_readable() const override { return at_ < buf_.size() || waitFor(POLLIN); }
    bool is_writable() const override { return waitFor(POLLOUT); }

    // Serves the head the gate collected first, then reads the socket. It returns -1 once the
    // deadline passes and 0 when the peer has closed.
    ssize_t read(char* ptr, size_t size) override
    {
        if (at_ < buf_.size()) {
            const size_t n = std::min(size, buf_.size() - at_);
            std::memcpy(ptr, buf_.data() + at_, n);
            at_ += n;
            return ssize_t(n);
        }
        if (!waitFor(POLLIN))
            return -1;
        for (;;) {
            const ssize_t n = ::recv(fd_, ptr, size, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
    // Loops until every byte is sent. If the deadline or an error ends it after some bytes went
    // out, it returns that partial count, and -1 only when nothing was sent.
    ssize_t write(const char* ptr, size_t size) override
    {
        size_t done = 0;
        while (done < size) {
            if (!waitFor(POLLOUT))
                return done ? ssize_t(done) : -1;
            const ssize_t n = ::send(fd_, ptr + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                    continue;
                return done ? ssize_t(done) : -1;
            }
            done += size_t(n);
        }
        return ssize_t(done);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = PeerOf(fd_, &port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage a{};
        socklen_t n = sizeof a;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            ip = Address(a, &port);
    }
    socket_t socket() const override { return fd_; }

    // What the client sent beyond this request (a pipelined next one).
    std::string Rest() const { return buf_.substr(at_); }

private:
    // Besides the asked event, hang-up and error also count as ready, so the next recv or send
    // reports them. It is false on timeout: after due, MsUntil gives 0 and poll returns at once.
    bool waitFor(short what) const
    {
        for (;;) {
            pollfd p{fd_, what, 0};
            const int r = ::poll(&p, 1, MsUntil(due_));
            if (r < 0 && errno == EINTR)
                continue;
            return r > 0 && (p.revents & (what | POLLHUP | POLLERR));
        }
    }

    int fd_;
    std::string buf_;
    size_t at_ = 0;
    Clock::time_point due_;
};

// A bare "\n\n" also ends a head, so clients that send only LF line ends are not held until their
// deadline.
bool HeadComplete(const std::string& b)
{
    return b.find("\r\n\r\n") != std::string::npos || b.find("\n\n") != std::string::npos;
}

} // namespace

TGatedServer::TGatedServer(TGateLimits limits) : limits_(limits)
{
    // If the pipe cannot be made, both ends stay -1: writes to it are skipped, and poll ignores
    // the negative descriptor, so the gate then wakes only at its one-second cap.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
    // httplib hands each accepted connection to its task queue: here it goes
    // straight to the gate, so the accepting thread never waits.
    struct TInline final : httplib::TaskQueue {
        // Runs process_and_close_socket on the accepting thread itself, which only queues the
        // socket and returns.
        void enqueue(std::function<void()> fn) override { fn(); }
        void shutdown() override {}
    };
    new_task_queue = [] { return new TInline; };
    // The gate and workers start here, before any bind, and wait on m_ and the pipe until
    // connections arrive.
    gate_ = std::thread([this] { gateLoop(); });
    for (size_t i = 0; i < limits_.Workers; ++i)
        workers_.emplace_back([this] { workLoop(); });
}

TGatedServer::~TGatedServer()
{
    // Close must join the gate thread before the pipe is closed below, because the gate still
    // polls and reads wake_[0].
    Close();
    for (int fd : wake_)
        if (fd >= 0)
            ::close(fd);
}

void TGatedServer::Close()
{
    {
        std::lock_guard g(m_);
        // A second call, including the one from the destructor, returns here without joining
        // again.
        if (closing_)
            return;
        closing_ = true;
    }
    work_.notify_all();
    // The byte ends the gate's poll at once, so it sees closing_ without waiting out its timeout.
    if (wake_[1] >= 0)
        [[maybe_unused]] ssize_t n = ::write(wake_[1], "x", 1);
    if (gate_.joinable())
        gate_.join();
    // A worker in the middle of serve finishes that request first; it checks closing_ only between
    // requests.
    for (std::thread& t : workers_)
        t.join();
    workers_.clear();
    std::lock_guard g(m_);
    // Connections still queued when the threads have stopped are closed here; a later admit closes
    // its own socket because closing_ is set.
    for (Conn& c : inbox_)
        closeFd(c.fd);
    for (Conn& c : ready_)
        closeFd(c.fd);
    inbox_.clear();
    ready_.clear();
}

void TGatedServer::WidenBacklog()
{
    // Calling listen again on the already listening socket only raises its backlog to SOMAXCONN.
    const socket_t s = svr_sock_;
    if (s != INVALID_SOCKET)
        ::listen(s, SOMAXCONN);
}

void TGatedServer::closeFd(int fd)
{
    // shutdown before close ends the connection for the peer at once, even if httplib still holds
    // the descriptor.
    if (fd < 0)
        return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

bool TGatedServer::process_and_close_socket(socket_t sock)
{
    Conn c;
    c.fd = sock;
    c.peer = PeerOf(sock);
    // The head deadline runs from arrival: with the default HeadTime of 4000 ms, a client with no
    // whole head after 4 s is dropped.
    c.due = Clock::now() + limits_.HeadTime;
    admit(std::move(c));
    return true;
}

void TGatedServer::admit(Conn c)
{
    {
        std::lock_guard g(m_);
        if (!closing_) {
            inbox_.push_back(std::move(c));
            // The moved-from Conn still holds the number, so it is cleared to keep the closeFd
            // below from closing a queued socket; when closing, it stays set and the socket is
            // closed.
            c.fd = -1;
        }
    }
    closeFd(c.fd);
    if (wake_[1] >= 0)
        [[maybe_unused]] ssize_t n = ::write(wake_[1], "x", 1);
}

// Removes the lowest-order entry, of one peer or of all when peer is null. It moves the last entry
// into the gap, so the vector order means nothing and age comes only from order.
void TGatedServer::dropOldestOf(const std::string* peer)
{
    auto oldest = waiting_.end();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
        if ((!peer || it->peer == *peer) && (oldest == waiting_.end() || it->order < oldest->order))
            oldest = it;
    if (oldest == waiting_.end())
        return;
    closeFd(oldest->fd);
    *oldest = std::move(waiting_.back());
    waiting_.pop_back();
}

void TGatedServer::gateLoop()
{
    std::vector<pollfd> polls;
    std::vector<Conn> arrived;
    char chunk[4096];
    for (;;) {
        {
            std::lock_guard g(m_);
            if (closing_)
                break;
            arrived.assign(std::make_move_iterator(inbox_.begin()), std::make_move_iterator(inbox_.end()));
            inbox_.clear();
        }
        for (Conn& c : arrived) {
            // With the default limit of 64, a 65th connection from one peer drops that peer's
            // oldest, so the peer keeps 64 waiting.
            const size_t fromPeer = size_t(std::count_if(waiting_.begin(), waiting_.end(),
                                                         [&](const Conn& w) { return w.peer == c.peer; }));
            if (fromPeer >= limits_.WaitingPerPeer)
                dropOldestOf(&c.peer);
            // Checked after the per-peer cap, so one arrival drops at most one connection for each
            // limit.
            if (waiting_.size() >= limits_.WaitingMax)
                dropOldestOf(nullptr);
            // Increases with each admission, returned connections included, so a connection back
            // for its next request counts as the newest.
            c.order = nextOrder_++;
            waiting_.push_back(std::move(c));
        }
        arrived.clear();

        // Heads that came whole with the last request (pipelined) need no poll.
        Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        // Slot 0 is always the wake pipe, so waiting_[i] pairs with polls[i + 1] below.
        polls.assign(1, pollfd{wake_[0], POLLIN, 0});
        for (const Conn& c : waiting_) {
            polls.push_back(pollfd{c.fd, POLLIN, 0});
            next = std::min(next, c.due);
        }
        bool pending = std::any_of(waiting_.begin(), waiting_.end(),
                                   [](const Conn& c) { return HeadComplete(c.bytes); });
        // When some connection already holds a whole head (a pipelined next request), poll does
        // not wait, so it moves on in this round.
        const int r = ::poll(polls.data(), nfds_t(polls.size()), pending ? 0 : MsUntil(next));
        if (r < 0 && errno != EINTR)
            break;
        if (polls[0].revents & POLLIN)
            while (::read(wake_[0], chunk, sizeof chunk) > 0) {
            }

        const Clock::time_point now = Clock::now();
        std::vector<Conn> keep;
        keep.reserve(waiting_.size());
        std::vector<Conn> heads;
        for (size_t i = 0; i < waiting_.size(); ++i) {
            Conn& c = waiting_[i];
            bool gone = false;
            // Entries added to waiting_ after the poll was built would have no slot and get no
            // events; here the two sizes always match.
            const short ev = i + 1 < polls.size() ? polls[i + 1].revents : 0;
            if (ev & POLLIN) {
                // One recv of at most 4096 bytes per round; a bigger head is gathered over several
                // rounds.
                const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0)
                    c.bytes.append(chunk, size_t(n));
                else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    gone = true;
            } else if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
                gone = true;
            }
            // Completion is checked before the size and deadline limits, and also without new
            // bytes, so the rest a worker handed back can be ready at once.
            if (!gone && HeadComplete(c.bytes)) {
                heads.push_back(std::move(c));
                continue;
            }
            // A connection is dropped when the peer left, its head grew past HeadMax (16 KiB by
            // default) without ending, or its deadline passed.
            if (gone || c.bytes.size() > limits_.HeadMax || now >= c.due) {
                closeFd(c.fd);
                continue;
            }
            keep.push_back(std::move(c));
        }
        waiting_.swap(keep);
        if (!heads.empty()) {
            {
                std::lock_guard g(m_);
                for (Conn& c : heads)
                    ready_.push_back(std::move(c));
            }
            work_.notify_all();
        }
    }
    for (Conn& c : waiting_)
        closeFd(c.fd);
    waiting_.clear();
}

void TGatedServer::workLoop()
{
    for (;;) {
        Conn c;
        {
            std::unique_lock g(m_);
            work_.wait(g, [this] { return closing_ || !ready_.empty(); });
            // Returns even with connections left in ready_; Close closes those once all threads
            // have joined.
            if (closing_)
                return;
            c = std::move(ready_.front());
            ready_.pop_front();
        }
        serve(std::move(c));
    }
}

void TGatedServer::serve(Conn c)
{
    TGateStream strm(c.fd, std::move(c.bytes), Clock::now() + limits_.RequestTime);
    // With the default of 100, the hundredth request (served 99) is the last, and httplib is told
    // to close after answering it.
    const bool last = c.served + 1 >= limits_.RequestsPerConnection;
    bool closed = false;
    const bool ok = process_request(strm, last, closed, nullptr);
    if (!ok || closed || last || !is_running()) {
        closeFd(c.fd);
        return;
    }
    // Bytes after this request, the start of a pipelined next one, go back to the gate as the next
    // head's beginning.
    c.bytes = strm.Rest();
    c.served++;
    // A fresh head deadline for the next request on this connection, counted from the end of this
    // one.
    c.due = Clock::now() + limits_.HeadTime;
    admit(std::move(c));
}

} // namespace vkweb
