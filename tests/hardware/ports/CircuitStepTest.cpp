// Hardware components stepped as a circuit step runs them: a switch output
// toggles a parallel-port data line, a status line reaches a circuit input,
// and a driver's wait keeps the circuit stepping without re-entering itself.
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/InterfaceRegistry.h"
#include "hardware/ports/LPTInterface.h"
#include "hardware/framework/NT40.h"
#include "hardware/framework/HwTestEnv.h"
#include "hardware/framework/NoPortAccess.h"
#include "hardware/ports/PortsRegister.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace vk;

namespace {

// Stands for a front-panel switch and a display: one output, one input.
class TSwitchAndDisplay : public TIOBauteil {
    VK_CLASS(TSwitchAndDisplay)
public:
    void AfterConstruction() override
    {
        TIOBauteil::AfterConstruction();
        SetInputCount(1);
        SetOutputCount(1);
    }
    void Calculate() override { shown = InputLevel(0); }
    void Toggle() { SetOutputHigh(0, Out(0).Value < kThreshold); }
    Extended shown = 0;
};

// A device whose input port waits 20 ms inside its step, as drivers do
// between two accesses.
class TWaitingInterface : public TIOInterface {
public:
    struct TWaitPort : TIOPort {
        void MachEsJetzt() override
        {
            ++io;
            Wait(20);
        }
        int io = 0;
    };
    TWaitingInterface()
    {
        auto p = std::make_unique<TWaitPort>();
        p->AddPin("Value", "V", 0, 5, false);
        p->SetInputPort(true);
        port = p.get();
        Ports.push_back(std::move(p));
        BuildPinList();
    }
    static constexpr const char* kClassName = "TWaitingInterface";
    std::string ClassName() const override { return kClassName; }
    TWaitPort* port;
};

struct Sim {
    explicit Sim(void* h) : h(h) {}
    template <class F> F fn(const char* name) { return reinterpret_cast<F>(dlsym(h, name)); }
    void* h;
};

} // namespace

TEST(CircuitStep, SwitchDrivesDataBitAndStatusReachesTheCircuit)
{
    RegisterHardwareClasses();
    RegisterPortInterfaceClasses();
    UnloadPortDLL();
    PortDriver().SetDevice(std::make_unique<vk::test::TNoPortAccess>());
    HwTestEnv env;
    env.CollectMessages();
    SetProgramFolder(VK_BINARY_DIR "/vendor-sim");
    auto& messages = env.messages;

    auto sw = MakeObject<TSwitchAndDisplay>();
    auto lpt = NewHardwareComponent("TBTLPT");
    lpt->Interface->BaseAddress = 0x378;
    lpt->Interface->CopyAddressToPorts();
    lpt->In(0).Driver = &sw->Out(0);
    lpt->In(0).Connected = true;
    sw->In(0).Driver = &lpt->Out(1); // ACK
    lpt->Out(1).Connected = true;
    for (int i = 1; i < 11; ++i) { // the other lines held low by the circuit
        lpt->In(i).Inverted = true;
    }

    lpt->SimStart(); // no port permission here: the port library takes over
    ASSERT_TRUE(PortLibraryLoaded);
    EXPECT_TRUE(messages.empty());
    Sim sim(PortLibraryHandle());
    sim.fn<void (*)()>("PortSim_Reset")();
    sim.fn<void (*)()>("OpenTVicPort")(); // Reset closed it; a run keeps it open
    sim.fn<void (*)(uint16_t)>("PortSim_AddParallelPort")(0x378);
    auto reg = sim.fn<uint8_t (*)(uint16_t)>("PortSim_GetRegister");
    auto input = sim.fn<void (*)(uint16_t, uint8_t)>("PortSim_SetInput");

    auto step = [&] {
        lpt->Calculate();
        sw->Calculate();
    };
    std::vector<int> data;
    for (int i = 0; i < 4; ++i) {
        sw->Toggle();
        step();
        data.push_back(reg(0x378));
    }
    EXPECT_EQ(data, (std::vector<int>{1, 0, 1, 0}));
    // AF and SLI low on the connector set their inverted control bits.
    EXPECT_EQ(reg(0x37A) & 0x0F, 0x0A);

    input(0x379, 0x40); // ACK high
    step();
    EXPECT_EQ(lpt->Out(1).Value, 5.0L);
    EXPECT_EQ(sw->shown, 5.0L);
    input(0x379, 0x00);
    step();
    EXPECT_EQ(sw->shown, 0.0L);

    lpt->SimStop();
    UnloadPortDLL();
    PortDriver().SetDevice(MakeIopermDevice());
}

TEST(CircuitStep, WaitingDriverKeepsTheCircuitSteppingWithoutReentry)
{
    HwTestEnv env;
    RegisterInterfaceClass<TWaitingInterface>();
    SetEventPump([] {});
    auto sw = MakeObject<TSwitchAndDisplay>();
    auto dev = MakeObject<TBTHardware>("TBTHardware");
    dev->SetInterface(std::make_unique<TWaitingInterface>());
    auto& itf = static_cast<TWaitingInterface&>(*dev->Interface);

    // The top sheet's step: every component in list order.
    int steps = 0;
    std::function<void()> sheetStep = [&] {
        ++steps;
        sw->Toggle();
        sw->Calculate();
        dev->Calculate();
    };
    PrepareHardwareRun(*dev, sheetStep);
    EXPECT_TRUE(bool(itf.port->OnWait));
    dev->SimStart();

    sheetStep(); // the outer step: the device waits inside its I/O
    EXPECT_EQ(itf.port->io, 1);
    EXPECT_GT(steps, 3);
    EXPECT_FALSE(itf.port->Waiting);

    // Stopping the run clears the callbacks; later waits return at once.
    dev->SimStop();
    EXPECT_FALSE(bool(itf.OnWait));
    EXPECT_FALSE(bool(itf.port->OnWait));
    steps = 0;
    dev->Calculate();
    EXPECT_EQ(steps, 0);
}

TEST(PortSimulator, Chip8255ModeWordAndBitCommands)
{
    void* h = dlopen(VK_BINARY_DIR "/vendor-sim/TVicPort.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    Sim sim(h);
    sim.fn<void (*)()>("PortSim_Reset")();
    sim.fn<void (*)()>("OpenTVicPort")();
    sim.fn<void (*)(uint16_t)>("PortSim_Add8255")(0x300);
    auto write = sim.fn<void (*)(uint16_t, uint8_t)>("WritePort");
    auto read = sim.fn<uint8_t (*)(uint16_t)>("ReadPort");
    auto input = sim.fn<void (*)(uint16_t, uint8_t)>("PortSim_SetInput");
    auto reg = sim.fn<uint8_t (*)(uint16_t)>("PortSim_GetRegister");

    write(0x303, 0x8A); // A out, B in, C lower out, C upper in
    input(0x301, 0x5A);
    input(0x302, 0xF0);
    write(0x300, 0x01);
    write(0x301, 0xFF); // an input port ignores its latch
    EXPECT_EQ(read(0x300), 0x01);
    EXPECT_EQ(read(0x301), 0x5A);
    for (uint8_t cmd : {0x00, 0x02, 0x05, 0x06}) // C0 off, C1 off, C2 on, C3 off
        write(0x303, cmd);
    EXPECT_EQ(reg(0x302) & 0x0F, 0x04);
    EXPECT_EQ(read(0x302), 0xF4); // upper half from the input lines

    sim.fn<void (*)()>("CloseTVicPort")();
    EXPECT_EQ(read(0x300), 0xFF); // no access while closed
    dlclose(h);
}
