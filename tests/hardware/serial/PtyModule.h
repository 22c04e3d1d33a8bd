#pragma once
// A serial module on COM 9 for the card tests: a pseudo-terminal whose
// device side collects what the interface writes and answers through a
// function; and the helpers the module tests share.
#include "hardware/serial/IO_srial.h"
#include "platform/Filer.h"
#include "support/HexText.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>

namespace vk::test {

// What the interface writes is collected; the answer function sees the
// bytes not yet taken and erases what it takes.
struct Module {
    explicit Module(PtyDevice::Responder answer = {})
        : dev([this, answer](std::string& pending) {
              std::lock_guard<std::mutex> g(m);
              // What the answer function left is seen again with what came since.
              written += pending.substr(std::min(kept, pending.size()));
              std::string out;
              if (answer)
                  out = answer(pending);
              else
                  pending.clear();
              kept = pending.size();
              return out;
          })
    {
        map.Map(9, dev.SlavePath());
    }
    std::string Written()
    {
        std::lock_guard<std::mutex> g(m);
        return written;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(m);
        written.clear();
    }
    bool WaitWritten(size_t n) { return PumpUntil([&] { return Written().size() >= n; }); }

    std::mutex m;
    std::string written;
    size_t kept = 0;
    ScopedComMap map;
    TSerialPortTable table;
    PtyDevice dev;
};

// Steps until what has come in is taken (reads never wait).
inline void StepUntil(TIOInterface& itf, const std::function<bool()>& done)
{
    ASSERT_TRUE(PumpUntil([&] {
        itf.MachEsJetzt();
        return done();
    }));
}

template <class T> void RoundTrip(T& from, T& to)
{
    TStream s(true);
    TWriter w(s);
    from.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    to.readFromStream(s, r);
}

} // namespace vk::test
