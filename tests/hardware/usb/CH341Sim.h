#pragma once
// The simulated CH341 bridge library as the tests load it (built as
// "CH341DLL.so" and as the nine-output module's "UKAP9DLL.so").
#include "platform/vendor/SimControl.h"

#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace vk::test {

inline std::string SimFolder() { return VK_BINARY_DIR "/vendor-sim/CH341"; }

// One loaded copy of a simulated library with its control entries: the
// same object the drivers load from the program folder.
struct TCH341Sim {
    explicit TCH341Sim(const char* lib) : h(dlopen((SimFolder() + "/" + lib + ".so").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (h)
            fn<decltype(&Sim_Reset)>("Sim_Reset")();
    }
    ~TCH341Sim()
    {
        if (h)
            dlclose(h);
    }
    TCH341Sim(const TCH341Sim&) = delete;
    TCH341Sim& operator=(const TCH341Sim&) = delete;
    template <class F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(h, name)); }
    void Set(const char* reg, int slot, uint32_t v, int chip = 0) const
    {
        fn<decltype(&Sim_Set)>("Sim_Set")(chip, reg, slot, v);
    }
    uint32_t Get(const char* reg, int slot = 0, int chip = 0) const
    {
        return fn<decltype(&Sim_Get)>("Sim_Get")(chip, reg, slot);
    }
    void Clear() const { fn<decltype(&Sim_ClearCalls)>("Sim_ClearCalls")(); }
    // The journal since the last take, which empties it.
    std::string Take() const
    {
        auto get = fn<decltype(&Sim_CallLog)>("Sim_CallLog");
        std::string s(size_t(get(nullptr, 0)), '\0');
        get(s.data(), int32_t(s.size() + 1));
        fn<decltype(&Sim_ClearCalls)>("Sim_ClearCalls")();
        return s;
    }
    void* h;
};

} // namespace vk::test
