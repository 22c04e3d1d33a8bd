// Simulated ME-4600 family library: 32 boards with 32 analog inputs, four
// analog outputs, four digital ports and 30 counters each; every call is
// journaled. The conversions are 16 bits over the range: a digit d gives
// d * span / 65536 volts above the range's lower end.
#include "ME4000.h"

#include "../SimBoards.h"

#include <cmath>
#include <type_traits>

namespace {

// Names in the order of the enum below; the two lists must change together.
const char* const kRegs[] = {"ai", "range", "imode", "ao", "din", "dout", "dcfg", "count", "mode", "load"};
enum { Ai, Range, IMode, Ao, Din, Dout, Dcfg, Count, Mode, Load };
// 32 slots match the 32 analog channels, which is the largest per-register need; counters use
// 0..29.
TSimBoards<32, 10, 32> S(kRegs);

void PowerOn() { S.Reset(true); }

// Lower end and span of a range code; false for an unknown code.
bool RangeOf(int32_t range, double& low, double& span)
{
    switch (range) {
    case 0x20201: low = -10; span = 20; return true;
    case 0x20202: low = -2.5; span = 5; return true;
    case 0x20203: low = 0; span = 10; return true;
    case 0x20204: low = 0; span = 2.5; return true;
    default: return false;
    }
}

bool GoodPort(int32_t board, int32_t port) { return S.Present(board) && port >= 0 && port < 4; }
bool GoodCounter(int32_t board, int32_t c) { return S.Present(board) && c >= 0 && c < 30; }

} // namespace

extern "C" {

int32_t me4000AISingle(int32_t board, int32_t channel, int32_t range, int32_t inputMode, int32_t triggerMode,
                       int32_t triggerEdge, int32_t timeout, uint16_t* digit)
{
    // Triggers and timeout are only journaled; nothing else in this entry uses them.
    S.Log("me4000AISingle", {board, channel, range, inputMode, triggerMode, triggerEdge, timeout});
    double low, span;
    // The call fails on an absent board, a channel outside 0..31, an unknown range or an input
    // mode other than the two codes. On failure nothing is stored and *digit is left as it was.
    if (!S.Present(board) || channel < 0 || channel >= 32 || !RangeOf(range, low, span) ||
        (inputMode != 0x20301 && inputMode != 0x20302))
        return 1;
    // The codes of this conversion are kept per channel even when digit is null.
    S.Put(board, Range, channel, uint32_t(range));
    S.Put(board, IMode, channel, uint32_t(inputMode));
    if (digit)
        *digit = uint16_t(S.Get(board, Ai, channel));
    return S.ok;
}

int32_t me4000AIDigitToVolt(int32_t digit, int32_t range, double* volts)
{
    // No board is involved: this conversion depends only on digit and range.
    S.Log("me4000AIDigitToVolt", {digit, range});
    double low, span;
    if (!RangeOf(range, low, span))
        return 1;
    if (volts)
        *volts = low + double(digit & 0xFFFF) * span / 65536.0;
    return S.ok;
}

int32_t me4000AOVoltToDigit(double volts, uint16_t* digit)
{
    // Volts are journaled as rounded millivolts: 2.5 becomes 2500.
    S.Log("me4000AOVoltToDigit", {std::llround(volts * 1000)});
    // Written as a negated test so that NaN also fails and returns 1.
    if (!(volts >= -10.0 && volts <= 10.0))
        return 1;
    if (digit)
        *digit = uint16_t(std::lround((volts + 10.0) / 20.0 * 65535.0));
    return S.ok;
}

int32_t me4000AOSingle(int32_t board, int32_t channel, int32_t triggerMode, int32_t triggerEdge, int32_t timeout,
                       int32_t digit)
{
    S.Log("me4000AOSingle", {board, channel, triggerMode, triggerEdge, timeout, digit});
    // Only channels 0..3 exist. The digit is stored masked to 16 bits and the trigger arguments
    // are ignored.
    if (!S.Present(board) || channel < 0 || channel >= 4)
        return 1;
    S.Put(board, Ao, channel, uint32_t(digit) & 0xFFFF);
    return S.ok;
}

int32_t me4000DIOConfig(int32_t board, int32_t port, int32_t mode)
{
    S.Log("me4000DIOConfig", {board, port, mode});
    // Only 0x40201 (input) and 0x40202 (output) are accepted.
    if (!GoodPort(board, port) || (mode != 0x40201 && mode != 0x40202))
        return 1;
    S.Put(board, Dcfg, port, uint32_t(mode));
    return S.ok;
}

int32_t me4000DIOGetByte(int32_t board, int32_t port, uint8_t* value)
{
    S.Log("me4000DIOGetByte", {board, port});
    if (!GoodPort(board, port))
        return 1;
    if (value)
        *value = uint8_t(S.Get(board, Din, port));
    return S.ok;
}

int32_t me4000DIOSetByte(int32_t board, int32_t port, int32_t value)
{
    S.Log("me4000DIOSetByte", {board, port, value});
    if (!GoodPort(board, port))
        return 1;
    // Masked so "dout" holds 8 bits at most.
    S.Put(board, Dout, port, uint32_t(value) & 0xFF);
    return S.ok;
}

int32_t me4000CntWrite(int32_t board, int32_t counter, int32_t mode, int32_t value)
{
    S.Log("me4000CntWrite", {board, counter, mode, value});
    if (!GoodCounter(board, counter))
        return 1;
    // As on the ME-1400, "count" starts at the load value, and nothing here changes it afterwards.
    S.Put(board, Mode, counter, uint32_t(mode));
    S.Put(board, Load, counter, uint32_t(value));
    S.Put(board, Count, counter, uint32_t(value));
    return S.ok;
}

int32_t me4000CntRead(int32_t board, int32_t counter, uint32_t* value)
{
    S.Log("me4000CntRead", {board, counter});
    if (!GoodCounter(board, counter))
        return 1;
    if (value)
        *value = S.Get(board, Count, counter);
    return S.ok;
}

} // extern "C"

VK_SIM_CONTROL_ENTRIES(S, PowerOn)
VK_SIM_SUCCESS_ENTRY(S)

static_assert(std::is_same_v<decltype(&me4000AISingle), vk::me4000::AISingle_t>);
static_assert(std::is_same_v<decltype(&me4000AIDigitToVolt), vk::me4000::AIDigitToVolt_t>);
static_assert(std::is_same_v<decltype(&me4000AOVoltToDigit), vk::me4000::AOVoltToDigit_t>);
static_assert(std::is_same_v<decltype(&me4000AOSingle), vk::me4000::AOSingle_t>);
static_assert(std::is_same_v<decltype(&me4000DIOConfig), vk::me4000::DIOConfig_t>);
static_assert(std::is_same_v<decltype(&me4000DIOGetByte), vk::me4000::DIOGetByte_t>);
static_assert(std::is_same_v<decltype(&me4000DIOSetByte), vk::me4000::DIOSetByte_t>);
static_assert(std::is_same_v<decltype(&me4000CntWrite), vk::me4000::CntWrite_t>);
static_assert(std::is_same_v<decltype(&me4000CntRead), vk::me4000::CntRead_t>);
