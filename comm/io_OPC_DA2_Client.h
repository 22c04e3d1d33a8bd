#pragma once
// The OPC data-access clients: one reads a list of server items into the
// circuit, the other writes circuit values to a list of items. All behaviour
// lives in the common base; the two classes differ only by class.
//
// The server is one of this system's local OPC servers (comm/OpcLocalServer.h,
// the VKOpcServer program), reached through the OPC backend. An exchange
// starts at most once per update rate: a step posts a request for each item
// and later steps take the replies as they come, so no step waits for the
// server; one whose replies do not all come within the call time-out (on the
// program clock) is given up, and the pins keep their values.
#include "comm/OpcDaBackend.h"
#include "hardware/framework/Io_ports.h"

#include <memory>
#include <string>
#include <vector>

namespace vk {

// One configured item.
class TItemData {
public:
    std::string ItemID;
    OPCHANDLE ServerHandle = 0;
    VARTYPE CanonicalType = VT_EMPTY; // 0 until added; VT_BSTR marks a text item
    std::string ValueText;            // last read, or last written, as text
    uint16_t Quality = 0;
    uint64_t Ticket = 0;              // the posted call whose reply is awaited, or 0
};

// The configured items in pin order; owns them.
class TItemList {
public:
    TItemData& Add(std::string itemId);
    void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }
    TItemData& operator[](int i) { return *items_[size_t(i)]; }
    const TItemData& operator[](int i) const { return *items_[size_t(i)]; }

private:
    std::vector<std::unique_ptr<TItemData>> items_;
};

// The single port: "Read items" ($R<n>) or "Write items" (W<n> and EN).
class TOPC_DA2_Client_Port : public TIOPort {
public:
    std::string ClassName() const override { return "TOPC_DA2_Client_Port"; }
    void BuildPins(int count, bool read);
};

class TOPC_DA2_Client : public TIOInterface {
public:
    ~TOPC_DA2_Client() override;

    static constexpr const char* kGroupName = "RideVede";
    static constexpr int kHelpContext = 36006;

    std::string Host;   // empty: this computer
    std::string ProgID;
    TItemList Items;
    int32_t UpdateRate = 500; // ms between two exchanges
    uint32_t LastExchange = 0;
    std::unique_ptr<IOpcServer> Server;
    TOpcGroupRef Group;
    OPCHANDLE GroupHandle = 0;

    bool IsReadClient() const { return read_; }
    // Replies of the exchange under way are awaited.
    bool Exchanging() const { return exchanging_; }
    TOPC_DA2_Client_Port& ItemPort() const { return static_cast<TOPC_DA2_Client_Port&>(*Ports[0]); }

    void MachEsJetzt() override;
    void ApplyConfig() override;
    void getKonfigData() override;
    void writeToStream(TStream& s, TWriter& w) override;
    void readFromStream(TStream& s, TReader& r) override;
    void SimStart() override;
    void SimStop() override;
    QDialog* CreateConfigDialog() override;
    std::string Praefix() override { return read_ ? "OPCR-" : "OPCW-"; }
    std::string BiboName() override { return read_ ? "OPC DA V2 Client\r(READ)" : "OPC DA V2 Client\r(WRITE)"; }
    std::string Beschriftung() override { return "OPC"; }
    std::string StatusText() const override { return lastError_; }

protected:
    explicit TOPC_DA2_Client(bool read);

private:
    void ReleaseServer();
    // Post the exchange's calls; true when any went out.
    bool PostReads();
    bool PostWrites();
    // Takes the replies that have come; the exchange ends when all have, or
    // when the server is given up.
    void TakeReplies(uint32_t now);
    void ShowRead(int i);

    const bool read_;
    bool exchanging_ = false;
    uint32_t posted_ = 0; // when the exchange under way was posted
    std::string lastError_;
};

class TOPC_DA2_ReadClient : public TOPC_DA2_Client {
public:
    TOPC_DA2_ReadClient() : TOPC_DA2_Client(true) {}
    static constexpr const char* kClassName = "TOPC_DA2_ReadClient";
    std::string ClassName() const override { return kClassName; }
};

class TOPC_DA2_WriteClient : public TOPC_DA2_Client {
public:
    TOPC_DA2_WriteClient() : TOPC_DA2_Client(false) {}
    static constexpr const char* kClassName = "TOPC_DA2_WriteClient";
    std::string ClassName() const override { return kClassName; }
};

} // namespace vk
