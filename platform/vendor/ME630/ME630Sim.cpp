// Simulated ME-630 card library: 32 boards, each with its relay word and
// two input bytes; every call is journaled.
#include "ME630.h"

#include "../SimBoards.h"

#include <type_traits>

namespace {

// Names in the order of the enum below.
const char* const kRegs[] = {"relay", "ttl", "opto"};
enum { Relay, Ttl, Opto };
// Each register has one slot, 0, because each board has one relay word and two input bytes.
TSimBoards<32, 3, 1> S(kRegs);

void PowerOn() { S.Reset(true); }

// Shared reader for the three read entries. For an absent board it returns 1 and writes nothing.
// Otherwise it writes register r masked: "ttl" 0x1234 reads as 0x34 with mask 0xFF.
int32_t Read(int32_t board, int r, uint32_t mask, int32_t* value)
{
    if (!S.Present(board))
        return 1;
    if (value)
        *value = int32_t(S.Get(board, r, 0) & mask);
    return S.ok;
}

} // namespace

extern "C" {

int32_t _me630DIGetTTLByte(int32_t board, int32_t* value)
{
    // Each entry journals its own name first, then lets Read check the board.
    S.Log("_me630DIGetTTLByte", {board});
    return Read(board, Ttl, 0xFF, value);
}

int32_t _me630DIGetOptoByte(int32_t board, int32_t* value)
{
    S.Log("_me630DIGetOptoByte", {board});
    return Read(board, Opto, 0xFF, value);
}

int32_t _me630DOSetRelayWord(int32_t board, int32_t word)
{
    S.Log("_me630DOSetRelayWord", {board, word});
    if (!S.Present(board))
        return 1;
    // Masked to 16 bits: word 0x12345 is stored as 0x2345, and that is what _me630DIGetRelayWord
    // returns.
    S.Put(board, Relay, 0, uint32_t(word) & 0xFFFF);
    return S.ok;
}

int32_t _me630DIGetRelayWord(int32_t board, int32_t* word)
{
    S.Log("_me630DIGetRelayWord", {board});
    // Gives back the last written relay word, or what a test put into "relay".
    return Read(board, Relay, 0xFFFF, word);
}

} // extern "C"

VK_SIM_CONTROL_ENTRIES(S, PowerOn)
VK_SIM_SUCCESS_ENTRY(S)

static_assert(std::is_same_v<decltype(&_me630DIGetTTLByte), vk::me630::DIGetTTLByte_t>);
static_assert(std::is_same_v<decltype(&_me630DIGetOptoByte), vk::me630::DIGetOptoByte_t>);
static_assert(std::is_same_v<decltype(&_me630DOSetRelayWord), vk::me630::DOSetRelayWord_t>);
static_assert(std::is_same_v<decltype(&_me630DIGetRelayWord), vk::me630::DIGetRelayWord_t>);
