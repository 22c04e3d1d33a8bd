#pragma once
// The OPC servers of a computer, for the client form: ProgIDs sorted without
// regard to case, each with its class id, vendor and description. A class id
// is listed once (the first ProgID met wins), a ProgID once.
//
// The servers are found by walking the servers' socket folder of this user
// through the OPC backend (comm/OpcDaBackend.h), this system's stand-in for
// the class registry; a host out of reach gives an empty list.
#include <memory>
#include <string>
#include <vector>

namespace vk {

struct TOPCServerInfo {
    std::string ProgID;
    std::string CLSID;
    std::string Description;
    std::string Vendor;
};

class TOPCServerList {
public:
    // The categories narrow the servers to those of the named OPC categories;
    // the client form passes none.
    TOPCServerList(std::string host, std::vector<std::string> categories, bool useRegistry);

    void Enumerate();
    // Adds a server unless its class id or its ProgID is listed already.
    void AddServer(const std::string& progId, const std::string& clsid, const std::string& vendor,
                   const std::string& description);

    const std::string& Host() const { return host_; }
    // The ProgIDs in list order, and the entry of each.
    std::vector<std::string> ProgIDs() const;
    size_t Count() const { return entries_.size(); }
    const TOPCServerInfo& operator[](size_t i) const { return *entries_[i]; }

private:
    void ReadRegistry();

    std::string host_;
    std::vector<std::string> categories_;
    bool useRegistry_ = true;
    std::vector<std::unique_ptr<TOPCServerInfo>> entries_;
};

} // namespace vk
