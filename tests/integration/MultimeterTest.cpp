// Multimeters on a pseudo-terminal in a stepped circuit: a meter that
// answers requests, one that falls silent, and one that sends its display
// image by itself, each read through the hardware component's pins.
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/Io_dmm.h"
#include "hardware/serial/MeterDrivers.h"
#include "hardware/serial/SerialRegister.h"
#include "platform/Clock.h"
#include "support/CircuitParts.h"
#include "support/PtyDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

using namespace vk;
using namespace vk::test;

namespace {

class MultimeterCircuit : public ::testing::Test {
protected:
    MultimeterCircuit()
    {
        RegisterCoreClasses();
        RegisterHardwareClasses();
        RegisterSerialInterfaceClasses();
        RegisterClass<TTestProbe>();
        SetUiLanguage(1);
        env.CollectMessages();
    }

    // A hardware component with the registered multimeter interface of the
    // model on COM 7, and a probe after each named output.
    TBTHardware& AddMeter(const char* cls, const std::string& model, std::initializer_list<const char*> outputs)
    {
        auto itf = CreateInterface(cls);
        auto& d = static_cast<TDMMInterface&>(*itf);
        d.ApplyConfig();
        d.ModelIndex = int32_t(std::find(d.SortedModels.begin(), d.SortedModels.end(), model) - d.SortedModels.begin());
        d.ApplyConfig();
        d.SetComNumber(7);
        auto dev = MakeObject<TBTHardware>("TBTHardware");
        dev->SetInterface(std::move(itf));
        dev->MoveBy(2000 - dev->X, 1000 - dev->Y);
        auto& hw = static_cast<TBTHardware&>(sheet.AddObject(std::move(dev)));
        for (const char* name : outputs) {
            TBauteilPin& out = PinNamed(hw.Outputs, name);
            auto p = MakeObject<TTestProbe>();
            TPoint to{out.X + 200, out.Y};
            p->MoveBy(to.x - p->In(0).X, to.y - p->In(0).Y);
            probes[name] = &static_cast<TTestProbe&>(sheet.AddObject(std::move(p)));
            sheet.AddWire(WiringPoint(out), to);
        }
        sheet.SelectAll(false);
        return hw;
    }

    // Steps the circuit (and lets the port's events in) until cond holds.
    bool StepUntil(const std::function<bool()>& cond, int ms = 3000)
    {
        return PumpUntil([&] {
            sheet.SimStep();
            return cond();
        }, ms);
    }
    void StepFor(int ms)
    {
        PumpUntil([&] {
            sheet.SimStep();
            return false;
        }, ms);
    }
    double Probe(const char* name) { return double(probes.at(name)->Value); }

    HwTestEnv env;
    ScopedComMap map;
    TSerialPortTable table;
    TPlatine sheet;
    std::map<std::string, TTestProbe*> probes;
};

std::string Hex(const char* text)
{
    std::string out;
    unsigned v;
    int n;
    while (std::sscanf(text, " %2x%n", &v, &n) == 1) {
        out += char(v);
        text += n;
    }
    return out;
}

} // namespace

TEST_F(MultimeterCircuit, RequestedReadingsReachThePinsAndSilenceIsAnError)
{
    FakeClock clock;
    ScopedClock useClock(clock);
    std::atomic<bool> answer{true};
    PtyDevice dev([&](std::string& pending) -> std::string {
        const size_t d = pending.find('D');
        if (d == std::string::npos)
            return {};
        pending.erase(0, d + 1);
        return answer ? "DC -1.234   V\r" : "";
    });
    map.Map(7, dev.SlavePath());
    TBTHardware& hw = AddMeter("TDMMInterface", "M 3610 D", {"CH1", "OL", "ERR"});
    ASSERT_EQ(hw.Outputs.size(), 3u);

    sheet.PrepareSimulation();
    EXPECT_TRUE(StepUntil([&] { return Probe("CH1") == -1.234 && Probe("ERR") == 0.0; }))
        << Probe("CH1") << " " << Probe("ERR");
    EXPECT_EQ(Probe("OL"), 0.0);

    // The meter falls silent: each watchdog period (2 s on the program's
    // clock) asks again; the first silent period is an error, the second
    // zeroes the reading.
    answer = false;
    StepFor(400);
    const size_t asked = dev.Received().size();
    clock.AdvanceMs(2000);   // the period of the last reading
    StepFor(150);
    EXPECT_EQ(Probe("ERR"), 0.0);
    clock.AdvanceMs(2000);
    StepFor(150);
    EXPECT_EQ(Probe("ERR"), 5.0);
    EXPECT_EQ(Probe("CH1"), -1.234) << "one silent period keeps the reading";
    clock.AdvanceMs(2000);
    StepFor(150);
    EXPECT_EQ(Probe("ERR"), 5.0);
    EXPECT_EQ(Probe("CH1"), 0.0);
    EXPECT_EQ(dev.Received().size(), asked + 2) << "one request a silent period";

    // It answers again: the reading and the error pin come back.
    answer = true;
    clock.AdvanceMs(2000);
    EXPECT_TRUE(StepUntil([&] { return Probe("CH1") == -1.234 && Probe("ERR") == 0.0; }));

    sheet.SimStopAll();
    auto& d = static_cast<TDMMInterface&>(*hw.Interface);
    EXPECT_FALSE(d.Meter()->PortObject->IsOpen());
    EXPECT_FALSE(d.Meter()->WatchdogTimer.Enabled());
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(MultimeterCircuit, ASelfSendingDisplayImageShowsOnTheChannelAndTheTextPin)
{
    PtyDevice dev;
    map.Map(7, dev.SlavePath());
    TBTHardware& hw = AddMeter("TDMMStringInterface", "VC 820", {"CH1", "ERR"});
    auto& d = static_cast<TDMMInterface&>(*hw.Interface);
    ASSERT_NE(dynamic_cast<TVC8x0*>(d.Meter()), nullptr);
    const int textPin = int(d.MeterPort().Pins.size()) - 1;

    const std::string frame = Hex("10 27 3D 40 55 6D 7B 81 9F A0 B8 C0 D4 E8");   // 01.23 mV
    const std::string over = Hex("10 27 3D 40 55 66 78 81 9F A0 B8 C0 D4 E8");    // 0.L mV
    sheet.PrepareSimulation();
    // The meter sends every 300 ms, starting in the middle of an image.
    dev.Send(frame.substr(5));
    bool shown = false;
    for (int i = 0; i < 15 && !shown; ++i) {
        dev.Send(frame);
        StepFor(300);
        shown = std::fabs(Probe("CH1") - 0.00123) < 1e-12 && Probe("ERR") == 0.0;
    }
    EXPECT_TRUE(shown) << Probe("CH1");
    EXPECT_TRUE(dev.Received().empty()) << "the meter sends by itself";
    EXPECT_EQ(d.MeterPort().getStringInput(textPin), " 01.23 mV");

    bool overload = false;
    for (int i = 0; i < 15 && !overload; ++i) {
        dev.Send(over);
        StepFor(300);
        overload = Probe("ERR") == 5.0;
    }
    EXPECT_TRUE(overload);
    EXPECT_EQ(Probe("CH1"), 0.0);
    EXPECT_EQ(d.MeterPort().getStringInput(textPin), "Error");
    sheet.SimStopAll();
}

// A self-sending VC 940 on the port: its duty cycle reads as the display
// shows it (50.00 %), and its overload frame (letters in the digits) makes
// the error output high with the reading at 0.
TEST_F(MultimeterCircuit, VC940DutyCycleAndOverloadReachThePins)
{
    PtyDevice dev;
    map.Map(7, dev.SlavePath());
    TBTHardware& hw = AddMeter("TDMMStringInterface", "VC 940", {"CH1", "ERR"});
    auto& d = static_cast<TDMMInterface&>(*hw.Interface);
    const int textPin = int(d.MeterPort().Pins.size()) - 1;
    const std::string duty = Hex("30 35 30 30 30 30 3F 30 30 0D 0A");
    const std::string overload = Hex("3A 3A 30 3C 3A 35 34 30 31 0D 0A");
    sheet.PrepareSimulation();
    auto sendUntil = [&](const std::string& frame, const std::function<bool()>& cond) {
        for (int i = 0; i < 15; ++i) {
            dev.Send(frame);
            StepFor(250);
            if (cond())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(sendUntil(duty, [&] { return Probe("CH1") == 50.0 && Probe("ERR") == 0.0; })) << Probe("CH1");
    EXPECT_EQ(d.MeterPort().getStringInput(textPin), " 050.00 %");
    EXPECT_TRUE(sendUntil(overload, [&] { return Probe("ERR") == 5.0; }));
    EXPECT_EQ(Probe("CH1"), 0.0);
    EXPECT_EQ(d.Meter()->DisplayText(), " O.L MOhm");
    EXPECT_TRUE(sendUntil(duty, [&] { return Probe("ERR") == 0.0; })) << "the next reading clears the error";
    EXPECT_EQ(Probe("CH1"), 50.0);
    sheet.SimStopAll();
}

// The VC 830's diode test through the port: the reading in volts.
TEST_F(MultimeterCircuit, VC830DiodeTestReadsInVolts)
{
    PtyDevice dev;
    map.Map(7, dev.SlavePath());
    TBTHardware& hw = AddMeter("TDMMStringInterface", "VC 830", {"CH1", "ERR"});
    auto& d = static_cast<TDMMInterface&>(*hw.Interface);
    const int textPin = int(d.MeterPort().Pins.size()) - 1;
    const std::string diode = Hex("2B 30 35 34 33 20 31 01 80 04 00 00 0D 0A");
    sheet.PrepareSimulation();
    bool shown = false;
    for (int i = 0; i < 15 && !shown; ++i) {
        dev.Send(diode);
        StepFor(250);
        shown = std::fabs(Probe("CH1") - 0.543) < 1e-12 && Probe("ERR") == 0.0;
    }
    EXPECT_TRUE(shown) << Probe("CH1");
    EXPECT_EQ(d.MeterPort().getStringInput(textPin), " 0.543 V");
    sheet.SimStopAll();
}

// The balance through its own component: asked to print, its weight and
// ready flag on the pins.
TEST_F(MultimeterCircuit, SartoriusBalanceWeighs)
{
    PtyDevice dev([&](std::string& pending) -> std::string {
        const size_t p = pending.find("\x1B" "P\r\n");
        if (p == std::string::npos)
            return {};
        pending.erase(0, p + 4);
        return "-    12.34 g \r\n";
    });
    map.Map(7, dev.SlavePath());
    TBTHardware& hw = AddMeter("TSartoriusInterface", "Sartorius-Waage", {"Z", "RDY", "ERR"});
    auto& d = static_cast<TDMMInterface&>(*hw.Interface);
    EXPECT_EQ(d.Praefix(), "SAR");
    sheet.PrepareSimulation();
    EXPECT_TRUE(StepUntil([&] { return Probe("Z") == -12.34 && Probe("RDY") == 5.0 && Probe("ERR") == 0.0; }))
        << Probe("Z") << " " << Probe("RDY") << " " << Probe("ERR");
    sheet.SimStopAll();
    EXPECT_FALSE(d.Meter()->PortObject->IsOpen());
}

// A polled meter in the stepped circuit: the PeakTech's lines on its 300 ms
// poll reach the pin; no step waits for it.
TEST_F(MultimeterCircuit, PolledPeakTechReachesThePins)
{
    PtyDevice dev;
    map.Map(7, dev.SlavePath());
    AddMeter("TDMMStringInterface", "PeakTech 3430", {"CH1", "OL", "ERR"});
    sheet.PrepareSimulation();
    bool shown = false;
    for (int i = 0; i < 20 && !shown; ++i) {
        dev.Send("401234200000\r\n");
        StepFor(150);
        shown = std::fabs(Probe("CH1") - 12340) < 1e-9 && Probe("ERR") == 0.0;
    }
    EXPECT_TRUE(shown) << Probe("CH1");
    sheet.SimStopAll();
}

// Each newly read model in a run with nothing on its port: the error pin
// is high.
class SilentMeterCircuit : public MultimeterCircuit, public ::testing::WithParamInterface<const char*> {};

TEST_P(SilentMeterCircuit, ARunWithoutADeviceRaisesTheErrorPin)
{
    PtyDevice dev;
    map.Map(7, dev.SlavePath());
    AddMeter("TDMMInterface", GetParam(), {"ERR"});
    sheet.PrepareSimulation();
    StepFor(100);
    EXPECT_EQ(Probe("ERR"), 5.0);
    sheet.SimStopAll();
}

INSTANTIATE_TEST_SUITE_P(NewModels, SilentMeterCircuit,
                         ::testing::Values("Protek 506", "GDM 703", "VC 350 (alt)", "VC 635", "VC 608",
                                           "DT 4000 ZC", "LX 1108", "MS-1280", "VA18B", "Benning MM10", "UT70D",
                                           "UT70B", "PeakTech 3430"));
