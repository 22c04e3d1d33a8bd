#pragma once
// Helpers for component tests: a component's stream record as bytes, and a
// value driving one input as a run's preparation would wire it.
#include "core/Iobt.h"
#include "platform/Filer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vk::test {

using Bytes = std::vector<uint8_t>;

inline Bytes saved(const TBauteil& b)
{
    TStream s;
    TWriter w(s);
    b.SaveToStream(w);
    return s.bytes();
}

// The last n bytes: a class's own fields after the component record.
inline Bytes tail(const Bytes& b, size_t n)
{
    return Bytes(b.end() - std::ptrdiff_t(n), b.end());
}

// A free output made the driver of a component's input.
struct Drive {
    std::unique_ptr<TIOBauteil> src = MakeObject<TIOBauteil>();
    Drive(TIOBauteil& c, int input)
    {
        src->SetOutputCount(1);
        c.In(input).Driver = &src->Out(0);
    }
    void operator=(Extended v) { src->Out(0).Value = v; }
    void set(bool h) { src->Out(0).Value = h ? kHigh : kLow; }
};

} // namespace vk::test
