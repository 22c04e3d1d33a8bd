#pragma once
// The connection lists of the TCP link and of raw TCP, owned by the main
// window for the whole program. The interfaces reach the current owner
// through NetLinks().
#include "comm/Client_Server.h"
#include "comm/IO_TCP_Pure.h"

namespace vk {

class TNetLinks {
public:
    TNetLinks();
    ~TNetLinks();
    TNetLinks(const TNetLinks&) = delete;
    TNetLinks& operator=(const TNetLinks&) = delete;

    TServers Servers;
    TClients Clients;
    TPureServers PureServers;
    TPureClients PureClients;

    // After every component's start: the servers begin to listen.
    void RunStarted();
    // After every component's stop: servers stop and every list is emptied,
    // so that each run begins with fresh connections.
    void RunStopped();
};

// The owner made last (and still alive); a program-wide fallback otherwise.
TNetLinks& NetLinks();

} // namespace vk
