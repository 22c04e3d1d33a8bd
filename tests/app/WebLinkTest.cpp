// The panel window's web link against a scripted server on 127.0.0.1: the
// handshake on the shared secret, the name exchange, pages, actions, form
// submissions, the acknowledgement counter, shut-down and reconnection.
#include "app/Frontpl.h"
#include "app/Main.h"
#include "app/WebLink.h"
#include "panel/base/ElementRegistry.h"
#include "panel/base/FP_Designer.h"
#include "panel/base/PanelGlobals.h"
#include "core/Globals.h"
#include "core/Translation.h"
#include "platform/WebLinkProtocol.h"
#include "support/NetPeers.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>

#include <filesystem>
#include <gtest/gtest.h>

namespace vk {
namespace {

// An element that shows its web name on a page and keeps what it was sent.
class TWebProbe : public TFP_Element {
    // The page line carries the element's dotted web name, so tests can see which elements a page
    // holds and where.
    VK_ELEMENT(TWebProbe)
public:
    void WebPage(TStringList& lines) override { lines.push_back("probe " + GetWebName()); }
    void WebAction(int code) override { Actions.push_back(code); }
    void WebSubmit(const std::string& value) override { Submits.push_back(value); }
    std::vector<int> Actions;
    std::vector<std::string> Submits;
};

// The server side of the line connection, line by line.
class ScriptedServer {
public:
    // Port 0 lets the system pick a free port; Port() reports the one chosen.
    ScriptedServer() { listener.listen(QHostAddress::LocalHost, 0); }
    uint16_t Port() const { return listener.serverPort(); }
    bool Accept()
    {
        if (!test::WaitUntil([&] { return listener.hasPendingConnections(); }))
            return false;
        peer.reset(listener.nextPendingConnection());
        return true;
    }
    // Every line ends with CR LF and is flushed at once, so the program sees it without delay.
    void Send(const std::string& line)
    {
        peer->write(QByteArray::fromStdString(line + "\r\n"));
        peer->flush();
    }
    // The next line the program wrote; "<none>" when none came in time.
    std::string Read(int timeoutMs = 3000)
    {
        if (!test::WaitUntil([&] { return peer->canReadLine(); }, timeoutMs))
            return "<none>";
        QByteArray l = peer->readLine();
        if (l.endsWith('\n'))
            l.chop(1);
        if (l.endsWith('\r'))
            l.chop(1);
        return l.toStdString();
    }
    // Answers the program's challenge and proves the secret the other way.
    bool Handshake(const std::string& secret)
    {
        const std::string hello = Read();
        if (hello.rfind("Hello=", 0) != 0)
            return false;
        Send("Proof=" + weblink::Proof(secret, weblink::kServerRole, hello.substr(6)));
        const std::string nonce = weblink::Nonce();
        Send("Hello=" + nonce);
        return Read() == "Proof=" + weblink::Proof(secret, weblink::kProgramRole, nonce);
    }
    // A page request is FPL=<panel> and then the web name. The program answers with a line count
    // and that many lines, and the server then sends the acknowledgement, right or wrong as asked.
    std::vector<std::string> Page(int panel, const std::string& webName, const std::string& ack = weblink::kAck)
    {
        Send("FPL=" + std::to_string(panel));
        Send(webName);
        const std::string count = Read();
        std::vector<std::string> lines;
        const int n = std::atoi(count.c_str());
        for (int i = 0; i < n; ++i)
            lines.push_back(Read());
        Send(ack);
        return lines;
    }
    bool Closed()
    {
        return test::WaitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; });
    }

    QTcpServer listener;
    std::unique_ptr<QTcpSocket> peer;
};

class WebLinkTest : public ::testing::Test {
protected:
    // Points the link at the scripted server with a known secret. A refresh of 5 gives the head in
    // kHead. The acknowledgement counter starts at 25, the number of wrong acknowledgements the
    // link tolerates.
    void SetUp() override
    {
        RegisterElementClass<TWebProbe>();
        SetUiLanguage(0);
        Program().Running = false;
        PanelGlobals().WebRootFolder = root.path();
        PanelGlobals().WebClientNo = 0;
        win = std::make_unique<TFrontplatte>();
        win->SetTitle("Frontplatte");
        link().Port = server.Port();
        link().Secret = "per-run secret";
        link().ServerProgram.clear();
        win->Web.RefreshInterval = 5;
        win->Web.AckCounter = 25;
    }
    // The window, and with it the link, goes first, before the globals it uses are cleared.
    void TearDown() override
    {
        win.reset();
        PanelGlobals().WebRootFolder.clear();
        PanelGlobals().WebClientNo = 0;
    }
    TWebLink& link() { return win->WebLink(); }
    // Creates the probe in the main design; panel sets the tab it belongs to, and sort sets its
    // place on that tab's page.
    TWebProbe* AddProbe(const std::string& name, int panel = 0, int sort = 0)
    {
        auto* e = static_cast<TWebProbe*>(win->RootDesign()->CreateElement("TWebProbe"));
        e->ElementName = name;
        e->SetFrontplattenNR(panel);
        e->WebSort = sort;
        return e;
    }
    // Publishes always and lets the scripted server in.
    void Connect()
    {
        win->SetPublishMode(2);
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(server.Handshake(link().Secret));
        // The handshake alone is not enough: the link is usable only once it reports Ready.
        ASSERT_TRUE(test::WaitUntil([&] { return link().Ready(); }));
    }

    test::TempDir root;
    ScriptedServer server;
    std::unique_ptr<TFrontplatte> win;
};

// This head appears only on whole-panel pages; the refresh line follows RefreshInterval, 5 here.
const std::vector<std::string> kHead = {
    "<head>",
    "<meta http-equiv=\"refresh\" content=\"5\">",
    "<meta http-equiv=\"cache-control\" content=\"no-cache\">",
    "<script type=\"text/JavaScript\">",
    "function detectScrollbar()",
    "{if (navigator.appName == \"Microsoft Internet Explorer\") {window.name=document.body.scrollTop;}",
    "else {window.name=window.pageYOffset;}}",
    "function doScroll()",
    "{if (window.name) window.scrollTo(0, window.name);}</script></head>",
    "<body onload=\"doScroll()\" onunload=\"detectScrollbar()\">",
};

TEST_F(WebLinkTest, WholePanelPageOfOneTabIsTheHeadAndTheHeader)
{
    Connect();
    std::vector<std::string> want = kHead;
    for (const char* l : {"<BASEFONT SIZE=\"2\">", "<BODY BGCOLOR=#ECE9D8>", "<TITLE>Frontplatte</TITLE>",
                          "<FONT Size=\"5\">Frontplatte</FONT></BR></BR>", "</BR>"})
        want.push_back(l);
    PanelGlobals().PanelColor = 14215660;
    win->RootDesign()->BackgroundFollowsPanel = true;
    EXPECT_EQ(server.Page(0, ""), want);
    // A right acknowledgement sets the counter to 10000.
    EXPECT_TRUE(test::WaitUntil([&] { return win->Web.AckCounter == 10000; })) << "the right acknowledgement";
}

TEST_F(WebLinkTest, PanelPageListsPublishedElementsOfThatPanelBySortKey)
{
    AddProbe("C", 0, 3);
    AddProbe("A", 0, 1);
    AddProbe("Other", 1, 0);
    AddProbe("Hidden", 0, 0)->WebPublished = false;
    AddProbe("B", 0, 2);
    // A single probe, with its title switched off.
    for (auto* e : {AddProbe("NoTitle", 0, 4)})
        e->ShowWebTitle = false;
    Connect();
    std::vector<std::string> page = server.Page(0, "");
    // The last 7 lines are the element list. Panel 1's probe and the unpublished one are left out,
    // the rest come in WebSort order, and a "</BR>" precedes each element that shows its title,
    // but not NoTitle.
    const std::vector<std::string> tail(page.end() - 7, page.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"</BR>", "probe MainModul.A", "</BR>", "probe MainModul.B", "</BR>",
                                              "probe MainModul.C", "probe MainModul.NoTitle"}));
}

TEST_F(WebLinkTest, DetailPageHasNoHeadAndShowsOnlyThatElement)
{
    AddProbe("LED1");
    AddProbe("LED2");
    Connect();
    const std::vector<std::string> page = server.Page(0, "MainModul.LED2");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page[0], "<BASEFONT SIZE=\"2\">");
    int images = 0;
    for (const auto& l : page) {
        EXPECT_EQ(l.find("LED1"), std::string::npos) << l;
        // The snapshot may be named either way; exactly one line must refer to it.
        if (l.find("/TempFiles/LED2") != std::string::npos || l.find("/TempFiles/MainModul.LED2.jpg") != std::string::npos)
            ++images;
    }
    EXPECT_EQ(images, 1) << "the detail page shows the element's snapshot";
}

TEST_F(WebLinkTest, LinesLongerThanTheServerReadsAreSplitAndCounted)
{
    // The 250000-character line comes back as 100000, 100000 and 50000 characters, and the pieces
    // are counted in the line count.
    AddProbe("Long")->WebHead = {std::string(250000, 'x')};
    Connect();
    const std::vector<std::string> page = server.Page(0, "MainModul.Long");
    std::vector<size_t> pieces;
    for (const auto& l : page)
        if (!l.empty() && l.find_first_not_of('x') == std::string::npos)
            pieces.push_back(l.size());
    EXPECT_EQ(pieces, (std::vector<size_t>{100000, 100000, 50000}));
    EXPECT_TRUE(test::WaitUntil([&] { return win->Web.AckCounter == 10000; })) << "both sides stay in step";
    // A 5-line empty page afterwards shows that the count and the acknowledgement still match.
    EXPECT_EQ(server.Page(0, "MainModul.none").size(), 5u);
}

TEST_F(WebLinkTest, HeaderOfSeveralTabsLinksEveryTabAndEscapesTexts)
{
    win->SetTitle("Plant <A&B>");
    win->TabControl1->addTab("Pumps & \"Valves\"");
    ASSERT_EQ(win->TabNames().size(), 2u);
    Connect();
    const std::vector<std::string> page = server.Page(1, "MainModul.none");
    ASSERT_GE(page.size(), 6u);
    // With several tabs the title adds " - " and the tab's name; &, <, > and quote marks are
    // escaped.
    EXPECT_EQ(page[2], "<TITLE>Plant &lt;A&amp;B&gt; - Pumps &amp; &quot;Valves&quot;</TITLE>");
    EXPECT_EQ(page[3], "<FONT Size=\"5\">Plant &lt;A&amp;B&gt;</FONT></BR></BR>");
    const std::string first = win->TabNames()[0];
    // Every tab gets a link with the client and panel numbers; the requested tab is bold and the
    // others normal.
    EXPECT_EQ(page[4], " | <span style=\"font-weight:normal\"><A HREF=\"/Front?ClientNo=0&FPLNo=0\">" + first +
                           "</A></span> | <span style=\"font-weight:bold\"><A HREF=\"/Front?ClientNo=0&FPLNo=1\">"
                           "Pumps &amp; &quot;Valves&quot;</A></span> | ");
    EXPECT_EQ(page[5], "</BR>");
}

TEST_F(WebLinkTest, NameExchangeTakesTheNumberAndWritesOnlyBelowOurOwnFolder)
{
    test::TempDir elsewhere;
    Connect();
    // The server names a folder; the program answers with its title and its current client number,
    // 0, and then takes 7 as its number. The web root stays at its own folder, and nothing is
    // written to the one named.
    server.Send("Name?");
    server.Send(elsewhere.path());
    EXPECT_EQ(server.Read(), "Frontplatte");
    EXPECT_EQ(server.Read(), "0");
    server.Send("7");
    ASSERT_TRUE(test::WaitUntil([] { return PanelGlobals().WebClientNo == 7; }));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << "the folder the server names is not written";
    EXPECT_EQ(PanelGlobals().WebRootFolder, root.path());
    // The next page's links carry the number.
    win->TabControl1->addTab("Zwei");
    const auto page = server.Page(0, "MainModul.none");
    ASSERT_GE(page.size(), 5u);
    EXPECT_NE(page[4].find("ClientNo=7&FPLNo=1"), std::string::npos) << page[4];
}

TEST_F(WebLinkTest, ActionsAndSubmissionsReachTheNamedElement)
{
    struct Case {
        std::string data;
        int code;
        std::vector<int> actions;
        std::vector<std::string> submits;
    };
    // In these cases code 12 comes with name=value data and gives submits. A bare name gives an
    // action with its code. Values are decoded ("1%2B2+3" gives "1+2 3"), two pairs give two
    // submits in order, and P10 does not reach P1.
    const std::vector<Case> cases = {
        {"Client1.FPL0.MainModul.P1=A3", 12, {}, {"A3"}},
        {"MainModul.P1", 1, {1}, {}},
        {"MainModul.P1", 268, {268}, {}},
        {"Client1.FPL0.MainModul.P1=1%2B2+3", 12, {}, {"1+2 3"}},
        {"Client1.FPL0.MainModul.P1=x&Client1.FPL0.MainModul.P1=y", 12, {}, {"x", "y"}},
        {"Client1.FPL0.MainModul.P10=z", 12, {}, {}},
    };
    TWebProbe* p = AddProbe("P1");
    Connect();
    for (const Case& c : cases) {
        p->Actions.clear();
        p->Submits.clear();
        server.Send("Action!");
        server.Send(c.data);
        server.Send(std::to_string(c.code));
        // A page after the action: the action ran before it.
        server.Page(0, "MainModul.none");
        EXPECT_EQ(p->Actions, c.actions) << c.data;
        EXPECT_EQ(p->Submits, c.submits) << c.data;
    }
}

TEST_F(WebLinkTest, ElementInsideAMacroPanelIsReachedByItsWebName)
{
    auto* macro = static_cast<TDesign*>(win->RootDesign()->CreateElement("TDesign"));
    macro->ElementName = "M1";
    auto* inner = static_cast<TWebProbe*>(macro->CreateElement("TWebProbe"));
    inner->ElementName = "LED1";
    Connect();
    server.Send("Action!");
    // The macro panel's name is part of the dotted path to the element inside it.
    server.Send("MainModul.M1.LED1");
    server.Send("4");
    const auto page = server.Page(0, "");
    EXPECT_EQ(inner->Actions, std::vector<int>{4});
    EXPECT_NE(std::find(page.begin(), page.end(), "probe MainModul.M1.LED1"), page.end())
        << "the macro panel's elements are on the page";
}

TEST_F(WebLinkTest, RefreshAfterAnActionComesOnceWhateverTheInterval)
{
    // An interval of 0 gives pages with no refresh line, except the first page after an action,
    // which gets a refresh of 5 once.
    win->Web.RefreshInterval = 0;
    Connect();
    auto refreshOf = [](const std::vector<std::string>& page) {
        return page.size() > 1 && page[1].find("refresh") != std::string::npos ? page[1] : std::string("none");
    };
    EXPECT_EQ(refreshOf(server.Page(0, "")), "none");
    server.Send("Action!");
    server.Send("MainModul.X");
    server.Send("1");
    EXPECT_EQ(refreshOf(server.Page(0, "")), "<meta http-equiv=\"refresh\" content=\"5\">");
    EXPECT_EQ(refreshOf(server.Page(0, "")), "none");
}

TEST_F(WebLinkTest, WrongAcknowledgementsStopTheLinkUntilTheNextModeSwitch)
{
    Connect();
    win->SetRunMode(false);
    ASSERT_EQ(win->Web.AckCounter, 25);
    // Each wrong acknowledgement lowers the counter by one. At 0 the link is still up, and the
    // 26th page with a wrong acknowledgement closes it.
    for (int i = 0; i < 25; ++i)
        server.Page(0, "MainModul.none", "wrong");
    ASSERT_TRUE(test::WaitUntil([&] { return win->Web.AckCounter == 0; }));
    EXPECT_TRUE(link().Connected()) << "25 pages go without the right acknowledgement";
    server.Page(0, "MainModul.none", "wrong");
    EXPECT_TRUE(server.Closed());
    EXPECT_FALSE(link().Connected());
    // With the counter at 0, no restart is due; the mode switch below refills it, and a restart is
    // due again.
    EXPECT_FALSE(TForm1::WebLinkRestartDue(true, false, 2, false, win->Web.AckCounter)) << "no reconnect";
    win->SetRunMode(false);
    EXPECT_TRUE(TForm1::WebLinkRestartDue(true, false, 2, false, win->Web.AckCounter));
}

TEST_F(WebLinkTest, ShutDownStopsAndAGoneServerIsFoundAgain)
{
    Connect();
    // The server's ShutDown! closes the connection from the program's side.
    server.Send("ShutDown!");
    EXPECT_TRUE(server.Closed());
    EXPECT_FALSE(link().Connected());
    // What the 10 s timer does.
    link().StartWebLink();
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Handshake(link().Secret));
    EXPECT_EQ(server.Page(0, "MainModul.none").size(), 5u);
    // The server goes away by itself: the link is off, ready to be started again.
    server.peer->close();
    ASSERT_TRUE(test::WaitUntil([&] { return !link().Connected() && !link().Ready(); }));
    link().StartWebLink();
    ASSERT_TRUE(server.Accept());
    EXPECT_TRUE(server.Handshake(link().Secret));
}

TEST_F(WebLinkTest, PeerWithoutTheSecretIsRefusedBeforeAnyAction)
{
    struct Case {
        const char* what;
        std::function<void(ScriptedServer&)> play;
    };
    // The three cases are: sending commands without a proof, a proof made with the wrong secret,
    // and the program's own program-role proof sent back.
    const std::vector<Case> cases = {
        {"commands at once", [](ScriptedServer& s) { s.Read(); }},
        {"a wrong proof",
         [](ScriptedServer& s) {
             const std::string hello = s.Read();
             s.Send("Proof=" + weblink::Proof("guessed", weblink::kServerRole, hello.substr(6)));
         }},
        {"the program's own proof sent back",
         [](ScriptedServer& s) {
             const std::string hello = s.Read();
             s.Send("Proof=" + weblink::Proof("per-run secret", weblink::kProgramRole, hello.substr(6)));
         }},
    };
    TWebProbe* p = AddProbe("P1");
    for (const Case& c : cases) {
        // Each case starts from a stopped link, so the publish mode opens a new connection.
        link().StopWebLink();
        const int refused = link().RefusedPeers;
        win->SetPublishMode(2);
        ASSERT_TRUE(server.Accept()) << c.what;
        c.play(server);
        server.Send("Action!");
        // The action is sent after the failed handshake; it must not reach the probe before the
        // refusal.
        server.Send("Client1.FPL0.MainModul.P1=on");
        server.Send("12");
        EXPECT_TRUE(server.Closed()) << c.what;
        EXPECT_EQ(link().RefusedPeers, refused + 1) << c.what;
        EXPECT_TRUE(p->Submits.empty()) << c.what;
    }
}

TEST_F(WebLinkTest, SilentPeerIsRefusedAfterTheReadTimeOut)
{
    // With a 200 ms limit, a peer that never answers the Hello is refused and closed.
    link().ReadTimeoutMs = 200;
    win->SetPublishMode(2);
    ASSERT_TRUE(server.Accept());
    EXPECT_TRUE(server.Closed());
    EXPECT_EQ(link().RefusedPeers, 1);
}

TEST_F(WebLinkTest, MalformedNumbersCostOneCommandNotTheLink)
{
    TWebProbe* p = AddProbe("P1");
    Connect();
    // A panel number that is not a number still gets an answer: a page of 0 lines, which the
    // server acknowledges.
    server.Send("FPL=two");
    server.Send("");
    EXPECT_EQ(server.Read(), "0") << "an empty page keeps both sides in step";
    server.Send(weblink::kAck);
    server.Send("Action!");
    server.Send("MainModul.P1");
    // An action code that is not a number drops only that action; the next one, with code 3, is
    // carried out.
    server.Send("one");
    server.Send("Action!");
    server.Send("MainModul.P1");
    server.Send("3");
    EXPECT_EQ(server.Page(0, "MainModul.none").size(), 5u);
    EXPECT_EQ(p->Actions, std::vector<int>{3});
}

TEST_F(WebLinkTest, PublishModeWhileRunningFollowsTheRunMode)
{
    // Mode 1 publishes only in run mode. Leaving run mode with mode 1 set closes the link, and
    // mode 0 keeps it off.
    win->SetPublishMode(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(server.listener.waitForNewConnection(200)) << "mode 1 in design mode stays off";
    win->SetRunMode(true);
    win->SetPublishMode(1);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.Handshake(link().Secret));
    win->SetRunMode(false);
    win->SetPublishMode(1);
    EXPECT_TRUE(server.Closed());
    win->SetPublishMode(0);
    EXPECT_FALSE(link().Connected());
}

TEST(WebData, PlusIsABlankAndAnEncodedPlusStaysAPlus)
{
    // "+" is a blank, "%2B" is a plus, and percent escapes decode to raw bytes. A lone "%" is kept
    // as it is, and an empty input gives an empty output.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a+b", "a b"}, {"a%2Bb", "a+b"}, {"%C3%A4%20x", "\xC3\xA4 x"}, {"100%", "100%"}, {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DecodeWebData(in), out) << in;
}

} // namespace
} // namespace vk
