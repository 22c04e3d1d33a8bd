#include "comm/IO_TCP_Pure.h"

#include "comm/NetSocket.h"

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

struct TPureServer::Peer {
    std::unique_ptr<TNetConnection> conn;
    std::thread thread;
    std::atomic<bool> done{false};
};

TPureServer::TPureServer(uint16_t port, std::string bindAddress)
    : port_(port), bindAddress_(std::move(bindAddress))
{
}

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

bool TPureServer::SetActive(bool active)
{
    if (active == Active())
        return true;
    if (active) {
        auto l = std::make_unique<TNetListener>();
        if (!l->Listen(bindAddress_, port_, &lastError_))
            return false;
        listener_ = std::move(l);
        stopping_ = false;
        acceptThread_ = std::thread([this] { acceptLoop(); });
        return true;
    }
    stopping_ = true;
    if (acceptThread_.joinable())
        acceptThread_.join();
    listener_.reset();
    std::vector<std::unique_ptr<Peer>> old;
    {
        std::lock_guard lock(peersMutex_);
        old.swap(peers_);
    }
    for (auto& p : old)
        p->conn->Interrupt();
    for (auto& p : old)
        if (p->thread.joinable())
            p->thread.join();
    return true;
}

void TPureServer::acceptLoop()
{
    while (!stopping_) {
        int fd = listener_->Accept(100);
        std::lock_guard lock(peersMutex_);
        reapLocked();
        if (fd < 0)
            continue;
        auto p = std::make_unique<Peer>();
        p->conn = std::make_unique<TNetConnection>(fd);
        Peer* raw = p.get();
        peers_.push_back(std::move(p));
        raw->thread = std::thread([this, raw] { peerLoop(raw); });
    }
}

void TPureServer::reapLocked()
{
    for (auto it = peers_.begin(); it != peers_.end();) {
        if ((*it)->done) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            it = peers_.erase(it);
        } else {
            ++it;
        }
    }
}

void TPureServer::peerLoop(Peer* p)
{
    // Bytes are taken from the socket ahead of an arming only up to the
    // message limit; a message is cut from them only while armed, so what
    // follows a message waits for the next arming.
    std::string buf;
    while (!stopping_) {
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
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        int n = p->conn->ReadSome(buf, armed_ ? 20 : 50, kPureMaxMessage - buf.size());
        if (n < 0)
            break;
    }
    p->done = true;
}

bool TPureServer::HasPeers() const
{
    std::lock_guard lock(peersMutex_);
    for (auto& p : peers_)
        if (!p->done && p->conn->Connected())
            return true;
    return false;
}

bool TPureServer::SendToPeers(const std::string& bytes)
{
    bool any = false;
    std::lock_guard lock(peersMutex_);
    for (auto& p : peers_)
        if (!p->done && p->conn->Connected())
            any |= p->conn->Write(bytes.data(), bytes.size(), 100);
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

} // namespace vk
