#pragma once
// The web link: the panel window's line connection to the local web-server
// program that serves the panels to browsers. The server asks for the
// client identification, for the HTML lines of a panel page or of one
// element's detail page, and hands over what browsers sent. The link is an
// event-driven client on the user-interface thread, so pages, snapshots and
// actions run where the elements live. Before any command the server must
// prove that it knows the secret the program handed to the server it
// started; a peer that cannot is dropped.
#include "app/PanelOptions.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QTcpSocket;
class QTimer;
class QImage;

namespace vk {

class TDesign;
using TStringList = std::vector<std::string>;

// What the link reads of the panel window.
class TWebLinkHost {
public:
    virtual ~TWebLinkHost() = default;
    virtual std::string WebCaption() const = 0;
    virtual std::vector<std::string> WebTabNames() const = 0;
    virtual TDesign* WebRootDesign() const = 0;
    virtual const TPanelWindowOptions& WebOptions() const = 0;
    virtual QImage WebIcon() const = 0;
    virtual bool WebRunMode() const = 0;
};

class TWebLink : public QObject {
public:
    TWebLink(TWebLinkHost& host, TPanelWebSettings& web, QObject* parent = nullptr);
    ~TWebLink() override;

    // Starts the server program when none answers, connects and answers the
    // server's commands; nothing while the publish mode is 0.
    void StartWebLink();
    void StopWebLink();
    // Stores the mode: 0 stops, 1 runs the link in run mode only, 2 always.
    void SetPublishMode(int mode);
    bool Connected() const;
    // Connected and the server has proved the secret.
    bool Ready() const { return state_ == State::Ready || state_ == State::Command; }

    // ---- the pages ----
    void BuildPanelPage(int panel, const std::string& webName, TStringList& lines);
    void WriteHtmlHeader(int panel, TStringList& lines);
    void WriteHtmlHead(TStringList& lines);
    void CheckWebAck(const std::string& line);
    bool RefreshAfterAction = false;

    // ---- where the server is ----
    std::string Host = "127.0.0.1";
    uint16_t Port;
    // The port the started server serves browsers on (127.0.0.1).
    uint16_t HttpPort = 31280;
    // The per-run secret handed to the server program this link starts.
    std::string Secret;
    // The server program: always the one in the program folder, whatever a
    // project names.
    std::string ServerProgram;
    // Seconds the started server keeps running without a program connection.
    int ServerIdleExit = 30;
    int ReadTimeoutMs = 8000;

    // Counts, for the status and for tests.
    int RefusedPeers = 0;
    int ServerStarts = 0;

private:
    enum class State { Off, Connecting, AwaitProof, AwaitHello, Ready, Command };
    enum class Cmd { None, Name, Action, Page };
    void connectNow();
    void onConnected();
    void onError();
    void onReadyRead();
    void onDisconnected();
    void refuse(const char* why);
    void pump();
    // The next line: true and out set, or false to wait for more. A single
    // read (nonEmpty false) gives an empty line once the read time-out passed.
    bool next(std::string& out, bool nonEmpty);
    void writeLine(const std::string& line);
    bool startServer();
    void finishName(const std::string& numberLine);
    void answerPage(int panel, bool numberOk, const std::string& webName);
    void applyAction(const std::string& data, const std::string& numberLine);

    TWebLinkHost& host_;
    TPanelWebSettings& web_;
    QTcpSocket* socket_ = nullptr;
    QTimer* readTimer_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    State state_ = State::Off;
    Cmd cmd_ = Cmd::None;
    int step_ = 0;
    bool timedOut_ = false;
    bool serverStarted_ = false;
    std::string nonce_;
    std::string arg_;
    int panel_ = 0;
    bool panelOk_ = false;
    std::string inbuf_;
    std::deque<std::string> lines_;
};

// Decodes URL-encoded browser data: "+" is a blank, "%2B" a plus sign.
std::string DecodeWebData(const std::string& data);

} // namespace vk
