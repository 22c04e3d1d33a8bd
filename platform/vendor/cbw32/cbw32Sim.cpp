// Simulated Universal Library: up to 100 configured boards, each with 256
// analog inputs and 16 analog outputs of 16 bits, 32 bitwise digital lines,
// 16 digital ports and 4 counters; every call is journaled, in one journal
// for all boards and in one per board. Conversions are 16 bits over the
// range: a count c gives low + c * span / 65535. The drivers call it from
// a worker thread: a board's call can be held at the gate of ControlSim.h
// (Sim_Hold with the entry's name) until the test releases it.
#include "cbw32.h"
#include "cbw32_sim.h"

#include "../ControlSim.h"
#include "../SimBoards.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// kBoards matches the board numbers 0..99; a board number outside it skips the board's journal and
// is refused by the entries that check it.
constexpr int kBoards = 100;
// The register names that Sim_Set and Sim_Get take; their order must follow the enum below, and
// the static_assert checks only that the counts agree.
const char* const kRegs[] = {"ai",     "ao",    "range",  "mv",     "mdeg",    "imode", "bitdir", "bitin",
                             "bitout", "portdir", "portin", "portout", "count", "led"};
enum { Ai, Ao, Range, Mv, Mdeg, IMode, BitDir, BitIn, BitOut, PortDir, PortIn, PortOut, Count, Led, RegCount };
static_assert(sizeof(kRegs) / sizeof(kRegs[0]) == RegCount);
// 257 slots a register: slots 0..255 serve channels, lines, ports and counters, and slot 256 holds
// the board-wide input mode.
TSimBoards<kBoards, RegCount, 257> S(kRegs);

// The name each board reports; an empty string goes with an absent board.
std::string names[kBoards];
// Each board's journal: copies of the lines of S.log that Enter writes for calls naming that
// board.
std::string boardLog[kBoards];

// A result that Sim_SetResult chose for an entry, matched by its exact name.
struct TFailure {
    std::string entry;
    int32_t code;
};
// Room for 16 distinct entries; Sim_SetResult drops further new names.
TFailure failures[16];
int failureCount = 0;

// The gate and the count of overlapping calls; its own journal names the
// entries only.
TControlSim G;

// Brings the simulation back to its power-on state: registers, journals, names, chosen results and
// the gate.
void PowerOn()
{
    S.Reset(false);
    for (int b = 0; b < kBoards; ++b) {
        names[b].clear();
        boardLog[b].clear();
        // Each journal reserves 16 KiB (1 << 14 bytes) again after being cleared.
        boardLog[b].reserve(1 << 14);
    }
    // Board 0 is the only configured board after power-on; every other board answers with error 1.
    names[0] = "PMD-3110";
    S.present[0] = true;
    // Chosen results are forgotten, so every entry works again.
    failureCount = 0;
    G.Reset();
}

// A static object whose constructor runs PowerOn when the library is loaded, so the first call
// already finds board 0.
struct TInit {
    TInit() { PowerOn(); }
} init;

// Journals the call (in the board's journal too when board >= 0) and gives
// the result a test chose for the entry, else the board's presence.
int32_t Enter(const char* entry, int32_t board, std::initializer_list<long long> args)
{
    // call lives only until Enter returns, so G counts and gates the journaling and the choice of
    // result, not the register work the caller does afterwards.
    auto call = G.Call(entry, nullptr, {});
    // Marks where this call's line starts in S.log, so that only that line is copied into the
    // board's journal.
    const size_t from = S.log.size();
    S.Log(entry, args);
    // Board numbers outside 0..99 still reach the shared journal but no board's journal.
    if (board >= 0 && board < kBoards)
        boardLog[board].append(S.log, from, std::string::npos);
    // A chosen nonzero code wins over the board's presence; an entry reset to code 0 keeps its
    // slot but is skipped here.
    for (int i = 0; i < failureCount; ++i)
        if (failures[i].entry == entry && failures[i].code != 0)
            return failures[i].code;
    // A negative board skips the presence test and succeeds.
    if (board >= 0 && !S.Present(board))
        return vk::cbw32::kBadBoard;
    return vk::cbw32::kNoErrors;
}

// Lower end and span of a range code; false for one the simulation lacks.
bool RangeOf(int32_t range, double& low, double& span)
{
    // Example: range 1 gives low -10 and span 20, so count 32768 converts to -10 + 32768 * 20 /
    // 65535, about 0.00015 V, and count 65535 to +10 V.
    switch (range) {
    case 0: low = -5; span = 10; return true;
    case 1: low = -10; span = 20; return true;
    case 2: low = -2.5; span = 5; return true;
    case 3: low = -1.25; span = 2.5; return true;
    case 4: low = -1; span = 2; return true;
    case 14: low = -2; span = 4; return true;
    case 15: low = -20; span = 40; return true;
    case 16: low = -4; span = 8; return true;
    case 100: low = 0; span = 10; return true;
    case 101: low = 0; span = 5; return true;
    case 114: low = 0; span = 4.096; return true;
    case 204: low = 0; span = 20; return true;
    default: return false;
    }
}

// True for 0 <= c < n.
bool Channel(int32_t c, int32_t n) { return c >= 0 && c < n; }
// Error numbers of the simulation only; cbGetErrMsg has a text for each.
constexpr int32_t kBadChannel = 7;
constexpr int32_t kBadRange = 8;
constexpr int32_t kBadPort = 9;
constexpr int32_t kBadDirection = 10;

} // namespace

extern "C" {

int32_t cbGetBoardName(int32_t board, char* name)
{
    // Logged straight into S, so this call bypasses the gate, the board's journal and the chosen
    // results.
    S.Log("cbGetBoardName", {board});
    if (board < 0 || board >= kBoards || !S.present[board])
        return vk::cbw32::kBadBoard;
    if (name) {
        // At most 100 characters, then a zero in byte 100, so name needs 101 bytes; a longer name
        // is cut.
        std::strncpy(name, names[board].c_str(), 100);
        name[100] = 0;
    }
    return 0;
}

#ifndef CBW32_INCOMPLETE
int32_t cbGetErrMsg(int32_t code, char* message)
{
    // Journaled without a board and never failed by Sim_SetResult.
    S.Log("cbGetErrMsg", {code});
    if (!message)
        return 0;
    const char* text = nullptr;
    switch (code) {
    case 0: text = "No error has occurred."; break;
    case vk::cbw32::kBadBoard: text = "Invalid board number."; break;
    case kBadChannel: text = "Invalid channel number."; break;
    case kBadRange: text = "Invalid range."; break;
    case kBadPort: text = "Invalid digital port."; break;
    case kBadDirection: text = "Invalid direction."; break;
    }
    if (text)
        std::snprintf(message, 256, "%s", text);
    else
        std::snprintf(message, 256, "Error %d.", int(code));
    return 0;
}
#endif

int32_t cbSetConfig(int32_t infoType, int32_t board, int32_t device, int32_t item, int32_t value)
{
    const int32_t r = Enter("cbSetConfig", board, {infoType, board, device, item, value});
    // Info type 2, item 7 writes the same board-wide slot 256 that cbAInputMode writes.
    if (r == 0 && infoType == 2 && item == 7)
        S.Put(board, IMode, 256, uint32_t(value));
    return r;
}

int32_t cbFlashLED(int32_t board)
{
    const int32_t r = Enter("cbFlashLED", board, {board});
    // "led" counts the flashes of each board.
    if (r == 0)
        S.Put(board, Led, 0, S.Get(board, Led, 0) + 1);
    return r;
}

int32_t cbAIn(int32_t board, int32_t channel, int32_t range, uint16_t* data)
{
    int32_t r = Enter("cbAIn", board, {board, channel, range});
    double low, span;
    // Checks run in order: Enter's result, then the channel (0..255), then the range; the first
    // failure is returned.
    if (r == 0 && !Channel(channel, 256))
        r = kBadChannel;
    if (r == 0 && !RangeOf(range, low, span))
        r = kBadRange;
    if (r != 0)
        return r;
    // The range is stored even though the value returned is the raw "ai" count, cut to 16 bits.
    S.Put(board, Range, channel, uint32_t(range));
    if (data)
        *data = uint16_t(S.Get(board, Ai, channel));
    return 0;
}

#ifndef CBW32_INCOMPLETE
int32_t cbAOut(int32_t board, int32_t channel, int32_t range, uint16_t data)
{
    int32_t r = Enter("cbAOut", board, {board, channel, range, data});
    double low, span;
    // Outputs have 16 channels; the count is stored as given.
    if (r == 0 && !Channel(channel, 16))
        r = kBadChannel;
    if (r == 0 && !RangeOf(range, low, span))
        r = kBadRange;
    if (r != 0)
        return r;
    S.Put(board, Range, channel, uint32_t(range));
    S.Put(board, Ao, channel, data);
    return 0;
}
#endif

int32_t cbVIn(int32_t board, int32_t channel, int32_t range, float* value, int32_t options)
{
    int32_t r = Enter("cbVIn", board, {board, channel, range, options});
    // The range is journaled but not checked.
    if (r == 0 && !Channel(channel, 256))
        r = kBadChannel;
    if (r != 0)
        return r;
    // Read through int32_t so a register set to -2500 gives -2.5 V.
    if (value)
        *value = float(int32_t(S.Get(board, Mv, channel)) / 1000.0);
    return 0;
}

#ifndef CBW32_INCOMPLETE
int32_t cbVOut(int32_t board, int32_t channel, int32_t range, float value, int32_t options)
{
    // The journal records the voltage in millivolts, rounded: 2.5 V appears as 2500.
    int32_t r = Enter("cbVOut", board, {board, channel, range, std::llround(double(value) * 1000), options});
    if (r == 0 && !Channel(channel, 16))
        r = kBadChannel;
    if (r != 0)
        return r;
    double low, span;
    // An unknown range is not an error here: the count is computed over +-10 V.
    if (!RangeOf(range, low, span)) {
        low = -10;
        span = 20;
    }
    // Example: range 100 and 5 V give 5 / 10 * 65535 = 32767.5, rounded to 32768; 12 V gives
    // 78642, clamped to 65535.
    const double c = std::lround((double(value) - low) / span * 65535.0);
    S.Put(board, Ao, channel, uint32_t(c < 0 ? 0 : c > 65535 ? 65535 : c));
    return 0;
}
#endif

int32_t cbTIn(int32_t board, int32_t channel, int32_t scale, float* value, int32_t options)
{
    int32_t r = Enter("cbTIn", board, {board, channel, scale, options});
    if (r == 0 && !Channel(channel, 256))
        r = kBadChannel;
    if (r != 0)
        return r;
    // The scale is not checked; "mdeg" 23500 reads as 23.5 degrees.
    if (value)
        *value = float(int32_t(S.Get(board, Mdeg, channel)) / 1000.0);
    return 0;
}

int32_t cbTInScan(int32_t board, int32_t lowChannel, int32_t highChannel, int32_t scale, float* data,
                  int32_t options)
{
    int32_t r = Enter("cbTInScan", board, {board, lowChannel, highChannel, scale, options});
    // The scan needs lowChannel <= highChannel, both in 0..255; channels 2..4 fill data[0],
    // data[1] and data[2].
    if (r == 0 && (!Channel(lowChannel, 256) || !Channel(highChannel, 256) || highChannel < lowChannel))
        r = kBadChannel;
    if (r != 0)
        return r;
    if (data)
        for (int32_t c = lowChannel; c <= highChannel; ++c)
            data[c - lowChannel] = float(int32_t(S.Get(board, Mdeg, c)) / 1000.0);
    return 0;
}

int32_t cbToEngUnits(int32_t board, int32_t range, uint16_t data, float* value)
{
    // The board only picks the journal and decides presence; the conversion depends on the range
    // alone.
    int32_t r = Enter("cbToEngUnits", board, {board, range, data});
    double low, span;
    if (r == 0 && !RangeOf(range, low, span))
        r = kBadRange;
    if (r != 0)
        return r;
    // Example: range 101 and data 65535 give 5.0 V.
    if (value)
        *value = float(low + double(data) * span / 65535.0);
    return 0;
}

int32_t cbFromEngUnits(int32_t board, int32_t range, float value, uint16_t* data)
{
    int32_t r = Enter("cbFromEngUnits", board, {board, range, std::llround(double(value) * 1000)});
    double low, span;
    if (r == 0 && !RangeOf(range, low, span))
        r = kBadRange;
    if (r != 0)
        return r;
    // std::round takes halves away from zero: range 0 and 0 V give 32767.5, so 32768; -6 V gives a
    // negative count, clamped to 0.
    const double c = std::round((double(value) - low) / span * 65535.0);
    if (data)
        *data = uint16_t(c < 0 ? 0 : c > 65535 ? 65535 : c);
    return 0;
}

int32_t cbAInputMode(int32_t board, int32_t mode)
{
    const int32_t r = Enter("cbAInputMode", board, {board, mode});
    // The mode is stored without a check.
    if (r == 0)
        S.Put(board, IMode, 256, uint32_t(mode));
    return r;
}

int32_t cbAChanInputMode(int32_t board, int32_t channel, int32_t mode)
{
    int32_t r = Enter("cbAChanInputMode", board, {board, channel, mode});
    if (r == 0 && !Channel(channel, 256))
        r = kBadChannel;
    // Unlike cbAInputMode this writes the channel's own slot, not slot 256.
    if (r == 0)
        S.Put(board, IMode, channel, uint32_t(mode));
    return r;
}

int32_t cbDConfigPort(int32_t board, int32_t port, int32_t direction)
{
    int32_t r = Enter("cbDConfigPort", board, {board, port, direction});
    if (r == 0 && !Channel(port, 16))
        r = kBadPort;
    // Only directions 1 (output) and 2 (input) are accepted; any other gives error 10.
    if (r == 0 && direction != 1 && direction != 2)
        r = kBadDirection;
    if (r == 0)
        S.Put(board, PortDir, port, uint32_t(direction));
    return r;
}

int32_t cbDConfigBit(int32_t board, int32_t portType, int32_t bit, int32_t direction)
{
    // portType is journaled only and never checked or stored.
    int32_t r = Enter("cbDConfigBit", board, {board, portType, bit, direction});
    if (r == 0 && !Channel(bit, 256))
        r = kBadPort;
    if (r == 0 && direction != 1 && direction != 2)
        r = kBadDirection;
    if (r == 0)
        S.Put(board, BitDir, bit, uint32_t(direction));
    return r;
}

int32_t cbDIn(int32_t board, int32_t port, uint16_t* value)
{
    int32_t r = Enter("cbDIn", board, {board, port});
    if (r == 0 && !Channel(port, 16))
        r = kBadPort;
    // The 32-bit "portin" register is cut to its low 16 bits; writes go to "portout", so a port
    // never reads back what was written.
    if (r == 0 && value)
        *value = uint16_t(S.Get(board, PortIn, port));
    return r;
}

int32_t cbDOut(int32_t board, int32_t port, uint16_t value)
{
    int32_t r = Enter("cbDOut", board, {board, port, value});
    if (r == 0 && !Channel(port, 16))
        r = kBadPort;
    if (r == 0)
        S.Put(board, PortOut, port, value);
    return r;
}

int32_t cbDIn32(int32_t board, int32_t port, uint32_t* value)
{
    int32_t r = Enter("cbDIn32", board, {board, port});
    if (r == 0 && !Channel(port, 16))
        r = kBadPort;
    if (r == 0 && value)
        *value = S.Get(board, PortIn, port);
    return r;
}

int32_t cbDOut32(int32_t board, int32_t port, uint32_t value)
{
    int32_t r = Enter("cbDOut32", board, {board, port, value});
    if (r == 0 && !Channel(port, 16))
        r = kBadPort;
    if (r == 0)
        S.Put(board, PortOut, port, value);
    return r;
}

int32_t cbDBitIn(int32_t board, int32_t portType, int32_t bit, uint16_t* value)
{
    int32_t r = Enter("cbDBitIn", board, {board, portType, bit});
    if (r == 0 && !Channel(bit, 256))
        r = kBadPort;
    if (r == 0 && value)
        // A line set as output reads back what was written.
        *value = uint16_t((S.Get(board, BitDir, bit) == 1 ? S.Get(board, BitOut, bit) : S.Get(board, BitIn, bit)) != 0);
    return r;
}

int32_t cbDBitOut(int32_t board, int32_t portType, int32_t bit, uint16_t value)
{
    int32_t r = Enter("cbDBitOut", board, {board, portType, bit, value});
    if (r == 0 && !Channel(bit, 256))
        r = kBadPort;
    // The value is stored as given; cbDBitIn reduces it to 0 or 1 when read back.
    if (r == 0)
        S.Put(board, BitOut, bit, value);
    return r;
}

int32_t cbCIn(int32_t board, int32_t counter, uint16_t* count)
{
    int32_t r = Enter("cbCIn", board, {board, counter});
    // Counters are 0..3; a bad counter number gives the channel error 7.
    if (r == 0 && !Channel(counter, 4))
        r = kBadChannel;
    if (r == 0 && count)
        *count = uint16_t(S.Get(board, Count, counter));
    return r;
}

int32_t cbCIn32(int32_t board, int32_t counter, uint32_t* count)
{
    int32_t r = Enter("cbCIn32", board, {board, counter});
    if (r == 0 && !Channel(counter, 4))
        r = kBadChannel;
    if (r == 0 && count)
        *count = S.Get(board, Count, counter);
    return r;
}

int32_t cbCLoad(int32_t board, int32_t reg, uint16_t value)
{
    int32_t r = Enter("cbCLoad", board, {board, reg, value});
    // The register number is used as the counter's slot, so loading register 2 sets what cbCIn
    // reads for counter 2.
    if (r == 0 && !Channel(reg, 4))
        r = kBadChannel;
    if (r == 0)
        S.Put(board, Count, reg, value);
    return r;
}

int32_t cbCLoad32(int32_t board, int32_t reg, uint32_t value)
{
    int32_t r = Enter("cbCLoad32", board, {board, reg, value});
    if (r == 0 && !Channel(reg, 4))
        r = kBadChannel;
    if (r == 0)
        S.Put(board, Count, reg, value);
    return r;
}

// Looked up by the drivers, never called: present only so that a full
// library is found complete.
void cbCConfigScan() {}
void cbAInScan() {}
void cbDInScan() {}
void cbSetTrigger() {}
void cbStopBackground() {}
void cbGetStatus() {}
void cbWinBufAlloc() {}
void cbWinBufFree() {}
void cbWinBufToArray() {}
void cbWinArrayToBuf() {}

void Sim_SetBoardName(int32_t board, const char* name)
{
    // Board numbers outside 0..99 are ignored.
    if (board < 0 || board >= kBoards)
        return;
    // A null name removes the board and leaves its name empty; its registers and journal stay as
    // they are.
    S.present[board] = name != nullptr;
    names[board] = name ? name : "";
}

void Sim_SetResult(const char* entry, int32_t code)
{
    // A null entry name is ignored.
    if (!entry)
        return;
    // A name already listed has its code replaced in place, so code 0 makes the entry work again
    // without freeing its slot.
    for (int i = 0; i < failureCount; ++i)
        if (failures[i].entry == entry) {
            failures[i].code = code;
            return;
        }
    // A new name is added only while fewer than 16 are listed; names are not checked against the
    // real entries.
    if (failureCount < int(sizeof(failures) / sizeof(failures[0])))
        failures[failureCount++] = {entry, code};
}

void Sim_Hold(const char* entry) { G.Hold(entry); }
// The gate's answer is turned into 1 or 0.
int32_t Sim_Held(int32_t timeoutMs) { return G.Held(timeoutMs) ? 1 : 0; }
void Sim_Release(void) { G.Release(); }
int32_t Sim_Holding(void) { return G.Holding(); }
int32_t Sim_Overlaps(void) { return G.Overlaps(); }

// Returns the journal's full length whatever the buffer size, so a call with a null buffer tells
// the size to allocate (length + 1).
int32_t Sim_BoardLog(int32_t board, char* buffer, int32_t size)
{
    if (board < 0 || board >= kBoards)
        return 0;
    const std::string& log = boardLog[board];
    if (buffer && size > 0) {
        // Copies at most size - 1 characters and always ends with a zero: a 40-character journal
        // into 16 bytes gives 15 characters and returns 40.
        const size_t n = log.size() < size_t(size - 1) ? log.size() : size_t(size - 1);
        std::memcpy(buffer, log.data(), n);
        buffer[n] = 0;
    }
    return int32_t(log.size());
}

} // extern "C"

// Hands S and PowerOn to the macro that supplies the control entries shared by the simulated card
// libraries.
VK_SIM_CONTROL_ENTRIES(S, PowerOn)

// The entries match the types the drivers bind them to.
static_assert(std::is_same_v<decltype(&cbGetBoardName), vk::cbw32::GetBoardName_t>);
static_assert(std::is_same_v<decltype(&cbSetConfig), vk::cbw32::SetConfig_t>);
static_assert(std::is_same_v<decltype(&cbFlashLED), vk::cbw32::FlashLED_t>);
static_assert(std::is_same_v<decltype(&cbAIn), vk::cbw32::AIn_t>);
#ifndef CBW32_INCOMPLETE
// These three entries are not defined under CBW32_INCOMPLETE, so their checks are left out with
// them.
static_assert(std::is_same_v<decltype(&cbAOut), vk::cbw32::AOut_t>);
static_assert(std::is_same_v<decltype(&cbVOut), vk::cbw32::VOut_t>);
static_assert(std::is_same_v<decltype(&cbGetErrMsg), vk::cbw32::GetErrMsg_t>);
#endif
static_assert(std::is_same_v<decltype(&cbVIn), vk::cbw32::VIn_t>);
static_assert(std::is_same_v<decltype(&cbTIn), vk::cbw32::TIn_t>);
static_assert(std::is_same_v<decltype(&cbTInScan), vk::cbw32::TInScan_t>);
static_assert(std::is_same_v<decltype(&cbToEngUnits), vk::cbw32::ToEngUnits_t>);
static_assert(std::is_same_v<decltype(&cbFromEngUnits), vk::cbw32::FromEngUnits_t>);
static_assert(std::is_same_v<decltype(&cbAInputMode), vk::cbw32::AInputMode_t>);
static_assert(std::is_same_v<decltype(&cbAChanInputMode), vk::cbw32::AChanInputMode_t>);
static_assert(std::is_same_v<decltype(&cbDConfigPort), vk::cbw32::DConfigPort_t>);
static_assert(std::is_same_v<decltype(&cbDConfigBit), vk::cbw32::DConfigBit_t>);
static_assert(std::is_same_v<decltype(&cbDIn), vk::cbw32::DIn_t>);
static_assert(std::is_same_v<decltype(&cbDOut), vk::cbw32::DOut_t>);
static_assert(std::is_same_v<decltype(&cbDIn32), vk::cbw32::DIn32_t>);
static_assert(std::is_same_v<decltype(&cbDOut32), vk::cbw32::DOut32_t>);
static_assert(std::is_same_v<decltype(&cbDBitIn), vk::cbw32::DBitIn_t>);
static_assert(std::is_same_v<decltype(&cbDBitOut), vk::cbw32::DBitOut_t>);
static_assert(std::is_same_v<decltype(&cbCIn), vk::cbw32::CIn_t>);
static_assert(std::is_same_v<decltype(&cbCIn32), vk::cbw32::CIn32_t>);
static_assert(std::is_same_v<decltype(&cbCLoad), vk::cbw32::CLoad_t>);
static_assert(std::is_same_v<decltype(&cbCLoad32), vk::cbw32::CLoad32_t>);
