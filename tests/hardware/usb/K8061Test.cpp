// The K8061 board in a circuit: a hardware component hosting the interface is
// stepped by hand, as the sheet's step calls it, against the simulated board
// library loaded from the program folder. The library's calls run on its
// worker: a step here lets the worker make the exchange it asked for, and the
// inputs read reach the circuit in the step after.
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_Velleman_K8061.h"
#include "hardware/usb/UsbRegister.h"
#include "hardware/usb/io_Velleman_K8061_USB.h"
#include "platform/IniFile.h"
#include "platform/vendor/ControlSim.h"
#include "platform/vendor/K8061/K8061_sim.h"

#include "hardware/framework/HwTestEnv.h"

#include <dlfcn.h>
#include "support/HeldCall.h"

#include <gtest/gtest.h>

#include <QSpinBox>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace vk;

namespace {

const std::string kFolder = VK_BINARY_DIR "/vendor-sim/K8061";
const std::string kIncompleteFolder = VK_BINARY_DIR "/vendor-sim/K8061-incomplete";
// The bound of every wait for the library's worker: generous, for a loaded
// machine; a test that passes never waits it out.
constexpr int kK8061BoundMs = 10000;

// The simulated library's control entries, on a reference of the test's own.
#define K8061_SIM(name) fn<decltype(&name)>(#name)
struct TK8061Sim {
    explicit TK8061Sim(const std::string& folder = kFolder) : h(dlopen((folder + "/K8061.so").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (h)
            K8061_SIM(SimK8061_Reset)();
    }
    ~TK8061Sim()
    {
        if (h)
            dlclose(h);
    }
    template <class F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(h, name)); }
    void SetPresent(int card, bool on) const { K8061_SIM(SimK8061_SetPresent)(card, on); }
    void SetAnalog(int card, int ch, int v) const { K8061_SIM(SimK8061_SetAnalogInput)(card, ch, v); }
    void SetDigital(int card, int bits) const { K8061_SIM(SimK8061_SetDigitalInputs)(card, bits); }
    int AnalogOut(int card, int ch) const { return K8061_SIM(SimK8061_GetAnalogOutput)(card, ch); }
    int DigitalOut(int card) const { return K8061_SIM(SimK8061_GetDigitalOutputs)(card); }
    int Pwm(int card) const { return K8061_SIM(SimK8061_GetPWM)(card); }
    bool IsOpen(int card) const { return K8061_SIM(SimK8061_IsOpen)(card) != 0; }
    int Calls(const char* entry = nullptr) const { return K8061_SIM(SimK8061_CallCount)(entry); }
    std::string Log() const
    {
        auto get = K8061_SIM(SimK8061_CallLog);
        std::string s(size_t(get(nullptr, 0)), '\0');
        get(s.data(), int32_t(s.size() + 1));
        return s;
    }
    void ClearCalls() const { K8061_SIM(SimK8061_ClearCalls)(); }
    // The gate: calls of the entry wait until Release.
    void Hold(const char* entry) const { K8061_SIM(Sim_Hold)(entry); }
    void Release() const { K8061_SIM(Sim_Release)(); }
    bool Held() const { return K8061_SIM(Sim_Held)(kK8061BoundMs) != 0; }
    int Holding() const { return K8061_SIM(Sim_Holding)(); }
    int Overlaps() const { return K8061_SIM(Sim_Overlaps)(); }
    void* h;
};
#undef K8061_SIM

// The circuit's side of the board: one output per input of the component.
class TK8061Source : public TIOBauteil {
    VK_CLASS(TK8061Source)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetOutputCount(17);
    }
    void Calculate() override {}
};

// Component inputs (the interface's output pins) and outputs.
enum { kAO1 = 0, kDO1 = 8, kPWM = 16 };
enum { kAI1 = 0, kDI1 = 8 };

// One board in a circuit: a source for its output pins and the component.
struct TBoardInCircuit {
    std::unique_ptr<TK8061Source> src = MakeObject<TK8061Source>();
    std::unique_ptr<TBTHardware> dev = MakeObject<TBTHardware>("TBTHardware");
    TK8061* itf = nullptr;
    int nestedSteps = 0;

    explicit TBoardInCircuit(int card)
    {
        dev->SetInterface(std::make_unique<TK8061>());
        itf = static_cast<TK8061*>(dev->Interface.get());
        itf->BaseAddress = card;
        for (int i = 0; i < 17; ++i) {
            dev->In(i).Driver = &src->Out(i);
            dev->In(i).Connected = true;
        }
        for (int i = 0; i < dev->OutputCount; ++i)
            dev->Out(i).Connected = true;
    }
    void Set(int input, Extended v) { src->Out(input).Value = v; }
    // The component's outputs carry the interface's inputs in reverse order.
    Extended Get(int input) const { return dev->Out(dev->OutputCount - 1 - input).Value; }
    void Start()
    {
        auto nested = [this] {
            ++nestedSteps;
            dev->Calculate();
        };
        itf->OnWait = nested;
        for (auto& p : itf->Ports)
            p->OnWait = nested;
        dev->SimStart();
    }
    // One step, then the worker's exchange.
    void Step()
    {
        src->Calculate();
        dev->Calculate();
        ASSERT_TRUE(K8061Worker().WaitIdle(kK8061BoundMs));
    }
};

struct K8061Circuit : ::testing::Test {
    HwTestEnv env;
    TK8061Sim sim;

    void SetUp() override
    {
        ASSERT_NE(sim.h, nullptr) << dlerror();
        UnloadK8061DLL();
        SetProgramFolder(kFolder);
        env.CollectMessages();
        SetEventPump([] {});
    }
    void TearDown() override { UnloadK8061DLL(); }
};

std::string AnalogLine(int card, std::initializer_list<int> v)
{
    std::string s = "OutputAllAnalog " + std::to_string(card);
    for (int x : v)
        s += " " + std::to_string(x);
    return s + "\n";
}

} // namespace

TEST(K8061, PortsAndPins)
{
    HwTestEnv env;
    SetUiLanguage(1);
    TK8061 k;
    SetUiLanguage(0);
    ASSERT_EQ(k.Ports.size(), 5u);
    EXPECT_EQ(k.Ports[0]->Pins[7]->Name, "Analogue input 8");
    EXPECT_EQ(k.Ports[4]->Name, "PWM");
    EXPECT_EQ(k.Ports[4]->Pins[0]->Name, "Pulse width [%]");
    std::string names;
    for (auto& p : k.Pins)
        names += p->ShortName + " ";
    EXPECT_EQ(names, "AO1 AO2 AO3 AO4 AO5 AO6 AO7 AO8 DO1 DO2 DO3 DO4 DO5 DO6 DO7 DO8 PWM "
                     "AI1 AI2 AI3 AI4 AI5 AI6 AI7 AI8 DI1 DI2 DI3 DI4 DI5 DI6 DI7 DI8 ");
    EXPECT_EQ(k.OutputPinCount, 17);
    EXPECT_EQ(k.Praefix(), "K8061-");
    EXPECT_EQ(k.BiboName(), "Velleman K8061\rUSB-Interface");
    struct Range {
        int port;
        Extended max;
        int rawMax;
        bool configurable;
    } const ranges[] = {{0, 10, 1023, true}, {1, 5, 255, false}, {2, 10, 255, true}, {3, 5, 255, false},
                        {4, 100, 1023, false}};
    for (const Range& r : ranges) {
        const TPin& p = *k.Ports[size_t(r.port)]->Pins[0];
        EXPECT_EQ(p.Max, r.max) << r.port;
        EXPECT_EQ(p.RawMax, r.rawMax) << r.port;
        EXPECT_EQ(p.Configurable, r.configurable) << r.port;
    }
}

TEST_F(K8061Circuit, FirstStepSendsEverythingThenOnlyChangesToTheCardAddress)
{
    sim.SetPresent(3, true);
    TBoardInCircuit b(3);
    b.Set(kAO1 + 1, 10);
    b.Set(kAO1 + 7, 4);
    b.Set(kDO1 + 0, 5);
    b.Set(kDO1 + 7, 5);
    b.Set(kPWM, 100);
    b.Start();
    EXPECT_EQ(sim.Calls("OpenDevice"), 8);
    EXPECT_TRUE(sim.IsOpen(3));
    sim.ClearCalls();
    b.Step();
    EXPECT_EQ(sim.Log(), "ReadAllAnalog 3\nReadAllDigital 3\n" + AnalogLine(3, {0, 255, 0, 0, 0, 0, 0, 102}) +
                             "OutputAllDigital 3 129\nOutputPWM 3 1023\n");
    EXPECT_EQ(sim.AnalogOut(3, 8), 102);
    EXPECT_EQ(sim.DigitalOut(3), 0x81);
    EXPECT_EQ(sim.Pwm(3), 1023);
    // The rests after the calls are the worker's, not waits of the step.
    EXPECT_EQ(b.nestedSteps, 0);

    // Less than one raw step (10/255 V) on AO2: nothing is sent.
    sim.ClearCalls();
    b.Set(kAO1 + 1, 9.99);
    b.Set(kPWM, 99.99);
    b.Step();
    EXPECT_EQ(sim.Log(), "ReadAllAnalog 3\nReadAllDigital 3\n");

    // One of eight changes: all eight go out.
    sim.ClearCalls();
    b.Set(kAO1 + 4, 2);
    b.Set(kPWM, 25);
    b.Step();
    EXPECT_EQ(sim.Calls("OutputAllAnalog"), 1);
    EXPECT_NE(sim.Log().find(AnalogLine(3, {0, 255, 0, 0, 51, 0, 0, 102})), std::string::npos) << sim.Log();
    EXPECT_EQ(sim.Pwm(3), 256); // 25 % of 1023, rounded
    EXPECT_EQ(sim.Calls("OutputAllDigital"), 0);
}

TEST_F(K8061Circuit, InputsReachTheCircuit)
{
    TBoardInCircuit b(0);
    b.Start();
    struct Case {
        int ch, raw, bits;
    } const cases[] = {{1, 0, 0x00}, {4, 1023, 0xFF}, {8, 512, 0x81}};
    for (const Case& c : cases) {
        sim.SetAnalog(0, c.ch, c.raw);
        sim.SetDigital(0, c.bits);
        b.Step();
        b.Step(); // takes what the first one read
        EXPECT_DOUBLE_EQ(double(b.Get(kAI1 + c.ch - 1)), c.raw * 10.0 / 1023) << c.ch;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(b.Get(kDI1 + i), (c.bits >> i) & 1 ? 5.0L : 0.0L) << c.bits << " bit " << i;
    }
}

// A board that takes its time over a call holds the worker, never the step:
// steps go on while the library holds a read, and what it read comes in a
// later step. A stop while a call is held waits for that call only.
TEST_F(K8061Circuit, StepsGoOnWhileTheLibraryHoldsACallAndTheInputsComeLater)
{
    TBoardInCircuit b(0);
    b.Start();
    b.Step();
    sim.ClearCalls();
    sim.SetAnalog(0, 1, 1023);
    sim.Hold("ReadAllAnalog");
    b.src->Calculate();
    b.dev->Calculate();
    ASSERT_TRUE(sim.Held());
    EXPECT_EQ(sim.Holding(), 1) << "the step returned while its read is held";
    b.Set(kDO1 + 2, 5);
    for (int i = 0; i < 50; ++i) {
        b.src->Calculate();
        b.dev->Calculate();
    }
    EXPECT_EQ(sim.Holding(), 1);
    EXPECT_EQ(b.Get(kAI1), 0);
    sim.Release();
    ASSERT_TRUE(K8061Worker().WaitIdle(kK8061BoundMs));
    b.Step();
    EXPECT_EQ(b.Get(kAI1), 10);
    EXPECT_EQ(sim.DigitalOut(0), 4);
    EXPECT_EQ(sim.Calls("OutputAllDigital"), 1) << "sent once, on the change";
    EXPECT_EQ(sim.Overlaps(), 0);
    EXPECT_EQ(b.nestedSteps, 0);

    sim.ClearCalls();
    sim.Hold("ReadAllAnalog");
    b.src->Calculate();
    b.dev->Calculate();
    ASSERT_TRUE(sim.Held());
    EXPECT_TRUE(vk::test::StopWhileHeld(K8061Worker(), [&] { b.dev->SimStop(); }, [&] { sim.Release(); }))
        << "the stop returned while the library still held its call";
    EXPECT_EQ(sim.Log(), "ReadAllAnalog 0\nCloseDevices\n");
    EXPECT_FALSE(K8061Loaded);
}

TEST_F(K8061Circuit, EveryRunLoadsTheLibraryAndEveryStopFreesIt)
{
    TBoardInCircuit b(0);
    b.Set(kAO1, 10);
    for (int run = 0; run < 2; ++run) {
        sim.ClearCalls();
        b.Start();
        EXPECT_TRUE(K8061Loaded) << run;
        EXPECT_EQ(sim.Calls("OpenDevice"), 8);
        b.Step();
        // Each run's first step sends again, even unchanged.
        EXPECT_EQ(sim.Calls("OutputAllAnalog"), 1) << run;
        EXPECT_EQ(sim.Calls("OutputPWM"), 1) << run;
        b.dev->SimStop();
        EXPECT_FALSE(K8061Loaded) << run;
        EXPECT_FALSE(K8061Library().Loaded());
        EXPECT_FALSE(sim.IsOpen(0));
        EXPECT_EQ(sim.Calls("CloseDevices"), 1);
    }
}

TEST_F(K8061Circuit, FirstStopClosesForAllBoardsAndTheOthersCallNothing)
{
    sim.SetPresent(1, true);
    TBoardInCircuit a(0), b(1);
    a.Set(kDO1, 5);
    b.Set(kDO1 + 1, 5);
    a.Start();
    b.Start();
    EXPECT_EQ(sim.Calls("OpenDevice"), 16);
    a.Step();
    b.Step();
    EXPECT_EQ(sim.DigitalOut(0), 1);
    EXPECT_EQ(sim.DigitalOut(1), 2);
    a.dev->SimStop();
    EXPECT_FALSE(sim.IsOpen(1));
    sim.ClearCalls();
    b.Step();
    b.dev->SimStop();
    EXPECT_EQ(sim.Calls(), 0);
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(K8061Circuit, MissingLibraryOrEntryLeavesTheInterfaceIdleWithoutAMessage)
{
    TK8061Sim incomplete(kIncompleteFolder);
    ASSERT_NE(incomplete.h, nullptr);
    QTemporaryDir empty;
    struct Case {
        std::string folder;
        std::vector<std::string> missing;
    } const cases[] = {{empty.path().toStdString(), {}}, {kIncompleteFolder, {"OutputPWM"}}};
    for (const Case& c : cases) {
        SetProgramFolder(c.folder);
        TBoardInCircuit b(0);
        b.itf->Ports[0]->Pins[0]->SetValue(3.3); // kAI1 as the last run left it
        b.Set(kAO1, 10);
        b.Start();
        EXPECT_FALSE(K8061Loaded);
        EXPECT_EQ(K8061Library().MissingEntries(), c.missing);
        for (int i = 0; i < 3; ++i)
            b.Step();
        b.dev->SimStop();
        EXPECT_NEAR(double(b.Get(kAI1)), 3.3, 1e-12);
        EXPECT_EQ(b.nestedSteps, 0);
        EXPECT_EQ(sim.Calls() + incomplete.Calls(), 0);
    }
    EXPECT_TRUE(env.messages.empty());

    // Installed before the next run: found at its start.
    SetProgramFolder(kFolder);
    TBoardInCircuit b(0);
    b.Set(kAO1, 10);
    b.Start();
    b.Step();
    EXPECT_EQ(sim.AnalogOut(0, 1), 255);
    b.dev->SimStop();
}

TEST(K8061Settings, CardAddressUnderDeviceAndOnThePage)
{
    HwTestEnv env;
    QTemporaryDir dir;
    TIniFile ini(dir.filePath("hw.ini").toStdString());
    TK8061 k;
    k.BaseAddress = 7;
    k.SaveSettings(ini, "1.K8061-1");
    EXPECT_EQ(ini.ReadString("1.K8061-1", "Device", ""), "0007");
    EXPECT_EQ(ini.ReadString("1.K8061-1", "Name", ""), "Velleman K8061");
    TK8061 r;
    r.LoadSettings(ini, "1.K8061-1");
    EXPECT_EQ(r.BaseAddress, 7);
    EXPECT_EQ(r.Ports[4]->BaseAddress, 7);

    RegisterUsbInterfaceClasses();
    auto dev = MakeObject<TBTHardware>("TBTHardware");
    dev->SetInterface(CreateInterface("TK8061"));
    SetModalRunner([](QDialog& d) {
        auto* p = qobject_cast<THwPropDialog*>(&d);
        QSpinBox* spin = nullptr;
        for (int i = 0; p && i < p->RowCount() && !spin; ++i)
            spin = qobject_cast<QSpinBox*>(p->RowEditor(i));
        EXPECT_NE(spin, nullptr);
        if (!spin)
            return 2;
        EXPECT_EQ(spin->maximum(), 7);
        spin->setValue(5);
        p->OkClick();
        return d.result();
    });
    EXPECT_EQ(dev->EditProperties(), 1);
    EXPECT_EQ(dev->Interface->BaseAddress, 5);
    EXPECT_EQ(dev->Interface->Ports[2]->BaseAddress, 5);
    EXPECT_EQ(dev->InputCount, 17);
    EXPECT_EQ(dev->OutputCount, 16);
}
