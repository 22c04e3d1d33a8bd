#pragma once
// Raw TCP: free text framed by prefix and suffix bytes goes out; a message
// comes in delimited by separator bytes or of a fixed length. Servers (one
// per port) and clients (one per host and port) are shared by every
// interface that names the same port or host and port.
#include "comm/PeerServer.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/Io_ports.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vk {

class TNetConnection;
class TNetListener;

constexpr uint16_t kPureTCPDefaultPort = 31000;
// A message longer than this is handed over cut, so that a peer that never
// sends the separator cannot make the buffer grow without end.
constexpr size_t kPureMaxMessage = 65536;

// How a message is delimited.
struct TPureReception {
    uint8_t Synchronisation = 0; // 0 separator bytes, 1 fixed length
    std::string Separator;       // bytes; empty: every byte is a message
    int32_t FixedLength = 1;
};

// Takes one complete message from the front of buf into message and removes
// it (with its separator) from buf; false when buf does not hold one yet.
// With the separator LF alone, a CR right before it is dropped too.
bool TakePureMessage(std::string& buf, const TPureReception& rx, std::string& message);

// Byte-sequence text: blank-separated tokens; text in double quotes is taken
// character by character, "$" with hex digits is one byte, any other token
// one decimal byte. Tokens that are no number give no byte.
std::string BytesOfSequenceText(std::string_view text);

// Prefix, data text and suffix as one message.
std::string BuildPureMessage(const std::string& prefix, const std::string& data,
                             const std::string& suffix);

// ---------------------------------------------------------------------------
class TPureServer : public TPeerServer {
public:
    TPureServer(uint16_t port, std::string bindAddress);
    ~TPureServer() override;

    // Copied from the interfaces at run start; the last one to start decides.
    void SetReception(const TPureReception& rx);

    // Asks for one message; the first complete message of any peer ends it.
    void Arm();
    bool Armed() const { return armed_.load(); }
    std::string ReceivedText() const;
    // Queues the bytes for every connected peer, without waiting; false
    // when no peer took them (a peer whose queue is full is dropped).
    bool SendToPeers(const std::string& bytes);

protected:
    void ServePeer(TNetConnection& conn) override;

private:
    mutable std::mutex rxMutex_;
    TPureReception rx_;
    std::string received_;
    std::atomic<bool> armed_{false};
};

class TPureServers {
public:
    ~TPureServers() { Clear(); }
    TPureServer* GetServer(uint16_t port, const std::string& bindAddress = "127.0.0.1");
    void SetActive(bool active);
    bool Active() const { return active_; }
    void Clear();
    size_t Count() const { return list_.size(); }

private:
    std::vector<std::unique_ptr<TPureServer>> list_;
    bool active_ = false;
};

// One client connection with its reception settings and input buffer. Only
// the user-interface thread uses it.
struct TPureClient {
    TPureClient();
    ~TPureClient();
    std::unique_ptr<TNetConnection> Connection;
    TPureReception Reception;
    std::string Input; // bytes received and not yet taken

    bool Connected() const;
    // Moves what has arrived into Input, waiting at most timeoutMs; false
    // when the connection is down.
    bool Fill(int timeoutMs);
    // A complete message from Input (after a fill without waiting).
    bool TakeMessage(std::string& message);
};

class TPureClients {
public:
    ~TPureClients() { Clear(); }
    // The entry of exactly this host text and port, else a new one with a
    // read time-out of 1000 ms.
    TPureClient* GetClient(uint16_t port, const std::string& host);
    void Clear();
    size_t Count() const { return list_.size(); }

private:
    std::vector<std::unique_ptr<TPureClient>> list_;
};

// ---------------------------------------------------------------------------
// The raw TCP interface.

// A level change of pin i against the level kept in last (which follows it):
// true when it fell.
bool PinFallingEdge(TIOPort& port, int i, bool& last);

class TPureTCPOutPort : public TIOPort {
public:
    TPureTCPOutPort();
    std::string ClassName() const override { return "TPureTCPOutPort"; }
    bool LastSendClock = false;
    bool LastReceiveClock = false;
};

class TPureTCPInPort : public TIOPort {
public:
    TPureTCPInPort();
    std::string ClassName() const override { return "TPureTCPInPort"; }
};

class TPureTCP : public TIOInterface {
public:
    TPureTCP();
    static constexpr const char* kClassName = "TPureTCP";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "$TCP"; }
    std::string BiboName() override { return Name; }
    std::string Beschriftung() override { return "$TCP"; }

    // Settings.
    uint8_t Mode = 0; // 0 client, 1 server
    std::string Host = "127.0.0.1"; // client: the peer; server: the address listened on
    uint16_t TcpPort = kPureTCPDefaultPort;
    uint8_t Synchronisation = 0;
    std::string SeparatorText = "13";
    int32_t FixedLength = 1;
    std::string PrefixText, SuffixText;
    int32_t ReadTimeout = 1000;

    void MachEsJetzt() override;
    const TSettingsTable& Settings() const override;
    // Row id of this driver's table, kept in the stream but off the page
    // (for drivers that store these fields and show their own page).
    static TSettingRow StoredRow(const char* id);
    void getKonfigData() override;
    void ApplyConfig() override;
    void SimStart() override;
    void SimStop() override;
    void UpdateDialog();
    // The server's listen failure of this run, or empty.
    std::string StatusText() const override;

    TPureTCPOutPort* OutPort() const { return static_cast<TPureTCPOutPort*>(Ports[0].get()); }
    TPureTCPInPort* InPort() const { return static_cast<TPureTCPInPort*>(Ports[1].get()); }
    TPureClient* Client() const { return client_; }
    TPureServer* Server() const { return server_; }

protected:
    void ClientStep();
    void ServerStep();
    TPureReception Reception() const;
    // Starts connecting the client entry unless it is up or connecting;
    // true when it is up. The connect goes on in later steps.
    bool ConnectClient(int timeoutMs);
    // A reconnect is tried once in each second whose number is a multiple of period.
    bool ReconnectDue(int period);

    TPureServer* server_ = nullptr;
    TPureClient* client_ = nullptr;
    std::string prefix_, suffix_, separator_;
    bool clientArmed_ = false;
    int lastReconnectSecond_ = -1;
    int64_t lastSample_ = 0;
};

} // namespace vk
