#pragma once
// SNMP peers on 127.0.0.1 for the SNMP client tests: Debian's agent with a
// configuration of its own, and a bare UDP socket the test answers by hand
// (or never).
#include "comm/SnmpMessage.h"
#include "comm/UdpClient.h"
#include "support/TempDir.h"

#include <QProcess>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vk::test {

class TSnmpAgent {
public:
    ~TSnmpAgent();
    // Starts /usr/sbin/snmpd with communities "rd" (read) and "wr" (write)
    // and the given "override" lines, and waits until it answers. False with
    // the reason in Error().
    bool Start(const std::vector<std::string>& overrides);
    uint16_t Port() const { return port_; }
    const std::string& Error() const { return error_; }

private:
    TempDir dir_;
    std::unique_ptr<QProcess> proc_;
    uint16_t port_ = 0;
    std::string error_;
};

// A socket that takes requests and answers only when the test says so.
class TSnmpScriptedPeer {
public:
    TSnmpScriptedPeer();
    uint16_t Port() const { return port_; }
    // The next request, waiting up to timeoutMs; false when none came.
    bool Take(snmp::TMessage& request, int timeoutMs = 2000);
    // Sends bytes back to the sender of the last request taken.
    void Answer(const std::string& bytes);
    // The matching response, values as given in request order.
    static snmp::TMessage ResponseTo(const snmp::TMessage& request, const std::vector<std::string>& values);

private:
    TUdpClient socket_;
    uint16_t port_ = 0;
    uint16_t senderPort_ = 0;
};

} // namespace vk::test
