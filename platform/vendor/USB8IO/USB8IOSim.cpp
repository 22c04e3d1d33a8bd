// Simulated HYGROSENS board library: the boards of one type (the build names
// it: HYGRO_BOARD_WORD 0x100, 0x200 or 0x400) at device indices, with the
// entries that type's library has and the control entries of USB8IO_sim.h.
// Deterministic: inputs change only when a test sets them.
//
// A driver calls the library from its worker thread while a test plugs
// boards and reads the journal: the model is locked. Every entry passes the
// gate of ControlSim.h first (Sim_Hold, Sim_Held, Sim_Release), outside the
// lock, so a test can hold a call and still read the model.
#include "USB8IO.h"
#include "USB8IO_sim.h"
#include "../ControlSim.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <mutex>
#include <string>

#ifndef HYGRO_BOARD_WORD
#error "HYGRO_BOARD_WORD names the board type"
#endif

namespace {

// The board at one device index. card is added to the board word on open. inputs holds the bytes
// PB_ReadByte (first byte) and PB_ReadBlockInc (all four) answer. i2c holds the answer of
// I2C_ReadBlock, with i2cCount capped at 16.
struct TBoard {
    bool present = false;
    int32_t card = 0;
    bool open = false;
    uint8_t inputs[4] = {};
    uint8_t i2c[16] = {};
    int32_t i2cCount = 0;
};

// The model: 32 device indices, the error each index's last checked call left, and the call
// journal.
struct TSim {
    TBoard boards[32];
    int32_t error[32] = {};
    std::string log;
    TSim() { Reset(); }
    void Reset()
    {
        for (TBoard& b : boards)
            b = TBoard{};
        for (int32_t& e : error)
            e = 0;
        log.clear();
        // Reserving 1 MiB keeps journal appends from reallocating in most test runs.
        log.reserve(1 << 20);
    }
    void Log(const char* text)
    {
        log += text;
        log += '\n';
    }
    // The board at an index that answers, else null (and the index's error set).
    TBoard* At(int32_t index, bool mustBeOpen = true)
    {
        if (index < 0 || index >= 32)
            return nullptr;
        TBoard* b = &boards[index];
        const bool ok = b->present && (b->open || !mustBeOpen);
        error[index] = ok ? 0 : 1;
        return ok ? b : nullptr;
    }
    // The lowest-index present board with this card number; if two plugged boards share a card,
    // the control entries reach only the first.
    TBoard* OfCard(int32_t card)
    {
        for (TBoard& b : boards)
            if (b.present && b.card == card)
                return &b;
        return nullptr;
    }
};

// A function-local static, so the model is built on first use from any entry.
TSim& Sim()
{
    static TSim sim;
    return sim;
}

// The gate only; the model keeps its own journal.
TControlSim Gate;
// Guards the model. TEntry and every control entry take it.
std::recursive_mutex M;

// One entry: through the gate, then the model to itself.
struct TEntry {
    // call is declared before lock, so the gate is passed before M is taken, and on return M is
    // released before call ends. A call held at the gate therefore holds no lock, and a test can
    // read the model meanwhile.
    explicit TEntry(const char* entry) : call(Gate.Call(entry, nullptr, {})), lock(M) {}
    TControlSim::TCall call;
    std::lock_guard<std::recursive_mutex> lock;
};

// Each byte becomes a space and two hexadecimal digits; {0x01, 0xA0} gives " 01 A0". buf holds
// exactly those three characters and the terminator.
std::string Hex(const uint8_t* bytes, int32_t count)
{
    std::string s;
    char buf[4];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, " %02X", bytes[i]);
        s += buf;
    }
    return s;
}

// Line("PB_ReadBlockInc", {0, 0, 4}) gives "PB_ReadBlockInc 0 0 4".
std::string Line(const char* entry, std::initializer_list<int32_t> args)
{
    std::string s = entry;
    for (int32_t a : args)
        s += ' ' + std::to_string(a);
    return s;
}

} // namespace

extern "C" {

int32_t OpenDevice(int32_t index, const char* driver, int32_t a, int32_t b)
{
    TEntry e("OpenDevice");
    TSim& s = Sim();
    // The journal line is written before the index is checked, so failing calls are journalled
    // too.
    s.Log((Line("OpenDevice", {index}) + ' ' + (driver ? driver : "(null)") + ' ' + std::to_string(a) + ' ' +
           std::to_string(b)).c_str());
    // Opening does not require the board to be open already. A missing board returns 0. Card 3 in
    // the relay build returns 0x103.
    TBoard* board = s.At(index, false);
    if (!board)
        return 0;
    board->open = true;
    return HYGRO_BOARD_WORD + board->card;
}

void CloseDevice(int32_t index)
{
    TEntry e("CloseDevice");
    TSim& s = Sim();
    s.Log(Line("CloseDevice", {index}).c_str());
    if (TBoard* b = s.At(index, false))
        b->open = false;
}

int32_t GetDeviceError(int32_t index)
{
    TEntry e("GetDeviceError");
    TSim& s = Sim();
    s.Log(Line("GetDeviceError", {index}).c_str());
    // Reads the error left by the last At on this index without calling At, so asking does not
    // change the answer. An index outside 0..31 reports 1.
    return index >= 0 && index < 32 ? s.error[index] : 1;
}

void SetDeviceEnabled(int32_t index, int32_t enabled)
{
    TEntry e("SetDeviceEnabled");
    TSim& s = Sim();
    s.Log(Line("SetDeviceEnabled", {index, enabled}).c_str());
    // Enabling and disabling only refresh the index's error through At.
    s.At(index);
}

void SetDeviceDisabled(int32_t index)
{
    TEntry e("SetDeviceDisabled");
    TSim& s = Sim();
    s.Log(Line("SetDeviceDisabled", {index}).c_str());
    s.At(index);
}

#if HYGRO_BOARD_WORD != 0x200
int32_t PB_ReadByte(int32_t index, int32_t outputs)
{
    TEntry e("PB_ReadByte");
    TSim& s = Sim();
    const uint8_t out = uint8_t(outputs);
    s.Log((Line("PB_ReadByte", {index}) + Hex(&out, 1)).c_str());
    TBoard* b = s.At(index);
    // The output byte is only journalled. A closed or missing board answers 0.
    return b ? b->inputs[0] : 0;
}
#endif

#if HYGRO_BOARD_WORD == 0x200
int32_t PB_WriteBlockInc(int32_t index, int32_t reg, const uint8_t* buffer, int32_t count)
{
    TEntry e("PB_WriteBlockInc");
    TSim& s = Sim();
    s.Log((Line("PB_WriteBlockInc", {index, reg}) + Hex(buffer, count)).c_str());
    // Written bytes are only journalled. The count comes back only for an open board.
    return s.At(index) ? count : 0;
}

int32_t PB_ReadBlockInc(int32_t index, int32_t reg, uint8_t* buffer, int32_t count)
{
    TEntry e("PB_ReadBlockInc");
    TSim& s = Sim();
    s.Log(Line("PB_ReadBlockInc", {index, reg, count}).c_str());
    TBoard* b = s.At(index);
    // Bytes past the four inputs read 0. A closed or missing board fills the buffer with zeros and
    // returns 0.
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = b && i < 4 ? b->inputs[i] : 0;
    return b ? count : 0;
}
#endif

#if HYGRO_BOARD_WORD == 0x400
int32_t I2C_ReadBlock(int32_t index, int32_t address, uint8_t* buffer, int32_t count)
{
    TEntry e("I2C_ReadBlock");
    TSim& s = Sim();
    char a[8];
    std::snprintf(a, sizeof a, " %02X", unsigned(address & 0xFF));
    s.Log((Line("I2C_ReadBlock", {index}) + a + ' ' + std::to_string(count)).c_str());
    TBoard* b = s.At(index);
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = b && i < b->i2cCount ? b->i2c[i] : 0;
    return b ? count : 0;
}

int32_t I2C_WriteBlock(int32_t index, int32_t address, const uint8_t* buffer, int32_t count)
{
    TEntry e("I2C_WriteBlock");
    TSim& s = Sim();
    char a[8];
    std::snprintf(a, sizeof a, " %02X", unsigned(address & 0xFF));
    s.Log((Line("I2C_WriteBlock", {index}) + a + Hex(buffer, count)).c_str());
    return s.At(index) ? count : 0;
}
#endif

// ---- control entries ----

void HygroSim_Reset(void)
{
    // The gate is reset before M is taken, as in TEntry.
    Gate.Reset();
    std::lock_guard<std::recursive_mutex> g(M);
    Sim().Reset();
}

// Takes the lowest free index. Resetting the slot first drops any inputs or open state left by an
// earlier board there.
int32_t HygroSim_Plug(int32_t card)
{
    std::lock_guard<std::recursive_mutex> g(M);
    for (int32_t i = 0; i < 32; ++i) {
        TBoard& b = Sim().boards[i];
        if (!b.present) {
            b = TBoard{};
            b.present = true;
            b.card = card;
            return i;
        }
    }
    return -1;
}

void HygroSim_Unplug(int32_t index)
{
    std::lock_guard<std::recursive_mutex> g(M);
    // Clearing the slot also drops its open state; the index's error changes only at the next call
    // on it.
    if (index >= 0 && index < 32)
        Sim().boards[index] = TBoard{};
}

void HygroSim_SetInputs(int32_t card, const uint8_t* bytes, int32_t count)
{
    std::lock_guard<std::recursive_mutex> g(M);
    if (TBoard* b = Sim().OfCard(card))
        for (int32_t i = 0; i < count && i < 4; ++i)
            b->inputs[i] = bytes[i];
}

void HygroSim_SetI2CAnswer(int32_t card, const uint8_t* bytes, int32_t count)
{
    std::lock_guard<std::recursive_mutex> g(M);
    if (TBoard* b = Sim().OfCard(card)) {
        // Answers longer than 16 bytes are cut to their first 16.
        b->i2cCount = count < 16 ? count : 16;
        std::memcpy(b->i2c, bytes, size_t(b->i2cCount));
    }
}

int32_t HygroSim_IsOpen(int32_t card)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Sim().OfCard(card);
    return b && b->open ? 1 : 0;
}

int32_t HygroSim_CallLog(char* buffer, int32_t size)
{
    std::lock_guard<std::recursive_mutex> g(M);
    const std::string& log = Sim().log;
    if (buffer && size > 0) {
        // The full length is returned so that a caller can detect truncation. With size 10 and a
        // 25-byte journal, 9 bytes and a zero are copied and 25 is returned.
        const size_t n = std::min(log.size(), size_t(size - 1));
        std::memcpy(buffer, log.data(), n);
        buffer[n] = 0;
    }
    return int32_t(log.size());
}

void HygroSim_ClearCalls(void)
{
    // Clears both the gate's log and the model's journal.
    Gate.ClearLog();
    std::lock_guard<std::recursive_mutex> g(M);
    Sim().log.clear();
}

// The gate entries do not take M, so a test can use them while a call is held.
void Sim_Hold(const char* entry) { Gate.Hold(entry); }
int32_t Sim_Held(int32_t timeoutMs) { return Gate.Held(timeoutMs) ? 1 : 0; }
void Sim_Release(void) { Gate.Release(); }
int32_t Sim_Holding(void) { return Gate.Holding(); }
int32_t Sim_Overlaps(void) { return Gate.Overlaps(); }

} // extern "C"
