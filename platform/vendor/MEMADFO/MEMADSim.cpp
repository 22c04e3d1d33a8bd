// Simulated meM-ADfo / meM-ADDA control library (the same members under
// two library names); every call is journaled, and the calls of a control
// go through the gate (ControlSim.h).
#include "MEMAD.h"

#include "../ControlSim.h"

#include <type_traits>

namespace {

// Every entry below goes through this one object.
TControlSim S;

} // namespace

extern "C" {

// Whether a control or null is returned is decided inside S.Create.
void* MemAdCreate(void) { return S.Create("MemAdCreate"); }
void MemAdFree(void* c) { S.Free("MemAdFree", c); }
void MemAdSetCardId(void* c, int32_t card)
{
    // The object S.Call returns is kept in call until the entry returns, so the store happens
    // while it is held. The card number is stored unchecked.
    const auto call = S.Call("MemAdSetCardId", c, {N(card)});
    S.Put("card", 0, card);
}
void MemAdSetDisableErrors(void* c, int32_t disable)
{
    const auto call = S.Call("MemAdSetDisableErrors", c, {N(disable)});
    S.Put("disableErrors", 0, disable);
}
// The service does nothing beyond the call itself.
void MemAdService(void* c) { const auto call = S.Call("MemAdService", c, {}); }
float MemAdAnalogIn(void* c, int32_t channel)
{
    const auto call = S.Call("MemAdAnalogIn", c, {N(channel)});
    // The channel is not checked against 1..16; "ain" is read at whatever slot is given and
    // narrowed to float.
    return float(S.Get("ain", channel));
}
void MemAdAnalogOut(void* c, int32_t channel, float volts)
{
    const auto call = S.Call("MemAdAnalogOut", c, {N(channel), R(volts)});
    // The volts are stored without a range check.
    S.Put("aout", channel, volts);
}
void MemAdDigitalOut(void* c, int16_t port, int32_t mask)
{
    const auto call = S.Call("MemAdDigitalOut", c, {N(port), N(mask)});
    // The mask is stored under the port number passed, whatever it is.
    S.Put("dout", port, mask);
}
int32_t MemAdDigitalIn(void* c, int16_t port)
{
    const auto call = S.Call("MemAdDigitalIn", c, {N(port)});
    // Returns "din" of the given port, narrowed to 32 bits.
    return int32_t(S.Get("din", port));
}

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)

static_assert(std::is_same_v<decltype(&MemAdCreate), vk::memad::Create_t>);
static_assert(std::is_same_v<decltype(&MemAdFree), vk::memad::Free_t>);
static_assert(std::is_same_v<decltype(&MemAdSetCardId), vk::memad::SetCardId_t>);
static_assert(std::is_same_v<decltype(&MemAdSetDisableErrors), vk::memad::SetDisableErrors_t>);
static_assert(std::is_same_v<decltype(&MemAdService), vk::memad::Service_t>);
static_assert(std::is_same_v<decltype(&MemAdAnalogIn), vk::memad::AnalogIn_t>);
static_assert(std::is_same_v<decltype(&MemAdAnalogOut), vk::memad::AnalogOut_t>);
static_assert(std::is_same_v<decltype(&MemAdDigitalOut), vk::memad::DigitalOut_t>);
static_assert(std::is_same_v<decltype(&MemAdDigitalIn), vk::memad::DigitalIn_t>);
