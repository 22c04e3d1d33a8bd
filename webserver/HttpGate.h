#pragma once
// The HTTP server's front door. A browser's connection waits in one polling
// thread until its request head has arrived whole; only then does a worker
// take it, serve that one request and hand the connection back for the
// next. A client that trickles its request, or sends nothing, costs a
// descriptor, never a worker, and is dropped when its head is not complete
// within a few seconds; each peer address may keep only so many connections
// waiting, its oldest dropped first.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vkweb {

struct TGateLimits {
    // Time from a connection's arrival (or the end of its last request) to
    // the end of its next request head.
    std::chrono::milliseconds HeadTime{4000};
    // Time a worker gives one request to send its body and take its answer.
    std::chrono::milliseconds RequestTime{10000};
    size_t HeadMax = 16 * 1024;
    size_t WaitingPerPeer = 64;
    size_t WaitingMax = 512;
    size_t Workers = 32;
    size_t RequestsPerConnection = 100;
};

class TGatedServer final : public httplib::Server {
public:
    explicit TGatedServer(TGateLimits limits = {});
    ~TGatedServer() override;
    // After a bind: lets the kernel queue bursts of connections (the
    // library listens with a backlog of five).
    void WidenBacklog();
    // Closes every waiting connection and ends the workers once the ones
    // under way have answered. After httplib's stop().
    void Close();

private:
    struct Conn {
        int fd = -1;
        std::string peer;
        std::string bytes;
        std::chrono::steady_clock::time_point due;
        uint64_t order = 0;
        size_t served = 0;
    };

    // The accepting thread hands every new connection here.
    bool process_and_close_socket(socket_t sock) override;

    void admit(Conn c);
    void gateLoop();
    void workLoop();
    void serve(Conn c);
    void dropOldestOf(const std::string* peer);
    static void closeFd(int fd);

    const TGateLimits limits_;
    std::mutex m_;
    std::condition_variable work_;
    std::deque<Conn> inbox_;   // arrived or returned, not yet seen by the gate
    std::deque<Conn> ready_;   // heads complete, for the workers
    std::vector<Conn> waiting_;
    bool closing_ = false;
    uint64_t nextOrder_ = 0;
    int wake_[2] = {-1, -1};
    std::thread gate_;
    std::vector<std::thread> workers_;
};

} // namespace vkweb
