#pragma once
// The simulated CH341 bridge library as the tests load it (built as
// "CH341DLL.so" and as the nine-output module's "UKAP9DLL.so"): the shared
// loader, with the registers of its device models.
#include "hardware/usb/UsbSimSupport.h"
#include "platform/vendor/SimControl.h"

#include <cstdint>
#include <string>

namespace vk::test {

inline std::string SimFolder() { return VK_BINARY_DIR "/vendor-sim/CH341"; }

struct TCH341Sim : usbsim::TSimLib {
    explicit TCH341Sim(const char* lib) : TSimLib(std::string(lib) + ".so", SimFolder()) {}
    void Set(const char* reg, int slot, uint32_t v, int chip = 0) const
    {
        fn<decltype(&Sim_Set)>("Sim_Set")(chip, reg, slot, v);
    }
    uint32_t Get(const char* reg, int slot = 0, int chip = 0) const
    {
        return fn<decltype(&Sim_Get)>("Sim_Get")(chip, reg, slot);
    }
    void Clear() const { fn<decltype(&Sim_ClearCalls)>("Sim_ClearCalls")(); }
};

} // namespace vk::test
