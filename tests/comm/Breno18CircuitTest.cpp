// A circuit drives the BRENO18's outputs and reads its inputs, over its
// serial port and over the network: a sheet with a hardware component, level
// sources and probes, prepared and stepped as a run does.
#include "DorvanSim.h"
#include "comm/CommRegister.h"
#include "comm/IO_SORVEK_BRENO18_NET.h"
#include "comm/UdpClient.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/DRV_Com.h"
#include "platform/Clock.h"
#include "support/PtyDevice.h"

#include "support/CircuitParts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vk;
using namespace vk::test;

namespace {

// Hardware inputs: write B0 is 0, direction B0 18. Outputs carry the
// interface's 24 inputs in reverse order: read B0 is 23, read C0 17, ADC0 5.
struct BrenoCircuit {
    TPlatine sheet;
    TBTHardware* hw;
    TTestSource* b0;
    TTestSource* drb0;
    TTestProbe *readB0, *readC0, *adc0;

    // Shifts the object by the distance from pin p to target, so p lands exactly on target, then
    // gives ownership to the sheet and returns the sheet's reference to it.
    template <class T> T& placeAt(std::unique_ptr<T> o, const TBauteilPin& p, TPoint target)
    {
        o->MoveBy(target.x - p.X, target.y - p.Y);
        return static_cast<T&>(sheet.AddObject(std::move(o)));
    }

    explicit BrenoCircuit(std::unique_ptr<TIOInterface> itf)
    {
        auto dev = MakeObject<TBTHardware>("TBTHardware");
        dev->SetInterface(std::move(itf));
        dev->MoveBy(2000 - dev->X, 1000 - dev->Y);
        auto source = [&](int input) -> TTestSource& {
            auto lv = MakeObject<TTestSource>();
            // The pin is read through raw because lv is moved into placeAt's parameter, and the
            // order in which arguments are built is unspecified, so lv itself may already be empty
            // when the pin is read.
            TTestSource* raw = lv.get();
            // Each source sits 200 units left of its hardware input and level with it, so a
            // straight wire joins them.
            return placeAt(std::move(lv), raw->Out(0), {dev->In(input).X - 200, dev->In(input).Y});
        };
        b0 = &source(0);
        drb0 = &source(18);
        // The source wires are worked out while dev is still owned here; after the move into the
        // sheet below, dev is empty and only hw reaches the component.
        std::vector<std::pair<TPoint, TPoint>> wires = {
            {{b0->Out(0).X, b0->Out(0).Y}, {dev->In(0).X, dev->In(0).Y}},
            {{drb0->Out(0).X, drb0->Out(0).Y}, {dev->In(18).X, dev->In(18).Y}}};
        hw = &static_cast<TBTHardware&>(sheet.AddObject(std::move(dev)));
        auto probe = [&](int output) -> TTestProbe& {
            auto pr = MakeObject<TTestProbe>();
            TTestProbe* raw = pr.get();
            // Each probe sits 200 units right of its output, and its wire joins the list the
            // sources started.
            TTestProbe& p = placeAt(std::move(pr), raw->In(0), {hw->Out(output).X + 200, hw->Out(output).Y});
            wires.push_back({{hw->Out(output).X, hw->Out(output).Y}, {p.In(0).X, p.In(0).Y}});
            return p;
        };
        readB0 = &probe(23);
        readC0 = &probe(17);
        adc0 = &probe(5);
        // Wires go in only after every part is on the sheet, with both ends on pin coordinates.
        for (auto [a, b] : wires)
            sheet.AddWire(a, b);
        sheet.SelectAll(false);
    }
};

struct CircuitTest : ::testing::Test {
    CircuitTest()
    {
        // The class names that MakeObject and CreateInterface use below must be registered before
        // any test builds a circuit.
        RegisterCoreClasses();
        RegisterHardwareClasses();
        RegisterCommInterfaceClasses();
        RegisterClass<TTestSource>();
        RegisterClass<TTestProbe>();
    }
};

} // namespace

TEST_F(CircuitTest, OverTheNetwork)
{
    FakeClock clock;
    ScopedClock use(clock);
    DorvanSim sim;
    sim.WithModel([](Breno18Model& m) {
        m.External[1] = 0x01; // C0 high from outside
        m.Adc[0] = 512;
        return 0;
    });
    auto itf = CreateInterface("TSORVEK_BRENO18_NET");
    auto& net = static_cast<TSORVEK_BRENO18_NET&>(*itf);
    net.Address = "127.0.0.1";
    net.UdpPort = sim.Port();
    net.ProhibitWrite = false;
    // The receive time-out runs on the fake clock, which exchange() moves only by 200 ms before
    // each request.
    net.Client().ReceiveTimeout = 1000;
    BrenoCircuit c(std::move(itf));
    // The hardware's inputs are the interface's 36 outputs, and its outputs are the interface's 24
    // inputs.
    ASSERT_EQ(c.hw->InputCount, 36);
    ASSERT_EQ(c.hw->OutputCount, 24);
    EXPECT_EQ(c.hw->In(18).Name, "DRB0");
    EXPECT_EQ(c.hw->Out(23).Name, "B0");
    c.sheet.PrepareSimulation();

    auto exchange = [&] {
        // 200 ms on the fake clock makes the next request due in the following step.
        clock.AdvanceMs(200);
        c.sheet.SimStep(); // the request
        // Its answer, taken by a later step: the steps never wait for it.
        for (int i = 0; i < 3000 && net.Awaiting(); ++i) {
            c.sheet.SimStep();
            if (net.Awaiting())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(net.Awaiting());
    };
    c.b0->SetHigh(true);
    exchange();
    exchange();
    auto model = [&](auto f) { return sim.WithModel(f); };
    // Only the six B lines are masked in; the model's other DDR bits are not checked here.
    EXPECT_EQ(model([](Breno18Model& m) { return m.Ddr[0] & 0x3F; }), 0x01) << "B0 an output, B1..B5 inputs";
    EXPECT_EQ(model([](Breno18Model& m) { return m.Latch[0] & 1; }), 1);
    // Read B0 follows the module's latch for output B0, and read C0 follows the external level on
    // C0 set above.
    EXPECT_EQ(c.readB0->Level, 5.0L);
    EXPECT_EQ(c.readC0->Level, 5.0L);
    // The raw value 512 scales to 1.1 V × 512 / 1023, about 0.5505 V.
    EXPECT_NEAR(double(c.adc0->Level), 1.1 * 512 / 1023, 1e-9);

    // Dropping B0 must clear the latch and then, through a later answer, the read pin.
    c.b0->SetHigh(false);
    exchange();
    exchange();
    EXPECT_EQ(model([](Breno18Model& m) { return m.Latch[0] & 1; }), 0);
    EXPECT_EQ(c.readB0->Level, 0.0L);
    c.sheet.SimStopAll();
}

TEST_F(CircuitTest, OverTheSerialPort)
{
    std::mutex m;
    Breno18Model model;
    model.External[1] = 0x01;
    model.Adc[0] = 1023;
    // The pseudo-terminal hands over what has arrived; each complete 7-byte request is answered
    // and removed, and a partial request stays for the next call.
    PtyDevice dev([&](std::string& pending) {
        std::string out;
        // The lock keeps the device's thread and the checks below from using the model at the same
        // time.
        std::lock_guard<std::mutex> g(m);
        while (pending.size() >= 7) {
            out += model.Handle(reinterpret_cast<const uint8_t*>(pending.data()), 15);
            pending.erase(0, 7);
        }
        return out;
    });
    ScopedComMap map;
    map.Map(5, dev.SlavePath());
    TSerialPortTable table;
    auto itf = CreateInterface("TSORVEK_Multi");
    static_cast<TSerialInterface&>(*itf).SetComNumber(5);
    BrenoCircuit c(std::move(itf));
    c.sheet.PrepareSimulation();

    // A byte a step: step until the circuit sees what it expects.
    auto stepUntil = [&](const std::function<bool()>& cond) {
        // At most 2000 steps, each followed by 1 ms of real time, so a missing answer fails the
        // test after about two seconds instead of hanging it.
        for (int i = 0; i < 2000; ++i) {
            c.sheet.SimStep();
            if (cond())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    c.b0->SetHigh(true);
    EXPECT_TRUE(stepUntil([&] { return c.readB0->Level == 5.0L; }));
    EXPECT_EQ(c.readC0->Level, 5.0L);
    // Raw 1023, the full scale, gives 1.1 V.
    EXPECT_NEAR(double(c.adc0->Level), 1.1, 1e-9);
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(model.Ddr[0], 0xC1) << "B0 an output";
        EXPECT_EQ(model.Latch[0] & 1, 1);
    }
    c.b0->SetHigh(false);
    EXPECT_TRUE(stepUntil([&] { return c.readB0->Level == 0.0L; }));
    c.sheet.SimStopAll();
}
