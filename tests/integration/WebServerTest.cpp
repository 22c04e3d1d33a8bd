// The web-server program as a process: browsers' requests become pages,
// actions and form submissions of the panel window's link; and end to end,
// a panel published by the program and worked in a headless browser.
#include "EndToEndParts.h"

#include "app/WebLink.h"
#include "panel/base/ElementRegistry.h"
#include "panel/base/PanelGlobals.h"
#include "platform/WebLinkProtocol.h"
#include "support/NetPeers.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>

namespace vk {
namespace {

// Path of the built server program: the WebServerTest tests start it directly, and WebEndToEnd
// copies it into the project folder.
const std::string kServerFile = std::string(VK_BINARY_DIR) + "/bin/VKWebServer";

// An element with the base's page (title, snapshot and its link) that keeps
// what browsers sent it.
class TWebTarget : public TFP_Element {
    VK_ELEMENT(TWebTarget)
public:
    // Records the code first and then calls the base, so the element still gives the base's
    // answer; the Details check below relies on that answer for its picture link.
    void WebAction(int code) override
    {
        Actions.push_back(code);
        TFP_Element::WebAction(code);
    }
    // Only records the value and does not call the base, so a submitted value changes nothing else
    // on the element.
    void WebSubmit(const std::string& value) override { Submits.push_back(value); }
    // Codes in the order they arrived; tests compare the whole vector, so one request must yield
    // exactly one entry.
    std::vector<int> Actions;
    std::vector<std::string> Submits;
};

// Status stays 0 when the reply carries no HTTP status; Await sets -1 on a timeout, and type and
// body then stay empty.
struct HttpAnswer {
    int status = 0;
    std::string type;
    QByteArray body;
};

// The answer to a request, while the event loop runs: the program answers
// the server on this thread.
HttpAnswer Await(QNetworkReply* r, int timeoutMs)
{
    HttpAnswer a;
    // WaitUntil keeps events running while it polls; a blocking wait would also stop the program
    // from answering the server.
    if (!test::WaitUntil([&] { return r->isFinished(); }, timeoutMs)) {
        // On a timeout the request is aborted and marked -1, so a check against 200 fails instead
        // of the test hanging.
        r->abort();
        a.status = -1;
    } else {
        a.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.type = r->header(QNetworkRequest::ContentTypeHeader).toString().toStdString();
        a.body = r->readAll();
    }
    // Deletion goes through the event loop on both paths; the answer holds its own copies of
    // status, type and body.
    r->deleteLater();
    return a;
}

// Pages get a 20 s default; only the tests that measure speed pass a shorter one.
HttpAnswer Get(QNetworkAccessManager& net, const std::string& url, int timeoutMs = 20000)
{
    return Await(net.get(QNetworkRequest(QUrl(QString::fromStdString(url)))), timeoutMs);
}

HttpAnswer Post(QNetworkAccessManager& net, const std::string& url, const char* type, const QByteArray& body)
{
    QNetworkRequest req(QUrl(QString::fromStdString(url)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, type);
    return Await(net.post(req, body), 20000);
}

// The server program with a secret, on free ports.
class ServerProcess {
public:
    bool Start(const std::string& secret, const std::string& root)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The secret reaches the server only through its environment, under
        // weblink::kSecretVariable.
        env.insert(weblink::kSecretVariable, QString::fromStdString(secret));
        proc.setProcessEnvironment(env);
        // Port 0 for both ports lets the server pick free ones, which it then reports on standard
        // output.
        proc.start(QString::fromStdString(kServerFile),
                   {"--port", "0", "--http-port", "0", "--root", QString::fromStdString(root)});
        if (!proc.waitForStarted(5000))
            return false;
        QByteArray out;
        // Output is read until it holds "HTTP " and ends with a newline, so the HTTP port number
        // is complete; a pause of 5 s with no output fails the start.
        while (!out.contains("HTTP ") || !out.endsWith('\n')) {
            if (!proc.waitForReadyRead(5000))
                return false;
            out += proc.readAllStandardOutput();
        }
        // For example, output with "LINK 40123" and "HTTP 40124" gives LinkPort 40123 and HttpPort
        // 40124; a missing match captures "", which turns into 0 and makes Start return false.
        const auto link = QRegularExpression("LINK (\\d+)").match(QString::fromUtf8(out));
        const auto http = QRegularExpression("HTTP (\\d+)").match(QString::fromUtf8(out));
        LinkPort = uint16_t(link.captured(1).toInt());
        HttpPort = uint16_t(http.captured(1).toInt());
        return LinkPort && HttpPort;
    }
    ~ServerProcess()
    {
        // The server is asked to end first and is killed only if it is still running after 3 s;
        // the last wait collects the ended process.
        proc.terminate();
        if (!proc.waitForFinished(3000))
            proc.kill();
        proc.waitForFinished(1000);
    }
    // Always the loopback address and the HTTP port; the path must begin with "/".
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(HttpPort) + path; }
    QProcess proc;
    uint16_t LinkPort = 0, HttpPort = 0;
};

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration lets CreateElement build a TWebTarget from its class name below.
        RegisterElementClass<TWebTarget>();
        Program().Running = false;
        PanelGlobals().WebRootFolder = root.path();
        win = std::make_unique<TFrontplatte>();
        // The "<" and ">" in the title and the "&" in the hint let the page test check that both
        // are escaped in the HTML.
        win->SetTitle("Plant <1>");
        // The cast depends on the registration above, which makes CreateElement return a
        // TWebTarget for this name.
        target = static_cast<TWebTarget*>(win->RootDesign()->CreateElement("TWebTarget"));
        target->ElementName = "P1";
        target->SetHint("Pump & valve");
        target->resize(40, 30);
        // ServerProgram is emptied; in these tests the server is either the one ServerProcess
        // starts or a fake socket.
        win->WebLink().ServerProgram.clear();
    }
    void TearDown() override
    {
        // The window goes first, while the globals it uses are still set.
        win.reset();
        PanelGlobals().WebRootFolder.clear();
        // WebClientNo goes back to 0 so that the next test's wait for 1 sees a fresh name
        // exchange, not this test's value.
        PanelGlobals().WebClientNo = 0;
    }
    // The link to the server process, with the secret the server has.
    bool Link(const std::string& secret)
    {
        // The server always gets "shared secret", so passing any other string makes the two sides
        // disagree.
        if (!server.Start("shared secret", root.path()))
            return false;
        // Port and Secret are set before the publish mode changes.
        win->WebLink().Port = server.LinkPort;
        win->WebLink().Secret = secret;
        win->SetPublishMode(2);
        return true;
    }

    // Members are destroyed in reverse order, so the server process stops before its root folder
    // is removed.
    test::TempDir root;
    ServerProcess server;
    std::unique_ptr<TFrontplatte> win;
    TWebTarget* target = nullptr;
    QNetworkAccessManager net;
};

TEST_F(WebServerTest, ServesPagesSnapshotsAndHandsOnActionsAndForms)
{
    ASSERT_TRUE(Link("shared secret"));
    // The name exchange gives client number 1, which every URL below uses as ClientNo=1 or
    // Client1.
    ASSERT_TRUE(test::WaitUntil([] { return PanelGlobals().WebClientNo == 1; }, 5000)) << "the name exchange";

    const HttpAnswer page = Get(net, server.Url("/Front?ClientNo=1&FPLNo=0"));
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.type, "text/html; charset=utf-8");
    // The title "Plant <1>" must come out as "Plant &lt;1&gt;", and the hint "Pump & valve" as
    // "Pump &amp; valve".
    EXPECT_TRUE(page.body.contains("<TITLE>Plant &lt;1&gt;</TITLE>")) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains("Alt=\"Pump &amp; valve\"")) << page.body.toStdString();
    // The control is addressed as module name plus ElementName, here MainModul.P1.
    EXPECT_TRUE(page.body.contains("/Details?ClientNo=1&FPLNo=0&Control=MainModul.P1&Action=1"))
        << page.body.toStdString();

    // Linked as "\TempFiles\..." and "/TempFiles/...": a browser asks for the latter.
    const HttpAnswer jpeg = Get(net, server.Url("/TempFiles/MainModul.P1.jpg"));
    ASSERT_EQ(jpeg.status, 200);
    EXPECT_EQ(jpeg.type, "image/jpeg");
    EXPECT_TRUE(jpeg.body.startsWith("\xFF\xD8")) << "a JPEG picture";
    EXPECT_EQ(Get(net, server.Url("/TempFiles/mainmodul.p1.JPG")).status, 200) << "names match in any case";
    // A percent-encoded "../" in the file name gets the same 404 as a missing file.
    EXPECT_EQ(Get(net, server.Url("/TempFiles/..%2F..%2Fetc%2Fpasswd")).status, 404);
    EXPECT_EQ(Get(net, server.Url("/TempFiles/missing.jpg")).status, 404);

    // The key addresses client 1, panel 0 and the element; form decoding turns "%2B" into "+" and
    // "+" into a space, so "A%2B3+x" reaches WebSubmit as "A+3 x".
    const HttpAnswer submitted = Get(net, server.Url("/Submit?Client1.FPL0.MainModul.P1=A%2B3+x"));
    EXPECT_EQ(submitted.status, 200) << "the form's answer leads back to the panel";
    EXPECT_TRUE(submitted.body.contains("<TITLE>")) << submitted.body.toStdString();
    EXPECT_EQ(target->Submits, std::vector<std::string>{"A+3 x"});

    // Action=5 reaches WebAction(5) once; the answer is a bare fragment with the element's
    // picture.
    const HttpAnswer details = Get(net, server.Url("/Details?ClientNo=1&FPLNo=0&Control=MainModul.P1&Action=5"));
    ASSERT_EQ(details.status, 200);
    EXPECT_EQ(target->Actions, std::vector<int>{5});
    EXPECT_TRUE(details.body.contains("<img src=\"/TempFiles/MainModul.P1.jpg\"")) << details.body.toStdString();
    EXPECT_FALSE(details.body.contains("<head>")) << "a detail page has no head lines";
}

TEST_F(WebServerTest, ProgramAndServerWithDifferentSecretsDoNotTalk)
{
    ASSERT_TRUE(Link("another secret"));
    // The program counts the server it could not agree with as one refused peer.
    ASSERT_TRUE(test::WaitUntil([&] { return win->WebLink().RefusedPeers == 1; }, 5000));
    // With no linked program the server answers pages with 503.
    EXPECT_EQ(Get(net, server.Url("/Front?ClientNo=1&FPLNo=0")).status, 503);
    Get(net, server.Url("/Submit?Client1.FPL0.MainModul.P1=on"));
    // Gives a late delivery time to arrive, so an empty Submits really means nothing came.
    QTest::qWait(100);
    EXPECT_TRUE(target->Submits.empty());
}

TEST_F(WebServerTest, ServerDropsAProgramThatCannotProveTheSecret)
{
    // Only the server is started and the window never links, so the fake socket is the server's
    // only program peer.
    ASSERT_TRUE(server.Start("shared secret", root.path()));
    QTcpSocket fake;
    fake.connectToHost("127.0.0.1", server.LinkPort);
    ASSERT_TRUE(test::WaitUntil([&] { return fake.state() == QAbstractSocket::ConnectedState; }));
    // The fake sends its own Hello with a fixed nonce, as a program does.
    fake.write("Hello=00112233445566778899aabbccddeeff\r\n");
    ASSERT_TRUE(test::WaitUntil([&] { return fake.bytesAvailable() > 0 && fake.canReadLine(); }));
    // The server's first line, its proof, is read past and not checked.
    const QByteArray proof = fake.readLine();
    ASSERT_TRUE(test::WaitUntil([&] { return fake.canReadLine(); }));
    const QByteArray hello = fake.readLine().trimmed();
    ASSERT_TRUE(hello.startsWith("Hello="));
    // mid(6) drops the "Hello=" prefix; the proof is made with the program's role over the
    // server's nonce, but with the wrong secret.
    const std::string guessed = weblink::Proof("guessed", weblink::kProgramRole, hello.mid(6).toStdString());
    fake.write(QByteArray::fromStdString("Proof=" + guessed + "\r\n"));
    EXPECT_TRUE(test::WaitUntil([&] { return fake.state() == QAbstractSocket::UnconnectedState; }))
        << "a wrong proof ends the connection";
    // After dropping the fake, the server has no program to ask, so pages get 503.
    EXPECT_EQ(Get(net, server.Url("/Front?ClientNo=1&FPLNo=0")).status, 503) << "no program to ask";
}

// Any page the user opens can post to the server: what it sends must reach
// the program as the data of one action, never as commands of the link.
TEST_F(WebServerTest, LineBreaksAndOverlongDataFromBrowsersAreRefused)
{
    ASSERT_TRUE(Link("shared secret"));
    ASSERT_TRUE(test::WaitUntil([] { return PanelGlobals().WebClientNo == 1; }, 5000)) << "the name exchange";

    const struct {
        const char* What;
        std::function<HttpAnswer()> Send;
        int Status;
    } cases[] = {
        {"a text/plain post", [&] { return Post(net, server.Url("/Submit"), "text/plain", "a=1\r\n12\r\nShutDown!"); }, 400},
        {"a query with line breaks",
         [&] { return Get(net, server.Url("/Details?ClientNo=1&FPLNo=0&Control=x%0D%0AShutDown!&Action=1")); }, 400},
        {"a body longer than a line",
         [&] { return Post(net, server.Url("/Submit"), "application/x-www-form-urlencoded",
                           "Client1.FPL0.MainModul.P1=" + QByteArray(weblink::kMaxLine, 'x')); }, 413},
        {"a body over the payload limit",
         [&] { return Post(net, server.Url("/Submit"), "application/x-www-form-urlencoded",
                           QByteArray(8 << 20, 'x')); }, 413},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Send().status, c.Status) << c.What;
        // Every refusal happens at the HTTP side: the program refuses no peer and the next page is
        // still served.
        EXPECT_EQ(win->WebLink().RefusedPeers, 0) << c.What;
        EXPECT_EQ(Get(net, server.Url("/Front?ClientNo=1&FPLNo=0")).status, 200) << c.What << ": the link goes on";
    }
    EXPECT_TRUE(target->Submits.empty());

    // After all refusals, a well-formed form post is still delivered, as exactly one value.
    const HttpAnswer form = Post(net, server.Url("/Submit"), "application/x-www-form-urlencoded",
                                 "Client1.FPL0.MainModul.P1=on");
    EXPECT_EQ(form.status, 200);
    EXPECT_EQ(target->Submits, std::vector<std::string>{"on"}) << "a form's post still arrives";
}

// Slow and idle clients hold a worker only briefly, and never all of them.
TEST_F(WebServerTest, SlowAndIdleClientsLeavePagesServed)
{
    ASSERT_TRUE(Link("shared secret"));
    ASSERT_TRUE(test::WaitUntil([] { return PanelGlobals().WebClientNo == 1; }, 5000)) << "the name exchange";

    // One after the other, so that none waits in the kernel's short backlog.
    auto connectOne = [&] {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost("127.0.0.1", server.HttpPort);
        EXPECT_TRUE(s->waitForConnected(3000));
        return s;
    };
    std::vector<std::unique_ptr<QTcpSocket>> idle, slow;
    // Each sends a request a byte at a time, never finishing it.
    for (int i = 0; i < 12; ++i)
        slow.push_back(connectOne());
    for (int i = 0; i < 100; ++i)
        idle.push_back(connectOne());
    QTimer drip;
    // The request has no closing empty line, so its header never ends however many bytes arrive.
    const QByteArray request = "GET /Front?ClientNo=1&FPLNo=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    int sent = 0;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        for (auto& s : slow)
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write(request.mid(sent % request.size(), 1));
        ++sent;
    });
    // One byte every 500 ms to each of the 12 slow clients, while the 100 idle ones send nothing.
    drip.start(500);
    QTest::qWait(1000);

    // The 8 s timeout bounds how long this page may wait for a free worker.
    EXPECT_EQ(Get(net, server.Url("/Front?ClientNo=1&FPLNo=0"), 8000).status, 200);
    EXPECT_TRUE(test::WaitUntil([&] {
        return std::all_of(idle.begin(), idle.end(),
                           [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
    }, 15000)) << "idle connections are closed";
    drip.stop();
}

// Hundreds of clients that each send a byte every two seconds: they are
// bounded per peer and dropped for their slowness, and a page is served at
// once meanwhile.
TEST_F(WebServerTest, HundredsOfTricklingClientsDoNotDelayAPage)
{
    ASSERT_TRUE(Link("shared secret"));
    ASSERT_TRUE(test::WaitUntil([] { return PanelGlobals().WebClientNo == 1; }, 5000)) << "the name exchange";

    std::vector<std::unique_ptr<QTcpSocket>> slow;
    // All 300 connections come from one address, so they count against the bound per peer.
    for (int i = 0; i < 300; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost("127.0.0.1", server.HttpPort);
        ASSERT_TRUE(s->waitForConnected(3000)) << "client " << i;
        s->write("G");
        slow.push_back(std::move(s));
    }
    const QByteArray request = "GET /Front?ClientNo=1&FPLNo=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // Each socket already sent "G", so the drip goes on from index 1, the "E".
    int sent = 1;
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        for (auto& s : slow)
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write(request.mid(sent % request.size(), 1));
        ++sent;
    });
    drip.start(2000);

    QElapsedTimer took;
    took.start();
    // Both the 1 s timeout and the elapsed check require the page to come at once, not after the
    // trickling clients.
    EXPECT_EQ(Get(net, server.Url("/Front?ClientNo=1&FPLNo=0"), 1000).status, 200);
    EXPECT_LT(took.elapsed(), 1000);

    auto connected = [&] {
        return std::count_if(slow.begin(), slow.end(),
                             [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
    };
    // Within 2 s at most 64 of the 300 are still connected.
    EXPECT_TRUE(test::WaitUntil([&] { return connected() <= 64; }, 2000))
        << "one peer keeps a bounded number of connections waiting; still connected: " << connected();
    EXPECT_TRUE(test::WaitUntil([&] { return connected() == 0; }, 15000))
        << "a request that takes longer than a few seconds to arrive is dropped; still connected: " << connected();
    drip.stop();
}

// The program's side: a server that sends a line longer than any it may
// send broke the protocol; its pieces are not taken for commands.
TEST_F(WebServerTest, ProgramRefusesAServerLineLongerThanALine)
{
    const std::string secret = "shared secret";
    QTcpServer fake;
    // Port 0 lets the system pick a free port, which is passed on to the program.
    ASSERT_TRUE(fake.listen(QHostAddress::LocalHost, 0));
    win->WebLink().Port = fake.serverPort();
    win->WebLink().Secret = secret;
    win->SetPublishMode(2);
    ASSERT_TRUE(test::WaitUntil([&] { return fake.hasPendingConnections(); }, 5000));
    QTcpSocket* program = fake.nextPendingConnection();
    ASSERT_TRUE(test::WaitUntil([&] { return program->canReadLine(); }, 5000));
    const QByteArray hello = program->readLine().trimmed();
    ASSERT_TRUE(hello.startsWith("Hello="));
    // The fake plays the server's role, proving the real secret over the program's nonce and then
    // sending a nonce of its own.
    const std::string proof = weblink::Proof(secret, weblink::kServerRole, hello.mid(6).toStdString());
    program->write(QByteArray::fromStdString("Proof=" + proof + "\r\nHello=" + weblink::Nonce() + "\r\n"));
    // The program's proof line is only waited for, so the handshake is complete before the bad
    // lines.
    ASSERT_TRUE(test::WaitUntil([&] { return program->canReadLine(); }, 5000)) << "the program's proof";

    // The second line is the key plus kMaxLine bytes of value plus "12", so it is longer than a
    // line; the trailing "12" pieces would look like lines if the long line were split.
    program->write("Action!\r\nClient1.FPL0.MainModul.P1=" + QByteArray(weblink::kMaxLine, 'x') + "12\r\n12\r\n");
    EXPECT_TRUE(test::WaitUntil([&] { return win->WebLink().RefusedPeers == 1; }, 5000));
    EXPECT_TRUE(target->Submits.empty());
}

TEST(WebLinkLines, LinesAreTakenWholeOrRefusedPastTheLimit)
{
    std::deque<std::string> lines;
    // Both "\r\n" and "\n" end a line, the "\r" is removed, and the unfinished "c" stays in the
    // buffer for the next read.
    std::string buffer = "a\r\nb\nc";
    EXPECT_TRUE(weblink::TakeLines(buffer, lines, false));
    EXPECT_EQ(lines, (std::deque<std::string>{"a", "b"}));
    EXPECT_EQ(buffer, "c");

    lines.clear();
    // kMaxLine + 3 characters: with the third argument left out the line is cut after kMaxLine,
    // and the remaining three become a line of their own.
    buffer = std::string(weblink::kMaxLine + 3, 'x') + "\nz\n";
    EXPECT_TRUE(weblink::TakeLines(buffer, lines)) << "split where the other side splits";
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), size_t(weblink::kMaxLine));
    EXPECT_EQ(lines[1], "xxx");
    EXPECT_EQ(lines[2], "z");

    lines.clear();
    buffer = "ok\n" + std::string(weblink::kMaxLine + 3, 'x') + "\nz\n";
    // With false the long line is refused: TakeLines returns false, yet "ok", which came before
    // it, was already taken.
    EXPECT_FALSE(weblink::TakeLines(buffer, lines, false));
    EXPECT_EQ(lines, std::deque<std::string>{"ok"});

    // Percent-encoded CR LF fits one line; a raw "\r" does not, and a string of exactly kMaxLine
    // characters is already too long.
    EXPECT_TRUE(weblink::FitsOneLine("Client1.FPL0.P1=a%0D%0Ab"));
    EXPECT_FALSE(weblink::FitsOneLine("a\rb"));
    EXPECT_FALSE(weblink::FitsOneLine(std::string(weblink::kMaxLine, 'x')));
}

TEST(WebServerProgram, RefusesToStartWithoutASecret)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes the secret even if the test runner's own environment sets it.
    env.remove(weblink::kSecretVariable);
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(kServerFile), {"--port", "0", "--http-port", "0"});
    ASSERT_TRUE(p.waitForFinished(5000));
    // With no secret the program ends by itself with exit code 2, well within 5 s.
    EXPECT_EQ(p.exitCode(), 2);
}

// The program end to end: a run publishes the example's panel (two
// switches that light an LED and a numeric display), the program starts the
// server from its own folder, and a headless browser works the panel.
class WebEndToEnd : public e2e::EndToEnd {
protected:
    void TearDown() override
    {
        // The base runs first, so the program is ended while the web globals are still set.
        e2e::EndToEnd::TearDown();
        PanelGlobals().WebRootFolder.clear();
        PanelGlobals().WebClientNo = 0;
    }
    // The document as the browser built it, after its scripts ran.
    std::string Browse(const std::string& url)
    {
        QProcess chrome;
        // "--dump-dom" prints the document after its scripts ran; the profile folder lies inside
        // the test's folder.
        chrome.start("/usr/bin/chromium",
                     {"--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                      "--disable-background-networking", "--disable-component-update", "--disable-sync",
                      "--disable-extensions", "--user-data-dir=" + QString::fromStdString(dir.path() + "chrome"),
                      "--dump-dom", QString::fromStdString(url)});
        // The program answers the server on this thread: keep its events running.
        if (!chrome.waitForStarted(10000) ||
            !test::WaitUntil([&] { return chrome.state() == QProcess::NotRunning; }, 60000)) {
            chrome.kill();
            chrome.waitForFinished(2000);
            // The marker holds no links, so LinkOf returns empty and the ASSERTs that follow print
            // this text.
            return "<chromium did not finish>";
        }
        // Links are unescaped from "&amp;" to "&" so that LinkOf's pattern matches them and they
        // can be requested as URLs.
        return QString::fromUtf8(chrome.readAllStandardOutput()).replace("&amp;", "&").toStdString();
    }
    static std::string LinkOf(const std::string& dom, const std::string& control)
    {
        // Matches the first href to /Details whose Control equals the escaped name and is followed
        // by "&". For example, control "MainModul.P1" in
        // href="/Details?ClientNo=1&FPLNo=0&Control=MainModul.P1&Action=1" yields that whole path;
        // with no match the result is empty.
        const QRegularExpression re("href=\"(/Details\\?[^\"]*Control=" + QRegularExpression::escape(
                                        QString::fromStdString(control)) + "&[^\"]*)\"",
                                    QRegularExpression::CaseInsensitiveOption);
        return re.match(QString::fromStdString(dom)).captured(1).toStdString();
    }
};

TEST_F(WebEndToEnd, ClicksInTheBrowserLightTheLedAndTheRefreshedPageShowsIt)
{
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/chromium")) << "scripts/setup.sh installs chromium";
    // The server program beside the program, where the program looks for it.
    std::filesystem::copy_file(kServerFile, dir.path() + "VKWebServer");
    PanelGlobals().WebRootFolder = dir.path() + "web/";
    Launch({project});
    auto* sw1 = Element<TSchalter>("SW1");
    auto* sw2 = Element<TSchalter>("SW2");
    auto* led1 = Element<TPLED>("LED1");
    auto* nd1 = Element<TNumDisplay>("ND1");
    ASSERT_TRUE(sw1 && sw2 && led1 && nd1);
    TWebLink& link = Panel().WebLink();
    // Free ports are chosen here because this server is started by the program, not by the test.
    link.Port = test::FreeTcpPort();
    link.HttpPort = test::FreeTcpPort();
    link.ServerIdleExit = 5;
    Panel().SetPublishMode(1);
    // Mode 1 publishes only during a run, so before F9 there is no link.
    EXPECT_FALSE(link.Connected()) << "published only while running";

    // F9 starts the run, which is meant to start the server and link to it.
    QTest::keyClick(&Main(), Qt::Key_F9);
    ASSERT_TRUE(Program().Running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.Ready() && PanelGlobals().WebClientNo > 0; }, 15000))
        << "the run starts the server and the link";
    // A single run starts the server exactly once.
    EXPECT_EQ(link.ServerStarts, 1);
    const std::string base = "http://127.0.0.1:" + std::to_string(link.HttpPort);
    const std::string front = base + "/Front?ClientNo=" + std::to_string(PanelGlobals().WebClientNo) + "&FPLNo=0";
    QNetworkAccessManager net;
    auto snapshot = [&](const TFP_Element* e) {
        // The snapshot name is percent-encoded, and ".jpg" is added, to form the TempFiles URL.
        return Get(net, base + "/TempFiles/" + QUrl::toPercentEncoding(QString::fromStdString(e->SnapshotName()))
                                                   .toStdString() + ".jpg");
    };

    const std::string page = Browse(front);
    const std::string click1 = LinkOf(page, sw1->GetWebName()), click2 = LinkOf(page, sw2->GetWebName());
    ASSERT_FALSE(click1.empty()) << page;
    ASSERT_FALSE(click2.empty()) << page;
    const HttpAnswer ledOff = snapshot(led1);
    ASSERT_EQ(ledOff.status, 200);
    EXPECT_FALSE(led1->Eingeschaltet);

    // What a click on each switch picture asks for.
    Browse(base + click1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sw1->IsOn(); }, 3000));
    Browse(base + click2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return led1->Eingeschaltet; }, 3000)) << "both switches on light the LED";
    // The display text includes the leading blank.
    EXPECT_TRUE(QTest::qWaitFor([&] { return nd1->NumberText() == " 5.0"; }, 3000)) << nd1->NumberText();

    const std::string refreshed = Browse(front);
    EXPECT_NE(refreshed.find("MainModul.LED1"), std::string::npos) << refreshed;
    const HttpAnswer ledOn = snapshot(led1);
    ASSERT_EQ(ledOn.status, 200);
    EXPECT_NE(ledOn.body, ledOff.body) << "the refreshed page shows the LED lit";
    // Comparing bytes alone could pass on JPEG noise, so the middle pixel of the lit LED must also
    // be lighter than that of the dark one.
    const QImage on = QImage::fromData(ledOn.body, "JPG"), off = QImage::fromData(ledOff.body, "JPG");
    ASSERT_FALSE(on.isNull());
    ASSERT_FALSE(off.isNull());
    const QColor mid = on.pixelColor(on.width() / 2, on.height() / 2);
    const QColor dark = off.pixelColor(off.width() / 2, off.height() / 2);
    EXPECT_GT(mid.lightness(), dark.lightness()) << "lit is brighter in the middle";
    EXPECT_EQ(snapshot(nd1).status, 200) << "the numeric display is published too";

    // The main window's 10 s timer brings a lost link back to the running server.
    auto* timer = Main().findChild<QTimer*>("Timer10Sec");
    ASSERT_NE(timer, nullptr);
    // The link is dropped while the run and the server go on.
    Panel().StopWebLink();
    ASSERT_FALSE(link.Connected());
    // A 50 ms interval makes the ten-second timer fire at once; it is set back to 10 s afterwards.
    timer->start(50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.Ready(); }, 5000));
    // The count stays 1 because the link found the running server again and did not start a second
    // one.
    EXPECT_EQ(link.ServerStarts, 1) << "the server that runs is found again";
    timer->start(10000);
    // The end of the run ends publishing in mode 1.
    Press(Main().SB_Stop);
    EXPECT_FALSE(Program().Running);
    EXPECT_FALSE(link.Connected());
}

} // namespace
} // namespace vk
