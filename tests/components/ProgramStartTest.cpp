/*
 * Exercises starting external programs: how SplitParameters cuts a parameter line, and what a real
 * script receives when StartProgram runs it without a shell. It also covers where relative and
 * bare program names are looked up, which requests fail quietly, and which go to a desktop opener
 * as file or web addresses. TBTEXE and TBTEXEPARAM are checked for requesting a start on a falling
 * edge, and TBTEXE for reading records of older versions. Tests that change the program starter,
 * the program folder, PATH or the message box handler put them back at the end.
 */
#include "components/BT_EXE.h"
#include "core/ClassRegistry.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "tests/support/TempDir.h"

#include "support/ComponentKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace vk;

namespace {

// A program that writes each of its arguments, NUL-terminated, to a file
// beside it, so that a test sees exactly what reached it.
struct ArgvRecorder {
    // Declared first, because program and out are built from dir and members are initialised in
    // declaration order.
    test::TempDir dir;
    std::string program = dir.file("my prog");   // a blank in its own name
    std::string out = dir.file("argv.out");
    ArgvRecorder()
    {
        // The script prints each argument followed by NUL into a .part file and only then renames
        // it, so out appears complete in one step and Received never reads a half-written list.
        std::ofstream s(program);
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << out << ".part'\n"
          << "mv '" << out << ".part' '" << out << "'\n";
        // Closed before chmod, so the whole script is on disk when it is made executable and run.
        s.close();
        ::chmod(program.c_str(), 0755);
    }
    // The arguments once the program has written them; nullopt after 10 s.
    std::optional<std::vector<std::string>> Received() const
    {
        // Polls up to 1000 times at 10 ms for the file to appear; if it never does, opening it
        // fails and nullopt is returned.
        for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::vector<std::string> args;
        std::string a;
        // Splits at the NUL after each argument; a run with no arguments leaves an empty file and
        // so an empty list.
        while (std::getline(in, a, '\0'))
            args.push_back(a);
        return args;
    }
};

// Replaces the starter for one test and records the requests.
struct StartLog {
    std::vector<TStartRequest> requests;
    // Taken before the constructor body swaps in the recorder, so the destructor can put the
    // earlier starter back.
    TProgramStarter previous = ProgramStarter();
    StartLog()
    {
        // The recorder captures this and reports success without starting anything; the destructor
        // body restores the previous starter before the requests member is destroyed.
        ProgramStarter() = [this](const TStartRequest& r) {
            requests.push_back(r);
            return true;
        };
    }
    ~StartLog() { ProgramStarter() = previous; }
};

struct ProgramStartBench {
    // Owns the driving components, so the pins they lend to inputs stay valid for the whole test.
    std::vector<std::unique_ptr<TIOBauteil>> sources;
    TBauteilPin& source(TIOBauteil& c, int input, bool text)
    {
        // A component with one output is made to drive the input, and the output of a text source
        // is named "$".
        auto s = MakeObject<TIOBauteil>();
        s->SetOutputCount(1);
        if (text)
            s->Out(0).SetName("$");
        c.In(input).Driver = &s->Out(0);
        sources.push_back(std::move(s));
        // Returned so the test can set the values or texts the input then reads.
        return sources.back()->Out(0);
    }
};

} // namespace

TEST(ProgramStart, ParametersReachTheProgramUnchangedWithoutAShell)
{
    // Each line comes with the argument list it must turn into. Blanks separate, double quotes
    // group, and a doubled quote inside quotes gives a literal one. Single quotes, globs, $,
    // backquotes, redirections and backslashes pass through as plain text.
    const struct {
        const char* line;
        std::vector<std::string> argv;
    } cases[] = {
        {"", {}},
        {"one two", {"one", "two"}},
        {"\"with blank\" x", {"with blank", "x"}},
        {"$(touch PWNED) `touch PWNED` ;touch PWNED", {"$(touch", "PWNED)", "`touch", "PWNED`", ";touch", "PWNED"}},
        {"'single quoted' * ?.txt", {"'single", "quoted'", "*", "?.txt"}},
        {"a|b&c>d <e $HOME \\n", {"a|b&c>d", "<e", "$HOME", "\\n"}},
        {"\"\"\"quoted\"\"\"", {"\"quoted\""}},
        {"ü €", {"ü", "€"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitParameters(c.line), c.argv);
        ArgvRecorder rec;
        // The request lists file, parameters, working folder, verb and show value. The $(touch
        // PWNED) and ;touch forms would create PWNED in the working folder if a shell read the
        // line.
        ASSERT_TRUE(StartProgram({rec.program, c.line, rec.dir.path(), "", 5}));
        const auto got = rec.Received();
        ASSERT_TRUE(got.has_value()) << "the program did not run";
        EXPECT_EQ(*got, c.argv);
        // nothing was run by a shell in the working folder
        EXPECT_FALSE(std::filesystem::exists(rec.dir.file("PWNED")));
    }
}

TEST(ProgramStart, WorkingFolderAndRelativeNames)
{
    ArgvRecorder rec;
    // a name without folder is found in the working folder
    ASSERT_TRUE(StartProgram({"./my prog", "x", rec.dir.path(), "open", 1}));
    EXPECT_EQ(rec.Received(), std::vector<std::string>{"x"});
}

TEST(ProgramStart, BareNamesAreFoundWhereProgramsAre)
{
    ArgvRecorder rec;
    test::TempDir programFolder;
    SetProgramFolder(programFolder.path());
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string folder = rec.dir.path();
    // Drops the trailing separator of the folder before it is put in front of the search path.
    folder.pop_back();
    ::setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
    // a bare name, and the same name where loading a project put it because
    // the data folder had no such file
    const std::string names[] = {"my prog", programFolder.path() + "Data/my prog"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Removed before each start, so Received waits for this run's output rather than the
        // previous one's.
        std::filesystem::remove(rec.out);
        // No working folder is given, so only the search path can find the bare name; the Data
        // path, which has no such file, is treated as the same bare name.
        ASSERT_TRUE(StartProgram({name, "a", "", "", 5}));
        EXPECT_EQ(rec.Received(), std::vector<std::string>{"a"});
    }
    // any other folder is taken as it stands
    EXPECT_FALSE(StartProgram({programFolder.path() + "Other/my prog", "", "", "", 5}));
    ::setenv("PATH", savedPath.c_str(), 1);
    SetProgramFolder("");
}

TEST(ProgramStart, MissingProgramsAndUnknownActionsStartNothingAndAskNothing)
{
    test::TempDir dir;
    int boxes = 0;
    // Counts every message box; the checks below expect none.
    SetMessageBoxHandler([&](const MessageRequest&) {
        ++boxes;
        return IDOK;
    });
    std::vector<std::string> opened;
    auto opener = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    // Covers a missing file, a bare name found nowhere, an empty file name, an unknown verb, and
    // PRINT and EXPLORE on paths that do not exist.
    const TStartRequest cases[] = {
        {dir.file("no such program"), "a b", "", "", 5},
        {"velmarok-no-such-program-anywhere", "", "", "", 5},
        {"", "x", "", "", 5},
        {dir.path(), "", "", "FROB", 5},         // an action nobody knows
        {dir.file("missing.txt"), "", "", "PRINT", 5},
        {dir.file("missing"), "", "", "EXPLORE", 5},
    };
    for (const auto& r : cases) {
        SCOPED_TRACE(r.File + " / " + r.Verb);
        EXPECT_FALSE(StartProgram(r, opener));
    }
    // None of the failures got as far as the opener.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(boxes, 0) << "a failed start is not reported to the user";
    SetMessageBoxHandler({});
}

TEST(ProgramStart, DocumentsFoldersAndAddressesGoToTheDesktopOpener)
{
    test::TempDir dir;
    const std::string doc = dir.file("a report.txt");
    std::ofstream(doc) << "text";
    std::vector<std::string> opened;
    auto opener = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    // A document without a verb, a folder with EXPLORE and a web address with OPEN all go to the
    // opener and count as started.
    EXPECT_TRUE(StartProgram({doc, "", "", "", 5}, opener));
    EXPECT_TRUE(StartProgram({dir.path(), "", "", "EXPLORE", 5}, opener));
    EXPECT_TRUE(StartProgram({"https://example.org/a?b=c", "", "", "OPEN", 5}, opener));
    // Refused before the opener is called, which keeps the count at three.
    EXPECT_FALSE(StartProgram({doc, "", "", "EXPLORE", 5}, opener)) << "a file is no folder";
    const std::string folder = std::filesystem::path(dir.path()).lexically_normal().string();
    ASSERT_EQ(opened.size(), 3u);
    // The document becomes a file address built from the folder path and the name, with the blank
    // kept as it stands.
    EXPECT_EQ(opened[0], "file://" + dir.path() + "a report.txt");
    // For the folder only the file scheme is checked.
    EXPECT_NE(opened[1].find("file://"), std::string::npos);
    EXPECT_EQ(opened[2], "https://example.org/a?b=c");
}

TEST(ProgramStart, ExeStartsOnFallingEdgesWithTheShowCommandOfItsWindowState)
{
    StartLog log;
    auto c = MakeObject<TBTEXE>();
    c->File = "/bin/prog";
    c->Parameters = "-x";
    c->Verb = "OPEN";
    ProgramStartBench b;
    // Input 0 is the edge input, and its driver value is set directly.
    TBauteilPin& e = b.source(*c, 0, false);
    // held low from the start: nothing
    c->SimStart();
    // Three low steps after the start contain no falling edge, so nothing is requested.
    for (int i = 0; i < 3; ++i) {
        e.Value = 0;
        c->Calculate();
    }
    EXPECT_TRUE(log.requests.empty());

    // Each window state maps to a show value; state 3 lies outside the three named states and
    // starts nothing.
    const struct {
        uint8_t state;
        int show;   // 0: nothing starts
    } cases[] = {{TBTEXE::wsNormal, 5}, {TBTEXE::wsMinimised, 6}, {TBTEXE::wsMaximised, 3}, {3, 0}};
    // The sequence high, high, low, low, high holds exactly one falling edge, at the third value,
    // so each row expects one request, with an empty folder.
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.state));
        log.requests.clear();
        c->WindowState = k.state;
        for (Extended v : {5.0L, 5.0L, 0.0L, 0.0L, 5.0L})
            e.Value = v, c->Calculate();
        if (k.show == 0) {
            EXPECT_TRUE(log.requests.empty());
        } else {
            ASSERT_EQ(log.requests.size(), 1u);
            EXPECT_EQ(log.requests[0], (TStartRequest{"/bin/prog", "-x", "", "OPEN", k.show}));
        }
    }
}

TEST(ProgramStart, ExeParamTakesEverythingFromItsInputsAtTheEdge)
{
    StartLog log;
    auto c = MakeObject<TBTEXEPARAM>();
    ASSERT_EQ(c->In(TBTEXEPARAM::inEdge).Name, "|E");
    ProgramStartBench b;
    // Each request field has its own input: four text sources and two value sources.
    TBauteilPin& prg = b.source(*c, TBTEXEPARAM::inProgram, true);
    TBauteilPin& par = b.source(*c, TBTEXEPARAM::inParameters, true);
    TBauteilPin& dir = b.source(*c, TBTEXEPARAM::inFolder, true);
    TBauteilPin& act = b.source(*c, TBTEXEPARAM::inVerb, true);
    TBauteilPin& ws = b.source(*c, TBTEXEPARAM::inShow, false);
    TBauteilPin& e = b.source(*c, TBTEXEPARAM::inEdge, false);
    c->SimStart();
    // The show value is the ws input rounded to a whole number, halves going to the even neighbour
    // (2.5 to 2, 3.5 to 4); a show value of 0 still starts the program.
    const struct {
        Extended ws;
        int show;
    } cases[] = {{2.5L, 2}, {3.5L, 4}, {1.0L, 1}, {0.0L, 0}};
    for (const auto& k : cases) {
        log.requests.clear();
        // The texts are set while the edge input goes high in the first step.
        prg.SetText("/usr/bin/a b");
        par.SetText("$(x); *");
        dir.SetText("/tmp");
        act.SetText("");
        ws.Value = k.ws;
        e.Value = 5;
        c->Calculate();
        prg.SetText("/usr/bin/other");   // what counts is the text at the edge
        e.Value = 0;
        // The falling edge starts the program; the repeated low step must not start it again,
        // which the count of one checks.
        c->Calculate();
        c->Calculate();
        ASSERT_EQ(log.requests.size(), 1u);
        EXPECT_EQ(log.requests[0].File, "/usr/bin/other");
        EXPECT_EQ(log.requests[0].Parameters, "$(x); *");
        EXPECT_EQ(log.requests[0].Folder, "/tmp");
        EXPECT_EQ(log.requests[0].Verb, "");
        EXPECT_EQ(log.requests[0].Show, k.show) << double(k.ws);
    }
}

TEST(ProgramStart, ExeRecordsOfEveryVersionRead)
{
    test::TempDir dir;
    // Bare names not found elsewhere are placed under this folder's Data subfolder, which is
    // created here.
    SetProgramFolder(dir.path());
    std::filesystem::create_directories(dir.file("Data"));
    const std::string prog = dir.file("tool");
    std::ofstream(prog) << "#!/bin/sh\n";

    auto c = MakeObject<TBTEXE>();
    c->File = prog;
    c->Parameters = "p q";
    c->Verb = "PRINT";
    c->WindowState = TBTEXE::wsMinimised;
    // Builds an older record: first the common timed-component record with Reserved set to that
    // version, then the own fields as the lambda writes them. Reserved is put back afterwards so
    // later saves stay current.
    auto record = [&](int version, const std::function<void(TWriter&)>& own) {
        c->Reserved = version;
        TStream s;
        TWriter w(s);
        c->TTimedBT::SaveToStream(w);
        own(w);
        c->Reserved = TBTEXE::kObjectVersion;
        return s.bytes();
    };
    // Reads a record and checks that it was used up and that Reserved comes back as the current
    // version, whatever version was read.
    auto load = [](const test::Bytes& bytes) {
        TStream s(bytes, true);
        TReader r(s);
        auto x = MakeObject<TBTEXE>();
        x->LoadFromStream(r, 46);
        EXPECT_EQ(s.remaining(), 0u);
        EXPECT_EQ(x->Reserved, TBTEXE::kObjectVersion);
        return x;
    };

    {
        SCOPED_TRACE("current");
        auto x = load(test::saved(*c));
        EXPECT_EQ(x->File, prog);
        EXPECT_EQ(x->Parameters, "p q");
        EXPECT_EQ(x->Verb, "PRINT");
        EXPECT_EQ(x->WindowState, TBTEXE::wsMinimised);
    }
    {
        SCOPED_TRACE("version 5: no action");
        // Version 5 holds file, parameters and window state, with no verb.
        auto x = load(record(5, [&](TWriter& w) {
            w.WriteString(prog);
            w.WriteString("p q");
            w.WriteInteger(TBTEXE::wsNormal);
        }));
        EXPECT_EQ(x->File, prog);
        EXPECT_EQ(x->Parameters, "p q");
        EXPECT_EQ(x->Verb, "");
        EXPECT_EQ(x->WindowState, TBTEXE::wsNormal);
    }
    {
        SCOPED_TRACE("version 4: quoted file and parameters in one text");
        // Version 4 holds a single text: the quoted file followed by its parameters. The quotes
        // are removed, the rest becomes the parameters, and the window state comes out maximised.
        auto x = load(record(4, [&](TWriter& w) { w.WriteString("\"" + prog + "\" -a b"); }));
        EXPECT_EQ(x->File, prog);
        EXPECT_EQ(x->Parameters, "-a b");
        EXPECT_EQ(x->WindowState, TBTEXE::wsMaximised);
    }
    {
        SCOPED_TRACE("a bare name found nowhere lands in the data folder");
        // Version 6 order: file, parameters, window state, verb.
        auto x = load(record(6, [&](TWriter& w) {
            w.WriteString("velmarok-nowhere");
            w.WriteString("");
            w.WriteInteger(0);
            w.WriteString("");
        }));
        EXPECT_EQ(x->File, dir.path() + "Data/velmarok-nowhere");
    }
    SetProgramFolder("");
}
