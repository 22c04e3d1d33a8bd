/*
 * Checks the path helpers against real files. Stored paths using either separator are split into
 * folder, name and extension, and FindFileNoCase looks up relative names one component at a time
 * without case. Further tests cover existence checks, folder creation, AtomicWriteFile with its
 * kept modes and links and no leftover files, private temporary folders, and the settable program
 * folder. TempDir gives each test a fresh folder whose path ends with a separator, so names are
 * appended to it directly.
 */
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace vk;
using vk::test::TempDir;
namespace fs = std::filesystem;

TEST(Paths, PartsOfStoredPaths)
{
    // The extension starts at the last dot of the name part only, so "a.dir\noext" has none and
    // ".hidden" is all extension. ChangeFileExt replaces exactly that part, turning ".hidden" into
    // ".bak", and appends when there is none.
    struct Case { const char* path; const char* dir; const char* name; const char* ext; const char* changed; } cases[] = {
        {"C:\\Velmarok\\Data\\Table.CSV", "C:\\Velmarok\\Data\\", "Table.CSV", ".CSV", "C:\\Velmarok\\Data\\Table.bak"},
        {"/home/u/demo.prj", "/home/u/", "demo.prj", ".prj", "/home/u/demo.bak"},
        {"mixed/sub\\file.tar.gz", "mixed/sub\\", "file.tar.gz", ".gz", "mixed/sub\\file.tar.bak"},
        {"a.dir\\noext", "a.dir\\", "noext", "", "a.dir\\noext.bak"},
        {"trailing.", "", "trailing.", ".", "trailing.bak"},
        {".hidden", "", ".hidden", ".hidden", ".bak"},
        {"folder\\", "folder\\", "", "", "folder\\.bak"},
        {"", "", "", "", ".bak"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.dir) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".bak"), c.changed) << c.path;
    }
    // An empty new extension removes the old one together with its dot.
    EXPECT_EQ(ChangeFileExt("x\\demo.prj", ""), "x\\demo");
    // ToLocalPath turns each backslash into a slash and keeps the case.
    EXPECT_EQ(ToLocalPath("Settings\\VINDAR.INI"), "Settings/VINDAR.INI");
    // An empty name stays empty rather than becoming the root, and a separator of either kind
    // already at the end is kept.
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a"), "a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a/"), "a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\"), "a\\");
}

TEST(Paths, FindFileNoCaseMatchesEachComponent)
{
    TempDir dir;
    dir.write("Data/Sub/Table.CSV", "x");
    dir.write("größe.txt", "x");
    const std::string& d = dir.path();

    // Both separators and any case are accepted, and the result carries the spelling found on
    // disk, joined with slashes.
    EXPECT_EQ(FindFileNoCase(d, "data\\SUB\\table.csv"), d + "Data/Sub/Table.CSV");
    EXPECT_EQ(FindFileNoCase(d, "DATA/sub"), d + "Data/Sub");
    // Dot components and repeated or trailing separators are skipped.
    EXPECT_EQ(FindFileNoCase(d, "./data//sub/"), d + "Data/Sub");
    // Case folding covers non-ASCII letters too: Ö matches ö, and ß matches itself.
    EXPECT_EQ(FindFileNoCase(d, "GRÖßE.TXT"), d + "größe.txt");
    EXPECT_EQ(FindFileNoCase(d + "DATA", "x"), "");       // the folder itself is taken as given
    EXPECT_EQ(FindFileNoCase(d, "data/missing.csv"), "");
    // A component after a file cannot match, since a file has no entries.
    EXPECT_EQ(FindFileNoCase(d, "data/sub/table.csv/more"), "");
    EXPECT_EQ(FindFileNoCase(d, ""), "");
    // With an empty folder, the name itself is absolute, and its components are still matched
    // without case.
    EXPECT_EQ(FindFileNoCase("", d + "DATA\\SUB"), d + "Data/Sub");   // absolute name

    // Both spellings present: the exact one wins, else the first by name.
    dir.write("DATA/other", "x");
    // Data and DATA now both exist. An exact spelling picks its own entry, and "data" takes DATA,
    // which sorts first because 'A' is below 'a' by byte value.
    EXPECT_EQ(FindFileNoCase(d, "Data"), d + "Data");
    EXPECT_EQ(FindFileNoCase(d, "DATA"), d + "DATA");
    EXPECT_EQ(FindFileNoCase(d, "data"), d + "DATA");
}

TEST(Paths, FileAndFolderTests)
{
    TempDir dir;
    std::string file = dir.write("f.txt", "x");
    // FileExists holds for the file and DirectoryExists for the folder, never the other way round;
    // an empty name is neither.
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_TRUE(DirectoryExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.file("none")));
    EXPECT_FALSE(FileExists(""));

    std::string deep = dir.file("a/b/c");
    // ForceDirectories creates every missing level, returns true again when the folder already
    // exists, and fails when a file stands where a folder must be or the name is empty.
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(ForceDirectories(deep));                  // already there
    EXPECT_FALSE(ForceDirectories(file + "/below"));      // a file is in the way
    EXPECT_FALSE(ForceDirectories(""));
}

TEST(Paths, AtomicWriteReplacesWholeFiles)
{
    TempDir dir;
    std::string path = dir.file("out.bin");
    // The content holds a NUL byte, which checks that the write uses the string's length and does
    // not stop at the first zero.
    AtomicWriteFile(path, std::string("a\0b", 3));
    EXPECT_EQ(TempDir::read(path), std::string("a\0b", 3));

    ::chmod(path.c_str(), 0640);
    // The rewrite must keep the 0640 set just before, so the permissions carry over to the new
    // content.
    AtomicWriteFile(path, "second");
    EXPECT_EQ(TempDir::read(path), "second");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A link stays a link; its target gets the new content.
    std::string link = dir.file("link.bin");
    fs::create_symlink(path, link);
    AtomicWriteFile(link, "third");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(TempDir::read(path), "third");

    // Each failure throws runtime_error: a missing parent folder, a path that is a folder, and an
    // empty name.
    EXPECT_THROW(AtomicWriteFile(dir.file("missing/x.bin"), "x"), std::runtime_error);
    EXPECT_THROW(AtomicWriteFile(dir.path(), "x"), std::runtime_error);
    EXPECT_THROW(AtomicWriteFile("", "x"), std::runtime_error);

    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        entries += e.path().filename() == "out.bin" || e.path().filename() == "link.bin" ? 1 : 100;
    EXPECT_EQ(entries, 2);   // no temporary file left behind
}

TEST(Paths, PrivateTempFoldersAreOwnAndUnique)
{
    // Each call returns a new folder ending in a separator, owned by the current user and open to
    // that user only (0700).
    std::string a = MakePrivateTempDir();
    std::string b = MakePrivateTempDir();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.back(), '/');
    struct stat st;
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    // fs::remove succeeds here because both folders are still empty.
    fs::remove(a);
    fs::remove(b);

    std::string t = ProgramTempFolder();
    EXPECT_EQ(ProgramTempFolder(), t);   // one per process
    EXPECT_TRUE(DirectoryExists(t));
}

TEST(Paths, ProgramFolderIsSettable)
{
    // By default this is the executable's folder, so the test binary tests_platform is found in
    // it.
    std::string exe = ProgramFolder();
    EXPECT_EQ(exe.back(), '/');
    EXPECT_TRUE(FileExists(exe + "tests_platform"));

    // Backslashes become slashes and a separator is appended; an empty name restores the
    // executable's folder.
    SetProgramFolder("some\\where");
    EXPECT_EQ(ProgramFolder(), "some/where/");
    SetProgramFolder("");
    EXPECT_EQ(ProgramFolder(), exe);
}
