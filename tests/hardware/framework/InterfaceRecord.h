#pragma once
// An interface placed at a base address, and an interface written to its
// record and read back, as the driver tests of every hardware folder use them.
#include "platform/Filer.h"

#include <memory>

namespace vk::test {

// An interface at a base address, its ports following it.
template <class I> void Place(I& itf, int base)
{
    itf.BaseAddress = base;
    itf.CopyAddressToPorts();
}

// An interface written to its stream and read back into a new one.
template <class I> std::unique_ptr<I> RoundTrip(I& itf)
{
    TStream s;
    TWriter w(s);
    itf.writeToStream(s, w);
    auto back = std::make_unique<I>();
    s.seek(0);
    TReader r(s);
    back->readFromStream(s, r);
    return back;
}

} // namespace vk::test
