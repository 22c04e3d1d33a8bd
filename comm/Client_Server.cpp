/*
 * Moves values over TCP as fixed-size frames: an extended value, then a type byte at offset 10 and
 * a channel byte at offset 11. A server reads frames from each peer. Type 0 stores a value in its
 * channel table, and type 1 records a channel whose value should be sent again. A client thread
 * reads frames from one connection and stores the type 0 values in its own table. TServers and
 * TClients keep one server per port and one client per host and port.
 */
#include "comm/Client_Server.h"

#include "comm/NetSocket.h"
#include "platform/Filer.h"

#include <chrono>
#include <cstring>

namespace vk {

// ---- frame ----

void TTCPLinkFrame::Encode(uint8_t out[Size]) const
{
    // Zeroes the whole frame, so bytes not written below are sent as 0.
    std::memset(out, 0, Size);
    ExtendedToBytes(Value, out);
    out[10] = Type;
    out[11] = Channel;
}

TTCPLinkFrame TTCPLinkFrame::Decode(const uint8_t in[Size])
{
    TTCPLinkFrame f;
    f.Value = BytesToExtended(in);
    f.Type = in[10];
    f.Channel = in[11];
    return f;
}

// The mask maps any channel into 0 to 255: 257 becomes 1 and -1 becomes 255. The lock serialises
// the reader threads with the other callers.
double TChannelTable::Get(int channel) const
{
    std::lock_guard lock(m_);
    return values_[size_t(channel & 0xFF)];
}

void TChannelTable::Set(int channel, double v)
{
    std::lock_guard lock(m_);
    values_[size_t(channel & 0xFF)] = v;
}

// ---- server ----

TVKServer::TVKServer(uint16_t port, std::string bindAddress) : TPeerServer(port, std::move(bindAddress)) {}

TVKServer::~TVKServer()
{
    SetActive(false);
}

// Reads in slices of 200 until the server stops or a read fails. Only whole frames are applied; a
// partial frame stays at the front of the buffer and is completed by the next read.
void TVKServer::ServePeer(TNetConnection& conn)
{
    std::vector<uint8_t> buf;
    while (!Stopping()) {
        int n = conn.ReadSome(buf, 200);
        if (n < 0)
            break;
        size_t at = 0;
        // Two and a half frames of data yield two applied frames and keep the half.
        while (buf.size() - at >= TTCPLinkFrame::Size) {
            applyFrame(TTCPLinkFrame::Decode(buf.data() + at));
            at += TTCPLinkFrame::Size;
        }
        buf.erase(buf.begin(), buf.begin() + ptrdiff_t(at));
    }
    }

// Frames of any other type are ignored. A new resend request replaces one not yet taken.
void TVKServer::applyFrame(const TTCPLinkFrame& f)
{
    if (f.Type == 0) {
        table_.Set(f.Channel, double(f.Value));
    } else if (f.Type == 1) {
        std::lock_guard lock(pendingMutex_);
        pendingResend_ = f.Channel;
    }
}

int TVKServer::PendingResend() const
{
    std::lock_guard lock(pendingMutex_);
    return pendingResend_;
}

// Checks and clears under one lock, so a request that arrives in between is neither lost nor
// cleared by mistake.
bool TVKServer::TakeResend(int channel)
{
    std::lock_guard lock(pendingMutex_);
    if (pendingResend_ != channel)
        return false;
    pendingResend_ = -1;
    return true;
}

// Encodes once and sends the same bytes to each peer.
void TVKServer::WriteToPeers(const TTCPLinkFrame& f)
{
    uint8_t b[TTCPLinkFrame::Size];
    f.Encode(b);
    ForEachPeer([&](TNetConnection& c) { c.Send(b, sizeof b); });
}

// Matches on port alone, so a second call with another bind address returns the existing server.
TVKServer* TServers::GetServer(uint16_t port, const std::string& bindAddress)
{
    for (auto& s : list_)
        if (s->DefaultPort() == port)
            return s.get();
    list_.push_back(std::make_unique<TVKServer>(port, bindAddress));
    if (active_)
        list_.back()->SetActive(true);
    return list_.back().get();
}

// The flag is remembered so that servers created later by GetServer start in the same state.
void TServers::SetActive(bool active)
{
    active_ = active;
    for (auto& s : list_)
        s->SetActive(active);
}

void TServers::Clear()
{
    list_.clear();
}

// ---- client ----

void TClientHandleThread::Resume()
{
    // Starts the thread at most once, and never after Terminate.
    if (!thread_.joinable() && !terminated_)
        thread_ = std::thread([this] { Execute(); });
}

// Only sets the flag. The loop sees it between reads, and WaitFor joins the thread.
void TClientHandleThread::Terminate()
{
    terminated_ = true;
}

void TClientHandleThread::WaitFor()
{
    if (thread_.joinable())
        thread_.join();
}

void TClientHandleThread::Execute()
{
    std::vector<uint8_t> buf;
    while (!terminated_) {
        // Partial data from a dropped connection is discarded, and the thread polls every 20 ms
        // until the connection returns.
        if (!conn_->Connected()) {
            buf.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        // Short slices, so that an end request is seen well within the
        // connection's read time-out.
        int n = conn_->ReadSome(buf, 100);
        if (n < 0) {
            buf.clear();
            continue;
        }
        size_t at = 0;
        while (buf.size() - at >= TTCPLinkFrame::Size) {
            TTCPLinkFrame f = TTCPLinkFrame::Decode(buf.data() + at);
            if (f.Type == 0)
                table_.Set(f.Channel, double(f.Value));
            at += TTCPLinkFrame::Size;
        }
        buf.erase(buf.begin(), buf.begin() + ptrdiff_t(at));
    }
}

TVKClient::TVKClient() : Connection(std::make_unique<TNetConnection>()) {}

TVKClient::~TVKClient()
{
    // The thread reads through the connection: end it first.
    if (Thread) {
        Thread->Terminate();
        // Interrupting the connection lets a blocked read return, so the loop can see the flag.
        Connection->Interrupt();
        Thread.reset();
    }
}

TVKClient* TClients::GetClient(uint16_t port, const std::string& host)
{
    TVKClient* c = nullptr;
    for (auto& e : list_)
        if (e->Connection->Port == port && e->Connection->Host == host) {
            c = e.get();
            break;
        }
    if (!c) {
        list_.push_back(std::make_unique<TVKClient>());
        c = list_.back().get();
        c->Connection->Port = port;
        c->Connection->Host = host;
    }
    // The read time-out is set to 1000 on every call, for reused clients as well.
    c->Connection->ReadTimeout = 1000;
    if (!c->Thread)
        c->Thread = std::make_unique<TClientHandleThread>(c->Connection.get());
    return c;
}

// Waits for the current 100-slice read to return, since the connection is not interrupted here.
void TClients::StopThread(TVKClient* client)
{
    if (!client || !client->Thread)
        return;
    client->Thread->Terminate();
    client->Thread->WaitFor();
    client->Thread.reset();
}

void TClients::Clear()
{
    list_.clear();
}

} // namespace vk
