#pragma once
// The simulated board library as the tests reach it: the same shared object
// the driver loads from the program folder, with its control entries.
#include "platform/vendor/ControlSim.h"
#include "platform/vendor/K8055D/K8055D_sim.h"

#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace k8055test {

// The bound of every wait for the library's worker: generous, for a loaded
// machine; a test that passes never waits it out.
constexpr int kK8055BoundMs = 10000;

inline std::string ProgramFolder() { return VK_BINARY_DIR "/vendor-sim/K8055D"; }
inline std::string IncompleteFolder() { return VK_BINARY_DIR "/vendor-sim/K8055D-incomplete"; }

// The control entries of one loaded copy, typed by the control header.
#define K8055_SIM(name) fn<decltype(&name)>(#name)

struct TSim {
    explicit TSim(const std::string& folder = ProgramFolder())
        : h(dlopen((folder + "/K8055D.so").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (h)
            K8055_SIM(SimK8055_Reset)();
    }
    ~TSim()
    {
        if (h)
            dlclose(h);
    }
    TSim(const TSim&) = delete;
    TSim& operator=(const TSim&) = delete;

    template <class F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(h, name)); }

    void SetPresent(int card, bool on) const { K8055_SIM(SimK8055_SetPresent)(card, on); }
    void SetAnalog(int card, int a1, int a2) const { K8055_SIM(SimK8055_SetAnalogInputs)(card, a1, a2); }
    void SetDigital(int card, int bits) const { K8055_SIM(SimK8055_SetDigitalInputs)(card, bits); }
    void AddCounts(int card, int nr, int n) const { K8055_SIM(SimK8055_AddCounts)(card, nr, n); }
    int AnalogOut(int card, int ch) const { return K8055_SIM(SimK8055_GetAnalogOutput)(card, ch); }
    int DigitalOut(int card) const { return K8055_SIM(SimK8055_GetDigitalOutputs)(card); }
    int OpenCard() const { return K8055_SIM(SimK8055_OpenCard)(); }
    int Calls(const char* entry = nullptr) const { return K8055_SIM(SimK8055_CallCount)(entry); }
    std::string Log() const
    {
        auto get = K8055_SIM(SimK8055_CallLog);
        std::string s(size_t(get(nullptr, 0)), '\0');
        get(s.data(), int32_t(s.size() + 1));
        return s;
    }
    void ClearCalls() const { K8055_SIM(SimK8055_ClearCalls)(); }
    // The gate: calls of the entry wait until Release.
    void Hold(const char* entry) const { K8055_SIM(Sim_Hold)(entry); }
    void Release() const { K8055_SIM(Sim_Release)(); }
    // A call came to the gate within the bound.
    bool Held(int boundMs = kK8055BoundMs) const { return K8055_SIM(Sim_Held)(boundMs) != 0; }
    int Holding() const { return K8055_SIM(Sim_Holding)(); }
    int Overlaps() const { return K8055_SIM(Sim_Overlaps)(); }

    void* h;
};

#undef K8055_SIM

} // namespace k8055test
