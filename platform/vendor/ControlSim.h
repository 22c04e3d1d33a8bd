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
// Everything has internal linkage: each simulated library keeps its own copy.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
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

    TControlSim() { Reset(); }
    void Reset()
    {
        log.clear();
        log.reserve(1 << 20);
        switches = {{"create", 1}, {"open", 1}, {"fail", 0}};
        values.clear();
        created = 0;
        live = 0;
    }
    bool On(const char* name) const
    {
        const auto it = switches.find(name);
        return it != switches.end() && it->second != 0;
    }
    double Get(const char* name, int32_t slot) const
    {
        const auto it = values.find({name, slot});
        return it != values.end() ? it->second : 0.0;
    }
    void Put(const char* name, int32_t slot, double v) { values[{name, slot}] = v; }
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
        log += entry;
        if (c)
            log += ' ' + std::to_string(static_cast<TSimControl*>(c)->Number);
        for (const std::string& a : args)
            log += ' ' + a;
        log += '\n';
    }
    int32_t CopyLog(char* buffer, int32_t size) const
    {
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
            S.switches[name] = on;                                                                 \
    }                                                                                              \
    void Sim_SetValue(const char* name, int32_t slot, double value)                                \
    {                                                                                              \
        if (name)                                                                                  \
            S.Put(name, slot, value);                                                              \
    }                                                                                              \
    double Sim_GetValue(const char* name, int32_t slot) { return name ? S.Get(name, slot) : 0.0; } \
    int32_t Sim_LiveControls(void) { return S.live; }                                              \
    int32_t Sim_CallLog(char* buffer, int32_t size) { return S.CopyLog(buffer, size); }            \
    void Sim_ClearCalls(void) { S.log.clear(); }                                                   \
    }
