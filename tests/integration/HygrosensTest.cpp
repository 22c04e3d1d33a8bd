// The HYGROSENS devices: the sensor lines read from a pseudo-terminal, the
// hand-held meters' models and decoders, the relay card with watchdog on the
// simulated port space, and the USB boards against their simulated
// libraries, which place boards at device indices by plug order. The boards'
// library calls run on the library's worker: a poll here lets the worker make
// the exchange and hands its answer over, as the next step would.
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/ports/PortSimBus.h"
#include "hardware/ports/io_Hygrotec_Relaiskarte.h"
#include "hardware/serial/DRV_Com.h"
#include "hardware/serial/IO_HT_Sensors.h"
#include "hardware/serial/Io_hytec.h"
#include "hardware/usb/DLL_HygroSens_USB.h"
#include "hardware/usb/IO_HygroSens_USB.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/vendor/ControlSim.h"
#include "platform/vendor/USB8IO/USB8IO_sim.h"
#include "support/PtyDevice.h"
#include "support/TempDir.h"

#include "support/HeldCall.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

using namespace vk;
using namespace vk::test;

// ---------------------------------------------------------------------------
// Sensor lines

class HygroSensors : public ::testing::Test {
protected:
    static constexpr int kCom = 9;
    HygroSensors()
    {
        map.Map(kCom, pty.SlavePath());
        SetEventPump([] {});
    }
    void Start(TSerialInterface& itf)
    {
        itf.SetComNumber(kCom);
        itf.SimStart();
        ASSERT_TRUE(itf.GetComm()->IsOpen());
    }
    // Sends text from the sensor and waits until the port has it all.
    void Send(TSerialInterface& itf, const std::string& text)
    {
        const int before = std::max(itf.GetComm()->InQueCount(), 0);
        pty.WriteMaster(text);
        ASSERT_TRUE(PumpUntil([&] { return itf.GetComm()->InQueCount() >= before + int(text.size()); }));
    }

    HwTestEnv env;
    ScopedComMap map;
    PtyPair pty;
    TSerialPortTable table;
};

TEST_F(HygroSensors, HexFieldsReadAsFarAsTheLineGoes)
{
    struct Case {
        const char* line;
        size_t pos, len;
        uint32_t value;
    } const cases[] = {{"V01FF38", 3, 4, 0xFF38}, {"V01ff38", 3, 4, 0xFF38}, {"V01F", 3, 4, 0xF},
                       {"V0", 3, 4, 0},          {"V01ZZ38", 3, 4, 0x38},    {"V0947C35000", 3, 8, 0x47C35000}};
    for (const Case& c : cases)
        EXPECT_EQ(HexField(c.line, c.pos, c.len), c.value) << c.line;
}

TEST_F(HygroSensors, TemperatureSensorBindsTheFirstFreePinAndKeepsItInTheProject)
{
    THT_Temp16 t;
    ASSERT_EQ(t.PinCount(), 20);
    Start(t);
    EXPECT_EQ(pty.Settings().BaudRate, 4800u);
    auto& port = t.Sensors();
    // Both lines in one read: one line a step.
    Send(t, "I001234SENSOR000001\rV01FF38\r");
    t.MachEsJetzt();
    EXPECT_EQ(port.Pins[0]->Name, "#SENSOR000001");
    EXPECT_EQ(port.Pins[0]->GetValue(), 0.0L) << "the value line waits for the next step";
    t.MachEsJetzt();
    EXPECT_EQ(port.Pins[0]->GetValue(), -2.0L);
    Send(t, "I001234SENSOR000002\rV0100C8\r");
    t.MachEsJetzt();
    t.MachEsJetzt();
    EXPECT_EQ(port.Pins[1]->Name, "#SENSOR000002");
    EXPECT_EQ(port.Pins[1]->GetValue(), 2.0L);
    t.SimStop();

    // The next run of the stored project: sensor 2 reports first and finds its pin.
    auto back = RoundTrip(t);
    ASSERT_EQ(back->Sensors().Pins[1]->Name, "#SENSOR000002");
    Start(*back);
    Send(*back, "I001234SENSOR000002\rV0100C8\rI001234SENSOR000003\rV010064\r");
    for (int i = 0; i < 4; ++i)
        back->MachEsJetzt();
    EXPECT_EQ(back->Sensors().Pins[1]->GetValue(), 2.0L);
    EXPECT_EQ(back->Sensors().Pins[2]->Name, "#SENSOR000003");
    EXPECT_EQ(back->Sensors().Pins[2]->GetValue(), 1.0L);
    back->SimStop();

    // Five channels: pins 6 and up go with their bindings.
    back->Sensors().SetPinCount(5);
    EXPECT_EQ(back->Sensors().PinCount(), 5);
    EXPECT_EQ(back->Sensors().Pins[1]->Name, "#SENSOR000002");
    back->Sensors().SetPinCount(7);
    EXPECT_EQ(back->Sensors().Pins[6]->Name, "Sensor 7");
}

TEST_F(HygroSensors, ShortOrBrokenLinesChangeNothingTheyDoNotHold)
{
    THT_Temp16 t;
    Start(t);
    auto& port = t.Sensors();
    // A value before any announcement, a line of six, an identifier cut short.
    Send(t, "V01FF38\rI12345\rI001234SENS\rV01FF38\r");
    for (int i = 0; i < 4; ++i)
        t.MachEsJetzt();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(port.Pins[size_t(i)]->GetValue(), 0.0L) << i;
        EXPECT_EQ(port.Pins[size_t(i)]->Name, "Sensor " + std::to_string(i + 1));
    }
    // A device that never ends its line does not make the buffer grow; a
    // step takes at most its bound of the line.
    Send(t, std::string(3000, 'x'));
    for (int i = 0; i < 20; ++i)
        t.MachEsJetzt();
    Send(t, std::string(3000, 'x'));
    for (int i = 0; i < 20; ++i)
        t.MachEsJetzt();
    EXPECT_LE(port.LineBuffer.size(), 3000u);
    Send(t, "\rI001234SENSOR000009\rV01\r");
    for (int i = 0; i < 20; ++i)
        t.MachEsJetzt();
    EXPECT_EQ(port.Pins[0]->Name, "#SENSOR000009");
    EXPECT_EQ(port.Pins[0]->GetValue(), 0.0L) << "a value line of three characters is not read";
    t.SimStop();
}

TEST_F(HygroSensors, WeatherStationChannels)
{
    THT_Wetter w;
    ASSERT_EQ(w.PinCount(), 9);
    EXPECT_TRUE(w.Legacy);
    Start(w);
    struct Case {
        const char* line;
        int pin;
        long double value;
    } const cases[] = {{"V0303E8", 2, 10.0L},     {"V020190", 1, 2.0L},  {"V0947C35000", 8, 100000.0L},
                       {"V01FF38", 0, -2.0L},     {"V04FFFF", 3, 655.35L}, {"V05FFFF", 4, 65535.0L},
                       {"V08000A", 7, 10.0L},     {"V0A0001", -1, 0}};
    for (const Case& c : cases) {
        Send(w, std::string(c.line) + "\r");
        w.MachEsJetzt();
        if (c.pin >= 0)
            EXPECT_NEAR(double(w.GetInputValue(c.pin)), double(c.value), 1e-9) << c.line;
    }
    w.SimStop();
}

TEST_F(HygroSensors, HumiditySensorReadsItsTwoChannels)
{
    THT_Feuchte f;
    ASSERT_EQ(f.PinCount(), 2);
    EXPECT_EQ(f.InputPinShortName(1), "F");
    Start(f);
    Send(f, "  V010960\r\x02V020FA0\rV030001\r");
    for (int i = 0; i < 3; ++i)
        f.MachEsJetzt();
    EXPECT_EQ(f.GetInputValue(0), 24.0L);
    EXPECT_EQ(f.GetInputValue(1), 20.0L);
    f.SimStop();
}

// ---------------------------------------------------------------------------
// Hand-held meters

TEST(HygrotecMeters, ModelsChooseTheFrameworksDecoders)
{
    HwTestEnv env;
    THygrotecInterface h;
    EXPECT_EQ(h.Name, "Hygrometer 8711");
    EXPECT_EQ(h.DecoderCode, 10);
    ASSERT_EQ(h.Models.size(), 9u);
    EXPECT_EQ(h.Models[6], "Schallpegel 89...");
    struct Case {
        const char* model;
        int decoder;
    } const cases[] = {{"Schallpegel 89...", 17}, {"Manometer 82...", 17}, {"Anemometer 8903", 9},
                       {"Thermometer 8851", 16},  {"Thermometer 8856", 18}, {"pH/mV-Meter 86...", 17},
                       {"Hygrometer 87...", 10},  {"M 3610 D", 10},         {"", 10}};
    for (const Case& c : cases)
        EXPECT_EQ(h.DecoderOfModel(c.model), c.decoder) << c.model;

    h.Name = "Thermometer 8856";
    h.DecoderCode = 18;
    auto back = RoundTrip(h);
    EXPECT_EQ(back->Name, "Thermometer 8856");
    EXPECT_EQ(back->DecoderCode, 18);
    EXPECT_NE(back->Meter(), nullptr);
}

// ---------------------------------------------------------------------------
// Relay card with watchdog

class WatchdogCard : public PortSimTest {
protected:
    void Attach(TIOInterface& itf)
    {
        auto step = [this] { clock.AdvanceMs(1); };
        itf.OnWait = step;
        for (auto& p : itf.Ports)
            p->OnWait = step;
    }
    FakeClock clock;
    ScopedClock use{clock};
};

TEST_F(WatchdogCard, RelaysAndTheWatchdogPulseAtLeastFiveMillisecondsApart)
{
    sim.AddParallelPort(0x378);
    TWatchdogRel w;
    Place(w, 0x378);
    Attach(w);
    w.SimStart();
    w.SetValue(0, 5);
    w.SetValue(7, 5);
    sim.ClearTrace();
    w.MachEsJetzt();
    EXPECT_TRUE(sim.Writes().empty()) << "the first cycle comes more than 5 ms after the start";
    clock.AdvanceMs(6);
    w.MachEsJetzt();
    EXPECT_EQ(sim.Writes(), (std::vector<std::string>{"W 378=81", "W 37A=01", "W 37A=00"}));
    sim.ClearTrace();
    clock.AdvanceMs(3);
    w.MachEsJetzt();
    EXPECT_TRUE(sim.Writes().empty());

    sim.SetInput(0x379, 0x78);
    w.MachEsJetzt();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.GetInputValue(i), 5.0L) << "input " << i + 1;
    sim.SetInput(0x379, 0x80);
    w.MachEsJetzt();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.GetInputValue(i), 0.0L) << "input " << i + 1;
    w.SimStop();
}

TEST_F(WatchdogCard, AddressRowAndPortAccess)
{
    TWatchdogRel w;
    EXPECT_EQ(w.OutputPinCount, 8);
    EXPECT_EQ(w.InputPinShortName(0), "E1");
    w.BaseAddress = 0x3BC;
    w.CopyAddressToPorts();
    EXPECT_EQ(RequestedPorts(w), PortRange(0x3BC, 0x3BF));
    TWatchdogRel low;
    EXPECT_TRUE(RequestedPorts(low).empty()) << "below 255 nothing is asked for";

    // The address lives under "Basisadresse" as four hexadecimal digits.
    TempDir dir;
    TIniFile ini(dir.path() + "/hw.ini");
    ini.WriteString("Rel", "Basisadresse", "03BC");
    TWatchdogRel read;
    read.LoadSettings(ini, "Rel");
    EXPECT_EQ(read.BaseAddress, 0x3BC);
}

class WatchdogWithoutAccess : public PortDriverTest {};

TEST_F(WatchdogWithoutAccess, SaysSoOnceAndLeavesTheInputs)
{
    FakeClock clock;
    ScopedClock use(clock);
    TWatchdogRel w;
    Place(w, 0x378);
    auto step = [&clock] { clock.AdvanceMs(1); };
    for (int run = 0; run < 2; ++run) {
        for (auto& p : w.Ports)
            p->OnWait = step; // a stop clears it
        w.SimStart();
        for (int i = 0; i < 5; ++i) {
            clock.AdvanceMs(10);
            w.MachEsJetzt();
        }
        // A read that reaches no port gives 3: input 3 would read on.
        EXPECT_EQ(w.GetInputValue(2), 0.0L);
        w.SimStop();
    }
    EXPECT_EQ(env.messages.size(), 2u) << "one message per run";
}

// ---------------------------------------------------------------------------
// USB boards

namespace {

// The bound of every wait for a library's worker: generous, for a loaded
// machine; a test that passes never waits it out.
constexpr int kHygroBoundMs = 10000;

// The control entries of a loaded simulated board library.
struct TBoardSim {
    explicit TBoardSim(void* handle) : h(handle) { fn<decltype(&HygroSim_Reset)>("HygroSim_Reset")(); }
    template <class F> F fn(const char* name) const
    {
        void* p = dlsym(h, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }
    int Plug(int card) const { return fn<decltype(&HygroSim_Plug)>("HygroSim_Plug")(card); }
    void Unplug(int index) const { fn<decltype(&HygroSim_Unplug)>("HygroSim_Unplug")(index); }
    void Inputs(int card, std::vector<uint8_t> b) const
    {
        fn<decltype(&HygroSim_SetInputs)>("HygroSim_SetInputs")(card, b.data(), int32_t(b.size()));
    }
    void I2C(int card, std::vector<uint8_t> b) const
    {
        fn<decltype(&HygroSim_SetI2CAnswer)>("HygroSim_SetI2CAnswer")(card, b.data(), int32_t(b.size()));
    }
    bool IsOpen(int card) const { return fn<decltype(&HygroSim_IsOpen)>("HygroSim_IsOpen")(card) != 0; }
    std::vector<std::string> Log() const
    {
        auto get = fn<decltype(&HygroSim_CallLog)>("HygroSim_CallLog");
        std::string s(size_t(get(nullptr, 0)), '\0');
        get(s.data(), int32_t(s.size() + 1));
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = s.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(s.substr(start, end - start));
        return lines;
    }
    // The calls of one entry.
    std::vector<std::string> Calls(const std::string& entry) const
    {
        std::vector<std::string> out;
        for (const std::string& l : Log())
            if (l.rfind(entry + " ", 0) == 0)
                out.push_back(l);
        return out;
    }
    void Clear() const { fn<decltype(&HygroSim_ClearCalls)>("HygroSim_ClearCalls")(); }
    // The gate: calls of the entry wait until Release.
    void Hold(const char* entry) const { fn<decltype(&Sim_Hold)>("Sim_Hold")(entry); }
    void Release() const { fn<decltype(&Sim_Release)>("Sim_Release")(); }
    bool Held() const { return fn<decltype(&Sim_Held)>("Sim_Held")(kHygroBoundMs) != 0; }
    int Holding() const { return fn<decltype(&Sim_Holding)>("Sim_Holding")(); }
    int Overlaps() const { return fn<decltype(&Sim_Overlaps)>("Sim_Overlaps")(); }
    void* h;
};

} // namespace

class HygroBoards : public ::testing::Test {
protected:
    void SetUp() override
    {
        UnloadAll();
        SetProgramFolder(VK_BINARY_DIR "/vendor-sim/Hygrosens");
        env.CollectMessages();
        ASSERT_TRUE(LoadUSB8IODLL() && LoadUSB32IODLL() && LoadUSB8IOADDDLL());
    }
    void TearDown() override { UnloadAll(); }
    static void UnloadAll()
    {
        UnloadUSB8IODLL();
        UnloadUSB32IODLL();
        USB8IOADDLibrary().Unload();
    }
    // Prepares and starts a run, as the run plan does.
    void Start(THygroUsbBoard& b, int card)
    {
        b.BaseAddress = card;
        b.CopyAddressToPorts();
        b.DetectDevice();
        b.SimStart();
    }
    // Steps 101 ms apart, each with the worker's exchange and its answer.
    void Poll(THygroUsbBoard& itf, int steps = 1)
    {
        for (int i = 0; i < steps; ++i) {
            clock.AdvanceMs(101);
            itf.MachEsJetzt();
            ASSERT_TRUE(itf.Worker().WaitIdle(kHygroBoundMs));
            itf.TakeAnswers();
        }
    }
    HwTestEnv env;
    FakeClock clock;
    ScopedClock use{clock};
};

TEST_F(HygroBoards, EachRelayBoardFindsItsOwnCardInEitherPlugOrder)
{
    TBoardSim sim(USB8IOLibrary().Handle());
    for (const bool threeFirst : {false, true}) {
        SCOPED_TRACE(threeFirst);
        sim.fn<decltype(&HygroSim_Reset)>("HygroSim_Reset")();
        const int i0 = threeFirst ? 1 : 0, i3 = threeFirst ? 0 : 1;
        if (threeFirst)
            sim.Plug(3), sim.Plug(0);
        else
            sim.Plug(0), sim.Plug(3);
        THT_USB_REL r0, r3, r5;
        r0.BaseAddress = 0, r3.BaseAddress = 3, r5.BaseAddress = 5;
        r0.DetectDevice(), r3.DetectDevice(), r5.DetectDevice();
        EXPECT_EQ(r0.BoardIndex, i0);
        EXPECT_EQ(r3.BoardIndex, i3);
        EXPECT_EQ(r5.BoardIndex, kNoHygroBoard) << "no board 5";
        EXPECT_EQ(sim.Calls("OpenDevice").size(), 1u + 2u + 32u) << "the index that answers ends a search";
    }
}

TEST_F(HygroBoards, RelayBoardExchangesOutputsAndInputsInOneCall)
{
    TBoardSim sim(USB8IOLibrary().Handle());
    sim.Plug(2);
    sim.Inputs(2, {0x81});
    THT_USB_REL r;
    Start(r, 2);
    EXPECT_TRUE(sim.IsOpen(2));
    EXPECT_EQ(sim.Calls("SetDeviceEnabled"), std::vector<std::string>{"SetDeviceEnabled 0 1"});
    r.SetValue(0, 5);
    r.SetValue(1, 5);
    sim.Clear();
    Poll(r);
    EXPECT_EQ(sim.Calls("PB_ReadByte"), std::vector<std::string>{"PB_ReadByte 0 03"});
    clock.AdvanceMs(50);
    r.MachEsJetzt(); // the input port shows the byte the exchange answered
    ASSERT_TRUE(USB8IOWorker().WaitIdle(kHygroBoundMs));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(r.GetInputValue(i), i == 0 || i == 7 ? 5.0L : 0.0L) << "DI" << i;
    EXPECT_EQ(sim.Calls("PB_ReadByte").size(), 1u) << "at most every 100 ms";
    r.SimStop();
    EXPECT_FALSE(sim.IsOpen(2));
    EXPECT_TRUE(env.messages.empty());
}

// A board that takes its time over an exchange holds the worker, never the
// step: steps go on while the library holds a board's exchange, and its
// inputs come in a later step.
TEST_F(HygroBoards, StepsGoOnWhileTheLibraryHoldsAnExchangeAndTheInputsComeLater)
{
    struct Case {
        const char* board;
        std::function<std::unique_ptr<THygroUsbBoard>()> make;
        TVendorLibrary& (*library)();
        const char* held;
        int inputPort;
        long double value; // of the port's first input, from 0x81
    };
    const Case cases[] = {
        {"relay board", [] { return std::make_unique<THT_USB_REL>(); }, &USB8IOLibrary, "PB_ReadByte", 1, 5},
        {"32-channel board", [] { return std::make_unique<THT_USB_32In32Out>(); }, &USB32IOLibrary,
         "PB_ReadBlockInc", 1, 5},
        {"converter board", [] { return std::make_unique<THT_USB_8841>(); }, &USB8IOADDLibrary, "I2C_ReadBlock",
         2, 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        TBoardSim sim(c.library().Handle());
        sim.Plug(2);
        auto b = c.make();
        Start(*b, 2);
        TIOPort& in = *b->Ports[size_t(c.inputPort)];
        // The first exchange (the 32-channel board's outputs; the others'
        // outputs and inputs) is made; the next read is held.
        clock.AdvanceMs(101);
        b->MachEsJetzt();
        ASSERT_TRUE(b->Worker().WaitIdle(kHygroBoundMs));
        sim.Inputs(2, {0x81});
        sim.I2C(2, {0x00, 0x81});
        sim.Hold(c.held);
        clock.AdvanceMs(101);
        b->MachEsJetzt();
        ASSERT_TRUE(sim.Held());
        EXPECT_EQ(sim.Holding(), 1) << "the step returned while its exchange is held";
        for (int i = 0; i < 50; ++i) {
            clock.AdvanceMs(101);
            b->MachEsJetzt();
        }
        EXPECT_EQ(sim.Holding(), 1);
        EXPECT_EQ(in.Pins[0]->GetValue(), 0.0L);
        sim.Release();
        ASSERT_TRUE(b->Worker().WaitIdle(kHygroBoundMs));
        b->MachEsJetzt();
        b->MachEsJetzt(); // the relay board's input port shows the byte a step later
        EXPECT_EQ(in.Pins[0]->GetValue(), c.value);
        EXPECT_EQ(sim.Overlaps(), 0);
        EXPECT_TRUE(env.messages.empty());
        b->SimStop();
    }
}

// A stop while a call is held waits for that call only and then closes the
// board.
TEST_F(HygroBoards, AStopWhileAnExchangeIsHeldWaitsForThatCallOnly)
{
    TBoardSim sim(USB8IOLibrary().Handle());
    sim.Plug(2);
    THT_USB_REL r;
    Start(r, 2);
    r.SetValue(0, 5);
    sim.Clear();
    sim.Hold("PB_ReadByte");
    clock.AdvanceMs(101);
    r.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    EXPECT_EQ(sim.Holding(), 1) << "the step returned while its exchange is held";
    EXPECT_TRUE(vk::test::StopWhileHeld(USB8IOWorker(), [&] { r.SimStop(); }, [&] { sim.Release(); }))
        << "the stop returned while the library still held its call";
    EXPECT_EQ(sim.Log(), (std::vector<std::string>{"PB_ReadByte 0 01", "GetDeviceError 0", "CloseDevice 0"}));
    EXPECT_FALSE(sim.IsOpen(2));
    clock.AdvanceMs(101);
    r.MachEsJetzt();
    EXPECT_EQ(sim.Log().size(), 3u) << "nothing after the stop";
}

TEST_F(HygroBoards, Board32WritesSixBytesAndReadsFourInTurns)
{
    TBoardSim sim(USB32IOLibrary().Handle());
    sim.Plug(0);
    sim.Plug(1);
    sim.Inputs(1, {0x01, 0x80, 0x00, 0x81});
    THT_USB_32In32Out b;
    ASSERT_EQ(b.OutputPinCount, 32);
    Start(b, 1);
    EXPECT_EQ(b.BoardIndex, 1);
    b.SetValue(0, 5);
    b.SetValue(31, 5);
    sim.Clear();
    Poll(b, 2);
    EXPECT_EQ(sim.Calls("PB_WriteBlockInc"), std::vector<std::string>{"PB_WriteBlockInc 1 0 01 00 00 80 00 00"});
    EXPECT_EQ(sim.Calls("PB_ReadBlockInc"), std::vector<std::string>{"PB_ReadBlockInc 1 0 4"});
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(b.GetInputValue(i), i == 0 || i == 15 || i == 24 || i == 31 ? 5.0L : 0.0L) << "IN " << i;
    b.SimStop();
    EXPECT_FALSE(sim.IsOpen(1));
}

TEST_F(HygroBoards, ConverterBoardReadsItsConfigurationsAndWritesTheControlByteWithTheValue)
{
    TBoardSim sim(USB8IOADDLibrary().Handle());
    sim.Plug(4);
    THT_USB_8841 b;
    ASSERT_EQ(b.OutputPinCount, 9);
    ASSERT_EQ(b.AnalogInputs().PinCount(), 4);
    b.AnalogInputs().SetMode(1);
    b.BuildPinList();
    ASSERT_EQ(b.AnalogInputs().PinCount(), 3);
    EXPECT_EQ(b.AnalogInputs().Pins[2]->ShortName, "AD23");
    sim.I2C(4, {0x10, 0x05, 0xFB, 0x80});
    Start(b, 4);
    EXPECT_EQ(b.BoardIndex, 0);
    b.SetValue(8, 1.25L); // DA
    sim.Clear();
    Poll(b);
    EXPECT_EQ(sim.Calls("I2C_ReadBlock"), std::vector<std::string>{"I2C_ReadBlock 0 90 4"});
    EXPECT_EQ(b.AnalogInputs().Pins[0]->GetValue(), 5.0L);
    EXPECT_EQ(b.AnalogInputs().Pins[1]->GetValue(), -5.0L);
    EXPECT_EQ(b.AnalogInputs().Pins[2]->GetValue(), -128.0L);
    EXPECT_EQ(sim.Calls("I2C_WriteBlock"), std::vector<std::string>{"I2C_WriteBlock 0 90 54 80"})
        << "1.25 V is raw 128, with mode 1's control byte";
    b.SimStop();
    EXPECT_FALSE(sim.IsOpen(4)) << "the board is closed at the end of the run";

    b.AnalogInputs().SetMode(0);
    b.BuildPinList();
    sim.I2C(4, {0x33, 0x00, 0x7F, 0x80, 0xFF});
    Start(b, 4);
    sim.Clear();
    Poll(b);
    const long double expected[] = {0, 127, 128, 255};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(b.AnalogInputs().Pins[size_t(k)]->GetValue(), expected[k]) << "AD" << k;
    EXPECT_EQ(sim.Calls("I2C_WriteBlock"), std::vector<std::string>{"I2C_WriteBlock 0 90 44 80"});
    b.SimStop();

    // The stored configuration comes back with its pins.
    b.AnalogInputs().SetMode(3);
    b.BuildPinList();
    auto back = RoundTrip(b);
    EXPECT_EQ(back->AnalogInputs().Mode, 3);
    EXPECT_EQ(back->AnalogInputs().PinCount(), 2);
    EXPECT_EQ(back->AnalogInputs().Pins[0]->ShortName, "AD01");
}

// The step may ask for a port's next exchange while the worker still makes
// the last one: the answer of the last must leave the next one's order as
// the step gave it. The converter's inputs change their byte count when the
// page, open during the run, changes their configuration.
TEST_F(HygroBoards, AnExchangeEndingAfterTheNextWasAskedForLeavesTheNextOnesByteCount)
{
    TBoardSim sim(USB8IOADDLibrary().Handle());
    sim.Plug(4);
    THT_USB_8841 b;
    ASSERT_EQ(b.AnalogInputs().PinCount(), 4);
    sim.I2C(4, {0x10, 0x05, 0xFB, 0x80, 0x7F});
    Start(b, 4);
    sim.Clear();
    sim.Hold("I2C_ReadBlock");
    clock.AdvanceMs(101);
    b.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    b.AnalogInputs().Mode = 3; // two differential inputs: three bytes
    b.ApplyConfig();
    ASSERT_EQ(b.AnalogInputs().PinCount(), 2);
    clock.AdvanceMs(101);
    b.MachEsJetzt();
    EXPECT_EQ(sim.Holding(), 1) << "the next read was asked for while the first is held";
    sim.Release();
    ASSERT_TRUE(b.Worker().WaitIdle(kHygroBoundMs));
    EXPECT_EQ(sim.Calls("I2C_ReadBlock"), (std::vector<std::string>{"I2C_ReadBlock 0 90 5", "I2C_ReadBlock 0 90 3"}))
        << "the second read takes the three bytes the step asked for";
    b.TakeAnswers();
    EXPECT_EQ(b.AnalogInputs().Pins[0]->GetValue(), 5.0L);
    EXPECT_EQ(b.AnalogInputs().Pins[1]->GetValue(), -5.0L);
    EXPECT_EQ(sim.Overlaps(), 0);
    b.SimStop();
}

TEST_F(HygroBoards, AMissingBoardOrLibraryIsSaidOncePerRunAndTheInputsStay)
{
    TBoardSim sim(USB8IOLibrary().Handle());
    THT_USB_REL r;
    r.Ports[1]->Pins[3]->Used = true, r.Ports[1]->Pins[3]->SetValue(5); // a wired input keeps its value
    for (int run = 0; run < 2; ++run) {
        Start(r, 7);
        Poll(r, 3);
        r.SimStop();
    }
    EXPECT_EQ(r.GetInputValue(3), 5.0L);
    EXPECT_EQ(env.messages.size(), 2u);
    EXPECT_TRUE(sim.Calls("PB_ReadByte").empty());

    // Without the library nothing is called: the search does not start.
    UnloadAll();
    TempDir empty;
    SetProgramFolder(empty.path());
    THT_USB_8841 b;
    Start(b, 0);
    EXPECT_FALSE(USB8IOADDLoaded);
    EXPECT_EQ(b.BoardIndex, kNoHygroBoard);
    Poll(b, 2);
    b.SimStop();
    EXPECT_EQ(env.messages.size(), 3u);
    THygroUsbEntries none;
    EXPECT_EQ(HygroDeviceIndex(none, false, 0x100), kNoHygroBoard);
}

TEST_F(HygroBoards, ABoardUnpluggedDuringARunKeepsItsInputsAndIsSaidOnce)
{
    // The relay board and the converter board's digital part answer one
    // byte; the converter board's analog part is read on its I2C bus; the
    // 32-channel board writes and reads blocks in turns.
    struct Case {
        const char* board;
        std::function<std::unique_ptr<THygroUsbBoard>()> make;
        TVendorLibrary& (*library)();
        int inputPort;
    };
    const Case cases[] = {
        {"relay board", [] { return std::make_unique<THT_USB_REL>(); }, &USB8IOLibrary, 1},
        {"converter board", [] { return std::make_unique<THT_USB_8841>(); }, &USB8IOADDLibrary, 1},
        {"32-channel board", [] { return std::make_unique<THT_USB_32In32Out>(); }, &USB32IOLibrary, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        env.messages.clear();
        TBoardSim sim(c.library().Handle());
        sim.Plug(0);
        const int index = sim.Plug(3);
        sim.Inputs(3, {0x81});
        sim.I2C(3, {0x00, 0x00, 0x7F, 0x80, 0xFF});
        auto b = c.make();
        Start(*b, 3);
        ASSERT_EQ(b->BoardIndex, index);
        Poll(*b, 2);
        TIOPort& in = *b->Ports[size_t(c.inputPort)];
        ASSERT_EQ(in.GetBits16(), 0x81);
        sim.Unplug(index);
        sim.Clear();
        Poll(*b, 4);
        EXPECT_FALSE(sim.Calls("GetDeviceError").empty()) << "every exchange asks for the board's error";
        EXPECT_EQ(in.GetBits16(), 0x81) << "the inputs keep their last values";
        if (auto* conv = dynamic_cast<THT_USB_8841*>(b.get())) {
            const long double expected[] = {0, 127, 128, 255};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(conv->AnalogInputs().Pins[size_t(k)]->GetValue(), expected[k]) << "AD" << k;
        }
        ASSERT_EQ(env.messages.size(), 1u) << "said once";
        EXPECT_NE(env.messages[0].find("# 3"), std::string::npos) << env.messages[0];
        b->SimStop();
    }
}

TEST_F(HygroBoards, CardNumberUnderDevice)
{
    TempDir dir;
    TIniFile ini(dir.path() + "/hw.ini");
    THT_USB_32In32Out b;
    b.BaseAddress = 17;
    b.SaveSettings(ini, "B");
    EXPECT_EQ(ini.ReadString("B", "Device", ""), "0011");
    THT_USB_32In32Out read;
    read.LoadSettings(ini, "B");
    EXPECT_EQ(read.BaseAddress, 17);
    EXPECT_EQ(read.Ports[0]->BaseAddress, 17);
}
