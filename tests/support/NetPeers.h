#pragma once
// Peers for network tests, all on 127.0.0.1: a free port, and a Python
// script run by Debian's interpreter that prints "PORT <n>" once it listens
// and ends when its standard input closes.
#include <QProcess>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vk::test {

// A port that was free a moment ago on 127.0.0.1.
uint16_t FreeTcpPort();

// Waits until pred() holds or timeoutMs passes, letting Qt events run.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 3000);

// A peer that takes every connection on 127.0.0.1 and everything sent to
// it, and answers only what a test says through it; a UDP socket on the
// same port takes datagrams the same way.
class SilentTcpPeer {
public:
    SilentTcpPeer();
    ~SilentTcpPeer();
    SilentTcpPeer(const SilentTcpPeer&) = delete;
    SilentTcpPeer& operator=(const SilentTcpPeer&) = delete;
    uint16_t Port() const { return port_; }
    // What every connection sent, in the order it came.
    std::string Received() const;
    bool WaitReceived(size_t n, int timeoutMs = 3000) const;
    int Connections() const { return connections_.load(); }
    // Datagrams that came to the UDP socket.
    int Datagrams() const { return datagrams_.load(); }
    // Sends the bytes on every connection; false when there is none or a
    // send fails.
    bool Say(const std::string& bytes);
    // Waits until the other side has acknowledged all that was said, so it
    // is there for its next read; false when that did not happen in time.
    bool WaitAcknowledged(int timeoutMs = 3000) const;

private:
    void Run();
    int listen_ = -1, udp_ = -1, wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<int> datagrams_{0};
    mutable std::mutex m_;
    std::string received_;
    std::vector<int> open_; // the connections, under m_
    std::thread thread_;
};

class PythonPeer {
public:
    ~PythonPeer() { Stop(); }
    // Runs /usr/bin/python3 with the script (a full path; test programs
    // know VK_TEST_SOURCE_DIR) and waits for its "PORT <n>" line; false with the reason in
    // Error() when it does not come.
    bool Start(const std::string& script, const QStringList& args = {}, int timeoutMs = 10000);
    uint16_t Port() const { return port_; }
    const std::string& Error() const { return error_; }
    void Stop();

private:
    std::unique_ptr<QProcess> proc_;
    uint16_t port_ = 0;
    std::string error_;
};

} // namespace vk::test
