// The vendor libraries the compilation copies beside a stand-alone program
// are the ones the drivers load: a name no driver loads finds no file, and
// its failed copy fails the whole compilation.
#include "app/ClassRegistration.h"
#include "app/StandAloneLibraries.h"
#include "hardware/framework/InterfaceRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

using namespace vk;

namespace {

// Every library file the driver sources name ("K8055D.dll", "B32E.drv").
std::set<std::string> LibraryFilesOfTheDrivers()
{
    namespace fs = std::filesystem;
    const fs::path root = fs::path(VK_TEST_SOURCE_DIR).parent_path();
    const std::regex file(R"re("([A-Za-z0-9_]+\.(dll|drv))")re");
    std::set<std::string> files;
    for (const char* folder : {"hardware", "comm"})
        for (const auto& f : fs::recursive_directory_iterator(root / folder)) {
            if (f.path().extension() != ".cpp")
                continue;
            std::ifstream in(f.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator i(s.begin(), s.end(), file), e; i != e; ++i)
                files.insert((*i)[1]);
        }
    return files;
}

} // namespace

TEST(StandAloneLibraries, EveryLibraryNamedIsOneADriverLoads)
{
    RegisterAllClasses();
    const std::set<std::string> loaded = LibraryFilesOfTheDrivers();
    ASSERT_TRUE(loaded.count("CH341DLL.dll")) << "the sources were not found";
    for (const auto& [cls, libs] : StandAloneLibraries()) {
        EXPECT_TRUE(IsInterfaceClassRegistered(cls)) << cls;
        for (const char* lib : libs) {
            const std::string name = std::strchr(lib, '.') ? lib : std::string(lib) + ".dll";
            EXPECT_TRUE(loaded.count(name)) << cls << " names " << lib << ", which no driver loads";
        }
    }
}
