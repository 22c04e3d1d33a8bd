#include "support/NetPeers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vk::test {

uint16_t FreeTcpPort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

bool PythonPeer::Start(const std::string& script, const QStringList& args, int timeoutMs)
{
    Stop();
    QString path = QString::fromStdString(script);
    proc_ = std::make_unique<QProcess>();
    proc_->setProcessChannelMode(QProcess::SeparateChannels);
    proc_->start(QStringLiteral("/usr/bin/python3"), QStringList{path} + args);
    if (!proc_->waitForStarted(timeoutMs)) {
        error_ = "python3 did not start";
        return false;
    }
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < timeoutMs) {
        proc_->waitForReadyRead(100);
        out += proc_->readAllStandardOutput();
        int at = out.indexOf("PORT ");
        int nl = at >= 0 ? out.indexOf('\n', at) : -1;
        if (nl > at) {
            port_ = uint16_t(out.mid(at + 5, nl - at - 5).trimmed().toUInt());
            return port_ != 0;
        }
        if (proc_->state() == QProcess::NotRunning)
            break;
    }
    error_ = "no port from " + script + ": " + proc_->readAllStandardError().toStdString();
    return false;
}

void PythonPeer::Stop()
{
    if (!proc_)
        return;
    proc_->closeWriteChannel();
    if (!proc_->waitForFinished(3000)) {
        proc_->kill();
        proc_->waitForFinished(1000);
    }
    proc_.reset();
    port_ = 0;
}

} // namespace vk::test
