// Loading vendor libraries by file name: the program folder first, every
// entry resolved by name, a library that lacks a required entry refused, and
// the unload at program end.
#include "hardware/core/VendorLibrary.h"
#include "platform/Paths.h"

#include "K8055SimSupport.h"
#include "hardware/core/HwTestEnv.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace vk;

namespace {

struct VendorLibraryTest : ::testing::Test {
    HwTestEnv env;
    void SetFolder(const std::string& f) { SetProgramFolder(f); }
};

} // namespace

TEST_F(VendorLibraryTest, LoadsFromTheProgramFolderAndResolvesEveryEntry)
{
    SetFolder(k8055test::ProgramFolder());
    TVendorLibrary lib("K8055D.dll", {{"OpenDevice"}, {"ReadAllDigital"}, {"NoSuchEntry", false}});
    EXPECT_EQ(lib.FileName(), "K8055D.so");
    EXPECT_EQ(lib.Entry(0), nullptr); // nothing before a load
    ASSERT_TRUE(lib.Load());
    EXPECT_EQ(lib.LastResult(), TVendorLibrary::TLoadResult::Loaded);
    EXPECT_TRUE(lib.ErrorText().empty());
    EXPECT_NE(lib.Entry(0), nullptr);
    EXPECT_EQ(lib.Entry(2), nullptr); // optional and missing: loaded all the same

    // The entries are the simulated board's: board 0 opens, its inputs read back.
    k8055test::TSim sim;
    sim.SetDigital(0, 0x15);
    EXPECT_EQ(lib.Fn<int32_t (*)(int32_t)>(0)(0), 0);
    EXPECT_EQ(lib.Fn<int32_t (*)()>(1)(), 0x15);

    int unloads = 0;
    lib.OnUnload = [&] { ++unloads; };
    UnloadVendorLibraries();
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(lib.Entry(0), nullptr);
    EXPECT_EQ(unloads, 1);
    lib.Unload(); // a second unload does nothing
    EXPECT_EQ(unloads, 1);
}

TEST_F(VendorLibraryTest, MissingLibraryIsReportedAndFoundOnALaterLoad)
{
    QTemporaryDir empty;
    SetFolder(empty.path().toStdString());
    TVendorLibrary lib("K8055D.dll", {{"OpenDevice"}});
    EXPECT_FALSE(lib.Load());
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(lib.LastResult(), TVendorLibrary::TLoadResult::LibraryMissing);
    EXPECT_NE(lib.ErrorText().find("K8055D.so not found"), std::string::npos);
    EXPECT_EQ(lib.Entry(0), nullptr);

    // Installed between two runs: the next start finds it.
    SetFolder(k8055test::ProgramFolder());
    EXPECT_TRUE(lib.Load());
    EXPECT_TRUE(lib.ErrorText().empty());
    lib.Unload();
}

TEST_F(VendorLibraryTest, LibraryWithoutARequiredEntryIsNotLoaded)
{
    SetFolder(k8055test::IncompleteFolder());
    TVendorLibrary lib("K8055D.dll", {{"OpenDevice"}, {"ReadCounter"}, {"ResetCounter"}});
    EXPECT_FALSE(lib.Load());
    EXPECT_FALSE(lib.Loaded());
    EXPECT_EQ(lib.LastResult(), TVendorLibrary::TLoadResult::EntryMissing);
    EXPECT_EQ(lib.MissingEntries(), std::vector<std::string>{"ReadCounter"});
    EXPECT_EQ(lib.ErrorText(), "K8055D.so lacks ReadCounter");
    EXPECT_EQ(lib.Entry(0), nullptr);

    // The same library serves a user that does not need the entry.
    TVendorLibrary partial("K8055D.dll", {{"OpenDevice"}, {"ReadCounter", false}});
    EXPECT_TRUE(partial.Load());
    EXPECT_EQ(partial.Entry(1), nullptr);
    partial.Unload();
}

TEST_F(VendorLibraryTest, FileNamesMapOnlyTheWindowsExtension)
{
    struct Case {
        const char* dll;
        const char* file;
    } const cases[] = {
        {"K8055D.dll", "K8055D.so"},
        {"FTD2XX.DLL", "FTD2XX.so"},
        {"B32E.drv", "B32E.drv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TVendorLibrary(c.dll, {}).FileName(), c.file) << c.dll;
}
