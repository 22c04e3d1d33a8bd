// The panel window's local socket: whole 8-byte messages from other programs
// reach the receiver, parts wait for the rest, junk drops the connection.
#include "app/PanelMessageServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <unistd.h>
#include <utility>
#include <vector>

namespace vk {
namespace {

using Message = std::pair<uint32_t, int32_t>;

class PanelMessageServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start(name)); }

    // Runs the event loop until count messages came or a second passed.
    void WaitFor(size_t count)
    {
        QElapsedTimer t;
        t.start();
        while (received.size() < count && t.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // A client that writes raw bytes: what another program may send.
    void Connect(QLocalSocket& s)
    {
        s.connectToServer(QString::fromStdString(name));
        ASSERT_TRUE(s.waitForConnected(1000));
    }
    static void Send(QLocalSocket& s, const QByteArray& bytes)
    {
        s.write(bytes);
        ASSERT_TRUE(s.waitForBytesWritten(1000));
    }

    const std::string name = "vk-test-messages-" + std::to_string(::getpid());
    std::vector<Message> received;
    TPanelMessageServer server{[this](uint32_t msg, int32_t lParam) { received.emplace_back(msg, lParam); }};
};

TEST_F(PanelMessageServerTest, MessageOfAnotherProgramReachesTheReceiver)
{
    EXPECT_TRUE(server.Listening());
    // Both words little-endian; the parameter keeps its sign.
    ASSERT_TRUE(SendPanelWindowMessage(WM_FPActivate, 0x1002, name));
    ASSERT_TRUE(SendPanelWindowMessage(0x12345678, -2, name));
    WaitFor(2);
    EXPECT_EQ(received, (std::vector<Message>{{WM_FPActivate, 0x1002}, {0x12345678u, -2}}));
}

TEST_F(PanelMessageServerTest, PartsOfAMessageWaitForTheRest)
{
    QLocalSocket s;
    Connect(s);
    // One and a half messages, then the other half.
    Send(s, QByteArray::fromHex("7b04000003000000" "7b040000"));
    WaitFor(1);
    Send(s, QByteArray::fromHex("01000000"));
    WaitFor(2);
    EXPECT_EQ(received, (std::vector<Message>{{WM_FPActivate, 3}, {WM_FPActivate, 1}}));
}

TEST_F(PanelMessageServerTest, MoreThanAFewMessagesAtOnceAreJunk)
{
    QLocalSocket s;
    Connect(s);
    Send(s, QByteArray(200, '\x7b'));
    QElapsedTimer t;
    t.start();
    while (s.state() == QLocalSocket::ConnectedState && t.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(s.state(), QLocalSocket::UnconnectedState);
    EXPECT_TRUE(received.empty());
}

TEST_F(PanelMessageServerTest, NameOfALiveServerIsNotTakenAndFreedByStop)
{
    TPanelMessageServer second{[](uint32_t, int32_t) {}};
    EXPECT_FALSE(second.Start(name));
    EXPECT_FALSE(second.Listening());
    server.Stop();
    EXPECT_FALSE(server.Listening());
    EXPECT_FALSE(SendPanelWindowMessage(WM_FPActivate, 1, name));
    // The name is free again.
    EXPECT_TRUE(second.Start(name));
    EXPECT_TRUE(SendPanelWindowMessage(WM_FPActivate, 1, name));
}

} // namespace
} // namespace vk
