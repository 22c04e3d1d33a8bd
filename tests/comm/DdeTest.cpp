/*
 * Tests the DDE server and client components by building sheets in process, stepping their
 * simulation under a fake clock, and checking item names, texts and connection state. ServerSheet
 * places test sources wired to servers. changes() compares the items' texts with a snapshot the
 * caller keeps, and that is how the tests count updates per step. Each test must call setUp first:
 * it registers the component classes and gives the shared server conversation a per-process
 * service name that the clients then dial. Conversations answer through Qt events, so the tests
 * pump the event loop with QTest waits, and the last test feeds the frame reader partial, doubled
 * and damaged bytes.
 */
#include "comm/BT_DDE.h"
#include "comm/CommRegister.h"
#include "comm/DdeLink.h"
#include "core/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "support/CircuitParts.h"

#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vk;
using namespace vk::test;

namespace {

// The service of this test program's own server, unique per process so that
// parallel test runs do not meet.
std::string ownService()
{
    // The pid makes the name differ between processes, while every call within one process returns
    // the same text, so clients built from it reach the server named in setUp.
    return "vktest-dde-" + std::to_string(::getpid());
}

// Registration and the service name must be in place before any component is made or the shared
// conversation is first used, so every test calls this first.
void setUp()
{
    RegisterCoreClasses();
    RegisterCommComponentClasses();
    SetDdeServiceName(ownService());
}

bool waitFor(const std::function<bool()>& done)
{
    // Polls done while processing Qt events, for at most 3000 ms; false means it never became true
    // in that time.
    return QTest::qWaitFor(done, 3000);
}

// A sheet with one server of `inputs` inputs, each driven by a source.
struct ServerSheet {
    TPlatine sheet;
    // All sources in placement order across servers, so sources[i] drives the i-th input counted
    // over the servers in the order they were added.
    std::vector<TTestSource*> sources;
    std::vector<TBT_DDE_Server*> servers;

    // Places `inputs` sources 300 units apart downward from y, then a server to their right, and
    // wires each source's first output to the server input of the same index; the returned server
    // is owned by the sheet.
    TBT_DDE_Server& addServer(int inputs, int y)
    {
        // Sources first: they calculate before the server in a step.
        std::vector<TTestSource*> own;
        for (int i = 0; i < inputs; ++i)
            own.push_back(&Place(sheet, MakeObject<TTestSource>(), 200, y + 300 * i));
        auto s = MakeObject<TBT_DDE_Server>();
        // The input count is set before placing, so the placed server already has the inputs that
        // the wires below attach to.
        s->SetInputCount(inputs);
        auto& server = Place(sheet, std::move(s), 1000, y);
        for (int i = 0; i < inputs; ++i) {
            sheet.AddWire(WiringPoint(own[size_t(i)]->Out(0)), WiringPoint(server.In(i)));
            sources.push_back(own[size_t(i)]);
        }
        servers.push_back(&server);
        return server;
    }
    // Prepares and starts the whole sheet; the tests then advance it one SimStep at a time.
    void start()
    {
        sheet.SelectAll(false);
        sheet.PrepareSimulation();
        sheet.SimStartAll();
    }
};

// The items whose text changed since `before`, as "<item>=<text>".
std::vector<std::string> changes(const ServerSheet& s, std::vector<std::string>& before)
{
    // before needs one entry per item over all servers, in server order and then item order, and
    // it is updated in place so the next call reports only newer changes; e.g. before {"0","0"}
    // with texts "0","11" gives {"MAIN_DDES1_S1=11"} and leaves before as {"0","11"}.
    std::vector<std::string> out;
    size_t k = 0;
    for (TBT_DDE_Server* server : s.servers)
        for (const auto& item : server->Items()) {
            if (item->Text() != before[k])
                out.push_back(item->Name() + "=" + item->Text());
            before[k++] = item->Text();
        }
    return out;
}

} // namespace

// Item names join the sheet name, "DDES", the server's number counted from 1 in placement order,
// "_S" and the input index, so the second input of the first server is MAIN_DDES1_S1.
TEST(Dde, ServerItemsAreNamedBySheetPathPrefixNumberAndInput)
{
    setUp();
    ServerSheet s;
    auto& a = s.addServer(2, 200);
    auto& b = s.addServer(3, 1200);
    ASSERT_EQ(a.Items().size(), 2u);
    ASSERT_EQ(b.Items().size(), 3u);
    EXPECT_EQ(a.Items()[1]->Name(), "MAIN_DDES1_S1");
    EXPECT_EQ(b.Items()[0]->Name(), "MAIN_DDES2_S0");
    // A new item's text is "0" before any simulation step.
    EXPECT_EQ(b.Items()[0]->Text(), "0");
    EXPECT_EQ(b.In(2).Name, "S2");
    // The shared conversation's lookup returns the very object the server holds.
    EXPECT_EQ(&*TDdeServerConv::Shared().Find("MAIN_DDES2_S2"), b.Items()[2].get());
    EXPECT_TRUE(TDdeServerConv::Shared().Listening());

    // A component without a number has no items; a renamed sheet renames them.
    auto loose = MakeObject<TBT_DDE_Server>();
    // This server was never placed on a sheet, so it has no number and creating its items yields
    // none.
    loose->CreateDdeServerItems();
    EXPECT_TRUE(loose->Items().empty());
    // After a rename, recreating the items gives them names built on the new sheet name, and the
    // old names are no longer found.
    s.sheet.SetSheetName("MAIN_M3");
    s.sheet.CreateDdeItems();
    EXPECT_EQ(a.Items()[0]->Name(), "MAIN_M3_DDES1_S0");
    EXPECT_EQ(TDdeServerConv::Shared().Find("MAIN_DDES1_S0"), nullptr);
}

TEST(Dde, ServersTakeTurnsAtMostOneItemPerMillisecond)
{
    setUp();
    FakeClock clock;
    ScopedClock use(clock);
    ServerSheet s;
    s.addServer(2, 200);
    s.addServer(2, 1400);
    // Distinct values, so each change names exactly one item.
    const double values[] = {10, 11, 20, 21};
    for (size_t i = 0; i < 4; ++i)
        s.sources[i]->Value = values[i];
    s.start();
    // One entry per item, matching the items' initial text "0".
    std::vector<std::string> before(4, "0");
    std::vector<std::string> seen;
    double lastAt = -1, at = 0;
    // Half-millisecond steps: only every second one or less may update.
    for (int step = 0; step < 40 && seen.size() < 4; ++step) {
        clock.AdvanceMs(0.5);
        at += 0.5;
        s.sheet.SimStep();
        auto c = changes(s, before);
        // Across both servers together, at most one item changes per step.
        ASSERT_LE(c.size(), 1u) << "step " << step;
        if (!c.empty()) {
            // lastAt below zero marks that no update has been seen yet.
            if (lastAt >= 0)
                EXPECT_GE(at - lastAt, 1.0) << c[0];
            lastAt = at;
        }
        seen.insert(seen.end(), c.begin(), c.end());
    }
    // Expected order: the two servers take turns, and each one goes from its last input down to
    // its first.
    const std::vector<std::string> order = {"MAIN_DDES1_S1=11", "MAIN_DDES2_S1=21", "MAIN_DDES1_S0=10",
                                            "MAIN_DDES2_S0=20"};
    EXPECT_EQ(seen, order);
    s.sheet.SimStopAll();
}

TEST(Dde, SingleServerUpdatesOnEverySecondEligibleStep)
{
    setUp();
    FakeClock clock;
    ScopedClock use(clock);
    ServerSheet s;
    s.addServer(1, 200);
    s.start();
    std::vector<std::string> before(1, "0");
    std::string updates;
    for (int step = 0; step < 8; ++step) {
        // The value differs on every step, so each step always has a new text that could be
        // published.
        s.sources[0]->Value = step + 1;
        clock.AdvanceMs(1);
        s.sheet.SimStep();
        updates += changes(s, before).empty() ? '.' : 'U';
    }
    // With 1 ms steps, only every second step publishes, starting with the first.
    EXPECT_EQ(updates, "U.U.U.U.");
    s.sheet.SimStopAll();
}

TEST(Dde, ClientFollowsAnItemOfAnotherSheetAndPokesOnTheFallingEdge)
{
    setUp();
    FakeClock clock;
    ScopedClock use(clock);
    ServerSheet server;
    auto& srv = server.addServer(2, 200);
    server.sources[0]->Value = 42;
    server.start();

    // The other "program": a sheet with a client and a poking client.
    TPlatine other;
    auto& text = Place(other, MakeObject<TTestSource>(), 200, 1200);
    auto& clk = Place(other, MakeObject<TTestSource>(), 200, 1600);
    auto& client = Place(other, MakeObject<TBT_DDE_Client>(), 1000, 200);
    // Service, topic and item name the first server's input S0 on this process's own server.
    client.Service = ownService();
    client.Topic = "DDE";
    client.Item = "MAIN_DDES1_S0";
    auto& poke = Place(other, MakeObject<TBT_DDE_Client_Poke>(), 1000, 1200);
    poke.Service = ownService();
    poke.Topic = "DDE";
    poke.Item = "MAIN_DDES1_S1";
    // The poke client's text input "$" and clock input "|CLK" are looked up by pin name.
    other.AddWire(WiringPoint(text.Out(0)), WiringPoint(PinNamed(poke.Inputs, "$")));
    other.AddWire(WiringPoint(clk.Out(0)), WiringPoint(PinNamed(poke.Inputs, "|CLK")));
    text.Value = 75;   // a whole number: its text is the same in every locale
    other.SelectAll(false);
    other.PrepareSimulation();
    other.SimStartAll();
    ASSERT_TRUE(client.Connected);
    ASSERT_TRUE(poke.Connected);
    EXPECT_EQ(client.Conversation(), poke.Conversation()) << "same service and topic share one conversation";

    // Advances 1 ms, steps the server sheet, processes events so the messages between the two
    // sheets are delivered, and then steps the client sheet.
    auto stepBoth = [&] {
        clock.AdvanceMs(1);
        server.sheet.SimStep();
        QCoreApplication::processEvents();
        other.SimStep();
    };
    // The server publishes S0 ("42") on its turn; the client puts it out.
    EXPECT_TRUE(waitFor([&] {
        stepBoth();
        return client.Out(0).Text == "42";
    }));

    // A rising clock pokes nothing; the falling edge pokes the text.
    clk.SetHigh(true);
    for (int i = 0; i < 3; ++i)
        other.SimStep();
    // Gives any poke time to arrive, so the check below would see it had the rising edge poked.
    QTest::qWait(50);
    EXPECT_NE(srv.Items()[1]->Text(), "75");
    clk.SetHigh(false);
    other.SimStep();
    EXPECT_TRUE(waitFor([&] { return srv.Items()[1]->Text() == "75"; }));
    // The poked item's clients hear of it: the poke client follows S1.
    EXPECT_TRUE(waitFor([&] {
        other.SimStep();
        return poke.Out(0).Text == "75";
    }));

    // Stopping the client sheet disconnects the client and drops its conversation.
    other.SimStopAll();
    EXPECT_FALSE(client.Connected);
    EXPECT_EQ(client.Conversation(), nullptr);
    server.sheet.SimStopAll();
}

TEST(Dde, PeerThatGoesAwayLeavesTheClientUnconnectedUntilARetrySucceeds)
{
    setUp();
    FakeClock clock;
    ScopedClock use(clock);
    // 30001 ms is just past a multiple of 3000, so the next 3 s mark is 33000.
    clock.SetTickCountMs(3000 * 10 + 1);
    const std::string service = ownService() + "-peer";
    // A separate server conversation under its own service, holding one item whose text is
    // "first".
    auto peer = std::make_unique<TDdeServerConv>(service, "Values");
    auto item = std::make_unique<TDdeServerItem>("Level", *peer, "first");

    TPlatine sheet;
    auto& client = Place(sheet, MakeObject<TBT_DDE_Client>(), 1000, 200);
    client.Service = service;
    client.Topic = "Values";
    client.Item = "Level";
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    sheet.SimStartAll();
    ASSERT_TRUE(client.Connected);
    EXPECT_TRUE(waitFor([&] {
        sheet.SimStep();
        return client.Out(0).Text == "first";
    }));

    // The peer ends mid-conversation: the client is unconnected, keeps its
    // output and does not retry before the next 3 s mark.
    item.reset();
    peer.reset();
    EXPECT_TRUE(waitFor([&] { return !client.Connected; }));
    peer = std::make_unique<TDdeServerConv>(service, "Values");
    item = std::make_unique<TDdeServerItem>("Level", *peer, "second");
    // 20 steps of 100 ms take the tick from 30001 to 32001, still before the 33000 mark, so no
    // retry may happen.
    for (int i = 0; i < 20; ++i) {
        clock.AdvanceMs(100);
        sheet.SimStep();
    }
    EXPECT_FALSE(client.Connected);
    EXPECT_EQ(client.Out(0).Text, "first");
    // Reaching 33000 allows the retry, and a single step then connects.
    clock.SetTickCountMs(3000 * 11);
    sheet.SimStep();
    EXPECT_TRUE(client.Connected);
    EXPECT_TRUE(waitFor([&] {
        sheet.SimStep();
        return client.Out(0).Text == "second";
    }));
    sheet.SimStopAll();
}

TEST(Dde, ConversationsByServiceAndTopic)
{
    setUp();
    TPlatine sheet;
    struct Case {
        const char* service;
        const char* topic;
        bool connected;
    };
    const Case cases[] = {
        {"own", "DDE", true},            // 0
        {"own", "DDE", true},            // 1: shares 0's conversation
        {"own", "Other", true},          // 2: linked at first, refused by the server
        {"nobody-serves-this", "DDE", false},
    };
    std::vector<TBT_DDE_Client*> clients;
    int y = 200;
    for (const Case& c : cases) {
        // y += 600 puts the clients at 800, 1400, 2000 and 2600.
        auto& client = Place(sheet, MakeObject<TBT_DDE_Client>(), 1000, y += 600);
        // "own" stands for this process's own server service.
        client.Service = std::string(c.service) == "own" ? ownService() : c.service;
        client.Topic = c.topic;
        clients.push_back(&client);
    }
    // The shared server conversation is used before the clients start, so the own service has a
    // server to answer them.
    TDdeServerConv::Shared();
    sheet.SelectAll(false);
    sheet.PrepareSimulation();
    sheet.SimStartAll();
    for (size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(clients[i]->Connected, cases[i].connected) << i;
    EXPECT_EQ(clients[0]->Conversation(), clients[1]->Conversation());
    EXPECT_NE(clients[0]->Conversation(), clients[2]->Conversation());
    EXPECT_TRUE(waitFor([&] { return !clients[2]->Connected; })) << "an unserved topic closes the link";
    // After the refusal, client 0 on the same service must stay connected.
    QTest::qWait(50);
    EXPECT_TRUE(clients[0]->Connected);
    sheet.SimStopAll();
}

TEST(Dde, ClientStreamsServiceTopicAndItem)
{
    setUp();
    auto c = MakeObject<TBT_DDE_Client>();
    c->Service = "velmarok40";
    c->Topic = "DDE";
    c->Item = "MAIN_DDES1_S0";
    TStream s;
    TWriter w(s);
    c->SaveToStream(w);
    s.seek(0);
    TReader r(s);
    auto copy = MakeObject<TBT_DDE_Client>();
    // Loads with the version argument 46 into a fresh client from the bytes just saved.
    copy->LoadFromStream(r, 46);
    // Loading uses up exactly the bytes that saving wrote.
    EXPECT_EQ(s.remaining(), 0u);
    auto& back = *copy;
    EXPECT_EQ(back.Service, "velmarok40");
    EXPECT_EQ(back.Topic, "DDE");
    EXPECT_EQ(back.Item, "MAIN_DDES1_S0");
}

TEST(Dde, DamagedFramesAreRefused)
{
    // One complete frame of type 'D' carrying two fields, used as the template for every case.
    std::string ok = DdeFrame('D', {"item", "text"});
    std::vector<TDdeMessage> out;
    std::string partial = ok.substr(0, 7);
    // A cut frame is not an error: the call succeeds, yields nothing and leaves the bytes in
    // place.
    EXPECT_TRUE(DdeTakeFrames(partial, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(partial.size(), 7u) << "a partial frame waits for its rest";
    std::string two = ok + ok;
    // out was still empty, so out[1] is the second of two frames taken from one buffer.
    EXPECT_TRUE(DdeTakeFrames(two, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].Fields, (std::vector<std::string>{"item", "text"}));
    std::string bad = ok;
    bad[6] = char(0x7f);   // a field longer than its frame
    EXPECT_FALSE(DdeTakeFrames(bad, out));
    // Four bytes on their own that the reader refuses rather than keeping them as a partial frame
    // to wait for.
    std::string huge("\xff\xff\xff\x7f", 4);
    EXPECT_FALSE(DdeTakeFrames(huge, out));
}
