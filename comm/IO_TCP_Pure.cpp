#include "comm/IO_TCP_Pure.h"

#include "comm/CommTexts.h"
#include "comm/NetLinks.h"
#include "comm/NetSocket.h"
#include "hardware/core/HwPropDialog.h"
#include "hardware/core/PinEdit.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include <QComboBox>
#include <QLabel>

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace vk {

// ---- message framing ----

bool TakePureMessage(std::string& buf, const TPureReception& rx, std::string& message)
{
    if (rx.Synchronisation == 1) {
        size_t n = size_t(rx.FixedLength < 1 ? 1 : rx.FixedLength);
        if (buf.size() < n)
            return false;
        message.assign(buf, 0, n);
        buf.erase(0, n);
        return true;
    }
    if (rx.Separator.empty()) {
        if (buf.empty())
            return false;
        message.assign(buf, 0, 1);
        buf.erase(0, 1);
        return true;
    }
    size_t at = buf.find(rx.Separator);
    if (at == std::string::npos) {
        if (buf.size() < kPureMaxMessage)
            return false;
        message.assign(buf, 0, kPureMaxMessage);
        buf.erase(0, kPureMaxMessage);
        return true;
    }
    message.assign(buf, 0, at);
    buf.erase(0, at + rx.Separator.size());
    if (rx.Separator == "\n" && !message.empty() && message.back() == '\r')
        message.pop_back();
    return true;
}

std::string BytesOfSequenceText(std::string_view text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos)
                end = text.size();
            out.append(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        std::string tok(text.substr(i, end - i));
        i = end;
        char* stop = nullptr;
        long v;
        if (tok[0] == '$') {
            if (tok.size() < 2)
                continue;
            v = std::strtol(tok.c_str() + 1, &stop, 16);
        } else {
            v = std::strtol(tok.c_str(), &stop, 10);
        }
        if (stop && *stop == '\0' && v >= 0 && v <= 255)
            out.push_back(char(uint8_t(v)));
    }
    return out;
}

std::string BuildPureMessage(const std::string& prefix, const std::string& data,
                             const std::string& suffix)
{
    std::string m;
    m.reserve(prefix.size() + data.size() + suffix.size());
    m += prefix;
    m += data;
    m += suffix;
    return m;
}

// ---- server ----

TPureServer::TPureServer(uint16_t port, std::string bindAddress) : TPeerServer(port, std::move(bindAddress)) {}

TPureServer::~TPureServer()
{
    SetActive(false);
}

void TPureServer::SetReception(const TPureReception& rx)
{
    std::lock_guard lock(rxMutex_);
    rx_ = rx;
}

void TPureServer::Arm()
{
    armed_ = true;
}

std::string TPureServer::ReceivedText() const
{
    std::lock_guard lock(rxMutex_);
    return received_;
}

void TPureServer::ServePeer(TNetConnection& conn)
{
    // Bytes are taken from the socket ahead of an arming only up to the
    // message limit; a message is cut from them only while armed, so what
    // follows a message waits for the next arming.
    std::string buf;
    while (!Stopping()) {
        if (armed_) {
            std::lock_guard lock(rxMutex_);
            std::string msg;
            if (armed_ && TakePureMessage(buf, rx_, msg)) {
                received_ = std::move(msg);
                armed_ = false;
                continue;
            }
        }
        if (buf.size() >= kPureMaxMessage) {
            // Full: take nothing more, but still send and notice a peer
            // that has gone.
            if (!conn.WaitWithoutReading(10))
                break;
            continue;
        }
        int n = conn.ReadSome(buf, armed_ ? 20 : 50, kPureMaxMessage - buf.size());
        if (n < 0)
            break;
    }
}

bool TPureServer::SendToPeers(const std::string& bytes)
{
    bool any = false;
    ForEachPeer([&](TNetConnection& c) { any |= c.Send(bytes.data(), bytes.size()); });
    return any;
}

TPureServer* TPureServers::GetServer(uint16_t port, const std::string& bindAddress)
{
    for (auto& s : list_)
        if (s->DefaultPort() == port)
            return s.get();
    list_.push_back(std::make_unique<TPureServer>(port, bindAddress));
    if (active_)
        list_.back()->SetActive(true);
    return list_.back().get();
}

void TPureServers::SetActive(bool active)
{
    active_ = active;
    for (auto& s : list_)
        s->SetActive(active);
}

void TPureServers::Clear()
{
    list_.clear();
}

// ---- client ----

TPureClient::TPureClient() : Connection(std::make_unique<TNetConnection>())
{
    Connection->ReadTimeout = 1000;
}

TPureClient::~TPureClient() = default;

bool TPureClient::Connected() const
{
    return Connection->Connected();
}

bool TPureClient::Fill(int timeoutMs)
{
    if (!Connection->Connected())
        return false;
    if (Input.size() >= kPureMaxMessage)
        return true;
    return Connection->ReadSome(Input, timeoutMs, kPureMaxMessage - Input.size()) >= 0;
}

bool TPureClient::TakeMessage(std::string& message)
{
    return TakePureMessage(Input, Reception, message);
}

TPureClient* TPureClients::GetClient(uint16_t port, const std::string& host)
{
    for (auto& e : list_)
        if (e->Connection->Port == port && e->Connection->Host == host)
            return e.get();
    list_.push_back(std::make_unique<TPureClient>());
    TPureClient* c = list_.back().get();
    c->Connection->Port = port;
    c->Connection->Host = host;
    return c;
}

void TPureClients::Clear()
{
    list_.clear();
}

// ---- interface ----

TPureTCPOutPort::TPureTCPOutPort()
{
    Name = "Transmit";
    AddPin("Transmit Data", "$TX", 0, 5, false);
    AddPin("Send clock", "|SND", 0, 5, false);
    AddPin("Receive clock", "|REC", 0, 5, false);
    SetInputPort(false);
}

TPureTCPInPort::TPureTCPInPort()
{
    Name = "Receive";
    AddPin("Receive Data", "$RX", 0, 5, false);
    AddPin("Connected", "CN", 0, 5, false);
    AddPin("Busy", "BSY", 0, 5, false);
    SetInputPort(true);
}

TPureTCP::TPureTCP()
{
    Name = "$TCP";
    BaseAddress = 3389;
    HelpContext = 35990;
    Ports.push_back(std::make_unique<TPureTCPOutPort>());
    Ports.push_back(std::make_unique<TPureTCPInPort>());
    CopyAddressToPorts();
    BuildPinList();
}

bool TPureTCP::AnyWaiting() const
{
    if (Waiting)
        return true;
    for (auto& p : Ports)
        if (p->Waiting)
            return true;
    return false;
}

TPureReception TPureTCP::Reception() const
{
    TPureReception rx;
    rx.Synchronisation = Synchronisation;
    rx.Separator = separator_;
    rx.FixedLength = std::clamp(FixedLength, 1, 1000);
    return rx;
}

bool TPureTCP::ConnectClient(int timeoutMs)
{
    client_ = NetLinks().PureClients.GetClient(TcpPort, Host);
    TNetConnection& c = *client_->Connection;
    if (!c.Connected() && !c.Connecting()) {
        c.ReadTimeout = ReadTimeout;
        client_->Input.clear();
        client_->Reception = Reception();
        c.BeginConnect(timeoutMs);
        // A peer on this machine has answered already.
        c.Connecting();
    }
    return client_->Connected();
}

bool TPureTCP::ReconnectDue(int period)
{
    // One try per due second: a peer that refuses at once must not be asked
    // again in every step of that second.
    int sec = CommSecondOfMinute();
    if (sec % period != 0 || sec == lastReconnectSecond_) {
        if (sec % period != 0)
            lastReconnectSecond_ = -1;
        return false;
    }
    lastReconnectSecond_ = sec;
    return true;
}

void TPureTCP::SimStart()
{
    prefix_ = BytesOfSequenceText(PrefixText);
    suffix_ = BytesOfSequenceText(SuffixText);
    separator_ = BytesOfSequenceText(SeparatorText);
    // The separator ends at its first zero byte.
    if (size_t z = separator_.find('\0'); z != std::string::npos)
        separator_.resize(z);
    server_ = nullptr;
    client_ = nullptr;
    clientArmed_ = false;
    lastReconnectSecond_ = -1;
    if (Mode == 0) {
        ConnectClient(20000);
    } else {
        server_ = NetLinks().PureServers.GetServer(TcpPort, Host);
        server_->SetReception(Reception());
    }
    TIOInterface::SimStart();
}

void TPureTCP::SimStop()
{
    if (Running && Mode == 0 && client_ && client_->Connected())
        client_->Connection->Disconnect();
    TIOInterface::SimStop();
}

void TPureTCP::MachEsJetzt()
{
    if (!Running || AnyWaiting())
        return;
    if (Mode == 0)
        ClientStep();
    else
        ServerStep();
}

namespace {
// The message of the data pin's text, in the Windows code page peers expect.
std::string MessageOf(TPureTCP& t, const std::string& prefix, const std::string& suffix)
{
    return BuildPureMessage(prefix, Utf8ToCp1252(t.OutPort()->Pins[0]->Text), suffix);
}

} // namespace

bool PinFallingEdge(TIOPort& port, int i, bool& last)
{
    bool now = port.Pins[size_t(i)]->IsHigh();
    if (now == last)
        return false;
    last = now;
    return !now;
}

void TPureTCP::ClientStep()
{
    TPureTCPOutPort* out = OutPort();
    TPureTCPInPort* in = InPort();
    if (client_)
        client_->Connection->Connecting();
    if (client_ && client_->Connected()) {
        if (PinFallingEdge(*out, 1, out->LastSendClock)) {
            std::string m = MessageOf(*this, prefix_, suffix_);
            client_->Connection->Send(m.data(), m.size());
        }
        if (PinFallingEdge(*out, 2, out->LastReceiveClock)) {
            in->Pins[2]->SetValue(1);
            clientArmed_ = true;
        }
        // Taking what has arrived (without waiting) also notices a peer
        // that has closed. A reception ends with the first complete message.
        client_->Fill(0);
        if (clientArmed_) {
            std::string m;
            if (client_->TakeMessage(m)) {
                in->Pins[0]->Text = Cp1252ToUtf8(m);
                in->Pins[2]->SetValue(0);
                clientArmed_ = false;
            }
        }
    } else if (!(client_ && client_->Connection->Connecting()) && ReconnectDue(30)) {
        ConnectClient(10000);
    }
    in->Pins[1]->SetBool(client_ && client_->Connected());
}

void TPureTCP::ServerStep()
{
    if (!server_)
        return;
    TPureTCPOutPort* out = OutPort();
    TPureTCPInPort* in = InPort();
    if (!server_->Armed()) {
        in->Pins[0]->Text = Cp1252ToUtf8(server_->ReceivedText());
        in->Pins[2]->SetValue(0);
    }
    in->Pins[1]->SetBool(server_->HasPeers());
    if (PinFallingEdge(*out, 2, out->LastReceiveClock)) {
        in->Pins[2]->SetValue(1);
        server_->Arm();
    }
    // The send clock is sampled at most once a millisecond, per interface.
    int64_t now = NetNowMs();
    if (now - lastSample_ >= 1) {
        lastSample_ = now;
        if (PinFallingEdge(*out, 1, out->LastSendClock))
            server_->SendToPeers(MessageOf(*this, prefix_, suffix_));
    }
}

// ---- settings ----

void TPureTCP::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (!d)
        return;
    typeIndex_ = Mode;
    syncIndex_ = Synchronisation;
    portText_ = std::to_string(TcpPort);
    fixedText_ = std::to_string(FixedLength);
    d->AddCaption("TCP");
    if (std::string status = StatusText(); !status.empty())
        d->AddCaption(status);
    QComboBox* type = nullptr;
    if (!IsRunning && !IsRunOnly)
        type = qobject_cast<QComboBox*>(
            d->AddCombo(CommTranslate("Typ"), typeIndex_, 120, {"Client", "Server"}));
    d->AddEdit("Host", Host, 120, 0);
    d->AddEdit("Port [TCP]", portText_, 60, 6);
    d->AddCaption("RX");
    auto* sync = qobject_cast<QComboBox*>(d->AddCombo(
        "Synchronisation", syncIndex_, 120,
        {CommTranslate("Trennzeichen"), CommTranslate("Fest") + " (n Bytes)"}));
    QWidget* sep = d->AddEdit(CommTranslate("Trennzeichen"), SeparatorText, 120, 0);
    QWidget* fixed = d->AddEdit(CommTranslate("Fest") + " (n Bytes)", fixedText_, 60, 4);
    d->AddCaption("TX");
    d->AddEdit(CommTranslate("Rahmen") + " <", PrefixText, 120, 0);
    d->AddEdit(CommTranslate("Rahmen") + " >", SuffixText, 120, 0);
    d->AddCaption(CommTranslate("Optionen"));
    auto update = [this, type, sync, sep, fixed] {
        if (type)
            Mode = uint8_t(type->currentIndex() == 1);
        if (sync) {
            sep->setEnabled(sync->currentIndex() == 0);
            fixed->setEnabled(sync->currentIndex() == 1);
        }
        UpdateDialog();
    };
    if (type)
        QObject::connect(type, &QComboBox::currentIndexChanged, d, update);
    if (sync)
        QObject::connect(sync, &QComboBox::currentIndexChanged, d, update);
    update();
}

std::string TPureTCP::StatusText() const
{
    // The server goes with the run.
    return Running && server_ ? server_->ListenError() : std::string();
}

void TPureTCP::UpdateDialog()
{
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
}

void TPureTCP::ApplyConfig()
{
    TIOInterface::ApplyConfig();
    if (!IsRunning && !IsRunOnly)
        Mode = uint8_t(typeIndex_ == 1);
    long long v;
    // A port text that is no number keeps the port as it was.
    if (ParseInt(portText_, v))
        TcpPort = uint16_t(v & 0xFFFF);
    Synchronisation = uint8_t(syncIndex_ == 1);
    if (ParseInt(fixedText_, v))
        FixedLength = int32_t(std::clamp<long long>(v, 1, 1000));
    CopyAddressToPorts();
}

void TPureTCP::writeToStream(TStream& s, TWriter& w)
{
    TIOInterface::writeToStream(s, w);
    w.WriteInteger(Mode);
    w.WriteString(Host);
    w.WriteInteger(TcpPort);
    w.WriteInteger(Synchronisation);
    w.WriteInteger(FixedLength);
    w.WriteString(SeparatorText);
    w.WriteString(PrefixText);
    w.WriteString(SuffixText);
    w.WriteInteger(ReadTimeout);
}

void TPureTCP::readFromStream(TStream& s, TReader& r)
{
    TIOInterface::readFromStream(s, r);
    Mode = uint8_t(r.ReadInteger() == 1);
    Host = r.ReadString();
    TcpPort = uint16_t(r.ReadInteger() & 0xFFFF);
    Synchronisation = uint8_t(r.ReadInteger() == 1);
    FixedLength = std::clamp(r.ReadInteger(), 1, 1000);
    SeparatorText = r.ReadString();
    PrefixText = r.ReadString();
    SuffixText = r.ReadString();
    ReadTimeout = std::clamp(r.ReadInteger(), 0, 20000);
}

void TPureTCP::SaveSettings(TIniFile& ini, const std::string& section)
{
    ini.WriteString(section, "Name", Name);
    ini.WriteString(section, "ADDRESS", Host);
}

void TPureTCP::LoadSettings(TIniFile& ini, const std::string& section)
{
    Host = ini.ReadString(section, "ADDRESS", "0");
}

} // namespace vk
