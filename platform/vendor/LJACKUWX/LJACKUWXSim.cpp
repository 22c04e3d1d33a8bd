// Simulated U12 control library; every call is journaled, and the calls of
// the module can be held at the gate (ControlSim.h). Packed lists are
// the four values one a byte; a sample of channels 8..11 gives the
// differential pairs.
#include "LJACKUWX.h"

#include "../ControlSim.h"

#include <type_traits>

namespace {

TControlSim S;

// A null control or the "fail" switch refuses Sample and Update with 1 after they are journaled.
int32_t Refused(void* c) { return !c || S.On("fail") ? 1 : 0; }

} // namespace

extern "C" {

void* U12Create(void) { return S.Create("U12Create"); }
void U12Free(void* c) { S.Free("U12Free", c); }

// Pack is logged but holds no call object, and it is never refused. Each argument keeps its low
// byte, e.g. Pack(c, 1, 2, 3, 4) gives 0x04030201 = 67305985.
int32_t U12Pack(void* c, int32_t a, int32_t b, int32_t d2, int32_t d3)
{
    S.Log("U12Pack", c, {N(a), N(b), N(d2), N(d3)});
    return (a & 0xFF) | (b & 0xFF) << 8 | (d2 & 0xFF) << 16 | (d3 & 0xFF) << 24;
}

int32_t U12Sample(void* c, int32_t* localId, int32_t demo, int32_t* stateIO, int32_t updateIO, int32_t ledOn,
                  int32_t numChannels, int32_t channels, int32_t gains, int32_t disableCal, int32_t* overVoltage,
                  float* voltages)
{
    // Pointer arguments are journaled by the value they point to, or -1 when null. This shows what
    // went in before anything is written back.
    auto call = S.Call("U12Sample", c,
          {N(localId ? *localId : -1), N(demo), N(stateIO ? *stateIO : -1), N(updateIO), N(ledOn), N(numChannels),
           N(channels), N(gains), N(disableCal)});
    if (Refused(c))
        return 1;
    // The LED is recorded only when the call is not refused.
    S.Put("led", 0, ledOn);
    if (overVoltage)
        *overVoltage = 0;
    // Four voltages are always filled, whatever numChannels says. A null voltages pointer skips
    // the loop.
    for (int k = 0; k < 4 && voltages; ++k) {
        const int ch = (channels >> (8 * k)) & 0xFF;
        // A channel byte of 8 or more reads a differential pair, e.g. channel 10 reads "diff" slot
        // 2.
        voltages[k] = float(ch >= 8 ? S.Get("diff", ch - 8) : S.Get("ain", ch));
    }
    return 0;
}

int32_t U12Update(void* c, int32_t* localId, int32_t demo, int32_t trisD, int32_t trisIO, int32_t* stateD,
                  int32_t* stateIO, int32_t updateDigital, int32_t resetCounter, double* count, float ao0, float ao1)
{
    auto call = S.Call("U12Update", c,
          {N(localId ? *localId : -1), N(demo), N(trisD), N(trisIO), N(stateD ? *stateD : -1),
           N(stateIO ? *stateIO : -1), N(updateDigital), N(resetCounter), R(ao0), R(ao1)});
    if (Refused(c))
        return 1;
    S.Put("trisD", 0, trisD);
    S.Put("trisIO", 0, trisIO);
    // The written states are stored before the read-back below overwrites the caller's variables.
    S.Put("stateD", 0, stateD ? *stateD : 0);
    S.Put("stateIO", 0, stateIO ? *stateIO : 0);
    S.Put("reset", 0, resetCounter);
    S.Put("ao", 0, ao0);
    S.Put("ao", 1, ao1);
    // The counter is zeroed before count is read, so a resetting update reports 0.
    if (resetCounter)
        S.Put("counter", 0, 0);
    // An input line reads what the module sees, an output what was written.
    const int32_t d = int32_t(S.Get("din", 0)), io = int32_t(S.Get("ioin", 0));
    // Bits clear in trisD (inputs) come from "din" and bits set (outputs) keep what was written.
    // E.g. trisD 0x000F, stateD 0x0005 and din 0xF0F0 give 0xF0F5. D has 16 lines, IO only 4.
    if (stateD)
        *stateD = (d & ~trisD & 0xFFFF) | (*stateD & trisD);
    if (stateIO)
        *stateIO = (io & ~trisIO & 0x0F) | (*stateIO & trisIO);
    if (count)
        *count = S.Get("counter", 0);
    return 0;
}

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)

static_assert(std::is_same_v<decltype(&U12Create), vk::u12::Create_t>);
static_assert(std::is_same_v<decltype(&U12Free), vk::u12::Free_t>);
static_assert(std::is_same_v<decltype(&U12Pack), vk::u12::Pack_t>);
static_assert(std::is_same_v<decltype(&U12Sample), vk::u12::Sample_t>);
static_assert(std::is_same_v<decltype(&U12Update), vk::u12::Update_t>);
