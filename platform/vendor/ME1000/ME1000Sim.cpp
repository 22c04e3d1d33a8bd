// Simulated ME-1000 card library: 32 boards with four 32-bit ports each;
// every call is journaled.
#include "ME1000.h"

#include "../SimBoards.h"

#include <type_traits>

namespace {

// Register names in the order of the enum below, so both lists must change together.
const char* const kRegs[] = {"in", "out", "dir"};
enum { In, Out, Dir };
// Sized for 32 boards, the three names of kRegs and four slots per register, one slot per port.
TSimBoards<32, 3, 4> S(kRegs);

void PowerOn() { S.Reset(true); }

bool Good(int32_t board, int32_t port) { return S.Present(board) && port >= 0 && port < 4; }

} // namespace

extern "C" {

int32_t me1000DIOSetPortDirection(int32_t board, int32_t port, int32_t direction)
{
    // The call is journaled before the checks, so rejected calls appear in the journal too.
    S.Log("me1000DIOSetPortDirection", {board, port, direction});
    if (!Good(board, port))
        return 1;
    // The direction is stored as given; nothing checks that it is 0 or 1.
    S.Put(board, Dir, port, uint32_t(direction));
    return S.ok;
}

int32_t me1000DIGetLong(int32_t board, int32_t port, int32_t* value)
{
    S.Log("me1000DIGetLong", {board, port});
    if (!Good(board, port))
        return 1;
    // A null pointer is accepted: nothing is written and the call still succeeds.
    if (value)
        *value = int32_t(S.Get(board, In, port));
    return S.ok;
}

int32_t me1000DOSetLong(int32_t board, int32_t port, int32_t value)
{
    // The value is passed as its unsigned 32-bit pattern, so -1 goes to the journal as 4294967295.
    S.Log("me1000DOSetLong", {board, port, int64_t(uint32_t(value))});
    if (!Good(board, port))
        return 1;
    S.Put(board, Out, port, uint32_t(value));
    return S.ok;
}

} // extern "C"

VK_SIM_CONTROL_ENTRIES(S, PowerOn)
VK_SIM_SUCCESS_ENTRY(S)

static_assert(std::is_same_v<decltype(&me1000DIOSetPortDirection), vk::me1000::DIOSetPortDirection_t>);
static_assert(std::is_same_v<decltype(&me1000DIGetLong), vk::me1000::DIGetLong_t>);
static_assert(std::is_same_v<decltype(&me1000DOSetLong), vk::me1000::DOSetLong_t>);
