// Simulated K8061 board library: a model of up to eight boards (eight analog
// and eight digital inputs, eight analog and eight digital outputs, one
// pulse-width output) behind the library's entries, with a control interface
// for tests (K8061_sim.h). Deterministic: inputs change only when a test sets
// them.
//
// A driver calls the library from its worker thread while a test sets inputs
// and reads the log: the model is locked. Every entry passes the gate of
// ControlSim.h first (Sim_Hold, Sim_Held, Sim_Release), outside the lock, so
// a test can hold a call and still read the model.
#include "K8061.h"
#include "K8061_sim.h"
#include "../ControlSim.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <type_traits>

namespace {

constexpr int kBoards = 8;

struct TBoard {
    bool present = false;
    bool open = false;
    int32_t analogIn[8] = {};
    int32_t digitalIn = 0;
    int32_t analogOut[8] = {};
    int32_t digitalOut = 0;
    int32_t pwm = 0;
};

const char* const kEntries[] = {"OpenDevice",      "CloseDevices",     "ReadAllAnalog", "ReadAllDigital",
                                "OutputAllAnalog", "OutputAllDigital", "OutputPWM"};
constexpr int kEntryCount = int(std::size(kEntries));

struct TSim {
    TBoard boards[kBoards];
    int32_t calls[kEntryCount] = {};
    std::string log;

    TSim()
    {
        // Room for many steps of calls: logging does not allocate in a step.
        log.reserve(1 << 20);
        Reset();
    }
    void Reset()
    {
        for (TBoard& b : boards)
            b = TBoard{};
        boards[0].present = true;
        std::fill(std::begin(calls), std::end(calls), 0);
        log.clear();
    }
    void Call(int entry, std::initializer_list<int32_t> args = {})
    {
        ++calls[entry];
        log += kEntries[entry];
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

TBoard* Board(int32_t card) { return card >= 0 && card < kBoards ? &Sim().boards[card] : nullptr; }

// The board with this address when it is open, else null.
TBoard* OpenBoard(int32_t card)
{
    TBoard* b = Board(card);
    return b && b->open ? b : nullptr;
}

int32_t Clamp(int32_t v, int32_t hi) { return std::clamp(v, 0, hi); }

} // namespace

// ---- library entries ---------------------------------------------------------

extern "C" {

int32_t OpenDevice(void)
{
    TEntry e("OpenDevice");
    Sim().Call(0);
    for (int32_t c = 0; c < kBoards; ++c) {
        TBoard& b = Sim().boards[c];
        if (b.present && !b.open) {
            b.open = true;
            return c;
        }
    }
    return -1;
}

void CloseDevices(void)
{
    TEntry e("CloseDevices");
    Sim().Call(1);
    for (TBoard& b : Sim().boards)
        b.open = false;
}

void ReadAllAnalog(int32_t cardAddress, int32_t* data)
{
    TEntry e("ReadAllAnalog");
    Sim().Call(2, {cardAddress});
    TBoard* b = OpenBoard(cardAddress);
    if (data)
        for (int i = 0; i < 8; ++i)
            data[i] = b ? b->analogIn[i] : 0;
}

int32_t ReadAllDigital(int32_t cardAddress)
{
    TEntry e("ReadAllDigital");
    Sim().Call(3, {cardAddress});
    TBoard* b = OpenBoard(cardAddress);
    return b ? b->digitalIn & 0xFF : 0;
}

void OutputAllAnalog(int32_t cardAddress, int32_t* data)
{
    TEntry e("OutputAllAnalog");
    TSim& s = Sim();
    int32_t v[8] = {};
    if (data)
        std::copy(data, data + 8, v);
    s.Call(4, {cardAddress, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
    if (TBoard* b = OpenBoard(cardAddress))
        for (int i = 0; i < 8; ++i)
            b->analogOut[i] = Clamp(v[i], 255);
}

void OutputAllDigital(int32_t cardAddress, int32_t data)
{
    TEntry e("OutputAllDigital");
    Sim().Call(5, {cardAddress, data});
    if (TBoard* b = OpenBoard(cardAddress))
        b->digitalOut = data & 0xFF;
}

// The incomplete build leaves this entry out, so that drivers can be tested
// against a library that lacks one of its names.
#ifndef K8061_WITHOUT_OUTPUTPWM
void OutputPWM(int32_t cardAddress, int32_t data)
{
    TEntry e("OutputPWM");
    Sim().Call(6, {cardAddress, data});
    if (TBoard* b = OpenBoard(cardAddress))
        b->pwm = Clamp(data, 1023);
}
#endif

// ---- control entries -------------------------------------------------------------

void SimK8061_Reset(void)
{
    Gate.Reset();
    std::lock_guard<std::recursive_mutex> g(M);
    Sim().Reset();
}

void SimK8061_SetPresent(int32_t card, int32_t present)
{
    std::lock_guard<std::recursive_mutex> g(M);
    if (TBoard* b = Board(card)) {
        b->present = present != 0;
        if (!b->present)
            b->open = false;
    }
}

void SimK8061_SetAnalogInput(int32_t card, int32_t channel, int32_t value)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Board(card);
    if (b && channel >= 1 && channel <= 8)
        b->analogIn[channel - 1] = Clamp(value, 1023);
}

void SimK8061_SetDigitalInputs(int32_t card, int32_t bits)
{
    std::lock_guard<std::recursive_mutex> g(M);
    if (TBoard* b = Board(card))
        b->digitalIn = bits & 0xFF;
}

int32_t SimK8061_GetAnalogOutput(int32_t card, int32_t channel)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Board(card);
    return b && channel >= 1 && channel <= 8 ? b->analogOut[channel - 1] : -1;
}

int32_t SimK8061_GetDigitalOutputs(int32_t card)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Board(card);
    return b ? b->digitalOut : -1;
}

int32_t SimK8061_GetPWM(int32_t card)
{
    std::lock_guard<std::recursive_mutex> g(M);
    TBoard* b = Board(card);
    return b ? b->pwm : -1;
}

int32_t SimK8061_IsOpen(int32_t card)
{
    std::lock_guard<std::recursive_mutex> g(M);
    return OpenBoard(card) ? 1 : 0;
}

int32_t SimK8061_CallCount(const char* entry)
{
    std::lock_guard<std::recursive_mutex> g(M);
    int32_t total = 0;
    for (int i = 0; i < kEntryCount; ++i) {
        if (entry && std::strcmp(entry, kEntries[i]) == 0)
            return Sim().calls[i];
        total += Sim().calls[i];
    }
    return entry ? 0 : total;
}

int32_t SimK8061_CallLog(char* buffer, int32_t size)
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

void SimK8061_ClearCalls(void)
{
    Gate.ClearLog();
    std::lock_guard<std::recursive_mutex> g(M);
    std::fill(std::begin(Sim().calls), std::end(Sim().calls), 0);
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
#define K8061_SAME_TYPE(name) static_assert(std::is_same_v<decltype(&::name), vk::k8061::name##_t>, #name)
K8061_SAME_TYPE(OpenDevice);
K8061_SAME_TYPE(CloseDevices);
K8061_SAME_TYPE(ReadAllAnalog);
K8061_SAME_TYPE(ReadAllDigital);
K8061_SAME_TYPE(OutputAllAnalog);
K8061_SAME_TYPE(OutputAllDigital);
#ifndef K8061_WITHOUT_OUTPUTPWM
K8061_SAME_TYPE(OutputPWM);
#endif
