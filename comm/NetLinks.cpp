/*
 * Tracks the most recently constructed TNetLinks as the current owner and starts, stops and
 * empties its server and client lists around each run.
 */
#include "comm/NetLinks.h"

namespace vk {

namespace {
TNetLinks* current = nullptr;
}

TNetLinks::TNetLinks()
{
    current = this;
}

TNetLinks::~TNetLinks()
{
    // Only the current owner clears the pointer, so destroying an older instance leaves a newer
    // one reachable.
    if (current == this)
        current = nullptr;
    // Clients first: their reader threads read through their connections.
    Clients.Clear();
    PureClients.Clear();
}

void TNetLinks::RunStarted()
{
    Servers.SetActive(true);
    PureServers.SetActive(true);
}

void TNetLinks::RunStopped()
{
    Servers.SetActive(false);
    PureServers.SetActive(false);
    Servers.Clear();
    Clients.Clear();
    PureServers.Clear();
    PureClients.Clear();
}

TNetLinks& NetLinks()
{
    if (current)
        return *current;
    static TNetLinks fallback;
    current = &fallback;
    return fallback;
}

} // namespace vk
