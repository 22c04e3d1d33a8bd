/*
 * Starts a local snmpd under a temporary configuration and waits until it replies, and provides a
 * bare UDP peer that decodes incoming SNMP requests and replies only when the test tells it to.
 * TSnmpAgent::Start writes the configuration, probes a free UDP port and launches the agent with
 * the temp directory as its persistent and config path. It then polls with a GetRequest until any
 * reply arrives, trying up to three fresh ports. The destructor ends the agent, killing it if it
 * lingers. On TSnmpScriptedPeer, Take must come before Answer, because Answer replies to the port
 * that Take recorded.
 */
#include "SnmpPeers.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <fstream>
#include <thread>

namespace vk::test {

namespace {

// Opens an ephemeral UDP socket only to learn a port number; the probe is released on return, so
// the port is only likely to be free, and Start retries on a new port if snmpd never answers.
uint16_t FreeUdpPort()
{
    TUdpClient probe;
    probe.Open();
    return probe.LocalPort();
}

} // namespace

// proc_ is null if Start never launched a process or discarded it; otherwise the agent gets three
// seconds to exit before it is killed, then three more to be reaped.
TSnmpAgent::~TSnmpAgent()
{
    if (proc_) {
        proc_->terminate();
        if (!proc_->waitForFinished(3000))
            proc_->kill();
        proc_->waitForFinished(3000);
    }
}

bool TSnmpAgent::Start(const std::vector<std::string>& overrides)
{
    const std::string agent = "/usr/sbin/snmpd";
    // Fails early with a setup hint rather than a bare start failure from QProcess.
    if (!std::ifstream(agent)) {
        error_ = agent + " is missing (scripts/setup.sh installs snmpd)";
        return false;
    }
    {
        // The inner scope closes the stream, so the file is complete before snmpd reads it.
        std::ofstream conf(dir_.file("snmpd.conf"));
        conf << "rocommunity rd 127.0.0.1\nrwcommunity wr 127.0.0.1\n";
        for (const std::string& line : overrides)
            conf << "override " << line << "\n";
    }
    // A start failure returns at once; only an agent that never answers leads to another attempt
    // on a newly probed port.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = FreeUdpPort();
        proc_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Keeps snmpd's persistent files and config search inside the temp directory.
        env.insert("SNMP_PERSISTENT_DIR", QString::fromStdString(dir_.path()));
        env.insert("SNMPCONFPATH", QString::fromStdString(dir_.path()));
        proc_->setProcessEnvironment(env);
        proc_->setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps it in the foreground, -Lo logs to stdout (merged with stderr for the error
        // text), -C skips the default config files, -c names ours, -m "" loads no MIBs, and the
        // last argument is the listening address.
        proc_->start(QString::fromStdString(agent),
                     {"-f", "-Lo", "-C", "-c", QString::fromStdString(dir_.file("snmpd.conf")), "-m", "",
                      QString("udp:127.0.0.1:%1").arg(port_)});
        if (!proc_->waitForStarted(5000)) {
            error_ = "snmpd does not start";
            return false;
        }
        // Ready when it answers a request for sysUpTime.
        TUdpClient probe;
        probe.Host = "127.0.0.1";
        probe.Port = port_;
        // A GetRequest in community rd for sysUpTime.0 with a null value.
        snmp::TMessage get{"rd", snmp::kGetRequest, 7, 0, 0, {{"1.3.6.1.2.1.1.3.0", "", snmp::kNull}}};
        const std::string bytes = snmp::Encode(get);
        // Up to 50 sends with a 100 ms receive wait each, about five seconds, ending early if
        // snmpd exits; any reply at all counts as ready.
        for (int i = 0; i < 50 && proc_->state() == QProcess::Running; ++i) {
            probe.Send(bytes.data(), bytes.size());
            char buf[1500];
            if (probe.ReceiveFromPeer(buf, sizeof buf, 100) > 0)
                return true;
        }
        // The agent's own output becomes the reason; only the last attempt's reason is kept.
        error_ = "snmpd does not answer: " + proc_->readAll().toStdString();
        proc_->kill();
        proc_->waitForFinished(3000);
        proc_.reset();
    }
    return false;
}

// Binds an ephemeral port that tests give to the client under test; the host is fixed here, the
// port only when answering.
TSnmpScriptedPeer::TSnmpScriptedPeer()
{
    socket_.Open();
    port_ = socket_.LocalPort();
    socket_.Host = "127.0.0.1";
}

bool TSnmpScriptedPeer::Take(snmp::TMessage& request, int timeoutMs)
{
    // Large enough for any UDP datagram, then trimmed to the received length.
    std::string buf(65536, '\0');
    // Records the sender's port for Answer; n <= 0 means nothing arrived in time.
    const int n = socket_.ReceiveAny(buf.data(), buf.size(), timeoutMs, nullptr, &senderPort_);
    if (n <= 0)
        return false;
    buf.resize(size_t(n));
    // Also false when the datagram does not decode as SNMP; senderPort_ is updated either way.
    return snmp::Decode(buf, request);
}

void TSnmpScriptedPeer::Answer(const std::string& bytes)
{
    socket_.Port = senderPort_;
    socket_.Send(bytes.data(), bytes.size());
}

snmp::TMessage TSnmpScriptedPeer::ResponseTo(const snmp::TMessage& request, const std::vector<std::string>& values)
{
    // The copy keeps the request's community and id; each binding becomes an INTEGER holding
    // values[i], or "0" when there are fewer values than bindings, and extra values are ignored.
    // Two bindings with {"5"} give "5" and "0".
    snmp::TMessage r = request;
    r.PduType = snmp::kGetResponse;
    for (size_t i = 0; i < r.Bindings.size(); ++i) {
        r.Bindings[i].Type = snmp::kInteger;
        r.Bindings[i].Value = i < values.size() ? values[i] : "0";
    }
    return r;
}

} // namespace vk::test
