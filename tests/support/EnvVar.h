#pragma once
// Sets an environment variable for a scope and puts back what was there.
#include <cstdlib>
#include <string>

namespace vk::test {

struct EnvVar {
    std::string name, saved;
    bool had;
    EnvVar(const char* n, const char* value) : name(n)
    {
        const char* old = std::getenv(n);
        had = old != nullptr;
        saved = had ? old : "";
        ::setenv(n, value, 1);
    }
    ~EnvVar()
    {
        if (had)
            ::setenv(name.c_str(), saved.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;
};

} // namespace vk::test
