/*
 * Tests two sending components: the hotkey sender, which turns the edges of its input into key
 * presses and releases handed to the panel key sink, and the message sender, which writes 12-byte
 * messages to a local socket named by TBtSendMessage::PeerName. KeyLog swaps the global panel key
 * sink for a recorder and puts the earlier sink back when it is destroyed. Peer points
 * XDG_RUNTIME_DIR at a fresh temporary folder and can then listen and collect messages. Each test
 * drives an input with test::Drive, calls Calculate once per step and compares what arrived.
 */
#include "components/BT_Hotkey_Senden.h"
#include "components/Bt_sendmessage.h"
#include "core/ClassRegistry.h"
#include "core/Hotkey.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "tests/support/TempDir.h"

#include "support/ComponentKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

using namespace vk;

namespace {

struct KeyLog {
    std::vector<std::tuple<uint16_t, uint8_t, bool>> keys;
    // Holds the sink in place at construction, so the destructor can restore it for later tests.
    TPanelKeySink previous = PanelKeySink();
    KeyLog()
    {
        // Each event is stored as (key, shift flags, down) in arrival order.
        PanelKeySink() = [this](uint16_t k, uint8_t s, bool down) { keys.emplace_back(k, s, down); };
    }
    ~KeyLog() { PanelKeySink() = previous; }
};

// The signal generator's side: a local server in a private runtime folder
// that collects every 12-byte message.
struct Peer {
    test::TempDir dir;
    std::string savedRuntime;
    QLocalServer server;
    std::vector<QLocalSocket*> conns;
    QByteArray bytes;
    Peer()
    {
        const char* rt = std::getenv("XDG_RUNTIME_DIR");
        // An unset variable is kept as an empty string, so the destructor can tell whether to
        // restore it or unset it.
        savedRuntime = rt ? rt : "";
        std::string folder = dir.path();
        folder.pop_back();
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~Peer()
    {
        // An empty saved value counts as unset, so a variable that was set but empty ends up
        // removed.
        if (savedRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    }
    bool Listen()
    {
        return server.listen(QString::fromStdString(TBtSendMessage::PeerName()));
    }
    // (wParam, lParam) of each whole message that arrived within the time.
    std::vector<std::pair<uint32_t, int32_t>> Messages(size_t expected, int ms = 3000)
    {
        // Polls for up to ms milliseconds, pumping the event loop in 20 ms slices, accepting new
        // connections and reading from all of them; it stops early once expected*12 bytes are in,
        // e.g. 84 bytes for 7 messages.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            while (server.hasPendingConnections())
                conns.push_back(server.nextPendingConnection());
            for (QLocalSocket* c : conns)
                bytes += c->readAll();
            // bytes keeps growing across calls, so a later call also counts and returns the
            // messages of earlier calls.
            if (size_t(bytes.size()) >= expected * 12)
                break;
        }
        std::vector<std::pair<uint32_t, int32_t>> out;
        // Each 12-byte block holds three little-endian 32-bit words, with byte b of word k at
        // offset 4k+b; a partial block at the end is left out.
        for (qsizetype i = 0; i + 12 <= bytes.size(); i += 12) {
            uint32_t w[3] = {};
            for (int k = 0; k < 3; ++k)
                for (int b = 0; b < 4; ++b)
                    w[k] |= uint32_t(uint8_t(bytes[i + 4 * k + b])) << (8 * b);
            EXPECT_EQ(w[0], 0x400u) << "message number";
            out.emplace_back(w[1], int32_t(w[2]));
        }
        return out;
    }
};

} // namespace

TEST(HotkeySender, FallingEdgePressesRisingEdgeReleases)
{
    KeyLog log;
    auto c = MakeObject<TBTHotkey_Senden>();
    EXPECT_EQ(c->In(0).Name, "|SND");
    c->Hotkey->Key = 'A';
    c->Hotkey->ShiftFlags = ssCtrl;
    // unconnected reads high: the very first step releases, which nobody
    // holding the key ignores; later steps at the same level send nothing
    c->Calculate();
    c->Calculate();
    ASSERT_EQ(log.keys.size(), 1u);
    EXPECT_EQ(log.keys[0], std::make_tuple(uint16_t('A'), uint8_t(ssCtrl), false));

    test::Drive snd(*c, 0);
    log.keys.clear();
    // Trace: 5 is no change from high; 0 falls and presses; 0 again sends nothing; 5 rises and
    // releases; 0 presses again.
    for (Extended v : {5.0L, 0.0L, 0.0L, 5.0L, 0.0L})
        snd = v, c->Calculate();
    const std::vector<std::tuple<uint16_t, uint8_t, bool>> expected = {
        {'A', ssCtrl, true}, {'A', ssCtrl, false}, {'A', ssCtrl, true}};
    EXPECT_EQ(log.keys, expected);

    // a run does not reset the level: the key stays down across the start
    c->SimStart();
    log.keys.clear();
    c->Calculate();
    EXPECT_TRUE(log.keys.empty());
}

TEST(HotkeySender, TheKeyReachesReceiversAsThePanelDispatchesIt)
{
    // The receivers' side, as the panel window hands a key to them.
    THotkey receiver;
    receiver.Key = 'A';
    receiver.ShiftFlags = ssCtrl;
    int downs = 0, ups = 0;
    receiver.OnKeyDown = [&](THotkey&) { ++downs; };
    receiver.OnKeyUp = [&](THotkey&) { ++ups; };
    KeyLog log;
    // This replaces KeyLog's recorder with a forward to the receiver, while KeyLog's destructor
    // still restores the sink saved before it.
    PanelKeySink() = [&](uint16_t k, uint8_t s, bool down) {
        if (down)
            receiver.KeyDown(k, s);
        else
            receiver.KeyUp(k);
    };
    const struct {
        uint16_t key;
        uint8_t shift;
        int downs;
    } cases[] = {{'A', ssCtrl, 1}, {'A', 0, 0}, {'A', ssCtrl | ssShift, 0}, {0, ssCtrl, 0}, {'B', ssCtrl, 0}};
    for (const auto& k : cases) {
        downs = ups = 0;
        auto c = MakeObject<TBTHotkey_Senden>();
        c->Hotkey->Key = k.key;
        c->Hotkey->ShiftFlags = k.shift;
        test::Drive snd(*c, 0);
        for (Extended v : {5.0L, 0.0L, 5.0L})
            snd = v, c->Calculate();
        EXPECT_EQ(downs, k.downs) << k.key << "/" << int(k.shift);
        EXPECT_EQ(ups, k.downs);
    }
}

TEST(HotkeySender, HotkeyIsStored)
{
    auto c = MakeObject<TBTHotkey_Senden>();
    c->Hotkey->Key = '7';
    c->Hotkey->ShiftFlags = ssShift | ssAlt;
    TStream s(test::saved(*c), true);
    TReader r(s);
    auto back = MakeObject<TBTHotkey_Senden>();
    // remaining() of 0 shows the loader reads exactly what the save wrote.
    back->LoadFromStream(r, 46);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back->Hotkey->Key, '7');
    EXPECT_EQ(back->Hotkey->ShiftFlags, ssShift | ssAlt);
}

TEST(MessageSender, ChangesOfTheInputReachTheListeningProgram)
{
    Peer peer;
    ASSERT_TRUE(peer.Listen());
    auto c = MakeObject<TBtSendMessage>();
    EXPECT_EQ(c->FunctionCode, 33);
    c->FunctionCode = 40;
    test::Drive e(*c, 0);
    c->SimStart();
    // constant, then out of range (dropped, not sent later), then halves to even
    const Extended inputs[] = {7, 7, 7, 65535, 65535, 65534, -65535, 2.5, 3.5, -2.5, 3.5, -65534.4};
    for (Extended v : inputs)
        e = v, c->Calculate();
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {40, 7}, {40, 65534}, {40, 2}, {40, 4}, {40, -2}, {40, 4}, {40, -65534}};
    EXPECT_EQ(peer.Messages(expected.size()), expected);

    // the first step of a run sends, unless the input is exactly -30000
    c->SimStop();
    c->SimStart();
    e = -30000;
    c->Calculate();
    e = 1;
    c->Calculate();
    // Because earlier messages stay in the buffer, one more than before is awaited, and the newest
    // one must be the step with input 1.
    EXPECT_EQ(peer.Messages(expected.size() + 1).back(), std::make_pair(40u, 1));
    c->SimStop();
}

TEST(MessageSender, WithoutAListenerNothingIsSentAndTheStepGoesOn)
{
    Peer peer;   // a runtime folder without the socket
    auto c = MakeObject<TBtSendMessage>();
    test::Drive e(*c, 0);
    c->SimStart();
    QElapsedTimer t;
    t.start();
    // With no listener, 200 steps must take less than 2 s in total.
    for (int i = 0; i < 200; ++i)
        e = i, c->Calculate();
    QCoreApplication::processEvents();
    EXPECT_LT(t.elapsed(), 2000) << "a missing peer never holds up the steps";
    // a peer that appears later gets the changes from then on
    ASSERT_TRUE(peer.Listen());
    e = 1000;
    c->Calculate();
    // Only the step with input 1000 arrives, with the default code 33; nothing from the 200
    // earlier steps is held back and sent late.
    const auto got = peer.Messages(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::make_pair(33u, 1000));
    c->SimStop();
}

TEST(MessageSender, StoresItsCodeInTwoBytesAndNamesItsFunctions)
{
    auto c = MakeObject<TBtSendMessage>();
    c->FunctionCode = 53;
    const test::Bytes b = test::saved(*c);
    // The code is saved as the last two bytes of the record, low byte first.
    EXPECT_EQ(test::tail(b, 2), (test::Bytes{53, 0}));
    TStream s(b, true);
    TReader r(s);
    auto back = MakeObject<TBtSendMessage>();
    back->LoadFromStream(r, 46);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back->FunctionCode, 53);
    EXPECT_NE(back->GetHintText().find("\rMSG = 53"), std::string::npos);

    SetUiLanguage(0);
    const auto names = TBtSendMessage::FunctionNames();
    // There are 54 names for codes 0 to 53, each starting with its own number.
    ASSERT_EQ(names.size(), 54u);
    EXPECT_EQ(names[0], "0 - Freq. Links +");
    EXPECT_EQ(names[18], "18 - Links  0dB");
    EXPECT_EQ(names[33], "33 - Power On/Off");
    EXPECT_EQ(names[53], "53 - Wave Rechts");
}
