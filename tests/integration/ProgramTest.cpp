// The program as a whole: every area's classes registered at start-up, the
// shipped example, and the built program started headless on it.
#include "app/Dlg_Compiler.h"
#include "app/Frontpl.h"
#include "app/Main.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "app/main/Program.h"
#include "comm/NetLinks.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/DialogHooks.h"
#include "components/FileComponents.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/DriverSettings.h"
#include "hardware/serial/IO_srial.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/Io_ports.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/GermanNumbers.h"
#include "ProgramFolderTest.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <unistd.h>
#include <functional>

namespace vk {
namespace {

// The shipped example, found from the test source folder. Tests read it to compare it or to write
// a copy into their temporary folder, and never load it in place.
const std::string programKExample = std::string(VK_TEST_SOURCE_DIR) + "/../examples/first-circuit.prj";

TEST(ProgramClasses, EveryAreaRegistersAtStartUp)
{
    // Registers every area's classes; the repeat right after it shows that registering twice is
    // harmless.
    RegisterAllClasses();
    RegisterAllClasses();  // a second call changes nothing
    // Component classes are checked in the class registry. Each failing name is streamed into its
    // expectation, so a failure says which class is missing.
    for (const char* name : {"TBauteil", "TSegment", "TMakro", "TText", "TBTInverter", "TBTExor", "TBTFPActivate",
                             "TBTLed", "TBTSchalter", "TBTGraf", "TBTHardware"})
        EXPECT_TRUE(IsClassRegistered(name)) << name;
    // Interface classes have a registry of their own, so they are checked with
    // IsInterfaceClassRegistered and not with IsClassRegistered.
    for (const char* name : {"TK8055", "TTCP", "TPureTCP", "TModbus_ReadCoils"})
        EXPECT_TRUE(IsInterfaceClassRegistered(name)) << name;
}

// Adds nothing to ProgramFolderTest. Each test builds its own TProgram under the fixture's
// temporary program folder, where message boxes are answered No and recorded in `boxes`.
class ProgramTest : public test::ProgramFolderTest {
protected:
};

TEST_F(ProgramTest, OwnsTheSerialPortsAndTheNetLinksForItsLifetime)
{
    // Held through a pointer, so the checks after the close can still ask the program object for
    // its serial ports and net links.
    auto p = std::make_unique<TProgram>();
    // Create takes the path of the program file in the temporary program folder; no program file
    // has to exist there for this.
    p->Create(dir.path() + "velmarok40");
    // The table that TSerialPortTable::Current() returns is the one the program owns.
    EXPECT_EQ(&TSerialPortTable::Current(), p->SerialPorts());
    ASSERT_NE(p->NetLinks(), nullptr);
    EXPECT_EQ(&NetLinks(), p->NetLinks());
    // Creates port 3 in the current table, so the check after the close shows that the close freed
    // it.
    TSerialPortTable::Current().Create(3);
    // Shows the main form before closing it; close() returns whether the window agreed to close,
    // and the fixture answers every box No.
    p->Main().FormShow({});
    ASSERT_TRUE(p->Main().close());
    // After the close the program no longer hands out its net links.
    EXPECT_EQ(p->NetLinks(), nullptr) << "the lists go with the close";
    EXPECT_EQ(p->SerialPorts()->Find(3), nullptr) << "the port objects are freed";
}

TEST_F(ProgramTest, StartUpPutsTheNumberLocaleBackToC)
{
    // As on a German desktop, where QApplication takes the decimal comma from
    // the environment.
    test::GermanNumbers de;
    // The German number locale has to be installed on the machine; without it the test stops here
    // instead of passing without having set the decimal comma.
    ASSERT_TRUE(de.ok()) << "de_DE.UTF-8 is missing: run scripts/setup.sh";
    TProgram p;
    p.Create(dir.path() + "velmarok40");
    // After Create, LC_NUMERIC is "C" again, even though the German locale was in force before it.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char buf[16];
    // Under "C", %.1f prints 2.5 as "2.5"; under the German locale the same call gives "2,5".
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    EXPECT_STREQ(buf, "2.5") << "a library's printf writes a point";
}

TEST_F(ProgramTest, ExampleLoadsAndRuns)
{
    TProgram p;
    p.Create(dir.path() + "velmarok40");
    p.Main().FormShow({});
    Program().FastMode = false;  // the steps below are driven by hand
    // The project is a copy in the temporary folder, so the run's files land there and not beside
    // the shipped example.
    const std::string project = dir.write("first-circuit.prj", test::TempDir::read(programKExample));
    ASSERT_TRUE(p.Main().Files()->LoadProject(project));
    // No message box came up while the project loaded.
    EXPECT_TRUE(boxes.empty());
    TPlatine& root = p.Main().RootSheet();
    TIOBauteil* inverter = nullptr;
    // The inverter is looked for first among the plan's components; if several match, the last one
    // wins.
    for (TIOBauteil* c : root.Plan.Components)
        if (c->ClassName() == "TBTInverter")
            inverter = c;
    // Only when the plan has none are the sheet's objects searched as well.
    if (!inverter)
        for (auto& o : root.Objects)
            if (o->ClassName() == "TBTInverter")
                inverter = static_cast<TIOBauteil*>(o.get());
    ASSERT_NE(inverter, nullptr);
    TIOBauteil* led = nullptr;
    // The last lamp on the root sheet is taken; the test stops if there is none.
    for (auto& o : root.Objects)
        if (o->ClassName() == "TBTLed")
            led = static_cast<TIOBauteil*>(o.get());
    ASSERT_NE(led, nullptr);
    // A lamp loaded with the project already has its front-panel element.
    EXPECT_NE(led->FrontElement, nullptr) << "the lamp's element is on the front panel";

    // Starting the run sets Program().Running and writes Backup.prj into the program folder.
    p.Main().Run()->StartRun();
    ASSERT_TRUE(Program().Running);
    EXPECT_TRUE(FileExists(dir.path() + "Backup.prj"));
    // With fast mode off, this single step is the only simulation step the check below relies on.
    root.SimStep();
    // The output value is a long double, so it is compared with 5.0L.
    EXPECT_EQ(inverter->Out(0).Value, 5.0L) << "the released push button leaves the inverter high";
    p.Main().Run()->StopRun();
    EXPECT_FALSE(Program().Running);
    // close() has to return true after the stop, even though the fixture answers boxes No.
    ASSERT_TRUE(p.Main().close());
}

// The build puts the examples where File > Examples looks for them: beside
// the program, in the examples folder of each UI language.
TEST(ProgramFolder, ExamplesLieBesideTheBuiltProgram)
{
    // The folder of the built program file, with a trailing slash so the folder names can be
    // appended directly.
    const std::string bin = std::filesystem::path(VK_PROGRAM_FILE).parent_path().string() + "/";
    // One examples folder per UI language; each has to hold the example.
    for (const char* folder : {"Beispiele", "Examples", "Exemples"}) {
        const std::string copy = bin + folder + "/first-circuit.prj";
        ASSERT_TRUE(FileExists(copy)) << copy;
        // Each copy is byte for byte the shipped example.
        EXPECT_EQ(test::TempDir::read(copy), test::TempDir::read(programKExample)) << folder;
    }
}

// ---------------------------------------------------------------------------
// The built program, started headless in a private program folder

class ProgramProcessTest : public ::testing::Test {
protected:
    // The program file under the given name in the private folder (a hard
    // link where possible: the program folder is the folder of that name).
    std::string Install(const std::string& name)
    {
        // The program folder is the temporary folder itself, so files the started program writes
        // there can be checked.
        const std::string target = dir.path() + name;
        std::error_code ec;
        // Hard links fail across file systems, among other cases; the error code then sends the
        // call on to a plain copy.
        std::filesystem::create_hard_link(VK_PROGRAM_FILE, target, ec);
        if (ec)
            std::filesystem::copy_file(VK_PROGRAM_FILE, target, ec);
        // Only the error of the last attempt is reported, so a failed link followed by a working
        // copy passes.
        EXPECT_FALSE(ec) << ec.message();
        return target;
    }
    // Runs write state files beside the project: they run a private copy.
    std::string CopyExample()
    {
        // Writes the copy into the temporary folder and returns its path.
        return dir.write("first-circuit.prj", test::TempDir::read(programKExample));
    }
    void Start(const std::string& program, const QStringList& args)
    {
        // Starts from the test's own environment and only forces the offscreen Qt platform, so the
        // program starts without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        proc.setProcessEnvironment(env);
        // The working directory is the temporary folder, so the program runs beside its private
        // files.
        proc.setWorkingDirectory(QString::fromStdString(dir.path()));
        proc.start(QString::fromStdString(program), args);
        // Gives the process up to 15 seconds to start; otherwise the calling test stops.
        ASSERT_TRUE(proc.waitForStarted(15000));
    }
    // Polls cond every 20 ms until it holds (true) or more than ms milliseconds have passed
    // (false).
    static bool WaitFor(const std::function<bool()>& cond, int ms)
    {
        QElapsedTimer t;
        t.start();
        // The condition is checked before the time, so a condition that already holds returns true
        // at once, even with ms = 0. With ms = 10000 the loop makes roughly 500 checks at most.
        while (!cond()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    // Whether the program has its terminate handler in place. A terminate
    // request before that (the loader still at work on a loaded machine)
    // ends it without its close.
    bool HandlesTerminate() const
    {
        // Reads the kernel's status file of the started process; this only works on Linux.
        const std::string status = test::TempDir::read("/proc/" + std::to_string(proc.processId()) + "/status");
        const size_t at = status.find("SigCgt:");
        // If the line is missing, for example because the process has already gone and the file
        // reads empty, the answer is no.
        if (at == std::string::npos)
            return false;
        // The mask after "SigCgt:" (7 characters) is in hexadecimal; stoull skips the blank before
        // it.
        const unsigned long long caught = std::stoull(status.substr(at + 7), nullptr, 16);
        // Bit n-1 stands for signal n. SIGTERM is 15 on Linux, so a mask of 4000 (hex) has bit 14
        // set and the answer is yes.
        return (caught >> (SIGTERM - 1)) & 1u;
    }
    // Compiles the loaded project through the dialog into folder under
    // name; the dialog's status lines.
    static std::vector<std::string> Compile(TProgram& p, const std::string& folder, const char* name)
    {
        // Stays empty if the action never opens the dialog.
        std::vector<std::string> status;
        // The current hook is saved so that it can be put back once the compilation has run.
        const auto saved = DialogHooks().RunModal;
        // Stands in for the modal loop: fills in the folder and name, clicks compile, and keeps
        // the status lines before returning 2 as the dialog's result.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TCompiler&>(d);
            dlg.CompilePath->setText(QString::fromStdString(folder));
            dlg.FileEdit->setText(name);
            dlg.CompileBtn->click();
            status = dlg.Status();
            return 2;
        };
        // Triggering the action opens the dialog through RunModal, which runs the lambda above.
        p.Main().Compilieren->trigger();
        // Put back after the trigger, so later dialogs open in the usual way again.
        DialogHooks().RunModal = saved;
        return status;
    }
    void TearDown() override
    {
        // A test that stopped early can leave the process running; it is killed and given two
        // seconds to end, so it does not outlive the temporary folder.
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(2000);
        }
    }
    test::TempDir dir;
    QProcess proc;
};

TEST_F(ProgramProcessTest, RunSwitchWritesTheBackupAndRunsUntilClosed)
{
    const std::string exe = Install("velmarok40");
    const std::string project = CopyExample();
    // The project path comes first and the run switch second.
    Start(exe, {QString::fromStdString(project), "/RUN"});
    // Backup.prj only appears once the run has started; on failure the program's error output is
    // shown.
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir.path() + "Backup.prj"); }, 10000))
        << proc.readAllStandardError().toStdString();
    // The program must still be running 300 ms after the run has started.
    QThread::msleep(300);
    EXPECT_EQ(proc.state(), QProcess::Running) << "runs until it is closed";
    // The backup starts with a fixed five-byte header. The length is passed explicitly because the
    // bytes include NULs, which would cut a plain string literal short.
    EXPECT_EQ(test::TempDir::read(dir.path() + "Backup.prj").substr(0, 5), std::string("\x02\x00\x00\x2e\x00", 5));

    // On Unix terminate() sends SIGTERM, which the program handles by stopping the run and
    // closing.
    proc.terminate();
    ASSERT_TRUE(proc.waitForFinished(30000)) << "a terminate request stops the run and closes";
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    // Settings are read back from the Settings folder under the program folder.
    TIniFile s(dir.path() + "Settings/VINDAR.INI");
    EXPECT_EQ(s.ReadString("HAUPTFENSTER", "MAX", "?"), "1");
    // The project just run is first in the file history.
    EXPECT_EQ(s.ReadString("History", "D1", "?"), project);
    // The retained states are saved under the project name in capitals, beside the project.
    EXPECT_TRUE(FileExists(dir.path() + "FIRST-CIRCUIT_Default.set")) << "the stop saved the retained states";
}

// The browser engine is a library beside the program that only a project
// with a web browser on its panel loads: it takes as much memory as the rest
// of the program and slows every start.
TEST_F(ProgramProcessTest, OnlyAPanelWithABrowserLoadsTheBrowserEngine)
{
    const std::string exe = Install("velmarok40");
    // The view library sits beside the program, so a browser on the panel can find it.
    std::filesystem::copy_file(std::string(VK_BINARY_DIR) + "/bin/VKWebView.so", dir.path() + "VKWebView.so");
    const std::string plain = CopyExample();
    const std::string browsing = dir.path() + "browsing.prj";
    {
        // Pointing this in-process program to a subfolder keeps it away from the copied view
        // library.
        SetProgramFolder(dir.path() + "none/");   // no view in this process
        TProgram p;
        p.Create(dir.path() + "velmarok40");
        p.Main().FormShow({});
        ASSERT_TRUE(p.Main().Files()->LoadProject(plain));
        // Adds a web browser to the loaded example's root sheet.
        auto& browser = static_cast<TIOBauteil&>(p.Main().RootSheet().AddObject(CreateObjectByName("TBTBrowser")));
        auto& binding = p.Main().PanelWindow()->Binding();
        // The browser only appears on the panel once its panel element exists.
        binding.CreateComponentElement(browser, *binding.DesignerOf(p.Main().RootSheet()));
        // Saved as a second project; the example copy itself stays without a browser.
        p.Main().Files()->SaveProject(browsing);
        p.Main().RequestQuietClose();
        SetProgramFolder("");
        Program() = ProgramState{};
        // The settings this program wrote are removed, so the started programs begin without them.
        std::filesystem::remove(dir.path() + "Settings/VINDAR.INI");
    }
    // The started process's memory map, read anew on each call to find out whether the engine
    // library is loaded.
    auto maps = [&] {
        return test::TempDir::read("/proc/" + std::to_string(proc.processId()) + "/maps");
    };
    // The plain project runs first and the one with a browser second, both in the same folder.
    for (const std::string& project : {plain, browsing}) {
        SCOPED_TRACE(project);
        // Removing the backup of the earlier run means the wait below only sees this run start.
        std::filesystem::remove(dir.path() + "Backup.prj");
        Start(exe, {QString::fromStdString(project), "/RUN"});
        ASSERT_TRUE(WaitFor([&] { return FileExists(dir.path() + "Backup.prj"); }, 15000))
            << proc.readAllStandardError().toStdString();
        // A load is waited for up to 15 s with the browser, but only 500 ms without it, where none
        // is expected; a load after that would go unseen.
        const bool engine = WaitFor([&] { return maps().find("libQt6WebEngineCore") != std::string::npos; },
                                    project == browsing ? 15000 : 500);
        // The engine is loaded exactly when the project is the one with the browser.
        EXPECT_EQ(engine, project == browsing) << proc.readAllStandardError().toStdString();
        proc.terminate();
        ASSERT_TRUE(proc.waitForFinished(30000));
    }
}

TEST_F(ProgramProcessTest, StandAloneCopyWithoutModuleEndsAtOnceAndWritesNothing)
{
    // Under a name other than the usual one, and with no comp.mod beside it, the program ends by
    // itself at once.
    const std::string exe = Install("mixer");
    Start(exe, {});
    ASSERT_TRUE(proc.waitForFinished(30000));
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    // None of the module or the two settings files is written by such a run.
    EXPECT_FALSE(FileExists(dir.path() + "comp.mod"));
    EXPECT_FALSE(FileExists(dir.path() + "Settings/HARDWARE.INI"));
    EXPECT_FALSE(FileExists(dir.path() + "Settings/VINDAR.INI"));
}

TEST_F(ProgramProcessTest, StandAloneCopyRunsItsModule)
{
    {
        // The module as the compilation leaves it.
        SetProgramFolder(dir.path());
        TProgram p;
        p.Create(dir.path() + "velmarok40");
        p.Main().FormShow({});
        ASSERT_TRUE(p.Main().Files()->LoadProject(CopyExample()));
        // The module is saved into the program folder, where the program installed below as
        // "mixer" finds it.
        p.Main().Files()->SaveCompMod(dir.path() + "comp.mod");
        p.Main().RequestQuietClose();
        SetProgramFolder("");
        Program() = ProgramState{};
        // The settings file this setup wrote is removed, so the checks below only see what the
        // started program writes.
        std::filesystem::remove(dir.path() + "Settings/VINDAR.INI");
    }
    const std::string exe = Install("mixer");
    Start(exe, {});
    // Waits until the terminate request would be handled, or the process has already ended; the
    // wait below then tells the two apart.
    ASSERT_TRUE(WaitFor([&] { return HandlesTerminate() || proc.state() == QProcess::NotRunning; }, 30000));
    // A process still running after 1.5 s counts as running its module.
    EXPECT_FALSE(proc.waitForFinished(1500)) << "a stand-alone program runs at once and stays";
    proc.terminate();
    ASSERT_TRUE(proc.waitForFinished(30000));
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    EXPECT_TRUE(FileExists(dir.path() + "Settings/HARDWARE.INI")) << "rewritten at the close";
    EXPECT_FALSE(FileExists(dir.path() + "Settings/VINDAR.INI")) << "never written by a stand-alone program";
}

// A project whose panel publishes to browsers takes the local web server
// along: a stand-alone program starts it from its own folder only. One that
// does not publish goes without.
TEST_F(ProgramProcessTest, CompilationTakesTheWebServerAlongWhenThePanelPublishes)
{
    // The compilation target; the dialog is sent here rather than to its default folder.
    const std::string out = dir.path() + "out/";
    const std::string server = std::string(VK_BINARY_DIR) + "/bin/VKWebServer";
    std::vector<std::string> quiet, publishing;
    {
        Install("velmarok40");
        // The server is copied into the program folder, the only place it is taken from.
        std::filesystem::copy_file(server, dir.path() + "VKWebServer");
        // A small library file whose content is checked word for word at the end, to show that the
        // copy came from the program folder.
        dir.write("VKWebView.so", "view");
        SetProgramFolder(dir.path());
        // Every box is answered Yes, so questions asked during the compilation do not stop it.
        SetMessageBoxHandler([](const MessageRequest&) { return IDYES; });
        TProgram p;
        p.Create(dir.path() + "velmarok40");
        p.Main().FormShow({});
        ASSERT_TRUE(p.Main().Files()->LoadProject(CopyExample()));
        // The same as Compile, but held as a lambda over p and writing the program "anlage" into
        // out.
        auto compile = [&](std::vector<std::string>& status) {
            const auto saved = DialogHooks().RunModal;
            DialogHooks().RunModal = [&](QDialog& d) {
                auto& dlg = static_cast<TCompiler&>(d);
                dlg.CompilePath->setText(QString::fromStdString(out));
                dlg.FileEdit->setText("anlage");
                dlg.CompileBtn->click();
                status = dlg.Status();
                return 2;
            };
            p.Main().Compilieren->trigger();
            DialogHooks().RunModal = saved;
        };
        TFrontplatte& panel = *p.Main().PanelWindow();
        // Without publishing and without a browser, neither the server nor the view library may be
        // copied.
        panel.Web.PublishMode = 0;
        compile(quiet);
        EXPECT_FALSE(FileExists(out + "VKWebServer")) << "a panel that never publishes needs no server";
        EXPECT_FALSE(FileExists(out + "VKWebView.so")) << "no browser, no browser engine";
        panel.Web.PublishMode = 1;   // while running
        // A browser on the panel takes the browser engine's library along.
        auto& browser = static_cast<TIOBauteil&>(p.Main().RootSheet().AddObject(CreateObjectByName("TBTBrowser")));
        panel.Binding().CreateComponentElement(browser, *panel.Binding().DesignerOf(p.Main().RootSheet()));
        // The second compilation goes into the same out folder, after the panel publishes and has
        // a browser.
        compile(publishing);
        p.Main().RequestQuietClose();
        SetMessageBoxHandler({});
        SetProgramFolder("");
        Program() = ProgramState{};
    }
    // The status line that the server copy adds.
    const std::string line = "vkwebserver ... OK";
    EXPECT_EQ(std::count(quiet.begin(), quiet.end(), line), 0);
    EXPECT_EQ(std::count(publishing.begin(), publishing.end(), line), 1);
    // The last status line is the completion message in the current UI language.
    EXPECT_EQ(publishing.back(), ByLanguage("Fertig.", "Completed.", "Terminé."));
    ASSERT_TRUE(FileExists(out + "VKWebServer"));
    // Same size as the built server, so the whole file was copied.
    EXPECT_EQ(std::filesystem::file_size(out + "VKWebServer"), std::filesystem::file_size(server));
    // The copy keeps its permission to be executed.
    EXPECT_EQ(::access((out + "VKWebServer").c_str(), X_OK), 0) << "the copy can be started";
    EXPECT_EQ(test::TempDir::read(out + "VKWebView.so"), "view");
}

// The card libraries go along with a compiled program: each Meilhaus card
// its own, an 8254 counter the library of the card it counts on, the Wasco
// access the one Wasco library it loads.
TEST_F(ProgramProcessTest, CompilationTakesTheCardLibrariesAlong)
{
    const std::string out = dir.path() + "out/";
    // One small file per card library, each holding its own name.
    for (const char* lib : {"ME630", "ME9x_32", "ME1400", "ME8100", "ME4000", "Wasco", "Wasco64"})
        dir.write(std::string(lib) + ".so", lib);
    std::vector<std::string> status;
    {
        Install("velmarok40");
        SetProgramFolder(dir.path());
        SetMessageBoxHandler([](const MessageRequest&) { return IDYES; });
        TProgram p;
        p.Create(dir.path() + "velmarok40");
        p.Main().FormShow({});
        ASSERT_TRUE(p.Main().Files()->LoadProject(CopyExample()));
        TPlatine& root = p.Main().RootSheet();
        // Places a hardware component with the given interface on the root sheet and returns that
        // interface, so its settings can be changed.
        auto place = [&](const char* cls) -> TIOInterface& {
            auto hw = CreateObjectByName("TBTHardware");
            static_cast<TBTHardware&>(*hw).SetInterface(CreateInterface(cls));
            return *static_cast<TBTHardware&>(root.AddObject(std::move(hw))).Interface;
        };
        place("TME630");
        place("TME96");
        TIOInterface& counter = place("TME8254");
        // Its card is an ME-8100: the counter takes that card's library.
        counter.Settings().Find("Type")->Access.SetNumber(counter, 2);
        place("TWasco");
        // The status lines come back after the dialog has run, and the close below happens after
        // that.
        status = Compile(p, out, "karten");
        p.Main().RequestQuietClose();
        SetMessageBoxHandler({});
        SetProgramFolder("");
        Program() = ProgramState{};
    }
    // Each of these libraries is copied exactly once; the status lines name them in lower case.
    for (const char* copied : {"me630.so ... OK", "me9x_32.so ... OK", "me8100.so ... OK", "wasco.so ... OK"})
        EXPECT_EQ(std::count(status.begin(), status.end(), copied), 1) << copied;
    EXPECT_EQ(std::count(status.begin(), status.end(), "me1400.so ... OK"), 0) << "not the counter's default card";
    EXPECT_EQ(std::count(status.begin(), status.end(), "wasco64.so ... OK"), 0) << "no driver loads it";
    // The copied file keeps the case it had in the program folder.
    EXPECT_TRUE(FileExists(out + "ME8100.so"));
    EXPECT_EQ(status.back(), ByLanguage("Fertig.", "Completed.", "Termin\u00E9."));
}

// Devices whose drivers load no library of their own here (the UIO88 on the
// USB layer, the K8000 on port access) add no file to a compiled program,
// and a compilation with them completes; the K8061 takes its one library.
TEST_F(ProgramProcessTest, CompilationWithDevicesWithoutALibraryOfTheirOwnCompletes)
{
    const std::string out = dir.path() + "out/";
    // Only the K8061 has a library here; it is a file holding the device name.
    dir.write("K8061.so", "K8061");
    std::vector<std::string> status;
    {
        Install("velmarok40");
        SetProgramFolder(dir.path());
        SetMessageBoxHandler([](const MessageRequest&) { return IDYES; });
        TProgram p;
        p.Create(dir.path() + "velmarok40");
        p.Main().FormShow({});
        ASSERT_TRUE(p.Main().Files()->LoadProject(CopyExample()));
        TPlatine& root = p.Main().RootSheet();
        // The four devices are placed directly on the root sheet.
        for (const char* cls : {"TUIO88", "TK8000", "TK8000N", "TK8061"}) {
            auto hw = CreateObjectByName("TBTHardware");
            static_cast<TBTHardware&>(*hw).SetInterface(CreateInterface(cls));
            root.AddObject(std::move(hw));
        }
        status = Compile(p, out, "geraete");
        p.Main().RequestQuietClose();
        SetMessageBoxHandler({});
        SetProgramFolder("");
        Program() = ProgramState{};
    }
    // Without any lines, status.back() below would have nothing to read.
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(std::count(status.begin(), status.end(), "k8061.so ... OK"), 1);
    // No status line may name a library of the devices that load none.
    for (const std::string& line : status)
        for (const char* none : {"uio88", "k8d", "dlportio", "mpusbapi"})
            EXPECT_EQ(line.find(none), std::string::npos) << line;
    // On failure the whole status list is printed.
    EXPECT_EQ(status.back(), ByLanguage("Fertig.", "Completed.", "Termin\u00E9.")) << ::testing::PrintToString(status);
}

// The compilation through its dialog: a program folder with the program
// under the new name, the module, the hardware assignment and the files the
// components name, each listed; the built program runs its module. A second
// file of a name already copied is refused, and the build says it failed.
TEST_F(ProgramProcessTest, CompilationBuildsAProgramFolderThatRuns)
{
    const std::string out = dir.path() + "out/";
    // Two files share the name werte.txt in different folders; the second one has to be refused.
    const std::string data = dir.write("daten/werte.txt", "1\n2\n");
    const std::string other = dir.write("andere/werte.txt", "anders\n");
    std::vector<std::string> firstStatus, secondStatus, boxes;
    {
        Install("velmarok40");
        SetProgramFolder(dir.path());
        // Records every box and answers Yes, so the question about the existing folder can be
        // counted.
        SetMessageBoxHandler([&](const MessageRequest& r) {
            boxes.push_back(r.text);
            return IDYES;
        });
        TProgram p;
        p.Create(dir.path() + "velmarok40");
        p.Main().FormShow({});
        ASSERT_TRUE(p.Main().Files()->LoadProject(CopyExample()));
        TPlatine& root = p.Main().RootSheet();
        auto hw = CreateObjectByName("TBTHardware");
        static_cast<TBTHardware&>(*hw).SetInterface(CreateInterface("TLPTInterface"));
        // The hardware component's section in HARDWARE.INI, read back after the compilation.
        const std::string section = HardwareSectionName(1, static_cast<TIOBauteil&>(root.AddObject(std::move(hw))));
        auto& reader = static_cast<TFileBT&>(root.AddObject(CreateObjectByName("TBTFileRead")));
        reader.FileName = data;

        auto compile = [&](std::vector<std::string>& status) {
            const auto saved = DialogHooks().RunModal;
            DialogHooks().RunModal = [&](QDialog& d) {
                auto& dlg = static_cast<TCompiler&>(d);
                // The dialog proposes the project name and a lower-cased compilation folder under
                // the projects folder set below, before the test overrides both.
                EXPECT_EQ(dlg.FileEdit->text().toStdString(), "first-circuit");
                EXPECT_EQ(dlg.CompilePath->text().toStdString(),
                          QString::fromStdString(dir.path() + "compilation_first-circuit/").toLower().toStdString());
                dlg.CompilePath->setText(QString::fromStdString(out));
                dlg.FileEdit->setText("mischer");
                dlg.CompileBtn->click();
                status = dlg.Status();
                return 2;
            };
            p.Main().Compilieren->trigger();
            DialogHooks().RunModal = saved;
        };
        // Set before the first compilation, so the proposed folder lies inside the temporary
        // folder.
        Program().ProjectsFolder = dir.path();
        compile(firstStatus);
        EXPECT_TRUE(boxes.empty()) << "a new folder is made without asking";

        // The same name from another folder, and a file that is missing.
        auto& second = static_cast<TFileBT&>(root.AddObject(CreateObjectByName("TBTFileRead")));
        second.FileName = other;
        auto& missing = static_cast<TFileBT&>(root.AddObject(CreateObjectByName("TBTFileRead")));
        missing.FileName = dir.path() + "fehlt.txt";
        compile(secondStatus);
        // Only the second compilation finds the target folder already there and asks one question.
        EXPECT_EQ(boxes.size(), 1u) << "the existing folder is asked about";

        // The hardware file in the compiled folder holds the LPT component under its section.
        TIniFile ini(out + "Settings/HARDWARE.INI");
        EXPECT_EQ(ini.ReadString(section, "Name", "?"), "LPT-Port") << section;
        p.Main().RequestQuietClose();
        SetMessageBoxHandler({});
        SetProgramFolder("");
        Program() = ProgramState{};
    }
    const std::string ok = " ... OK";
    // The first line names the target folder; a blank line comes before the completion message.
    const std::vector<std::string> expected = {out + ok, "mischer ... OK", "comp.mod ... OK", "werte.txt ... OK",
                                               "settings/hardware.ini ... OK", "",
                                               ByLanguage("Fertig.", "Completed.", "Terminé.")};
    EXPECT_EQ(firstStatus, expected);
    const std::string error = ByLanguage("*** FEHLER ***", "*** ERROR ***", "*** ERREUR ***");
    // At least eight lines, so indices 4 and 5 and the last line can be read.
    ASSERT_GE(secondStatus.size(), 8u);
    EXPECT_EQ(secondStatus[4], "werte.txt ... " + error) << "not over the first file of that name";
    EXPECT_EQ(secondStatus[5], "fehlt.txt ... " + error);
    EXPECT_EQ(secondStatus.back(), error) << "no claim of completion";
    // The first file's content is still there, not overwritten by the second of the same name.
    EXPECT_EQ(test::TempDir::read(out + "werte.txt"), "1\n2\n");
    EXPECT_TRUE(std::filesystem::is_directory(out + "Data"));

    // The built program runs its module and rewrites its hardware file at
    // the close.
    std::filesystem::remove(out + "Settings/HARDWARE.INI");
    // The compiled program starts from its own folder with no arguments and runs its module.
    Start(out + "mischer", {});
    ASSERT_TRUE(WaitFor([&] { return HandlesTerminate() || proc.state() == QProcess::NotRunning; }, 30000));
    EXPECT_FALSE(proc.waitForFinished(1500)) << proc.readAllStandardError().toStdString();
    proc.terminate();
    ASSERT_TRUE(proc.waitForFinished(30000));
    EXPECT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    // The hardware file removed above is written again at the close.
    EXPECT_TRUE(FileExists(out + "Settings/HARDWARE.INI"));
    EXPECT_FALSE(FileExists(out + "Settings/VINDAR.INI"));
}

} // namespace
} // namespace vk
