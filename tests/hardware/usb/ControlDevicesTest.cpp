// The devices behind control libraries, against their simulated libraries:
// the AD-USB 3 and 4 modules, the LabJack U12 and the Phidgets boards. The
// calls each step makes (as the simulations journal them), what they do to
// the pins, the pages, a missing library, a module that does not open and a
// control that raises errors. The U12's exchange runs on its worker: a step
// hands it over, and what it read reaches the pins in a later step.
#include "core/ui/ModalRun.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/IO_LabJack_U12.h"
#include "hardware/usb/Io_Phidgets_IFK.h"
#include "hardware/usb/io_Voltcraft_AD_USB.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/vendor/ControlSim.h"

#include "hardware/framework/HwTestEnv.h"
#include "support/PtyDevice.h"
#include "support/TempDir.h"

#include <chrono>
#include <thread>

#include "support/HeldCall.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <dlfcn.h>

#include <chrono>
#include <thread>

using namespace vk;

namespace {

std::string ControlSimFolder() { return VK_BINARY_DIR "/vendor-sim/Usb"; }
// Appended piece by piece: GCC 12 warns wrongly about a chain of string
// additions that starts with a temporary.
std::string ControlLibraryPath(const char* name)
{
    std::string path = ControlSimFolder();
    path += '/';
    path += name;
    path += ".so";
    return path;
}

// The bound of every wait for a library's worker: generous, for a loaded
// machine; a test that passes never waits it out.
constexpr int kControlBoundMs = 10000;

// A simulated control library with the switches and values of ControlSim.h.
struct TControlDevicesControlLib {
    explicit TControlDevicesControlLib(const char* name) : h(dlopen(ControlLibraryPath(name).c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (h)
            fn<decltype(&Sim_Reset)>("Sim_Reset")();
    }
    ~TControlDevicesControlLib()
    {
        if (h)
            dlclose(h);
    }
    template <class F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(h, name)); }
    void Switch(const char* s, bool on) const { fn<decltype(&Sim_SetSwitch)>("Sim_SetSwitch")(s, on); }
    void Set(const char* v, int slot, double x) const { fn<decltype(&Sim_SetValue)>("Sim_SetValue")(v, slot, x); }
    double Get(const char* v, int slot) const { return fn<decltype(&Sim_GetValue)>("Sim_GetValue")(v, slot); }
    int Live() const { return fn<decltype(&Sim_LiveControls)>("Sim_LiveControls")(); }
    // The gate: calls of the entry wait until Release.
    void Hold(const char* entry) const { fn<decltype(&Sim_Hold)>("Sim_Hold")(entry); }
    void Release() const { fn<decltype(&Sim_Release)>("Sim_Release")(); }
    bool Held() const { return fn<decltype(&Sim_Held)>("Sim_Held")(kControlBoundMs) != 0; }
    int Holding() const { return fn<decltype(&Sim_Holding)>("Sim_Holding")(); }
    int Overlaps() const { return fn<decltype(&Sim_Overlaps)>("Sim_Overlaps")(); }
    std::string Take() const
    {
        auto get = fn<decltype(&Sim_CallLog)>("Sim_CallLog");
        std::string s(size_t(get(nullptr, 0)), '\0');
        get(s.data(), int32_t(s.size() + 1));
        fn<decltype(&Sim_ClearCalls)>("Sim_ClearCalls")();
        return s;
    }
    void* h;
};

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// One journal line: the entry, the control's number, the arguments.
std::string Line(const std::string& entry, std::initializer_list<std::string> args = {})
{
    std::string s = entry;
    for (const std::string& a : args)
        s += ' ' + a;
    return s + '\n';
}

void UnloadAll()
{
    for (TVendorLibrary* l : {&AdUsb3Library(), &AdUsb4Library(), &U12Library(), &PhidgetLibrary()})
        l->Unload();
}

// An interface's settings page while it is open.
struct TControlPage {
    explicit TControlPage(TIOInterface& i) : itf(i), dlg(i.CreateConfigDialog())
    {
        itf.ConfigDialog = dlg.get();
        itf.getKonfigData();
    }
    ~TControlPage()
    {
        if (!done)
            itf.RestoreConfig();
        itf.ConfigDialog = nullptr;
    }
    QLineEdit* Edit(const char* id) const { return qobject_cast<QLineEdit*>(itf.SettingsEditor(id)); }
    void Ok()
    {
        static_cast<THwPropDialog*>(dlg.get())->OkClick();
        itf.ApplyConfig();
        done = true;
    }
    TIOInterface& itf;
    std::unique_ptr<QDialog> dlg;
    bool done = false;
};

class ControlDevices : public ::testing::Test {
protected:
    ControlDevices() : scoped(clock)
    {
        UnloadAll();
        SetProgramFolder(ControlSimFolder());
        env.CollectMessages();
        SetEventPump([] {});
        Program().FastMode = true;
    }
    ~ControlDevices() override { UnloadAll(); }
    // Starts the interface as a run does; its waits move the clock on.
    void Start(TIOInterface& itf)
    {
        auto nested = [this] {
            ++nestedSteps;
            clock.AdvanceMs(1);
        };
        itf.OnWait = nested;
        for (auto& p : itf.Ports)
            p->OnWait = nested;
        itf.SimStart();
    }
    // Steps, each with the exchange a library's worker makes for it.
    void Steps(TIOInterface& itf, int n, double ms = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock.AdvanceMs(ms);
            itf.MachEsJetzt();
            ASSERT_TRUE(TLibraryWorker::WaitAllIdle(kControlBoundMs));
        }
    }
    // Steps while a library call is held: nothing to wait for until it is released.
    void StepsWhileHeld(TIOInterface& itf, int n, double ms)
    {
        for (int i = 0; i < n; ++i) {
            clock.AdvanceMs(ms);
            itf.MachEsJetzt();
        }
    }
    // A U12 step ms after the last, the exchange it handed over made, and a
    // step in the same millisecond that takes its readings.
    void U12Exchange(TIOInterface& itf, double ms)
    {
        Steps(itf, 1, ms);
        ASSERT_TRUE(U12Worker().WaitIdle(kControlBoundMs));
        Steps(itf, 1, 0);
    }
    HwTestEnv env;
    FakeClock clock;
    ScopedClock scoped;
    int nestedSteps = 0;
};

// ---- AD-USB 3 and 4 -----------------------------------------------------------------------

TEST_F(ControlDevices, AdUsbServesItsFourPortsInTurnOneAStep)
{
    TControlDevicesControlLib sim("ADUSB3");
    ASSERT_NE(sim.h, nullptr) << dlerror();
    sim.Set("present", 5, 1);
    sim.Set("ain", 503, 2.5);
    sim.Set("din", 5, 0x1FF);
    TVoltcraft_AD_USB3 itf;
    EXPECT_EQ(itf.OutputPinCount, 10);
    EXPECT_EQ(itf.Ports[0]->Pins[3]->Name, "Analog IN3");
    EXPECT_EQ(itf.Ports[3]->Pins[7]->ShortName, "DO7");
    itf.BaseAddress = 5;
    itf.Ports[1]->Pins[0]->SetValue(-10);
    itf.Ports[1]->Pins[1]->SetValue(10);
    itf.Ports[3]->Pins[2]->SetValue(5);
    Start(itf);
    EXPECT_EQ(sim.Take(), Line("AdUsbCreate 1") + Line("AdUsbOpen 1", {"5"}));
    std::string analogIn;
    for (int c = 0; c < 8; ++c)
        analogIn += Line("AdUsbAnalogGet 1", {"5", std::to_string(c)});
    const std::string steps[] = {
        analogIn,
        Line("AdUsbAnalogPut 1", {"5", "0", "-10"}) + Line("AdUsbAnalogPut 1", {"5", "1", "10"}),
        Line("AdUsbDigitalGet 1", {"5"}),
        Line("AdUsbDigitalPut 1", {"5", "4"}),
        analogIn,
    };
    for (const std::string& expected : steps) {
        itf.MachEsJetzt();
        ASSERT_TRUE(AdUsb3Worker().WaitIdle(kControlBoundMs));
        EXPECT_EQ(sim.Take(), expected);
    }
    EXPECT_EQ(nestedSteps, 0) << "the 3 ms after a call are the worker's rest, not a wait of the step";
    EXPECT_EQ(itf.Ports[0]->Pins[3]->GetValue(), 2.5L);
    for (auto& pin : itf.Ports[2]->Pins)
        EXPECT_TRUE(pin->IsHigh()) << "0x1FF: only the low byte counts, all eight high";
    itf.SimStop();
    EXPECT_EQ(sim.Take(), Line("AdUsbClose 1"));
    EXPECT_TRUE(env.messages.empty());
}

// A module that takes its time over a call holds the worker, never the step:
// steps go on while the control holds a read, the value comes in a later
// step, and a stop waits for that call only.
TEST_F(ControlDevices, AdUsbStepsGoOnWhileTheControlHoldsACallAndTheValueComesLater)
{
    TControlDevicesControlLib sim("ADUSB3");
    ASSERT_NE(sim.h, nullptr) << dlerror();
    sim.Set("present", 0, 1);
    sim.Set("ain", 2, 1.5);
    TVoltcraft_AD_USB3 itf;
    Start(itf);
    sim.Take();
    sim.Hold("AdUsbAnalogGet");
    itf.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    EXPECT_EQ(sim.Holding(), 1) << "the step returned while its read is held";
    for (int i = 0; i < 50; ++i)
        itf.MachEsJetzt();
    EXPECT_EQ(sim.Holding(), 1);
    EXPECT_EQ(itf.Ports[0]->Pins[2]->GetValue(), 0.0L);
    sim.Release();
    ASSERT_TRUE(AdUsb3Worker().WaitIdle(kControlBoundMs));
    itf.MachEsJetzt();
    EXPECT_EQ(itf.Ports[0]->Pins[2]->GetValue(), 1.5L);
    ASSERT_TRUE(AdUsb3Worker().WaitIdle(kControlBoundMs));
    EXPECT_EQ(sim.Overlaps(), 0);
    EXPECT_EQ(nestedSteps, 0);

    // The stop while a read is held: the turn's further reads are not made.
    for (int i = 0; i < 2; ++i) { // the digital ports' turns
        itf.MachEsJetzt();
        ASSERT_TRUE(AdUsb3Worker().WaitIdle(kControlBoundMs));
    }
    sim.Take();
    sim.Hold("AdUsbAnalogGet");
    itf.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    EXPECT_EQ(sim.Holding(), 1);
    EXPECT_TRUE(vk::test::StopWhileHeld(AdUsb3Worker(), [&] { itf.SimStop(); }, [&] { sim.Release(); }))
        << "the stop returned while the library still held its call";
    EXPECT_EQ(sim.Take(), Line("AdUsbAnalogGet 1", {"0", "0"}) + Line("AdUsbClose 1"));
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(ControlDevices, AdUsb4LetsItsModuleGoAtTheStopAndAModuleThatDoesNotOpenIsLeftAlone)
{
    TControlDevicesControlLib sim("ADUSB4");
    sim.Set("present", 0, 1);
    TVoltcraft_AD_USB4 itf;
    for (int run = 1; run <= 2; ++run) {
        Start(itf);
        EXPECT_TRUE(itf.Running);
        itf.SimStop();
        EXPECT_EQ(sim.Live(), 0) << "the stop frees the control, which has no close";
        const std::string n = std::to_string(run);
        EXPECT_EQ(sim.Take(), Line("AdUsbCreate " + n) + Line("AdUsbOpen " + n, {"0"}) + Line("AdUsbFree " + n));
    }
    itf.BaseAddress = 9;
    Start(itf);
    EXPECT_FALSE(itf.Running);
    Steps(itf, 4);
    itf.SimStop();
    EXPECT_EQ(sim.Take(), Line("AdUsbCreate 3") + Line("AdUsbOpen 3", {"9"}));
    EXPECT_TRUE(env.messages.empty()) << "a module that is not there is no message";
}

TEST_F(ControlDevices, AnAdUsbControlErrorIsSaidOnceAndTheRunGoesOn)
{
    TControlDevicesControlLib sim("ADUSB3");
    sim.Set("present", 0, 1);
    sim.Set("ain", 0, 1.0);
    TVoltcraft_AD_USB3 itf;
    itf.Ports[0]->Pins[0]->Used = true;
    itf.Ports[0]->Pins[0]->SetValue(7);
    Start(itf);
    sim.Switch("fail", true);
    Steps(itf, 8);
    EXPECT_TRUE(itf.Running);
    EXPECT_EQ(itf.Ports[0]->Pins[0]->GetValue(), 7.0L) << "a failed read sets nothing";
    sim.Switch("fail", false);
    sim.Take();
    Steps(itf, 4);
    EXPECT_EQ(itf.Ports[0]->Pins[0]->GetValue(), 1.0L);
    itf.SimStop();
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].rfind("Voltcraft AD-USB 3: ", 0), 0u) << env.messages[0];
    EXPECT_NE(env.messages[0].find("analog value"), std::string::npos) << env.messages[0];
}

// ---- a missing library --------------------------------------------------------------------

TEST_F(ControlDevices, AMissingLibraryKeepsThePageClosedAndIsSaidAtAStart)
{
    test::TempDir empty;
    SetProgramFolder(empty.path());
    int dialogs = 0;
    SetModalRunner([&](QDialog&) {
        ++dialogs;
        return 1;
    });
    TVoltcraft_AD_USB3 ad3;
    TVoltcraft_AD_USB4 ad4;
    TLabJack_U12 u12;
    TPhidgets_IFK ifk;
    ifk.BaseAddress = 77;
    for (TIOInterface* itf : std::initializer_list<TIOInterface*>{&ad3, &ad4, &u12, &ifk}) {
        SCOPED_TRACE(itf->ClassName());
        env.messages.clear();
        {
            TControlPage page(*itf);
            EXPECT_EQ(itf->RunConfigDialog(), 2) << "the page counts as cancelled";
        }
        ASSERT_EQ(env.messages.size(), 1u);
        const std::string caption = itf == &ifk ? "Phidgets" : itf->Name;
        EXPECT_EQ(env.messages[0].rfind(caption + ": ", 0), 0u) << env.messages[0];
        Start(*itf);
        Steps(*itf, 3, 200);
        EXPECT_FALSE(itf->Running);
        itf->SimStop();
        EXPECT_EQ(env.messages.size(), 2u) << "said at the start";
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_NE(env.messages[0].find("Phidgets21 library 2.1.8"), std::string::npos) << env.messages[0];
}

// ---- LabJack U12 --------------------------------------------------------------------------

TEST_F(ControlDevices, U12ExchangeSendsMasksAndClampedOutputsAtMostEvery101Ms)
{
    TControlDevicesControlLib sim("LJACKUWX");
    ASSERT_NE(sim.h, nullptr) << dlerror();
    TLabJack_U12 itf;
    EXPECT_EQ(itf.OutputPinCount, 44);
    itf.BaseAddress = 3;
    // Direction pins high: every line an input.
    for (int port : {TLabJack_U12::IODir, TLabJack_U12::DDir})
        for (auto& p : itf.Port(port).Pins)
            p->SetValue(5);
    itf.Port(TLabJack_U12::AOut).Pins[0]->SetValue(7);
    itf.Port(TLabJack_U12::AOut).Pins[1]->SetValue(-1);
    itf.Port(TLabJack_U12::ControlPort).Pins[0]->SetValue(5); // /RES high: no reset
    itf.Port(TLabJack_U12::ControlPort).Pins[1]->SetValue(5); // LED on
    sim.Set("din", 0, 0x8001);
    sim.Set("ioin", 0, 0x4);
    sim.Set("counter", 0, 42);
    sim.Set("ain", 5, 1.25);
    Start(itf);
    EXPECT_EQ(sim.Take(), Line("U12Create 1") + Line("U12Pack 1", {"0", "1", "2", "3"}) +
                              Line("U12Pack 1", {"4", "5", "6", "7"}) + Line("U12Pack 1", {"8", "9", "10", "11"}) +
                              Line("U12Pack 1", {"0", "0", "0", "0"}));
    Steps(itf, 1, 100);
    ASSERT_TRUE(U12Worker().WaitIdle(kControlBoundMs));
    EXPECT_EQ(sim.Take(), "") << "the first exchange comes more than 100 ms after the start";
    U12Exchange(itf, 2);
    const std::string exchange = sim.Take();
    EXPECT_EQ(exchange.substr(0, exchange.find('\n') + 1),
              Line("U12Update 1", {"3", "0", "0", "0", "0", "0", "1", "0", "5", "0"}));
    EXPECT_EQ(sim.Get("ao", 0), 5.0) << "7 V goes out as 5.0";
    EXPECT_EQ(sim.Get("ao", 1), 0.0) << "-1 V goes out as 0.0";
    EXPECT_EQ(sim.Get("led", 0), 1.0);
    EXPECT_EQ(itf.Port(TLabJack_U12::CounterPort).Pins[0]->GetValue(), 42.0L);
    EXPECT_TRUE(itf.Port(TLabJack_U12::DIn).Pins[0]->IsHigh());
    EXPECT_TRUE(itf.Port(TLabJack_U12::DIn).Pins[15]->IsHigh());
    EXPECT_FALSE(itf.Port(TLabJack_U12::DIn).Pins[1]->IsHigh());
    EXPECT_TRUE(itf.Port(TLabJack_U12::IOIn).Pins[2]->IsHigh());
    EXPECT_NEAR(double(itf.Port(TLabJack_U12::AIn).Pins[5]->GetValue()), 1.25, 1e-6);
    Steps(itf, 50, 2);
    ASSERT_TRUE(U12Worker().WaitIdle(kControlBoundMs));
    EXPECT_EQ(sim.Take(), "") << "steps less than 101 ms apart leave the module alone";
    itf.SimStop();
}

TEST_F(ControlDevices, U12DifferentialPairShowsOnBothPinsInItsOwnRange)
{
    TControlDevicesControlLib sim("LJACKUWX");
    TLabJack_U12 itf;
    TIOPort& ain = itf.Port(TLabJack_U12::AIn);
    TPin& ai2 = *ain.Pins[2];
    TLabJack_U12::Mode(ai2) = 1;
    TLabJack_U12::RangeIndex(ai2) = 5;
    ai2.Max = TLabJack_U12::RangeMax(5);
    ai2.Min = -ai2.Max;
    sim.Set("ain", 2, 0.5);
    sim.Set("ain", 3, 0.7);
    sim.Set("diff", 1, -1.5);
    Start(itf);
    EXPECT_NE(sim.Take().find(Line("U12Pack 1", {"0", "5", "0", "0"})), std::string::npos);
    U12Exchange(itf, 200);
    const std::string calls = sim.Take();
    EXPECT_NE(calls.find(Line("U12Sample 1", {"0", "0", "0", "0", "0", "4", std::to_string(0x0B0A0908),
                                                std::to_string(0x0500), "0"})),
              std::string::npos)
        << calls;
    EXPECT_NEAR(double(ai2.GetValue()), -1.5, 1e-6);
    EXPECT_NEAR(double(ain.Pins[3]->GetValue()), -1.5, 1e-6);
    EXPECT_NEAR(double(ain.Pins[1]->GetValue()), 0.0, 1e-6);
    EXPECT_EQ(ai2.Min, -2.0L);
    EXPECT_EQ(ain.Pins[3]->Max, 10.0L) << "AI3 keeps its range";
    itf.SimStop();

    // Read back, every analog input's min is its negative max; only the even ones are configurable.
    ain.Pins[3]->Min = 0;
    ain.Pins[3]->Configurable = true;
    TStream s;
    TWriter w(s);
    itf.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TLabJack_U12 back;
    back.readFromStream(s, r);
    TIOPort& b = back.Port(TLabJack_U12::AIn);
    EXPECT_EQ(b.Pins[2]->Min, -2.0L);
    EXPECT_EQ(TLabJack_U12::Mode(*b.Pins[2]), 1);
    EXPECT_EQ(b.Pins[3]->Min, -10.0L);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(b.Pins[i]->Configurable, i % 2 == 0) << i;
}

TEST_F(ControlDevices, U12LocalIdThatIsNoNumberKeepsTheOneBefore)
{
    TControlDevicesControlLib sim("LJACKUWX");
    TLabJack_U12 itf;
    itf.BaseAddress = 12;
    {
        TControlPage page(itf);
        ASSERT_NE(page.Edit("LocalID"), nullptr);
        EXPECT_EQ(page.Edit("LocalID")->text().toStdString(), "12");
        page.Edit("LocalID")->setText("x1");
        page.Ok();
    }
    EXPECT_EQ(itf.BaseAddress, 12);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("Local ID"), std::string::npos) << env.messages[0];
    {
        TControlPage page(itf);
        page.Edit("LocalID")->setText("7");
        page.Ok();
    }
    EXPECT_EQ(itf.BaseAddress, 7);
}

TEST_F(ControlDevices, AFailingU12CallEndsTheExchangeSaidOnce)
{
    TControlDevicesControlLib sim("LJACKUWX");
    sim.Set("ain", 0, 3);
    TLabJack_U12 itf;
    Start(itf);
    sim.Switch("fail", true);
    for (int i = 0; i < 3; ++i)
        U12Exchange(itf, 200);
    EXPECT_EQ(itf.Port(TLabJack_U12::AIn).Pins[0]->GetValue(), 0.0L);
    sim.Switch("fail", false);
    U12Exchange(itf, 200);
    EXPECT_NEAR(double(itf.Port(TLabJack_U12::AIn).Pins[0]->GetValue()), 3.0, 1e-6) << "the next exchange tries again";
    itf.SimStop();
    EXPECT_EQ(env.messages.size(), 1u);
}

// A module that takes its time holds the worker, never the step: steps go
// on while the update is held, and the count comes in a later step. A stop
// waits for the call under way and lets the exchange start no further call.
TEST_F(ControlDevices, U12StepsGoOnWhileAnExchangeIsHeldAndAStopWaitsForIt)
{
    TControlDevicesControlLib sim("LJACKUWX");
    sim.Set("counter", 0, 42);
    TLabJack_U12 itf;
    itf.Port(TLabJack_U12::ControlPort).Pins[0]->SetValue(5); // /RES high: no reset
    Start(itf);
    sim.Take();
    sim.Hold("U12Update");
    StepsWhileHeld(itf, 1, 200);
    ASSERT_TRUE(sim.Held());
    StepsWhileHeld(itf, 50, 200);
    EXPECT_EQ(sim.Holding(), 1) << "the steps returned while the update is held";
    TPin& count = *itf.Port(TLabJack_U12::CounterPort).Pins[0];
    EXPECT_EQ(count.GetValue(), 0.0L);
    sim.Release();
    ASSERT_TRUE(U12Worker().WaitIdle(kControlBoundMs));
    std::string log = sim.Take();
    EXPECT_EQ(Occurrences(log, "U12Update"), 1u) << "one exchange while it was held: " << log;
    EXPECT_EQ(Occurrences(log, "U12Sample"), 3u) << log;
    Steps(itf, 1, 0);
    EXPECT_EQ(count.GetValue(), 42.0L);
    ASSERT_TRUE(U12Worker().WaitIdle(kControlBoundMs));
    sim.Take();

    sim.Hold("U12Update");
    StepsWhileHeld(itf, 1, 200);
    ASSERT_TRUE(sim.Held());
    EXPECT_TRUE(vk::test::StopWhileHeld(U12Worker(), [&] { itf.SimStop(); }, [&] { sim.Release(); }))
        << "the stop returned while the library still held its call";
    log = sim.Take();
    EXPECT_EQ(Occurrences(log, "U12Update"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "U12Sample"), 0u) << "no call after the stop: " << log;
    EXPECT_EQ(sim.Overlaps(), 0);
}

// ---- Phidgets ------------------------------------------------------------------------------

TEST_F(ControlDevices, PhidgetsKitPinsFollowTheBoardsCounts)
{
    TControlDevicesControlLib sim("phidget21");
    ASSERT_NE(sim.h, nullptr) << dlerror();
    TPhidgets_IFK ifk;
    ASSERT_EQ(ifk.Ports.size(), 3u);
    EXPECT_EQ(ifk.DOut->Pins.size(), 8u);
    EXPECT_EQ(ifk.DOut->Pins[0]->Name, "DOut0");
    EXPECT_EQ(ifk.DIn->Pins.size(), 8u);
    EXPECT_EQ(ifk.DIn->Pins[7]->Name, "Digital IN7");
    EXPECT_EQ(ifk.Sensors->Pins.size(), 8u);
    EXPECT_EQ(ifk.Sensors->Pins[1]->Name, "Sensor 1");
    EXPECT_EQ(ifk.BiboName(), "Phidgets\rInterface Kit");
    sim.Set("count", 265, 4);
    sim.Set("count", 266, 2);
    sim.Set("count", 267, 3);
    sim.Take();
    {
        TControlPage page(ifk);
        page.Edit("SerialNo")->setText("31337");
        page.Ok();
    }
    EXPECT_EQ(ifk.SerialNumber(), 31337);
    // The counts come from the board's own thread; the pins follow.
    ASSERT_TRUE(vk::test::PumpUntil([&] { return ifk.DOut->Pins.size() == 4u; }, 10000));
    EXPECT_EQ(sim.Take(), Line("Open 1", {"31337"}) + Line("WaitForAttachment 1", {"1000"}) +
                              Line("GetCount 1", {"265"}) + Line("GetCount 1", {"266"}) +
                              Line("GetCount 1", {"267"}) + Line("Close 1"));
    EXPECT_EQ(ifk.DOut->Pins.size(), 4u);
    EXPECT_EQ(ifk.DIn->Pins.size(), 2u);
    EXPECT_EQ(ifk.Sensors->Pins.size(), 3u);
    EXPECT_EQ(ifk.PinCount(), 9);
    // A motor controller without a board has one motor of four pins.
    TPhidgets_Motor motor;
    EXPECT_EQ(motor.DOut->Pins.size(), 4u);
    EXPECT_TRUE(env.messages.empty());
}

// OK on the page does not wait for the board to attach: the component's
// edit returns while the library still waits for the board, and the
// component takes the board's pins once they are in.
TEST_F(ControlDevices, PhidgetsOkDoesNotWaitForTheBoardAndTheComponentTakesItsPinsLater)
{
    TControlDevicesControlLib sim("phidget21");
    ASSERT_NE(sim.h, nullptr) << dlerror();
    auto hold = sim.fn<decltype(&Sim_Hold)>("Sim_Hold");
    auto held = sim.fn<decltype(&Sim_Held)>("Sim_Held");
    auto holding = sim.fn<decltype(&Sim_Holding)>("Sim_Holding");
    auto hw = MakeObject<TBTHardware>("TBTHardware");
    hw->SetInterface(std::make_unique<TPhidgets_IFK>());
    auto& ifk = static_cast<TPhidgets_IFK&>(*hw->Interface);
    ASSERT_EQ(hw->Inputs.size(), 8u);
    ASSERT_EQ(hw->Outputs.size(), 16u);
    sim.Set("count", 265, 2);
    sim.Set("count", 266, 3);
    sim.Set("count", 267, 1);
    hold("WaitForAttachment");
    SetModalRunner([&ifk](QDialog& d) {
        auto* p = qobject_cast<THwPropDialog*>(&d);
        auto* serial = qobject_cast<QLineEdit*>(ifk.SettingsEditor("SerialNo"));
        EXPECT_NE(serial, nullptr);
        if (!serial || !p)
            return 2;
        serial->setText("4711");
        p->OkClick();
        return d.result();
    });
    EXPECT_EQ(hw->EditProperties(), 1);
    SetModalRunner(nullptr);
    EXPECT_EQ(ifk.SerialNumber(), 4711);
    ASSERT_EQ(held(10000), 1);
    EXPECT_EQ(holding(), 1) << "OK returned while the library waits for the board";
    EXPECT_EQ(hw->Inputs.size(), 8u) << "the pins stay until the counts are in";
    sim.fn<decltype(&Sim_Release)>("Sim_Release")();
    ASSERT_TRUE(vk::test::PumpUntil([&] { return hw->Inputs.size() == 2u; }, 10000));
    EXPECT_EQ(hw->Outputs.size(), 4u);
    EXPECT_EQ(hw->In(1).Name, ifk.Pins[1]->ShortName);
    EXPECT_EQ(ifk.DIn->Pins.size(), 3u);
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(ControlDevices, PhidgetsKitSendsOutputsOnlyWhenTheyChangeAndShowsInputsInverted)
{
    TControlDevicesControlLib sim("phidget21");
    sim.Set("get", 3501, 1);
    sim.Set("get", 4002, 512);
    TPhidgets_IFK ifk;
    ifk.DOut->Pins[1]->SetValue(5);
    // Without a serial number the board is left alone.
    Start(ifk);
    sim.Take();
    Steps(ifk, 3, 20);
    ifk.SimStop();
    EXPECT_EQ(sim.Take(), "");

    ifk.SerialNumber() = 99;
    Start(ifk);
    EXPECT_EQ(sim.Take(), Line("Open 1", {"99"}));
    ifk.MachEsJetzt();
    std::string expected;
    for (int i = 0; i < 8; ++i)
        expected += Line("SetBool 1", {"32", std::to_string(i), i == 1 ? "-1" : "0"});
    for (int i = 0; i < 8; ++i)
        expected += Line("GetBool 1", {"35", std::to_string(i)});
    for (int i = 0; i < 8; ++i)
        expected += Line("GetInt 1", {"40", std::to_string(i)});
    EXPECT_EQ(sim.Take(), expected);
    EXPECT_TRUE(ifk.DIn->Pins[0]->IsHigh());
    EXPECT_FALSE(ifk.DIn->Pins[1]->IsHigh()) << "an input the library reports as true shows 0.0";
    EXPECT_EQ(ifk.Sensors->Pins[2]->GetValue(), 512.0L);
    Steps(ifk, 1, 20);
    EXPECT_EQ(sim.Take().find("SetBool"), std::string::npos) << "unchanged outputs are not sent again";
    ifk.DOut->Pins[1]->SetValue(0);
    Steps(ifk, 1, 20);
    EXPECT_NE(sim.Take().find(Line("SetBool 1", {"32", "1", "0"})), std::string::npos);
    ifk.SimStop();
    EXPECT_EQ(sim.Take(), Line("Close 1"));
}

TEST_F(ControlDevices, PhidgetsAdvancedServoClampsToItsSpanAndErrorsAreSaidOnce)
{
    TControlDevicesControlLib sim("phidget21");
    TPhidgets_AdvancedServo servo;
    servo.SerialNumber() = 5;
    Start(servo);
    // The motors are engaged in the first step, 800 ms after opening, while
    // the circuit steps on; the start itself does not wait.
    EXPECT_EQ(sim.Take().find("SetBool"), std::string::npos);
    EXPECT_EQ(nestedSteps, 0);
    ASSERT_EQ(servo.DOut->Pins.size(), 4u);
    servo.DOut->Pins[0]->SetValue(200);
    servo.DOut->Pins[1]->SetValue(-5);
    servo.DOut->Pins[2]->SetValue(90.5);
    servo.MachEsJetzt();
    const std::string first = sim.Take();
    EXPECT_NE(first.find("SetBool 1 38 7 -1"), std::string::npos) << first;
    EXPECT_LT(first.find("SetBool 1 38 7 -1"), first.find("SetDouble")) << "engaged before the positions";
    EXPECT_EQ(sim.Get("set", 3200), 180.0);
    EXPECT_EQ(sim.Get("set", 3201), 0.0);
    EXPECT_EQ(sim.Get("set", 3202), 90.5);
    EXPECT_GE(nestedSteps, 1000) << "800 ms to engage and 200 ms for the circuit";
    sim.Switch("fail", true);
    Steps(servo, 3, 300);
    EXPECT_TRUE(servo.Running);
    servo.SimStop();
    EXPECT_EQ(env.messages.size(), 1u);
}

// In a slow run the advanced servo closes 500 ms after its stop, on its own
// worker: the stop returns at once, and a start before then closes first.
TEST_F(ControlDevices, PhidgetsAdvancedServoClosesLateWithoutHoldingTheStop)
{
    TControlDevicesControlLib sim("phidget21");
    TPhidgets_AdvancedServo servo;
    servo.SerialNumber() = 5;
    Start(servo);
    servo.MachEsJetzt();
    sim.Take();
    Program().FastMode = false;   // after the engaging step: a slow run paces its waits
    sim.Hold("Close");
    servo.SimStop();
    EXPECT_EQ(sim.Holding(), 0) << "the close waits its 500 ms on the worker";
    EXPECT_EQ(sim.Take().find("Close"), std::string::npos);
    sim.Release();
    servo.SimStart();
    const std::string restart = sim.Take();
    ASSERT_NE(restart.find("Close 1"), std::string::npos) << restart;
    EXPECT_LT(restart.find("Close 1"), restart.find("Open")) << restart;
    servo.SimStop();
    Program().FastMode = true;
}

} // namespace
