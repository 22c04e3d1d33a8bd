// Simulated meM-PIO control library; every call is journaled, and the calls
// of a control go through the gate (ControlSim.h).
#include "MEMPIO.h"

#include "../ControlSim.h"

#include <type_traits>

namespace {

// Every entry below goes through this one object.
TControlSim S;

// Shared by the four direction entries. The journal shows the entry's name, and the group selects
// the "dir" slot.
void Direction(const char* entry, int32_t group, void* c, int32_t d)
{
    const auto call = S.Call(entry, c, {N(d)});
    S.Put("dir", group, d);
}

} // namespace

extern "C" {

void* MemPioCreate(void) { return S.Create("MemPioCreate"); }
void MemPioFree(void* c) { S.Free("MemPioFree", c); }
void MemPioSetCardId(void* c, int32_t card)
{
    const auto call = S.Call("MemPioSetCardId", c, {N(card)});
    // The card number is stored unchecked in slot 0.
    S.Put("card", 0, card);
}
// Groups 1..4 are A, B, C low and C high: MemPioSetDirPort3L(c, 1) stores 1 in "dir" slot 3.
void MemPioSetDirPort1(void* c, int32_t d) { Direction("MemPioSetDirPort1", 1, c, d); }
void MemPioSetDirPort2(void* c, int32_t d) { Direction("MemPioSetDirPort2", 2, c, d); }
void MemPioSetDirPort3L(void* c, int32_t d) { Direction("MemPioSetDirPort3L", 3, c, d); }
void MemPioSetDirPort3H(void* c, int32_t d) { Direction("MemPioSetDirPort3H", 4, c, d); }
void MemPioSetDisableErrors(void* c, int32_t disable)
{
    const auto call = S.Call("MemPioSetDisableErrors", c, {N(disable)});
    S.Put("disableErrors", 0, disable);
}
void MemPioPortWrite(void* c, int16_t port, int32_t value)
{
    const auto call = S.Call("MemPioPortWrite", c, {N(port), N(value)});
    // A write lands in the same "port" slot that a read of that port returns. A read after a write
    // therefore gives the written value unless a test changes it.
    S.Put("port", port, value);
}
int32_t MemPioPortRead(void* c, int16_t port)
{
    const auto call = S.Call("MemPioPortRead", c, {N(port)});
    // The port number is not checked against 1..3.
    return int32_t(S.Get("port", port));
}
// The service does nothing beyond the call itself.
void MemPioService(void* c) { const auto call = S.Call("MemPioService", c, {}); }

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)

static_assert(std::is_same_v<decltype(&MemPioCreate), vk::mempio::Create_t>);
static_assert(std::is_same_v<decltype(&MemPioFree), vk::mempio::Free_t>);
static_assert(std::is_same_v<decltype(&MemPioSetCardId), vk::mempio::SetCardId_t>);
static_assert(std::is_same_v<decltype(&MemPioSetDirPort1), vk::mempio::SetDirection_t>);
static_assert(std::is_same_v<decltype(&MemPioSetDisableErrors), vk::mempio::SetDisableErrors_t>);
static_assert(std::is_same_v<decltype(&MemPioPortWrite), vk::mempio::PortWrite_t>);
static_assert(std::is_same_v<decltype(&MemPioPortRead), vk::mempio::PortRead_t>);
static_assert(std::is_same_v<decltype(&MemPioService), vk::mempio::Service_t>);
