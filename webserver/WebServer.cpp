/*
 * Connects a browser to a program over a local line protocol. TLinkServer lives on the Qt thread:
 * it accepts one program connection on localhost, runs a challenge-and-proof handshake with the
 * shared secret, then works through a job queue, sending each job's lines and collecting the
 * program's answer. THttpFront serves HTTP on TGatedServer worker threads; its handlers call Page
 * and Action, which queue a job onto the Qt thread and block on its future. When no program is
 * connected for idleExitSeconds, the idle timer quits the application.
 */
#include "webserver/WebServer.h"

#include "webserver/HttpGate.h"

#include "platform/WebLinkProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vkweb {

using namespace vk;

TLinkServer::TLinkServer(std::string secret, std::string root, int idleExitSeconds)
    : secret_(std::move(secret)), root_(std::move(root)), idleExit_(idleExitSeconds)
{
    // Root always ends in "/", so "/srv/app" becomes "/srv/app/" and Root() + "TempFiles" names a
    // folder inside it.
    if (!root_.empty() && root_.back() != '/')
        root_ += '/';
    listener_ = new QTcpServer(this);
    connect(listener_, &QTcpServer::newConnection, this, &TLinkServer::onNewConnection);
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    // The idle timer quits the whole application, not just the server.
    connect(idle_, &QTimer::timeout, qApp, &QCoreApplication::quit);
    answerTimer_ = new QTimer(this);
    answerTimer_->setSingleShot(true);
    connect(answerTimer_, &QTimer::timeout, this, [this] { drop("no answer in time"); });
    // Started at once, so a server that no program ever reaches also quits after idleExitSeconds.
    armIdle();
}

TLinkServer::~TLinkServer()
{
    // Each pending promise gets an empty reply, so HTTP threads blocked on a future wake up
    // instead of waiting out their timeout.
    for (auto& j : jobs_)
        j->reply.set_value({});
    if (current_)
        current_->reply.set_value({});
}

bool TLinkServer::Listen(quint16 port)
{
    // Only localhost is served: programs on other machines cannot connect.
    return listener_->listen(QHostAddress::LocalHost, port);
}

quint16 TLinkServer::Port() const
{
    return listener_->serverPort();
}

bool TLinkServer::ProgramReady() const
{
    return ready_;
}

void TLinkServer::armIdle()
{
    // An idleExitSeconds of 0 or less turns quitting on idle off.
    if (idleExit_ > 0)
        idle_->start(idleExit_ * 1000);
}

void TLinkServer::onNewConnection()
{
    while (QTcpSocket* s = listener_->nextPendingConnection()) {
        // Later connections are aborted while a program is attached, even one that has not
        // finished its handshake.
        if (program_) {
            // One program at a time.
            s->abort();
            s->deleteLater();
            continue;
        }
        program_ = s;
        state_ = State::AwaitHello;
        inbuf_.clear();
        lines_.clear();
        connect(s, &QTcpSocket::readyRead, this, &TLinkServer::onReadyRead);
        connect(s, &QTcpSocket::disconnected, this, &TLinkServer::onGone);
        // A peer that does not finish the handshake soon is dropped.
        answerTimer_->start(AnswerTimeoutMs);
    }
}

void TLinkServer::writeLine(const std::string& line)
{
    if (!program_)
        return;
    // Every line ends in CRLF; a line holding a break itself would split into two commands, which
    // submit guards against.
    program_->write(line.data(), qint64(line.size()));
    program_->write("\r\n", 2);
}

void TLinkServer::drop(const char* why)
{
    if (!program_)
        return;
    qWarning("web server: program connection dropped: %s", why);
    QTcpSocket* s = program_;
    // program_ is cleared and the socket's signals cut before the abort, so its disconnected
    // signal cannot run onGone a second time.
    program_ = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
    onGone();
}

void TLinkServer::onGone()
{
    if (program_) {
        program_->disconnect(this);
        program_->deleteLater();
        program_ = nullptr;
    }
    state_ = State::None;
    // Clearing ready_ makes submit refuse new jobs until the next program has named itself.
    ready_ = false;
    answerTimer_->stop();
    failJob();
    // Requests waiting for a program get nothing.
    while (!jobs_.empty()) {
        jobs_.front()->reply.set_value({});
        jobs_.pop_front();
    }
    // Each loss of the program restarts the idle countdown.
    armIdle();
}

void TLinkServer::failJob()
{
    if (current_) {
        current_->reply.set_value({});
        current_.reset();
    }
}

void TLinkServer::onReadyRead()
{
    if (!program_)
        return;
    inbuf_ += program_->readAll().toStdString();
    weblink::TakeLines(inbuf_, lines_);

    // Only handshake lines are handled here; once Ready, the rest stay in lines_ for runJobs.
    while (program_ && !lines_.empty() && state_ != State::Ready) {
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        if (line.empty())
            continue;
        if (state_ == State::AwaitHello) {
            // The challenge must carry at least 16 characters after "Hello="; a shorter one drops
            // the connection.
            if (line.rfind("Hello=", 0) != 0 || line.size() < 6 + 16)
                return drop("no challenge");
            // Proves the secret over the program's challenge, then sends a fresh nonce the program
            // must prove in return.
            writeLine("Proof=" + weblink::Proof(secret_, weblink::kServerRole, line.substr(6)));
            nonce_ = weblink::Nonce();
            writeLine("Hello=" + nonce_);
            state_ = State::AwaitProof;
        } else if (state_ == State::AwaitProof) {
            if (line.rfind("Proof=", 0) != 0 ||
                !weblink::SameProof(line.substr(6), weblink::Proof(secret_, weblink::kProgramRole, nonce_)))
                return drop("wrong proof of the secret");
            state_ = State::Ready;
            answerTimer_->stop();
            idle_->stop();
            // The program names itself first.
            auto job = std::make_shared<Job>(Job{Kind::Name, {"Name?", root_}, {}});
            jobs_.push_front(job);
        }
    }
    runJobs();
}

void TLinkServer::runJobs()
{
    // Only one job is in flight: current_ must finish before the next is taken from jobs_.
    while (program_ && state_ == State::Ready) {
        if (!current_) {
            if (jobs_.empty())
                return;
            current_ = jobs_.front();
            jobs_.pop_front();
            for (const auto& l : current_->send)
                writeLine(l);
            expected_ = -1;
            got_.clear();
            nameStep_ = 0;
            // Action expects no answer: it succeeds as soon as its lines are written, and the next
            // job starts in the same loop.
            if (current_->kind == Kind::Action) {
                current_->reply.set_value({true, {}});
                current_.reset();
                continue;
            }
            // The answer timer drops the whole connection if this job gets no answer within
            // AnswerTimeoutMs.
            answerTimer_->start(AnswerTimeoutMs);
        }
        if (lines_.empty())
            return;
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        // The first line is skipped; the second triggers the reply. With nextClient_ 1, the
        // program receives "1", clientNo_ becomes 1 and nextClient_ 2.
        if (current_->kind == Kind::Name) {
            // The caption, then the number the program had.
            if (++nameStep_ < 2)
                continue;
            writeLine(std::to_string(nextClient_));
            clientNo_ = nextClient_++;
            ready_ = true;
            answerTimer_->stop();
            current_->reply.set_value({true, {}});
            current_.reset();
            continue;
        }
        // A page answer is a count line, then that many lines: "2", "a", "b" gives two lines. A
        // count of 0 finishes at once with none, and blank lines are skipped only before the
        // count.
        if (expected_ < 0) {
            if (line.empty())
                continue;
            int n = -1;
            const auto r = std::from_chars(line.data(), line.data() + line.size(), n);
            // The whole line must be a non-negative number: "3x" or "-1" drops the connection.
            if (r.ec != std::errc() || r.ptr != line.data() + line.size() || n < 0)
                return drop("page line count is not a number");
            expected_ = n;
        } else {
            got_.push_back(std::move(line));
        }
        if (int(got_.size()) == expected_) {
            writeLine(weblink::kAck);
            answerTimer_->stop();
            current_->reply.set_value({true, std::move(got_)});
            got_ = {};
            current_.reset();
        }
    }
}

// Runs on HTTP threads. The line check happens here, but queueing and writing happen on the Qt
// thread through the queued invokeMethod, which refuses while no named program is attached.
std::future<TPageReply> TLinkServer::submit(Kind kind, std::vector<std::string> send)
{
    auto job = std::make_shared<Job>(Job{kind, std::move(send), {}});
    std::future<TPageReply> f = job->reply.get_future();
    // What a browser sent goes out as lines: a line break in it would be
    // taken for the next command.
    for (const std::string& line : job->send)
        if (!weblink::FitsOneLine(line)) {
            job->reply.set_value({});
            return f;
        }
    QMetaObject::invokeMethod(this, [this, job] {
        if (!program_ || !ready_) {
            job->reply.set_value({});
            return;
        }
        jobs_.push_back(job);
        runJobs();
    }, Qt::QueuedConnection);
    return f;
}

TPageReply TLinkServer::Page(int panel, const std::string& webName)
{
    auto f = submit(Kind::Page, {"FPL=" + std::to_string(panel), webName});
    // Waits 2 s longer than the answer timer, which gives the link room to fail the job itself
    // first; after that it gives up with an empty reply.
    if (f.wait_for(std::chrono::milliseconds(AnswerTimeoutMs + 2000)) != std::future_status::ready)
        return {};
    return f.get();
}

bool TLinkServer::Action(const std::string& encodedData, int code)
{
    auto f = submit(Kind::Action, {"Action!", encodedData, std::to_string(code)});
    if (f.wait_for(std::chrono::milliseconds(AnswerTimeoutMs + 2000)) != std::future_status::ready)
        return false;
    return f.get().Ok;
}

void TLinkServer::SayShutDown()
{
    // Blocks the calling thread up to one second so the command leaves before the caller goes on.
    if (program_ && state_ == State::Ready) {
        writeLine("ShutDown!");
        program_->flush();
        program_->waitForBytesWritten(1000);
    }
}

// ---------------------------------------------------------------------------
// HTTP

namespace {

int IntParam(const httplib::Request& req, const char* name, int fallback)
{
    if (!req.has_param(name))
        return fallback;
    const std::string v = req.get_param_value(name);
    int n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole value must parse: "3x" or an empty value gives fallback.
    return r.ec == std::errc() && r.ptr == v.data() + v.size() ? n : fallback;
}

std::string Escape(const std::string& t)
{
    return QString::fromStdString(t).toHtmlEscaped().toStdString();
}

// The panel a submitted form belongs to: field names are
// "Client<c>.FPL<p>.<web name>".
int SubmittedPanel(const std::string& data)
{
    // "Client1.FPL3.Temp=5" gives 3; from_chars stops at the dot that follows. Without ".FPL" or
    // digits after it the panel is 0.
    const size_t at = data.find(".FPL");
    if (at == std::string::npos)
        return 0;
    int n = 0;
    const char* b = data.data() + at + 4;
    const auto r = std::from_chars(b, data.data() + data.size(), n);
    return r.ec == std::errc() ? n : 0;
}

} // namespace

struct THttpFront::Impl {
    TLinkServer& link;
    TGatedServer http;
    // Page and action pairs reach the program one at a time.
    std::mutex order;
    explicit Impl(TLinkServer& l) : link(l) {}

    void page(httplib::Response& res, int panel, const std::string& webName)
    {
        // Blocks this HTTP worker until the program answers or the wait times out.
        const TPageReply r = link.Page(panel, webName);
        if (!r.Ok) {
            res.status = 503;
            res.set_content("<html><body>The program does not answer.</body></html>", "text/html; charset=utf-8");
            return;
        }
        std::string html = "<html>\n";
        for (const auto& l : r.Lines)
            html += l + "\n";
        html += "</html>\n";
        res.set_header("Cache-Control", "no-cache");
        res.set_content(html, "text/html; charset=utf-8");
    }

    static void refuse(httplib::Response& res, int status)
    {
        res.status = status;
        res.set_content("<html><body>The request was refused.</body></html>", "text/html; charset=utf-8");
    }

    void routes()
    {
        http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/Front?ClientNo=" + std::to_string(link.ClientNo()) + "&FPLNo=0");
        });
        http.Get("/Front", [this](const httplib::Request& req, httplib::Response& res) {
            // The order lock keeps this page request from falling between another handler's action
            // and the page that follows it.
            std::lock_guard lock(order);
            page(res, IntParam(req, "FPLNo", 0), {});
        });
        http.Get("/Details", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(order);
            const std::string control = req.get_param_value("Control");
            if (!weblink::FitsOneLine(control))
                return refuse(res, 400);
            const int action = IntParam(req, "Action", 1);
            // Percent-encodes the control name but keeps '.' and ':', so the program gets one
            // encoded field.
            const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(control), ".:");
            // An empty Control only shows the page; no action is sent.
            if (!control.empty())
                link.Action(encoded.toStdString(), action);
            page(res, IntParam(req, "FPLNo", 0), control);
        });
        // The form data as the browser encoded it: the program decodes. A
        // form encodes line breaks; raw ones (a text/plain post from any page)
        // are refused.
        auto submit = [this](const std::string& data, httplib::Response& res) {
            if (!weblink::FitsOneLine(data)) {
                // 413 when the data reached one link line's length, 400 for a line break in
                // shorter data.
                refuse(res, data.size() >= size_t(weblink::kMaxLine) ? 413 : 400);
                return;
            }
            std::lock_guard lock(order);
            link.Action(data, 12);
            res.set_redirect("/Front?ClientNo=" + std::to_string(link.ClientNo()) +
                             "&FPLNo=" + std::to_string(SubmittedPanel(data)));
        };
        http.Get("/Submit", [submit](const httplib::Request& req, httplib::Response& res) {
            const size_t q = req.target.find('?');
            // The raw query after '?', still percent-encoded, as the program decodes it itself.
            submit(q == std::string::npos ? std::string() : req.target.substr(q + 1), res);
        });
        http.Post("/Submit", [submit](const httplib::Request&, httplib::Response& res,
                                      const httplib::ContentReader& read) {
            // Read no further than one line of the link can carry.
            std::string data;
            // Keeps at most kMaxLine bytes and returns false once that many arrived, which makes
            // httplib stop reading, so whole is false for an oversize body.
            const bool whole = read([&](const char* bytes, size_t n) {
                data.append(bytes, std::min(n, size_t(weblink::kMaxLine) - data.size()));
                return data.size() < size_t(weblink::kMaxLine);
            });
            if (!whole)
                return refuse(res, res.status == 413 || data.size() >= size_t(weblink::kMaxLine) ? 413 : 400);
            submit(data, res);
        });
        http.Get(R"(/TempFiles/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            // Only files directly in the folder; snapshots are written ".JPG"
            // or ".jpg" and linked either way.
            if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == ".." ||
                name == ".") {
                res.status = 404;
                return;
            }
            const QDir dir(QString::fromStdString(link.Root() + "TempFiles"));
            const QString wanted = QString::fromStdString(name);
            QString found;
            // An exact name is tried first; else the first case-insensitive match in the listing
            // is used.
            if (dir.exists(wanted)) {
                found = wanted;
            } else {
                for (const QString& f : dir.entryList(QDir::Files))
                    if (f.compare(wanted, Qt::CaseInsensitive) == 0) {
                        found = f;
                        break;
                    }
            }
            QFile file(dir.filePath(found));
            if (found.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                res.status = 404;
                res.set_content("<html><body>" + Escape(name) + " not found</body></html>", "text/html; charset=utf-8");
                return;
            }
            const QByteArray bytes = file.readAll();
            const QString lower = found.toLower();
            // The type follows the lowercase extension; unknown extensions are served as
            // application/octet-stream.
            const char* type = lower.endsWith(".jpg") || lower.endsWith(".jpeg") ? "image/jpeg"
                               : lower.endsWith(".htm") || lower.endsWith(".html") ? "text/html"
                               : lower.endsWith(".png") ? "image/png"
                                                       : "application/octet-stream";
            res.set_header("Cache-Control", "no-cache");
            res.set_content(bytes.toStdString(), type);
        });
    }
};

THttpFront::THttpFront(TLinkServer& link) : d_(std::make_unique<Impl>(link))
{
    d_->routes();
    httplib::Server& http = d_->http;
    // Slow and idle clients wait in the gate (HttpGate.h), not in a worker.
    http.set_payload_max_length(4u << 20);
}

THttpFront::~THttpFront() = default;

int THttpFront::Bind(int port)
{
    // Port 0 binds any free port and returns the one chosen; a given port returns itself, or -1
    // when binding fails.
    const int bound = port == 0 ? d_->http.bind_to_any_port("127.0.0.1")
                                : d_->http.bind_to_port("127.0.0.1", port) ? port : -1;
    // Only a bound socket can have its backlog widened.
    if (bound > 0)
        d_->http.WidenBacklog();
    return bound;
}

void THttpFront::Run()
{
    // Runs the accepting loop in the calling thread until Stop.
    d_->http.listen_after_bind();
}

void THttpFront::Stop()
{
    // httplib's stop comes first, so no new sockets reach the gate while Close drains it.
    d_->http.stop();
    d_->http.Close();
}

} // namespace vkweb
