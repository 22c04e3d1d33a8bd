#pragma once
// What the simulated device-control libraries share (LIBADX, MEMPIO,
// MEMADFO, MEMADDA, PC20): numbered controls, a journal of every call (one
// line a call: the entry's name, the control's number and the arguments, a
// value in its shortest form), a few switches and named values the tests
// set and read through the control entries below.
//
// Switches: "create" (0: creating a control fails), "open" (0: Open says
// no), "fail" (1: every access of a control reports an error). Values are
// named by the library's header, a slot each (a channel, a port, a line).
//
// A library whose calls a driver makes from a worker thread journals them
// through Call(): its calls can then be held at a gate the test opens
// (Sim_Hold, Sim_Held, Sim_Release), and calls that overlap are counted.
// The journal, switches and values are locked, so a test may read them while
// a worker calls.
//
// Everything has internal linkage: each simulated library keeps its own copy.
#include <chrono>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

extern "C" {
// Power-on state: switches on, "fail" off, every value 0, no control, the
// journal empty.
void Sim_Reset(void);
void Sim_SetSwitch(const char* name, int32_t on);
void Sim_SetValue(const char* name, int32_t slot, double value);
double Sim_GetValue(const char* name, int32_t slot);
// Controls created and not freed.
int32_t Sim_LiveControls(void);
// The journal; copies at most size - 1 bytes and a terminating zero,
// returns the full length.
int32_t Sim_CallLog(char* buffer, int32_t size);
void Sim_ClearCalls(void);
// The calls of the entry named (through Call) wait at a gate until
// Sim_Release (or 20 s have passed); "*" holds every entry's calls, null or
// "" holds nothing.
void Sim_Hold(const char* entry);
// Calls waiting at the gate now.
int32_t Sim_Holding(void);
// 1 once a call waits at the gate, 0 when none did within timeoutMs.
int32_t Sim_Held(int32_t timeoutMs);
// Opens the gate and holds nothing more.
void Sim_Release(void);
// Calls (through Call) that began while another was still inside.
int32_t Sim_Overlaps(void);
}

namespace {

struct TSimControl {
    int32_t Number;
};

struct TControlSim {
    std::string log;
    std::map<std::string, int32_t> switches;
    std::map<std::pair<std::string, int32_t>, double> values;
    int32_t created = 0;
    int32_t live = 0;
    mutable std::mutex m;
    std::condition_variable gate;
    std::string hold;
    int32_t held = 0;
    int32_t holding = 0;
    int32_t inside = 0;
    int32_t overlaps = 0;

    TControlSim() { Reset(); }
    void Reset()
    {
        Release();
        std::lock_guard<std::mutex> g(m);
        log.clear();
        log.reserve(1 << 20);
        switches = {{"create", 1}, {"open", 1}, {"fail", 0}};
        values.clear();
        created = 0;
        live = 0;
        overlaps = 0;
    }
    bool On(const char* name) const
    {
        std::lock_guard<std::mutex> g(m);
        const auto it = switches.find(name);
        return it != switches.end() && it->second != 0;
    }
    double Get(const char* name, int32_t slot) const
    {
        std::lock_guard<std::mutex> g(m);
        const auto it = values.find({name, slot});
        return it != values.end() ? it->second : 0.0;
    }
    bool Has(const char* name, int32_t slot) const
    {
        std::lock_guard<std::mutex> g(m);
        return values.count({name, slot}) != 0;
    }
    void Put(const char* name, int32_t slot, double v)
    {
        std::lock_guard<std::mutex> g(m);
        values[{name, slot}] = v;
    }
    void SetSwitch(const char* name, int32_t on)
    {
        std::lock_guard<std::mutex> g(m);
        switches[name] = on;
    }
    void ClearLog()
    {
        std::lock_guard<std::mutex> g(m);
        log.clear();
    }
    // One call inside the library, from its journal line until the end of
    // the entry; it waits at the gate while its entry is held.
    class TCall {
    public:
        TCall(TControlSim& s, const char* entry, void* c, std::initializer_list<std::string> args) : s_(s)
        {
            s.Log(entry, c, args);
            std::unique_lock<std::mutex> g(s.m);
            if (++s.inside > 1)
                ++s.overlaps;
            if (s.Holds(entry)) {
                ++s.held;
                ++s.holding;
                s.gate.notify_all();
                // Bounded, so that a driver that makes the call on the
                // test's own thread fails the test instead of hanging it:
                // the gate then opens for good.
                if (!s.gate.wait_for(g, std::chrono::seconds(20), [&] { return !s.Holds(entry); }))
                    s.hold.clear();
                --s.holding;
            }
        }
        ~TCall()
        {
            std::lock_guard<std::mutex> g(s_.m);
            --s_.inside;
        }
        TCall(const TCall&) = delete;
        TCall& operator=(const TCall&) = delete;

    private:
        TControlSim& s_;
    };
    TCall Call(const char* entry, void* c, std::initializer_list<std::string> args)
    {
        return TCall(*this, entry, c, args);
    }
    // Under m.
    bool Holds(const char* entry) const { return !hold.empty() && (hold == "*" || hold == entry); }
    void Hold(const char* entry)
    {
        std::lock_guard<std::mutex> g(m);
        hold = entry ? entry : "";
        held = 0;
        gate.notify_all();
    }
    bool Held(int32_t timeoutMs)
    {
        std::unique_lock<std::mutex> g(m);
        return gate.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return held > 0; });
    }
    void Release() { Hold(nullptr); }
    int32_t Holding() const
    {
        std::lock_guard<std::mutex> g(m);
        return holding;
    }
    int32_t Overlaps() const
    {
        std::lock_guard<std::mutex> g(m);
        return overlaps;
    }
    void* Create(const char* entry)
    {
        if (!On("create")) {
            Log(entry, nullptr, {"failed"});
            return nullptr;
        }
        auto* c = new TSimControl{++created};
        ++live;
        Log(entry, c, {});
        return c;
    }
    void Free(const char* entry, void* control)
    {
        Log(entry, control, {});
        if (control) {
            --live;
            delete static_cast<TSimControl*>(control);
        }
    }
    // The journal line of a call on control c.
    void Log(const char* entry, void* c, std::initializer_list<std::string> args)
    {
        std::lock_guard<std::mutex> g(m);
        log += entry;
        if (c)
            log += ' ' + std::to_string(static_cast<TSimControl*>(c)->Number);
        for (const std::string& a : args)
            log += ' ' + a;
        log += '\n';
    }
    int32_t CopyLog(char* buffer, int32_t size) const
    {
        std::lock_guard<std::mutex> g(m);
        if (buffer && size > 0) {
            const size_t n = log.size() < size_t(size - 1) ? log.size() : size_t(size - 1);
            std::memcpy(buffer, log.data(), n);
            buffer[n] = 0;
        }
        return int32_t(log.size());
    }
};

inline std::string N(long long v) { return std::to_string(v); }
// The shortest text that reads back as v, with a point whatever the locale.
inline std::string R(double v)
{
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

} // namespace

// The control entries every simulated control library exports, over its
// TControlSim object S.
#define VK_CONTROL_SIM_ENTRIES(S)                                                                  \
    extern "C" {                                                                                   \
    void Sim_Reset(void) { S.Reset(); }                                                            \
    void Sim_SetSwitch(const char* name, int32_t on)                                               \
    {                                                                                              \
        if (name)                                                                                  \
            S.SetSwitch(name, on);                                                                 \
    }                                                                                              \
    void Sim_SetValue(const char* name, int32_t slot, double value)                                \
    {                                                                                              \
        if (name)                                                                                  \
            S.Put(name, slot, value);                                                              \
    }                                                                                              \
    double Sim_GetValue(const char* name, int32_t slot) { return name ? S.Get(name, slot) : 0.0; } \
    int32_t Sim_LiveControls(void) { return S.live; }                                              \
    int32_t Sim_CallLog(char* buffer, int32_t size) { return S.CopyLog(buffer, size); }            \
    void Sim_ClearCalls(void) { S.ClearLog(); }                                                    \
    void Sim_Hold(const char* entry) { S.Hold(entry); }                                            \
    int32_t Sim_Held(int32_t timeoutMs) { return S.Held(timeoutMs) ? 1 : 0; }                      \
    void Sim_Release(void) { S.Release(); }                                                        \
    int32_t Sim_Holding(void) { return S.Holding(); }                                              \
    int32_t Sim_Overlaps(void) { return S.Overlaps(); }                                            \
    }
