// Simulated AD-USB control library (the AD-USB 4's when ADUSB_NO_CLOSE is
// defined); every call is journaled. A module opens when its "present"
// value is 1. The calls on a control can be held at the gate (Sim_Hold).
#include "ADUSB.h"

#include "../ControlSim.h"

#include <type_traits>

namespace {

// The one simulation state behind every entry here; the Sim_ control entries made at the end of
// the file read and set the same object.
TControlSim S;

// Doubles as the error code: 1 for a null control or while the "fail" switch is on, else 0.
int32_t Refused(void* c) { return !c || S.On("fail") ? 1 : 0; }

} // namespace

extern "C" {

void* AdUsbCreate(void) { return S.Create("AdUsbCreate"); }
void AdUsbFree(void* c) { S.Free("AdUsbFree", c); }

int32_t AdUsbOpen(void* c, int16_t device, int32_t* opened)
{
    // The journal line is written before the refusal check, so refused calls are journaled too;
    // the held call object lives until return, so gate holds and overlap counting cover the whole
    // entry.
    auto call = S.Call("AdUsbOpen", c, {N(device)});
    if (Refused(c))
        return 1;
    if (opened)
        *opened = S.Get("present", device) != 0 && S.On("open") ? 1 : 0;
    return 0;
}

#ifndef ADUSB_NO_CLOSE
int32_t AdUsbClose(void* c)
{
    auto call = S.Call("AdUsbClose", c, {});
    return Refused(c);
}
#endif

int32_t AdUsbAnalogGet(void* c, int16_t device, int16_t channel, double* volts)
{
    auto call = S.Call("AdUsbAnalogGet", c, {N(device), N(channel)});
    if (Refused(c))
        return 1;
    if (volts)
        *volts = S.Get("ain", device * 100 + channel);
    return 0;
}

int32_t AdUsbAnalogPut(void* c, int16_t device, int16_t channel, double volts)
{
    auto call = S.Call("AdUsbAnalogPut", c, {N(device), N(channel), R(volts)});
    if (Refused(c))
        return 1;
    S.Put("aout", device * 100 + channel, volts);
    return 0;
}

int32_t AdUsbDigitalGet(void* c, int16_t device, int16_t* value)
{
    auto call = S.Call("AdUsbDigitalGet", c, {N(device)});
    if (Refused(c))
        return 1;
    // The stored double is cut to int16_t, so only whole values read back exactly.
    if (value)
        *value = int16_t(S.Get("din", device));
    return 0;
}

int32_t AdUsbDigitalPut(void* c, int16_t device, int16_t value)
{
    auto call = S.Call("AdUsbDigitalPut", c, {N(device), N(value)});
    if (Refused(c))
        return 1;
    S.Put("dout", device, value);
    return 0;
}

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)

static_assert(std::is_same_v<decltype(&AdUsbCreate), vk::adusb::Create_t>);
// Each assert stops the build when an entry's signature drifts from the type the header gives for
// it.
static_assert(std::is_same_v<decltype(&AdUsbFree), vk::adusb::Free_t>);
static_assert(std::is_same_v<decltype(&AdUsbOpen), vk::adusb::Open_t>);
static_assert(std::is_same_v<decltype(&AdUsbAnalogGet), vk::adusb::AnalogGet_t>);
static_assert(std::is_same_v<decltype(&AdUsbAnalogPut), vk::adusb::AnalogPut_t>);
static_assert(std::is_same_v<decltype(&AdUsbDigitalGet), vk::adusb::DigitalGet_t>);
static_assert(std::is_same_v<decltype(&AdUsbDigitalPut), vk::adusb::DigitalPut_t>);
#ifndef ADUSB_NO_CLOSE
static_assert(std::is_same_v<decltype(&AdUsbClose), vk::adusb::Close_t>);
#endif
