// Simulated K8055 board library: a model of up to four boards (five digital
// and two analog inputs, eight digital and two analog outputs, two 16-bit
// edge counters) behind the library's entries, with a control interface for
// tests (K8055D_sim.h). Everything is deterministic: inputs change only when
// a test sets them.
//
// A driver calls the library from its worker thread while a test sets inputs
// and reads the log: the model is locked. Every entry passes the gate of
// ControlSim.h first (Sim_Hold, Sim_Held, Sim_Release), outside the lock, so
// a test can hold a call and still read the model.
#include "K8055D.h"
#include "K8055D_sim.h"
#include "../ControlSim.h"

#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

struct TBoard {
    bool present = false;
    int32_t analogIn[2] = {0, 0};
    int32_t digitalIn = 0;
    int32_t analogOut[2] = {0, 0};
    int32_t digitalOut = 0;
    uint16_t counter[2] = {0, 0};
    int32_t debounce[2] = {2, 2};
};

struct TCallCounts {
    int32_t open = 0, close = 0, readAnalog = 0, readDigital = 0, outAnalog = 0, writeDigital = 0,
            readCounter = 0, resetCounter = 0, debounce = 0;
};

struct TSim {
    TBoard boards[4];
    int32_t open = -1;
    TCallCounts calls;
    std::string log;

    TSim()
    {
        // Room for many steps of calls: logging must not allocate inside a
        // step that a test checks for allocations.
        log.reserve(1 << 20);
        Reset();
    }
    void Reset()
    {
        for (TBoard& b : boards)
            b = TBoard{};
        boards[0].present = true;
        open = -1;
        calls = TCallCounts{};
        log.clear();
    }
    // The open board, or null when none is open.
    TBoard* Current() { return open >= 0 ? &boards[open] : nullptr; }
    void Log(const char* entry, std::initializer_list<int32_t> args = {})
    {
        log += entry;
        for (int32_t a : args) {
            log += ' ';
            log += std::to_string(a);
        }
        log += '\n';
    }
};

TSim& Sim()
{
    static TSim sim;
    return sim;
}

// The gate only; the model keeps its own journal.
TControlSim Gate;
std::recursive_mutex M;

// One entry: through the gate, then the model to itself.
struct TEntry {
    explicit TEntry(const char* entry) : call(Gate.Call(entry, nullptr, {})), lock(M) {}
    TControlSim::TCall call;
    std::lock_guard<std::recursive_mutex> lock;
};

TBoard* Board(int32_t card) { return card >= 0 && card < 4 ? &Sim().boards[card] : nullptr; }

int32_t Byte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

bool CounterIndex(int32_t nr, int& i)
{
    i = nr - 1;
    return nr == 1 || nr == 2;
}

} // namespace

// ---- library entries ---------------------------------------------------------

extern "C" {

int32_t OpenDevice(int32_t cardAddress)
{
    TEntry e("OpenDevice");
    TSim& s = Sim();
    ++s.calls.open;
    s.Log("OpenDevice", {cardAddress});
    TBoard* b = Board(cardAddress);
    if (!b || !b->present) {
        s.open = -1;
        return -1;
    }
    s.open = cardAddress;
    return cardAddress;
}

void CloseDevice(void)
{
    TEntry e("CloseDevice");
    TSim& s = Sim();
    ++s.calls.close;
    s.Log("CloseDevice");
    s.open = -1;
}

void ReadAllAnalog(int32_t* data1, int32_t* data2)
{
    TEntry e("ReadAllAnalog");
    TSim& s = Sim();
    ++s.calls.readAnalog;
    s.Log("ReadAllAnalog");
    TBoard* b = s.Current();
    if (data1)
        *data1 = b ? b->analogIn[0] : 0;
    if (data2)
        *data2 = b ? b->analogIn[1] : 0;
}

int32_t ReadAllDigital(void)
{
    TEntry e("ReadAllDigital");
    TSim& s = Sim();
    ++s.calls.readDigital;
    s.Log("ReadAllDigital");
    TBoard* b = s.Current();
    return b ? b->digitalIn & 0x1F : 0;
}

void OutputAllAnalog(int32_t data1, int32_t data2)
{
    TEntry e("OutputAllAnalog");
    TSim& s = Sim();
    ++s.calls.outAnalog;
    s.Log("OutputAllAnalog", {data1, data2});
    if (TBoard* b = s.Current()) {
        b->analogOut[0] = Byte(data1);
        b->analogOut[1] = Byte(data2);
    }
}

void WriteAllDigital(int32_t data)
{
    TEntry e("WriteAllDigital");
    TSim& s = Sim();
    ++s.calls.writeDigital;
    s.Log("WriteAllDigital", {data});
    if (TBoard* b = s.Current())
        b->digitalOut = data & 0xFF;
}

// The incomplete build leaves this entry out, so that drivers can be tested
// against a library that lacks one of its names.
#ifndef K8055D_WITHOUT_READCOUNTER
int32_t ReadCounter(int32_t counterNr)
{
    TEntry e("ReadCounter");
    TSim& s = Sim();
    ++s.calls.readCounter;
    s.Log("ReadCounter", {counterNr});
    TBoard* b = s.Current();
    int i;
    return b && CounterIndex(counterNr, i) ? b->counter[i] : 0;
}
#endif

void ResetCounter(int32_t counterNr)
{
    TEntry e("ResetCounter");
    TSim& s = Sim();
    ++s.calls.resetCounter;
    s.Log("ResetCounter", {counterNr});
    TBoard* b = s.Current();
    int i;
    if (b && CounterIndex(counterNr, i))
        b->counter[i] = 0;
}

void SetCounterDebounceTime(int32_t counterNr, int32_t debounceTime)
{
    TEntry e("SetCounterDebounceTime");
    TSim& s = Sim();
    ++s.calls.debounce;
    s.Log("SetCounterDebounceTime", {counterNr, debounceTime});
    TBoard* b = s.Current();
    int i;
    if (b && CounterIndex(counterNr, i))
        b->debounce[i] = debounceTime;
}

// ---- control entries -------------------------------------------------------------

void SimK8055_Reset(void)
{
    Gate.Reset();
    std::lock_guard<std::recursive_mutex> g(M);
    Sim().Reset();
}

void SimK8055_SetPresent(int32_t card, int32_t present)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Board(card);
    if (!b)
        return;
    b->present = present != 0;
    if (!b->present && Sim().open == card)
        Sim().open = -1;
}

void SimK8055_SetAnalogInputs(int32_t card, int32_t a1, int32_t a2)
{
    std::lock_guard<std::recursive_mutex> g(M);
    if (TBoard* b = Board(card)) {
        b->analogIn[0] = Byte(a1);
        b->analogIn[1] = Byte(a2);
    }
}

void SimK8055_SetDigitalInputs(int32_t card, int32_t bits)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Board(card);
    if (!b)
        return;
    int32_t rising = bits & ~b->digitalIn;
    for (int i = 0; i < 2; ++i)
        if (rising & (1 << i))
            ++b->counter[i];
    b->digitalIn = bits & 0x1F;
}

void SimK8055_AddCounts(int32_t card, int32_t counterNr, int32_t n)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Board(card);
    int i;
    if (b && CounterIndex(counterNr, i))
        b->counter[i] = uint16_t(b->counter[i] + n);
}

int32_t SimK8055_GetAnalogOutput(int32_t card, int32_t channel)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Board(card);
    return b && (channel == 1 || channel == 2) ? b->analogOut[channel - 1] : -1;
}

int32_t SimK8055_GetDigitalOutputs(int32_t card)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Board(card);
    return b ? b->digitalOut : -1;
}

int32_t SimK8055_GetDebounceTime(int32_t card, int32_t counterNr)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Board(card);
    int i;
    return b && CounterIndex(counterNr, i) ? b->debounce[i] : -1;
}

int32_t SimK8055_OpenCard(void) { return Sim().open; }

int32_t SimK8055_CallCount(const char* entry)
{
    std::lock_guard<std::recursive_mutex> g(M);
    const TCallCounts& c = Sim().calls;
    struct {
        const char* name;
        int32_t count;
    } const table[] = {
        {"OpenDevice", c.open},
        {"CloseDevice", c.close},
        {"ReadAllAnalog", c.readAnalog},
        {"ReadAllDigital", c.readDigital},
        {"OutputAllAnalog", c.outAnalog},
        {"WriteAllDigital", c.writeDigital},
        {"ReadCounter", c.readCounter},
        {"ResetCounter", c.resetCounter},
        {"SetCounterDebounceTime", c.debounce},
    };
    int32_t total = 0;
    for (const auto& t : table) {
        if (entry && std::strcmp(entry, t.name) == 0)
            return t.count;
        total += t.count;
    }
    return entry ? 0 : total;
}

int32_t SimK8055_CallLog(char* buffer, int32_t size)
{
    std::lock_guard<std::recursive_mutex> g(M);
    const std::string& log = Sim().log;
    if (buffer && size > 0) {
        size_t n = std::min(log.size(), size_t(size - 1));
        std::memcpy(buffer, log.data(), n);
        buffer[n] = 0;
    }
    return int32_t(log.size());
}

void SimK8055_ClearCalls(void)
{
    Gate.ClearLog();
    std::lock_guard<std::recursive_mutex> g(M);
    Sim().calls = TCallCounts{};
    Sim().log.clear();
}

void Sim_Hold(const char* entry) { Gate.Hold(entry); }
int32_t Sim_Held(int32_t timeoutMs) { return Gate.Held(timeoutMs) ? 1 : 0; }
void Sim_Release(void) { Gate.Release(); }
int32_t Sim_Holding(void) { return Gate.Holding(); }
int32_t Sim_Overlaps(void) { return Gate.Overlaps(); }

} // extern "C"

// The entries are exported under the names the driver binds, with the types
// it binds them to.
#define K8055_SAME_TYPE(name) static_assert(std::is_same_v<decltype(&::name), vk::k8055d::name##_t>, #name)
K8055_SAME_TYPE(OpenDevice);
K8055_SAME_TYPE(CloseDevice);
K8055_SAME_TYPE(ReadAllAnalog);
K8055_SAME_TYPE(ReadAllDigital);
K8055_SAME_TYPE(OutputAllAnalog);
K8055_SAME_TYPE(WriteAllDigital);
#ifndef K8055D_WITHOUT_READCOUNTER
K8055_SAME_TYPE(ReadCounter);
#endif
K8055_SAME_TYPE(ResetCounter);
K8055_SAME_TYPE(SetCounterDebounceTime);
