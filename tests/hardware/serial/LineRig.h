#pragma once
// A converter module behind the handshake lines of COM 9: the port object
// opens a pseudo-terminal, the recording line backend takes the line changes
// and a converter model answers on CTS and DSR. Nested steps (the waits of a
// start) move the program clock by 1 ms each. The transfers run on the COM
// port's worker: a step asks for one, a later step takes its values.
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/LibraryWorker.h"
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/SerialTty.h"
#include "platform/Clock.h"
#include "platform/vendor/TVicPort/LineConverters.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vk::test {

class LineRig : public ::testing::Test {
protected:
    static constexpr int kCom = 9;
    using Kind = portsim::ConverterKind;

    LineRig()
    {
        map.Map(kCom, dev.SlavePath());
        Program().FastMode = true;
        SetEventPump([] {});
    }
    // Puts a module of this kind behind the lines.
    portsim::LineConverter& Connect(Kind kind)
    {
        model = std::make_shared<portsim::LineConverter>(kind);
        auto m = model;
        lines.State().Answer([m](bool dtr, bool rts, bool brk) {
            m->Lines(dtr, rts, brk);
            return (m->Cts() ? uint32_t(MS_CTS_ON) : 0u) | (m->Dsr() ? uint32_t(MS_DSR_ON) : 0u);
        });
        return *model;
    }
    // The module's answer after a change of its settings (no line moved).
    void Refresh() { lines.State().Answer(lines.State().answer); }
    // Nested steps during the interface's waits, as a run makes them.
    void Attach(TIOInterface& itf)
    {
        auto step = [this, &itf] {
            clock.AdvanceMs(1);
            ++nested;
            itf.MachEsJetzt();
        };
        itf.OnWait = step;
        for (auto& p : itf.Ports)
            p->OnWait = step;
    }
    void Start(TSerialInterface& itf, int com = kCom)
    {
        itf.SetComNumber(com);
        Attach(itf);
        itf.SimStart();
    }
    // The transfers asked for so far end (bounded).
    static void Settle() { ASSERT_TRUE(TLibraryWorker::WaitAllIdle(20000)) << "a transfer never ended"; }
    // One step (of an interface or a port), then the transfer it asked for ends: the next step takes its
    // values.
    template <class Stepped> void Step(Stepped& itf)
    {
        itf.MachEsJetzt();
        Settle();
    }
    // The negative (busy) waits need a clock that moves by itself.
    void UseSystemClock() { useClock.reset(); }
    std::vector<std::string> Problems() { return problems.Messages(); }

    HwTestEnv env;
    FakeClock clock;
    std::unique_ptr<ScopedClock> useClock = std::make_unique<ScopedClock>(clock);
    ScopedComMap map;
    PtyDevice dev;
    ScopedRecordedLines lines;
    ScopedProblemLog problems;
    TSerialPortTable table;
    std::shared_ptr<portsim::LineConverter> model;
    int nested = 0;
};

} // namespace vk::test
