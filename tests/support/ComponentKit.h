#pragma once
// Helpers for component tests: a component's stream record as bytes, and a
// value driving one input as a run's preparation would wire it.
#include "core/GrundBT.h"
#include "core/Iobt.h"
#include "core/Translation.h"
#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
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

// A new component of class T, as the palette makes one.
template <class T> std::unique_ptr<TIOBauteil> make() { return MakeObject<T>(); }

// A copy of c read back from its record as a file of the given version
// would hold it; the whole record is read.
template <class T> std::unique_ptr<T> reload(const T& c, int version)
{
    TStream s;
    TWriter w(s);
    c.SaveToStream(w);
    s.seek(0);
    TReader r(s);
    auto copy = MakeObject<T>();
    copy->LoadFromStream(r, version);
    EXPECT_EQ(s.remaining(), 0u);
    return copy;
}

// The bytes a class writes after the box component's record.
template <class T> Bytes ownFields(const T& c)
{
    TStream all, base;
    TWriter wa(all), wb(base);
    c.SaveToStream(wa);
    c.TGrundBT::SaveToStream(wb);
    return Bytes(all.bytes().begin() + ptrdiff_t(base.size()), all.bytes().end());
}

// Whether an output is high.
inline bool high(const TIOBauteil& c, int out = 0) { return c.Out(out).Value == kHigh; }

// The names of a component's pins, in order.
inline std::vector<std::string> names(const std::vector<std::unique_ptr<TBauteilPin>>& pins)
{
    std::vector<std::string> v;
    for (auto& p : pins)
        v.push_back(p->Name);
    return v;
}

// Puts the German user interface back when a test that switched the
// language ends.
struct LanguageGuard {
    ~LanguageGuard() { SetUiLanguage(0); }
};

} // namespace vk::test
