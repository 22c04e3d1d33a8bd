/*
 * Carries panel-window messages between processes over a local socket in the per-user socket
 * folder. SendPanelWindowMessage connects as a client, writes one 8-byte frame (message number,
 * then parameter, each as four bytes low first) and allows up to a second for each step.
 * TPanelMessageServer::Start first checks whether the name is already taken, then listens. For
 * each connection it decodes every complete 8-byte frame into a call of the receiver. Stop closes
 * and frees the server, and Start and the destructor both run it.
 */
#include "app/PanelMessageServer.h"

#include "platform/UserSocket.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vk {

std::string PanelMessageFolder() { return UserSocketFolder(); }

std::string PanelWindowServerName()
{
    const std::string dir = PanelMessageFolder();
    // An empty folder gives an empty name, which both the sender and Start treat as failure.
    return dir.empty() ? std::string() : dir + "/velmarok-panel";
}

bool SendPanelWindowMessage(uint32_t msg, int32_t lParam, const std::string& serverName)
{
    const std::string name = serverName.empty() ? PanelWindowServerName() : serverName;
    if (name.empty())
        return false;
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(name));
    // A missing or silent server ends here after at most one second, returning false with nothing
    // sent.
    if (!s.waitForConnected(1000))
        return false;
    uint8_t buf[8];
    // Little-endian split: msg 0x47B gives buf[0]=0x7B, buf[1]=0x04, buf[2]=buf[3]=0. The
    // parameter is cast to unsigned first, so -1 goes out as FF FF FF FF.
    for (int i = 0; i < 4; ++i) {
        buf[i] = uint8_t(msg >> (8 * i));
        buf[4 + i] = uint8_t(uint32_t(lParam) >> (8 * i));
    }
    s.write(reinterpret_cast<const char*>(buf), 8);
    // True means only that the bytes left this socket within a second, not that the receiver
    // handled them.
    const bool ok = s.waitForBytesWritten(1000);
    s.disconnectFromServer();
    return ok;
}

TPanelMessageServer::TPanelMessageServer(Receiver receiver) : receiver_(std::move(receiver)) {}

TPanelMessageServer::~TPanelMessageServer() { Stop(); }

bool TPanelMessageServer::Start(const std::string& name)
{
    // Any earlier server is dropped first, so at most one is held.
    Stop();
    const std::string path = name.empty() ? PanelWindowServerName() : name;
    if (path.empty())
        return false;
    server_ = new QLocalServer();
    // Restricts access to the socket to the current user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString n = QString::fromStdString(path);
    // Listening replaces a socket of the same name, so ask first whether a
    // panel window answers on it; a socket left behind by a crash does not.
    {
        QLocalSocket probe;
        probe.connectToServer(n);
        // An answer within 200 ms means another server owns the name; it is left running and Start
        // fails.
        if (probe.waitForConnected(200)) {
            probe.abort();
            delete server_;
            server_ = nullptr;
            return false;
        }
    }
    // A failed listen is retried once after removing the leftover socket; if that fails too, the
    // server is discarded.
    if (!server_->listen(n) && !(QLocalServer::removeServer(n) && server_->listen(n))) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    QObject::connect(server_, &QLocalServer::newConnection, server_, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            // This handler is tied to the server's lifetime, and the socket deletes itself once
            // disconnected.
            QObject::connect(s, &QLocalSocket::readyRead, server_, [this, s] {
                // Whole messages only; anything beyond 64 bytes waiting is junk.
                if (s->bytesAvailable() > 64) {
                    s->abort();
                    return;
                }
                // Reads every full frame now waiting and leaves a partial tail buffered for the
                // next readyRead: 12 waiting bytes give one call and keep 4.
                while (s->bytesAvailable() >= 8) {
                    uint8_t buf[8];
                    if (s->read(reinterpret_cast<char*>(buf), 8) != 8)
                        return;
                    uint32_t msg = 0, lp = 0;
                    for (int i = 0; i < 4; ++i) {
                        msg |= uint32_t(buf[i]) << (8 * i);
                        lp |= uint32_t(buf[4 + i]) << (8 * i);
                    }
                    // Casting back to signed undoes the sender's unsigned cast, so FF FF FF FF
                    // arrives as -1.
                    receiver_(msg, int32_t(lp));
                }
            });
        }
    });
    return true;
}

bool TPanelMessageServer::Listening() const { return server_ && server_->isListening(); }

void TPanelMessageServer::Stop()
{
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
}

} // namespace vk
