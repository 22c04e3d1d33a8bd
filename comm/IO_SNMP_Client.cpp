/*
 * Polls one SNMP agent over UDP. When no exchange runs, a step starts one once RequestDelay × 100
 * ms have passed since stamp_, or when RequestNow() asks for it. StartExchange builds the request
 * with a new id, and TrySend sends it once the host is resolved. Later steps read datagrams
 * without blocking and keep only a reply to this request id whose bindings fit. That reply goes to
 * HandleReply; a failure or kReplyTimeoutMs of silence leads to OnNoReply. awaiting_ and sent_
 * mark the two phases, and stamp_ times both the delay and the wait.
 */
#include "comm/IO_SNMP_Client.h"

#include "comm/UdpClient.h"
#include "hardware/framework/DriverSettings.h"
#include "platform/Clock.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <algorithm>

namespace vk {

Q_LOGGING_CATEGORY(lcSnmp, "velmarok.driver.snmp")

namespace {

uint32_t Ticks() { return GetClock().TickCountMs(); }

// Large enough for any UDP payload, so no datagram is cut short.
constexpr size_t kMaxDatagram = 65536;

} // namespace

TSNMPC::TSNMPC() : client_(std::make_unique<TUdpClient>()), buffer_(kMaxDatagram)
{
    Name = "SNMP Client";
    BuildPinList();
    OutputPinCount = 0;
    BaseAddress = 0;
    CopyAddressToPorts();
}

TSNMPC::~TSNMPC() = default;

const TSettingsTable& TSNMPC::Settings() const
{
    static const TSettingsTable table = TIOInterface::Settings().With(
        {{.Kind = TSettingKind::Caption, .Id = "HostCaption", .Label = "Host"},
         {.Kind = TSettingKind::Text, .Id = "Host", .Label = "IP", .Access = Field(&TSNMPC::Host), .Width = 120},
         {.Kind = TSettingKind::Integer, .Id = "Port", .Label = "SNMP Port", .Access = Field(&TSNMPC::SnmpPort),
          .Min = 0, .Max = 65535, .Default = 161, .Editor = TSettingEditor::Spin, .Width = 120},
         {.Kind = TSettingKind::Integer, .Id = "RequestDelay", .Label = "Request Delay [x 100ms]",
          .Access = Field(&TSNMPC::RequestDelay), .Min = 0, .Max = 65535, .Default = 10,
          .Editor = TSettingEditor::Spin, .Width = 120},
         {.Kind = TSettingKind::Caption, .Id = "SnmpCaption", .Label = "SNMP"},
         {.Kind = TSettingKind::Text, .Id = "ReadCommunity", .Label = "Read Community",
          .Access = Field(&TSNMPC::ReadCommunity), .Width = 120},
         {.Kind = TSettingKind::Text, .Id = "WriteCommunity", .Label = "Write Community",
          .Access = Field(&TSNMPC::WriteCommunity), .Width = 120}},
        {{"Host"}, {"Port"}, {"RequestDelay"}, {"ReadCommunity"}, {"WriteCommunity"}});
    return table;
}

void TSNMPC::getKonfigData()
{
    TIOInterface::getKonfigData();
    // The communities are the device's passwords.
    for (const char* id : {"ReadCommunity", "WriteCommunity"})
        if (auto* e = qobject_cast<QLineEdit*>(SettingsEditor(id)))
            e->setEchoMode(QLineEdit::Password);
}

void TSNMPC::SimStart()
{
    if (Running)
        return;
    awaiting_ = false;
    // Backdating the stamp by the delay makes the first step send at once: with RequestDelay 10,
    // the stamp is now minus 1000 ms.
    stamp_ = Ticks() - uint32_t(RequestDelay) * 100u;
    // A failed open is only logged, and the run still starts.
    if (!client_->Open())
        qCWarning(lcSnmp) << "no UDP socket";
    TIOInterface::SimStart();
}

void TSNMPC::SimStop()
{
    TIOInterface::SimStop();
    client_->Close();
}

void TSNMPC::MachEsJetzt()
{
    if (!Running)
        return;
    const uint32_t delay = uint32_t(RequestDelay) * 100u;
    if (!awaiting_) {
        const uint32_t now = Ticks();
        // If the clock went back, the stamp is reset, so the unsigned difference cannot jump to
        // nearly 2^32.
        if (now < stamp_)
            stamp_ = now;
        if (now - stamp_ >= delay || RequestNow())
            StartExchange(now);
        return;
    }
    if (!sent_) {
        // While the host name is being looked up, each step tries to send again. Once no lookup
        // runs and the send fails, the exchange ends without a reply.
        if (!TrySend() && !client_->Looking()) {
            EndExchange(nullptr);
            return;
        }
    }
    // A reply to an earlier request (late, or sent twice) is no answer to
    // this one: it is dropped and the wait goes on until the time-out.
    for (int k = 0; sent_ && k < kReadsPerStep; ++k) {
        const int n = client_->ReceiveFromPeer(buffer_.data(), buffer_.size(), 0);
        if (n <= 0)
            break;
        const std::string datagram(buffer_.data(), std::min(size_t(n), buffer_.size()));
        snmp::TMessage reply;
        if (!snmp::Decode(datagram, reply) || reply.PduType != snmp::kGetResponse ||
            reply.RequestId != request_.RequestId) {
            qCDebug(lcSnmp) << "dropped a datagram that answers no outstanding request from"
                            << QString::fromStdString(Host);
            continue;
        }
        if (Fits(reply)) {
            // stamp_ still holds the start of this exchange, so the next request comes
            // RequestDelay after that start, not after the reply.
            EndExchange(&reply);
        } else {
            qCDebug(lcSnmp) << "a reply that does not fit the request from" << QString::fromStdString(Host);
            EndExchange(nullptr);
        }
        return;
    }
    uint32_t now = Ticks();
    if (now < stamp_)
        stamp_ = now;
    // The wait counts from StartExchange, so a slow name lookup uses up part of it.
    if (now - stamp_ < kReplyTimeoutMs)
        return;
    // Backdated by the delay, so the next step starts a new exchange at once.
    stamp_ = now - delay;
    qCDebug(lcSnmp) << "no reply from" << QString::fromStdString(Host);
    EndExchange(nullptr);
}

void TSNMPC::DrainSocket()
{
    // Discards at most kDrainLimit datagrams; it receives from any sender, unlike ReceiveFromPeer.
    for (int k = 0; k < kDrainLimit; ++k)
        if (client_->ReceiveAny(buffer_.data(), buffer_.size(), 0) <= 0)
            return;
}

void TSNMPC::StartExchange(uint32_t now)
{
    request_ = {};
    request_.Community = ReadCommunity;
    BuildRequest(request_);
    // Two requests in one millisecond must not share an id: a reply to the
    // first would pass for one to the second.
    int32_t id = int32_t(now % 65536);
    if (id == lastRequestId_)
        id = (id + 1) % 65536;
    request_.RequestId = lastRequestId_ = id;
    awaiting_ = true;
    sent_ = false;
    stamp_ = Ticks();
    if (!TrySend() && !client_->Looking())
        EndExchange(nullptr);
}

bool TSNMPC::TrySend()
{
    // A name is looked up off this thread; the exchange waits for it on the
    // program clock like for a reply.
    client_->Host = Host;
    client_->Port = uint16_t(SnmpPort);
    uint32_t addr = 0;
    if (client_->Resolve(addr) != TUdpClient::TAddress::Known)
        return false;
    const std::string bytes = snmp::Encode(request_);
    // Whatever came after the last exchange ended belongs to no request.
    DrainSocket();
    if (bytes.empty() || !client_->Send(bytes.data(), bytes.size()))
        return false;
    sent_ = true;
    return true;
}

bool TSNMPC::Fits(const snmp::TMessage& reply) const
{
    // Besides type and id, the error status must be 0, and the reply must list the requested OIDs
    // in the same order.
    if (reply.PduType != snmp::kGetResponse || reply.RequestId != request_.RequestId || reply.ErrorStatus != 0 ||
        reply.Bindings.size() != request_.Bindings.size())
        return false;
    for (size_t i = 0; i < reply.Bindings.size(); ++i)
        if (reply.Bindings[i].Oid != request_.Bindings[i].Oid)
            return false;
    return true;
}

void TSNMPC::EndExchange(const snmp::TMessage* reply)
{
    // The flags are cleared before the handlers run, so the next step is free to start a new
    // exchange.
    awaiting_ = false;
    sent_ = false;
    if (reply)
        HandleReply(*reply);
    else
        OnNoReply();
}

} // namespace vk
