/*
 * Links the pins of the raw TCP interface to shared client or server connections. SimStart turns
 * the prefix, suffix and separator texts into bytes and picks the client entry (Mode 0) or the
 * server entry for the port. MachEsJetzt then runs ClientStep or ServerStep once per step. A
 * falling send clock sends prefix, data text and suffix. A falling receive clock raises Busy and
 * arms for one message, which TakePureMessage cuts from the buffered bytes. Busy falls when that
 * message reaches the receive data pin. ServePeer shares rx_ and received_ with the steps through
 * rxMutex_ and the atomic armed_.
 */
#include "comm/IO_TCP_Pure.h"

#include "comm/CommTexts.h"
#include "comm/NetLinks.h"
#include "comm/NetSocket.h"
#include "comm/TcpRows.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "platform/Codepage.h"
#include "platform/Filer.h"

#include <QComboBox>
#include <QLabel>
#include <QLoggingCategory>

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace vk {

Q_LOGGING_CATEGORY(lcPureTcp, "velmarok.driver.puretcp")

// ---- message framing ----

bool TakePureMessage(std::string& buf, const TPureReception& rx, std::string& message)
{
    // Fixed length: a FixedLength below 1 counts as 1. For example, with FixedLength 4 and buf
    // "ABCDEF", message is "ABCD" and buf is left with "EF".
    if (rx.Synchronisation == 1) {
        size_t n = size_t(rx.FixedLength < 1 ? 1 : rx.FixedLength);
        if (buf.size() < n)
            return false;
        message.assign(buf, 0, n);
        buf.erase(0, n);
        return true;
    }
    // An empty separator makes every single byte a message.
    if (rx.Separator.empty()) {
        if (buf.empty())
            return false;
        message.assign(buf, 0, 1);
        buf.erase(0, 1);
        return true;
    }
    size_t at = buf.find(rx.Separator);
    // With no separator in sight, a message is only forced out once buf reaches kPureMaxMessage,
    // and then exactly that many bytes go.
    if (at == std::string::npos) {
        if (buf.size() < kPureMaxMessage)
            return false;
        message.assign(buf, 0, kPureMaxMessage);
        buf.erase(0, kPureMaxMessage);
        return true;
    }
    // For example, with separator "\n" and buf "OK\r\nNEXT", message becomes "OK" and buf "NEXT".
    // The CR is only dropped when the separator is LF alone.
    message.assign(buf, 0, at);
    buf.erase(0, at + rx.Separator.size());
    if (rx.Separator == "\n" && !message.empty() && message.back() == '\r')
        message.pop_back();
    return true;
}

// Example: the text "AB" $0D 10 gives the bytes 'A', 'B', 0x0D, 0x0A. Tokens such as 256, -1, $G
// or 1x give nothing, because the value must be within 0 to 255 and strtol must use up the whole
// token.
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
            // A quote without its closing quote takes the rest of the text, and i then moves past
            // the end, which ends the loop.
            size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos)
                end = text.size();
            out.append(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        // A token ends only at a blank, so a quote glued to a number (13"x") joins it into one
        // token that is no number.
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        std::string tok(text.substr(i, end - i));
        i = end;
        char* stop = nullptr;
        long v;
        // tok is never empty here, since i points at a character that is neither blank nor quote.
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
    // Stops the server before its members are destroyed, so no ServePeer still uses rxMutex_ or
    // received_.
    SetActive(false);
}

void TPureServer::SetReception(const TPureReception& rx)
{
    std::lock_guard lock(rxMutex_);
    rx_ = rx;
}

void TPureServer::Arm()
{
    // Only sets the flag; ServePeer cuts the message when it next sees it set.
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
            // armed_ is checked again under the lock because the ServePeer of another peer may
            // have taken a message in between. This way one arming stores exactly one message.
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
        // The read waits at most 20 ms while armed and 50 ms otherwise, so the loop returns to
        // Stopping() and armed_ within that time. A negative count ends serving this peer.
        int n = conn.ReadSome(buf, armed_ ? 20 : 50, kPureMaxMessage - buf.size());
        if (n < 0)
            break;
    }
}

bool TPureServer::SendToPeers(const std::string& bytes)
{
    bool any = false;
    // any is true as soon as one peer's Send succeeded; every peer is still tried.
    ForEachPeer([&](TNetConnection& c) { any |= c.Send(bytes.data(), bytes.size()); });
    return any;
}

TPureServer* TPureServers::GetServer(uint16_t port, const std::string& bindAddress)
{
    // Servers are matched on the port alone, so a later bindAddress for a port already in the list
    // has no effect.
    for (auto& s : list_)
        if (s->DefaultPort() == port)
            return s.get();
    list_.push_back(std::make_unique<TPureServer>(port, bindAddress));
    // A server added while the list is active starts at once, like those started by
    // SetActive(true).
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
    // A full Input counts as success without reading, so a slow taker does not look like a lost
    // connection.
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
    // The steps use the pins by index: out 0 data, 1 send clock, 2 receive clock; in 0 data, 1
    // connected, 2 busy.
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

TPureReception TPureTCP::Reception() const
{
    TPureReception rx;
    rx.Synchronisation = Synchronisation;
    rx.Separator = separator_;
    // The clamp turns, for example, 0 into 1 and 5000 into 1000.
    rx.FixedLength = std::clamp(FixedLength, 1, 1000);
    return rx;
}

bool TPureTCP::ConnectClient(int timeoutMs)
{
    client_ = NetLinks().PureClients.GetClient(TcpPort, Host);
    TNetConnection& c = *client_->Connection;
    // Input, Reception and the read time-out are only reset when no connect is under way. An
    // interface that finds the shared entry up or connecting therefore keeps the settings of the
    // one that started it.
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

// With period 30: second 0 gives true and records 0, further steps in second 0 give false, second
// 1 resets the record to -1, and second 30 gives true again.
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
    // For example, SeparatorText "13 10" becomes CR LF.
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
    // Mode 0 starts a client connect with 20000 ms allowed; any other mode uses the shared server
    // for TcpPort with Host as the listen address.
    if (Mode == 0) {
        qCInfo(lcPureTcp) << Name.c_str() << "connecting to" << Host.c_str() << TcpPort;
        ConnectClient(20000);
    } else {
        server_ = NetLinks().PureServers.GetServer(TcpPort, Host);
        server_->SetReception(Reception());
        if (std::string e = server_->ListenError(); !e.empty())
            qCWarning(lcPureTcp) << Name.c_str() << e.c_str();
    }
    TIOInterface::SimStart();
}

void TPureTCP::SimStop()
{
    // Only a client that is up is closed, and only in a run.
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

// The first call with last false and the pin high only records the rise and gives false.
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
    // Connecting() is called in each step, so a connect begun by ConnectClient can go on in later
    // steps.
    if (client_)
        client_->Connection->Connecting();
    if (client_ && client_->Connected()) {
        if (PinFallingEdge(*out, 1, out->LastSendClock)) {
            std::string m = MessageOf(*this, prefix_, suffix_);
            client_->Connection->Send(m.data(), m.size());
        }
        // Busy (in pin 2) stays 1 from this edge until a complete message has been put on the data
        // pin.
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
        qCInfo(lcPureTcp) << Name.c_str() << "no connection to" << Host.c_str() << TcpPort << ", trying again";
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
    // While not armed, the data pin follows the server's last message in each step. This runs
    // before the edge check below, so an arming made in this step is not cleared at once.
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
    // lastSample_ is in NetNowMs units and starts at 0, so the first step of an interface samples.
    if (now - lastSample_ >= 1) {
        lastSample_ = now;
        if (PinFallingEdge(*out, 1, out->LastSendClock))
            server_->SendToPeers(MessageOf(*this, prefix_, suffix_));
    }
}

// ---- settings ----

namespace {

const TSettingsTable& PureTcpTable()
{
    // Built once on first use. The choice index of Synchronisation is 0 for separator and 1 for
    // fixed length, as TPureReception uses it.
    static const TSettingsTable table{
        {
            {.Kind = TSettingKind::Caption, .Id = "TCP", .Label = "TCP"},
            TcpStatusRow(),
            TcpTypeRow(Field(&TPureTCP::Mode)),
            TcpHostRow("Host", Field(&TPureTCP::Host), "ADDRESS", "0"),
            TcpPortRow(Field(&TPureTCP::TcpPort)),
            {.Kind = TSettingKind::Caption, .Id = "RX", .Label = "RX"},
            {.Kind = TSettingKind::Choice,
             .Id = "Synchronisation",
             .Label = "Synchronisation",
             .Access = Field(&TPureTCP::Synchronisation),
             .Width = 120,
             .Choices = {TDriverText::Word(CommTranslate, "Trennzeichen"),
                         TDriverText::Word(CommTranslate, "Fest", " (n Bytes)")}},
            {.Kind = TSettingKind::Text,
             .Id = "Separator",
             .Label = TDriverText::Word(CommTranslate, "Trennzeichen"),
             .Access = Field(&TPureTCP::SeparatorText),
             .Width = 120},
            {.Kind = TSettingKind::Integer,
             .Id = "FixedLength",
             .Label = TDriverText::Word(CommTranslate, "Fest", " (n Bytes)"),
             .Access = Field(&TPureTCP::FixedLength),
             .Min = 1,
             .Max = 1000,
             .Width = 60,
             .MaxLength = 4},
            {.Kind = TSettingKind::Caption, .Id = "TX", .Label = "TX"},
            {.Kind = TSettingKind::Text,
             .Id = "Prefix",
             .Label = TDriverText::Word(CommTranslate, "Rahmen", " <"),
             .Access = Field(&TPureTCP::PrefixText),
             .Width = 120},
            {.Kind = TSettingKind::Text,
             .Id = "Suffix",
             .Label = TDriverText::Word(CommTranslate, "Rahmen", " >"),
             .Access = Field(&TPureTCP::SuffixText),
             .Width = 120},
            {.Kind = TSettingKind::Caption, .Id = "Options", .Label = TDriverText::Word(CommTranslate, "Optionen")},
            {.Kind = TSettingKind::Integer,
             .Id = "ReadTimeout",
             .Access = Field(&TPureTCP::ReadTimeout),
             .Min = 0,
             .Max = 20000,
             .Default = 1000,
             .OnPage = false},
        },
        {{"Type"}, {"Host"}, {"Port"}, {"Synchronisation"}, {"FixedLength"}, {"Separator"}, {"Prefix"},
         {"Suffix"}, {"ReadTimeout"}}};
    return table;
}

} // namespace

const TSettingsTable& TPureTCP::Settings() const { return PureTcpTable(); }

TSettingRow TPureTCP::StoredRow(const char* id)
{
    // The id must name a row of this table, since the result of Find is used without a check.
    TSettingRow r = *PureTcpTable().Find(id);
    r.OnPage = false;
    return r;
}

void TPureTCP::getKonfigData()
{
    TIOInterface::getKonfigData();
    PinPortDialog()->PinEdit->SetPortlisteOf(Ports);
    auto* d = qobject_cast<THwPropDialog*>(ConfigDialog);
    if (!d)
        return;
    auto* type = qobject_cast<QComboBox*>(SettingsEditor("Type"));
    auto* sync = qobject_cast<QComboBox*>(SettingsEditor("Synchronisation"));
    QWidget* sep = SettingsEditor("Separator");
    QWidget* fixed = SettingsEditor("FixedLength");
    // Type index 1 sets Mode to server. The separator editor is enabled only for synchronisation 0
    // and the fixed length editor only for 1.
    auto update = [this, type, sync, sep, fixed] {
        if (type)
            Mode = uint8_t(type->currentIndex() == 1);
        if (sync && sep && fixed) {
            sep->setEnabled(sync->currentIndex() == 0);
            fixed->setEnabled(sync->currentIndex() == 1);
        }
        UpdateDialog();
    };
    if (type)
        QObject::connect(type, &QComboBox::currentIndexChanged, d, update);
    if (sync)
        QObject::connect(sync, &QComboBox::currentIndexChanged, d, update);
    // Called once directly, so the editors start in the state of the current choices.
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
    CopyAddressToPorts();
}

} // namespace vk
