// Simulated ME-94/95/96 card library: 32 boards with three byte ports each;
// every call is journaled.
#include "ME9x_32.h"

#include "../SimBoards.h"

#include <type_traits>

namespace {

// Names in the order of the enum below.
const char* const kRegs[] = {"in", "out", "intoff"};
enum { In, Out, IntOff };
// Three slots for ports A, B and C; "intoff" uses slot 0 only.
TSimBoards<32, 3, 3> S(kRegs);

void PowerOn() { S.Reset(true); }

// Shared by me94DisableInt and me96DisableInt. Nothing in this file sets "intoff" back to 0 except
// the reset in PowerOn.
int32_t Disable(int32_t board)
{
    if (!S.Present(board))
        return 1;
    S.Put(board, IntOff, 0, 1);
    return S.ok;
}

// Ports 0..2 only. The low byte of "in" is written, so 0x1FF reads as 0xFF.
int32_t Get(int32_t board, int32_t port, int32_t* value)
{
    if (!S.Present(board) || port < 0 || port > 2)
        return 1;
    if (value)
        *value = int32_t(S.Get(board, In, port) & 0xFF);
    return S.ok;
}

// The value is stored masked, so "out" holds 8 bits at most.
int32_t Set(int32_t board, int32_t port, int32_t value)
{
    if (!S.Present(board) || port < 0 || port > 2)
        return 1;
    S.Put(board, Out, port, uint32_t(value) & 0xFF);
    return S.ok;
}

} // namespace

extern "C" {

int32_t me94DisableInt(int32_t board)
{
    // Each entry journals its own name and then shares a helper. The journal thus tells the me94,
    // me95 and me96 calls apart, although they all act on the same registers.
    S.Log("me94DisableInt", {board});
    return Disable(board);
}

int32_t me96DisableInt(int32_t board)
{
    S.Log("me96DisableInt", {board});
    return Disable(board);
}

int32_t me94DIGetByte(int32_t board, int32_t port, int32_t* value)
{
    S.Log("me94DIGetByte", {board, port});
    return Get(board, port, value);
}

int32_t me96DIGetByte(int32_t board, int32_t port, int32_t* value)
{
    S.Log("me96DIGetByte", {board, port});
    return Get(board, port, value);
}

int32_t me95DOSetByte(int32_t board, int32_t port, int32_t value)
{
    S.Log("me95DOSetByte", {board, port, value});
    return Set(board, port, value);
}

int32_t me96DOSetByte(int32_t board, int32_t port, int32_t value)
{
    S.Log("me96DOSetByte", {board, port, value});
    return Set(board, port, value);
}

} // extern "C"

VK_SIM_CONTROL_ENTRIES(S, PowerOn)
VK_SIM_SUCCESS_ENTRY(S)

static_assert(std::is_same_v<decltype(&me94DisableInt), vk::me9x::DisableInt_t>);
static_assert(std::is_same_v<decltype(&me96DIGetByte), vk::me9x::DIGetByte_t>);
static_assert(std::is_same_v<decltype(&me95DOSetByte), vk::me9x::DOSetByte_t>);
