// Simulated Open Layers library: up to four boards opened by name, each with
// subsystems of every type; every call is journaled with its handles as
// numbers and floating-point arguments in thousandths. Handles: a device is
// 256 + board; a subsystem 0x10000 + board * 0x1000 + type * 16 + element.
#include "Oldaapi32.h"
#include "Oldaapi32_sim.h"

#include "../ControlSim.h"
#include "../SimBoards.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

namespace {

// Four boards at most. Decode takes the board from four handle bits, so it can see 0..15, but it
// accepts only 0..3.
constexpr int kBoards = 4;
// Register names that Sim_Set and Sim_Get look up. Their order must match the enum below, because
// a name's position is its register index.
const char* const kRegs[] = {"ai",     "ao",      "din",   "dout",  "res",     "enc",      "elements",
                             "nochrange", "events", "freq", "pw",    "running", "ctmode",   "clock",
                             "gate",   "cascade", "pulse", "startedge", "stopedge", "chtype"};
enum {
    Ai, Ao, Din, Dout, Res, Enc, Elements, NoChRange, Events, Freq, Pw, Running, CtMode, Clock, Gate, Cascade,
    Pulse, StartEdge, StopEdge, ChType, RegCount
};
// Keeps the name table and the enum the same length, so no index reads past kRegs.
static_assert(sizeof(kRegs) / sizeof(kRegs[0]) == RegCount);
// Each board has 32 slots per register. A slot is a channel, a port, a subsystem type or an
// element, depending on the register. The TSimBoards constructor marks every board present, and
// PowerOn then starts again with none present.
TSimBoards<kBoards, RegCount, 32> S(kRegs);
// The gate of ControlSim.h (its own journal is not used): the transfers of a
// step pass it first, so a test can hold one as a slow USB module would.
TControlSim G;

std::string names[kBoards];
// Set by olDaInitialize and cleared by olDaTerminate. Decode refuses every subsystem handle of a
// board that is not open.
bool open[kBoards];
// Kept per board and subsystem type 0..7, so all elements of one type share a range.
double rangeMax[kBoards][8], rangeMin[kBoards][8];
double chMax[kBoards][8][32], chMin[kBoards][8][32];

// Puts the library in its power-on state: the gate released, every register zero, the journal
// empty, no board present. It then sets defaults for all eight types on every board and installs
// board 0.
void PowerOn()
{
    G.Reset();
    S.Reset(false);
    for (int b = 0; b < kBoards; ++b) {
        names[b].clear();
        open[b] = false;
        for (int t = 0; t < 8; ++t) {
            S.Put(b, Res, t, 12);
            S.Put(b, Enc, t, vk::olda::kStraightBinary);
            // Type 5 gets two elements, types 0..3 get one, and types 4, 6 and 7 get none, so
            // olDaGetDASS refuses those types.
            S.Put(b, Elements, t, t == 5 ? 2 : t < 4 ? 1 : 0);
            rangeMax[b][t] = 10;
            rangeMin[b][t] = -10;
            for (int c = 0; c < 32; ++c) {
                chMax[b][t][c] = 10;
                chMin[b][t][c] = -10;
            }
        }
    }
    names[0] = "DT9800(00)";
    S.present[0] = true;
}

// Runs PowerOn when the library loads. S, G and the arrays above are defined earlier in this file,
// so they are already constructed when it runs.
struct TInit {
    TInit() { PowerOn(); }
} init;

// Floating-point arguments are journaled in thousandths, rounded to nearest: a gain of 1.0 logs as
// 1000 and -2.5 V as -2500.
long long Milli(double v) { return std::llround(v * 1000); }

// A decoded subsystem. A board of -1 means the handle was refused.
struct TSub {
    int board = -1, type = 0, element = 0;
    bool ok() const { return board >= 0; }
};

// Takes a handle apart as 0x10000 + board * 0x1000 + type * 16 + element. For example, 0x10051 is
// board 0, type 5 (counter/timer), element 1. The handle is refused if its upper half is not 1,
// its board is out of range, closed or absent, or its element is past the type's "elements" count.
TSub Decode(uint32_t h)
{
    TSub s;
    const int board = int(h >> 12 & 0xF), type = int(h >> 4 & 0xF), element = int(h & 0xF);
    if ((h & 0xFFFF0000u) == 0x10000u && board < kBoards && open[board] && S.present[board] &&
        element < int(S.Get(board, Elements, type)))
        s = {board, type, element};
    return s;
}

// Ranges are stored clamped to ±10 V. After olDaSetRange(h, 20, -20), olDaGetRange returns 10 and
// -10, while the journal still shows 20000 and -20000.
double Limit(double v) { return std::clamp(v, -10.0, 10.0); }

// Used by every counter/timer code setter. The call is journaled before the check, so refused
// calls appear too. Only type 5 is accepted, and the code is stored unchecked in the register's
// slot for the element.
int32_t SetCt(const char* entry, uint32_t h, uint32_t code, int reg)
{
    S.Log(entry, {h, code});
    const TSub s = Decode(h);
    if (!s.ok() || s.type != 5)
        return 1;
    S.Put(s.board, reg, s.element, code);
    return 0;
}

} // namespace

extern "C" {

// Calls proc for each present board in index order and stops once proc returns 0. It returns 0
// even with a null proc.
int32_t olDaEnumBoards(vk::olda::EnumBoardsProc proc, void* param)
{
    S.Log("olDaEnumBoards", {});
    for (int b = 0; b < kBoards; ++b)
        if (S.present[b] && proc && !proc(names[b].c_str(), "DtSim", param))
            break;
    return 0;
}

int32_t olDaInitialize(const char* boardName, uint32_t* device)
{
    S.Log("olDaInitialize", {});
    // Log only writes numbers, so its newline is removed and the board name is added as text. A
    // null name is journaled as empty.
    S.log.pop_back();
    S.log += std::string(" ") + (boardName ? boardName : "") + "\n";
    // Zeroed first, so a failed call leaves device 0.
    if (device)
        *device = 0;
    for (int b = 0; b < kBoards; ++b)
        if (S.present[b] && boardName && names[b] == boardName) {
            open[b] = true;
            if (device)
                *device = 256u + uint32_t(b);
            return 0;
        }
    return 1;
}

int32_t olDaTerminate(uint32_t device)
{
    S.Log("olDaTerminate", {device});
    // Unsigned arithmetic makes any device below 256 wrap to a large value, which the range check
    // refuses.
    const uint32_t b = device - 256u;
    if (b >= uint32_t(kBoards) || !open[b])
        return 1;
    open[b] = false;
    return 0;
}

// For example, device 256, type 5, element 1 gives 0x10051. The subsystem is set to 0 first, so a
// refused call leaves 0.
int32_t olDaGetDASS(uint32_t device, int32_t type, uint32_t element, uint32_t* subsystem)
{
    S.Log("olDaGetDASS", {device, type, element});
    const uint32_t b = device - 256u;
    if (subsystem)
        *subsystem = 0;
    if (b >= uint32_t(kBoards) || !open[b] || type < 0 || type > 7 || element >= S.Get(int(b), Elements, type))
        return 1;
    if (subsystem)
        *subsystem = 0x10000u + b * 0x1000u + uint32_t(type) * 16u + element;
    return 0;
}

int32_t olDaReleaseDASS(uint32_t h)
{
    S.Log("olDaReleaseDASS", {h});
    // Only checks the handle; the handle still decodes afterwards.
    return Decode(h).ok() ? 0 : 1;
}

int32_t olDaSetDataFlow(uint32_t h, uint32_t flow)
{
    S.Log("olDaSetDataFlow", {h, flow});
    // Only the single-value data flow (801) is accepted.
    return Decode(h).ok() && flow == vk::olda::kSingleValue ? 0 : 1;
}

int32_t olDaConfig(uint32_t h)
{
    // The gate is passed before journaling, so a call held there appears in the journal only after
    // it is let through.
    const auto gate = G.Call("olDaConfig", nullptr, {});
    S.Log("olDaConfig", {h});
    return Decode(h).ok() ? 0 : 1;
}

int32_t olDaSetChannelListEntry(uint32_t h, uint32_t entry, uint32_t channel)
{
    S.Log("olDaSetChannelListEntry", {h, entry, channel});
    // Channel-list calls are only checked and journaled; no state is kept.
    return Decode(h).ok() ? 0 : 1;
}

int32_t olDaSetChannelListSize(uint32_t h, uint32_t size)
{
    S.Log("olDaSetChannelListSize", {h, size});
    return Decode(h).ok() ? 0 : 1;
}

int32_t olDaGetResolution(uint32_t h, uint32_t* bits)
{
    S.Log("olDaGetResolution", {h});
    const TSub s = Decode(h);
    if (!s.ok())
        return 1;
    if (bits)
        *bits = S.Get(s.board, Res, s.type);
    return 0;
}

int32_t olDaGetEncoding(uint32_t h, uint32_t* encoding)
{
    S.Log("olDaGetEncoding", {h});
    const TSub s = Decode(h);
    if (!s.ok())
        return 1;
    if (encoding)
        *encoding = S.Get(s.board, Enc, s.type);
    return 0;
}

int32_t olDaSetRange(uint32_t h, double max, double min)
{
    S.Log("olDaSetRange", {h, Milli(max), Milli(min)});
    const TSub s = Decode(h);
    if (!s.ok())
        return 1;
    rangeMax[s.board][s.type] = Limit(max);
    rangeMin[s.board][s.type] = Limit(min);
    return 0;
}

int32_t olDaGetRange(uint32_t h, double* max, double* min)
{
    S.Log("olDaGetRange", {h});
    const TSub s = Decode(h);
    if (!s.ok())
        return 1;
    if (max)
        *max = rangeMax[s.board][s.type];
    if (min)
        *min = rangeMin[s.board][s.type];
    return 0;
}

int32_t olDaSetChannelRange(uint32_t h, uint32_t channel, double max, double min)
{
    S.Log("olDaSetChannelRange", {h, channel, Milli(max), Milli(min)});
    const TSub s = Decode(h);
    // Refused when the board's "nochrange" slot 0 is non-zero, or for a channel of 32 or more.
    if (!s.ok() || channel >= 32 || S.Get(s.board, NoChRange, 0))
        return 1;
    chMax[s.board][s.type][channel] = Limit(max);
    chMin[s.board][s.type][channel] = Limit(min);
    return 0;
}

int32_t olDaGetChannelRange(uint32_t h, uint32_t channel, double* max, double* min)
{
    S.Log("olDaGetChannelRange", {h, channel});
    const TSub s = Decode(h);
    if (!s.ok() || channel >= 32 || S.Get(s.board, NoChRange, 0))
        return 1;
    if (max)
        *max = chMax[s.board][s.type][channel];
    if (min)
        *min = chMin[s.board][s.type][channel];
    return 0;
}

int32_t olDaSetChannelType(uint32_t h, uint32_t type)
{
    S.Log("olDaSetChannelType", {h, type});
    const TSub s = Decode(h);
    // Only 100 (single-ended) and 101 (differential) are accepted. The code is stored by element,
    // not by type.
    if (!s.ok() || (type != 100 && type != 101))
        return 1;
    S.Put(s.board, ChType, s.element, type);
    return 0;
}

int32_t olDaGetChannelType(uint32_t h, uint32_t* type)
{
    S.Log("olDaGetChannelType", {h});
    const TSub s = Decode(h);
    if (!s.ok())
        return 1;
    if (type)
        *type = S.Get(s.board, ChType, s.element);
    return 0;
}

int32_t olDaGetSingleValue(uint32_t h, int32_t* value, uint32_t channel, double gain)
{
    const auto gate = G.Call("olDaGetSingleValue", nullptr, {});
    S.Log("olDaGetSingleValue", {h, channel, Milli(gain)});
    const TSub s = Decode(h);
    // Only analog input (type 0) and digital input (type 2) read values. The value comes from "ai"
    // or "din" at the channel slot; the gain is journaled but not applied.
    if (!s.ok() || channel >= 32 || (s.type != 0 && s.type != 2))
        return 1;
    if (value)
        *value = int32_t(S.Get(s.board, s.type == 0 ? Ai : Din, int32_t(channel)));
    return 0;
}

int32_t olDaPutSingleValue(uint32_t h, int32_t value, uint32_t channel, double gain)
{
    const auto gate = G.Call("olDaPutSingleValue", nullptr, {});
    S.Log("olDaPutSingleValue", {h, value, channel, Milli(gain)});
    const TSub s = Decode(h);
    if (!s.ok() || channel >= 32 || (s.type != 1 && s.type != 3))
        return 1;
    // The value is stored as its 32-bit pattern, so -1 written here reads back through Sim_Get as
    // 0xFFFFFFFF.
    S.Put(s.board, s.type == 1 ? Ao : Dout, int32_t(channel), uint32_t(value));
    return 0;
}

// These setters pass no gate, so Sim_Hold cannot stop them.
int32_t olDaSetCTMode(uint32_t h, uint32_t code) { return SetCt("olDaSetCTMode", h, code, CtMode); }
int32_t olDaSetClockSource(uint32_t h, uint32_t code) { return SetCt("olDaSetClockSource", h, code, Clock); }
int32_t olDaSetGateType(uint32_t h, uint32_t code) { return SetCt("olDaSetGateType", h, code, Gate); }
int32_t olDaSetCascadeMode(uint32_t h, uint32_t code) { return SetCt("olDaSetCascadeMode", h, code, Cascade); }
int32_t olDaSetPulseType(uint32_t h, uint32_t code) { return SetCt("olDaSetPulseType", h, code, Pulse); }
int32_t olDaSetMeasureStartEdge(uint32_t h, uint32_t code) { return SetCt("olDaSetMeasureStartEdge", h, code, StartEdge); }
int32_t olDaSetMeasureStopEdge(uint32_t h, uint32_t code) { return SetCt("olDaSetMeasureStopEdge", h, code, StopEdge); }

int32_t olDaSetClockFrequency(uint32_t h, double hz)
{
    const auto gate = G.Call("olDaSetClockFrequency", nullptr, {});
    S.Log("olDaSetClockFrequency", {h, Milli(hz)});
    const TSub s = Decode(h);
    if (!s.ok() || s.type != 5)
        return 1;
    // Clamped to 0..4e9 and then truncated: 1000.7 Hz is journaled as 1000700 but stored as 1000.
    S.Put(s.board, Freq, s.element, uint32_t(std::clamp(hz, 0.0, 4e9)));
    return 0;
}

int32_t olDaSetPulseWidth(uint32_t h, double percent)
{
    const auto gate = G.Call("olDaSetPulseWidth", nullptr, {});
    S.Log("olDaSetPulseWidth", {h, Milli(percent)});
    const TSub s = Decode(h);
    if (!s.ok() || s.type != 5)
        return 1;
    // Clamped to 0..100 and truncated, so 37.5 percent is stored as 37.
    S.Put(s.board, Pw, s.element, uint32_t(std::clamp(percent, 0.0, 100.0)));
    return 0;
}

int32_t olDaReadEvents(uint32_t h, uint32_t* count)
{
    const auto gate = G.Call("olDaReadEvents", nullptr, {});
    S.Log("olDaReadEvents", {h});
    const TSub s = Decode(h);
    if (!s.ok() || s.type != 5)
        return 1;
    // Returns the "events" slot of the element as a test set it; nothing here counts events.
    if (count)
        *count = S.Get(s.board, Events, s.element);
    return 0;
}

int32_t olDaStart(uint32_t h)
{
    const auto gate = G.Call("olDaStart", nullptr, {});
    S.Log("olDaStart", {h});
    const TSub s = Decode(h);
    if (!s.ok())
        return 1;
    // Any valid subsystem is accepted, not only counters. "running" is indexed by element alone.
    S.Put(s.board, Running, s.element, 1);
    return 0;
}

int32_t olDaStop(uint32_t h)
{
    const auto gate = G.Call("olDaStop", nullptr, {});
    S.Log("olDaStop", {h});
    const TSub s = Decode(h);
    if (!s.ok())
        return 1;
    S.Put(s.board, Running, s.element, 0);
    return 0;
}

void Sim_SetBoardName(int32_t board, const char* name)
{
    if (board < 0 || board >= kBoards)
        return;
    // A null name removes the board. The open flag is left as it is, but Decode then refuses its
    // handles because the board is absent.
    S.present[board] = name != nullptr;
    names[board] = name ? name : "";
}

} // extern "C"

extern "C" {
// Test hooks that forward to the gate G.
void Sim_Hold(const char* entry) { G.Hold(entry); }
int32_t Sim_Held(int32_t timeoutMs) { return G.Held(timeoutMs) ? 1 : 0; }
void Sim_Release(void) { G.Release(); }
int32_t Sim_Holding(void) { return G.Holding(); }
int32_t Sim_Overlaps(void) { return G.Overlaps(); }
} // extern "C"

// Exports Sim_Reset (which runs PowerOn), Sim_SetPresent, Sim_Set, Sim_Get, Sim_CallLog and
// Sim_ClearCalls over S.
VK_SIM_CONTROL_ENTRIES(S, PowerOn)

static_assert(std::is_same_v<decltype(&olDaEnumBoards), vk::olda::EnumBoards_t>);
// These asserts stop the build if an entry's signature differs from the type a driver casts the
// looked-up symbol to.
static_assert(std::is_same_v<decltype(&olDaInitialize), vk::olda::Initialize_t>);
static_assert(std::is_same_v<decltype(&olDaTerminate), vk::olda::Handle_t>);
static_assert(std::is_same_v<decltype(&olDaGetDASS), vk::olda::GetDASS_t>);
static_assert(std::is_same_v<decltype(&olDaGetSingleValue), vk::olda::GetSingleValue_t>);
static_assert(std::is_same_v<decltype(&olDaPutSingleValue), vk::olda::PutSingleValue_t>);
static_assert(std::is_same_v<decltype(&olDaSetDataFlow), vk::olda::SetCode_t>);
static_assert(std::is_same_v<decltype(&olDaGetEncoding), vk::olda::GetCode_t>);
static_assert(std::is_same_v<decltype(&olDaSetChannelListEntry), vk::olda::SetChannelListEntry_t>);
static_assert(std::is_same_v<decltype(&olDaSetRange), vk::olda::SetRange_t>);
static_assert(std::is_same_v<decltype(&olDaGetRange), vk::olda::GetRange_t>);
static_assert(std::is_same_v<decltype(&olDaSetChannelRange), vk::olda::SetChannelRange_t>);
static_assert(std::is_same_v<decltype(&olDaGetChannelRange), vk::olda::GetChannelRange_t>);
static_assert(std::is_same_v<decltype(&olDaSetClockFrequency), vk::olda::SetDouble_t>);
static_assert(std::is_same_v<decltype(&olDaReadEvents), vk::olda::ReadEvents_t>);
