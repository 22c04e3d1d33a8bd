#pragma once
// What the tests of the I/O boards and the DEDITEC and Quancom components
// share: a simulated library with the control entries of ControlSim.h (with
// its gate, which holds a library call until the test lets it go), the
// settings page of an interface while it is open, and a run whose waits move
// a fake clock on.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/Io_ports.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/vendor/ControlSim.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSpinBox>

#include <dlfcn.h>

#include <memory>
#include <string>

namespace usbsim {

// The bound of every wait for a library's worker: generous, for a loaded
// machine; a test that passes never waits it out.
constexpr int kBoundMs = 10000;

inline std::string SimFolder() { return VK_BINARY_DIR "/vendor-sim/Usb"; }

// The copy of a simulated library the driver loads (same file, same handle).
struct TSimLib {
    explicit TSimLib(const std::string& file, const std::string& folder = SimFolder())
        : h(dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (h)
            fn<decltype(&Sim_Reset)>("Sim_Reset")();
    }
    ~TSimLib()
    {
        if (h)
            dlclose(h);
    }
    TSimLib(const TSimLib&) = delete;
    TSimLib& operator=(const TSimLib&) = delete;
    template <class F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(h, name)); }
    void Switch(const char* s, bool on) const { fn<decltype(&Sim_SetSwitch)>("Sim_SetSwitch")(s, on); }
    void Set(const char* v, int slot, double x) const { fn<decltype(&Sim_SetValue)>("Sim_SetValue")(v, slot, x); }
    // The gate: calls of the entry wait until Release.
    void Hold(const char* entry) const { fn<decltype(&Sim_Hold)>("Sim_Hold")(entry); }
    void Release() const { fn<decltype(&Sim_Release)>("Sim_Release")(); }
    // A call came to the gate within the bound.
    bool Held(int boundMs = kBoundMs) const { return fn<decltype(&Sim_Held)>("Sim_Held")(boundMs) != 0; }
    int Holding() const { return fn<decltype(&Sim_Holding)>("Sim_Holding")(); }
    int Overlaps() const { return fn<decltype(&Sim_Overlaps)>("Sim_Overlaps")(); }
    // The journal since the last call.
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

// An interface's settings page while it is open.
struct TPage {
    explicit TPage(vk::TIOInterface& i) : itf(i), dlg(i.CreateConfigDialog())
    {
        itf.ConfigDialog = dlg.get();
        itf.getKonfigData();
    }
    ~TPage()
    {
        if (!done)
            itf.RestoreConfig();
        itf.ConfigDialog = nullptr;
    }
    QComboBox* Combo(const char* id) const { return qobject_cast<QComboBox*>(itf.SettingsEditor(id)); }
    QSpinBox* Spin(const char* id) const { return qobject_cast<QSpinBox*>(itf.SettingsEditor(id)); }
    void Ok()
    {
        static_cast<vk::THwPropDialog*>(dlg.get())->OkClick();
        itf.ApplyConfig();
        done = true;
    }
    vk::TIOInterface& itf;
    std::unique_ptr<QDialog> dlg;
    bool done = false;
};

// A run of interfaces whose waits step nothing but move the clock on.
struct TClockRun {
    TClockRun() : scoped(clock) {}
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
    vk::FakeClock clock;
    vk::ScopedClock scoped;
    int nestedSteps = 0;
};

} // namespace usbsim
