/*
 * Runs a TCP listener with one accept thread and one thread for each accepted peer; each Peer
 * record in peers_ owns its connection and thread. SetActive(true) binds the port and starts
 * acceptLoop. The loop returns from Accept after a timeout of 100, so it can check stopping_ and
 * reap finished peers. SetActive(false) joins the accept thread before taking the peer list, then
 * interrupts and joins every peer thread outside the lock.
 */
#include "comm/PeerServer.h"

#include "comm/CommTexts.h"
#include "comm/NetSocket.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/Io_ports.h"

#include <system_error>
#include <unistd.h>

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
    // Asking for the state already in effect succeeds without doing anything, so a second start
    // neither rebinds the port nor clears the error.
    if (active == Active())
        return true;
    if (active) {
        auto l = std::make_unique<TNetListener>();
        if (!l->Listen(bindAddress_, port_, &lastError_)) {
            // Told once: a server lives for one run, and a second try in
            // the same run fails the same way.
            bool first = listenError_.empty();
            listenError_ = ListenFailureText(bindAddress_, port_, lastError_);
            if (first)
                HwWarning("TCP", listenError_);
            return false;
        }
        listenError_.clear();
        listener_ = std::move(l);
        stopping_ = false;
        acceptThread_ = std::thread([this] { acceptLoop(); });
        return true;
    }
    // The accept thread is joined before the list is swapped out, so no new peer can be added
    // after the swap.
    stopping_ = true;
    if (acceptThread_.joinable())
        acceptThread_.join();
    listener_.reset();
    std::vector<std::unique_ptr<Peer>> old;
    {
        std::lock_guard lock(peersMutex_);
        // The peers are joined outside the lock, because a ServePeer that calls ForEachPeer needs
        // peersMutex_ and would block forever against a join made under it.
        old.swap(peers_);
    }
    // Every connection is interrupted before any is joined, so waiting for one peer does not delay
    // stopping the rest.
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
        // Reaping runs on every pass, timeouts included, so finished peers are joined even when
        // nobody connects.
        reapLocked();
        if (fd < 0)
            continue;
        // The count is taken right after reaping, so mostly peers that are still running count
        // against the limit. No connection object owns the descriptor yet, so it is closed
        // directly.
        if (peers_.size() >= kMaxPeersPerServer) {
            ::close(fd);
            continue;
        }
        auto p = std::make_unique<Peer>();
        p->conn = std::make_unique<TNetConnection>(fd);
        // The raw pointer stays valid for the thread because peers_ owns the Peer until its thread
        // is joined, either by reapLocked or by SetActive(false).
        Peer* raw = p.get();
        peers_.push_back(std::move(p));
        try {
            raw->thread = std::thread([this, raw] {
                ServePeer(*raw->conn);
                // done is set only after ServePeer returns, so reapLocked joins only a thread that
                // is ending.
                raw->done = true;
            });
        } catch (const std::system_error&) {
            // No thread to serve it: the peer is closed like one over the limit.
            peers_.pop_back();
        }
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
    // Peers that are done or disconnected are not counted here. PeerCount, in contrast, counts
    // every record not yet reaped.
    for (auto& p : peers_)
        if (!p->done && p->conn->Connected())
            return true;
    return false;
}

size_t TPeerServer::PeerCount() const
{
    std::lock_guard lock(peersMutex_);
    return peers_.size();
}

void TPeerServer::ForEachPeer(const std::function<void(TNetConnection&)>& f)
{
    std::lock_guard lock(peersMutex_);
    for (auto& p : peers_)
        if (!p->done && p->conn->Connected())
            f(*p->conn);
}

} // namespace vk
