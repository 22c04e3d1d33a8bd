// Program entry of "velmarok40".
#include "app/Main.h"
#include "app/main/Program.h"
#include "comm/ModuleConfigTool.h"

#include <QApplication>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

int main(int argc, char** argv)
{
    // A terminate or interrupt signal closes the window as a close request
    // from outside, from the event loop. The handler is in place before the
    // project loads, so that a signal during a slow start is not lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        struct sigaction sa = {};
        sa.sa_handler = OnTerminate;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
    }

    // Media play back through Qt's FFmpeg back end: it needs nothing beyond
    // the Qt Multimedia package, where the GStreamer one needs plug-in
    // packages and fails hard without them. A user's choice stands.
    setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);
    // The browser engine refuses to start its sandbox for root; as root
    // (a test bench run by the administrator) it runs without it.
    if (::geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The panel's web browser view shares the windows' OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velmarok 4.0");
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i)
        params.emplace_back(argv[i]);

    // The module configuration tools are this program under another name (a
    // link named after the tool: argv[0], since the program file's own path
    // resolves links) or with a switch.
    if (const auto tool = vk::ModuleToolOf(argc > 0 ? argv[0] : "", params); tool != vk::TModuleTool::None) {
        std::setlocale(LC_NUMERIC, "C");
        // No main window takes the close request: a signal ends the tool.
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        return vk::RunModuleConfigTool(tool);
    }

    // Create puts LC_NUMERIC back to "C" after QApplication set it from the
    // environment.
    vk::TProgram program;
    program.Launch(QCoreApplication::applicationFilePath().toStdString(), params);

    // The signal's byte waits in the pair until the event loop reads it.
    if (g_signalPipe[0] >= 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&program] {
            char c;
            [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
            program.Terminate();
        });
    }

    const int rc = app.exec();
    program.Main().FormDestroy();
    return rc;
}
