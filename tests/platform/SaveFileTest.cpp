// Every way the program saves a whole file (project streams, INI files, the
// atomic write beneath them) against concurrent writers, kept modes and
// links, refused folders and a save killed half-way.
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vk;
using vk::test::TempDir;
namespace fs = std::filesystem;

namespace {

// One way of saving a whole file. The name becomes part of the test titles, and each TEST_P runs
// once for every entry in kSavers.
struct Saver {
    const char* name;
    // Saves a file whose content is made of `fill`, `size` long or longer.
    std::function<void(const std::string& path, char fill, size_t size)> save;
};

const Saver kSavers[] = {
    {"AtomicWriteFile",
     [](const std::string& path, char fill, size_t size) { AtomicWriteFile(path, std::string(size, fill)); }},
    {"TStream::saveToFile",
     [](const std::string& path, char fill, size_t size) {
         TStream s;
         const std::string bytes(size, fill);
         s.write(bytes.data(), bytes.size());
         s.saveToFile(path);
     }},
    {"TIniFile::UpdateFile",
     [](const std::string& path, char fill, size_t size) {
         // The INI saver wraps the fill in its section and key, so its bytes differ from the fill
         // alone; tests compare against expected() rather than the raw fill.
         TIniFile ini(path);
         ini.WriteString("S", "K", std::string(size, fill));
         ini.UpdateFile();
     }},
};

// Fixture parameterised by Saver, with a fresh TempDir per test.
class SaveFile : public ::testing::TestWithParam<Saver> {
protected:
    // What the saver writes for fill, saved alone.
    std::string expected(char fill, size_t size)
    {
        // The expected file gets its own name and is removed right after, so it never shows in
        // names() of dir.
        const std::string p = dir.file(std::string("expected-") + fill);
        GetParam().save(p, fill, size);
        std::string text = TempDir::read(p);
        fs::remove(p);
        return text;
    }
    // The names in the folder: a temporary file left behind shows here.
    std::vector<std::string> names(const std::string& folder)
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    TempDir dir;
};

mode_t modeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST_P(SaveFile, ConcurrentWritersNeverMixTheirContent)
{
    // A 1 MiB content keeps each save long, widening the window in which reads and the other
    // writer overlap it.
    constexpr size_t kSize = 1 << 20;
    const std::string a = expected('a', kSize), b = expected('b', kSize);
    const std::string path = dir.file("shared.dat");
    // Each writer thread has its own error list, so the two threads never push into one vector at
    // once.
    std::vector<std::string> errors[2];
    auto writer = [&](int k) {
        for (int i = 0; i < 10; ++i) {
            try {
                GetParam().save(path, k == 0 ? 'a' : 'b', kSize);
            } catch (const std::exception& e) {
                errors[k].push_back(e.what());
            }
        }
    };
    std::thread t0(writer, 0), t1(writer, 1);
    // Meanwhile every read sees one whole file.
    for (int i = 0; i < 30; ++i) {
        // Before the first save completes the file may not exist yet, and that is not a failure.
        if (!fs::exists(path))
            continue;
        const std::string now = TempDir::read(path);
        EXPECT_TRUE(now == a || now == b) << "a mixed or cut file of " << now.size() << " bytes";
    }
    t0.join();
    t1.join();
    EXPECT_TRUE(errors[0].empty()) << errors[0].front();
    EXPECT_TRUE(errors[1].empty()) << errors[1].front();
    const std::string last = TempDir::read(path);
    EXPECT_TRUE(last == a || last == b) << "a mixed or cut file of " << last.size() << " bytes";
    // Only shared.dat remains after 20 interleaved saves, so neither writer left a temporary file
    // behind.
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"shared.dat"});
}

TEST_P(SaveFile, KeepsTheModeAndWritesThroughLinks)
{
    const std::string path = dir.file("private.dat");
    GetParam().save(path, 'a', 10);
    // The chmod between the two saves checks that the second save keeps 0600 rather than giving
    // the file fresh permissions.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    GetParam().save(path, 'b', 10);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(TempDir::read(path), expected('b', 10));

    // Links: an absolute one, a relative one from another folder, one whose
    // target does not exist yet, and a link to a link.
    fs::create_directories(dir.file("real"));
    fs::create_directories(dir.file("links"));
    fs::create_symlink(path, dir.file("links/abs.dat"));
    fs::create_symlink("../private.dat", dir.file("links/rel.dat"));
    fs::create_symlink("../real/new.dat", dir.file("links/dangling.dat"));
    fs::create_symlink("abs.dat", dir.file("links/chain.dat"));
    const struct {
        const char* link;
        const char* target;
        char fill;
    } cases[] = {{"links/abs.dat", "private.dat", 'c'},
                 {"links/rel.dat", "private.dat", 'd'},
                 {"links/dangling.dat", "real/new.dat", 'e'},
                 {"links/chain.dat", "private.dat", 'f'}};
    for (const auto& c : cases) {
        GetParam().save(dir.file(c.link), c.fill, 10);
        // Every save writes through its link: the link stays a link and its target receives the
        // content.
        EXPECT_TRUE(fs::is_symlink(dir.file(c.link))) << c.link;
        EXPECT_EQ(TempDir::read(dir.file(c.target)), expected(c.fill, 10)) << c.link;
    }
    // After writes through four links, private.dat must still be 0600.
    EXPECT_EQ(modeOf(path), 0600u);
    // No link was replaced by a plain file in dir, and the dangling link's target now exists as
    // real/new.dat with nothing beside it.
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"links", "private.dat", "real"}));
    EXPECT_EQ(names(dir.file("real")), std::vector<std::string>{"new.dat"});
}

TEST_P(SaveFile, RefusedFolderReportsAndKeepsTheOldFile)
{
    // Root may write into any folder: the save then runs with the file
    // rights of an ordinary user (fsuid is per thread).
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir.file("ro/");
    fs::create_directories(folder);
    const std::string path = folder + "old.dat";
    GetParam().save(path, 'a', 100);
    const std::string old = TempDir::read(path);
    // old.dat is writable by anyone, so only the folder's 0555 blocks the save. A saver that wrote
    // the file in place would succeed, and the test would then fail.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    bool threw = false;
    std::string message;
    try {
        GetParam().save(path, 'b', 100);
    } catch (const std::exception& e) {
        threw = true;
        message = e.what();
    }
    // The file rights are restored before any check, and the folder is reopened so TempDir can
    // remove it.
    if (root) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(threw) << "the save reports its failure";
    // The error message must name the file.
    EXPECT_NE(message.find("old.dat"), std::string::npos) << message;
    EXPECT_EQ(TempDir::read(path), old);
    // No temporary file is left in the refused folder.
    EXPECT_EQ(names(folder), std::vector<std::string>{"old.dat"});
}

TEST_P(SaveFile, KilledSaveLeavesNoTemporaryFile)
{
    const std::string path = dir.file("big.dat");
    GetParam().save(path, 'a', 100);
    const std::string old = TempDir::read(path);
    // The child is killed by the kernel (SIGXFSZ) in the middle of writing
    // beyond its file-size limit.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Core dumps are off, so the killed child leaves none, and the file-size limit is 64 KiB,
        // far below the 4 MiB the child tries to save.
        const struct rlimit none = {0, 0}, small = {64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_CORE, &none);
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::signal(SIGXFSZ, SIG_DFL);
        try {
            GetParam().save(path, 'b', 4 << 20);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // The old 100-byte file is unchanged and the half-written data left no file in the folder.
    EXPECT_EQ(TempDir::read(path), old);
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"big.dat"});
}

// Test names keep only the letters and digits of each saver's name, so TStream::saveToFile becomes
// TStreamsaveToFile.
INSTANTIATE_TEST_SUITE_P(Savers, SaveFile, ::testing::ValuesIn(kSavers),
                         [](const ::testing::TestParamInfo<Saver>& info) {
                             std::string n = info.param.name;
                             std::string out;
                             for (char c : n)
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     out.push_back(c);
                             return out;
                         });
