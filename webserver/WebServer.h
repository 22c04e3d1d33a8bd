#pragma once
// The local web-server program's core: the line connection to the program
// (one at a time, after it proved the shared secret) and the requests that
// browsers make of it, run one after the other on the event loop.
#include <QObject>

#include <atomic>
#include <deque>
#include <memory>
#include <functional>
#include <future>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace vkweb {

struct TPageReply {
    bool Ok = false;
    std::vector<std::string> Lines;
};

class TLinkServer : public QObject {
public:
    TLinkServer(std::string secret, std::string root, int idleExitSeconds);
    ~TLinkServer() override;
    bool Listen(quint16 port);
    quint16 Port() const;
    // Whether a program has proved the secret and named itself.
    bool ProgramReady() const;

    // From any thread; wait for the program's answer.
    TPageReply Page(int panel, const std::string& webName);
    bool Action(const std::string& encodedData, int code);
    int ClientNo() const { return clientNo_; }
    const std::string& Root() const { return root_; }
    // Before the program ends: tells the program to stop its link.
    void SayShutDown();

    int AnswerTimeoutMs = 10000;

private:
    enum class Kind { Name, Page, Action };
    struct Job {
        Kind kind;
        std::vector<std::string> send;
        std::promise<TPageReply> reply;
    };
    std::future<TPageReply> submit(Kind kind, std::vector<std::string> send);
    void onNewConnection();
    void onReadyRead();
    void onGone();
    void drop(const char* why);
    void runJobs();
    void failJob();
    void writeLine(const std::string& line);
    void armIdle();

    std::string secret_, root_;
    int idleExit_;
    QTcpServer* listener_ = nullptr;
    QTcpSocket* program_ = nullptr;
    QTimer* idle_ = nullptr;
    QTimer* answerTimer_ = nullptr;
    enum class State { None, AwaitHello, AwaitProof, Ready } state_ = State::None;
    std::string nonce_;
    std::string inbuf_;
    std::deque<std::string> lines_;
    std::deque<std::shared_ptr<Job>> jobs_;
    std::shared_ptr<Job> current_;
    int expected_ = -1;
    std::vector<std::string> got_;
    int nameStep_ = 0;
    std::atomic<int> clientNo_{0};
    std::atomic<bool> ready_{false};
    int nextClient_ = 1;
};

// Serves the browsers over HTTP on 127.0.0.1; blocks until Stop.
class THttpFront {
public:
    explicit THttpFront(TLinkServer& link);
    ~THttpFront();
    // Binds; port 0 takes a free port. Returns the port, or -1.
    int Bind(int port);
    void Run();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vkweb
