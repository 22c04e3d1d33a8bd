#pragma once
// TCP connections and listening sockets on POSIX sockets, shared by the TCP
// link, raw TCP and Modbus/TCP. A connection is used by the user-interface
// thread (connect, send, disconnect) and by at most one reader thread; only
// the user-interface thread opens and closes the descriptor. Nothing the
// user-interface thread calls in a run waits on the peer: a connect is
// started and then moved on in each step, a host name is looked up through
// the event loop, and sends go into a queue that the reader sends on.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

class QObject;
class QHostInfo;

namespace vk {

// Bytes a connection keeps for a peer that does not take them; a peer that
// falls further behind is dropped.
constexpr size_t kNetSendQueueLimit = 256 * 1024;

class TNetConnection {
public:
    TNetConnection();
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
    // For callers that may wait (tests, worker threads).
    bool Connect(int timeoutMs);
    // Starts connecting to Host:Port without waiting; closes an old
    // connection first. A numeric address is tried at once, a host name once
    // its lookup (QHostInfo, answered through the calling thread's event
    // loop) is done. The attempt gives up after timeoutMs.
    void BeginConnect(int timeoutMs);
    // Moves a started attempt on without waiting: true while it is under way.
    bool Connecting();
    void Disconnect();
    // Up and not yet seen closed by the peer.
    bool Connected() const { return up_.load(); }

    // Queues n bytes and sends what the socket takes now, without waiting;
    // the rest goes out as the peer makes room (a read sends it on). False,
    // and the connection shut, when the queue would outgrow
    // kNetSendQueueLimit; false when the connection is down.
    bool Send(const void* data, size_t n);
    // Bytes queued and not yet taken by the socket.
    size_t Queued() const;
    // Send, then waits at most timeoutMs until the socket has taken all that
    // is queued; false when it has not.
    bool Write(const void* data, size_t n, int timeoutMs = 1000);
    // Sends what is queued and notices a peer that has closed, without
    // taking its bytes; waits at most timeoutMs. False when down.
    bool WaitWithoutReading(int timeoutMs);
    // Appends what arrives to buf, waiting at most timeoutMs for the first
    // byte and taking at most maxBytes. Returns the count read, 0 when
    // nothing came in time, -1 when the connection is down or the peer closed.
    template <class Buffer> int ReadSome(Buffer& buf, int timeoutMs, size_t maxBytes = 65536);

    // Wakes a reader blocked in ReadSome (used before a reader thread ends).
    void Interrupt();

private:
    int readRaw(char* dst, size_t cap, int timeoutMs);
    void closeLocked();
    // With the shared lock held: sends what the socket takes of the queue.
    void flushShared();
    bool hasQueued() const;
    void cancelAttempt();
    void tryNextAddress();
    void attached(int fd);
    void lookedUp(const QHostInfo& info);

    mutable std::shared_mutex m_;
    int fd_ = -1;
    std::atomic<bool> up_{false};
    mutable std::mutex qm_;
    std::string queue_;
    // A connect under way (user-interface thread only).
    std::vector<std::string> candidates_; // socket addresses, as bytes
    int pendingFd_ = -1;
    int64_t deadline_ = 0;
    int lookupId_ = -1;
    std::unique_ptr<QObject> lookupContext_;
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
