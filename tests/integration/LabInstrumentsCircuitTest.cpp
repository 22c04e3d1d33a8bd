// Serial lab instruments as the program runs them: hardware components of a
// prepared circuit, fed and read by other components, with the instruments
// played by devices on pseudo-terminals. The supplies' pauses at the start of
// a run step the circuit they are part of.
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/IO_srial.h"
#include "hardware/serial/SerialRegister.h"
#include "platform/Clock.h"
#include "support/CircuitParts.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace vk;
using namespace vk::test;

namespace {

// Every reading of the counter moves time on by 1 ms, so the instruments'
// pauses pass after a bounded number of nested steps without real waiting.
class SteppingClock final : public IClock {
public:
    TDateTime Now() const override { return 45000.5; }
    uint32_t TickCountMs() const override { return uint32_t(ns_.load() / 1000000); }
    int64_t PerformanceCounter() const override { return (ns_ += 1000000) / 100; }
    int64_t PerformanceFrequency() const override { return 10000000; }

private:
    mutable std::atomic<int64_t> ns_{int64_t(1000) * 1000000};
};

} // namespace

TEST(LabInstrumentsCircuit, SuppliesAndCounterRunInAPreparedCircuit)
{
    HwTestEnv env;
    SteppingClock clock;
    ScopedClock useClock(clock);
    ScopedComMap map;
    ScopedProblemLog problems;
    TSerialPortTable table;
    PtyDevice lps, digi;
    PtyDevice counter([](std::string& pending) {
        std::string reply;
        for (char c : pending)
            if (c == 'D')
                reply += "  1.000000MHzA 01FRQ   \r";
        pending.clear();
        return reply;
    });
    map.Map(7, lps.SlavePath());
    map.Map(8, digi.SlavePath());
    map.Map(9, counter.SlavePath());
    RegisterCoreClasses();
    RegisterHardwareClasses();
    RegisterSerialInterfaceClasses();
    RegisterClass<TTestSource>();
    RegisterClass<TTestProbe>();

    TPlatine sheet;
    auto place = [&](const char* cls, int com, int x) -> TBTHardware& {
        auto dev = MakeObject<TBTHardware>("TBTHardware");
        dev->SetInterface(CreateInterface(cls));
        static_cast<TSerialInterface&>(*dev->Interface).SetComNumber(com);
        dev->MoveBy(x - dev->X, 1000 - dev->Y);
        return static_cast<TBTHardware&>(sheet.AddObject(std::move(dev)));
    };
    auto feed = [&](TBTHardware& hw, const char* pin, Extended value) {
        TBauteilPin& in = PinNamed(hw.Inputs, pin);
        auto s = MakeObject<TTestSource>();
        TPoint from{in.X - 200, in.Y};
        s->MoveBy(from.x - s->Out(0).X, from.y - s->Out(0).Y);
        s->Value = value;
        sheet.AddObject(std::move(s));
        sheet.AddWire(from, WiringPoint(in));
    };
    TBTHardware& supply = place("TMotech_LPS305", 7, 2000);
    TBTHardware& cpu = place("TVoltcraft_Digi35CPU", 8, 6000);
    TBTHardware& mxg = place("TVoltcraft_MXG9810A", 9, 10000);
    feed(supply, "V1+", 12.5);
    feed(cpu, "U", 12.3);
    TBauteilPin& frq = PinNamed(mxg.Outputs, "FRQ");
    auto p = MakeObject<TTestProbe>();
    TPoint to{frq.X + 200, frq.Y};
    p->MoveBy(to.x - p->In(0).X, to.y - p->In(0).Y);
    auto& probe = static_cast<TTestProbe&>(sheet.AddObject(std::move(p)));
    sheet.AddWire(WiringPoint(frq), to);
    sheet.SelectAll(false);

    sheet.PrepareSimulation();
    // The start sends every setting once (the pins are not driven yet); the
    // steps in the next supply's start pauses already serve the first one.
    const std::string start = "VSET1 0\rVSET2 0\rOUT0\rISET1 0\rISET2 0\rTRACK0\rVDD0\rBEEP0\rLOWA0\r";
    ASSERT_TRUE(lps.WaitReceived(start.size()));
    EXPECT_EQ(lps.Received().substr(0, start.size()), start);
    ASSERT_TRUE(digi.WaitReceived(14));
    EXPECT_EQ(digi.Received().substr(0, 14), "V000\r\nC000\r\nL\r");

    // The circuit's values go out (inputs left open read high); the counter's
    // reading comes in.
    auto after = [](const PtyDevice& d, size_t from) {
        const std::string all = d.Received();
        return all.size() > from ? all.substr(from) : std::string();
    };
    EXPECT_TRUE(PumpUntil([&] {
        sheet.SimStep();
        return probe.Value == 1000000 && after(lps, start.size()).find("VSET1 12.5\r") != std::string::npos &&
               after(digi, 14).find("V123\r\n") != std::string::npos;
    }));
    const size_t sent = digi.Received().size();
    sheet.SimStopAll();
    // The end of the run gives the keyboard back.
    ASSERT_TRUE(digi.WaitReceived(sent + 2));
    EXPECT_EQ(after(digi, sent), "E\r");
    EXPECT_TRUE(problems.Messages().empty()) << problems.Messages().front();
}
