#pragma once
// The UDP protocol of the network modules (family name Dorvan): a broadcast
// finds them, "Dorvan?", "GETCONFIG" and "VERSINFO" identify one, and a data
// frame ("TXDATA", the model's request, the answer length, 0) carries each
// model's own exchange. Modules listen on port 37155 unless their
// configuration or the external device list says otherwise.
//
// Every routine runs on the user-interface thread and blocks it while it
// waits. An answer is taken only from the address and port that was asked;
// datagrams of anyone else are dropped.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk {

class TUdpClient;

constexpr uint16_t kDorvanPort = 37155;
// Filter of FindModules and SelectModule that lets every type pass.
constexpr int kDorvanAllTypes = 6;

// Where discovery goes and how long the routines wait. The defaults are the
// protocol's; tests point the broadcast at a private network.
struct TDorvanNetSettings {
    std::string BroadcastAddress = "255.255.255.255";
    uint16_t DiscoveryPort = kDorvanPort;
    int AnswerTimeoutMs = 3000;  // check, "GETCONFIG" and "VERSINFO"
    int CollectWaitMs = 1000;    // discovery: quiet time that ends the collection
    // Discovery: all checks of the addresses that answered the broadcast
    // together; addresses left when it is used up are not asked.
    int CheckBudgetMs = 4000;
};
TDorvanNetSettings& DorvanNetSettings();

// The 40-byte answer to "GETCONFIG".
struct TDorvanConfigBlock {
    std::array<uint8_t, 40> Bytes{};
    uint16_t Port() const { return uint16_t(Bytes[0] | Bytes[1] << 8); }
    // Bytes 22..39, ended early by a zero byte.
    std::string ModuleName() const;
};

// The 8-byte answer to "VERSINFO"; byte 1 is the module type code.
struct TDorvanVersionInfo {
    std::array<uint8_t, 8> Bytes{};
    uint8_t TypeCode() const { return Bytes[1]; }
};

// One module. A plain record knows where the module says it lives (its
// configuration block); an external record where the user said it lives.
class TDorvan {
public:
    virtual ~TDorvan() = default;
    virtual bool IsExternal() const { return false; }
    // The client used while the record is built; a user of a kept record
    // sets it to its own client first. Null when none is set.
    TUdpClient* Client = nullptr;
    TDorvanConfigBlock Config;
    TDorvanVersionInfo VersInfo;
};

class TExtDorvan : public TDorvan {
public:
    bool IsExternal() const override { return true; }
    std::string Host;
    int32_t Port = 0;
};

// The data request: "TXDATA", the payload, the answer length (1..255), 0.
std::string DorvanDataFrame(const uint8_t* payload, int n, int answerLength);

std::vector<std::unique_ptr<TDorvan>> FindModules(int typeFilter);
// Asks one address; each answer is awaited at most timeoutMs (the settings'
// AnswerTimeoutMs when negative).
std::unique_ptr<TDorvan> CheckModule(const std::string& address, int port, bool external,
                                     int timeoutMs = -1);
TDorvanVersionInfo ReadVersInfo(TDorvan& module);
// Finds the modules, lets the user pick one in the selection form and, on
// OK with an entry selected, sets address and port; true then.
bool SelectModule(int typeFilter, std::string& address, int& port);
// The text of one line of the selection list.
std::string SelectListLine(const TDorvan& module);

std::string ModuleTypeName(int code);
std::string ModuleAddress(const TDorvan* module);
int ModulePort(const TDorvan* module);
bool ModuleValid(const TDorvan* module);

// Points the record's client at ModuleAddress:ModulePort, drains it and
// sends the text; false without a client or when the send fails.
bool SendCommand(TDorvan& module, const std::string& text);
// Drains the client, then sends the data frame in one datagram.
bool SendTXDATA(TUdpClient& client, const uint8_t* payload, int n, int answerLength);
// One datagram from the client's peer within its receive time-out, of
// exactly length bytes (255: any non-empty datagram, up to 255 bytes); its
// bytes go to buffer. received gets the count copied.
bool ReceiveAnswer(TUdpClient& client, uint8_t* buffer, int length, int* received = nullptr);
bool ExchangeTXDATA(TUdpClient& client, const uint8_t* payload, int n, uint8_t* buffer,
                    int answerLength);
// ReceiveAnswer without the wait, for a step: Received (the answer, as
// ReceiveAnswer takes it), Wrong (a datagram of the peer that is not the
// answer) or None yet (nothing, or only datagrams of other senders and
// empty ones, which are dropped). The caller keeps the time-out.
enum class TAnswerPoll : uint8_t { None, Received, Wrong };
TAnswerPoll PollAnswer(TUdpClient& client, uint8_t* buffer, int length, int* received = nullptr);
// Drops what is waiting, without waiting for more, for at most
// kDrainBudgetMs: a sender that keeps sending cannot hold it.
constexpr int kDrainBudgetMs = 3;
void DrainUDP(TUdpClient& client);

std::string IPToStr(const uint8_t* bytes);
uint32_t HexToInt(const std::string& text);

// "<common data folder>/DORVAN_CONFIG/", created when missing. The
// external device list "ExternalDeviceList.csv" lies there.
std::string ConfigFolder();
// Replaces the folder ConfigFolder names (empty restores the default).
void SetConfigFolderOverride(std::string folder);

// One line of the external device list: the last comma-separated field is
// the port, the one before it the host; "invalid" and 0 when it does not parse.
void ParseExternalDeviceLine(const std::string& line, std::string& host, int& port);

} // namespace vk
