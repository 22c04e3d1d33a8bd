// The K8055 board in a circuit: a hardware component hosting the interface is
// stepped by hand, as the sheet's step calls it, against the simulated board
// library loaded from the program folder. The library's calls run on its
// worker: a step here lets the worker make the exchange it asked for, and the
// inputs read reach the circuit in the step after.
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_Velleman_K8055d.h"
#include "hardware/usb/UsbRegister.h"
#include "hardware/usb/io_Velleman_K8055_USB.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"

#include "K8055SimSupport.h"
#include "hardware/framework/HwTestEnv.h"

#include "support/HeldCall.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QSpinBox>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace vk;

namespace {

// The circuit's side of the board: one output per input of the component.
class TK8055Source : public TIOBauteil {
    VK_CLASS(TK8055Source)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        // Twelve outputs, one for each component input from AO1 to /RC2; SetUp wires output i to
        // input i.
        SetOutputCount(12);
    }
    void Calculate() override {}
};

// Component inputs (the interface's output pins) and outputs.
enum { AO1 = 0, AO2 = 1, DO1 = 2, RC1 = 10, RC2 = 11 };
// DI1 to DI5 take indexes 2 to 6, so the counters follow at 7 and 8.
enum { AI1 = 0, AI2 = 1, DI1 = 2, C1 = 7, C2 = 8 };

// Each test gets a fresh test environment, a freshly reset copy of the simulated library and one
// component whose twelve inputs are driven by the source; nestedSteps counts the steps run from
// inside a wait of the interface.
struct K8055Circuit : ::testing::Test {
    HwTestEnv env;
    k8055test::TSim sim;
    std::unique_ptr<TK8055Source> src = MakeObject<TK8055Source>();
    std::unique_ptr<TBTHardware> dev = MakeObject<TBTHardware>("TBTHardware");
    TK8055* itf = nullptr;
    int nestedSteps = 0;

    void SetUp() override
    {
        // Every test needs the simulated library; dlerror tells why loading it failed.
        ASSERT_NE(sim.h, nullptr) << dlerror();
        // Unloading first makes this test's Start load the library anew from the folder set next,
        // whatever an earlier test left loaded.
        UnloadK8055DDLL();
        SetFolder(k8055test::ProgramFolder());
        env.CollectMessages();
        SetEventPump([] {});
        dev->SetInterface(std::make_unique<TK8055>());
        // The component owns the interface; itf only borrows it and is valid while dev lives.
        itf = static_cast<TK8055*>(dev->Interface.get());
        for (int i = 0; i < 12; ++i) {
            dev->In(i).Driver = &src->Out(i);
            dev->In(i).Connected = true;
        }
        for (int i = 0; i < dev->OutputCount; ++i)
            dev->Out(i).Connected = true;
        // Both counter-reset pins start high, so a run opens with no falling edge and resets no
        // counter; a test that wants a reset lowers one before Start.
        Set(RC1, 5);
        Set(RC2, 5);
    }
    void TearDown() override
    {
        // Stopping and unloading here keeps an open run or a loaded library from reaching the next
        // test.
        dev->SimStop();
        UnloadK8055DDLL();
    }
    void SetFolder(const std::string& f) { SetProgramFolder(f); }
    // The new value reaches the interface only at the component's next Calculate.
    void Set(int input, Extended v) { src->Out(input).Value = v; }
    // The component's outputs carry the interface's inputs in reverse order.
    Extended Get(int input) const { return dev->Out(dev->OutputCount - 1 - input).Value; }
    void Start()
    {
        // What the run's preparation does: the waits step the circuit.
        auto nested = [this] {
            // Any wait of the interface or of one of its ports steps the component again, so a
            // nonzero nestedSteps shows that some step waited.
            ++nestedSteps;
            dev->Calculate();
        };
        itf->OnWait = nested;
        for (auto& p : itf->Ports)
            p->OnWait = nested;
        // After SimStart the simulated board is open: OpenCard gives 0 here and -1 after SimStop.
        dev->SimStart();
    }
    // One step, then the worker's exchange.
    void Step()
    {
        // The source goes first so the component sees this step's values; the wait lets the worker
        // finish the exchange this step handed it, so its readings are there for the next step.
        src->Calculate();
        dev->Calculate();
        ASSERT_TRUE(K8055DWorker().WaitIdle(k8055test::kK8055BoundMs));
    }
};

} // namespace

// Language indexes 0, 1 and 2 give German, English and French names.
TEST(K8055, PortsAndPinsInEachLanguage)
{
    struct Case {
        int language;
        const char* aiPort;
        const char* ai1;
        const char* rc1;
        const char* ccPort;
    } const cases[] = {
        {0, "Analogeingänge", "Analogeingang 1", "Reset Zähler1", "Zähler Reset"},
        {1, "Analogue inputs", "Analogue input 1", "Reset counter 1", "Counter control"},
        {2, "Entrées analogiques", "Entrée analogique 1", "Compteur reset 1", "Compteur reset"},
    };
    HwTestEnv env;
    for (const Case& c : cases) {
        SetUiLanguage(c.language);
        TK8055 k;
        ASSERT_EQ(k.Ports.size(), 6u);
        EXPECT_EQ(k.Ports[0]->Name, c.aiPort);
        EXPECT_EQ(k.Ports[0]->Pins[0]->Name, c.ai1);
        EXPECT_EQ(k.Ports[5]->Pins[0]->Name, c.rc1);
        EXPECT_EQ(k.Ports[5]->Name, c.ccPort);
    }
    // Back to language 0 so the checks below and later tests see the default names.
    SetUiLanguage(0);

    TK8055 k;
    EXPECT_EQ(k.Name, "Velleman K8055");
    EXPECT_EQ(k.Praefix(), "UIO");
    EXPECT_EQ(k.BiboName(), "Velleman K8055\rUSB-Interface");
    EXPECT_EQ(k.HelpContext, 35500);
    std::string names;
    for (auto& p : k.Pins)
        names += p->ShortName + " ";
    // The twelve output pins come first, then the nine input pins.
    EXPECT_EQ(names, "AO1 AO2 DO1 DO2 DO3 DO4 DO5 DO6 DO7 DO8 /RC1 /RC2 AI1 AI2 DI1 DI2 DI3 DI4 DI5 C1 C2 ");
    EXPECT_EQ(k.OutputPinCount, 12);
    EXPECT_EQ(k.Ports[4]->Pins[1]->Max, 65535);
    EXPECT_TRUE(k.Ports[0]->Pins[0]->Configurable);
    EXPECT_FALSE(k.Ports[1]->Pins[0]->Configurable);
    // Every pin keeps a raw range of 255, the counters included, although a counter pin's Max is
    // 65535.
    for (auto& p : k.Pins)
        EXPECT_EQ(p->RawMax, 255);
}

TEST_F(K8055Circuit, FirstStepSendsEverythingThenOnlyChanges)
{
    // AO1 at 2 V gives 2 * 255 / 5 = 102 and AO2 at 5 V gives 255; DO1 and DO8 high set bits 0 and
    // 7, 0x81 = 129.
    Set(AO1, 2);
    Set(AO2, 5);
    Set(DO1 + 0, 5);
    Set(DO1 + 7, 5);
    Start();
    EXPECT_EQ(sim.OpenCard(), 0);
    sim.ClearCalls();
    Step();
    // Reads come before the writes in an exchange, and both counters are read last.
    EXPECT_EQ(sim.Log(), "ReadAllAnalog\nReadAllDigital\nOutputAllAnalog 102 255\nWriteAllDigital 129\n"
                         "ReadCounter 1\nReadCounter 2\n");
    EXPECT_EQ(sim.AnalogOut(0, 1), 102);
    EXPECT_EQ(sim.AnalogOut(0, 2), 255);
    EXPECT_EQ(sim.DigitalOut(0), 0x81);
    // The rests after the calls are the worker's, not waits of the step.
    EXPECT_EQ(nestedSteps, 0);

    // Less than one raw step (5/255 V): nothing is sent.
    sim.ClearCalls();
    // 2.005 V is 102.255 raw, less than one raw step from the 102 already sent.
    Set(AO1, 2.005);
    Step();
    EXPECT_EQ(sim.Calls("OutputAllAnalog"), 0);
    EXPECT_EQ(sim.Calls("WriteAllDigital"), 0);
    // The four are ReadAllAnalog, ReadAllDigital and ReadCounter for each counter.
    EXPECT_EQ(sim.Calls(), 4); // the reads of every step

    Set(AO2, 0);
    Set(DO1 + 7, 0);
    Step();
    EXPECT_EQ(sim.AnalogOut(0, 2), 0);
    // With DO8 low only bit 0 is left.
    EXPECT_EQ(sim.DigitalOut(0), 0x01);

    // A new run sends everything again, even unchanged.
    dev->SimStop();
    EXPECT_EQ(sim.OpenCard(), -1);
    Start();
    sim.ClearCalls();
    Step();
    EXPECT_EQ(sim.Calls("OutputAllAnalog"), 1);
    EXPECT_EQ(sim.Calls("WriteAllDigital"), 1);
}

TEST_F(K8055Circuit, InputsReachTheCircuit)
{
    Start();
    struct Case {
        int a1, a2, bits;
    } const cases[] = {{0, 255, 0x00}, {1, 128, 0x1F}, {51, 204, 0x05}};
    for (const Case& c : cases) {
        sim.SetAnalog(0, c.a1, c.a2);
        sim.SetDigital(0, c.bits);
        Step();
        Step(); // takes what the first one read
        EXPECT_DOUBLE_EQ(double(Get(AI1)), c.a1 * 5.0 / 255) << c.a1;
        EXPECT_DOUBLE_EQ(double(Get(AI2)), c.a2 * 5.0 / 255) << c.a2;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Get(DI1 + i), (c.bits >> i) & 1 ? 5.0L : 0.0L) << c.bits << " bit " << i;
    }
    // Counters come unscaled.
    sim.AddCounts(0, 1, 1000);
    sim.AddCounts(0, 2, 3);
    // The counts added are read in the first step and reach the outputs in the second.
    Step();
    Step();
    // Each counter also counted its input's one rising edge above.
    EXPECT_EQ(Get(C1), 1000 + 1);
    EXPECT_EQ(Get(C2), 3 + 1);
}

TEST_F(K8055Circuit, CounterResetsOnTheFallingEdgeOfItsPin)
{
    sim.AddCounts(0, 1, 7);
    sim.AddCounts(0, 2, 9);
    Set(RC1, 0); // low from the first step: reset at once
    Start();
    Step();
    EXPECT_EQ(sim.Calls("ResetCounter"), 1);
    // The same exchange reads counter 2 and then resets counter 1, so the step still reads its 7
    // before the reset.
    EXPECT_NE(sim.Log().find("ReadCounter 2\nResetCounter 1\n"), std::string::npos) << "read, then reset";
    Step(); // still low: no second reset
    // Counter 2 was never reset and keeps its 9.
    EXPECT_EQ(Get(C2), 9);
    sim.AddCounts(0, 1, 4);
    Step(); // still low: no second reset
    EXPECT_EQ(sim.Calls("ResetCounter"), 1);
    Step();
    // Two steps after the four new counts, C1 shows them alone, counted after the reset.
    EXPECT_EQ(Get(C1), 4);

    Set(RC1, 5);
    Step(); // rising: no reset
    EXPECT_EQ(sim.Calls("ResetCounter"), 1);
    Set(RC1, 0);
    Set(RC2, 0);
    Step(); // both fall together
    // Two more resets, one per counter, both in one exchange.
    EXPECT_EQ(sim.Calls("ResetCounter"), 3);
    Step();
    Step();
    // Zero only two steps after the reset, since readings arrive a step late.
    EXPECT_EQ(Get(C1), 0);
    EXPECT_EQ(Get(C2), 0);
    EXPECT_NE(sim.Log().find("ResetCounter 1\nResetCounter 2\n"), std::string::npos);
}

TEST_F(K8055Circuit, TheRestsBetweenCallsAreTheWorkersAndNoStepWaits)
{
    Start();
    sim.ClearCalls();
    nestedSteps = 0;
    Step();
    // The first exchange: four device calls, rests between them on the worker.
    EXPECT_EQ(nestedSteps, 0);
    EXPECT_EQ(sim.Calls("ReadAllAnalog"), 1);
    EXPECT_EQ(sim.Calls("ReadCounter"), 2);
    // No two library calls ran at the same time.
    EXPECT_EQ(sim.Overlaps(), 0);
}

// A board that takes its time over a call holds the worker, never the step:
// steps go on while the library holds a read, and what it read comes in a
// later step.
TEST_F(K8055Circuit, StepsGoOnWhileTheLibraryHoldsACallAndTheInputsComeLater)
{
    Start();
    Step();
    sim.ClearCalls();
    sim.SetAnalog(0, 255, 51);
    // The worker stops inside the read, while the step that asked for it returns.
    sim.Hold("ReadAllAnalog");
    src->Calculate();
    dev->Calculate();
    ASSERT_TRUE(sim.Held());
    EXPECT_EQ(sim.Holding(), 1) << "the step returned while its read is held";
    // AO1 changes while the read is held; the fifty steps after it must not send it more than
    // once.
    Set(AO1, 5);
    for (int i = 0; i < 50; ++i) {
        src->Calculate();
        dev->Calculate();
    }
    EXPECT_EQ(sim.Holding(), 1);
    // No read has finished, so AI1 still shows its earlier 0.
    EXPECT_EQ(Get(AI1), 0);
    sim.Release();
    ASSERT_TRUE(K8055DWorker().WaitIdle(k8055test::kK8055BoundMs));
    Step();
    EXPECT_EQ(Get(AI1), 5);
    // AI2's raw 51 gives 51 * 5 / 255 = 1.0 V.
    EXPECT_NEAR(double(Get(AI2)), 1.0, 1e-12);
    EXPECT_EQ(sim.AnalogOut(0, 1), 255);
    EXPECT_EQ(sim.Calls("OutputAllAnalog"), 1) << "sent once, on the change";
    EXPECT_EQ(sim.Overlaps(), 0);
    EXPECT_EQ(nestedSteps, 0);
}

// A stop while a call is held waits for that call only: the rest of the
// exchange is not made, and the board is closed after it.
TEST_F(K8055Circuit, StopWhileACallIsHeldEndsTheDeviceCalls)
{
    Start();
    Step();
    sim.ClearCalls();
    // RC1 falls in this step, so the exchange would end with a counter reset; the log below shows
    // it is never made.
    Set(RC1, 0);
    sim.Hold("ReadAllAnalog");
    src->Calculate();
    dev->Calculate();
    ASSERT_TRUE(sim.Held());
    // The message shows what a false result means: the stop returned while the library still held
    // its call.
    EXPECT_TRUE(vk::test::StopWhileHeld(K8055DWorker(), [&] { dev->SimStop(); }, [&] { sim.Release(); }))
        << "the stop returned while the library still held its call";
    // Only the held read and the close reach the library: the digital read, the counter reads and
    // the reset of RC1 are dropped.
    EXPECT_EQ(sim.Log(), "ReadAllAnalog\nCloseDevice\n");
    sim.ClearCalls();
    Step();
    // After the stop a step calls nothing.
    EXPECT_EQ(sim.Calls(), 0);
}

TEST_F(K8055Circuit, PortsWithFewerPinsFromAStreamStillStep)
{
    // A record from another version may hold fewer pins than the board has.
    TK8055 k;
    // Port 0 loses its last pin and port 4 all its pins, so the record read back gives the
    // component 9 - 1 - 2 = 6 outputs.
    k.Ports[0]->Pins.pop_back();
    k.Ports[4]->Pins.clear();
    TStream s;
    TWriter w(s);
    k.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    itf->readFromStream(s, r);
    dev->SetInputCount(itf->OutputPinCount);
    dev->SetOutputCount(itf->InputCount());
    ASSERT_EQ(dev->OutputCount, 6);

    sim.SetAnalog(0, 255, 255);
    Start();
    Step();
    // Both counters are still read, although their port came with no pins.
    EXPECT_EQ(sim.Calls("ReadCounter"), 2);
    Step();
    // With six outputs, Get(AI1) reads Out(5); raw 255 gives 5 V.
    EXPECT_EQ(Get(AI1), 5);
}

TEST_F(K8055Circuit, MissingLibraryLeavesTheInterfaceIdleWithoutAMessage)
{
    QTemporaryDir empty;
    // An empty folder: Start finds no library.
    SetFolder(empty.path().toStdString());
    dev->Out(dev->OutputCount - 1).Value = 3.3; // AI1 as the circuit saw it before
    Set(AO1, 5);
    Start();
    EXPECT_FALSE(K8055DLoaded);
    for (int i = 0; i < 3; ++i)
        Step();
    // A missing library brings no message to the user.
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(sim.Calls(), 0);
    // The simulated copy in the program folder was never touched, so its output stays 0.
    EXPECT_EQ(sim.AnalogOut(0, 1), 0);
    EXPECT_EQ(nestedSteps, 0); // no device call, no wait
    dev->SimStop();
    EXPECT_EQ(sim.Calls(), 0);

    // Installed before the next run: found at its start.
    SetFolder(k8055test::ProgramFolder());
    Start();
    Step();
    // The folder restored, the next Start loads the library and AO1's 5 V goes out as 255.
    EXPECT_EQ(sim.AnalogOut(0, 1), 255);
}

TEST_F(K8055Circuit, LibraryWithoutAnEntryIsNeverCalled)
{
    k8055test::TSim incomplete(k8055test::IncompleteFolder());
    ASSERT_NE(incomplete.h, nullptr);
    SetFolder(k8055test::IncompleteFolder());
    Set(DO1, 5);
    Start();
    EXPECT_FALSE(K8055DLoaded);
    // Only ReadCounter is missing from the incomplete copy, yet the library is not loaded at all.
    EXPECT_EQ(K8055DLibrary().MissingEntries(), std::vector<std::string>{"ReadCounter"});
    Step();
    Step();
    dev->SimStop();
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(incomplete.Calls(), 0);
    // sim is the complete copy in the program folder; it gets no call either.
    EXPECT_EQ(sim.Calls(), 0);
}

TEST_F(K8055Circuit, AbsentBoardReadsZeroAndTheRunGoesOn)
{
    // Card 0 is absent, yet the library loads and steps go on with no message.
    sim.SetPresent(0, false);
    sim.SetAnalog(0, 200, 200);
    Set(AO1, 5);
    Start();
    EXPECT_TRUE(K8055DLoaded);
    Step();
    Step();
    EXPECT_TRUE(env.messages.empty());
    EXPECT_EQ(Get(AI1), 0);
    EXPECT_EQ(sim.AnalogOut(0, 1), 0); // the write went nowhere

    // Unplugged during a run: the reads fall to zero, nothing breaks.
    dev->SimStop();
    sim.SetPresent(0, true);
    Start();
    Step();
    Step();
    // Raw 200 gives 200 * 5 / 255 ≈ 3.92 V once the board is back.
    EXPECT_NEAR(double(Get(AI1)), 200 * 5.0 / 255, 1e-12);
    sim.SetPresent(0, false);
    Step();
    Step();
    EXPECT_EQ(Get(AI1), 0);
}

namespace {
// Messages of the driver's logging category while it lives.
struct K8055Log {
    // The handler is a lambda without captures so it can become a function pointer; it reaches the
    // vector only through this static, which allows one K8055Log at a time.
    static inline std::vector<std::pair<QtMsgType, std::string>>* sink = nullptr;
    std::vector<std::pair<QtMsgType, std::string>> lines;
    QtMessageHandler previous;
    K8055Log()
    {
        sink = &lines;
        // Enables every category under velmarok.driver, so the driver's info messages reach the
        // handler.
        QLoggingCategory::setFilterRules("velmarok.driver.*=true");
        previous = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext& c, const QString& m) {
            // Other categories are dropped, and nothing is kept once the sink is cleared.
            if (sink && c.category && std::string(c.category) == "velmarok.driver.k8055")
                sink->emplace_back(t, m.toStdString());
        });
    }
    ~K8055Log()
    {
        // The previous handler comes back and the sink is cleared before lines is destroyed.
        qInstallMessageHandler(previous);
        sink = nullptr;
    }
    bool Has(QtMsgType t, const std::string& part) const
    {
        for (auto& [type, text] : lines)
            if (type == t && text.find(part) != std::string::npos)
                return true;
        return false;
    }
};
} // namespace

TEST_F(K8055Circuit, OpeningFailingAndClosingAreLoggedUnderTheDriversCategory)
{
    {
        K8055Log log;
        QTemporaryDir empty;
        SetFolder(empty.path().toStdString());
        Start();
        dev->SimStop();
        // On failure the number of captured lines is shown.
        EXPECT_TRUE(log.Has(QtInfoMsg, "board library not loaded")) << log.lines.size();
        EXPECT_FALSE(log.Has(QtInfoMsg, "board closed"));
    }
    SetFolder(k8055test::ProgramFolder());
    {
        K8055Log log;
        sim.SetPresent(0, false);
        Start();
        // An absent board at Start is logged as a warning.
        EXPECT_TRUE(log.Has(QtWarningMsg, "no K8055 board with card address 0"));
        dev->SimStop();
    }
    {
        K8055Log log;
        sim.SetPresent(0, true);
        Start();
        dev->SimStop();
        EXPECT_TRUE(log.Has(QtInfoMsg, "board opened, card address 0"));
        EXPECT_TRUE(log.Has(QtInfoMsg, "board closed, card address 0"));
    }
}

// A second board at card address 1 shares the worker: AO1 at 1 V gives 51, at 4 V gives 204, and
// raw reads 51 and 102 give 1.0 V and 2.0 V.
TEST_F(K8055Circuit, TwoBoardsEachGetTheirOwnCalls)
{
    auto src2 = MakeObject<TK8055Source>();
    auto dev2 = MakeObject<TBTHardware>("TBTHardware");
    dev2->SetInterface(std::make_unique<TK8055>());
    dev2->Interface->BaseAddress = 1;
    for (int i = 0; i < 12; ++i)
        dev2->In(i).Driver = &src2->Out(i);
    for (int i = 0; i < dev2->OutputCount; ++i)
        dev2->Out(i).Connected = true;
    // Both reset pins high, so neither board resets a counter.
    src2->Out(RC1).Value = src2->Out(RC2).Value = 5;
    sim.SetPresent(1, true);
    sim.SetAnalog(0, 51, 0);
    sim.SetAnalog(1, 102, 0);
    Set(AO1, 1);
    src2->Out(AO1).Value = 4;

    Start();
    dev2->SimStart();
    for (int i = 0; i < 2; ++i) {
        Step();
        // The second component is stepped after the first board's step, and its exchange joins the
        // same worker queue.
        dev2->Calculate();
        ASSERT_TRUE(K8055DWorker().WaitIdle(k8055test::kK8055BoundMs));
    }
    EXPECT_EQ(sim.AnalogOut(0, 1), 51);
    EXPECT_EQ(sim.AnalogOut(1, 1), 204);
    EXPECT_NEAR(double(Get(AI1)), 1.0, 1e-12);
    EXPECT_NEAR(double(dev2->Out(dev2->OutputCount - 1).Value), 2.0, 1e-12);
    dev2->SimStop();
}

TEST(K8055Settings, CardAddressUnderDevice)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("hw.ini").toStdString();
    {
        TIniFile ini(path);
        TK8055 k;
        k.BaseAddress = 3;
        k.SaveSettings(ini, "1.UIO1");
        // The card address is stored under Device as four zero-padded digits.
        EXPECT_EQ(ini.ReadString("1.UIO1", "Device", ""), "0003");
        EXPECT_EQ(ini.ReadString("1.UIO1", "Name", ""), "Velleman K8055");

        struct Case {
            const char* stored;
            int address;
        } const cases[] = {{"0002", 2}, {"0005", 5}, {nullptr, 0}};
        for (const Case& c : cases) {
            if (c.stored)
                ini.WriteString("2.UIO1", "Device", c.stored);
            else
                ini.EraseSection("2.UIO1");
            TK8055 r;
            r.BaseAddress = 1;
            r.LoadSettings(ini, "2.UIO1");
            EXPECT_EQ(r.BaseAddress, c.address) << (c.stored ? c.stored : "none");
            // Loading copies the address onto the ports as well.
            EXPECT_EQ(r.Ports[5]->BaseAddress, c.address);
        }
    }
}

TEST(K8055Settings, DialogEditsTheCardAddress)
{
    HwTestEnv env;
    RegisterUsbInterfaceClasses();
    auto dev = MakeObject<TBTHardware>("TBTHardware");
    dev->SetInterface(CreateInterface("TK8055"));
    // Answer 2 cancels and answer 1 confirms; cancel runs first, so the 2 typed then must not
    // stick and the address stays 0.
    for (int answer : {2, 1}) {
        SetModalRunner([answer](QDialog& dr) {
            QDialog* d = &dr;
            auto* p = qobject_cast<THwPropDialog*>(d);
            EXPECT_NE(p, nullptr);
            QSpinBox* spin = nullptr;
            for (int i = 0; i < p->RowCount() && !spin; ++i)
                spin = qobject_cast<QSpinBox*>(p->RowEditor(i));
            EXPECT_NE(spin, nullptr);
            if (!spin)
                return 2;
            EXPECT_EQ(spin->minimum(), 0);
            // The card address spinner allows 0 to 3.
            EXPECT_EQ(spin->maximum(), 3);
            spin->setValue(2);
            if (answer == 1)
                p->OkClick();
            else
                p->CancelClick();
            return d->result();
        });
        EXPECT_EQ(dev->EditProperties(), answer);
        const int expected = answer == 1 ? 2 : 0;
        EXPECT_EQ(dev->Interface->BaseAddress, expected);
        EXPECT_EQ(dev->Interface->Ports[0]->BaseAddress, expected);
        EXPECT_EQ(dev->InputCount, 12);
        // Twelve inputs and nine outputs, the pin counts of the interface.
        EXPECT_EQ(dev->OutputCount, 9);
    }
}

TEST(K8055Settings, StreamKeepsAddressAndPins)
{
    TK8055 k;
    k.BaseAddress = 2;
    // The address is copied onto the ports before writing; the read checks that Ports[3] carries
    // it back.
    k.CopyAddressToPorts();
    k.Ports[0]->Pins[1]->Max = 10;
    k.Ports[0]->Pins[1]->Name = "Tank level";
    TStream s;
    TWriter w(s);
    k.writeToStream(s, w);

    TK8055 r;
    s.seek(0);
    TReader rd(s);
    r.readFromStream(s, rd);
    EXPECT_EQ(r.BaseAddress, 2);
    EXPECT_EQ(r.Ports[3]->BaseAddress, 2);
    EXPECT_EQ(r.Ports[0]->Pins[1]->Max, 10);
    EXPECT_EQ(r.Ports[0]->Pins[1]->Name, "Tank level");
    // The stream keeps all 21 pins.
    EXPECT_EQ(r.PinCount(), 21);
    // Reading used up the whole record, no more and no less.
    EXPECT_EQ(s.position(), s.size());
}
