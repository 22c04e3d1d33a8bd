// Binding vendor libraries by file name: the program folder first, every
// entry bound by name into a typed struct, a library that lacks a required
// entry refused, and the unload at program end.
#include "hardware/framework/VendorLibrary.h"
#include "platform/Paths.h"

#include "K8055SimSupport.h"
#include "hardware/framework/HwTestEnv.h"
#include "platform/vendor/K8055D/K8055D.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace vk;

namespace {

struct TEntries {
    k8055d::OpenDevice_t OpenDevice = nullptr;
    k8055d::ReadAllDigital_t ReadAllDigital = nullptr;
    k8055d::ReadCounter_t ReadCounter = nullptr;
    k8055d::ResetCounter_t ResetCounter = nullptr;
};

struct VendorLibraryTest : ::testing::Test {
    HwTestEnv env;
    TEntries entries;
    bool loaded = false;
    void SetFolder(const std::string& f) { SetProgramFolder(f); }
};

} // namespace

TEST_F(VendorLibraryTest, LoadsFromTheProgramFolderAndBindsEveryEntry)
{
    SetFolder(k8055test::ProgramFolder());
    // "ResetCounter" bound under a name the library lacks: optional, so it may be missing.
    TVendorBinding<TEntries> lib("K8055D.dll", entries, loaded,
                                 {{"OpenDevice", &TEntries::OpenDevice},
                                  {"ReadAllDigital", &TEntries::ReadAllDigital},
                                  Optional("NoSuchEntry", &TEntries::ResetCounter)});
    EXPECT_EQ(lib.FileName(), "K8055D.so");
    EXPECT_EQ(lib.Handle(), nullptr); // nothing before a load
    ASSERT_TRUE(lib.Load());
    EXPECT_TRUE(loaded);
    EXPECT_EQ(lib.LastResult(), TVendorLibrary::TLoadResult::Loaded);
    EXPECT_TRUE(lib.ErrorText().empty());
    EXPECT_NE(lib.Handle(), nullptr);
    EXPECT_EQ(entries.ResetCounter, nullptr); // optional and missing: loaded all the same
    EXPECT_EQ(entries.ReadCounter, nullptr);  // not in the table: untouched

    // The entries are the simulated board's: board 0 opens, its inputs read back.
    k8055test::TSim sim;
    sim.SetDigital(0, 0x15);
    EXPECT_EQ(entries.OpenDevice(0), 0);
    EXPECT_EQ(entries.ReadAllDigital(), 0x15);

    int unloads = 0;
    lib.OnUnload = [&] {
        ++unloads;
        EXPECT_NE(entries.OpenDevice, nullptr) << "still usable while the library closes";
    };
    UnloadVendorLibraries();
    EXPECT_FALSE(lib.Loaded());
    EXPECT_FALSE(loaded);
    EXPECT_EQ(entries.OpenDevice, nullptr);
    EXPECT_EQ(entries.ReadAllDigital, nullptr);
    EXPECT_EQ(lib.Handle(), nullptr);
    EXPECT_EQ(unloads, 1);
    lib.Unload(); // a second unload does nothing
    EXPECT_EQ(unloads, 1);
}

TEST_F(VendorLibraryTest, MissingLibraryIsReportedAndFoundOnALaterLoad)
{
    QTemporaryDir empty;
    SetFolder(empty.path().toStdString());
    TVendorBinding<TEntries> lib("K8055D.dll", entries, loaded, {{"OpenDevice", &TEntries::OpenDevice}});
    EXPECT_FALSE(lib.Load());
    EXPECT_FALSE(lib.Loaded());
    EXPECT_FALSE(loaded);
    EXPECT_EQ(lib.LastResult(), TVendorLibrary::TLoadResult::LibraryMissing);
    EXPECT_NE(lib.ErrorText().find("K8055D.so not found"), std::string::npos);
    EXPECT_EQ(entries.OpenDevice, nullptr);

    // Installed between two runs: the next start finds it.
    SetFolder(k8055test::ProgramFolder());
    EXPECT_TRUE(lib.Load());
    EXPECT_TRUE(loaded);
    EXPECT_NE(entries.OpenDevice, nullptr);
    EXPECT_TRUE(lib.ErrorText().empty());
    lib.Unload();
}

TEST_F(VendorLibraryTest, LibraryWithoutARequiredEntryIsNotLoaded)
{
    SetFolder(k8055test::IncompleteFolder());
    TVendorBinding<TEntries> lib("K8055D.dll", entries, loaded,
                                 {{"OpenDevice", &TEntries::OpenDevice},
                                  {"ReadCounter", &TEntries::ReadCounter},
                                  {"ResetCounter", &TEntries::ResetCounter}});
    EXPECT_FALSE(lib.Load());
    EXPECT_FALSE(lib.Loaded());
    EXPECT_FALSE(loaded);
    EXPECT_EQ(lib.LastResult(), TVendorLibrary::TLoadResult::EntryMissing);
    EXPECT_EQ(lib.MissingEntries(), std::vector<std::string>{"ReadCounter"});
    EXPECT_EQ(lib.ErrorText(), "K8055D.so lacks ReadCounter");
    EXPECT_EQ(entries.OpenDevice, nullptr) << "nothing bound from a refused library";
    EXPECT_EQ(lib.Handle(), nullptr);

    // The same library serves a user that does not need the entry.
    TEntries other;
    bool otherLoaded = false;
    TVendorBinding<TEntries> partial("K8055D.dll", other, otherLoaded,
                                     {{"OpenDevice", &TEntries::OpenDevice},
                                      Optional("ReadCounter", &TEntries::ReadCounter)});
    EXPECT_TRUE(partial.Load());
    EXPECT_TRUE(otherLoaded);
    EXPECT_NE(other.OpenDevice, nullptr);
    EXPECT_EQ(other.ReadCounter, nullptr);
    partial.Unload();
    EXPECT_FALSE(otherLoaded);
    EXPECT_EQ(other.OpenDevice, nullptr);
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
        EXPECT_EQ(TVendorBinding<TEntries>(c.dll, entries, loaded, {}).FileName(), c.file) << c.dll;
}
