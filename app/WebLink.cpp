/*
 * Keeps a TCP link to a local web server that serves the front panel as HTML pages. StartWebLink
 * connects. A refused connection starts the server program once per attempt, with the shared
 * Secret passed in its environment, and retries 1 s later. After connecting, each side proves it
 * knows the secret by answering the other's nonce: the server in AwaitProof, this program in
 * AwaitHello. Then pump reads one command per line in Ready and its argument and number lines in
 * Command. Any timeout during the handshake, failed proof, overlong line, lost connection or
 * "ShutDown!" ends in StopWebLink, which returns the link to Off.
 */
#include "app/WebLink.h"

#include "panel/base/FP_Designer.h"
#include "panel/base/PanelGlobals.h"
#include "core/Publics.h"
#include "platform/Paths.h"
#include "platform/WebLinkProtocol.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <charconv>

namespace vk {

Q_LOGGING_CATEGORY(lcWebLink, "velmarok.weblink")

namespace {

// A whole decimal number, nothing else; false for anything that is not one.
bool ParseDecimal(const std::string& text, int& value)
{
    const char* b = text.data();
    const char* e = b + text.size();
    // Blanks at both ends and one leading plus are allowed: " +42 " gives 42, "4x", "" and a lone
    // "+" give false, and a value beyond int gives false through from_chars.
    while (b < e && *b == ' ')
        ++b;
    while (e > b && e[-1] == ' ')
        --e;
    if (b < e && *b == '+')
        ++b;
    int v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || b == e)
        return false;
    value = v;
    return true;
}

} // namespace

std::string DecodeWebData(const std::string& data)
{
    // The blanks of the form encoding first: a plus that a user typed comes
    // as %2B and must stay a plus.
    QByteArray bytes = QByteArray::fromStdString(data);
    // "a+b%2B" becomes "a b%2B" here and "a b+" after the percent decoding.
    bytes.replace('+', ' ');
    return QByteArray::fromPercentEncoding(bytes).toStdString();
}

// The secret is two nonces joined; the server program is looked for in the program folder.
TWebLink::TWebLink(TWebLinkHost& host, TPanelWebSettings& web, QObject* parent)
    : QObject(parent), Port(weblink::kDefaultPort), Secret(weblink::Nonce() + weblink::Nonce()),
      ServerProgram(ProgramFolder() + "VKWebServer"), host_(host), web_(web)
{
    readTimer_ = new QTimer(this);
    readTimer_->setSingleShot(true);
    // A read timeout marks timedOut_ and pumps at once, so a waiting handshake state refuses, or a
    // command waiting for its argument line gets an empty one.
    connect(readTimer_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        pump();
    });
    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    // Used only after this program started the server, to connect once the server has had time to
    // listen.
    connect(retryTimer_, &QTimer::timeout, this, [this] { connectNow(); });
}

TWebLink::~TWebLink()
{
    StopWebLink();
}

bool TWebLink::Connected() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void TWebLink::SetPublishMode(int mode)
{
    web_.PublishMode = mode;
    // Mode 0 stops, mode 1 runs only while the host is in run mode, mode 2 always runs; any other
    // value is only stored.
    if (mode == 0 || (mode == 1 && !host_.WebRunMode()))
        StopWebLink();
    else if (mode == 1 || mode == 2)
        StartWebLink();
}

void TWebLink::StartWebLink()
{
    if (web_.PublishMode == 0)
        return;
    // Only from Off: a link connecting or up is left as it is.
    if (state_ != State::Off)
        return;
    // Cleared so that this attempt may start the server once.
    serverStarted_ = false;
    connectNow();
}

void TWebLink::StopWebLink()
{
    retryTimer_->stop();
    readTimer_->stop();
    state_ = State::Off;
    cmd_ = Cmd::None;
    lines_.clear();
    inbuf_.clear();
    if (socket_) {
        // socket_ is cleared and the signals cut before abort, so the errorOccurred and
        // disconnected signals from the abort do not re-enter the handlers; deleteLater, because
        // this may run inside one of this socket's own handlers.
        QTcpSocket* s = socket_;
        socket_ = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void TWebLink::connectNow()
{
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    socket_ = new QTcpSocket(this);
    // 0 means no limit on Qt's read buffer; line lengths are checked in onReadyRead instead.
    socket_->setReadBufferSize(0);
    connect(socket_, &QTcpSocket::connected, this, &TWebLink::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &TWebLink::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &TWebLink::onDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TWebLink::onError);
    state_ = State::Connecting;
    socket_->connectToHost(QString::fromStdString(Host), Port);
}

void TWebLink::onError()
{
    if (!socket_)
        return;
    if (state_ == State::Connecting) {
        // No server answers: start ours once per attempt and try again when
        // it had time to listen; otherwise the 10 s timer tries later.
        if (!serverStarted_ && socket_->error() == QAbstractSocket::ConnectionRefusedError && startServer()) {
            serverStarted_ = true;
            retryTimer_->start(1000);
            return;
        }
        qCInfo(lcWebLink) << "no web server:" << socket_->errorString();
        StopWebLink();
        return;
    }
    // An error on a link past connecting counts as a loss only if the socket is no longer
    // connected.
    if (socket_->state() != QAbstractSocket::ConnectedState)
        onDisconnected();
}

bool TWebLink::startServer()
{
    // Without the server program, false, and onError then stops the link.
    if (ServerProgram.empty() || !QFile::exists(QString::fromStdString(ServerProgram)))
        return false;
    const std::string root = WebRoot();
    QDir().mkpath(QString::fromStdString(root + "TempFiles"));
    // Started detached, so the server outlives this QProcess; the secret goes in the environment,
    // not among the arguments.
    QProcess p;
    p.setProgram(QString::fromStdString(ServerProgram));
    p.setArguments({"--port", QString::number(Port), "--http-port", QString::number(HttpPort), "--root", QString::fromStdString(root), "--idle-exit",
                    QString::number(ServerIdleExit)});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(weblink::kSecretVariable, QString::fromStdString(Secret));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(ProgramFolder()));
    p.setStandardInputFile(QProcess::nullDevice());
    if (!p.startDetached()) {
        qCWarning(lcWebLink) << "the web server could not be started:" << p.errorString();
        return false;
    }
    ++ServerStarts;
    return true;
}

void TWebLink::onConnected()
{
    // The server must answer with a proof of this nonce in its role; the read timer bounds the
    // wait.
    state_ = State::AwaitProof;
    nonce_ = weblink::Nonce();
    writeLine("Hello=" + nonce_);
    timedOut_ = false;
    readTimer_->start(ReadTimeoutMs);
}

void TWebLink::onDisconnected()
{
    if (!socket_)
        return;
    // The server went: off, so that the 10 s timer reconnects.
    StopWebLink();
}

void TWebLink::refuse(const char* why)
{
    ++RefusedPeers;
    qCWarning(lcWebLink) << "web link peer refused:" << why;
    StopWebLink();
}

void TWebLink::writeLine(const std::string& line)
{
    if (!socket_)
        return;
    // Lines longer than the server reads are split.
    size_t at = 0;
    // A do-while, so an empty line still sends one CRLF; a line of 2.5 times kMaxLine goes as 3
    // pieces.
    do {
        const std::string part = line.substr(at, weblink::kMaxLine);
        socket_->write(part.data(), qint64(part.size()));
        socket_->write("\r\n", 2);
        at += weblink::kMaxLine;
    } while (at < line.size());
}

void TWebLink::onReadyRead()
{
    if (!socket_)
        return;
    inbuf_ += socket_->readAll().toStdString();
    // The server sends nothing longer than a line: splitting such a text
    // would turn its pieces into commands.
    if (!weblink::TakeLines(inbuf_, lines_, false)) {
        // A failed split drops the lines already taken and refuses the peer.
        lines_.clear();
        return refuse("line too long");
    }
    pump();
}

bool TWebLink::next(std::string& out, bool nonEmpty)
{
    // Where a line must not be empty, blank lines are skipped.
    while (nonEmpty && !lines_.empty() && lines_.front().empty())
        lines_.pop_front();
    if (!lines_.empty()) {
        readTimer_->stop();
        timedOut_ = false;
        out = std::move(lines_.front());
        lines_.pop_front();
        return true;
    }
    // Where an empty line is allowed, a timeout stands for one, so a command whose argument never
    // comes still goes on.
    if (!nonEmpty && timedOut_) {
        timedOut_ = false;
        out.clear();
        return true;
    }
    // The timer runs only while waiting for a line that may be empty; Ready waits for its next
    // command without a time limit.
    if (!nonEmpty && !readTimer_->isActive())
        readTimer_->start(ReadTimeoutMs);
    return false;
}

void TWebLink::pump()
{
    std::string line;
    // StopWebLink clears socket_, which ends the loop; each case either returns to wait for more
    // input or breaks to look at the new state.
    while (socket_) {
        switch (state_) {
        case State::Off:
        case State::Connecting:
            return;
        case State::AwaitProof:
            // timedOut_ here comes from the timer started in onConnected.
            if (timedOut_)
                return refuse("no proof of the secret");
            if (!next(line, true))
                return;
            // The answer has to be the proof of our nonce under the server role and the same
            // secret.
            if (line.rfind("Proof=", 0) != 0 ||
                !weblink::SameProof(line.substr(6), weblink::Proof(Secret, weblink::kServerRole, nonce_)))
                return refuse("wrong proof of the secret");
            state_ = State::AwaitHello;
            break;
        case State::AwaitHello:
            if (timedOut_)
                return refuse("no challenge");
            if (!next(line, true))
                return;
            // A challenge needs at least 16 characters after "Hello=".
            if (line.rfind("Hello=", 0) != 0 || line.size() < 6 + 16)
                return refuse("no challenge");
            writeLine("Proof=" + weblink::Proof(Secret, weblink::kProgramRole, line.substr(6)));
            readTimer_->stop();
            timedOut_ = false;
            state_ = State::Ready;
            break;
        case State::Ready:
            // A timeout left over from the handshake or an earlier command must not count here.
            timedOut_ = false;
            if (!next(line, true))
                return;
            // step_ 0 waits for the argument line, step_ 1 for the second line.
            step_ = 0;
            if (line == "Name?") {
                cmd_ = Cmd::Name;
            } else if (line == "Action!") {
                cmd_ = Cmd::Action;
            } else if (line == "ShutDown!") {
                StopWebLink();
                return;
            } else if (line.rfind("FPL=", 0) == 0) {
                cmd_ = Cmd::Page;
                panel_ = 0;
                // At most 20 characters are parsed; a bad number gives a page of 0 lines in
                // answerPage.
                panelOk_ = ParseDecimal(line.substr(4, 20), panel_);
            } else {
                // An unknown line is ignored and the link stays Ready.
                break;
            }
            state_ = State::Command;
            break;
        case State::Command: {
            // The argument line may be empty or be delivered by a timeout; the second line must
            // not be empty.
            const bool nonEmpty = step_ == 1;
            if (!next(line, nonEmpty))
                return;
            if (step_ == 0) {
                arg_ = line;
                step_ = 1;
                // Name answers with the caption and the current client number; Page answers as
                // soon as its argument arrives.
                if (cmd_ == Cmd::Name) {
                    // The server names its folder; the files go below our own
                    // web folder all the same, which the started server serves.
                    writeLine(host_.WebCaption());
                    writeLine(std::to_string(PanelGlobals().WebClientNo));
                } else if (cmd_ == Cmd::Page) {
                    answerPage(panel_, panelOk_, arg_);
                }
                break;
            }
            if (cmd_ == Cmd::Name)
                finishName(line);
            else if (cmd_ == Cmd::Action)
                applyAction(arg_, line);
            else if (cmd_ == Cmd::Page)
                CheckWebAck(line);
            // Either handler may have stopped the link (CheckWebAck does), so Ready is set only
            // while the state is still Command.
            cmd_ = Cmd::None;
            if (state_ == State::Command)
                state_ = State::Ready;
            break;
        }
        }
    }
}

void TWebLink::finishName(const std::string& numberLine)
{
    int n = 0;
    if (!ParseDecimal(numberLine, n)) {
        qCWarning(lcWebLink) << "client number is not a number:" << QString::fromStdString(numberLine);
        return;
    }
    // The number is stored even when the icon or help file below cannot be written.
    PanelGlobals().WebClientNo = n;
    const std::string folder = WebRoot() + "TempFiles/";
    QDir().mkpath(QString::fromStdString(folder));
    const QImage icon = host_.WebIcon();
    if (!icon.isNull())
        icon.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(folder + std::to_string(n) + ".JPG"), "JPG");
    const TPanelWindowOptions& o = host_.WebOptions();
    if (o.HelpBtn) {
        std::string help = o.HelpFile;
        // A help file of the same name in the program folder is preferred to the stored path; it
        // is copied into TempFiles only when not there yet.
        const std::string local = ProgramFolder() + ExtractFileName(help);
        if (!help.empty() && FileExists(local))
            help = local;
        const std::string target = folder + ExtractFileName(help);
        if (!help.empty() && !FileExists(target))
            QFile::copy(QString::fromStdString(help), QString::fromStdString(target));
    }
}

void TWebLink::applyAction(const std::string& data, const std::string& numberLine)
{
    int code = 0;
    if (!ParseDecimal(numberLine, code)) {
        qCWarning(lcWebLink) << "action number is not a number:" << QString::fromStdString(numberLine);
        return;
    }
    if (TDesign* root = host_.WebRootDesign()) {
        try {
            // The names as the pages give them, whatever was renamed since.
            PanelGlobals().RootPanelName = root->ElementName;
            root->IsNamed("MainModul", {});
            root->ApplyWebAction(DecodeWebData(data), code);
        } catch (const std::exception& e) {
            qCWarning(lcWebLink) << "web action failed:" << e.what();
        }
    }
    // Set even when the action failed or there was no design: the next page head refreshes after 5
    // s, once.
    RefreshAfterAction = true;
}

void TWebLink::answerPage(int panel, bool numberOk, const std::string& webName)
{
    TStringList lines;
    if (numberOk) {
        try {
            // Only a request without a web name gets the head with the scroll script.
            if (webName.empty())
                WriteHtmlHead(lines);
            BuildPanelPage(panel, webName, lines);
        } catch (const std::exception& e) {
            // A snapshot that cannot be written: the page says so.
            lines.push_back("<P>" + HtmlEscape(e.what()) + "</P>");
        }
    }
    // A line longer than the server reads goes as several, and counts so.
    TStringList out;
    out.reserve(lines.size());
    // at == 0 sends an empty line as one empty line; the count sent is the count of pieces, e.g.
    // one line of 2 × kMaxLine + 1 characters adds 3.
    for (const auto& l : lines)
        for (size_t at = 0; at == 0 || at < l.size(); at += weblink::kMaxLine)
            out.push_back(l.substr(at, weblink::kMaxLine));
    writeLine(std::to_string(out.size()));
    for (const auto& l : out)
        writeLine(l);
}

void TWebLink::CheckWebAck(const std::string& line)
{
    // An acknowledgment resets the counter to 10000; each other answer uses one up, and once it is
    // 0 a further one stops the link.
    if (line == weblink::kAck)
        web_.AckCounter = 10000;
    else if (web_.AckCounter > 0)
        --web_.AckCounter;
    else
        StopWebLink();
}

void TWebLink::WriteHtmlHead(TStringList& lines)
{
    lines.push_back("<head>");
    // The refresh after an action is one-shot and replaces the configured interval for that page.
    if (RefreshAfterAction) {
        lines.push_back("<meta http-equiv=\"refresh\" content=\"5\">");
        RefreshAfterAction = false;
    } else if (web_.RefreshInterval > 0) {
        lines.push_back("<meta http-equiv=\"refresh\" content=\"" + std::to_string(web_.RefreshInterval) + "\">");
    }
    lines.push_back("<meta http-equiv=\"cache-control\" content=\"no-cache\">");
    lines.push_back("<script type=\"text/JavaScript\">");
    lines.push_back("function detectScrollbar()");
    lines.push_back("{if (navigator.appName == \"Microsoft Internet Explorer\") {window.name=document.body.scrollTop;}");
    lines.push_back("else {window.name=window.pageYOffset;}}");
    lines.push_back("function doScroll()");
    lines.push_back("{if (window.name) window.scrollTo(0, window.name);}</script></head>");
    lines.push_back("<body onload=\"doScroll()\" onunload=\"detectScrollbar()\">");
}

void TWebLink::WriteHtmlHeader(int panel, TStringList& lines)
{
    if (web_.PublishMode == 0)
        return;
    TDesign* root = host_.WebRootDesign();
    const std::vector<std::string> tabs = host_.WebTabNames();
    const std::string caption = HtmlEscape(host_.WebCaption());
    lines.push_back("<BASEFONT SIZE=\"2\">");
    // The page takes the panel colour when there is no root design or its background follows the
    // panel.
    const TColor bg = !root || root->BackgroundFollowsPanel ? PanelGlobals().PanelColor : root->HintergrundFarbe;
    lines.push_back("<BODY BGCOLOR=" + ColorToHtml(bg) + ">");
    std::string title = caption;
    // The tab's name joins the title only with more than one tab and a panel index inside the
    // list.
    if (tabs.size() > 1 && panel >= 0 && size_t(panel) < tabs.size())
        title += " - " + HtmlEscape(tabs[size_t(panel)]);
    lines.push_back("<TITLE>" + title + "</TITLE>");
    lines.push_back("<FONT Size=\"5\">" + caption + "</FONT></BR></BR>");
    if (tabs.size() > 1) {
        // The tab links make one line.
        std::string links = " | ";
        for (size_t i = 0; i < tabs.size(); ++i) {
            // The shown panel's link is bold.
            links += int(i) == panel ? "<span style=\"font-weight:bold\">" : "<span style=\"font-weight:normal\">";
            links += "<A HREF=\"/Front?ClientNo=" + std::to_string(PanelGlobals().WebClientNo) +
                     "&FPLNo=" + std::to_string(i) + "\">" + HtmlEscape(tabs[i]) + "</A>";
            links += "</span> | ";
        }
        lines.push_back(links);
    }
    const TPanelWindowOptions& o = host_.WebOptions();
    if (o.HelpBtn)
        lines.push_back("<a href=\"\\TempFiles\\" + HtmlEscape(ExtractFileName(o.HelpFile)) + "\">Help</a>");
    lines.push_back("</BR>");
}

void TWebLink::BuildPanelPage(int panel, const std::string& webName, TStringList& lines)
{
    // Mode 0 or no root design leaves the page empty.
    if (web_.PublishMode == 0)
        return;
    TDesign* root = host_.WebRootDesign();
    if (!root)
        return;
    PanelGlobals().RootPanelName = root->ElementName;
    root->IsNamed("MainModul", {});
    WriteHtmlHeader(panel, lines);
    root->BuildWebPage(panel, webName, lines);
}

} // namespace vk
