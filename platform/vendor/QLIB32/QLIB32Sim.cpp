// Simulated Quancom card library: every card type opens (unless the switch
// "open" is 0) with the handle 4096 + 16 * type + device number. Every call
// is journalled (ControlSim.h). Values the tests set: "di" by channel (the
// input mask; ReadDI64 takes "di" and "dihigh" as its two halves), "ad" by
// channel, "special" by job.
#include "QLIB32.h"
#include "../ControlSim.h"

namespace {

TControlSim S;

// Journals a call and keeps it inside the library until the entry returns.
TControlSim::TCall Enter(const char* entry, std::initializer_list<std::string> args)
{
    return S.Call(entry, nullptr, args);
}

void WriteDO(const char* entry, uint32_t h, uint32_t ch, uint64_t v, uint32_t mode)
{
    auto call = Enter(entry, {N(h), N(ch), std::to_string(v), N(mode)});
}

uint32_t ReadDI(const char* entry, uint32_t h, uint32_t ch, uint32_t mode, uint32_t mask)
{
    auto call = Enter(entry, {N(h), N(ch), N(mode)});
    return uint32_t(int64_t(S.Get("di", int32_t(ch)))) & mask;
}

} // namespace

extern "C" {

uint32_t QAPIExtOpenCard(uint32_t type, uint32_t dev)
{
    auto call = Enter("QAPIExtOpenCard", {N(type), N(dev)});
    return S.On("open") ? 4096 + 16 * type + dev : 0;
}

void QAPIExtCloseCard(uint32_t h) { auto call = Enter("QAPIExtCloseCard", {N(h)}); }

void QAPIExtWriteDO1(uint32_t h, uint32_t ch, uint32_t v, uint32_t m) { WriteDO("QAPIExtWriteDO1", h, ch, v, m); }
void QAPIExtWriteDO8(uint32_t h, uint32_t ch, uint32_t v, uint32_t m) { WriteDO("QAPIExtWriteDO8", h, ch, v, m); }
void QAPIExtWriteDO16(uint32_t h, uint32_t ch, uint32_t v, uint32_t m) { WriteDO("QAPIExtWriteDO16", h, ch, v, m); }
void QAPIExtWriteDO32(uint32_t h, uint32_t ch, uint32_t v, uint32_t m) { WriteDO("QAPIExtWriteDO32", h, ch, v, m); }
void QAPIExtWriteDO64(uint32_t h, uint32_t ch, uint64_t v, uint32_t m) { WriteDO("QAPIExtWriteDO64", h, ch, v, m); }

uint32_t QAPIExtReadDI1(uint32_t h, uint32_t ch, uint32_t m) { return ReadDI("QAPIExtReadDI1", h, ch, m, 1); }
uint32_t QAPIExtReadDI8(uint32_t h, uint32_t ch, uint32_t m) { return ReadDI("QAPIExtReadDI8", h, ch, m, 0xFF); }
uint32_t QAPIExtReadDI16(uint32_t h, uint32_t ch, uint32_t m) { return ReadDI("QAPIExtReadDI16", h, ch, m, 0xFFFF); }
uint32_t QAPIExtReadDI32(uint32_t h, uint32_t ch, uint32_t m)
{
    return ReadDI("QAPIExtReadDI32", h, ch, m, 0xFFFFFFFF);
}
uint64_t QAPIExtReadDI64(uint32_t h, uint32_t ch, uint32_t m)
{
    auto call = Enter("QAPIExtReadDI64", {N(h), N(ch), N(m)});
    return uint64_t(uint32_t(int64_t(S.Get("dihigh", int32_t(ch))))) << 32 |
           uint32_t(int64_t(S.Get("di", int32_t(ch))));
}

void QAPIExtWriteDA(uint32_t h, uint32_t ch, uint32_t v, uint32_t m)
{
    auto call = Enter("QAPIExtWriteDA", {N(h), N(ch), N(int32_t(v)), N(m)});
}

void QAPIExtLatchDA(uint32_t h) { auto call = Enter("QAPIExtLatchDA", {N(h)}); }

uint32_t QAPIExtReadAD(uint32_t h, uint32_t ch, uint32_t m)
{
    auto call = Enter("QAPIExtReadAD", {N(h), N(ch), N(m)});
    return uint32_t(int32_t(S.Get("ad", int32_t(ch))));
}

uint32_t QAPIExtSpecial(uint32_t h, uint32_t job, uint32_t p1, uint32_t p2)
{
    auto call = Enter("QAPIExtSpecial", {N(h), N(job), N(p1), N(p2)});
    return uint32_t(int32_t(S.Get("special", int32_t(job))));
}

void QAPIGetLastErrorStringEx() {}

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)
