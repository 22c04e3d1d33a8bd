/*
 * FreeTcpPort lets the kernel choose a loopback port and closes the socket again, so another
 * program may take that port before the test uses it. SilentTcpPeer runs one background thread
 * that polls a wake pipe, a listening TCP socket, a UDP socket on the same port number, and each
 * accepted connection. Received bytes and the list of open connections are shared with the test's
 * threads under m_; the two counters are atomics. The destructor writes to the pipe to end that
 * thread before any descriptor is closed. PythonPeer starts a script and reads its standard output
 * until a "PORT <n>" line appears.
 */
#include "support/NetPeers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace vk::test {

uint16_t FreeTcpPort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    // 0 when bind or getsockname fails.
    return port;
}

SilentTcpPeer::SilentTcpPeer()
{
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // port_ stays 0 when any of these steps fails.
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listen_, 256) == 0 &&
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
    // getsockname has written the chosen port into a, so this bind gives the UDP socket the same
    // number; if the TCP steps failed, a still holds port 0 and the kernel picks any port.
    udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ::bind(udp_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Without the pipe no thread is started, and the destructor then skips the wake and join.
    if (::pipe(wake_) == 0)
        thread_ = std::thread([this] { Run(); });
}

SilentTcpPeer::~SilentTcpPeer()
{
    if (thread_.joinable()) {
        const char c = 0;
        (void)!::write(wake_[1], &c, 1);
        thread_.join();
    }
    // Closed only after the join, so Run never polls a closed descriptor.
    for (int fd : {listen_, udp_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

void SilentTcpPeer::Run()
{
    // Slots 0 to 2 are fixed; connections start at index 3, which the loops below rely on.
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}, {udp_, POLLIN, 0}};
    char buf[4096];
    for (;;) {
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            // The new entry's revents is 0, so it is first read after the next poll.
            const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                fds.push_back({c, POLLIN, 0});
                ++connections_;
                std::lock_guard<std::mutex> g(m_);
                open_.push_back(c);
            }
        }
        // Datagram contents are discarded; only their number is kept.
        if ((fds[2].revents & POLLIN) && ::recv(udp_, buf, sizeof buf, 0) >= 0)
            ++datagrams_;
        for (size_t i = 3; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            // Any event, including a hang-up or error, ends in a recv; 0 or a failure closes the
            // connection.
            const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
            if (n > 0) {
                std::lock_guard<std::mutex> g(m_);
                received_.append(buf, size_t(n));
            } else {
                std::lock_guard<std::mutex> g(m_);
                std::erase(open_, fds[i].fd);
                ::close(fds[i].fd);
                // i-- makes the entry moved into slot i be visited next.
                fds.erase(fds.begin() + std::ptrdiff_t(i--));
            }
        }
    }
    std::lock_guard<std::mutex> g(m_);
    open_.clear();
    for (size_t i = 3; i < fds.size(); ++i)
        ::close(fds[i].fd);
}

bool SilentTcpPeer::Say(const std::string& bytes)
{
    // Under the lock, so that no connection is closed meanwhile.
    std::lock_guard<std::mutex> g(m_);
    if (open_.empty())
        return false;
    // Each connection gets all the bytes in turn, partial sends continuing at the offset;
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. One failure returns false
    // even if earlier connections got everything.
    for (int fd : open_)
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += size_t(n);
        }
    return true;
}

bool SilentTcpPeer::WaitAcknowledged(int timeoutMs) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The lock is held for the whole wait, so the poll thread stalls at its next locked step until
    // this returns; one deadline covers all connections.
    std::lock_guard<std::mutex> g(m_);
    for (int fd : open_)
        // The bytes sent that the other side has not acknowledged yet.
        for (int unacked = 1; unacked > 0;) {
            // SIOCOUTQ gives the bytes still in the send queue that the peer has not acknowledged;
            // starting unacked at 1 makes each connection's loop run at least once.
            if (::ioctl(fd, SIOCOUTQ, &unacked) != 0 || std::chrono::steady_clock::now() > until)
                return false;
            if (unacked > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    return true;
}

std::string SilentTcpPeer::Received() const
{
    std::lock_guard<std::mutex> g(m_);
    return received_;
}

bool SilentTcpPeer::WaitReceived(size_t n, int timeoutMs) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Received().size() < n) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Each check copies the whole received string.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Running Qt events between checks lets Qt objects on this thread make progress the
        // predicate waits for.
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

bool PythonPeer::Start(const std::string& script, const QStringList& args, int timeoutMs)
{
    // A second Start ends the previous process first.
    Stop();
    QString path = QString::fromStdString(script);
    proc_ = std::make_unique<QProcess>();
    // Standard error stays apart so it can be quoted in error_.
    proc_->setProcessChannelMode(QProcess::SeparateChannels);
    proc_->start(QStringLiteral("/usr/bin/python3"), QStringList{path} + args);
    if (!proc_->waitForStarted(timeoutMs)) {
        error_ = "python3 did not start";
        return false;
    }
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < timeoutMs) {
        proc_->waitForReadyRead(100);
        out += proc_->readAllStandardOutput();
        int at = out.indexOf("PORT ");
        // Output "PORT 40123\n" gives at 0 and nl 10, so mid(5, 5) is "40123"; with no "PORT "
        // both are -1 and the test below fails.
        int nl = at >= 0 ? out.indexOf('\n', at) : -1;
        if (nl > at) {
            port_ = uint16_t(out.mid(at + 5, nl - at - 5).trimmed().toUInt());
            // A line whose number does not parse gives port 0 and false, with error_ left
            // unchanged.
            return port_ != 0;
        }
        // A script that ended without the line stops the wait early.
        if (proc_->state() == QProcess::NotRunning)
            break;
    }
    error_ = "no port from " + script + ": " + proc_->readAllStandardError().toStdString();
    return false;
}

void PythonPeer::Stop()
{
    if (!proc_)
        return;
    // Closing standard input asks the script to end; it is killed if it has not ended within 3 s.
    proc_->closeWriteChannel();
    if (!proc_->waitForFinished(3000)) {
        proc_->kill();
        proc_->waitForFinished(1000);
    }
    proc_.reset();
    port_ = 0;
}

} // namespace vk::test
