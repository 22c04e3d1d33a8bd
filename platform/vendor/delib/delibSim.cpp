// Simulated DEDITEC module library: any module type above 0 opens (unless
// the switch "open" is 0) with the handle 4096 + 256 * type + number. Every
// call is journalled (ControlSim.h) with the handle and its arguments.
// Values the tests set: "di" by channel (digital inputs, also the read-back),
// "ad", "advolt", "adma" by channel, "special" by command, "counter" by
// channel; "do" by channel and "da" by channel keep what was last written.
#include "delib.h"
#include "../ControlSim.h"

namespace {

TControlSim S;

// Journals a call and keeps it inside the library until the entry returns.
TControlSim::TCall Enter(const char* entry, std::initializer_list<std::string> args)
{
    return S.Call(entry, nullptr, args);
}

// A single-precision value in its shortest form ("12.3").
std::string F(float v)
{
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

uint32_t DIGet(const char* entry, uint32_t h, uint32_t ch, uint32_t mask)
{
    auto call = Enter(entry, {N(h), N(ch)});
    return uint32_t(int64_t(S.Get("di", int32_t(ch)))) & mask;
}

void DOSet(const char* entry, uint32_t h, uint32_t ch, uint32_t data)
{
    auto call = Enter(entry, {N(h), N(ch), N(data)});
    S.Put("do", int32_t(ch), data);
}

} // namespace

extern "C" {

uint32_t DapiOpenModule(uint32_t id, uint32_t nr)
{
    auto call = Enter("DapiOpenModule", {N(id), N(nr)});
    return id > 0 && S.On("open") ? 4096 + 256 * id + nr : 0;
}

uint32_t DapiCloseModule(uint32_t h)
{
    auto call = Enter("DapiCloseModule", {N(h)});
    return 0;
}

uint32_t DapiDIGet1(uint32_t h, uint32_t ch) { return DIGet("DapiDIGet1", h, ch, 1); }
uint32_t DapiDIGet8(uint32_t h, uint32_t ch) { return DIGet("DapiDIGet8", h, ch, 0xFF); }
uint32_t DapiDIGet16(uint32_t h, uint32_t ch) { return DIGet("DapiDIGet16", h, ch, 0xFFFF); }
uint32_t DapiDIGet32(uint32_t h, uint32_t ch) { return DIGet("DapiDIGet32", h, ch, 0xFFFFFFFF); }
uint32_t DapiDOReadback32(uint32_t h, uint32_t ch) { return DIGet("DapiDOReadback32", h, ch, 0xFFFFFFFF); }
void DapiDOSet1(uint32_t h, uint32_t ch, uint32_t d) { DOSet("DapiDOSet1", h, ch, d); }
void DapiDOSet8(uint32_t h, uint32_t ch, uint32_t d) { DOSet("DapiDOSet8", h, ch, d); }
void DapiDOSet16(uint32_t h, uint32_t ch, uint32_t d) { DOSet("DapiDOSet16", h, ch, d); }
void DapiDOSet32(uint32_t h, uint32_t ch, uint32_t d) { DOSet("DapiDOSet32", h, ch, d); }

uint32_t DapiADGet(uint32_t h, uint32_t ch)
{
    auto call = Enter("DapiADGet", {N(h), N(ch)});
    return uint32_t(int32_t(S.Get("ad", int32_t(ch))));
}

float DapiADGetVolt(uint32_t h, uint32_t ch)
{
    auto call = Enter("DapiADGetVolt", {N(h), N(ch)});
    return float(S.Get("advolt", int32_t(ch)));
}

float DapiADGetmA(uint32_t h, uint32_t ch)
{
    auto call = Enter("DapiADGetmA", {N(h), N(ch)});
    return float(S.Get("adma", int32_t(ch)));
}

void DapiADSetMode(uint32_t h, uint32_t ch, uint32_t mode) { auto call = Enter("DapiADSetMode", {N(h), N(ch), N(mode)}); }
void DapiDASetMode(uint32_t h, uint32_t ch, uint32_t mode) { auto call = Enter("DapiDASetMode", {N(h), N(ch), N(mode)}); }

void DapiDASet(uint32_t h, uint32_t ch, uint32_t v)
{
    auto call = Enter("DapiDASet", {N(h), N(ch), N(v)});
    S.Put("da", int32_t(ch), v);
}

void DapiDASetVolt(uint32_t h, uint32_t ch, float v)
{
    auto call = Enter("DapiDASetVolt", {N(h), N(ch), F(v)});
    S.Put("da", int32_t(ch), v);
}

void DapiDASetmA(uint32_t h, uint32_t ch, float v)
{
    auto call = Enter("DapiDASetmA", {N(h), N(ch), F(v)});
    S.Put("da", int32_t(ch), v);
}

uint32_t DapiSpecialCommand(uint32_t h, uint32_t cmd, uint32_t p1, uint32_t p2, uint32_t p3)
{
    auto call = Enter("DapiSpecialCommand", {N(h), N(cmd), N(p1), N(p2), N(p3)});
    return uint32_t(int32_t(S.Get("special", int32_t(cmd))));
}

uint32_t DapiDIGetCounter(uint32_t h, uint32_t ch, uint32_t mode)
{
    auto call = Enter("DapiDIGetCounter", {N(h), N(ch), N(mode)});
    return uint32_t(int64_t(S.Get("counter", int32_t(ch))));
}

// Present in the library, never called by the components.
void DapiScanModule() {}
void DapiGetDELIBVersion() {}
void DapiPing() {}
void DapiGetLastError() {}

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)
