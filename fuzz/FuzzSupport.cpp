/*
 * Sets up one shared fuzz environment per process: a folder under /tmp named after the process id,
 * a headless Qt application, message boxes that answer no, and the registered classes; Program
 * builds one shown program in that folder on its first call.
 */
#include "FuzzSupport.h"

#include "app/Main.h"
#include "app/main/Program.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace vk::fuzz {

const std::string& WorkDir()
{
    // The lambda runs only on the first call; mkdir -p accepts an existing folder, and a failed
    // command aborts.
    static const std::string dir = [] {
        std::string d = "/tmp/vk-fuzz-" + std::to_string(getpid()) + "/";
        std::string cmd = "mkdir -p '" + d + "'";
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        return d;
    }();
    return dir;
}

void Init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Set before QApplication is constructed, so Qt starts without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // These are static because QApplication keeps references to argc and argv.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives for the whole process
    SetProgramFolder(WorkDir());
    SetMessageBoxHandler([](const MessageRequest&) { return IDNO; });
    RegisterAllClasses();
}

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = WorkDir() + name;
    // Truncating lets each input fully replace the previous file with the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

TProgram& Program()
{
    static TProgram* program = [] {
        auto* p = new TProgram;
        p->Create(WorkDir() + "velmarok40");
        p->Main().FormShow({});
        return p;
    }();
    return *program;
}

} // namespace vk::fuzz
