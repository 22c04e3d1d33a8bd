// Simulated IO-Warrior library: value "devices" chips (1 after a reset),
// chip n with the product id of value "pid" slot n (an IO-Warrior 24 when
// unset). A chip's handle shows as its number. Every call is journalled
// (ControlSim.h), reports as hexadecimal bytes. A non-blocking read gives
// the report of values "in" (slot = byte 1..7) of the chip while value
// "ready" is 1.
#include "iowkit.h"
#include "../ControlSim.h"

#include <cstdio>

namespace {

TControlSim S;

int32_t Devices() { return S.Has("devices", 0) ? int32_t(S.Get("devices", 0)) : 1; }
intptr_t Number(vk::iowkit::Handle h) { return reinterpret_cast<intptr_t>(h); }
std::string H(vk::iowkit::Handle h) { return N(Number(h)); }

std::string Report(const uint8_t* r, uint32_t n)
{
    std::string s;
    char b[4];
    for (uint32_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", r[i]);
        s += b;
    }
    return s;
}

} // namespace

extern "C" {

vk::iowkit::Handle IowKitOpenDevice()
{
    auto call = S.Call("IowKitOpenDevice", nullptr, {});
    return Devices() > 0 ? reinterpret_cast<vk::iowkit::Handle>(intptr_t(1)) : nullptr;
}

void IowKitCloseDevice(vk::iowkit::Handle h) { auto call = S.Call("IowKitCloseDevice", nullptr, {H(h)}); }

uint32_t IowKitGetNumDevs()
{
    auto call = S.Call("IowKitGetNumDevs", nullptr, {});
    return uint32_t(Devices());
}

vk::iowkit::Handle IowKitGetDeviceHandle(uint32_t n)
{
    auto call = S.Call("IowKitGetDeviceHandle", nullptr, {N(n)});
    return n >= 1 && int32_t(n) <= Devices() ? reinterpret_cast<vk::iowkit::Handle>(intptr_t(n)) : nullptr;
}

uint32_t IowKitGetProductId(vk::iowkit::Handle h)
{
    auto call = S.Call("IowKitGetProductId", nullptr, {H(h)});
    const int32_t n = int32_t(Number(h));
    if (n < 1 || n > Devices())
        return 0;
    return S.Has("pid", n) ? uint32_t(S.Get("pid", n)) : vk::iowkit::kIoWarrior24;
}

int32_t IowKitSetTimeout(vk::iowkit::Handle h, uint32_t ms)
{
    auto call = S.Call("IowKitSetTimeout", nullptr, {H(h), N(ms)});
    return 1;
}

uint32_t IowKitWrite(vk::iowkit::Handle h, uint32_t pipe, const uint8_t* r, uint32_t n)
{
    auto call = S.Call("IowKitWrite", nullptr, {H(h), N(pipe), Report(r, n)});
    return n;
}

uint32_t IowKitReadNonBlocking(vk::iowkit::Handle h, uint32_t pipe, uint8_t* r, uint32_t n)
{
    auto call = S.Call("IowKitReadNonBlocking", nullptr, {H(h), N(pipe), N(n)});
    if (S.Get("ready", 0) != 1)
        return 0;
    r[0] = 0;
    for (uint32_t i = 1; i < n; ++i)
        r[i] = uint8_t(S.Get("in", int32_t(i)));
    return n;
}

void IowKitRead() {}
void IowKitReadImmediate() {}
void IowKitSetLegacyOpenMode() {}
void IowKitGetRevision() {}
void IowKitGetThreadHandle() {}
void IowKitGetSerialNumber() {}
void IowKitSetWriteTimeout() {}
void IowKitCancelIo() {}
void IowKitVersion() {}

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)
