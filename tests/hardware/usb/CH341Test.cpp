// The CH341 family against the simulated bridge library (built as
// "CH341DLL.so" and as the nine-output module's "UKAP9DLL.so"): the generic
// chip component, the nine-output module, and the DAC, ADC, PT100 and relay
// boards. What each step sends is read from the simulation's journal and its
// device models (the SPI DAC, the I2C converter, the relay shift register),
// once the device workers have made the calls; what the calls gave reaches
// the pins in the step after.
#include "core/ui/ModalRun.h"
#include "core/ui/Props.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_CH341A.h"
#include "hardware/usb/DLL_USBKAP9.h"
#include "hardware/usb/IO_SORVEK_USBKAP9.h"
#include "hardware/usb/io_CH341A.h"
#include "hardware/usb/io_SORVEK_ADC.h"
#include "hardware/usb/io_SORVEK_ADC_PT100.h"
#include "hardware/usb/io_SORVEK_DAC.h"
#include "hardware/usb/io_SORVEK_TQB.h"
#include "core/Globals.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/vendor/SimControl.h"

#include "hardware/framework/HwTestEnv.h"
#include "support/TempDir.h"
#include "hardware/usb/CH341Sim.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QCheckBox>
#include <QSpinBox>

#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

using namespace vk;
using vk::test::TempDir;
using TCH341Sim = vk::test::TCH341Sim;
using vk::test::SettleWorkers;
using vk::test::Ch341SimFolder;

namespace {


// Each search resumes one character after the last match, so overlapping matches are counted too;
// an empty log gives 0.
size_t Count(const std::string& log, const std::string& what)
{
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
    return n;
}

// The program around a driver: the simulations' folder as the program
// folder, collected message boxes, a program clock that a wait moves on by
// 1 ms per nested step.
struct CH341Rig : ::testing::Test {
    HwTestEnv env;
    FakeClock clock;
    // The fake clock is the program's clock for the fixture's lifetime, so AdvanceMs moves every
    // time the drivers read.
    ScopedClock scoped{clock};
    // The bridge simulation is loaded as the fixture is built; SetUp checks its handle before
    // anything uses it.
    TCH341Sim sim{"CH341DLL"};
    // Counts the waits the drivers make through OnWait during a step; each such wait also moves
    // the clock on by 1 ms.
    int nestedSteps = 0;

    void SetUp() override
    {
        // On a failed load, dlerror gives the loader's reason.
        ASSERT_NE(sim.h, nullptr) << dlerror();
        SetProgramFolder(Ch341SimFolder());
        env.CollectMessages();
        SetEventPump([] {});
        Program().FastMode = true;
        // The drivers' own loads of both libraries are dropped so that each test loads from the
        // folder set above.
        UnloadCH341DLL();
        UnloadUKAP9DLL();
    }
    void TearDown() override
    {
        UnloadCH341DLL();
        UnloadUKAP9DLL();
    }
    // The same counting lambda goes on the interface and on each of its ports before SimStart, so
    // a wait anywhere in the component is counted.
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
    // One step, and the calls it handed over made.
    void Step(TIOInterface& itf)
    {
        itf.MachEsJetzt();
        // After SettleWorkers the journal and registers show what the step handed over, but
        // results still need one more step to reach pins.
        SettleWorkers();
    }
};

// ---------------------------------------------------------------------------
// The chip component

struct CH341Chip : CH341Rig {
    std::unique_ptr<TCH341A> chip;
    void SetUp() override
    {
        CH341Rig::SetUp();
        // Each test gets a fresh chip component; TearDown stops it before the fixture unloads the
        // libraries.
        chip = std::make_unique<TCH341A>();
    }
    void TearDown() override
    {
        chip->SimStop();
        CH341Rig::TearDown();
    }
    TPin& Pin(int i) { return *chip->Port().Pins[size_t(i)]; }
    // Function f with the pins wa.. set, started and clocked once (high, low).
    void Run(int f, const std::vector<Extended>& w, const std::string& text = {})
    {
        // Run writes the values in order from wa onward and the text on $w1, starts the chip only
        // if it is not running yet, clears the journal so it holds just this call, and clocks
        // once.
        chip->Function = f;
        int i = TCH341APort::WA;
        for (Extended v : w)
            Pin(i++).SetValue(v);
        Pin(TCH341APort::W1).Text = text;
        if (!chip->Running)
            Start(*chip);
        sim.Take();
        Clock();
    }
    // A falling edge, the call made, and its results taken by the next step.
    void Clock()
    {
        // High, one step, low, one step: the falling edge hands the call over, SettleWorkers lets
        // the worker make it, and the last MachEsJetzt puts its results on the pins.
        Pin(TCH341APort::Clock).SetValue(5);
        chip->MachEsJetzt();
        Pin(TCH341APort::Clock).SetValue(0);
        Step(*chip);
        chip->MachEsJetzt();
    }
    // ERR counts as set above 2.5, half of the 5 used for a high level.
    bool Error() { return Pin(TCH341APort::Error).GetValue() > 2.5L; }
    std::string R1() { return Pin(TCH341APort::R1).Text; }
};

} // namespace

TEST(CH341APins, TwelvePinsWithTheChipsDirections)
{
    HwTestEnv env;
    TCH341A c;
    EXPECT_EQ(c.Praefix(), "CH341A-");
    EXPECT_EQ(c.BiboName(), "CH341A");
    ASSERT_EQ(c.Port().Pins.size(), 12u);
    std::string names;
    for (auto& p : c.Pins)
        names += p->ShortName + " ";
    // Names in port order: four numeric inputs, the text input and the clock, then four numeric
    // results, the text result and ERR; the first six are the outputs counted below.
    EXPECT_EQ(names, "wa wb wc wd $w |CLK ra rb rc rd $r ERR ");
    EXPECT_EQ(c.OutputPinCount, 6);
    EXPECT_EQ(TCH341A::FunctionNames().size(), 22u);
    EXPECT_EQ(TCH341A::FunctionNames()[19], "BitStreamSPI");
}

TEST_F(CH341Chip, OneCallPerFallingClockEdge)
{
    chip->Function = 9;
    Start(*chip);
    sim.Take();
    // Levels 5, 0, 0, 5, 0 hold two falling edges; the repeated 0 is none, so there are two
    // GetStatus calls.
    for (Extended level : {5, 0, 0, 5, 0}) {
        Pin(TCH341APort::Clock).SetValue(level);
        chip->MachEsJetzt();
    }
    EXPECT_EQ(sim.Take(), "CH341GetStatus 0\nCH341GetStatus 0\n");
}

TEST_F(CH341Chip, EachFunctionCallsItsEntryPointWithItsPins)
{
    // Each case must leave exactly its journal line: the entry, device 0, then the arguments, with
    // text as hex bytes ("AB" is 4142). 0x1A5 goes out as 165, its low byte; 1e12 is cut to
    // 4294967295; 2.5 rounds to 2 and 3.5 to 4; BitStreamSPI of length 3 pads "AB" to 414200;
    // StreamSPI4 and StreamSPI3 send zero bytes whatever the text.
    struct Case {
        int function;
        std::vector<Extended> pins; // wa, wb, ...; the rest 0
        std::string text;           // $w1
        const char* call;           // the journal's line
    } const cases[] = {
        {0, {2}, "AB", "CH341MemWriteAddr0 0 2 4142"},
        {1, {2}, "AB", "CH341MemWriteAddr1 0 2 4142"},
        {2, {3}, "", "CH341MemReadAddr0 0 3"},
        {3, {3}, "", "CH341MemReadAddr1 0 3"},
        {4, {2}, "AB", "CH341EppWriteData 0 2 4142"},
        {5, {2}, "AB", "CH341EppWriteAddr 0 2 4142"},
        {6, {1}, "", "CH341EppReadData 0 1"},
        {7, {1}, "", "CH341EppReadAddr 0 1"},
        {8, {0x1A5}, "", "CH341EppSetAddr 0 165"},
        {9, {}, "", "CH341GetStatus 0"},
        {10, {}, "", "CH341GetInput 0"},
        {11, {1, 2, 3}, "", "CH341SetOutput 0 1 2 3"},
        {11, {1e12L, 0x3F, 0x20}, "", "CH341SetOutput 0 4294967295 63 32"}, // limited to 32 bits
        {12, {0x3F, 1}, "", "CH341Set_D5_D0 0 63 1"},
        {13, {1, 2}, "PQ", "CH341StreamI2C 0 1 2 50"},
        {14, {0xA0, 7}, "", "CH341ReadI2C 0 160 7"},
        {15, {0xA0, 5, 66}, "", "CH341WriteI2C 0 160 5 66"},
        {16, {1, 16, 4}, "", "CH341ReadEEPROM 0 1 16 4"},
        {17, {1, 16, 2}, "AB", "CH341WriteEEPROM 0 1 16 2 4142"},
        {18, {2}, "", "CH341SetStream 0 2"},
        {18, {2.5L}, "", "CH341SetStream 0 2"}, // ties to even
        {18, {3.5L}, "", "CH341SetStream 0 4"},
        {19, {3}, "AB", "CH341BitStreamSPI 0 3 414200"},
        {20, {0x80, 2}, "AB", "CH341StreamSPI4 0 128 2 0000"},
        {21, {0x81, 2}, "", "CH341StreamSPI3 0 129 2 0000"},
    };
    // The function numbers covered, so the end can check every named function appears in the
    // table.
    std::set<int> seen;
    for (const Case& c : cases) {
        // Clearing wa..wd keeps an earlier case's values out of a case that sets fewer pins.
        for (int i = TCH341APort::WA; i <= TCH341APort::WD; ++i)
            Pin(i).SetValue(0);
        Run(c.function, c.pins, c.text);
        EXPECT_EQ(sim.Take(), std::string(c.call) + "\n") << c.function;
        EXPECT_FALSE(Error()) << c.function;
        seen.insert(c.function);
    }
    EXPECT_EQ(seen.size(), TCH341A::FunctionNames().size());
}

TEST_F(CH341Chip, StatusWordGivesItsBytesAndItsHexDigits)
{
    // GetStatus's 0x12345678 reaches the pins low byte first: ra 0x78 = 120, rb 0x56 = 86, rc 0x34
    // = 52, rd 0x12 = 18, and $r shows the word as eight hex digits.
    sim.Set("status", 0, 0x12345678);
    sim.Set("input", 0, 0x000000FF);
    Run(9, {});
    EXPECT_EQ(Pin(TCH341APort::RA).GetValue(), 120);
    EXPECT_EQ(Pin(TCH341APort::RB).GetValue(), 86);
    EXPECT_EQ(Pin(TCH341APort::RC).GetValue(), 52);
    EXPECT_EQ(Pin(TCH341APort::RD).GetValue(), 18);
    EXPECT_EQ(R1(), "12345678");
    EXPECT_FALSE(Error());
    // GetInput's 0xFF gives "000000FF" on $r and 255 on ra.
    Run(10, {});
    EXPECT_EQ(R1(), "000000FF");
    EXPECT_EQ(Pin(TCH341APort::RA).GetValue(), 255);
}

TEST_F(CH341Chip, BytesPassAsTextOneCharacterEach)
{
    // ReadI2C: the byte on ra and as one character.
    sim.Set("i2c", 7, 65);
    // The I2C model's register 7 holds 65, which comes back both as a number and as the one
    // character "A".
    Run(14, {0xA0, 7});
    EXPECT_EQ(sim.Take(), "CH341ReadI2C 0 160 7\n");
    EXPECT_EQ(Pin(TCH341APort::RA).GetValue(), 65);
    EXPECT_EQ(R1(), "A");

    // BitStreamSPI: the text, then zero bytes up to the length; the buffer
    // after the call comes back.
    Run(19, {4}, "AB");
    // Length 4 with two text bytes goes out as 41420000, and $r keeps all four bytes, the zeros
    // included.
    EXPECT_EQ(sim.Take(), "CH341BitStreamSPI 0 4 41420000\n");
    EXPECT_EQ(R1(), std::string("AB\0\0", 4));

    // Characters above 127 are their Windows-1252 bytes both ways.
    Run(0, {3}, "\u00E9\u20AC!");
    // é, € and ! go out as the bytes E9, 80 and 21.
    EXPECT_EQ(sim.Take(), "CH341MemWriteAddr0 0 3 E98021\n");
    sim.Set("mem", 0, 0xE9);
    sim.Set("mem", 1, 0x80);
    Run(2, {2});
    // Reading the two bytes E9 and 80 back gives the same two characters.
    EXPECT_EQ(R1(), "\u00E9\u20AC");

    // StreamSPI4 clocks out zero bytes and gives what came back.
    sim.Set("spi", 0, 'O');
    sim.Set("spi", 1, 'K');
    // The text "ignored" does not go out; the bytes the model had ready, 'O' and 'K', come back.
    Run(20, {0x80, 2}, "ignored");
    EXPECT_EQ(sim.Take(), "CH341StreamSPI4 0 128 2 0000\n");
    EXPECT_EQ(R1(), "OK");

    // StreamI2C: wa bytes of the text out, wb bytes back.
    sim.Set("i2c", 0x21, 'x');
    // wa = 2 bytes of the text go out (50 21) and wb = 1 byte comes back.
    Run(13, {2, 1}, std::string("\x50\x21", 2));
    EXPECT_EQ(sim.Take(), "CH341StreamI2C 0 2 1 5021\n");
    EXPECT_EQ(R1(), "x");

    // Masks use all 32 bits; byte arguments their low 8 bits.
    Run(11, {4294967295.0L, 0x3F, 0x20});
    EXPECT_EQ(sim.Take(), "CH341SetOutput 0 4294967295 63 32\n");
    // 0x1A0 goes out as 160 and 0x105 as 5, their low 8 bits, and the model's register 5 then
    // holds 66.
    Run(15, {0x1A0, 0x105, 66});
    EXPECT_EQ(sim.Take(), "CH341WriteI2C 0 160 5 66\n");
    EXPECT_EQ(sim.Get("i2c", 5), 66u);
}

TEST_F(CH341Chip, LengthsBeyondTheBufferAreRefusedWithoutACall)
{
    struct Case {
        int function;
        std::vector<Extended> pins;
        const char* entry;
    } const cases[] = {
        {0, {5000}, "CH341MemWriteAddr0"},      {2, {1001}, "CH341MemReadAddr0"},
        {7, {1e30L}, "CH341EppReadAddr"},       {13, {2, 5000}, "CH341StreamI2C"},
        {13, {5000, 2}, "CH341StreamI2C"},      {16, {0, 0, 5000}, "CH341ReadEEPROM"},
        {17, {0, 0, 5000}, "CH341WriteEEPROM"}, {19, {5000}, "CH341BitStreamSPI"},
        {21, {0, 5000}, "CH341StreamSPI3"},
    };
    for (const Case& c : cases) {
        // A valid run first keeps the chip running and clocked; clearing ERR afterwards means an
        // ERR seen below comes from the oversized length alone.
        Run(c.function, {0});
        Pin(TCH341APort::Error).SetValue(0);
        Run(c.function, c.pins);
        EXPECT_EQ(sim.Take(), "") << c.entry;
        EXPECT_TRUE(Error()) << c.entry;
    }
    // The full buffer is allowed; a negative length counts as none.
    Run(19, {1000}, std::string(1200, 'z'));
    const std::string log = sim.Take();
    EXPECT_EQ(log.rfind("CH341BitStreamSPI 0 1000 ", 0), 0u);
    EXPECT_EQ(log.size(), std::string("CH341BitStreamSPI 0 1000 \n").size() + 2000);
    EXPECT_EQ(R1().size(), 1000u);
    EXPECT_FALSE(Error());
    // -7 becomes length 0: the call is made and no error is set.
    Run(2, {-7});
    EXPECT_EQ(sim.Take(), "CH341MemReadAddr0 0 0\n");
    EXPECT_FALSE(Error());
    // A value that is no number passes as 0.
    Run(8, {Extended(NAN)});
    EXPECT_EQ(sim.Take(), "CH341EppSetAddr 0 0\n");
}

TEST_F(CH341Chip, FailedCallSetsErrorAndTheDeviceIsOpenedForTheRunOnly)
{
    // CopyAddressToPorts moves BaseAddress 1 to the port, so the calls go to device 1 and the
    // registers read below use chip 1.
    chip->BaseAddress = 1;
    chip->CopyAddressToPorts();
    sim.Set("status", 0, 0x44, 1);
    Run(9, {});
    EXPECT_EQ(Pin(TCH341APort::RA).GetValue(), 0x44);
    EXPECT_EQ(sim.Get("open", 0, 1), 1u);
    sim.Set("fail", 0, 1, 1);
    Clock();
    EXPECT_TRUE(Error());
    EXPECT_EQ(R1(), "00000000") << "a failed call's results are the empty buffer's";
    sim.Set("fail", 0, 0, 1);
    Clock();
    EXPECT_FALSE(Error());
    chip->SimStop();
    EXPECT_EQ(sim.Get("open", 0, 1), 0u);
    // Three GetStatus calls, one per clock including the failed one, then CloseDevice at the stop,
    // after which the open register is back at 0.
    EXPECT_EQ(sim.Take(), "CH341GetStatus 1\nCH341GetStatus 1\nCH341GetStatus 1\nCH341CloseDevice 1\n");
}

TEST_F(CH341Chip, WithoutTheLibraryTheRunGoesOnAndNothingIsCalled)
{
    TempDir empty;
    UnloadCH341DLL();
    // An empty folder: the load fails, the start leaves Running false with one message naming
    // CH341A, and the edges below call nothing.
    SetProgramFolder(empty.path());
    TCH341A c;
    c.Function = 9;
    Start(c);
    EXPECT_FALSE(c.Running);
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_NE(env.messages[0].find("CH341A"), std::string::npos);
    c.Port().Pins[TCH341APort::Clock]->SetValue(5);
    c.MachEsJetzt();
    c.Port().Pins[TCH341APort::Clock]->SetValue(0);
    c.MachEsJetzt();
    c.SimStop();
    EXPECT_EQ(sim.Take(), "");
}

TEST_F(CH341Chip, TheStreamKeepsDeviceAndFunction)
{
    chip->BaseAddress = 7;
    chip->Function = 17;
    TStream s;
    TWriter w(s);
    chip->writeToStream(s, w);
    TCH341A back;
    // Rewinding the memory stream lets the reader see what the writer put there.
    s.seek(0);
    TReader r(s);
    back.readFromStream(s, r);
    EXPECT_EQ(back.BaseAddress, 7);
    EXPECT_EQ(back.Function, 17);
}

// ---------------------------------------------------------------------------
// The nine-output module

struct Kap9 : CH341Rig {
    // The module uses its own library, loaded here beside the fixture's CH341DLL.
    TCH341Sim lib{"UKAP9DLL"};
};

TEST(USBKAP9Word, PinsMoveToTheirDataBits)
{
    // OUT0..OUT8 on CH341 data bits 10, 13, 9, 11, 14, 8, 16, 15, 17.
    const uint32_t single[9] = {0x400, 0x2000, 0x200, 0x800, 0x4000, 0x100, 0x10000, 0x8000, 0x20000};
    // Each single pin lands on its own data bit; 0x1FF, all nine at once, gives their sum 0x3EF00.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(TUSBKAP9Port::DataWord(uint16_t(1u << i)), single[i]) << "OUT" << i;
    EXPECT_EQ(TUSBKAP9Port::DataWord(0x001), 0x400u);
    EXPECT_EQ(TUSBKAP9Port::DataWord(0x100), 0x20000u);
    EXPECT_EQ(TUSBKAP9Port::DataWord(0x1FF), 0x3EF00u);
    EXPECT_EQ(TUSBKAP9Port::DataWord(0x002), 0x2000u);
    HwTestEnv env;
    TUSBKAP9 k;
    EXPECT_EQ(k.Outputs().Pins[0]->Name, "OUT 0  - Pin 10");
    EXPECT_EQ(k.Outputs().Pins[8]->Name, "OUT 8  - Pin 1");
    // The name holds a carriage return between its two parts.
    EXPECT_EQ(k.BiboName(), "SORVEK\rUSB-KAP9");
    EXPECT_TRUE(k.Legacy);
}

TEST_F(Kap9, WritesOnChangeAndAtEveryStartAndWaitsEachStep)
{
    ASSERT_NE(lib.h, nullptr);
    TUSBKAP9 k;
    k.Outputs().Pins[0]->SetValue(5);
    Start(k);
    Step(k);
    // The first step after the start opens the device and writes pin 0 as 1024 (0x400), with
    // 4294967295 in the two arguments before it.
    EXPECT_EQ(lib.Take(), "CH341OpenDevice 0\nCH341SetOutput 0 4294967295 4294967295 1024\n");
    const int before = nestedSteps;
    Step(k);
    EXPECT_EQ(lib.Take(), "") << "unchanged pins make no call";
    // The step waits though it sends nothing.
    EXPECT_GE(nestedSteps - before, 1) << "but the step still waits";
    k.Outputs().Pins[8]->SetValue(5);
    Step(k);
    // Pin 8 added: 0x20000 + 0x400 = 132096.
    EXPECT_EQ(lib.Take(), "CH341SetOutput 0 4294967295 4294967295 132096\n");
    k.SimStop();
    EXPECT_EQ(lib.Take(), "CH341CloseDevice 0\n");

    // The next run writes once though the pins are what was sent last.
    Start(k);
    Step(k);
    Step(k);
    // The new run writes once though the pins equal what was sent last; the second step writes
    // nothing.
    EXPECT_EQ(lib.Take(), "CH341OpenDevice 0\nCH341SetOutput 0 4294967295 4294967295 132096\n");
    k.SimStop();
}

TEST_F(Kap9, ARefusedWriteIsSentAgain)
{
    TUSBKAP9 k;
    Start(k);
    // With fail set the simulation refuses each write, so each step tries again: two steps, two
    // SetOutput calls.
    lib.Set("fail", 0, 1);
    k.Outputs().Pins[3]->SetValue(5);
    Step(k);
    Step(k);
    EXPECT_EQ(Count(lib.Take(), "CH341SetOutput"), 2u);
    lib.Set("fail", 0, 0);
    Step(k);
    Step(k);
    // Once writes succeed, the first step writes pin 3 as 2048 (0x800) and the second sends
    // nothing.
    EXPECT_EQ(lib.Take(), "CH341SetOutput 0 4294967295 4294967295 2048\n");
    EXPECT_EQ(lib.Get("output"), 0x800u);
    k.SimStop();
}

TEST_F(Kap9, DeviceIndexInTheSettingsFileAsFourHexDigits)
{
    TempDir dir;
    TUSBKAP9 k;
    k.BaseAddress = 26;
    {
        TIniFile ini(dir.file("hw.ini"));
        k.SaveSettings(ini, "HW");
        // 26 is 0x1A, written as "001A".
        EXPECT_EQ(ini.ReadString("HW", "Device", ""), "001A");
        EXPECT_EQ(ini.ReadString("HW", "Name", ""), "USB-KAP9");
        TUSBKAP9 back;
        back.LoadSettings(ini, "HW");
        EXPECT_EQ(back.BaseAddress, 26);
        // The file's index is any 16-bit value; the page's spin alone stops at 32.
        for (const auto& [text, index] : {std::pair{"0040", 64}, std::pair{"FFFF", 65535}}) {
            ini.WriteString("HW", "Device", text);
            back.LoadSettings(ini, "HW");
            EXPECT_EQ(back.BaseAddress, index) << text;
        }
    }
}

// ---------------------------------------------------------------------------
// The boards

TEST_F(CH341Rig, DacSendsBothWordsAsOneStreamWhenAValueChanges)
{
    TSORVEK_DAC d;
    d.Outputs().Pins[0]->SetValue(1.000L);
    d.Outputs().Pins[1]->SetValue(2.5L);
    Start(d);
    Step(d);
    const std::string log = sim.Take();
    // The first step opens the device, sets D5..D0 with 63 and 1, and sends one 100-byte bit
    // stream.
    EXPECT_EQ(log.rfind("CH341OpenDevice 0\nCH341Set_D5_D0 0 63 1\nCH341BitStreamSPI 0 100 ", 0), 0u) << log;
    ASSERT_EQ(sim.Get("dacwords"), 2u);
    // The model decoded two words: 1.000 gives 0x003E80 and 2.5 gives 0x219C40.
    EXPECT_EQ(sim.Get("dac", 0), 0x003E80u);
    EXPECT_EQ(sim.Get("dac", 1), 0x219C40u);
    std::array<uint8_t, TSORVEK_DAC::kStreamSize> s{};
    // BuildStream fills kStreamSize bytes; for these two values byte 0 is 0 and bytes 49 and 99
    // are 1.
    TSORVEK_DAC::BuildStream(1000, 2500, s);
    EXPECT_EQ(s[0], 0x00);
    EXPECT_EQ(s[49], 0x01);
    EXPECT_EQ(s[99], 0x01);
    Step(d);
    // Unchanged values: no stream.
    EXPECT_EQ(sim.Take(), "");
    d.Outputs().Pins[1]->SetValue(0);
    Step(d);
    // One change, one stream; the model's fourth word, the second of this stream, is 0x210000 for
    // the output at 0.
    EXPECT_EQ(Count(sim.Take(), "CH341BitStreamSPI 0 100"), 1u);
    EXPECT_EQ(sim.Get("dac", 3), 0x210000u);
    d.SimStop();
}

namespace {
// Only channel ch of the ADC is converted.
void OnlyChannel(TSORVEK_ADC& a, int ch)
{
    // DriverByte1 at 1 disables a channel, so every channel but ch is switched off.
    for (int i = 0; i < TSORVEK_ADC_Port::kChannels; ++i)
        a.Inputs().Pins[size_t(i)]->DriverByte1 = i == ch ? 0 : 1;
}
} // namespace

TEST_F(CH341Rig, AdcRangesFollowTheReadings)
{
    // 0x900 is 2304, read as 2304 - 4095 = -1791; 0xFFF gives 0; 1600 on channel 3 is above 1500
    // and switches it to range 8, while -1791 on pair 8 switches with polarity 0x40.
    struct Case {
        int ch;
        uint8_t command;
        uint32_t reading;
        int32_t mv;
        uint8_t range, polarity;
    } const cases[] = {
        // single-ended stays bipolar: switching needs more than +1500
        {0, 0x80, 0x900, -1791, 0, 0},
        {3, 0xD0, 1600, 1600, 8, 0},
        // a pair switches with reversed polarity
        {8, 0x00, 0x900, -1791, 8, 0x40},
        {11, 0x30, 0xFFF, 0, 0, 0},
    };
    for (const Case& c : cases) {
        sim.Set("adc", c.command, c.reading);
        TSORVEK_ADC a;
        OnlyChannel(a, c.ch);
        // A new component per case, so range and polarity start from their defaults.
        Start(a);
        // One channel alone is addressed every other step; its answer comes
        // with the next command.
        for (int i = 0; i < 3; ++i)
            Step(a);
        EXPECT_EQ(a.Inputs().Value[c.ch], c.mv) << c.ch;
        EXPECT_EQ(a.Inputs().Range[c.ch], c.range) << c.ch;
        EXPECT_EQ(a.Inputs().Polarity[c.ch], c.polarity) << c.ch;
        Step(a); // the pin shows it
        // A value of 0 is skipped: a pin still at 0 could not show whether the step took it.
        if (c.mv) {
            EXPECT_NEAR(double(a.Inputs().Pins[size_t(c.ch)]->GetValue()), c.mv / 1000.0, 1e-9) << c.ch;
        }
        a.SimStop();
    }
    // In the unipolar range 499 is stored, then the channel goes back to bipolar.
    sim.Set("adc", 0x80, 1600);
    sim.Set("adc", 0x88, 499);
    TSORVEK_ADC a;
    OnlyChannel(a, 0);
    Start(a);
    for (int i = 0; i < 3; ++i)
        Step(a);
    EXPECT_EQ(a.Inputs().Range[0], 8);
    EXPECT_EQ(a.Inputs().Value[0], 1600);
    Step(a);
    Step(a);
    EXPECT_EQ(a.Inputs().Value[0], 499);
    EXPECT_EQ(a.Inputs().Range[0], 0);
    const std::string log = sim.Take();
    EXPECT_NE(log.find("CH341SetStream 0 2\n"), std::string::npos);
    // 1088 is the switched channel's command in the stream after 10, that is 0x88.
    EXPECT_NE(log.find("CH341StreamI2C 0 2 2 1088\n"), std::string::npos);
    EXPECT_EQ(log.find("CH341StreamI2C 0 2 2 10C0"), std::string::npos) << "disabled channels are not converted";
    a.SimStop();
}

TEST_F(CH341Rig, AdcPairInReversedPolarityReadsNegativeAndGoesBackToBipolarBelow500)
{
    // -1791 in the bipolar range switches the pair to unipolar with the
    // polarity reversed (command 0x48); what it reads there counts negative.
    sim.Set("adc", 0x00, 0x900);
    sim.Set("adc", 0x48, 1600);
    TSORVEK_ADC a;
    OnlyChannel(a, 8);
    Start(a);
    // Five steps: the bipolar reading, the switch, and the reading with command 0x48.
    for (int i = 0; i < 5; ++i)
        Step(a);
    EXPECT_EQ(a.Inputs().Range[8], 8);
    EXPECT_EQ(a.Inputs().Polarity[8], 0x40);
    EXPECT_EQ(a.Inputs().Value[8], -1600);
    Step(a); // the pin shows it
    EXPECT_NEAR(double(a.Inputs().Pins[8]->GetValue()), -1.6, 1e-9);
    EXPECT_NE(sim.Take().find("CH341StreamI2C 0 2 2 1048\n"), std::string::npos);
    // Below 500: kept with its sign, back to bipolar and the normal polarity.
    sim.Set("adc", 0x48, 300);
    for (int i = 0; i < 4; ++i)
        Step(a);
    EXPECT_EQ(a.Inputs().Value[8], -300);
    EXPECT_EQ(a.Inputs().Range[8], 0);
    EXPECT_EQ(a.Inputs().Polarity[8], 0);
    EXPECT_NEAR(double(a.Inputs().Pins[8]->GetValue()), -0.3, 1e-9);
    a.SimStop();
}

TEST_F(CH341Rig, AdcScalesByRefCmp)
{
    sim.Set("adc", 0xD0, 1600);
    TSORVEK_ADC a;
    a.RefCmp = 2048;
    OnlyChannel(a, 3);
    Start(a);
    for (int i = 0; i < 3; ++i)
        Step(a);
    EXPECT_EQ(a.Inputs().Value[3], 1600);
    Step(a); // the pin shows it
    // 1600 mV scaled by RefCmp / 4095: 1.6 × 2048 / 4095, about 0.8.
    EXPECT_NEAR(double(a.Inputs().Pins[3]->GetValue()), 1.6 * 2048 / 4095, 1e-9);
    a.SimStop();
}

TEST_F(CH341Rig, AdcAsksNoSoonerThanItsRequestDelay)
{
    TSORVEK_ADC a;
    a.RequestDelay = 250;
    // With every channel on, each request converts one channel.
    Start(a); // every channel on: each request converts one
    sim.Take();
    const auto asks = [&] { return Count(sim.Take(), "CH341StreamI2C"); };
    // The first request once the delay has passed since the start's stamp.
    int steps = 0;
    // 1 ms per step until the first request; 300 steps leaves room above the 250 ms delay.
    for (; steps < 300 && asks() == 0; ++steps) {
        clock.AdvanceMs(1);
        Step(a);
    }
    ASSERT_LT(steps, 300);
    // Within 250 ms of it: none; at 250 ms: one.
    clock.AdvanceMs(100);
    Step(a);
    clock.AdvanceMs(149);
    Step(a);
    EXPECT_EQ(asks(), 0u);
    clock.AdvanceMs(1);
    Step(a);
    EXPECT_EQ(asks(), 1u);
    // A counter that went back restarts the stamp: 250 ms from there.
    clock.AdvanceMs(-1000);
    Step(a);
    clock.AdvanceMs(249);
    Step(a);
    EXPECT_EQ(asks(), 0u);
    clock.AdvanceMs(1);
    Step(a);
    EXPECT_EQ(asks(), 1u);
    a.SimStop();
}

TEST_F(CH341Rig, AdcDropsTheAnswerLeftPendingByTheRunBefore)
{
    sim.Set("adc", 0x80, 1000);
    TSORVEK_ADC a;
    OnlyChannel(a, 0);
    Start(a);
    for (int i = 0; i < 4; ++i)
        Step(a);
    EXPECT_EQ(a.Inputs().Value[0], 1000);
    // 1000 mV on the pin as 1.
    EXPECT_EQ(a.Inputs().Pins[0]->GetValue(), 1);
    a.SimStop(); // the converter still holds the conversion of 1000

    sim.Set("adc", 0x80, 300);
    Start(a);
    // The first answer of the new run is dropped as the run before's: the value stays 0, and the
    // 300 comes one step later.
    Step(a);
    EXPECT_EQ(a.Inputs().Value[0], 0) << "the first answer of a run belongs to the run before";
    Step(a); // the pin shows it
    EXPECT_EQ(a.Inputs().Pins[0]->GetValue(), 0);
    Step(a);
    EXPECT_EQ(a.Inputs().Value[0], 300);
    a.SimStop();
}

namespace {
// A board's settings page while it is open; the pin dialog's channel
// dialog answered by a test.
struct TBoardPage {
    // The dialog is set on the interface before getKonfigData so the data is loaded into it; the
    // destructor restores the configuration, detaches the dialog and clears the modal runner.
    explicit TBoardPage(TIOInterface& i) : itf(i), dlg(i.CreateConfigDialog())
    {
        itf.ConfigDialog = dlg.get();
        itf.getKonfigData();
    }
    ~TBoardPage()
    {
        itf.RestoreConfig();
        itf.ConfigDialog = nullptr;
        SetModalRunner({});
    }
    // Opens pin's channel dialog, lets look sees its rows, then OK or Cancel.
    void EditPin(TPin& pin, bool ok, const std::function<void(THwPropDialog&)>& look)
    {
        // The runner stands in for the dialog's modal run: any dialog that is not a THwPropDialog
        // gets 2; otherwise look runs, then OK or Cancel is pressed and the dialog's result
        // returned.
        SetModalRunner([ok, look](QDialog& d) {
            auto* p = qobject_cast<THwPropDialog*>(&d);
            if (!p)
                return 2;
            look(*p);
            if (ok)
                p->OkClick();
            else
                p->CancelClick();
            return d.result();
        });
        // ShowPin and ConfigureClick open the channel dialog through the runner, which is cleared
        // afterwards so no later dialog is answered by it.
        TPinEdit* edit = PinPortDialog()->PinEdit;
        edit->ShowPin(&pin);
        edit->ConfigureClick();
        SetModalRunner({});
    }
    TIOInterface& itf;
    std::unique_ptr<QDialog> dlg;
};
} // namespace

TEST_F(CH341Rig, ChannelDialogDisablesAChannelAndSetsAPt100Shunt)
{
    TSORVEK_ADC_PT100 t;
    {
        TBoardPage page(t);
        TPin& t2 = *t.Sensors().Pins[1];
        std::vector<std::string> labels;
        int low = 0, high = 0;
        // The PT100's channel dialog has two rows: the off check box, unset, and the shunt spin at
        // 220, limited to 10..1000.
        page.EditPin(t2, true, [&](THwPropDialog& d) {
            for (auto& row : d.PropScrollbox->Rows)
                labels.push_back(row->Label);
            auto* off = qobject_cast<QCheckBox*>(d.RowEditor(0));
            auto* shunt = qobject_cast<QSpinBox*>(d.RowEditor(1));
            ASSERT_NE(off, nullptr);
            ASSERT_NE(shunt, nullptr);
            EXPECT_FALSE(off->isChecked());
            EXPECT_EQ(shunt->value(), 220);
            low = shunt->minimum();
            high = shunt->maximum();
            off->setChecked(true);
            shunt->setValue(470);
        });
        EXPECT_EQ(labels, (std::vector<std::string>{"Kanal deaktivieren", "R shunt [OHM]"}));
        EXPECT_EQ(low, 10);
        EXPECT_EQ(high, 1000);
        // OK stores the off box as DriverByte1 = 1 and the shunt as 470.
        EXPECT_EQ(t2.DriverByte1, 1);
        EXPECT_EQ(t.Sensors().Shunt(1), 470);
        // Cancel leaves both.
        page.EditPin(t2, false, [](THwPropDialog& d) {
            qobject_cast<QCheckBox*>(d.RowEditor(0))->setChecked(false);
            qobject_cast<QSpinBox*>(d.RowEditor(1))->setValue(100);
        });
        EXPECT_EQ(t2.DriverByte1, 1);
        EXPECT_EQ(t.Sensors().Shunt(1), 470);
    }

    // The ADC's dialog has no shunt.
    TSORVEK_ADC a;
    TBoardPage page(a);
    int rows = -1;
    // The ADC's channel dialog has only the off row.
    page.EditPin(*a.Inputs().Pins[9], true, [&](THwPropDialog& d) {
        rows = d.RowCount();
        qobject_cast<QCheckBox*>(d.RowEditor(0))->setChecked(true);
    });
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(a.Inputs().Pins[9]->DriverByte1, 1);
    EXPECT_TRUE(env.messages.empty());
}

TEST(Pt100, ResistanceAndTemperature)
{
    // 1400 and 1000 with a 220 shunt give 88 Ω, which reads as about -30.567 °C; 100 Ω is 0 °C and
    // 138.5 Ω about 100 °C.
    const Extended r = TSORVEK_ADC_PT100::Resistance(1400, 1000, 220);
    EXPECT_NEAR(double(r), 88.0, 1e-9);
    EXPECT_NEAR(double(TSORVEK_ADC_PT100::Temperature(r)), -30.567, 0.001);
    EXPECT_NEAR(double(TSORVEK_ADC_PT100::Temperature(138.5L)), 100.0, 0.01);
    EXPECT_NEAR(double(TSORVEK_ADC_PT100::Temperature(100)), 0.0, 1e-9);
    // A resistance out of range gives kFailed, and a zero second reading gives NaN for the
    // resistance.
    EXPECT_EQ(TSORVEK_ADC_PT100::Temperature(1e9L), TSORVEK_ADC_PT100::kFailed);
    EXPECT_TRUE(std::isnan(double(TSORVEK_ADC_PT100::Resistance(1400, 0, 220))));
}

TEST_F(CH341Rig, Pt100ConvertsOnlyEnabledSensorsAndReadsTheirTemperature)
{
    // Commands 0x80 and 0xC0 answer 1400 and 1000, the two readings of the Resistance example, so
    // sensor 0 reads about -30.567.
    sim.Set("adc", 0x80, 1400);
    sim.Set("adc", 0xC0, 1000);
    TSORVEK_ADC_PT100 t;
    for (int k = 1; k < 4; ++k)
        t.Sensors().Pins[size_t(k)]->DriverByte1 = 1;
    Start(t);
    Step(t);
    Step(t);
    EXPECT_NEAR(double(t.Sensors().Pins[0]->GetValue()), -30.567, 0.001);
    EXPECT_EQ(t.Sensors().Pins[0]->FilterLength, 99);
    const std::string log = sim.Take();
    // Two steps made more than four conversions of each of sensor 0's channels, while the disabled
    // sensors' commands never appear.
    EXPECT_GT(Count(log, "CH341StreamI2C 0 2 2 1080\n"), 4u);
    EXPECT_GT(Count(log, "CH341StreamI2C 0 2 2 10C0\n"), 4u);
    for (const char* other : {" 1090\n", " 10D0\n", " 10A0\n", " 10E0\n", " 10B0\n", " 10F0\n"})
        EXPECT_EQ(log.find(other), std::string::npos) << "a disabled sensor's channel was converted:" << other;
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(t.Sensors().Pins[size_t(k)]->GetValue(), 0) << k;
    t.SimStop();

    // With its shunt channel at 0 a sensor reads the failure value.
    sim.Set("adc", 0xC0, 0);
    TSORVEK_ADC_PT100 u;
    for (int k = 1; k < 4; ++k)
        u.Sensors().Pins[size_t(k)]->DriverByte1 = 1;
    Start(u);
    Step(u);
    Step(u);
    EXPECT_EQ(u.Sensors().Pins[0]->GetValue(), TSORVEK_ADC_PT100::kFailed);
    u.SimStop();
}

TEST_F(CH341Rig, TqbShiftsTheRelayByteOutAndSendsItAtEveryStart)
{
    TSORVEK_TQB q;
    q.Relays().Pins[0]->SetValue(5);
    q.Relays().Pins[7]->SetValue(5);
    Start(q);
    Step(q);
    // Eight shifts: pins 0 and 7 give the bits 1, six 0s, 1 and the relay byte 0x81.
    ASSERT_EQ(sim.Get("shifts"), 8u);
    std::string bits;
    for (int i = 0; i < 8; ++i)
        bits += char('0' + sim.Get("shiftbits", i));
    EXPECT_EQ(bits, "10000001");
    EXPECT_EQ(sim.Get("relays"), 0x81u);
    // No nested steps: the step waits for nothing.
    EXPECT_EQ(nestedSteps, 0) << "the pauses are the worker's: the step waits for nothing";
    const std::string log = sim.Take();
    // The write is 29 SetOutput calls, among them 40 followed directly by 32.
    EXPECT_EQ(Count(log, "CH341SetOutput 0 63 63 "), 29u);
    EXPECT_NE(log.find("CH341SetOutput 0 63 63 40\nCH341SetOutput 0 63 63 32\n"), std::string::npos);
    Step(q);
    // Unchanged relays: no call.
    EXPECT_EQ(sim.Take(), "");
    q.SimStop();

    // Relays switched by hand between the runs are set again by the next run.
    sim.Set("relays", 0, 0);
    Start(q);
    Step(q);
    EXPECT_EQ(sim.Get("relays"), 0x81u);
    q.SimStop();
}

TEST_F(CH341Rig, BoardsWithoutTheLibrarySayItAndStayIdle)
{
    TempDir empty;
    SetProgramFolder(empty.path());
    TSORVEK_DAC d;
    TSORVEK_ADC a;
    TSORVEK_ADC_PT100 t;
    TSORVEK_TQB q;
    // Each board fails to load the library, stays inactive after its step, and makes no call.
    for (TCH341Board* b : std::initializer_list<TCH341Board*>{&d, &a, &t, &q}) {
        Start(*b);
        b->MachEsJetzt();
        EXPECT_FALSE(b->Active());
        b->SimStop();
    }
    ASSERT_EQ(env.messages.size(), 4u);
    // Four messages, one per board; the third is the PT100's.
    EXPECT_NE(env.messages[2].find("USB ADC(PT100)"), std::string::npos) << env.messages[2];
    EXPECT_EQ(sim.Take(), "");
}

TEST_F(CH341Rig, APageOpenedWithoutTheLibrarySaysItOnce)
{
    TempDir empty;
    SetProgramFolder(empty.path());
    TCH341A chip;
    TSORVEK_ADC_PT100 t;
    for (TIOInterface* itf : std::initializer_list<TIOInterface*>{&chip, &t}) {
        // Cleared for each interface, so each opening of a page counts its messages alone.
        env.messages.clear();
        {
            TBoardPage page(*itf);
        }
        EXPECT_EQ(env.messages.size(), 1u) << itf->Name;
    }
}

TEST(CH341Boards, StreamsKeepTheirSettings)
{
    HwTestEnv env;
    TSORVEK_ADC a;
    a.RefCmp = 2048;
    a.RequestDelay = 250;
    a.Inputs().Pins[4]->DriverByte1 = 1;
    TStream s;
    TWriter w(s);
    a.writeToStream(s, w);
    TSORVEK_ADC back;
    s.seek(0);
    TReader r(s);
    back.readFromStream(s, r);
    EXPECT_EQ(back.RefCmp, 2048);
    EXPECT_EQ(back.RequestDelay, 250);
    EXPECT_EQ(back.Inputs().Pins[4]->DriverByte1, 1);

    TSORVEK_ADC_PT100 t;
    // DriverInts[0] of pin 2 is the shunt that Shunt(2) returns.
    t.Sensors().Pins[2]->DriverInts[0] = 470;
    t.RequestDelay = 9;
    TStream s2;
    TWriter w2(s2);
    t.writeToStream(s2, w2);
    TSORVEK_ADC_PT100 tb;
    s2.seek(0);
    TReader r2(s2);
    tb.readFromStream(s2, r2);
    EXPECT_EQ(tb.Sensors().Shunt(2), 470);
    // Reserved comes back as 700 though the test never set it.
    EXPECT_EQ(tb.Reserved, 700);
    EXPECT_EQ(tb.RequestDelay, 9);
    EXPECT_EQ(tb.Sensors().Pins[0]->Name, "T1 [\u00B0C] (CH0,CH1)");
}

// ---------------------------------------------------------------------------
// The device workers

namespace {

// Until the gate holds n calls; false after a generous bound.
bool HeldAtGate(const TCH341Sim& lib, int n)
{
    // Polls every 1 ms, for at most 20 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lib.Held() < n) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A register as it is now, the workers held or not.
uint32_t Peek(const TCH341Sim& lib, const char* reg, int slot = 0, int chip = 0)
{
    // Unlike Get, this does not wait for the workers, so it can read while a call is held at the
    // gate.
    return lib.fn<decltype(&Sim_Get)>("Sim_Get")(chip, reg, slot);
}

// Opens the gate when the test leaves, however it leaves.
struct TGateOpener {
    const TCH341Sim& lib;
    // Opening the gate in a destructor keeps a held worker from blocking SettleWorkers or TearDown
    // after a failed assertion leaves the block.
    ~TGateOpener() { lib.Gate(false); }
};

// The journal's lines for one chip, in order.
std::vector<std::string> LinesOf(const std::string& log, int chip)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    // A line is chip n's when its first argument is exactly n: for chip 1, " 1" must be followed
    // by a space or the line's end, so "CH341GetStatus 10" does not count.
    const std::string arg = " " + std::to_string(chip);
    while (std::getline(in, line)) {
        const size_t blank = line.find(' ');
        if (blank != std::string::npos && line.compare(blank, arg.size(), arg) == 0 &&
            (line.size() == blank + arg.size() || line[blank + arg.size()] == ' '))
            lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST_F(CH341Rig, AStepReturnsWhileItsLibraryCallIsHeldAndTheValuesComeInALaterStep)
{
    TCH341Sim kap9lib{"UKAP9DLL"};
    ASSERT_NE(kap9lib.h, nullptr);
    struct Case {
        const char* name;
        const TCH341Sim& lib;
        std::function<std::unique_ptr<TIOInterface>()> make; // set up, not started
        std::function<void(TIOInterface&)> step;             // one step
        // Checked while the call is held, after the gate opens, and after each later step.
        std::function<bool(TIOInterface&)> arrived;          // what the calls gave is there
        bool toPins;     // the calls give values that a step puts on pins
        bool waitsEach;  // every step waits on the circuit (the module asks for it)
    };
    const auto plainStep = [](TIOInterface& i) { i.MachEsJetzt(); };
    const Case cases[] = {
        {"PT100", sim,
         [&] {
             sim.Set("adc", 0x80, 1400);
             sim.Set("adc", 0xC0, 1000);
             auto t = std::make_unique<TSORVEK_ADC_PT100>();
             for (int k = 1; k < 4; ++k)
                 t->Sensors().Pins[size_t(k)]->DriverByte1 = 1;
             return t;
         },
         plainStep,
         [](TIOInterface& i) {
             return std::abs(double(static_cast<TSORVEK_ADC_PT100&>(i).Sensors().Pins[0]->GetValue()) + 30.567) <
                    0.001;
         },
         true, false},
        {"ADC", sim,
         [&] {
             sim.Set("adc", 0xD0, 1600);
             auto a = std::make_unique<TSORVEK_ADC>();
             OnlyChannel(*a, 3);
             return a;
         },
         plainStep,
         [](TIOInterface& i) {
             return std::abs(double(static_cast<TSORVEK_ADC&>(i).Inputs().Pins[3]->GetValue()) - 1.6) < 1e-9;
         },
         true, false},
        {"CH341A", sim,
         [&] {
             sim.Set("status", 0, 0x12345678);
             auto c = std::make_unique<TCH341A>();
             c->Function = 9;
             return c;
         },
         [](TIOInterface& i) {
             TPin& clk = *static_cast<TCH341A&>(i).Port().Pins[TCH341APort::Clock];
             clk.SetValue(5);
             i.MachEsJetzt();
             clk.SetValue(0);
             i.MachEsJetzt();
         },
         [](TIOInterface& i) { return static_cast<TCH341A&>(i).Port().Pins[TCH341APort::RA]->GetValue() == 120; },
         true, false},
        {"DAC", sim,
         [] {
             auto d = std::make_unique<TSORVEK_DAC>();
             d->Outputs().Pins[0]->SetValue(1);
             d->Outputs().Pins[1]->SetValue(2.5L);
             return d;
         },
         plainStep, [&](TIOInterface&) { return Peek(sim, "dacwords") == 2 && Peek(sim, "dac", 1) == 0x219C40; },
         false, false},
        {"TQB", sim,
         [] {
             auto q = std::make_unique<TSORVEK_TQB>();
             q->Relays().Pins[0]->SetValue(5);
             q->Relays().Pins[7]->SetValue(5);
             return q;
         },
         plainStep, [&](TIOInterface&) { return Peek(sim, "relays") == 0x81; }, false, false},
        {"USB-KAP9", kap9lib,
         [] {
             auto k = std::make_unique<TUSBKAP9>();
             k->Outputs().Pins[0]->SetValue(5);
             return k;
         },
         plainStep, [&](TIOInterface&) { return Peek(kap9lib, "output") == 0x400; }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TIOInterface> part = c.make();
        {
            // The gate closes before Start, so even the start's first call is held.
            c.lib.Gate(true);
            TGateOpener opener{c.lib};
            Start(*part);
            // HeldTooLong counts calls held past the gate's 5 s bound; 0 right after Start means
            // the start did not wait for the device.
            ASSERT_EQ(c.lib.HeldTooLong(), 0) << "the start waited for the device";
            ASSERT_TRUE(part->Running);
            ASSERT_TRUE(HeldAtGate(c.lib, 1)) << "the worker makes the first call";
            for (int k = 0; k < 3; ++k)
                c.step(*part);
            EXPECT_EQ(c.lib.HeldTooLong(), 0) << "a step waited for the device";
            EXPECT_EQ(c.lib.Held(), 1) << "the call is still held";
            EXPECT_FALSE(c.arrived(*part)) << "nothing came while the call was held";
            // The nine-output module waits each step, so only the others must leave nestedSteps at
            // 0.
            if (!c.waitsEach)
                EXPECT_EQ(nestedSteps, 0) << "no step waited on the circuit either";
        }
        // The gate open, the calls handed over are made; values for pins
        // come with a later step.
        SettleWorkers();
        // For values that go to pins, settling alone does not bring them; a step must take them.
        if (c.toPins)
            EXPECT_FALSE(c.arrived(*part)) << "on the pins before a step took them";
        // Up to ten steps, each followed by settling, until the values arrive.
        for (int steps = 0; steps < 10 && !c.arrived(*part); ++steps) {
            c.step(*part);
            SettleWorkers();
        }
        EXPECT_TRUE(c.arrived(*part));
        part->SimStop();
        EXPECT_EQ(c.lib.HeldTooLong(), 0);
        // Reset so the next case's check of nested steps starts from 0.
        nestedSteps = 0;
    }
}

TEST_F(CH341Rig, PartsOnOneChipCallItFromOneThreadInTheOrderTheirCallsWereHandedOver)
{
    // Chip 0 answers GetStatus with 0x44, chip 1 answers GetInput with 0x55.
    sim.Set("status", 0, 0x44);
    sim.Set("input", 0, 0x55, 1);
    TCH341A a;
    a.Function = 9;
    TSORVEK_ADC_PT100 t;
    TSORVEK_TQB q;
    TCH341A other; // on the second chip: a worker of its own
    other.BaseAddress = 1;
    other.CopyAddressToPorts();
    other.Function = 10;
    const auto edge = [](TCH341A& c) {
        TPin& clk = *c.Port().Pins[TCH341APort::Clock];
        clk.SetValue(5);
        c.MachEsJetzt();
        clk.SetValue(0);
        c.MachEsJetzt();
    };
    {
        sim.Gate(true);
        TGateOpener opener{sim};
        for (TIOInterface* i : std::initializer_list<TIOInterface*>{&a, &t, &q, &other})
            Start(*i);
        // Two held calls: one per chip's worker, each holding that chip's first call.
        ASSERT_TRUE(HeldAtGate(sim, 2)) << "the first call for each chip";
        // Three rounds of steps while both first calls are held; the relay board gets a new relay
        // each round.
        for (int k = 0; k < 3; ++k) {
            edge(a);
            t.MachEsJetzt();
            q.Relays().Pins[size_t(k)]->SetValue(5);
            q.MachEsJetzt();
            edge(other);
        }
        EXPECT_EQ(sim.Overlaps(), 0) << "a second call for a chip while its first is held";
    }
    // After the gate opens, each round lets the workers finish before the next steps.
    for (int k = 0; k < 3; ++k) {
        SettleWorkers();
        edge(a);
        t.MachEsJetzt();
        q.MachEsJetzt();
        edge(other);
    }
    SettleWorkers();
    // The last edges take the results of the calls before them.
    edge(a);
    edge(other);
    EXPECT_EQ(a.Port().Pins[TCH341APort::RA]->GetValue(), 0x44);
    EXPECT_EQ(other.Port().Pins[TCH341APort::RA]->GetValue(), 0x55);
    for (TIOInterface* i : std::initializer_list<TIOInterface*>{&a, &t, &q, &other})
        i->SimStop();
    // Callers counts threads: one per chip, however many parts share it.
    EXPECT_EQ(sim.Callers(0), 1) << "every part on chip 0 calls it from its one worker";
    EXPECT_EQ(sim.Callers(1), 1);
    EXPECT_EQ(sim.Overlaps(), 0);
    // Chip 0 hears its parts in the order they handed their calls over: the
    // three openings, then the chip component's first edge, the PT100's scan,
    // the relay board's whole write, and the chip component's next edge.
    const std::vector<std::string> lines = LinesOf(sim.Take(), 0);
    ASSERT_GT(lines.size(), 40u);
    // The three starts' openings (the PT100's followed by SetStream), then the chip component's
    // first GetStatus.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"CH341OpenDevice 0", "CH341OpenDevice 0", "CH341SetStream 0 2",
                                        "CH341OpenDevice 0", "CH341GetStatus 0"}));
    size_t k = 5;
    // Skips the PT100's conversions.
    while (k < lines.size() && lines[k].rfind("CH341StreamI2C 0 2 2 ", 0) == 0)
        ++k;
    EXPECT_GT(k, 5u) << "the PT100's conversions";
    ASSERT_GT(lines.size(), k + 29);
    // The relay board's 29 SetOutput calls follow with nothing of another part between them.
    for (size_t n = 0; n < 29; ++n, ++k)
        EXPECT_EQ(lines[k].rfind("CH341SetOutput 0 63 63 ", 0), 0u) << k << ": " << lines[k];
    EXPECT_EQ(lines[k], "CH341GetStatus 0") << "the chip component's second edge";
    EXPECT_EQ(lines.back(), "CH341CloseDevice 0");
}

TEST_F(CH341Chip, EdgesBeyondTheCallsThatMayWaitAreRefused)
{
    // With the first call held at the gate, kQueued edges are taken and wait; the next one is
    // refused with ERR.
    chip->Function = 9;
    {
        sim.Gate(true);
        TGateOpener opener{sim};
        Start(*chip);
        ASSERT_TRUE(HeldAtGate(sim, 1));
        const auto edge = [this] {
            Pin(TCH341APort::Clock).SetValue(5);
            chip->MachEsJetzt();
            Pin(TCH341APort::Clock).SetValue(0);
            chip->MachEsJetzt();
        };
        for (size_t k = 0; k < TCH341A::kQueued; ++k)
            edge();
        EXPECT_FALSE(Error()) << "the calls wait for the chip";
        edge();
        EXPECT_TRUE(Error()) << "one edge too many";
    }
    SettleWorkers();
    chip->MachEsJetzt();
    EXPECT_FALSE(Error()) << "the calls that waited were made";
    // kQueued GetStatus calls: the refused edge made none.
    EXPECT_EQ(Count(sim.Take(), "CH341GetStatus 0\n"), TCH341A::kQueued);
}
