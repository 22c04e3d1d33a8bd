#pragma once
// Drives a component's inputs by pin name from free outputs, as wires would
// after a run's preparation, and reads its outputs by name as levels.
#include "core/Iobt.h"
#include "support/CircuitParts.h"

#include <map>
#include <memory>
#include <string>

namespace vk::test {

struct LogicBench {
    std::map<TBauteilPin*, std::unique_ptr<TIOBauteil>> sources;

    // Drives the input named `name` high (1) or low (0); -1 disconnects it.
    void set(TIOBauteil& c, const std::string& name, int level)
    {
        TBauteilPin& in = PinNamed(c.Inputs, name);
        if (level < 0) {
            in.Driver = nullptr;
            sources.erase(&in);
            return;
        }
        auto& s = sources[&in];
        if (!s) {
            s = MakeObject<TIOBauteil>();
            s->SetOutputCount(1);
        }
        s->Out(0).Value = level ? kHigh : kLow;
        in.Driver = &s->Out(0);
    }
    // Drives n inputs stem0..stem<n-1> with the bits of v.
    void word(TIOBauteil& c, const std::string& stem, int n, unsigned v)
    {
        for (int i = 0; i < n; ++i)
            set(c, stem + std::to_string(i), (v >> i) & 1u);
    }
    static Extended out(TIOBauteil& c, const std::string& name) { return PinNamed(c.Outputs, name).Value; }
    static bool high(TIOBauteil& c, const std::string& name) { return out(c, name) >= kThreshold; }
};

// Drives the input named `name` with the value v.
inline void drive(LogicBench& b, TIOBauteil& c, const std::string& name, Extended v)
{
    b.set(c, name, 0);
    b.sources[&PinNamed(c.Inputs, name)]->Out(0).Value = v;
}

} // namespace vk::test
