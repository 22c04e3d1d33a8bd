// The program's composition as main builds it (TProgram): every callback the
// shell keeps between its own objects is filled, and no callback is added to
// the shell's headers without being checked here.
#include "app/Frontpl.h"
#include "app/ComponentsList.h"
#include "app/Dlg_Compiler.h"
#include "app/InternetUpdater.h"
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "app/main/Program.h"
#include "components/AudioInput.h"
#include "components/BT_Hotkey_Senden.h"
#include "components/SystemBlocks.h"
#include "components/SystemInfo.h"
#include "core/Globals.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace vk {
namespace {

// The names of the std::function members declared in the shell's headers.
std::set<std::string> DeclaredCallbacks()
{
    std::set<std::string> names;
    // Matches a std::function member with one or more comma-separated names and an optional
    // initializer. For example, "std::function<void()> OnStart, OnStop;" gives group 1 "OnStart,
    // OnStop". The lazy type part grows past any '>' that is not followed by whitespace, so nested
    // template arguments are taken whole.
    const std::regex member(R"(std::function<.*?>\s+(\w+(?:\s*,\s*\w+)*)\s*(?:=[^;]*)?;)");
    // Matches an accessor that returns a std::function by reference, such as "std::function<...>&
    // PanelSettingsLoader()". The map lists that kind of name with the accessor called.
    const std::regex reference(R"(std::function<.*?>&\s+(\w+)\s*\(\))");
    // VK_TEST_SOURCE_DIR comes from the build. The walk is recursive, so headers in subfolders
    // such as app/main are read too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(VK_TEST_SOURCE_DIR) + "/../app")) {
        if (entry.path().extension() != ".h")
            continue;
        // Each line is searched on its own, so only declarations written on a single line are
        // found.
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            // The member pattern is tried first; the reference pattern is only tried on lines
            // without a member match.
            if (std::regex_search(line, m, member)) {
                std::stringstream list(m[1].str());
                std::string name;
                while (std::getline(list, name, ',')) {
                    // Removes the blanks left after each comma, so "OnStart, OnStop" yields
                    // "OnStart" and "OnStop".
                    name.erase(0, name.find_first_not_of(' '));
                    names.insert(name);
                }
            } else if (std::regex_search(line, m, reference)) {
                names.insert(m[1].str());
            }
        }
    }
    return names;
}

class ShellCompositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value is kept for TearDown; an unset variable and an empty one are both restored
        // as unset.
        const char* rt = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime = rt ? rt : "";
        ::mkdir(dir.file("run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
        // The program folder, the global program state and the message-box answers are all
        // process-wide, so each test sets them fresh and TearDown puts them back.
        SetProgramFolder(dir.path());
        Program() = ProgramState{};
        // Every message box is answered IDNO at once, so no box waits for a user during the test.
        SetMessageBoxHandler([](const MessageRequest&) { return IDNO; });
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        SetProgramFolder("");
        Program() = ProgramState{};
        if (savedRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    }
    test::TempDir dir;
    std::string savedRuntime;
};

TEST_F(ShellCompositionTest, EveryShellCallbackIsFilled)
{
    // Built the way main builds it, so the callbacks checked below are the ones the real program
    // fills.
    TProgram program;
    program.Create(dir.path() + "velmarok40");
    TForm1& f = program.Main();
    ASSERT_NE(f.PanelWindow(), nullptr);
    ASSERT_NE(f.Files(), nullptr);
    ASSERT_NE(f.Run(), nullptr);
    TFrontplatte& p = *f.PanelWindow();
    TProjectFiles& files = *f.Files();
    TRunDriver& run = *f.Run();

    // Name -> filled, for every callback of the shell (a name may stand in
    // several classes: each of them is listed and all must be filled).
    f.SB_SListClick();
    ASSERT_NE(f.SList, nullptr);
    // The updater and compiler are only made on demand, so their callbacks are checked on
    // instances made here.
    const std::unique_ptr<TIUpdater> updater = f.MakeUpdater();
    const std::unique_ptr<TCompiler> compiler = f.MakeCompiler();
    // A multimap, because one name such as ChooseFile or OnTimer is filled in several classes, and
    // each of them is checked.
    std::multimap<std::string, bool> filled = {
        {"ChooseFile", bool(f.ChooseFile)},
        {"ChooseFile", bool(f.SList->ChooseFile)},
        {"OnRefill", bool(f.SList->OnRefill)},
        {"OnStartUpdate", bool(updater->OnStartUpdate)},
        {"ControlHeld", bool(updater->ControlHeld)},
        {"OnCompile", bool(compiler->OnCompile)},
        {"ChooseFolder", bool(compiler->ChooseFolder)},
        {"TimerFactory", bool(f.TimerFactory)},
        {"OnClosed", bool(f.OnClosed)},
        {"IsActiveWindow", bool(f.IsActiveWindow)},
        {"OnTimer", bool(run.SlowTimer().OnTimer)},
        {"OnTimer", bool(run.DisplayTimer().OnTimer)},
        {"OnTimer", bool(run.CloseTimer().OnTimer)},
        {"OnStatusText", bool(run.OnStatusText)},
        {"OnLockEditing", bool(run.OnLockEditing)},
        {"OnRepaintSheet", bool(run.OnRepaintSheet)},
        {"OnPinHint", bool(run.OnPinHint)},
        {"OnCloseAgain", bool(run.OnCloseAgain)},
        {"OnStepError", bool(run.OnStepError)},
        {"OnStop", bool(p.OnStop)},
        {"OnStart", bool(p.OnStart)},
        {"OnCloseApplication", bool(p.OnCloseApplication)},
        {"OnHardware", bool(p.OnHardware)},
        {"OnConfiguration", bool(p.OnConfiguration)},
        {"OnChooseSaveFile", bool(p.OnChooseSaveFile)},
        {"OnChooseOpenFile", bool(p.OnChooseOpenFile)},
        {"PanelSettingsLoader", bool(PanelSettingsLoader())},
        {"OnTitleChanged", bool(files.OnTitleChanged)},
        {"OnRecentFile", bool(files.OnRecentFile)},
        {"OnMacroFolderChanged", bool(files.OnMacroFolderChanged)},
        {"OnProjectReplaced", bool(files.OnProjectReplaced)},
        {"OnChooseSaveFile", bool(files.OnChooseSaveFile)},
    };
    // The component library's hooks into the computer and the windows.
    EXPECT_NE(AudioBackend(), nullptr);
    EXPECT_TRUE(SoundPlayer());
    EXPECT_TRUE(PanelKeySink());
    EXPECT_TRUE(ProgramInfoSource().PanelCaption);
    EXPECT_TRUE(ProgramInfoSource().ActivePanel);
    EXPECT_TRUE(ProgramInfoSource().WebServerRunning);
    // Every listed callback must be set; the failure message names the empty one.
    for (const auto& [name, on] : filled)
        EXPECT_TRUE(on) << name << " is empty in the program";
    const std::set<std::string> declared = DeclaredCallbacks();
    // Guards the reverse check: if the header folder were not found, the set would be empty and
    // the loop below would pass without checking anything.
    EXPECT_GT(declared.size(), 15u) << "the shell's headers were read";
    // Each name declared in app/ must have at least one entry in the map. Names in the map need
    // not be declared.
    for (const std::string& name : declared)
        EXPECT_TRUE(filled.count(name)) << name << " is declared in app/ but not checked here";

    // What the program starts besides: the panel window's socket, the ports
    // and the net links of the main window.
    EXPECT_TRUE(p.MessageServerListening());
    EXPECT_NE(program.SerialPorts(), nullptr);
    EXPECT_NE(program.NetLinks(), nullptr);
    // Closes the main window without asking the user.
    f.RequestQuietClose();
}

} // namespace
} // namespace vk
