#pragma once
// The TCP link: 16-byte frames that carry one value for one of 256 channels,
// servers (one listening socket per port, shared by every interface of that
// port) and clients (one connection per host and port, each with a reader
// thread). Peer data only ever reaches the value tables.
//
// Frame, little-endian:
//   0-9   80-bit extended value (64-bit significand, then sign and exponent)
//   10    type: 0 value for the channel, 1 request to send the channel again
//   11    channel 0..255
//   12-15 reserved, ignored on receipt
#include "comm/PeerServer.h"
#include "platform/Types.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vk {

class TNetConnection;
class TNetListener;

constexpr uint16_t kTCPLinkDefaultPort = 30000;
constexpr const char* kTCPLinkDefaultHost = "127.0.0.1";

struct TTCPLinkFrame {
    static constexpr size_t Size = 16;
    Extended Value = 0;
    uint8_t Type = 0;
    uint8_t Channel = 0;

    void Encode(uint8_t out[Size]) const;
    static TTCPLinkFrame Decode(const uint8_t in[Size]);
};

// The last value received per channel, read and written whole under a lock.
class TChannelTable {
public:
    TChannelTable() { values_.fill(0.0); }
    double Get(int channel) const;
    void Set(int channel, double v);
private:
    mutable std::mutex m_;
    std::array<double, 256> values_;
};

// ---------------------------------------------------------------------------
// One listening port.
class TVKServer : public TPeerServer {
public:
    TVKServer(uint16_t port, std::string bindAddress);
    ~TVKServer() override;

    double Value(int channel) const { return table_.Get(channel); }
    int PendingResend() const;
    // True (and the request cleared) when a resend of this channel is pending.
    bool TakeResend(int channel);
    // Queues one frame for every connected peer, without waiting; a peer
    // whose queue is full is dropped.
    void WriteToPeers(const TTCPLinkFrame& f);

protected:
    void ServePeer(TNetConnection& conn) override;

private:
    void applyFrame(const TTCPLinkFrame& f);

    TChannelTable table_;
    mutable std::mutex pendingMutex_;
    int pendingResend_ = -1;
};

class TServers {
public:
    ~TServers() { Clear(); }
    // The entry of this port, else a new one bound to bindAddress (listening
    // at once when the list is active).
    TVKServer* GetServer(uint16_t port, const std::string& bindAddress = kTCPLinkDefaultHost);
    void SetActive(bool active);
    bool Active() const { return active_; }
    void Clear();
    size_t Count() const { return list_.size(); }

private:
    std::vector<std::unique_ptr<TVKServer>> list_;
    bool active_ = false;
};

// ---------------------------------------------------------------------------
// Reads frames from one client connection in its own thread, from its first
// Resume until it is ended; idles while the connection is down.
class TClientHandleThread {
public:
    explicit TClientHandleThread(TNetConnection* connection) : conn_(connection) {}
    ~TClientHandleThread() { Terminate(); WaitFor(); }
    TClientHandleThread(const TClientHandleThread&) = delete;
    TClientHandleThread& operator=(const TClientHandleThread&) = delete;

    void Resume();
    bool Started() const { return thread_.joinable(); }
    void Terminate();
    void WaitFor();
    double Value(int channel) const { return table_.Get(channel); }

private:
    void Execute();

    TNetConnection* conn_;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    TChannelTable table_;
};

struct TVKClient {
    std::unique_ptr<TNetConnection> Connection;
    std::unique_ptr<TClientHandleThread> Thread;
    TVKClient();
    ~TVKClient();
};

class TClients {
public:
    ~TClients() { Clear(); }
    // The entry of exactly this host text and port, else a new one; its read
    // time-out becomes 1000 ms and it gets a reader thread (not yet running)
    // when it has none.
    TVKClient* GetClient(uint16_t port, const std::string& host);
    void StopThread(TVKClient* client);
    void Clear();
    size_t Count() const { return list_.size(); }

private:
    std::vector<std::unique_ptr<TVKClient>> list_;
};

} // namespace vk
