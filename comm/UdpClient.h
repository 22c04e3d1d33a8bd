#pragma once
// A UDP client on a POSIX socket for the module-family protocol: sends to one
// host and port, takes datagrams with a bounded wait, and tells whether a
// datagram came from the peer it last sent to. IPv4 only, like the modules.
// Used by one thread at a time (the user-interface thread, or a tool's).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vk {

class TUdpClient {
public:
    TUdpClient() = default;
    ~TUdpClient();
    TUdpClient(const TUdpClient&) = delete;
    TUdpClient& operator=(const TUdpClient&) = delete;

    std::string Host;
    uint16_t Port = 0;
    int ReceiveTimeout = 3000; // milliseconds

    // Creates the socket (bound to any local port) unless it exists.
    bool Open();
    void Close();
    bool Active() const { return fd_ >= 0; }
    // The local port the socket is bound to (0 when closed).
    uint16_t LocalPort() const;
    bool SetBroadcast(bool allow);

    // Where Host stands. A dotted address is known at once; a name is looked
    // up on a thread of its own, once for each name, so that no caller waits
    // for a name server. A name that was not found is Unknown until
    // kLookupRetryMs have passed on the program clock, then looked up again.
    enum class TAddress { Known, Looking, Unknown };
    static constexpr uint32_t kLookupRetryMs = 5000;
    TAddress Resolve(uint32_t& addr);
    // A lookup of Host is under way.
    bool Looking() const;

    // Sends one datagram to Host:Port (opening the socket when needed). The
    // resolved address becomes the peer whose answers ReceiveFromPeer takes.
    // False when the host is still being looked up (Looking()), does not
    // resolve, or the send fails.
    bool Send(const void* data, size_t n);

    // One datagram from any sender, waiting at most timeoutMs. Returns its
    // full length (only max bytes are copied), 0 when nothing came in time
    // (empty datagrams are skipped),
    // -1 on an error. fromAddr/fromPort receive the sender (network order
    // address as four bytes, first octet first).
    int ReceiveAny(void* buf, size_t max, int timeoutMs, uint8_t fromAddr[4] = nullptr,
                   uint16_t* fromPort = nullptr);
    // One datagram from the peer of the last Send, waiting at most timeoutMs
    // in all; datagrams from any other address or port are dropped.
    int ReceiveFromPeer(void* buf, size_t max, int timeoutMs);

    // Datagrams dropped by ReceiveFromPeer because another sender sent them.
    int ForeignDropped = 0;

private:
    struct TLookup;
    std::shared_ptr<TLookup> lookup_;
    std::string resolvedHost_;
    uint32_t resolvedAddr_ = 0; // network order
    // The name whose last lookup found nothing, and when it ended.
    std::string missingHost_;
    uint32_t missingSince_ = 0;
    int fd_ = -1;
    bool havePeer_ = false;
    uint32_t peerAddr_ = 0; // network order
    uint16_t peerPort_ = 0; // network order
};

// The IPv4 address of a host name or dotted text, network order; false when
// it does not resolve.
bool ResolveIPv4(const std::string& host, uint32_t& addr);

} // namespace vk
