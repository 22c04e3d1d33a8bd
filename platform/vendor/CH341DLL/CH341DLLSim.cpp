// Simulated CH341 bridge library: up to four chips, each with its status and
// input words, its output lines, a parallel port that reads scripted bytes,
// an I2C memory, an EEPROM and two devices the maker's boards carry: the
// 12-bit converter at I2C address 0x10, which answers each command with the
// conversion the previous command started, and the two-channel SPI DAC on
// lines D0 (select), D2 (clock) and D4 (data). A shift register on D5 (data),
// D3 (clock) and D0 (latch) of the output lines stands for the relay board.
// Every call is journaled: the entry's name, its arguments in decimal and
// byte data in hex.
//
// The drivers call from their device worker while a test looks on from its
// own thread: every entry runs under one lock. A test may close a gate that
// holds every call at its start until the test opens it again (CH341Sim.h);
// a call held longer than the gate's bound goes on and is counted, and two
// calls for one chip at once on two threads are counted too.
#include "CH341DLL.h"

#include "../SimBoards.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>

namespace {

const char* const kRegs[] = {"open",  "fail",   "status", "input",     "output", "enable", "direction",
                             "d50",   "d50dir", "stream", "mem",       "i2c",    "eeprom", "adc",
                             "spi",   "dac",    "dacwords", "relays",  "shiftbits", "shifts"};
enum {
    Open, Fail, Status, Input, Output, Enable, Direction, D50, D50Dir, Stream, Mem, I2c, Eeprom, Adc,
    Spi, Dac, DacWords, Relays, ShiftBits, Shifts, RegCount
};
constexpr int kChips = 4;
constexpr int kSlots = 1024;
TSimBoards<kChips, RegCount, kSlots> S(kRegs);

std::mutex gLock;
// The gate: closed holds every call until it opens or the bound passes.
std::mutex gGateMutex;
std::condition_variable gGateOpened;
bool gGateClosed = false;
int32_t gHeld = 0, gHeldTooLong = 0;
constexpr auto kGateBound = std::chrono::seconds(5);
// Calls running per chip, and how often a second one came in meanwhile.
std::atomic<int32_t> gRunning[kChips];
std::atomic<int32_t> gOverlaps{0};
// The threads that called each chip (under gLock).
constexpr int kThreadsKept = 8;
std::thread::id gCallers[kChips][kThreadsKept];
int gCallerCount[kChips] = {};

void NoteCaller(int chip)
{
    const std::thread::id me = std::this_thread::get_id();
    for (int k = 0; k < gCallerCount[chip]; ++k)
        if (gCallers[chip][k] == me)
            return;
    if (gCallerCount[chip] < kThreadsKept)
        gCallers[chip][gCallerCount[chip]++] = me;
}

// One entry's call: through the gate, counted as running on its chip, under the lock.
class TCall {
public:
    explicit TCall(uint32_t index) : chip_(index < uint32_t(kChips) ? int(index) : -1)
    {
        if (chip_ >= 0 && gRunning[chip_].fetch_add(1) > 0)
            ++gOverlaps;
        std::unique_lock g(gGateMutex);
        if (gGateClosed) {
            ++gHeld;
            if (!gGateOpened.wait_for(g, kGateBound, [] { return !gGateClosed; }))
                ++gHeldTooLong;
            --gHeld;
        }
        g.unlock();
        lock_ = std::unique_lock(gLock);
        if (chip_ >= 0)
            NoteCaller(chip_);
    }
    ~TCall()
    {
        lock_.unlock();
        if (chip_ >= 0)
            --gRunning[chip_];
    }
    TCall(const TCall&) = delete;
    TCall& operator=(const TCall&) = delete;

private:
    int chip_;
    std::unique_lock<std::mutex> lock_;
};

// What the chips' devices keep between calls.
struct TChipState {
    uint32_t lines = 0;     // D5..D0 as the last SPI stream or Set_D5_D0 left them
    uint32_t dacShift = 0;  // bits clocked into the DAC since its select went low
    int dacBits = 0;
    uint32_t adcPending = 0; // the conversion the last command started
    uint32_t shift = 0;      // the relay board's shift register
};
TChipState chip[kChips];

void PowerOn()
{
    S.Reset(true);
    for (TChipState& c : chip)
        c = TChipState{};
}

bool Works(uint32_t index)
{
    return S.Present(int32_t(index)) && S.Get(int32_t(index), Fail, 0) == 0;
}

void LogBytes(const void* data, uint32_t n)
{
    static const char kHex[] = "0123456789ABCDEF";
    const auto* b = static_cast<const uint8_t*>(data);
    if (n == 0 || !b)
        return;
    S.log.back() = ' ';
    for (uint32_t i = 0; i < n; ++i) {
        S.log += kHex[b[i] >> 4];
        S.log += kHex[b[i] & 15];
    }
    S.log += '\n';
}

uint32_t Limit(uint32_t n) { return n > kSlots ? kSlots : n; }

int32_t Write(const char* entry, uint32_t index, void* buffer, uint32_t* length)
{
    TCall call(index);
    const uint32_t n = length ? *length : 0;
    S.Log(entry, {index, n});
    LogBytes(buffer, Limit(n));
    return Works(index) && length ? 1 : 0;
}

int32_t Read(const char* entry, uint32_t index, void* buffer, uint32_t* length)
{
    TCall call(index);
    const uint32_t n = length ? *length : 0;
    S.Log(entry, {index, n});
    if (!Works(index) || !length || !buffer) {
        if (length)
            *length = 0;
        return 0;
    }
    auto* b = static_cast<uint8_t*>(buffer);
    *length = Limit(n);
    for (uint32_t i = 0; i < *length; ++i)
        b[i] = uint8_t(S.Get(int32_t(index), Mem, int32_t(i)));
    return 1;
}

void Append(int32_t index, int r, int counter, uint32_t v)
{
    const uint32_t n = S.Get(index, counter, 0);
    S.Put(index, r, int32_t(n), v);
    S.Put(index, counter, 0, n + 1);
}

// The DAC sees one state of its lines.
void DacLines(int32_t index, uint32_t lines)
{
    TChipState& c = chip[index];
    const bool select = lines & 0x01, clock = lines & 0x04, wasSelect = c.lines & 0x01, wasClock = c.lines & 0x04;
    if (!select && clock && !wasClock) {
        c.dacShift = (c.dacShift << 1 | (lines >> 4 & 1)) & 0xFFFFFF;
        ++c.dacBits;
    }
    if (select && !wasSelect && c.dacBits > 0) {
        Append(index, Dac, DacWords, c.dacShift);
        c.dacShift = 0;
        c.dacBits = 0;
    }
    if (!select && wasSelect) {
        c.dacShift = 0;
        c.dacBits = 0;
    }
    c.lines = lines & 0x3F;
}

} // namespace

extern "C" {

intptr_t CH341OpenDevice(uint32_t index)
{
    TCall call(index);
    S.Log("CH341OpenDevice", {index});
    if (!Works(index))
        return -1;
    S.Put(int32_t(index), Open, 0, 1);
    return intptr_t(index);
}

void CH341CloseDevice(uint32_t index)
{
    TCall call(index);
    S.Log("CH341CloseDevice", {index});
    S.Put(int32_t(index), Open, 0, 0);
}

int32_t CH341MemWriteAddr0(uint32_t i, void* b, uint32_t* n) { return Write("CH341MemWriteAddr0", i, b, n); }
int32_t CH341MemWriteAddr1(uint32_t i, void* b, uint32_t* n) { return Write("CH341MemWriteAddr1", i, b, n); }
int32_t CH341EppWriteData(uint32_t i, void* b, uint32_t* n) { return Write("CH341EppWriteData", i, b, n); }
int32_t CH341EppWriteAddr(uint32_t i, void* b, uint32_t* n) { return Write("CH341EppWriteAddr", i, b, n); }
int32_t CH341MemReadAddr0(uint32_t i, void* b, uint32_t* n) { return Read("CH341MemReadAddr0", i, b, n); }
int32_t CH341MemReadAddr1(uint32_t i, void* b, uint32_t* n) { return Read("CH341MemReadAddr1", i, b, n); }
int32_t CH341EppReadData(uint32_t i, void* b, uint32_t* n) { return Read("CH341EppReadData", i, b, n); }
int32_t CH341EppReadAddr(uint32_t i, void* b, uint32_t* n) { return Read("CH341EppReadAddr", i, b, n); }

int32_t CH341EppSetAddr(uint32_t index, uint8_t address)
{
    TCall call(index);
    S.Log("CH341EppSetAddr", {index, address});
    return Works(index) ? 1 : 0;
}

int32_t CH341GetStatus(uint32_t index, uint32_t* status)
{
    TCall call(index);
    S.Log("CH341GetStatus", {index});
    if (!Works(index) || !status)
        return 0;
    *status = S.Get(int32_t(index), Status, 0);
    return 1;
}

int32_t CH341GetInput(uint32_t index, uint32_t* status)
{
    TCall call(index);
    S.Log("CH341GetInput", {index});
    if (!Works(index) || !status)
        return 0;
    *status = S.Get(int32_t(index), Input, 0);
    return 1;
}

int32_t CH341SetOutput(uint32_t index, uint32_t enable, uint32_t direction, uint32_t data)
{
    TCall call(index);
    S.Log("CH341SetOutput", {index, enable, direction, data});
    if (!Works(index))
        return 0;
    const int32_t i = int32_t(index);
    const uint32_t was = S.Get(i, Output, 0);
    S.Put(i, Output, 0, data);
    S.Put(i, Enable, 0, enable);
    S.Put(i, Direction, 0, direction);
    // The relay board: D3 rising shifts D5 in, D0 rising latches.
    TChipState& c = chip[i];
    if ((data & 0x08) && !(was & 0x08)) {
        const uint32_t bit = data >> 5 & 1;
        c.shift = (c.shift << 1 | bit) & 0xFF;
        Append(i, ShiftBits, Shifts, bit);
    }
    if ((data & 0x01) && !(was & 0x01))
        S.Put(i, Relays, 0, c.shift);
    return 1;
}

int32_t CH341Set_D5_D0(uint32_t index, uint32_t direction, uint32_t data)
{
    TCall call(index);
    S.Log("CH341Set_D5_D0", {index, direction, data});
    if (!Works(index))
        return 0;
    S.Put(int32_t(index), D50, 0, data);
    S.Put(int32_t(index), D50Dir, 0, direction);
    DacLines(int32_t(index), data);
    return 1;
}

int32_t CH341StreamI2C(uint32_t index, uint32_t writeLength, void* writeBuffer, uint32_t readLength,
                       void* readBuffer)
{
    TCall call(index);
    S.Log("CH341StreamI2C", {index, writeLength, readLength});
    LogBytes(writeBuffer, Limit(writeLength));
    if (!Works(index))
        return 0;
    const int32_t i = int32_t(index);
    const auto* w = static_cast<const uint8_t*>(writeBuffer);
    auto* r = static_cast<uint8_t*>(readBuffer);
    if (w && writeLength >= 2 && w[0] == 0x10) {
        // The converter: the answer is the conversion the previous command started.
        const uint32_t answer = chip[i].adcPending << 4;
        chip[i].adcPending = S.Get(i, Adc, w[1]) & 0xFFF;
        if (r && readLength >= 1)
            r[0] = uint8_t(answer >> 8);
        if (r && readLength >= 2)
            r[1] = uint8_t(answer);
        return 1;
    }
    // The I2C memory: a write sets the address (and the bytes after it), a
    // read goes on from there.
    uint32_t address = w && writeLength >= 2 ? w[1] : 0;
    for (uint32_t k = 2; w && k < writeLength; ++k)
        S.Put(i, I2c, int32_t((address + k - 2) & 0xFF), w[k]);
    for (uint32_t k = 0; r && k < Limit(readLength); ++k)
        r[k] = uint8_t(S.Get(i, I2c, int32_t((address + k) & 0xFF)));
    return 1;
}

int32_t CH341ReadI2C(uint32_t index, uint8_t device, uint8_t address, uint8_t* byte)
{
    TCall call(index);
    S.Log("CH341ReadI2C", {index, device, address});
    if (!Works(index) || !byte)
        return 0;
    *byte = uint8_t(S.Get(int32_t(index), I2c, address));
    return 1;
}

int32_t CH341WriteI2C(uint32_t index, uint8_t device, uint8_t address, uint8_t byte)
{
    TCall call(index);
    S.Log("CH341WriteI2C", {index, device, address, byte});
    if (!Works(index))
        return 0;
    S.Put(int32_t(index), I2c, address, byte);
    return 1;
}

int32_t CH341ReadEEPROM(uint32_t index, int32_t type, uint32_t address, uint32_t length, uint8_t* buffer)
{
    TCall call(index);
    S.Log("CH341ReadEEPROM", {index, type, address, length});
    if (!Works(index) || !buffer)
        return 0;
    for (uint32_t k = 0; k < Limit(length); ++k)
        buffer[k] = uint8_t(S.Get(int32_t(index), Eeprom, int32_t((address + k) % kSlots)));
    return 1;
}

int32_t CH341WriteEEPROM(uint32_t index, int32_t type, uint32_t address, uint32_t length, uint8_t* buffer)
{
    TCall call(index);
    S.Log("CH341WriteEEPROM", {index, type, address, length});
    LogBytes(buffer, Limit(length));
    if (!Works(index) || !buffer)
        return 0;
    for (uint32_t k = 0; k < Limit(length); ++k)
        S.Put(int32_t(index), Eeprom, int32_t((address + k) % kSlots), buffer[k]);
    return 1;
}

int32_t CH341SetStream(uint32_t index, uint32_t mode)
{
    TCall call(index);
    S.Log("CH341SetStream", {index, mode});
    if (!Works(index))
        return 0;
    S.Put(int32_t(index), Stream, 0, mode);
    return 1;
}

int32_t CH341BitStreamSPI(uint32_t index, uint32_t length, void* buffer)
{
    TCall call(index);
    S.Log("CH341BitStreamSPI", {index, length});
    LogBytes(buffer, Limit(length));
    if (!Works(index) || !buffer)
        return 0;
    // The DAC answers nothing: the lines read back as they were driven.
    const auto* b = static_cast<const uint8_t*>(buffer);
    for (uint32_t k = 0; k < length; ++k)
        DacLines(int32_t(index), b[k]);
    return 1;
}

namespace {
int32_t StreamSPI(const char* entry, uint32_t index, uint32_t chipSelect, uint32_t length, void* buffer)
{
    TCall call(index);
    S.Log(entry, {index, chipSelect, length});
    LogBytes(buffer, Limit(length));
    if (!Works(index) || !buffer)
        return 0;
    auto* b = static_cast<uint8_t*>(buffer);
    for (uint32_t k = 0; k < Limit(length); ++k)
        b[k] = uint8_t(S.Get(int32_t(index), Spi, int32_t(k)));
    return 1;
}
} // namespace

int32_t CH341StreamSPI4(uint32_t i, uint32_t cs, uint32_t n, void* b) { return StreamSPI("CH341StreamSPI4", i, cs, n, b); }
int32_t CH341StreamSPI3(uint32_t i, uint32_t cs, uint32_t n, void* b) { return StreamSPI("CH341StreamSPI3", i, cs, n, b); }

} // extern "C"

extern "C" {

void Sim_Reset(void)
{
    {
        std::lock_guard g(gGateMutex);
        gGateClosed = false;
        gHeldTooLong = 0;
    }
    gGateOpened.notify_all();
    gOverlaps = 0;
    std::lock_guard g(gLock);
    PowerOn();
    for (int& n : gCallerCount)
        n = 0;
}
void Sim_SetPresent(int32_t board, int32_t present)
{
    std::lock_guard g(gLock);
    if (board >= 0 && board < kChips)
        S.present[board] = present != 0;
}
void Sim_Set(int32_t board, const char* name, int32_t slot, uint32_t value)
{
    std::lock_guard g(gLock);
    S.Put(board, S.Find(name), slot, value);
}
uint32_t Sim_Get(int32_t board, const char* name, int32_t slot)
{
    std::lock_guard g(gLock);
    return S.Get(board, S.Find(name), slot);
}
int32_t Sim_CallLog(char* buffer, int32_t size)
{
    std::lock_guard g(gLock);
    return S.CopyLog(buffer, size);
}
void Sim_ClearCalls(void)
{
    std::lock_guard g(gLock);
    S.log.clear();
}

// The gate (1 closes, 0 opens), the calls held at it now, those let through
// by its bound, and the calls that came for a chip while another ran.
void Sim_SetGate(int32_t closed)
{
    {
        std::lock_guard g(gGateMutex);
        gGateClosed = closed != 0;
        if (closed)
            gHeldTooLong = 0;
    }
    gGateOpened.notify_all();
}
int32_t Sim_GateHeld(void)
{
    std::lock_guard g(gGateMutex);
    return gHeld;
}
int32_t Sim_GateHeldTooLong(void)
{
    std::lock_guard g(gGateMutex);
    return gHeldTooLong;
}
int32_t Sim_Overlaps(void) { return gOverlaps.exchange(0); }
// How many threads called chip since the last look.
int32_t Sim_Callers(int32_t chip)
{
    std::lock_guard g(gLock);
    if (chip < 0 || chip >= kChips)
        return 0;
    const int n = gCallerCount[chip];
    gCallerCount[chip] = 0;
    return n;
}

} // extern "C"

#define CH341_SAME_TYPE(name, type) static_assert(std::is_same_v<decltype(&::name), vk::ch341::type>, #name)
CH341_SAME_TYPE(CH341OpenDevice, OpenDevice_t);
CH341_SAME_TYPE(CH341CloseDevice, CloseDevice_t);
CH341_SAME_TYPE(CH341MemWriteAddr0, Transfer_t);
CH341_SAME_TYPE(CH341MemReadAddr1, Transfer_t);
CH341_SAME_TYPE(CH341EppSetAddr, EppSetAddr_t);
CH341_SAME_TYPE(CH341GetStatus, GetWord_t);
CH341_SAME_TYPE(CH341GetInput, GetWord_t);
CH341_SAME_TYPE(CH341SetOutput, SetOutput_t);
CH341_SAME_TYPE(CH341Set_D5_D0, Set_D5_D0_t);
CH341_SAME_TYPE(CH341StreamI2C, StreamI2C_t);
CH341_SAME_TYPE(CH341ReadI2C, ReadI2C_t);
CH341_SAME_TYPE(CH341WriteI2C, WriteI2C_t);
CH341_SAME_TYPE(CH341ReadEEPROM, ReadEEPROM_t);
CH341_SAME_TYPE(CH341WriteEEPROM, WriteEEPROM_t);
CH341_SAME_TYPE(CH341SetStream, SetStream_t);
CH341_SAME_TYPE(CH341BitStreamSPI, BitStreamSPI_t);
CH341_SAME_TYPE(CH341StreamSPI4, StreamSPI_t);
CH341_SAME_TYPE(CH341StreamSPI3, StreamSPI_t);
