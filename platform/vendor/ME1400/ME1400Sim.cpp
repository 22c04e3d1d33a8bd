// Simulated ME-1400 card library: 32 boards with six byte ports and 30
// counters each; every call is journaled.
#include "ME1400.h"

#include "../SimBoards.h"

#include <type_traits>

namespace {

// Names in the order of the enum below; an enum index selects its name here.
const char* const kRegs[] = {"in", "out", "dir", "count", "mode", "load", "source"};
enum { In, Out, Dir, Count, Mode, Load, Source };
// 32 slots cover the highest port number, 10, and the counters 0..29.
TSimBoards<32, 7, 32> S(kRegs);

void PowerOn() { S.Reset(true); }

// Port numbers are not contiguous: 0, 1, 2 are A to C and 8, 9, 10 are D to F; 3 to 7 are
// rejected.
bool GoodPort(int32_t p) { return p == 0 || p == 1 || p == 2 || p == 8 || p == 9 || p == 10; }
bool GoodCounter(int32_t c) { return c >= 0 && c < 30; }

} // namespace

extern "C" {

int32_t me1400DIOSetPortDirection(int32_t board, int32_t port, int32_t direction)
{
    // Journaled before the checks, so calls that return 1 are journaled as well.
    S.Log("me1400DIOSetPortDirection", {board, port, direction});
    if (!S.Present(board) || !GoodPort(port))
        return 1;
    S.Put(board, Dir, port, uint32_t(direction));
    return S.ok;
}

int32_t me1400DIGetByte(int32_t board, int32_t port, int32_t* value)
{
    S.Log("me1400DIGetByte", {board, port});
    if (!S.Present(board) || !GoodPort(port))
        return 1;
    if (value)
        *value = int32_t(S.Get(board, In, port) & 0xFF);
    return S.ok;
}

int32_t me1400DOSetByte(int32_t board, int32_t port, int32_t value)
{
    S.Log("me1400DOSetByte", {board, port, value});
    if (!S.Present(board) || !GoodPort(port))
        return 1;
    // Masked so "out" holds 8 bits at most: 0x1FF is stored as 0xFF.
    S.Put(board, Out, port, uint32_t(value) & 0xFF);
    return S.ok;
}

int32_t me1400CntWrite(int32_t board, int32_t counter, int32_t mode, int32_t value)
{
    S.Log("me1400CntWrite", {board, counter, mode, value});
    if (!S.Present(board) || !GoodCounter(counter))
        return 1;
    // Mode and value are stored unchecked, and "count" starts at the load value. After CntWrite(0,
    // 2, 3, 1000), CntRead(0, 2) gives 1000 until a test changes "count".
    S.Put(board, Mode, counter, uint32_t(mode));
    S.Put(board, Load, counter, uint32_t(value));
    S.Put(board, Count, counter, uint32_t(value));
    return S.ok;
}

int32_t me1400CntRead(int32_t board, int32_t counter, uint32_t* value)
{
    S.Log("me1400CntRead", {board, counter});
    if (!S.Present(board) || !GoodCounter(counter))
        return 1;
    if (value)
        *value = S.Get(board, Count, counter);
    return S.ok;
}

int32_t me1400CntInitSrc(int32_t board, int32_t counter, int32_t source)
{
    S.Log("me1400CntInitSrc", {board, counter, source});
    if (!S.Present(board) || !GoodCounter(counter))
        return 1;
    // The source code is stored as given.
    S.Put(board, Source, counter, uint32_t(source));
    return S.ok;
}

} // extern "C"

VK_SIM_CONTROL_ENTRIES(S, PowerOn)
VK_SIM_SUCCESS_ENTRY(S)

static_assert(std::is_same_v<decltype(&me1400DIOSetPortDirection), vk::me1400::DIOSetPortDirection_t>);
static_assert(std::is_same_v<decltype(&me1400DIGetByte), vk::me1400::DIGetByte_t>);
static_assert(std::is_same_v<decltype(&me1400DOSetByte), vk::me1400::DOSetByte_t>);
static_assert(std::is_same_v<decltype(&me1400CntWrite), vk::me1400::CntWrite_t>);
static_assert(std::is_same_v<decltype(&me1400CntRead), vk::me1400::CntRead_t>);
static_assert(std::is_same_v<decltype(&me1400CntInitSrc), vk::me1400::CntInitSrc_t>);
