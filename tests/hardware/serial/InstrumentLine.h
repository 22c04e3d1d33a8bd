#pragma once
// A serial instrument on COM 7, played by a device on a pseudo-terminal, with
// the program's clock in the test's hand: each pass of a port's wait is one
// nested circuit step that moves the clock by 10 ms.
#include "hardware/framework/Io_ports.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_srial.h"
#include "platform/Clock.h"
#include "support/HexText.h"
#include "support/PtyDevice.h"

#include "hardware/framework/HwTestEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vk::test {

class InstrumentLine : public ::testing::Test {
protected:
    static constexpr int kCom = 7;
    InstrumentLine() { map.Map(kCom, dev.SlavePath()); }

    // meanwhile: what else each nested step does (let a device answer, say).
    void Attach(TIOInterface& itf, std::function<void()> meanwhile = {})
    {
        auto step = [this, meanwhile] {
            clock.AdvanceMs(10);
            ++nested;
            if (meanwhile)
                meanwhile();
        };
        itf.OnWait = step;
        for (auto& p : itf.Ports)
            p->OnWait = step;
    }
    // The bytes the device got since the last call, waiting for `expected` of them.
    std::string Fresh(size_t expected)
    {
        // Pumped: the program's timers and the port's reader go on meanwhile.
        PumpUntil([&] { return dev.Received().size() >= seen_ + expected; });
        PumpFor(20);
        std::string all = dev.Received();
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }
    // Steps the interface until cond holds (bounded); true when it did.
    bool StepUntil(TIOInterface& itf, const std::function<bool()>& cond)
    {
        return PumpUntil([&] {
            itf.MachEsJetzt();
            return cond();
        });
    }
    // Waits until the port object holds n received bytes.
    bool Arrived(TSerialInterface& itf, int n)
    {
        return PumpUntil([&] { return itf.GetComm()->InQueCount() >= n; });
    }

    HwTestEnv env;
    FakeClock clock;
    ScopedClock useClock{clock};
    ScopedComMap map;
    PtyDevice dev;
    ScopedProblemLog problems;
    TSerialPortTable table;
    int nested = 0;

private:
    size_t seen_ = 0;
};

} // namespace vk::test
