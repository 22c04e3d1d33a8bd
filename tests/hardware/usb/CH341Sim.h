#pragma once
// The simulated CH341 bridge library as the tests load it (built as
// "CH341DLL.so" and as the nine-output module's "UKAP9DLL.so"): the shared
// loader, with the registers of its device models, its gate, and the device
// workers the drivers call it from.
#include "hardware/framework/LibraryWorker.h"
#include "hardware/usb/UsbSimSupport.h"
#include "platform/vendor/SimControl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

extern "C" {
void Sim_SetGate(int32_t closed);
int32_t Sim_GateHeld(void);
int32_t Sim_GateHeldTooLong(void);
int32_t Sim_Overlaps(void);
int32_t Sim_Callers(int32_t chip);
}

namespace vk::test {

inline std::string Ch341SimFolder() { return VK_BINARY_DIR "/vendor-sim/CH341"; }

// Until the device workers have run every call handed to them. Generous:
// a loaded machine may take long, a device that is held never ends.
inline void SettleWorkers() { ASSERT_TRUE(TLibraryWorker::WaitAllIdle(20000)) << "a device worker is still busy"; }

struct TCH341Sim : usbsim::TSimLib {
    explicit TCH341Sim(const char* lib) : TSimLib(std::string(lib) + ".so", Ch341SimFolder()) {}
    void Set(const char* reg, int slot, uint32_t v, int chip = 0) const
    {
        fn<decltype(&Sim_Set)>("Sim_Set")(chip, reg, slot, v);
    }
    // A register once the workers are done.
    uint32_t Get(const char* reg, int slot = 0, int chip = 0) const
    {
        SettleWorkers();
        return fn<decltype(&Sim_Get)>("Sim_Get")(chip, reg, slot);
    }
    // The journal since the last call, once the workers are done.
    std::string Take() const
    {
        SettleWorkers();
        return TSimLib::Take();
    }
    void Clear() const { fn<decltype(&Sim_ClearCalls)>("Sim_ClearCalls")(); }
    // Closed, the gate holds every call at its start until it opens again.
    void Gate(bool closed) const { fn<decltype(&Sim_SetGate)>("Sim_SetGate")(closed); }
    int Held() const { return fn<decltype(&Sim_GateHeld)>("Sim_GateHeld")(); }
    // Calls that waited at the closed gate until its bound passed (5 s): a
    // call made where nothing may wait for the device.
    int HeldTooLong() const { return fn<decltype(&Sim_GateHeldTooLong)>("Sim_GateHeldTooLong")(); }
    // Calls for a chip that came while another call for it ran, since the last look.
    int Overlaps() const { return fn<decltype(&Sim_Overlaps)>("Sim_Overlaps")(); }
    // How many threads called a chip since the last look.
    int Callers(int chip) const { return fn<decltype(&Sim_Callers)>("Sim_Callers")(chip); }
};

} // namespace vk::test
