// The parallel-port character LCD against the simulated port space with an
// HD44780 model behind it: the bus trace of the start, of changed rows and of
// the stop, what the display memory ends up holding, the screen select and
// backlight pins, the bus on the pins without a port, and the stored record.
#include "hardware/ports/IO_LCD.h"
#include "hardware/ports/PortSimBus.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"
#include "platform/Filer.h"

#include "support/AllocCounter.h"

#include <memory>

using namespace vk;
using namespace vk::test;

namespace {

using LcdInterfaceTexts = std::vector<std::string>;
using LcdBytes = std::vector<int>;

// Port base of the simulated parallel port. The traces write "W 378" for data at this base and "W
// 37A" for control bits at base + 2.
constexpr uint16_t lcdInterfaceKBase = 0x378;
// Interface pins: SC0..SC7 (0..7), $IN0..$IN7 (8..15), BL (16).
constexpr int kIn0 = 8, kBL = 16;
// Its inputs (the bus): D0..D7, RS, R/W, E.
constexpr int kRS = 8, kRW = 9, kE = 10;

// The display model's control entries.
struct TLcdSim {
    // Looks up each control entry of the display model in the port library by name. A missing
    // entry fails the test and names the entry. Every entry takes the port base as its first
    // argument.
    void Bind(void* h)
    {
        auto sym = [h](const char* n) {
            void* p = dlsym(h, n);
            EXPECT_NE(p, nullptr) << n;
            return p;
        };
        Add = reinterpret_cast<decltype(Add)>(sym("PortSim_AddLcd"));
        Memory = reinterpret_cast<decltype(Memory)>(sym("PortSim_LcdMemory"));
        RowOf = reinterpret_cast<decltype(RowOf)>(sym("PortSim_LcdRow"));
        CommandCount = reinterpret_cast<decltype(CommandCount)>(sym("PortSim_LcdCommandCount"));
        Command = reinterpret_cast<decltype(Command)>(sym("PortSim_LcdCommand"));
        DataCount = reinterpret_cast<decltype(DataCount)>(sym("PortSim_LcdDataCount"));
        ClearLog = reinterpret_cast<decltype(ClearLog)>(sym("PortSim_LcdClearLog"));
        DisplayOn = reinterpret_cast<decltype(DisplayOn)>(sym("PortSim_LcdDisplayOn"));
        Backlight = reinterpret_cast<decltype(Backlight)>(sym("PortSim_LcdBacklight"));
        EightBit = reinterpret_cast<decltype(EightBit)>(sym("PortSim_LcdEightBit"));
    }
    // Reads count bytes of display memory from address onward, keeping as many as RowOf reports.
    std::string Row(uint8_t address, int count) const
    {
        std::string s(size_t(count), '\0');
        s.resize(size_t(RowOf(lcdInterfaceKBase, address, count, s.data())));
        return s;
    }
    // Collects every command byte the display model has logged since the last ClearLog, in the
    // order they arrived.
    LcdBytes Commands() const
    {
        LcdBytes b;
        for (int i = 0; i < CommandCount(lcdInterfaceKBase); ++i)
            b.push_back(Command(lcdInterfaceKBase, i));
        return b;
    }
    void (*Add)(uint16_t) = nullptr;
    int (*Memory)(uint16_t, uint8_t) = nullptr;
    int (*RowOf)(uint16_t, uint8_t, int, char*) = nullptr;
    int (*CommandCount)(uint16_t) = nullptr;
    int (*Command)(uint16_t, int) = nullptr;
    int (*DataCount)(uint16_t) = nullptr;
    void (*ClearLog)(uint16_t) = nullptr;
    int (*DisplayOn)(uint16_t) = nullptr;
    int (*Backlight)(uint16_t) = nullptr;
    int (*EightBit)(uint16_t) = nullptr;
};

// The command bytes a start or a stop with clearing sends, in order. The bus tests expect exactly
// this sequence before any row address.
const LcdBytes kInitBytes = {0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x08, 0x01, 0x06, 0x0C};

LcdBytes Concat(LcdBytes a, const LcdBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pads s with spaces to n characters; a longer s is cut to n.
std::string Padded(std::string s, size_t n)
{
    s.resize(n, ' ');
    return s;
}

// Appends an insert to the screen and returns a reference to it. The reference stays valid while
// the screen keeps the unique_ptr, even if the vector grows.
TInsert& AddInsert(TLCDScreen& s, int row, int column, uint8_t kind, const char* text = "", int channel = 0)
{
    auto i = std::make_unique<TInsert>();
    i->Row = row;
    i->Column = column;
    i->Kind = kind;
    i->Text = text;
    i->Channel = channel;
    s.Inserts.push_back(std::move(i));
    return *s.Inserts.back();
}

} // namespace

class LcdBus : public PortSimTest {
protected:
    void SetUp() override
    {
        PortSimTest::SetUp();
        // The fake clock is installed first so the LCD's waits and timings read it. The port and
        // its display model must exist before the interface is placed at the same base.
        scoped = std::make_unique<ScopedClock>(clock);
        Program().FastMode = true;
        SetEventPump([] {});
        sim.AddParallelPort(lcdInterfaceKBase);
        // Binding must come before lcdSim.Add, since Add is one of the bound entries.
        lcdSim.Bind(PortLibraryHandle());
        lcdSim.Add(lcdInterfaceKBase);
        lcd = std::make_unique<TLCD>();
        Place(*lcd, lcdInterfaceKBase);
    }
    // What the run's preparation does: the waits step the circuit, and the
    // program's clock moves on with them (the stop clears the callbacks).
    void Start(TLCD& l)
    {
        // Each wait during the run's preparation counts a nested step, moves the clock on 1 ms and
        // steps the interface once. This lets the circuit keep running while the start waits.
        auto nestedStep = [this, &l] {
            ++nested;
            clock.AdvanceMs(1);
            l.MachEsJetzt();
        };
        l.OnWait = nestedStep;
        for (auto& p : l.Ports)
            p->OnWait = nestedStep;
        l.SimStart();
    }
    void TearDown() override
    {
        // Teardown runs in reverse order of set-up: the interface goes first, then the clock, then
        // the simulated ports.
        lcd.reset();
        scoped.reset();
        PortSimTest::TearDown();
    }
    TLCDControlPort& Ctl() { return *lcd->ControlPort(); }
    void Step() { lcd->MachEsJetzt(); }
    // Steps until a step ends with nothing queued.
    void RunUntilIdle()
    {
        // Steps the interface at most 5000 times and returns after the first step that leaves the
        // queue empty.
        for (int i = 0; i < 5000; ++i) {
            Step();
            if (Ctl().QueueLength() == 0)
                return;
        }
        FAIL() << "the queue never empties";
    }
    std::vector<TOutputCommand> Queued()
    {
        std::vector<TOutputCommand> q;
        for (size_t i = 0; i < Ctl().QueueLength(); ++i)
            q.push_back(Ctl().QueuedCommand(i));
        return q;
    }
    std::string Rendered(int screen, int row, size_t columns)
    {
        // Rows are numbered from 1 but Lines from 0, so row 2 is Lines[1]. The rendered line is
        // cut to the display's columns.
        return lcd->Screens[size_t(screen)]->Lines[size_t(row - 1)].substr(0, columns);
    }

    FakeClock clock;
    std::unique_ptr<ScopedClock> scoped;
    TLcdSim lcdSim;
    std::unique_ptr<TLCD> lcd;
    int nested = 0;
};

namespace {

bool Same(const TOutputCommand& c, uint8_t signal, uint8_t value, int delay)
{
    return c.Signal == signal && c.Value == value && c.Delay == delay;
}

} // namespace

TEST_F(LcdBus, StartSendsTheInitThenEveryRowOnceThenNothing)
{
    Ctl().LCDType = 12; // 4x20
    TLCDScreen& s = *lcd->Screens[0];
    AddInsert(s, 2, 3, lkText, "Zeile 2");
    AddInsert(s, 3, 18, lkText, "abcdef"); // cut at column 20
    AddInsert(s, 4, 1, lkInt, "", 0);
    lcd->SetValue(kIn0, 1234);
    Start(*lcd);

    const std::vector<TOutputCommand> init = Queued();
    // 29 = 2 (R/W low, RS low) + 9 init bytes × 3 (data, E high, E low). The first byte waits 10
    // and each later byte waits 1.
    ASSERT_EQ(init.size(), 29u);
    EXPECT_TRUE(Same(init[0], TOutputCommand::RW, 0, 0));
    EXPECT_TRUE(Same(init[1], TOutputCommand::RS, 0, 0));
    const int delays[] = {10, 1, 1, 1, 1, 1, 1, 1, 1};
    for (size_t b = 0; b < kInitBytes.size(); ++b) {
        EXPECT_TRUE(Same(init[2 + 3 * b], TOutputCommand::Data, uint8_t(kInitBytes[b]), delays[b])) << b;
        EXPECT_TRUE(Same(init[3 + 3 * b], TOutputCommand::E, 1, 1)) << b;
        EXPECT_TRUE(Same(init[4 + 3 * b], TOutputCommand::E, 0, 1)) << b;
    }

    RunUntilIdle();
    // After the init, each of the four rows is sent once with its address command. That makes 4 ×
    // 20 = 80 data bytes.
    EXPECT_EQ(lcdSim.Commands(), Concat(kInitBytes, {0x80, 0xC0, 0x94, 0xD4}));
    EXPECT_EQ(lcdSim.DataCount(lcdInterfaceKBase), 80);
    EXPECT_EQ(lcdSim.DisplayOn(lcdInterfaceKBase), 1);
    EXPECT_EQ(lcdSim.EightBit(lcdInterfaceKBase), 1);
    // The display memory holds exactly the rendered rows.
    EXPECT_EQ(lcdSim.Row(0x00, 20), Padded("[#0]", 20));
    // Column 3 puts two blanks before "Zeile 2". Column 18 leaves 17 blanks and room for only
    // "abc" of "abcdef". The INT value 1234 is right-aligned in six places as "  1234".
    EXPECT_EQ(lcdSim.Row(0x40, 20), Padded("  Zeile 2", 20));
    EXPECT_EQ(lcdSim.Row(0x14, 20), Padded("", 17) + "abc");
    EXPECT_EQ(lcdSim.Row(0x54, 20), Padded("  1234", 20));
    EXPECT_GT(nested, 0) << "the delays ran the circuit";

    // Nothing changes: nothing goes to the display, only the backlight bit.
    lcdSim.ClearLog(lcdInterfaceKBase);
    sim.ClearTrace();
    // Each of the 20 steps writes only the control register, once, to refresh the backlight bit.
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(lcdSim.CommandCount(lcdInterfaceKBase), 0);
    EXPECT_EQ(lcdSim.DataCount(lcdInterfaceKBase), 0);
    for (const std::string& w : sim.Writes())
        EXPECT_EQ(w.substr(0, 5), "W 37A") << w;
    EXPECT_EQ(sim.Writes().size(), 20u);
    lcd->SimStop();
}

TEST_F(LcdBus, OneChangedCharacterSendsOnlyItsRow)
{
    Ctl().LCDType = 12;
    AddInsert(*lcd->Screens[0], 2, 1, lkInt, "", 0);
    lcd->SetValue(kIn0, 1234);
    Start(*lcd);
    RunUntilIdle();
    lcdSim.ClearLog(lcdInterfaceKBase);

    lcd->SetValue(kIn0, 1235);
    Step(); // renders and queues
    const std::vector<TOutputCommand> q = Queued();
    const std::string row = Rendered(0, 2, 20);
    EXPECT_EQ(row, Padded("  1235", 20));
    // 5 + 3 × 20: RS low, the 0xC0 address of row 2, E high and low, RS high, then each of the 20
    // characters with E high and low. Characters carry no delay, while the address byte carries 1.
    ASSERT_EQ(q.size(), 5u + 3 * 20);
    EXPECT_TRUE(Same(q[0], TOutputCommand::RS, 0, 0));
    EXPECT_TRUE(Same(q[1], TOutputCommand::Data, 0xC0, 1));
    EXPECT_TRUE(Same(q[2], TOutputCommand::E, 1, 1));
    EXPECT_TRUE(Same(q[3], TOutputCommand::E, 0, 1));
    EXPECT_TRUE(Same(q[4], TOutputCommand::RS, 1, 1));
    for (size_t k = 0; k < 20; ++k) {
        EXPECT_TRUE(Same(q[5 + 3 * k], TOutputCommand::Data, uint8_t(row[k]), 0)) << k;
        EXPECT_TRUE(Same(q[6 + 3 * k], TOutputCommand::E, 1, 1)) << k;
        EXPECT_TRUE(Same(q[7 + 3 * k], TOutputCommand::E, 0, 1)) << k;
    }
    RunUntilIdle();
    EXPECT_EQ(lcdSim.Commands(), LcdBytes{0xC0});
    EXPECT_EQ(lcdSim.DataCount(lcdInterfaceKBase), 20);
    EXPECT_EQ(lcdSim.Row(0x40, 20), row);
    lcd->SimStop();
}

TEST_F(LcdBus, RowAddressesByDisplayType)
{
    struct Case {
        uint8_t type;
        LcdBytes addresses;
    } const cases[] = {
        {0, {0x80}},                      // 1x8
        {2, {0x80, 0xC0}},                // 8+8: one row in two halves
        {10, {0x80, 0xC0}},               // 2x40
        {11, {0x80, 0xC0, 0x90, 0xD0}},   // 4x16
        {12, {0x80, 0xC0, 0x94, 0xD4}},   // 4x20
    };
    // Sixteen characters are used so that the 8+8 type has text in both halves. The start-and-stop
    // loop logs only each type's own commands.
    lcd->Screens[0]->Inserts[0]->Text = "ABCDEFGHIJKLMNOP";
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        Ctl().LCDType = c.type;
        lcdSim.ClearLog(lcdInterfaceKBase);
        Start(*lcd);
        RunUntilIdle();
        lcd->SimStop();
        EXPECT_EQ(lcdSim.Commands(), Concat(kInitBytes, c.addresses));
    }
    // The 8+8 halves: characters 1..8 at 0x00, 9..16 at 0x40.
    Ctl().LCDType = 2;
    Start(*lcd);
    RunUntilIdle();
    EXPECT_EQ(lcdSim.Row(0x00, 8), "ABCDEFGH");
    EXPECT_EQ(lcdSim.Row(0x40, 8), "IJKLMNOP");
    lcd->SimStop();
}

TEST_F(LcdBus, LongTextIsCutAndShortTextOverwritesWithBlanks)
{
    Ctl().LCDType = 0; // 1x8
    TInsert& text = *lcd->Screens[0]->Inserts[0];
    text.Text = "ABCDEFGHIJK";
    Start(*lcd);
    RunUntilIdle();
    EXPECT_EQ(lcdSim.Row(0x00, 8), "ABCDEFGH");
    // Memory address 0x08, just past the eight columns, still holds a blank after the cut text is
    // sent.
    EXPECT_EQ(lcdSim.Memory(lcdInterfaceKBase, 0x08), ' ');
    text.Text = "XY";
    RunUntilIdle();
    // After the text shrinks to "XY", the whole row goes out again, and blanks overwrite the old
    // characters.
    RunUntilIdle();
    EXPECT_EQ(lcdSim.Row(0x00, 8), "XY      ");
    lcd->SimStop();
}

TEST_F(LcdBus, SelectPinsChooseTheScreen)
{
    Ctl().LCDType = 7; // 2x16
    lcd->SetValue(0, 5);   // SC0
    // A select pin counts as high only above 2.5. SC0 + SC2 gives 1 + 4 = 5, and raising SC7 adds
    // 128 to give 133.
    lcd->SetValue(1, 2.5); // exactly 2.5 is low
    lcd->SetValue(2, 5);   // SC2
    EXPECT_EQ(lcd->SelectedScreen(), 5);
    Start(*lcd);
    RunUntilIdle();
    EXPECT_EQ(lcdSim.Row(0x00, 16), Padded("[#5]", 16));
    lcd->SetValue(7, 5);
    EXPECT_EQ(lcd->SelectedScreen(), 133);
    RunUntilIdle();
    RunUntilIdle();
    EXPECT_EQ(lcdSim.Row(0x00, 16), Padded("[#133]", 16));
    lcd->SimStop();
}

TEST_F(LcdBus, BacklightPinSwitchesControlBit3EveryStep)
{
    Start(*lcd);
    RunUntilIdle();
    // Control bit 3 is set before the step so the test can see it get cleared. Above 2.5 on BL the
    // bit goes to 0 and the display model reports the backlight on; at exactly 2.5 the bit is set
    // again.
    sim.SetRegister(lcdInterfaceKBase + 2, 0x08);
    lcd->SetValue(kBL, 2.6);
    sim.ClearTrace();
    Step();
    EXPECT_EQ(sim.GetRegister(lcdInterfaceKBase + 2) & 0x08, 0);
    EXPECT_EQ(lcdSim.Backlight(lcdInterfaceKBase), 1);
    EXPECT_EQ(sim.Writes(), LcdInterfaceTexts{"W 37A=00"});
    lcd->SetValue(kBL, 2.5);
    Step();
    EXPECT_EQ(sim.GetRegister(lcdInterfaceKBase + 2) & 0x08, 0x08);
    EXPECT_EQ(lcdSim.Backlight(lcdInterfaceKBase), 0);
    lcd->SimStop();
}

TEST_F(LcdBus, DataGoesToTheBaseAndControlBitsToBasePlus2)
{
    Start(*lcd);
    // E low, RS high, R/W high, backlight on; bits 4..7 are not the LCD's and stay.
    sim.SetRegister(lcdInterfaceKBase + 2, 0xF5);
    // Each step first writes the control register with the backlight bit, then performs one bus
    // step. That is why there are 8 writes for 4 steps. 0xF5|0x08 = FD, setting bit 1 gives FF,
    // clearing bit 2 gives FB, and clearing bit 0 gives FA. Bits 4..7 stay set throughout.
    sim.ClearTrace();
    Step(); // backlight off: bit 3 set; R/W low: bit 1 set
    Step(); // RS low: bit 2 cleared
    Step(); // data 0x3C
    Step(); // E high: bit 0 cleared
    EXPECT_EQ(sim.Writes(), (LcdInterfaceTexts{"W 37A=FD", "W 37A=FF", "W 37A=FF", "W 37A=FB", "W 37A=FB", "W 378=3C",
                                   "W 37A=FB", "W 37A=FA"}));
    lcd->SimStop();
}

TEST_F(LcdBus, StopWithClearOnStopSendsTheInitAndSwitchesTheBacklightOff)
{
    Ctl().LCDType = 12;
    lcd->SetValue(kBL, 5);
    Start(*lcd);
    RunUntilIdle();
    ASSERT_EQ(lcdSim.Row(0x00, 4), "[#0]");
    EXPECT_EQ(lcdSim.Backlight(lcdInterfaceKBase), 1);
    lcd->ClearOnStop = true;
    lcdSim.ClearLog(lcdInterfaceKBase);
    nested = 0;
    // With ClearOnStop, the stop sends only the init sequence, which leaves row 1 blank. It turns
    // the backlight off without stepping the circuit, empties the queue and closes the port.
    lcd->SimStop();
    EXPECT_EQ(lcdSim.Commands(), kInitBytes);
    EXPECT_EQ(lcdSim.Row(0x00, 20), Padded("", 20));
    EXPECT_EQ(lcdSim.Backlight(lcdInterfaceKBase), 0);
    EXPECT_EQ(nested, 0) << "the stop runs no circuit steps";
    EXPECT_EQ(Ctl().QueueLength(), 0u);
    EXPECT_EQ(sim.IsOpen(), 0) << "the port closes after the queue went out";
}

TEST_F(LcdBus, TheStopPausesEachCommandsOwnDelayAndOnlyForAPort)
{
    Start(*lcd);
    RunUntilIdle();
    std::vector<int> paused;
    // QueueInit queues the init sequence and each DrainStep sends one command and returns its
    // pause. The display log then holds the start's init, the four row addresses of the default
    // type 11, and this second init.
    Ctl().QueueInit();
    while (Ctl().QueueLength() > 0)
        paused.push_back(Ctl().DrainStep());
    // R/W, RS, then data and E high and low per byte; 10 ms after the first byte.
    std::vector<int> expected{0, 0};
    for (int b = 0; b < 9; ++b)
        expected.insert(expected.end(), {b == 0 ? 10 : 1, 1, 1});
    EXPECT_EQ(paused, expected);
    EXPECT_EQ(lcdSim.Commands().size(), kInitBytes.size() + 4 + kInitBytes.size());

    // Without a port nothing waits for a device.
    Place(*lcd, 0);
    // At base 0 the same queue drains with a total pause of 0.
    Ctl().QueueInit();
    int total = 0;
    while (Ctl().QueueLength() > 0)
        total += Ctl().DrainStep();
    EXPECT_EQ(total, 0);
    lcd->SimStop();
}

TEST_F(LcdBus, StopSendsWhatIsStillQueued)
{
    Ctl().LCDType = 8; // 2x20
    Start(*lcd);
    RunUntilIdle();
    lcd->Screens[0]->Inserts[0]->Text = "neu";
    lcdSim.ClearLog(lcdInterfaceKBase);
    // The changed text is rendered and queued on this step. The stop then sends the remaining
    // commands instead of dropping them, so row 1 still arrives whole.
    Step(); // queues row 1
    ASSERT_GT(Ctl().QueueLength(), 0u);
    lcd->SimStop();
    EXPECT_EQ(lcdSim.Commands(), LcdBytes{0x80});
    EXPECT_EQ(lcdSim.Row(0x00, 20), Padded("neu", 20));
}

TEST_F(LcdBus, InsertsReadTheInputsOnlyWhileRunning)
{
    Ctl().LCDType = 8;
    TLCDScreen& s = *lcd->Screens[0];
    // The string insert reads the text set on input 3 and is left-aligned in 8 places. The INT
    // insert reads channel 9, which does not exist, and shows 0 without a sign at the end of its
    // field.
    TInsert& str = AddInsert(s, 2, 1, lkString, "", 3);
    str.Digits = 8;
    str.RightAlign = false;
    TInsert& odd = AddInsert(s, 2, 10, lkInt, "", 9); // no such input
    odd.ShowSign = false;
    lcd->SetText(kIn0 + 3, "Hallo");
    Start(*lcd);
    RunUntilIdle();
    EXPECT_EQ(lcdSim.Row(0x40, 20), Padded("Hallo        0", 20));
    lcd->SimStop();
    // After the stop, no insert keeps a reference to an input value or text.
    EXPECT_EQ(str.ValueRef, nullptr);
    EXPECT_EQ(str.TextRef, nullptr);
    EXPECT_EQ(odd.ValueRef, nullptr);
}

TEST_F(LcdBus, ARecordReadBackRunsOnItsOwnPins)
{
    Ctl().LCDType = 7; // 2x16
    lcd->Screens[0]->Inserts[0]->Text = "gespeichert";
    // RoundTrip writes the interface to a stream and reads back a new one, which replaces the
    // fixture's interface and drives the same port.
    lcd = RoundTrip(*lcd);
    lcd->SetValue(kBL, 5);
    Start(*lcd);
    RunUntilIdle();
    EXPECT_EQ(lcdSim.Row(0x00, 16), Padded("gespeichert", 16));
    EXPECT_EQ(lcdSim.Backlight(lcdInterfaceKBase), 1);
    // The last bus step was E low with RS high after a character.
    EXPECT_EQ(lcd->GetInputValue(kE), 0.0L);
    EXPECT_EQ(lcd->GetInputValue(kRS), 5.0L);
    lcd->SimStop();
}

TEST_F(LcdBus, WithoutAPortTheBusShowsOnThePinsOnly)
{
    auto own = std::make_unique<TLCD>();
    TLCD& l = *own;
    Place(l, 0);
    sim.ClearTrace();
    Start(l);
    PortLibraryOpen(); // a stray access would show in the trace
    l.MachEsJetzt(); // R/W low
    l.MachEsJetzt(); // RS low
    l.MachEsJetzt(); // data 0x3C
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(l.GetInputValue(i), (0x3C >> i) & 1 ? 5.0L : 0.0L) << "D" << i;
    EXPECT_EQ(l.GetInputValue(kRS), 0.0L);
    EXPECT_EQ(l.GetInputValue(kRW), 0.0L);
    l.MachEsJetzt(); // E high
    EXPECT_EQ(l.GetInputValue(kE), 5.0L);
    l.SimStop();
    // At base 0 the interface requests no ports and makes no port access. The fixture's interface,
    // placed at 0x378, requests the range from base to base + 3.
    EXPECT_EQ(sim.TraceCount(), 0);
    EXPECT_EQ(RequestedPorts(l), std::set<int>{});
    EXPECT_EQ(RequestedPorts(*lcd), PortRange(lcdInterfaceKBase, lcdInterfaceKBase + 3));
}

TEST_F(LcdBus, StepAllocatesNothing)
{
    // Base 0 keeps port I/O out of the counted steps. The value changes at k = 0, 100, 200 and 300
    // send changed rows during the count.
    Place(*lcd, 0);
    Ctl().LCDType = 12;
    TLCDScreen& s = *lcd->Screens[0];
    AddInsert(s, 2, 1, lkInt, "", 0);
    AddInsert(s, 3, 1, lkBar, "", 0).Digits = 20;
    AddInsert(s, 4, 1, lkHex, "", 0).Digits = 4;
    lcd->SetValue(kIn0, 10);
    Start(*lcd);
    RunUntilIdle();

    VK_REQUIRE_ALLOC_COUNTING();
    AllocCounter allocations;
    for (int k = 0; k < 400; ++k) {
        if (k % 100 == 0)
            lcd->SetValue(kIn0, k / 10); // a changed row goes out over the next steps
        Step();
    }
    EXPECT_EQ(allocations.Stop(), 0);
    lcd->SimStop();
}

TEST(Lcd, NewInterfacePinsNamesAndDefaultScreens)
{
    HwTestEnv env;
    TLCD lcd;
    EXPECT_EQ(lcd.Name, "LCD");
    EXPECT_EQ(lcd.Praefix(), "LCD");
    EXPECT_EQ(lcd.BaseAddress, 0);
    EXPECT_EQ(lcd.HelpContext, 18835);
    // 17 output pins: SC0..SC7, $IN0..$IN7 and BL. 11 input pins: D0..D7, RS, R/W and E.
    EXPECT_EQ(lcd.OutputPinCount, 17);
    EXPECT_EQ(lcd.InputCount(), 11);
    LcdInterfaceTexts in, out;
    for (int i = 0; i < 17; ++i)
        in.push_back(lcd.OutputPinShortName(i));
    for (int i = 0; i < 11; ++i)
        out.push_back(lcd.InputPinShortName(i));
    EXPECT_EQ(in, (LcdInterfaceTexts{"SC0", "SC1", "SC2", "SC3", "SC4", "SC5", "SC6", "SC7", "$IN0", "$IN1", "$IN2", "$IN3",
                         "$IN4", "$IN5", "$IN6", "$IN7", "BL"}));
    EXPECT_EQ(out, (LcdInterfaceTexts{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "RS", "R/W", "E"}));
    EXPECT_EQ(lcd.ControlPort()->LCDType, 11);
    EXPECT_EQ(lcd.Screens[0]->Inserts[0]->Text, "[#0]");
    EXPECT_EQ(lcd.Screens[255]->Inserts[0]->Text, "[#255]");
    TLcdEnvironment plain;
    // Render fills each line to the row width with blanks after the text, so "[#0]" is followed by
    // a space.
    lcd.Screens[0]->Render(plain);
    EXPECT_EQ(lcd.Screens[0]->Lines[0].substr(0, 5), "[#0] ");
    const char* names[] = {"LCD-Display", "LCD display", "LCD"};
    // Languages 0, 1 and 2 give the library name and the label the same text.
    for (int lang = 0; lang < 3; ++lang) {
        SetUiLanguage(lang);
        EXPECT_EQ(lcd.BiboName(), names[lang]);
        EXPECT_EQ(lcd.Beschriftung(), names[lang]);
    }
}

TEST(Lcd, All256ScreensRoundTripInTheStream)
{
    HwTestEnv env;
    TLCD lcd;
    lcd.ControlPort()->LCDType = 12;
    lcd.ClearOnStop = true;
    lcd.Reserved = 77;
    lcd.BaseAddress = 0x278;
    // Screen i gets i % 4 inserts, with kinds, channels and format fields varying by i and k. The
    // texts end in "ü" so a non-ASCII character also goes through the stream.
    for (int i = 0; i < 256; ++i) {
        TLCDScreen& s = *lcd.Screens[size_t(i)];
        for (int k = 0; k < i % 4; ++k) {
            TInsert& ins = AddInsert(s, 1 + k, i % 40 + 1, uint8_t((i + k) % kLcdInsertKindCount),
                                     ("S" + std::to_string(i) + "\u00FC").c_str(), (i + k) % 8);
            ins.Digits = 1 + i % 8;
            ins.Decimals = 1 + k;
            ins.ShowSign = i % 2;
            ins.LeadingZeros = i % 3 == 0;
            ins.RightAlign = i % 5 != 0;
            ins.HighText = "H" + std::to_string(i);
            ins.LowText = "L" + std::to_string(k);
        }
    }
    auto back = RoundTrip(lcd);
    EXPECT_EQ(back->ControlPort()->LCDType, 12);
    EXPECT_TRUE(back->ClearOnStop);
    EXPECT_EQ(back->Reserved, 77);
    EXPECT_EQ(back->BaseAddress, 0x278);
    EXPECT_EQ(back->ControlPort()->BaseAddress, 0x278);
    EXPECT_EQ(back->OutputPinCount, 17);
    for (size_t i = 0; i < 256; ++i) {
        const auto& a = lcd.Screens[i]->Inserts;
        const auto& b = back->Screens[i]->Inserts;
        ASSERT_EQ(a.size(), b.size()) << i;
        for (size_t k = 0; k < a.size(); ++k) {
            const TInsert &x = *a[k], &y = *b[k];
            EXPECT_EQ(std::tie(x.Row, x.Column, x.Kind, x.Text, x.Channel, x.Digits, x.Decimals, x.ShowSign,
                               x.LeadingZeros, x.RightAlign, x.HighText, x.LowText),
                      std::tie(y.Row, y.Column, y.Kind, y.Text, y.Channel, y.Digits, y.Decimals, y.ShowSign,
                               y.LeadingZeros, y.RightAlign, y.HighText, y.LowText))
                << i << "/" << k;
        }
    }
}

TEST(Lcd, ADamagedRecordLoadsNothingOfTheScreens)
{
    HwTestEnv env;
    TLCD lcd;
    lcd.Screens[3]->Inserts[0]->Text = "stored";
    lcd.ClearOnStop = true;
    TStream s;
    TWriter w(s);
    lcd.writeToStream(s, w);
    // Cutting 40 bytes off the end breaks the record inside the last screens. The read throws
    // StreamError and leaves the target's screens and ClearOnStop as they were.
    s.bytes().resize(s.size() - 40); // inside the last screens
    TLCD back;
    back.Screens[3]->Inserts[0]->Text = "mine";
    s.seek(0);
    TReader r(s);
    EXPECT_THROW(back.readFromStream(s, r), StreamError);
    EXPECT_EQ(back.Screens[3]->Inserts[0]->Text, "mine");
    EXPECT_FALSE(back.ClearOnStop);
}
