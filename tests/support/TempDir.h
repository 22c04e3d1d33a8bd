#pragma once
// A private folder for one test, removed with its contents when the test ends.
#include "platform/Paths.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vk::test {

class TempDir {
public:
    TempDir() : path_(vk::MakePrivateTempDir()) {}
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, with a trailing "/".
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

    // Writes bytes to name inside the folder (folders on the way are created).
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::path p(file(name));
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // The whole content of a file, empty when it cannot be read.
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string path_;
};

} // namespace vk::test
