#include "comm/PeerServer.h"

#include "comm/NetSocket.h"

namespace vk {

struct TPeerServer::Peer {
    std::unique_ptr<TNetConnection> conn;
    std::thread thread;
    std::atomic<bool> done{false};
};

TPeerServer::TPeerServer(uint16_t port, std::string bindAddress)
    : port_(port), bindAddress_(std::move(bindAddress))
{
}

TPeerServer::~TPeerServer()
{
    SetActive(false);
}

bool TPeerServer::SetActive(bool active)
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

void TPeerServer::acceptLoop()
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
        raw->thread = std::thread([this, raw] {
            ServePeer(*raw->conn);
            raw->done = true;
        });
    }
}

// Peers that have gone are joined and dropped; called with the lock held.
void TPeerServer::reapLocked()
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

bool TPeerServer::HasPeers() const
{
    std::lock_guard lock(peersMutex_);
    for (auto& p : peers_)
        if (!p->done && p->conn->Connected())
            return true;
    return false;
}

void TPeerServer::ForEachPeer(const std::function<void(TNetConnection&)>& f)
{
    std::lock_guard lock(peersMutex_);
    for (auto& p : peers_)
        if (!p->done && p->conn->Connected())
            f(*p->conn);
}

} // namespace vk
