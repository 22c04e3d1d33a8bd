#pragma once
// The simulated Universal Library as the tests of its boards reach it, and
// the settings page of an interface opened as the program opens it.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/Io_ports.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/usb/UniLab.h"
#include "platform/Filer.h"
#include "platform/vendor/cbw32/cbw32_sim.h"

#include "hardware/framework/CardSimSupport.h"

#include <QComboBox>
#include <QDialog>

#include <memory>
#include <string>

namespace cardtest {

// The page of an interface, open until destroyed; Ok() takes it back.
struct TCbwPage {
    explicit TCbwPage(vk::TIOInterface& i) : itf(i), dlg(i.CreateConfigDialog())
    {
        itf.ConfigDialog = dlg.get();
        itf.getKonfigData();
    }
    ~TCbwPage()
    {
        if (!applied)
            itf.RestoreConfig();
        itf.ConfigDialog = nullptr;
    }
    QComboBox* Combo(const char* id) const { return qobject_cast<QComboBox*>(itf.SettingsEditor(id)); }
    void Ok()
    {
        static_cast<vk::THwPropDialog*>(dlg.get())->OkClick();
        itf.ApplyConfig();
        applied = true;
    }
    vk::TIOInterface& itf;
    std::unique_ptr<QDialog> dlg;
    bool applied = false;
};

// What a wait for the library's worker may take at most, however loaded the machine.
constexpr int kWorkerBoundMs = 20000;

// A step, and the calls it asked for made by the library's worker; what
// they read reaches the pins in the next step.
inline void Step(vk::TIOInterface& itf)
{
    itf.MachEsJetzt();
    ASSERT_TRUE(vk::CbwWorker().WaitIdle(kWorkerBoundMs));
}

#define UL_SIM(name) sim.fn<decltype(&name)>(#name)

// The simulated library as the drivers load it from the program folder.
struct TCbwSim : TSim {
    explicit TCbwSim(const char* file = "cbw32") : TSim(file) {}
    void Name(int board, const char* name) const
    {
        const TSim& sim = *this;
        UL_SIM(Sim_SetBoardName)(board, name);
    }
    void Fail(const char* entry, int code) const
    {
        const TSim& sim = *this;
        UL_SIM(Sim_SetResult)(entry, code);
    }
    void Hold(const char* entry) const
    {
        const TSim& sim = *this;
        UL_SIM(Sim_Hold)(entry);
    }
    bool Held() const
    {
        const TSim& sim = *this;
        return UL_SIM(Sim_Held)(kWorkerBoundMs) != 0;
    }
    int Holding() const
    {
        const TSim& sim = *this;
        return UL_SIM(Sim_Holding)();
    }
    void Release() const
    {
        const TSim& sim = *this;
        UL_SIM(Sim_Release)();
    }
    int Overlaps() const
    {
        const TSim& sim = *this;
        return UL_SIM(Sim_Overlaps)();
    }
    std::string BoardLog(int board) const
    {
        const TSim& sim = *this;
        auto get = UL_SIM(Sim_BoardLog);
        std::string s(size_t(get(board, nullptr, 0)), '\0');
        get(board, s.data(), int32_t(s.size() + 1));
        return s;
    }
};

#undef UL_SIM

// An interface written to a stream and read into a new one of its class.
template <class I> std::unique_ptr<I> RoundTrip(I& itf)
{
    vk::TStream s;
    vk::TWriter w(s);
    itf.writeToStream(s, w);
    auto back = std::make_unique<I>();
    s.seek(0);
    vk::TReader r(s);
    back->readFromStream(s, r);
    return back;
}

inline size_t Count(const std::string& log, const std::string& what)
{
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
    return n;
}

} // namespace cardtest
