// Simulated Wasco card library: eight board places (1..8), each with 256
// byte registers; a board's handle is 0x40 + its number and goes dead when
// the board is taken away. Every call is journaled.
#include "Wasco.h"
#include "Wasco_sim.h"

#include "../SimBoards.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace {

using vk::wasco::kBoardInfoSize;

// A single register set, named "reg".
const char* const kRegs[] = {"reg"};
// Nine board slots. The entries refuse slot 0 (board < 1), so the boards are 1..8.
TSimBoards<9, 1, 256> S(kRegs);
// The name each board's information record carries, and whether it is written with its terminating
// zero.
std::string names[9];
bool terminated[9];

// Power-on state: boards 1 and 2 present, board n named "PCI-DIO-n", every name terminated.
void PowerOn()
{
    S.Reset(false);
    S.present[1] = S.present[2] = true;
    for (int b = 0; b < 9; ++b) {
        names[b] = "PCI-DIO-" + std::to_string(b);
        terminated[b] = true;
    }
}

// This static object runs PowerOn when the library loads, so the first call already finds boards 1
// and 2.
struct TInit {
    TInit() { PowerOn(); }
} init;

// The board a record names (our own layout: its number in the last byte but
// three, after it three bytes 0x7F, so that a name without its zero has no
// zero anywhere in the record).
int32_t RecordBoard(const uint8_t* record) { return record[kBoardInfoSize - 4]; }

// For board 2, bytes 332..335 become 02 7F 7F 7F. RecordBoard later reads the board number back
// from byte 332.
void MarkBoard(uint8_t* record, int32_t board)
{
    record[kBoardInfoSize - 4] = uint8_t(board);
    record[kBoardInfoSize - 3] = record[kBoardInfoSize - 2] = record[kBoardInfoSize - 1] = 0x7F;
}

// Handle 0x42 gives board 2 while that board is present. Handle 0x40, or a removed board, gives
// -1.
int32_t HandleBoard(uint16_t handle)
{
    const int32_t b = int32_t(handle) - 0x40;
    return b >= 1 && S.Present(b) ? b : -1;
}

// Builds the value little-endian from consecutive registers, wrapping at 256, so a word read at
// offset 0xFF takes register 0xFF as its low byte and register 0 as its high byte. A dead handle
// reads all ones, which the callers cut to 0xFF or 0xFFFF.
uint32_t Read(uint16_t handle, uint16_t offset, int bytes)
{
    const int32_t b = HandleBoard(handle);
    if (b < 0)
        return 0xFFFFFFFFu;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= (S.Get(b, 0, (offset + i) & 0xFF) & 0xFF) << (8 * i);
    return v;
}

// Writes through a dead handle are dropped. The bytes are split little-endian with the same wrap
// at 256 as Read.
void Write(uint16_t handle, uint16_t offset, uint32_t v, int bytes)
{
    const int32_t b = HandleBoard(handle);
    if (b < 0)
        return;
    for (int i = 0; i < bytes; ++i)
        S.Put(b, 0, (offset + i) & 0xFF, (v >> (8 * i)) & 0xFF);
}

} // namespace

extern "C" {

int32_t wasco_getBoardInfo(int32_t board, uint8_t* record)
{
    // Logged before the checks, so refused calls appear in the journal too.
    S.Log("wasco_getBoardInfo", {board});
    if (board < 1 || !S.Present(board) || !record)
        return 1;
    std::memset(record, 0, kBoardInfoSize);
    const std::string& n = names[board];
    if (terminated[board]) {
        // A terminated name is cut to 331 bytes; the memset leaves at least the zero after it.
        std::memcpy(record, n.data(), n.size() < kBoardInfoSize - 5 ? n.size() : kBoardInfoSize - 5);
    } else {
        // An unterminated name is repeated over bytes 0..331, so the record has no zero before the
        // marker. An empty name fills those bytes with 'X'.
        for (int i = 0; i < kBoardInfoSize - 4; ++i)
            record[i] = uint8_t(n.empty() ? 'X' : n[size_t(i) % n.size()]);
    }
    MarkBoard(record, board);
    return 0;
}

int32_t wasco_openBoard(uint16_t* handle, const uint8_t* record)
{
    // The board comes from the marker byte, not from the name. A null record is logged as board
    // -1.
    const int32_t b = record ? RecordBoard(record) : -1;
    S.Log("wasco_openBoard", {b});
    if (b < 1 || !S.Present(b) || !handle)
        return 1;
    *handle = uint16_t(0x40 + b);
    return 0;
}

uint8_t wasco_inportB(uint16_t handle, uint16_t offset)
{
    S.Log("wasco_inportB", {handle, offset});
    return uint8_t(Read(handle, offset, 1));
}

uint16_t wasco_inportW(uint16_t handle, uint16_t offset)
{
    S.Log("wasco_inportW", {handle, offset});
    return uint16_t(Read(handle, offset, 2));
}

uint32_t wasco_inportD(uint16_t handle, uint16_t offset)
{
    S.Log("wasco_inportD", {handle, offset});
    return Read(handle, offset, 4);
}

void wasco_outportB(uint16_t handle, uint16_t offset, uint8_t value)
{
    S.Log("wasco_outportB", {handle, offset, value});
    Write(handle, offset, value, 1);
}

void wasco_outportW(uint16_t handle, uint16_t offset, uint16_t value)
{
    S.Log("wasco_outportW", {handle, offset, value});
    Write(handle, offset, value, 2);
}

void wasco_outportD(uint16_t handle, uint16_t offset, uint32_t value)
{
    S.Log("wasco_outportD", {handle, offset, value});
    Write(handle, offset, value, 4);
}

// The name is used by the next wasco_getBoardInfo, and PowerOn restores the default. A null name
// is stored as empty.
void Sim_SetBoardName(int32_t board, const char* name, int32_t isTerminated)
{
    if (board < 1 || board > 8)
        return;
    names[board] = name ? name : "";
    terminated[board] = isTerminated != 0;
}

} // extern "C"

VK_SIM_CONTROL_ENTRIES(S, PowerOn)

static_assert(std::is_same_v<decltype(&wasco_getBoardInfo), vk::wasco::GetBoardInfo_t>);
// With the assertion above, these make the build fail if an entry's signature differs from the
// type in Wasco.h that the driver binds.
static_assert(std::is_same_v<decltype(&wasco_openBoard), vk::wasco::OpenBoard_t>);
static_assert(std::is_same_v<decltype(&wasco_inportB), vk::wasco::InportB_t>);
static_assert(std::is_same_v<decltype(&wasco_inportW), vk::wasco::InportW_t>);
static_assert(std::is_same_v<decltype(&wasco_inportD), vk::wasco::InportD_t>);
static_assert(std::is_same_v<decltype(&wasco_outportB), vk::wasco::OutportB_t>);
static_assert(std::is_same_v<decltype(&wasco_outportW), vk::wasco::OutportW_t>);
static_assert(std::is_same_v<decltype(&wasco_outportD), vk::wasco::OutportD_t>);
