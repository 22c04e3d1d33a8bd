// VKWebServer: serves the program's front panels to browsers. The program
// starts it with the secret in the environment; it listens for the program
// on the line port and for browsers on the HTTP port, both on 127.0.0.1.
//   VKWebServer [--port N] [--http-port N] [--root DIR] [--idle-exit S]
// A port of 0 takes a free one; the ports in use are printed as
// "LINK <port>" and "HTTP <port>".
#include "webserver/WebServer.h"

#include "platform/WebLinkProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

void OnSignal(int)
{
    // Ends the event loop from the loop itself.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int port = vk::weblink::kDefaultPort, httpPort = 31280, idleExit = 0;
    QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/VKWebServer10/";
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& k = args[i];
        const QString& v = args[i + 1];
        if (k == "--port")
            port = v.toInt();
        else if (k == "--http-port")
            httpPort = v.toInt();
        else if (k == "--root")
            root = v;
        else if (k == "--idle-exit")
            idleExit = v.toInt();
        else {
            std::fprintf(stderr, "VKWebServer: unknown option %s\n", qPrintable(k));
            return 2;
        }
    }
    const char* secret = std::getenv(vk::weblink::kSecretVariable);
    if (!secret || !*secret) {
        std::fprintf(stderr, "VKWebServer: no secret in %s; the program starts this server\n",
                     vk::weblink::kSecretVariable);
        return 2;
    }
    QDir().mkpath(root + "/TempFiles");

    vkweb::TLinkServer link(secret, QDir(root).absolutePath().toStdString(), idleExit);
    if (!link.Listen(quint16(port))) {
        std::fprintf(stderr, "VKWebServer: port %d is taken\n", port);
        return 1;
    }
    vkweb::THttpFront http(link);
    const int bound = http.Bind(httpPort);
    if (bound < 0) {
        std::fprintf(stderr, "VKWebServer: HTTP port %d is taken\n", httpPort);
        return 1;
    }
    std::printf("LINK %d\nHTTP %d\n", int(link.Port()), bound);
    std::fflush(stdout);
    std::thread serving([&] { http.Run(); });
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { link.SayShutDown(); });
    const int rc = app.exec();
    http.Stop();
    serving.join();
    return rc;
}
