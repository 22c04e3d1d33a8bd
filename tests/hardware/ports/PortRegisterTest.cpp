// The register interfaces (a byte or word at an address, moved on a falling
// clock edge) and the 8255, against the simulated port space.
#include "hardware/ports/Chip8255.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/ports/PortRegisters.h"
#include "platform/Filer.h"
#include "hardware/ports/PortSimBus.h"

#include <QComboBox>

#include <memory>

using namespace vk;
using namespace vk::test;

namespace {

using Texts = std::vector<std::string>;

// One step of a write register: data bits from mask, then the clock level.
void Step(TIOInterface& itf, int bits, uint32_t mask, bool clock)
{
    // Data pins are set before the clock pin and before the step, so a step that brings the
    // falling edge also carries the new data.
    for (int i = 0; i < bits; ++i)
        itf.SetValue(i, (mask >> i) & 1 ? 5.0L : 0.0L);
    // The clock pin comes after the data pins, so it is pin 8 for a byte register and pin 16 for a
    // word register.
    itf.SetValue(itf.ClockInputPin(), clock ? 5.0L : 0.0L);
    itf.MachEsJetzt();
}

} // namespace

// The fixture supplies the simulated port space `sim`, the message list `env.messages` and the
// `Place`, `RequestedPorts` and `RoundTrip` helpers used below.
class PortRegister : public PortSimTest {};

TEST_F(PortRegister, WriteRegisterTransfersOnlyOnFallingClockEdges)
{
    // Each case gives the clock level for each step, with data 0x5A every time, and the writes the
    // trace must show.
    struct Case {
        const char* name;
        std::vector<bool> clock; // level in each step
        Texts writes;
    } const cases[] = {
        {"falling edge writes once", {true, true, false, false, false}, {"W 300=5A"}},
        {"rising edge writes nothing", {false, true, true}, {}},
        {"clock low from the start never writes", {false, false, false}, {}},
        {"each falling edge writes", {true, false, true, false}, {"W 300=5A", "W 300=5A"}},
    };
    // Each case uses a fresh `TwPort`, so no clock level is carried over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwPort w;
        Place(w, 0x300);
        w.SimStart();
        // The trace is cleared after `SimStart`, so only the accesses made by the steps are
        // compared.
        sim.ClearTrace();
        for (bool level : c.clock)
            Step(w, 8, 0x5A, level);
        EXPECT_EQ(sim.Writes(), c.writes);
        w.SimStop();
    }
    // No message means port access was granted in every case.
    EXPECT_TRUE(env.messages.empty());
}

TEST_F(PortRegister, DataOfTheEdgeStepIsWrittenAndWordsGoInOneAccess)
{
    TwPort16 w;
    Place(w, 0x310);
    w.SimStart();
    sim.ClearTrace();
    // The first step sets the clock high with all data low, so the second step makes the falling
    // edge.
    Step(w, 16, 0x0000, true);
    Step(w, 16, 0xA55A, false); // new data and the edge in the same step
    // `Trace` lists reads as well as writes, so this shows a single access in the whole step; the
    // trailing `w` marks the 16-bit access.
    EXPECT_EQ(sim.Trace(), (Texts{"W 310=A55Aw"}));
    w.SimStop();
}

TEST_F(PortRegister, ReadRegistersHoldTheirOutputsBetweenEdges)
{
    TrPort r8;
    TrPort16 r16;
    Place(r8, 0x300);
    Place(r16, 0x302);
    // Both read registers are handled through `TwPort` pointers, and the expected input count (8
    // or 16) depends on the register's width.
    for (TwPort* r : {static_cast<TwPort*>(&r8), static_cast<TwPort*>(&r16)}) {
        EXPECT_EQ(r->InputCount(), r == &r8 ? 8 : 16);
        r->SimStart();
    }
    // For the word register, 0x302 holds the low byte and 0x303 the high byte, so the word reads
    // as 0x8001.
    sim.SetRegister(0x300, 0x81);
    sim.SetRegister(0x302, 0x01);
    sim.SetRegister(0x303, 0x80);
    sim.ClearTrace();
    for (TwPort* r : {static_cast<TwPort*>(&r8), static_cast<TwPort*>(&r16)}) {
        // A read register's clock is pin 0: the high step followed by the low step makes one
        // falling edge, and that edge reads the port.
        r->SetValue(0, 5);
        r->MachEsJetzt();
        r->SetValue(0, 0);
        r->MachEsJetzt();
    }
    EXPECT_EQ(sim.Trace(), (Texts{"R 300", "R 302w"}));
    // `bits` rebuilds the register value from the inputs that read 5 V; for example, inputs 0 and
    // 7 high give 0x81.
    auto bits = [](TwPort& r, int n) {
        uint32_t m = 0;
        for (int i = 0; i < n; ++i)
            if (r.GetInputValue(i) == 5.0L)
                m |= 1u << i;
        return m;
    };
    EXPECT_EQ(bits(r8, 8), 0x81u);
    EXPECT_EQ(bits(r16, 16), 0x8001u);
    // No edge: the port is not read and the outputs stay.
    sim.SetRegister(0x300, 0x00);
    sim.ClearTrace();
    r8.SetValue(0, 0);
    r8.MachEsJetzt();
    EXPECT_EQ(sim.TraceCount(), 0);
    EXPECT_EQ(bits(r8, 8), 0x81u);
    r8.SimStop();
    r16.SimStop();
}

TEST_F(PortRegister, LowBaseTouchesNoPortAndRangesCoverTheWidth)
{
    TwPort w;
    TrPort16 r;
    // Both bases, 0xFE and 0x00, lie below the card range.
    Place(w, 0xFE);
    Place(r, 0x00);
    PortLibraryOpen(); // a stray access would show in the trace
    w.SimStart();
    r.SimStart();
    sim.ClearTrace();
    Step(w, 8, 0xFF, true);
    Step(w, 8, 0xFF, false);
    r.SetValue(0, 5);
    r.SetValue(0, 0);
    r.MachEsJetzt();
    EXPECT_EQ(sim.TraceCount(), 0);
    w.SimStop();
    r.SimStop();

    TwPort w8;
    TwPort16 w16;
    Place(w8, 0x300);
    Place(w16, 0x300);
    // An 8-bit register asks for one port and a 16-bit register asks for two, so a word at 0x300
    // covers 0x300 to 0x301.
    EXPECT_EQ(RequestedPorts(w8), PortRange(0x300, 0x300));
    EXPECT_EQ(RequestedPorts(w16), PortRange(0x300, 0x301));
}

TEST_F(PortRegister, ClockInputBeyondThePinsSurvivesTheStream)
{
    struct Case {
        std::unique_ptr<TwPort> itf;
        int clock, inputsOfComponent, outputsOfComponent;
        const char* prefix;
    };
    // The columns are the clock pin, the component's input count and its output count. A write
    // register puts the clock after its 8 or 16 data pins (9 or 17 inputs), while a read register
    // has only the clock at pin 0 and gives 8 or 16 outputs.
    Case cases[] = {{std::make_unique<TwPort>(), 8, 9, 0, "WPort8-"},
                    {std::make_unique<TrPort>(), 0, 1, 8, "RPort8-"},
                    {std::make_unique<TwPort16>(), 16, 17, 0, "WPort16-"},
                    {std::make_unique<TrPort16>(), 0, 1, 16, "RPort16-"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        Place(*c.itf, 0x2F8);
        EXPECT_EQ(c.itf->HelpContext, 42000);
        EXPECT_EQ(c.itf->Praefix(), c.prefix);
        EXPECT_EQ(c.itf->ClockInputPin(), c.clock);
        EXPECT_EQ(c.itf->OutputPinShortName(c.clock), "|CK");
        EXPECT_EQ(c.itf->OutputPinCount, c.inputsOfComponent);
        std::unique_ptr<TwPort> back;
        // Each interface is cast to its concrete class before `RoundTrip`, so it is written and
        // read back as that class.
        if (c.itf->ClassName() == "TwPort")
            back = RoundTrip(*c.itf);
        else if (c.itf->ClassName() == "TrPort")
            back = RoundTrip(static_cast<TrPort&>(*c.itf));
        else if (c.itf->ClassName() == "TwPort16")
            back = RoundTrip(static_cast<TwPort16&>(*c.itf));
        else
            back = RoundTrip(static_cast<TrPort16&>(*c.itf));
        EXPECT_EQ(back->OutputPinCount, c.inputsOfComponent);
        EXPECT_EQ(back->BaseAddress, 0x2F8);
        EXPECT_EQ(back->InputCount(), c.outputsOfComponent);
    }
    TwPort16 w;
    // The library name and the caption differ only in the separator before "(16)".
    EXPECT_EQ(w.BiboName(), "Port-WRITE\r(16)");
    EXPECT_EQ(w.Beschriftung(), "Port-WRITE (16)");
    EXPECT_EQ(w.OutputPinName(15), "Bit 15");
    EXPECT_EQ(w.OutputPinShortName(15), "D15");
}

// ---- 8255 ------------------------------------------------------------------------------

class Chip8255 : public PortSimTest {};

TEST_F(Chip8255, DefaultRunWritesTheModeWordPortAAndBitCommands)
{
    sim.Add8255(0x300);
    T8255Interface chip;
    EXPECT_EQ(chip.OutputPinCount, 12);
    // 0x8A is an 8255 mode word: bit 4 clear makes A an output, bit 3 set makes C upper an input,
    // bit 1 set makes B an input, and bit 0 clear makes C lower an output.
    EXPECT_EQ(chip.ControlWord, 0x8A);
    Place(chip, 0x300);
    // Ports A, B and C and the control register lie at base+0 to base+3.
    EXPECT_EQ(RequestedPorts(chip), PortRange(0x300, 0x303));
    chip.SimStart();
    // `SimStart` writes the mode word once, to the control register.
    EXPECT_EQ(sim.Writes(), (Texts{"W 303=8A"}));

    // Outputs: A0..A7 then C0..C3; A0 and C2 high.
    for (int i = 0; i < 12; ++i)
        chip.SetValue(i, (i == 0 || i == 10) ? 5.0L : 0.0L);
    sim.SetInput(0x301, 0x42);
    sim.SetInput(0x302, 0xA0);
    // Both steps write the same values, so each step writes again even when nothing has changed.
    for (int step = 0; step < 2; ++step) {
        sim.ClearTrace();
        chip.MachEsJetzt();
        // C0..C3 are sent as bit set/reset commands: bits 3..1 hold the bit number and bit 0 sets
        // it. C2 high gives 0x05, while 0x00, 0x02 and 0x06 clear C0, C1 and C3.
        EXPECT_EQ(sim.Writes(), (Texts{"W 300=01", "W 303=00", "W 303=02", "W 303=05", "W 303=06"}));
    }
    EXPECT_EQ(sim.GetRegister(0x302) & 0x0F, 0x04);
    // Inputs: B0..B7 then C4..C7.
    ASSERT_EQ(chip.InputCount(), 12);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(chip.GetInputValue(i), (0x42 >> i) & 1 ? 5.0L : 0.0L) << "B" << i;
    // C4..C7 come from the high nibble of the C input (0xA0), and B0..B7 come from 0x42.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(chip.GetInputValue(8 + i), (0xA >> i) & 1 ? 5.0L : 0.0L) << "C" << 4 + i;
    chip.SimStop();
}

TEST_F(Chip8255, NoModeWordBelowTheCardRange)
{
    // At bases 0x000 and 0x0FE neither the mode word nor any step access may reach the port space.
    for (int base : {0x000, 0x0FE}) {
        T8255Interface chip;
        Place(chip, base);
        PortLibraryOpen(); // a stray access would show in the trace
        sim.ClearTrace();
        chip.SimStart();
        chip.SetValue(0, 5);
        chip.MachEsJetzt();
        EXPECT_EQ(sim.TraceCount(), 0) << base;
        chip.SimStop();
    }
}

TEST_F(Chip8255, DirectionRowsRelayThePinsAtOnceAndCancelRestoresThem)
{
    T8255Interface chip;
    Place(chip, 0x300);
    auto shortNames = [&chip] {
        Texts s;
        for (auto& p : chip.Pins)
            s.push_back(p->ShortName);
        return s;
    };
    const Texts defaults = shortNames();

    // Cancel after choosing other directions: the stored ports come back.
    std::unique_ptr<QDialog> dlg(chip.CreateConfigDialog());
    chip.ConfigDialog = dlg.get();
    chip.getKonfigData();
    auto* a = qobject_cast<QComboBox*>(chip.SettingsEditor("DirA"));
    ASSERT_NE(a, nullptr);
    // Combo index 1 means output and index 0 means input. Port A starts as an output.
    EXPECT_EQ(a->currentIndex(), 1);
    a->setCurrentIndex(0);
    // With A switched to input, only C0..C3 remain outputs.
    EXPECT_EQ(chip.OutputPinCount, 4) << "the pins follow before OK";
    chip.RestoreConfig();
    chip.ConfigDialog = nullptr;
    EXPECT_EQ(shortNames(), defaults);
    EXPECT_EQ(chip.ControlWord, 0x8A);

    // A input, B output, CL input, CH output, then OK.
    dlg.reset(chip.CreateConfigDialog());
    chip.ConfigDialog = dlg.get();
    chip.getKonfigData();
    // Chosen directions: A input, B output, C lower input, C upper output. These give mode word
    // 0x91.
    const int choice[4] = {0, 1, 0, 1};
    const char* ids[4] = {"DirA", "DirB", "DirCL", "DirCH"};
    for (int k = 0; k < 4; ++k)
        qobject_cast<QComboBox*>(chip.SettingsEditor(ids[k]))->setCurrentIndex(choice[k]);
    static_cast<THwPropDialog*>(dlg.get())->OkClick();
    chip.ApplyConfig();
    chip.ConfigDialog = nullptr;
    EXPECT_EQ(chip.ControlWord, 0x91);
    // The expected pins are listed outputs first (B, then C4..C7) and inputs second (A, then
    // C0..C3).
    Texts expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back("B" + std::to_string(i));
    for (int i = 4; i < 8; ++i)
        expected.push_back("C" + std::to_string(i));
    for (int i = 0; i < 8; ++i)
        expected.push_back("A" + std::to_string(i));
    for (int i = 0; i < 4; ++i)
        expected.push_back("C" + std::to_string(i));
    EXPECT_EQ(shortNames(), expected);
    EXPECT_EQ(chip.Ports[0]->Name, "8255 Port A als Eingang");
    EXPECT_EQ(chip.Ports[3]->Name, "8255 Port C als Ausgang (Bit 4..7)");

    // Stored and read back with the same directions.
    auto back = RoundTrip(chip);
    EXPECT_EQ(back->ControlWord, 0x91);
    EXPECT_EQ(back->OutputPinCount, 12);
    EXPECT_EQ(back->Ports[1]->BaseAddress, 0x301);
    EXPECT_EQ(back->Ports[2]->BaseAddress, 0x303);

    // While a run is on, there are no direction rows and the mode word stays.
    chip.IsRunning = true;
    dlg.reset(chip.CreateConfigDialog());
    chip.ConfigDialog = dlg.get();
    chip.getKonfigData();
    EXPECT_EQ(chip.SettingsEditor("DirA"), nullptr);
    chip.ApplyConfig();
    chip.ConfigDialog = nullptr;
    EXPECT_EQ(chip.ControlWord, 0x91);
}
