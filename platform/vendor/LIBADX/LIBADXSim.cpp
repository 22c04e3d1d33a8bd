// Simulated LIBADX control library: any device name opens (unless the
// "open" switch is off); every call is journaled, and the calls of a device
// can be held at the gate (Sim_Hold) as a slow device holds them.
#include "LIBADX.h"

#include "../ControlSim.h"

#include <type_traits>

namespace {

TControlSim S;

// An access is refused with 1 when the control is null or while the "fail" switch is on. Each
// caller journals first and checks this after, so refused calls still appear in the journal.
int32_t Refused(void* c) { return !c || S.On("fail") ? 1 : 0; }

} // namespace

extern "C" {

void* LibadxCreate(void) { return S.Create("LibadxCreate"); }

void LibadxFree(void* c) { S.Free("LibadxFree", c); }

// Open returns 1 only for a non-null control while the "open" switch is on. It does not consult
// "fail". A null name is journaled as empty text.
int32_t LibadxOpen(void* c, const char* name)
{
    // The call object is named so that it lives until the function returns. A discarded temporary
    // would end at once, before the body runs.
    const auto call = S.Call("LibadxOpen", c, {name ? name : ""});
    return c && S.On("open") ? 1 : 0;
}

// Close only journals. No simulated value is reset, so a reopened control still reads and shows
// what was stored before.
void LibadxClose(void* c) { S.Call("LibadxClose", c, {}); }

int32_t LibadxAnalogIn(void* c, int32_t index, int32_t range, float* value)
{
    const auto call = S.Call("LibadxAnalogIn", c, {N(index), N(range)});
    if (Refused(c))
        return 1;
    // A null value pointer still counts as a taken access and returns 0 without writing.
    if (value)
        *value = float(S.Get("ain", index));
    return 0;
}

int32_t LibadxAnalogOut(void* c, int32_t index, int32_t range, float value)
{
    const auto call = S.Call("LibadxAnalogOut", c, {N(index), N(range), R(value)});
    if (Refused(c))
        return 1;
    // Only index and value are stored under "aout"; the range is journaled but not kept.
    S.Put("aout", index, value);
    return 0;
}

int32_t LibadxDigitalIn(void* c, int32_t index, int32_t* value)
{
    const auto call = S.Call("LibadxDigitalIn", c, {N(index)});
    if (Refused(c))
        return 1;
    if (value)
        *value = int32_t(S.Get("din", index));
    return 0;
}

int32_t LibadxDigitalOut(void* c, int32_t index, int32_t value)
{
    const auto call = S.Call("LibadxDigitalOut", c, {N(index), N(value)});
    if (Refused(c))
        return 1;
    S.Put("dout", index, value);
    return 0;
}

int32_t LibadxDigitalInLine(void* c, int32_t index, int32_t line, int16_t* state)
{
    const auto call = S.Call("LibadxDigitalInLine", c, {N(index), N(line)});
    if (Refused(c))
        return 1;
    if (state)
        *state = int16_t(S.Get("dinline", index * 100 + line));
    return 0;
}

int32_t LibadxDigitalOutLine(void* c, int32_t index, int32_t line, int16_t state)
{
    const auto call = S.Call("LibadxDigitalOutLine", c, {N(index), N(line), N(state)});
    if (Refused(c))
        return 1;
    // The state is stored as passed, so a high line written as -1 shows as -1 in "doutline".
    S.Put("doutline", index * 100 + line, state);
    return 0;
}

int32_t LibadxDigitalDirection(void* c, int32_t index, int32_t value)
{
    const auto call = S.Call("LibadxDigitalDirection", c, {N(index), N(value)});
    if (Refused(c))
        return 1;
    S.Put("dir", index, value);
    return 0;
}

} // extern "C"

VK_CONTROL_SIM_ENTRIES(S)

static_assert(std::is_same_v<decltype(&LibadxCreate), vk::libadx::Create_t>);
// Compilation fails if an entry's signature drifts from the pointer type the driver binds it to.
static_assert(std::is_same_v<decltype(&LibadxFree), vk::libadx::Free_t>);
static_assert(std::is_same_v<decltype(&LibadxOpen), vk::libadx::Open_t>);
static_assert(std::is_same_v<decltype(&LibadxClose), vk::libadx::Close_t>);
static_assert(std::is_same_v<decltype(&LibadxAnalogIn), vk::libadx::AnalogIn_t>);
static_assert(std::is_same_v<decltype(&LibadxAnalogOut), vk::libadx::AnalogOut_t>);
static_assert(std::is_same_v<decltype(&LibadxDigitalIn), vk::libadx::DigitalIn_t>);
static_assert(std::is_same_v<decltype(&LibadxDigitalOut), vk::libadx::DigitalOut_t>);
static_assert(std::is_same_v<decltype(&LibadxDigitalInLine), vk::libadx::DigitalInLine_t>);
static_assert(std::is_same_v<decltype(&LibadxDigitalOutLine), vk::libadx::DigitalOutLine_t>);
static_assert(std::is_same_v<decltype(&LibadxDigitalDirection), vk::libadx::DigitalDirection_t>);
