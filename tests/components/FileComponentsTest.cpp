/*
 * Checks the byte reader, the byte writer and the line reader inside a temporary program folder
 * and project folder, stepping each one by hand through a LogicBench. FileFixture runs each
 * parameterised test once under the C locale and once under a German UTF-8 locale. It restores the
 * locale, the working folder and the program folder afterwards. Cycle drives one rising and one
 * falling clock edge, and Byte packs D0 to D7 into a number. Further tests cover splitting lines,
 * the saved record and hint, class names and pins, and the property dialog through the RunModal
 * hook.
 */
#include "components/FileComponents.h"
#include "components/DataFiles.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/DialogHooks.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Filer.h"
#include "platform/Paths.h"
#include "support/CircuitParts.h"
#include "support/ComponentKit.h"
#include "components/LogicBench.h"
#include "support/TempDir.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <unistd.h>

using namespace vk;
using namespace vk::test;

namespace {

// A program folder with its "Data" folder, a project folder and the current
// folder inside it, all in a private temporary folder; every test also runs
// under a German locale (decimal comma, 8-bit text through UTF-8).
class FileFixture : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The locale name is copied into a std::string at once, because a later setlocale call may
        // overwrite the buffer it returns.
        oldLocale_ = std::setlocale(LC_ALL, nullptr);
        // The set-up installs the German locale; without it the test must fail.
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << "locale " << GetParam() << " missing";
        // The program folder ends in a slash, so ProgramFolder() + "Data\\Bytes.txt" forms the
        // reader's default name checked below.
        SetProgramFolder(dir.path() + "prog/");
        std::filesystem::create_directories(dir.path() + "prog/Data");
        std::filesystem::create_directories(dir.path() + "project");
        Program().ProjectsFolder = dir.path() + "project";
        oldCwd_ = std::filesystem::current_path();
        // The project folder becomes the working folder, so relative names such as "missing.bin"
        // and the "..\\.." climbs start from there.
        std::filesystem::current_path(dir.path() + "project");
    }
    void TearDown() override
    {
        // TearDown undoes SetUp in reverse order: first the working folder, then the project and
        // program folders, then the locale.
        std::filesystem::current_path(oldCwd_);
        Program().ProjectsFolder.clear();
        SetProgramFolder("");
        std::setlocale(LC_ALL, oldLocale_.c_str());
    }
    std::string data(const std::string& name) const { return dir.path() + "prog/Data/" + name; }

    TempDir dir;
    LogicBench bench;

private:
    std::string oldLocale_;
    std::filesystem::path oldCwd_;
};

// One clock cycle: the rising edge, then the falling edge, each a step.
void Cycle(LogicBench& b, TIOBauteil& c, const char* clk)
{
    // Level 1 and then 0 on the named clock input, with a Calculate after each, so a component
    // acting on either edge sees both in one call.
    b.set(c, clk, 1);
    c.Calculate();
    b.set(c, clk, 0);
    c.Calculate();
}

// D0 is bit 0 and D7 is bit 7. For example, D0 and D6 high give 65, which is 'A'.
int Byte(TIOBauteil& c)
{
    int v = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (LogicBench::high(c, "D" + std::to_string(bit)))
            v |= 1 << bit;
    return v;
}

} // namespace

// Every TEST_P runs once per locale, and SetUp fails the run if that locale is not installed.
INSTANTIATE_TEST_SUITE_P(Locales, FileFixture, ::testing::Values("C", "de_DE.UTF-8"));

TEST_P(FileFixture, ReadBytesPutsOutTheFileThenEndOfFile)
{
    // The byte 0xE4 is above 127 and must come back as 0xE4 under both locales.
    dir.write("prog/Data/Bytes.txt", "A\xE4\x01");
    auto r = MakeObject<TBTFileRead>();
    // The default name uses a backslash, yet the file is still found in the Data folder on this
    // file system.
    EXPECT_EQ(r->FileName, ProgramFolder() + "Data\\Bytes.txt");
    r->SimStart();
    bench.set(*r, "/RST", -1); // unconnected: high
    const int expected[] = {'A', 0xE4, 0x01};
    // Each cycle puts out the next byte with /EOF high. After the third byte, further cycles give
    // /EOF low and all data pins low.
    for (int want : expected) {
        Cycle(bench, *r, "|CLK");
        EXPECT_TRUE(LogicBench::high(*r, "/EOF"));
        EXPECT_EQ(Byte(*r), want);
    }
    for (int i = 0; i < 2; ++i) {
        Cycle(bench, *r, "|CLK");
        EXPECT_FALSE(LogicBench::high(*r, "/EOF"));
        EXPECT_EQ(Byte(*r), 0);
    }
}

TEST_P(FileFixture, ReadBytesResetActsOnTheRisingEdgeOnly)
{
    dir.write("prog/Data/Bytes.txt", "xyz");
    auto r = MakeObject<TBTFileRead>();
    r->SimStart();
    bench.set(*r, "/RST", 1);
    Cycle(bench, *r, "|CLK");
    Cycle(bench, *r, "|CLK");
    EXPECT_EQ(Byte(*r), 'y');
    // Low between edges: the falling edge reads nothing and keeps the outputs.
    bench.set(*r, "/RST", 0);
    bench.set(*r, "|CLK", 1);
    r->Calculate();                       // rising edge: reset, data low
    EXPECT_EQ(Byte(*r), 0);
    EXPECT_EQ(r->Position, 0u);
    bench.set(*r, "|CLK", 0);
    r->Calculate();                       // falling edge with reset low: nothing
    EXPECT_EQ(r->Position, 0u);
    bench.set(*r, "/RST", 1);
    // After the reset the next cycle starts again from the first byte, 'x'.
    Cycle(bench, *r, "|CLK");
    EXPECT_EQ(Byte(*r), 'x');
}

// The two files differ only in case. The reader takes the Data copy ('D') over the project copy,
// and FileName is rewritten to the path actually found, including its case.
TEST_P(FileFixture, ReadBytesPrefersTheDataCopyAndKeepsItsPath)
{
    dir.write("project/bytes.TXT", "P");
    dir.write("prog/Data/BYTES.txt", "D");
    auto r = MakeObject<TBTFileRead>();
    r->FileName = "C:\\somewhere\\Bytes.txt";
    r->SimStart();
    Cycle(bench, *r, "|CLK");
    EXPECT_EQ(Byte(*r), 'D');
    EXPECT_EQ(r->FileName, data("BYTES.txt"));
}

TEST_P(FileFixture, RefusedOrMissingNamesGiveEndOfFileAndTheRunGoesOn)
{
    // secret.txt lies in the temporary folder's root, outside both the project folder and the
    // program folder.
    dir.write("secret.txt", "S");
    const std::string names[] = {
        "..\\..\\secret.txt",                 // climbs out of the project folder
        "Data\\..\\..\\secret.txt",
        dir.path() + "prog/Data/../../secret.txt", // an absolute name that climbs
        "missing.bin",
    };
    // Each name goes to a reader and to a writer. The reader must give /EOF low and data 0. After
    // the loop, the writer's cycles must have left secret.txt unchanged and created no
    // prog/secret.txt.
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto r = MakeObject<TBTFileRead>();
        r->FileName = name;
        r->SimStart();
        bench.set(*r, "/RST", 1);
        Cycle(bench, *r, "|CLK");
        EXPECT_FALSE(LogicBench::high(*r, "/EOF"));
        EXPECT_EQ(Byte(*r), 0);

        auto w = MakeObject<TBTFileWrite>();
        w->FileName = name;
        w->SimStart();
        bench.word(*w, "D", 8, 'Z');
        Cycle(bench, *w, "|CLK");
    }
    EXPECT_EQ(TempDir::read(dir.file("secret.txt")), "S");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "prog/secret.txt"));
}

TEST_P(FileFixture, WriteBytesAppendsAndResetEmptiesTheFile)
{
    // The folder is lowercase "data" while the default name is "DATA\\BYTES.TXT", so the writer
    // must match the folder and the file regardless of case.
    std::filesystem::create_directories(dir.path() + "project/data");
    dir.write("project/data/Bytes.txt", "old");
    auto w = MakeObject<TBTFileWrite>();
    EXPECT_EQ(w->FileName, "DATA\\BYTES.TXT");
    w->SimStart();
    const std::string path = dir.path() + "project/data/Bytes.txt";
    // The bytes 0xC4, CR and LF are appended after "old" exactly as put on D, whatever the locale.
    for (char c : std::string("\xC4\r\n")) {
        bench.word(*w, "D", 8, uint8_t(c));
        Cycle(bench, *w, "|CLK");
    }
    EXPECT_EQ(TempDir::read(path), "old\xC4\r\n");

    bench.set(*w, "/RST", 0);
    bench.set(*w, "|CLK", 1);
    w->Calculate();                       // rising edge: still writes (reset sampled high)
    // The extra "\n" is the LF still on the D inputs from the loop, written on this rising edge.
    EXPECT_EQ(TempDir::read(path), "old\xC4\r\n\n");
    bench.set(*w, "|CLK", 0);
    w->Calculate();                       // falling edge finds reset low: emptied
    EXPECT_EQ(TempDir::read(path), "");
    bench.set(*w, "/RST", 1);
    Cycle(bench, *w, "|CLK");             // the rising edge still has reset low
    EXPECT_EQ(TempDir::read(path), "");
    // With reset high again, the next cycle appends the LF still on D, so the file holds only
    // "\n".
    Cycle(bench, *w, "|CLK");
    EXPECT_EQ(TempDir::read(path), "\n");
}

// No project/data folder exists here, so the writer falls back to BYTES.TXT in the program's Data
// folder and writes 0x80 as one byte.
TEST_P(FileFixture, WriteBytesWithoutItsFolderWritesToTheProgramData)
{
    auto w = MakeObject<TBTFileWrite>();
    w->SimStart();
    bench.word(*w, "D", 8, 0x80);
    Cycle(bench, *w, "|CLK");
    EXPECT_EQ(TempDir::read(data("BYTES.TXT")), "\x80");
}

// CRLF, LF and CR all end a line. A final break adds no empty line, and empty input gives no
// lines. Without a byte-order mark, 0xFC, 0xDF and 0x80 become ü, ß and €. A UTF-8 mark means
// UTF-8 text, and the mark is dropped.
TEST(FileLines, SplitAndDecode)
{
    struct Case {
        const char* bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {"Gr\xFC\xDF" "e \x80", {"Grüße €"}},
        {"\xEF\xBB\xBFGrüße\n", {"Grüße"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(SplitTextLines(c.bytes), c.lines);
    }
}

TEST_P(FileFixture, ReadLinePicksLinesByRoundedIndex)
{
    // The file has five lines. The last has no line break and ends in the 8-bit byte 0xE9, which
    // is read as é.
    dir.write("prog/Data/lines.TXT", "zero\r\none\r\ntwo\r\nthree\r\nfour\xE9");
    auto l = MakeObject<TBTFileReadLine>();
    // Assigning to index sets the value that input 0 of l carries at the next Calculate.
    Drive index(*l, 0);
    l->SimStart();
    struct Case {
        Extended index;
        bool eof;
        const char* line;
    };
    const Case cases[] = {
        {2.5, true, "two"}, {3.5, true, "fouré"}, {0, true, "zero"}, {-1, false, ""},
        {5, false, ""}, {4.4, true, "fouré"}, {1e30L, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(double(c.index));
        index = c.index;
        l->Calculate();
        EXPECT_EQ(LogicBench::high(*l, "/EOF"), c.eof);
        EXPECT_EQ(PinNamed(l->Outputs, "$LN").Text, c.line);
    }
}

TEST_P(FileFixture, ReadLineReloadsOnAFallingReset)
{
    dir.write("prog/Data/Lines.txt", "first\n");
    auto l = MakeObject<TBTFileReadLine>();
    Drive index(*l, 0);
    index = 0;
    l->SimStart();
    bench.set(*l, "|RST", 1);
    l->Calculate();
    EXPECT_EQ(PinNamed(l->Outputs, "$LN").Text, "first");
    // The file is changed on disk, but the next Calculate with |RST still high shows the old text.
    // Only the fall of |RST to 0 reads the file again.
    dir.write("prog/Data/Lines.txt", "changed\n");
    l->Calculate();
    EXPECT_EQ(PinNamed(l->Outputs, "$LN").Text, "first");
    bench.set(*l, "|RST", 0);
    l->Calculate();
    EXPECT_EQ(PinNamed(l->Outputs, "$LN").Text, "changed");
}

TEST_P(FileFixture, ReadLineOfAMissingOrUnreadableFile)
{
    auto l = MakeObject<TBTFileReadLine>();
    Drive index(*l, 0);
    index = 0;
    // A name that exists nowhere gives /EOF low and empty text.
    l->FileName = "nothing.txt";
    l->SimStart();
    l->Calculate();
    EXPECT_FALSE(LogicBench::high(*l, "/EOF"));
    EXPECT_EQ(PinNamed(l->Outputs, "$LN").Text, "");

    // A folder where the file should be cannot be read as lines.
    std::filesystem::create_directories(data("folder.txt"));
    l->FileName = "folder.txt";
    l->SimStart();
    l->Calculate();
    EXPECT_TRUE(LogicBench::high(*l, "/EOF"));
    // A folder in the file's place gives /EOF high with an error text, unlike a missing file.
    EXPECT_EQ(PinNamed(l->Outputs, "$LN").Text, "Failed to read file!");
}

TEST_P(FileFixture, FileNameRoundTripsAndShowsInTheHint)
{
    auto w = MakeObject<TBTFileWrite>();
    // The name has a backslash and a non-ASCII ä, and both must survive saving and loading. The
    // last CR-separated part of the hint shows only the file's own name, without its folder.
    w->FileName = "Daten\\Messung ä.bin";
    const Bytes b = saved(*w);
    TStream s(b, false);
    TReader r(s);
    auto back = MakeObject<TBTFileWrite>();
    back->LoadFromStream(r, kCurrentVersion);
    EXPECT_EQ(back->FileName, w->FileName);
    const std::string hint = back->GetHintText();
    EXPECT_EQ(hint.substr(hint.rfind('\r')), "\rMessung ä.bin");
}

TEST(FileComponents, ClassValuesAndPins)
{
    // Language 1 gives the English names and language 0 the German ones. Outputs 1 to 8 of the
    // reader run from D7 down to D0. The writer has D0 as input 0, /RST as input 9, and no
    // outputs.
    SetUiLanguage(1);
    auto r = MakeObject<TBTFileRead>();
    auto w = MakeObject<TBTFileWrite>();
    auto l = MakeObject<TBTFileReadLine>();
    EXPECT_EQ(r->Prefix, "FileRead");
    EXPECT_EQ(w->Prefix, "FileWrite");
    EXPECT_EQ(l->Prefix, "RDLN");
    EXPECT_EQ(r->GetDefaultName(), "File\rRead bytes");
    EXPECT_EQ(PinNamed(r->Outputs, "D0").Name, r->Out(8).Name);
    EXPECT_EQ(r->Out(1).Name, "D7");
    EXPECT_EQ(w->In(0).Name, "D0");
    EXPECT_EQ(w->In(9).Name, "/RST");
    EXPECT_EQ(l->Out(1).Name, "$LN");
    EXPECT_EQ(w->OutputCount, 0);
    SetUiLanguage(0);
    EXPECT_EQ(MakeObject<TBTFileWrite>()->GetDefaultName(), "Datei\rBytes schreiben");
}

TEST(FileComponents, DialogEditsTheFileAndTheOptions)
{
    struct Case {
        const char* cls;
        bool save;
        bool running;
        bool ok;
    };
    // Only the writer's file editor is in save mode. With Program().Running set, the dialog shows
    // only the file row. The last case clicks Cancel, so FileName stays unchanged and
    // EditProperties returns 2 instead of 1.
    const Case cases[] = {
        {"TBTFileRead", false, false, true},
        {"TBTFileWrite", true, false, true},
        {"TBTFileReadLine", false, true, true},
        {"TBTFileWrite", true, false, false},
    };
    RegisterComponentClasses();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.cls) + (k.ok ? " OK" : " Cancel"));
        Program().Running = k.running;
        auto obj = CreateObjectByName(k.cls);
        auto& c = dynamic_cast<TFileBT&>(*obj);
        const std::string before = c.FileName;
        std::vector<std::string> labels;
        // The hook stands in for the modal loop. It records the row labels, checks the file editor
        // in row 0, types a new name, clicks OK or Cancel and returns the dialog's result.
        DialogHooks().RunModal = [&](QDialog& d) {
            auto& dlg = static_cast<TDefault_Dlg&>(d);
            for (auto& r : dlg.PropScrollbox->Rows)
                labels.push_back(r->Label);
            auto* file = dynamic_cast<TFilePropEditor*>(dlg.PropScrollbox->Rows.at(0)->Editor);
            EXPECT_EQ(file->Save, k.save);
            EXPECT_EQ(file->Edit->text().toStdString(), before);
            file->Edit->setText("Data\\Messung.bin");
            (k.ok ? dlg.OKBtn : dlg.CancelBtn)->click();
            return dlg.result();
        };
        EXPECT_EQ(c.EditProperties(), k.ok ? 1 : 2);
        EXPECT_EQ(c.FileName, k.ok ? "Data\\Messung.bin" : before);
        const std::string fileLabel = Translate("Datei") + " [*.*]";
        if (k.running)
            EXPECT_EQ(labels, (std::vector<std::string>{fileLabel}));
        else
            EXPECT_EQ(labels, (std::vector<std::string>{fileLabel, Translate("Optionen"), Translate("Name"),
                                                        Translate("Zur Laufzeit einstellbar")}));
    }
    // The global Running flag and the dialog hooks are reset, so later tests get the default
    // dialogs.
    Program().Running = false;
    DialogHooks() = TDialogHooks{};
}
