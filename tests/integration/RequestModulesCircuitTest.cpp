// Request/acknowledge serial modules as the program runs them: hardware
// components of a circuit, fed and read by other components, one module
// played by a device on a pseudo-terminal and one on a COM port that leads
// nowhere.
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "hardware/serial/SerialRegister.h"
#include "hardware/ports/PortsRegister.h"
#include "hardware/usb/UsbRegister.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/IO_srial.h"
#include "platform/Clock.h"
#include "support/CircuitParts.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

using namespace vk;
using namespace vk::test;

TEST(RequestModulesCircuit, CompuLabFollowsTheCircuitAndAModuleWithoutADeviceSaysSoOnce)
{
    HwTestEnv env;
    FakeClock clock;
    ScopedClock useClock(clock);
    ScopedComMap map;
    ScopedProblemLog problems;
    TSerialPortTable table;
    // Plays the module. Every full 3-byte request gets one reply byte, chosen by the request's
    // third byte; a shorter rest stays pending until more arrives, so six pending bytes give two
    // replies.
    PtyDevice compulab([](std::string& pending) {
        std::string reply;
        while (pending.size() >= 3) {
            reply += pending[2] == 0x40 ? '\x0F' : '\x80';
            pending.erase(0, 3);
        }
        return reply;
    });
    // COM9 leads to the pseudo-terminal, while COM12 maps to a path that does not exist, so that
    // module finds no device.
    map.Map(9, compulab.SlavePath());
    map.Map(12, "/nonexistent/tty-of-no-module");
    RegisterCoreClasses();
    RegisterHardwareClasses();
    RegisterSerialInterfaceClasses();
    RegisterPortInterfaceClasses();
    RegisterUsbInterfaceClasses();
    RegisterClass<TTestSource>();
    RegisterClass<TTestProbe>();

    TPlatine sheet;
    // Places a serial hardware component on the given COM port, at x and height 1000.
    auto place = [&](const char* cls, int com, int x) -> TBTHardware& {
        auto dev = MakeObject<TBTHardware>("TBTHardware");
        dev->SetInterface(CreateInterface(cls));
        static_cast<TSerialInterface&>(*dev->Interface).SetComNumber(com);
        dev->MoveBy(x - dev->X, 1000 - dev->Y);
        return static_cast<TBTHardware&>(sheet.AddObject(std::move(dev)));
    };
    TBTHardware& clab = place("TCompuLab", 9, 2000);
    place("TDLP_IO8", 12, 8000);
    // One test source per digital output pin, placed 200 units to the left of the pin and wired to
    // it.
    for (const char* pin : {"DO0", "DO1", "DO2", "DO3", "DO4", "DO5", "DO6", "DO7"}) {
        TBauteilPin& in = PinNamed(clab.Inputs, pin);
        auto s = MakeObject<TTestSource>();
        TPoint from{in.X - 200, in.Y};
        s->MoveBy(from.x - s->Out(0).X, from.y - s->Out(0).Y);
        // Only DO0 and DO2 are driven at 5; all the others are 0.
        s->Value = pin[2] == '0' || pin[2] == '2' ? 5 : 0;
        sheet.AddObject(std::move(s));
        sheet.AddWire(from, WiringPoint(in));
    }
    TBauteilPin& di3 = PinNamed(clab.Outputs, "DI3");
    auto p = MakeObject<TTestProbe>();
    // The probe sits 200 units to the right of DI3 and is wired to it.
    TPoint to{di3.X + 200, di3.Y};
    p->MoveBy(to.x - p->In(0).X, to.y - p->In(0).Y);
    auto& probe = static_cast<TTestProbe&>(sheet.AddObject(std::move(p)));
    sheet.AddWire(WiringPoint(di3), to);
    sheet.SelectAll(false);

    // Prepared once before the steps, which are then pumped by hand.
    sheet.PrepareSimulation();
    // The circuit's outputs 0 and 2 go out before each request; the module's
    // inputs come back.
    EXPECT_TRUE(PumpUntil([&] {
        sheet.SimStep();
        // Stops once the probe reads high and the device has received the expected request bytes.
        return probe.Value > 2.5 && compulab.Received().find(std::string("H\x05")) != std::string::npos;
    }));
    sheet.SimStopAll();
    // Exactly one problem is logged, however many steps the pumping took.
    ASSERT_EQ(problems.Messages().size(), 1u) << "the module without a device said so once";
}
