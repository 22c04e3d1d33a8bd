#pragma once
// A listening socket whose peers each get a reader thread of their own: the
// servers of the TCP link and of raw TCP. The accept thread takes new peers
// (up to kMaxPeersPerServer; the rest are closed at once) and drops finished
// ones; stopping interrupts and joins every thread. Sends to the peers are
// queued per peer and never wait.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vk {

class TNetConnection;
class TNetListener;

// Peers one server serves at a time; a connection beyond them is closed.
constexpr size_t kMaxPeersPerServer = 64;

class TPeerServer {
public:
    TPeerServer(uint16_t port, std::string bindAddress);
    // A derived class calls SetActive(false) in its own destructor: the peer
    // threads run its ServePeer.
    virtual ~TPeerServer();
    TPeerServer(const TPeerServer&) = delete;
    TPeerServer& operator=(const TPeerServer&) = delete;

    uint16_t DefaultPort() const { return port_; }
    const std::string& BindAddress() const { return bindAddress_; }
    // Starts or stops listening; stopping also drops every peer. False when
    // the port could not be bound (the reason in LastError).
    bool SetActive(bool active);
    bool Active() const { return listener_ != nullptr; }
    const std::string& LastError() const { return lastError_; }
    // The text that tells the user the port could not be listened on, or
    // empty while it listens or was never started.
    const std::string& ListenError() const { return listenError_; }
    bool HasPeers() const;
    size_t PeerCount() const;

protected:
    // Runs on the peer's own thread; returning ends the peer.
    virtual void ServePeer(TNetConnection& conn) = 0;
    bool Stopping() const { return stopping_; }
    // Calls f for every connected peer, with the peer list locked.
    void ForEachPeer(const std::function<void(TNetConnection&)>& f);

private:
    struct Peer;
    void acceptLoop();
    void reapLocked();

    uint16_t port_;
    std::string bindAddress_;
    std::string lastError_;
    std::string listenError_;
    std::unique_ptr<TNetListener> listener_;
    std::thread acceptThread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex peersMutex_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

} // namespace vk
