// Simulated ME-8100 card library: 32 boards with two 16-bit ports and 30
// counters each; the outputs start switched off; every call is journaled.
#include "ME8100.h"

#include "../SimBoards.h"

#include <cstring>
#include <type_traits>

namespace {

// Names in the order of the enum below.
const char* const kRegs[] = {"in", "out", "sinksource", "tristate", "count", "mode", "load", "width16", "seen"};
enum { In, Out, SinkSource, Tristate, Count, Mode, Load, Width16, Seen };
TSimBoards<32, 9, 32> S(kRegs);

// After the reset, "tristate" is set to 1 on both ports of all 32 boards, present or not. Outputs
// therefore start switched off until me8100DIOSetTristateOFF.
void PowerOn()
{
    S.Reset(true);
    for (int b = 0; b < 32; ++b)
        for (int p = 0; p < 2; ++p)
            S.Put(b, Tristate, p, 1);
}

// Only ports 0 (A) and 1 (B) are valid.
bool Good(int32_t board, int32_t port) { return S.Present(board) && (port == 0 || port == 1); }
bool GoodCounter(int32_t board, int32_t c) { return S.Present(board) && c >= 0 && c < 30; }

} // namespace

extern "C" {

int32_t me8100DIGetWord(int32_t board, int32_t port, int32_t* value)
{
    S.Log("me8100DIGetWord", {board, port});
    // Before any check, the caller's variable is copied into "seen" as it stood. A negative board
    // number records into board 0's slot.
    if (value)
        S.Put(board < 0 ? 0 : board, Seen, 0, uint32_t(*value));
    if (!Good(board, port))
        return 1;
    // With a null pointer the call succeeds without reading.
    if (!value)
        return S.ok;
    // "in" is masked to 16 bits, so a full-width read is never negative.
    const uint32_t v = S.Get(board, In, port) & 0xFFFF;
    // In width16 mode only two bytes are written, and the upper half keeps the caller's old
    // content. A variable holding -1 with input 0x1234 ends up 0xFFFF1234, which is negative and
    // reads as no valid inputs.
    if (S.Get(board, Width16, 0)) {
        const uint16_t low = uint16_t(v);
        std::memcpy(value, &low, sizeof low); // the low half on this little-endian machine
    } else {
        *value = int32_t(v);
    }
    return S.ok;
}

int32_t me8100DOSetWord(int32_t board, int32_t port, int32_t value)
{
    S.Log("me8100DOSetWord", {board, port, value});
    if (!Good(board, port))
        return 1;
    // Masked so "out" holds 16 bits at most.
    S.Put(board, Out, port, uint32_t(value) & 0xFFFF);
    return S.ok;
}

int32_t me8100SetSinkSourceMode(int32_t board, int32_t port, int32_t mode)
{
    S.Log("me8100SetSinkSourceMode", {board, port, mode});
    if (!Good(board, port))
        return 1;
    // The mode is stored unchecked; 0 is sink and 1 is source.
    S.Put(board, SinkSource, port, uint32_t(mode));
    return S.ok;
}

int32_t me8100DIOSetTristateON(int32_t board, int32_t port)
{
    S.Log("me8100DIOSetTristateON", {board, port});
    if (!Good(board, port))
        return 1;
    // 1 marks the port's outputs as off; me8100DIOSetTristateOFF stores 0 to drive them.
    S.Put(board, Tristate, port, 1);
    return S.ok;
}

int32_t me8100DIOSetTristateOFF(int32_t board, int32_t port)
{
    S.Log("me8100DIOSetTristateOFF", {board, port});
    if (!Good(board, port))
        return 1;
    S.Put(board, Tristate, port, 0);
    return S.ok;
}

int32_t me8100CntWrite(int32_t board, int32_t counter, int32_t mode, int32_t value)
{
    S.Log("me8100CntWrite", {board, counter, mode, value});
    if (!GoodCounter(board, counter))
        return 1;
    // As on the other cards, "count" starts at the load value and stays there.
    S.Put(board, Mode, counter, uint32_t(mode));
    S.Put(board, Load, counter, uint32_t(value));
    S.Put(board, Count, counter, uint32_t(value));
    return S.ok;
}

int32_t me8100CntRead(int32_t board, int32_t counter, uint32_t* value)
{
    S.Log("me8100CntRead", {board, counter});
    if (!GoodCounter(board, counter))
        return 1;
    if (value)
        *value = S.Get(board, Count, counter);
    return S.ok;
}

} // extern "C"

VK_SIM_CONTROL_ENTRIES(S, PowerOn)
VK_SIM_SUCCESS_ENTRY(S)

static_assert(std::is_same_v<decltype(&me8100DIGetWord), vk::me8100::DIGetWord_t>);
static_assert(std::is_same_v<decltype(&me8100DOSetWord), vk::me8100::DOSetWord_t>);
static_assert(std::is_same_v<decltype(&me8100SetSinkSourceMode), vk::me8100::SetSinkSourceMode_t>);
static_assert(std::is_same_v<decltype(&me8100DIOSetTristateON), vk::me8100::DIOSetTristate_t>);
static_assert(std::is_same_v<decltype(&me8100CntWrite), vk::me8100::CntWrite_t>);
static_assert(std::is_same_v<decltype(&me8100CntRead), vk::me8100::CntRead_t>);
