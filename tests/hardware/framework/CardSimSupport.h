#pragma once
// The simulated card libraries as the tests reach them: the same shared
// objects the drivers load from the program folder, with their control
// entries, and a rig that runs an interface on the program clock.
#include "core/Globals.h"
#include "hardware/framework/HwServices.h"
#include "hardware/framework/Io_ports.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"
#include "platform/Paths.h"
#include "platform/vendor/SimControl.h"

#include "hardware/framework/HwTestEnv.h"

#include <dlfcn.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace cardtest {

inline std::string SimFolder() { return VK_BINARY_DIR "/vendor-sim/Cards"; }
// Appended piece by piece: GCC 12 warns wrongly about a chain of string
// additions that starts with a temporary.
inline std::string LibraryPath(const std::string& lib)
{
    std::string path = SimFolder();
    path += '/';
    path += lib;
    path += ".so";
    return path;
}

// One journal line as the simulations write it.
inline std::string Call(const char* entry, std::initializer_list<long long> args)
{
    std::string s = entry;
    for (long long a : args)
        s += ' ' + std::to_string(a);
    return s + '\n';
}

#define CARD_SIM(name) fn<decltype(&name)>(#name)

struct TSim {
    explicit TSim(const std::string& lib) : h(dlopen(LibraryPath(lib).c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (h)
            CARD_SIM(Sim_Reset)();
    }
    ~TSim()
    {
        if (h)
            dlclose(h);
    }
    TSim(const TSim&) = delete;
    TSim& operator=(const TSim&) = delete;

    template <class F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(h, name)); }

    void SetPresent(int board, bool on) const { CARD_SIM(Sim_SetPresent)(board, on); }
    void Set(int board, const char* reg, int slot, uint32_t v) const { CARD_SIM(Sim_Set)(board, reg, slot, v); }
    uint32_t Get(int board, const char* reg, int slot) const { return CARD_SIM(Sim_Get)(board, reg, slot); }
    std::string Log() const
    {
        auto get = CARD_SIM(Sim_CallLog);
        std::string s(size_t(get(nullptr, 0)), '\0');
        get(s.data(), int32_t(s.size() + 1));
        return s;
    }
    void Clear() const { CARD_SIM(Sim_ClearCalls)(); }
    // The journal so far, then cleared.
    std::string Take() const
    {
        std::string s = Log();
        Clear();
        return s;
    }

    void* h;
};

#undef CARD_SIM

// The services a card needs in a run: the simulations' folder as the
// program folder, collected message boxes, a program clock that a wait
// moves on by 1 ms per nested step.
struct TRig {
    HwTestEnv env;
    vk::FakeClock clock;
    vk::ScopedClock scoped{clock};
    int nestedSteps = 0;

    TRig()
    {
        vk::SetProgramFolder(SimFolder());
        env.CollectMessages();
        vk::SetEventPump([] {});
        vk::Program().FastMode = true;
    }
    // The interface started as a run starts it; its waits step on.
    void Start(vk::TIOInterface& itf)
    {
        auto nested = [this] {
            ++nestedSteps;
            clock.AdvanceMs(1);
        };
        itf.OnWait = nested;
        for (auto& p : itf.Ports)
            p->OnWait = nested;
        itf.SimStart();
    }
};

} // namespace cardtest
