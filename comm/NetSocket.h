#pragma once
// TCP connections and listening sockets on POSIX sockets, shared by the TCP
// link, raw TCP and Modbus/TCP. A connection is used by the user-interface
// thread (connect, write, disconnect) and by at most one reader thread; only
// the user-interface thread opens and closes the descriptor.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <string>

namespace vk {

class TNetConnection {
public:
    TNetConnection() = default;
    // Takes over an accepted socket.
    explicit TNetConnection(int fd);
    ~TNetConnection();
    TNetConnection(const TNetConnection&) = delete;
    TNetConnection& operator=(const TNetConnection&) = delete;

    std::string Host;
    uint16_t Port = 0;
    int ReadTimeout = 1000; // milliseconds

    // Connects to Host:Port, waiting at most timeoutMs; closes an old
    // connection first. False when the host is unknown, refuses or is silent.
    bool Connect(int timeoutMs);
    void Disconnect();
    // Up and not yet seen closed by the peer.
    bool Connected() const { return up_.load(); }

    // Writes all n bytes in one send where the socket allows, waiting at most
    // timeoutMs for room; false (and the connection down on a hard error)
    // when it could not.
    bool Write(const void* data, size_t n, int timeoutMs = 1000);
    // Appends what arrives to buf, waiting at most timeoutMs for the first
    // byte and taking at most maxBytes. Returns the count read, 0 when
    // nothing came in time, -1 when the connection is down or the peer closed.
    template <class Buffer> int ReadSome(Buffer& buf, int timeoutMs, size_t maxBytes = 65536);

    // Wakes a reader blocked in ReadSome (used before a reader thread ends).
    void Interrupt();

private:
    int readRaw(char* dst, size_t cap, int timeoutMs);
    void closeLocked();

    mutable std::shared_mutex m_;
    int fd_ = -1;
    std::atomic<bool> up_{false};
};

template <class Buffer> int TNetConnection::ReadSome(Buffer& buf, int timeoutMs, size_t maxBytes)
{
    char tmp[4096];
    size_t cap = maxBytes < sizeof tmp ? maxBytes : sizeof tmp;
    if (cap == 0)
        return 0;
    int n = readRaw(tmp, cap, timeoutMs);
    if (n > 0)
        buf.insert(buf.end(), tmp, tmp + n);
    return n;
}

// A listening socket bound to one address and port.
class TNetListener {
public:
    ~TNetListener() { Close(); }
    // Binds and listens; false with the reason in error.
    bool Listen(const std::string& address, uint16_t port, std::string* error = nullptr);
    // An accepted socket, or -1 when none came within timeoutMs.
    int Accept(int timeoutMs);
    void Close();
    bool IsListening() const { return fd_ >= 0; }
    uint16_t LocalPort() const;

private:
    int fd_ = -1;
};

// Milliseconds on a steady clock.
int64_t NetNowMs();

} // namespace vk
