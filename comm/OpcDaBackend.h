#pragma once
// The OPC data-access calls the client interfaces and their form use, behind
// one small interface, and the five wrappers that make them. The backend of
// the program reaches the local OPC servers of this system over their
// sockets (comm/OpcWire.h); tests may put another in its place.
//
// The calls that set up a run and the form's calls are synchronous: a call
// waits at most kOpcCallTimeoutMs for its answer; a server that does not
// answer in time, or that went away, fails this call and every later one on
// that connection with E_FAIL, so a lost server costs one wait, not one per
// run. The reads and writes of a run's steps are posted instead: a step sends
// them and a later step takes their replies, so no step waits for a server.
#include "comm/OpcWire.h"

#include <memory>
#include <string>
#include <vector>

namespace vk {

constexpr int kOpcCallTimeoutMs = 1000;

// A server as the enumeration finds it.
struct TOpcServerEntry {
    std::string ProgID;
    std::string ClassId; // "{...}"
    std::string Vendor;
    std::string Description;
};

// The reply to a posted read or write: the call's result and, when that
// succeeded, the item's error; a read's value as text, quality and type.
struct TOpcReply {
    HRESULT Hr = E_FAIL;
    HRESULT ItemError = E_FAIL;
    std::string Value;
    uint16_t Quality = 0;
    VARTYPE Type = VT_EMPTY;
};

// A connected server: what an IOPCServer reference with its group and
// browse interfaces offers the client.
class IOpcServer {
public:
    virtual ~IOpcServer() = default;
    // Posted calls, which never wait: a read from the cache or a write goes
    // out and its ticket comes back (0 when the connection failed). TakeReply
    // gives 1 and the reply once it has come, 0 while it has not, -1 when it
    // never will (the connection failed). GiveUp ends a connection whose
    // replies did not come in time, as a synchronous call's time-out does.
    virtual uint64_t PostRead(OPCHANDLE group, OPCHANDLE serverHandle) = 0;
    virtual uint64_t PostWrite(OPCHANDLE group, OPCHANDLE serverHandle, const std::string& text) = 0;
    virtual int TakeReply(uint64_t ticket, TOpcReply& reply) = 0;
    virtual void GiveUp() = 0;
    virtual HRESULT AddGroup(const std::string& name, bool active, uint32_t requestedRate, OPCHANDLE clientHandle,
                             OPCHANDLE& groupHandle) = 0;
    virtual HRESULT RemoveGroup(OPCHANDLE group, bool force) = 0;
    // The call's result; on success the item's own error and, when that is
    // S_OK too, its server handle and canonical type.
    virtual HRESULT AddItem(OPCHANDLE group, const std::string& itemId, VARTYPE requestedType,
                            OPCHANDLE clientHandle, HRESULT& itemError, OPCHANDLE& serverHandle,
                            VARTYPE& canonicalType) = 0;
    // Reads from the server's cache; on success the item's error, its value
    // as text, its quality and its type.
    virtual HRESULT Read(OPCHANDLE group, OPCHANDLE serverHandle, HRESULT& itemError, std::string& value,
                         uint16_t& quality, VARTYPE& type) = 0;
    // Writes a text; the server converts it to the item's type.
    virtual HRESULT Write(OPCHANDLE group, OPCHANDLE serverHandle, const std::string& text, HRESULT& itemError) = 0;
    virtual HRESULT Browse(int filterType, const std::string& criteria, VARTYPE dataType, uint32_t accessRights,
                           std::vector<std::string>& itemIds) = 0;
};

class IOpcDaBackend {
public:
    virtual ~IOpcDaBackend() = default;
    // The server of a ProgID on a host; null with the reason in `error`.
    virtual std::unique_ptr<IOpcServer> Connect(const std::string& host, const std::string& progId,
                                                std::string& error) = 0;
    // The servers of a host in the order met; empty for a host out of reach.
    virtual std::vector<TOpcServerEntry> ListServers(const std::string& host) = 0;
};

// The backend in use: the local-socket one unless a test set another.
IOpcDaBackend& OpcDaBackend();
// nullptr restores the local-socket backend; the backend must outlive its use.
void SetOpcDaBackend(IOpcDaBackend* backend);

// The local-socket backend itself.
class TOpcSocketBackend final : public IOpcDaBackend {
public:
    std::unique_ptr<IOpcServer> Connect(const std::string& host, const std::string& progId,
                                        std::string& error) override;
    std::vector<TOpcServerEntry> ListServers(const std::string& host) override;
};

// The error text for a host that cannot be reached.
std::string OpcHostUnreachableText(const std::string& host);

// A group as the client holds it: its server and the server's handle. An
// empty reference (no server) makes every call on it fail with E_FAIL.
struct TOpcGroupRef {
    IOpcServer* Server = nullptr;
    OPCHANDLE Handle = 0;
    explicit operator bool() const { return Server != nullptr; }
    void Clear() { *this = {}; }
};

// The item IDs of a browse, handed out one at a time.
class TOpcStringEnum {
public:
    TOpcStringEnum() = default;
    explicit TOpcStringEnum(std::vector<std::string> items) : items_(std::move(items)) {}
    // S_OK with the next string, S_FALSE when there is none left.
    HRESULT Next(std::string& out);

private:
    std::vector<std::string> items_;
    size_t next_ = 0;
};

// The group "name" on the server; the reference is cleared on failure; E_FAIL
// without a server.
HRESULT AddOpcGroup(IOpcServer* server, const std::string& name, bool active, uint32_t requestedRate,
                    OPCHANDLE clientHandle, TOpcGroupRef& group, OPCHANDLE& groupHandle);
// One item into a group; `itemError` is the item's own result. Server handle
// and canonical type change only when both succeed. E_FAIL without a group.
HRESULT AddOpcItem(const TOpcGroupRef& group, const std::string& itemId, OPCHANDLE clientHandle,
                   VARTYPE requestedType, HRESULT& itemError, OPCHANDLE& serverHandle, VARTYPE& canonicalType);
// A read from the cache. When the call succeeds: the item's error as result,
// the value as text (numbers with the user's decimal separator) and its
// quality. When it fails: its result and nothing else. E_FAIL without a group.
HRESULT ReadOpcItem(const TOpcGroupRef& group, OPCHANDLE serverHandle, std::string& value, uint16_t& quality);
// Writes a text: the item's error when the call succeeds, else the call's
// result; E_FAIL without a group.
HRESULT WriteOpcItem(const TOpcGroupRef& group, OPCHANDLE serverHandle, const std::string& text);
// The server's item IDs by filter; E_FAIL without a server.
HRESULT BrowseOpcItemIds(IOpcServer* server, int filterType, const std::string& criteria, VARTYPE dataType,
                         uint32_t accessRights, TOpcStringEnum& ids);

} // namespace vk
