// The raw TCP interface stepped by hand against scripted peers on 127.0.0.1.
#include "comm/IO_TCP_Pure.h"
#include "comm/NetLinks.h"
#include "comm/NetSocket.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "support/NetPeers.h"
#include "support/TempDir.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace vk;
using vk::test::FreeTcpPort;
using vk::test::WaitUntil;

// Merged pins: inputs of the component $TX 0, |SND 1, |REC 2; outputs $RX 0, CN 1, BSY 2.
TEST(PureTCPInterface, ClientSendsOnFallingEdgeAndReceivesByItsSeparator)
{
    TNetLinks links;
    uint16_t port = FreeTcpPort();
    // The peer listens before SimStart so that the client's connect attempt at start finds a
    // listener, and Accept waits up to 2000 ms for it.
    TNetListener peer;
    ASSERT_TRUE(peer.Listen("127.0.0.1", port));
    TPureTCP t;
    t.TcpPort = port;
    t.PrefixText = "$02";
    t.SuffixText = "13 10";
    t.SimStart();
    TNetConnection server(peer.Accept(2000));
    ASSERT_TRUE(server.Connected());
    t.MachEsJetzt();
    // Output pin 1 (CN) reads 5 while the link is connected.
    EXPECT_EQ(t.GetInputValue(1), 5.0L);

    t.SetText(0, "AB");
    t.SetValue(1, 5); // rising: nothing goes out
    t.MachEsJetzt();
    std::string got;
    server.ReadSome(got, 50);
    EXPECT_EQ(got, "");
    // The falling edge of the send clock sends the text framed by prefix and suffix: 1 + 2 + 2 = 5
    // bytes.
    t.SetValue(1, 0);
    t.MachEsJetzt();
    WaitUntil([&] { server.ReadSome(got, 10); return got.size() >= 5; });
    EXPECT_EQ(got, std::string("\x02" "AB\r\n"));

    // A reception: busy from the falling edge of the receive clock until the
    // message (up to the default separator, byte 13) has come.
    t.SetValue(2, 5);
    t.MachEsJetzt();
    t.SetValue(2, 0);
    t.MachEsJetzt();
    // Output pin 2 (BSY) goes to 1 on the falling edge of the receive clock.
    EXPECT_EQ(t.GetInputValue(2), 1.0L);
    // Reception stops at byte 13, so "12.5" becomes the received text and the trailing "XY" is not
    // part of it.
    server.Write("12.5\rXY", 7);
    ASSERT_TRUE(WaitUntil([&] { t.MachEsJetzt(); return t.GetInputValue(2) == 0.0L; }));
    EXPECT_EQ(t.getStringInput(0), "12.5");

    server.Disconnect();
    // Once the peer closes, CN falls back to 0.
    EXPECT_TRUE(WaitUntil([&] { t.MachEsJetzt(); return t.GetInputValue(1) == 0.0L; }));
    t.SimStop();
    links.RunStopped();
}

TEST(PureTCPInterface, ServerTakesFixedLengthsAndSendsToEveryPeer)
{
    TNetLinks links;
    uint16_t port = FreeTcpPort();
    TPureTCP t;
    t.Mode = 1;
    t.TcpPort = port;
    // With Synchronisation 1, a reception takes FixedLength bytes rather than reading up to a
    // separator, so 7 written bytes yield "1234".
    t.Synchronisation = 1;
    t.FixedLength = 4;
    t.SimStart();
    links.RunStarted();
    TNetConnection a, b;
    a.Host = b.Host = "127.0.0.1";
    a.Port = b.Port = port;
    ASSERT_TRUE(a.Connect(2000));
    ASSERT_TRUE(b.Connect(2000));
    // Wait until both peers are accepted and CN reads 5.
    ASSERT_TRUE(WaitUntil([&] { t.MachEsJetzt(); return t.GetInputValue(1) == 5.0L; }));

    a.Write("1234567", 7);
    t.SetValue(2, 5);
    t.MachEsJetzt();
    t.SetValue(2, 0);
    t.MachEsJetzt();
    EXPECT_EQ(t.GetInputValue(2), 1.0L);
    ASSERT_TRUE(WaitUntil([&] { t.MachEsJetzt(); return t.GetInputValue(2) == 0.0L; }));
    EXPECT_EQ(t.getStringInput(0), "1234");

    QThread::msleep(100); // the second peer's accept has surely run
    t.SetText(0, "hi");
    t.SetValue(1, 5);
    t.MachEsJetzt();
    // The short pause keeps the rising and falling edges in separate steps.
    QThread::msleep(2);
    t.SetValue(1, 0);
    t.MachEsJetzt();
    // In server mode each connected peer gets the text, and with no prefix or suffix set it
    // arrives as exactly "hi".
    for (TNetConnection* c : {&a, &b}) {
        std::string got;
        WaitUntil([&] { c->ReadSome(got, 10); return got.size() >= 2; });
        EXPECT_EQ(got, "hi");
    }
    t.SimStop();
    links.RunStopped();
}

TEST(PureTCPInterface, StreamAndHardwareSettings)
{
    TPureTCP a;
    a.Mode = 1;
    a.Host = "10.0.0.9";
    a.TcpPort = 4321;
    a.Synchronisation = 1;
    a.FixedLength = 12;
    a.SeparatorText = "10";
    a.PrefixText = "\"<\"";
    a.SuffixText = "$3E";
    a.ReadTimeout = 1500;
    TStream s;
    TWriter w(s);
    // The settings are written to the stream, which is then rewound and read into a fresh object.
    a.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TPureTCP b;
    b.readFromStream(s, r);
    EXPECT_EQ(b.Mode, 1);
    EXPECT_EQ(b.Host, "10.0.0.9");
    EXPECT_EQ(b.TcpPort, 4321);
    EXPECT_EQ(b.Synchronisation, 1);
    EXPECT_EQ(b.FixedLength, 12);
    EXPECT_EQ(b.SeparatorText, "10");
    EXPECT_EQ(b.PrefixText, "\"<\"");
    EXPECT_EQ(b.SuffixText, "$3E");
    EXPECT_EQ(b.ReadTimeout, 1500);

    vk::test::TempDir dir;
    TIniFile ini(dir.path() + "/hw.ini");
    // The file has no HW1 section yet, so Host is loaded from the default, "0".
    b.LoadSettings(ini, "HW1");
    EXPECT_EQ(b.Host, "0") << "a missing ADDRESS key";
    // SaveSettings stores Host under ADDRESS, along with Name "$TCP".
    a.SaveSettings(ini, "HW2");
    EXPECT_EQ(ini.ReadString("HW2", "ADDRESS", ""), "10.0.0.9");
    EXPECT_EQ(ini.ReadString("HW2", "Name", ""), "$TCP");
}
