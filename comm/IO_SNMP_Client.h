#pragma once
// The base of the interfaces that talk to network devices over SNMP version 1.
// One request is outstanding at a time and the socket is only polled inside
// the step, so the step never waits on the network: the next request goes out
// after the request delay, or at once when the device class asks for it, and
// a reply that does not come within 10000 ms counts as none.
//
// Only an answer from the host and port asked, with the request's id, no
// error status and the request's OIDs in order counts as a reply. A datagram
// of that peer with another id (a late or repeated reply to an earlier
// request) is dropped and the wait goes on; one with the request's id that
// does not fit ends the exchange as a missing reply. The socket is emptied
// before each request. A host name is looked up off the user-interface
// thread.
#include "comm/SnmpMessage.h"
#include "hardware/framework/Io_ports.h"

#include <memory>
#include <string>
#include <vector>

namespace vk {

class TUdpClient;

class TSNMPC : public TIOInterface {
public:
    TSNMPC();
    ~TSNMPC() override;
    static constexpr const char* kClassName = "TSNMPC";
    std::string ClassName() const override { return kClassName; }
    std::string Praefix() override { return "SNMPC"; }
    std::string BiboName() override { return "SNMP Client"; }
    std::string Beschriftung() override { return "SNMP"; }

    static constexpr uint32_t kReplyTimeoutMs = 10000;

    std::string Host = "127.0.0.1";
    int32_t SnmpPort = 161;
    int32_t RequestDelay = 10; // units of 100 ms
    std::string ReadCommunity = "public";
    std::string WriteCommunity = "private";
    std::vector<std::string> ReadOIDs;  // in read-pin order
    std::vector<std::string> WriteOIDs; // in write-pin order

    void MachEsJetzt() override;
    void SimStart() override;
    void SimStop() override;
    void getKonfigData() override;
    const TSettingsTable& Settings() const override;

    // A request is outstanding.
    bool Awaiting() const { return awaiting_; }
    // The request of the current or the last exchange, as sent.
    const snmp::TMessage& LastRequest() const { return request_; }

protected:
    // Fills the cleared request (read community, no bindings).
    virtual void BuildRequest(snmp::TMessage& request) {}
    // A reply that matches the request, with error status 0.
    virtual void HandleReply(const snmp::TMessage& reply) {}
    // No reply within the time-out, or one that does not fit the request.
    virtual void OnNoReply() {}
    // True sends a request before the delay is over; asked only between
    // exchanges while the delay has not passed.
    virtual bool RequestNow() { return false; }

private:
    void StartExchange(uint32_t now);
    // Sends the request when the host's address is known; starts its lookup
    // otherwise. False when the lookup failed or the send did.
    bool TrySend();
    void EndExchange(const snmp::TMessage* reply);
    bool Fits(const snmp::TMessage& reply) const;
    // Drops every datagram waiting on the socket.
    void DrainSocket();
    // Datagrams looked at in one step, and dropped before one request: a
    // flooding peer cannot hold the step.
    static constexpr int kReadsPerStep = 16;
    static constexpr int kDrainLimit = 64;
    int32_t lastRequestId_ = -1;

    std::unique_ptr<TUdpClient> client_;
    std::vector<char> buffer_; // one datagram, sized once
    snmp::TMessage request_;
    bool awaiting_ = false;
    bool sent_ = false;
    uint32_t stamp_ = 0;
};

} // namespace vk
