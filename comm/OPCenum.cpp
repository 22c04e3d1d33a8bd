/*
 * Builds the list of OPC servers on one host from the entries the OPC DA backend reports, when
 * registry reading is enabled. Entries are kept sorted by ProgID without regard to case, and a
 * server is skipped when its CLSID or its ProgID is already listed, so ProgIDs returns the names
 * in that sorted order.
 */
#include "comm/OPCenum.h"

#include "comm/OpcDaBackend.h"

#include <QString>

#include <algorithm>

namespace vk {

namespace {

int compareNoCase(const std::string& a, const std::string& b)
{
    return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive);
}

} // namespace

TOPCServerList::TOPCServerList(std::string host, std::vector<std::string> categories, bool useRegistry)
    : host_(std::move(host)), categories_(std::move(categories)), useRegistry_(useRegistry)
{
}

void TOPCServerList::Enumerate()
{
    entries_.clear();
    if (useRegistry_)
        ReadRegistry();
}

void TOPCServerList::ReadRegistry()
{
    for (const TOpcServerEntry& e : OpcDaBackend().ListServers(host_))
        AddServer(e.ProgID, e.ClassId, e.Vendor, e.Description);
}

void TOPCServerList::AddServer(const std::string& progId, const std::string& clsid, const std::string& vendor,
                               const std::string& description)
{
    // The list is ordered by ProgID, not CLSID, so a repeated CLSID is found by a linear scan.
    for (const auto& e : entries_)
        if (e->CLSID == clsid)
            return;
    // Binary search finds the insertion point that keeps case-insensitive order, e.g. "abc" goes
    // before "ABD"; an equal ProgID found there, even one differing only in case, is refused.
    auto at = std::lower_bound(entries_.begin(), entries_.end(), progId,
                               [](const auto& e, const std::string& id) { return compareNoCase(e->ProgID, id) < 0; });
    if (at != entries_.end() && compareNoCase((*at)->ProgID, progId) == 0)
        return;   // a ProgID is listed once
    auto info = std::make_unique<TOPCServerInfo>();
    info->ProgID = progId;
    info->CLSID = clsid;
    info->Vendor = vendor;
    info->Description = description;
    entries_.insert(at, std::move(info));
}

std::vector<std::string> TOPCServerList::ProgIDs() const
{
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_)
        out.push_back(e->ProgID);
    return out;
}

} // namespace vk
