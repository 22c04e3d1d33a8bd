// The Universal Library drivers against the simulated library: the shared
// loader and board list, the function component (one call a Clock fall,
// parameters limited, results and errors on the pins, missing entries never
// called) and the PMD 31xx analog output board.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/UniLab.h"
#include "hardware/usb/io_PMD_31xx.h"
#include "hardware/usb/io_UniversalLib.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/vendor/cbw32/cbw32_sim.h"

#include "CbwSimSupport.h"
#include "support/TempDir.h"

#include "support/HeldCall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QComboBox>

#include <memory>

using namespace vk;
using cardtest::Call;
using cardtest::Count;
using cardtest::Step;
using cardtest::TCbwSim;
using cardtest::TCbwPage;

namespace {

// Fixture that unloads the cbw32 library before and after each test, so each test loads it from
// the folder that test sets.
class UniversalLibrary : public ::testing::Test {
protected:
    cardtest::TRig rig;
    void SetUp() override { UnloadCbw32DLL(); }
    void TearDown() override { UnloadCbw32DLL(); }
};

// This simulated library lacks some entries, and the tests show cbAOut, cbVOut and cbGetErrMsg
// among them.
std::string IncompleteFolder() { return VK_BINARY_DIR "/vendor-sim/Cards-incomplete"; }

} // namespace

// ---- loader and board list ----------------------------------------------------------------------

TEST_F(UniversalLibrary, WithoutTheLibraryEveryBoardIsPlainAndTheNextCallTriesAgain)
{
    test::TempDir empty;
    SetProgramFolder(empty.path());
    // When the load fails, the board list falls back to 100 plain "Board #n" entries.
    EXPECT_FALSE(LoadCbw32DLL());
    const auto& list = ULBoardList();
    ASSERT_EQ(list.size(), 100u);
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ(list[size_t(n)], "Board #" + std::to_string(n));
    SetProgramFolder(cardtest::SimFolder());
    TCbwSim sim;
    // The failed load is not remembered, so the next call loads the library once it can be found.
    EXPECT_TRUE(LoadCbw32DLL()) << "a library installed since is found at the next call";
    EXPECT_EQ(ULBoardList()[0], "Board #0: \"PMD-3110\"");
}

TEST_F(UniversalLibrary, NamedBoardsAreQuotedReplacedNotAppendedAndStayOnceShown)
{
    TCbwSim sim;
    ASSERT_NE(sim.h, nullptr) << dlerror();
    // Board 2 gets a name before the load, so its list entry is quoted.
    sim.Name(2, "N");
    ASSERT_TRUE(LoadCbw32DLL());
    void* handle = Cbw32Library().Handle();
    EXPECT_EQ(ULBoardList()[0], "Board #0: \"PMD-3110\"");
    EXPECT_EQ(ULBoardList()[1], "Board #1");
    EXPECT_EQ(ULBoardList()[2], "Board #2: \"N\"");
    // The name is removed after the first load. The second load keeps the same handle but asks
    // every board again.
    sim.Name(2, nullptr);
    ASSERT_TRUE(LoadCbw32DLL());
    EXPECT_EQ(Cbw32Library().Handle(), handle) << "loaded once";
    EXPECT_EQ(ULBoardList()[2], "Board #2: \"N\"") << "a board gone since keeps its name";
    // Each load asks cbGetBoardName for all 100 boards: 2 × 100 = 200 calls.
    EXPECT_EQ(Count(sim.Log(), "cbGetBoardName "), 200u) << "both calls refreshed every entry";
    EXPECT_EQ(ULBoardList().size(), 100u);
}

// ---- the function component ---------------------------------------------------------------------

namespace {

// Wraps a function component set to one function number. Param reaches the function port's pins
// and Ctl the control port's pins.
struct TFunctionRig {
    TULInterface ul;
    explicit TFunctionRig(int32_t function) { ul.SetFunction(function, false); }
    TPin& Param(int i) { return *ul.Function().Pins[size_t(i)]; }
    TPin& Ctl(int i) { return *ul.Control().Pins[size_t(i)]; }
    // Sets the Clock pin and runs one step, so a fall needs two calls to this method.
    void Clock(bool high)
    {
        Ctl(TUL_ControlPort::Clock).SetValue(high ? 5 : 0);
        ul.MachEsJetzt();
    }
    // A fall of Clock: high in one step, low in the next, the call made by
    // the library's worker and its result taken in the step after.
    void Fall()
    {
        Clock(true);
        Clock(false);
        ASSERT_TRUE(CbwWorker().WaitIdle(cardtest::kWorkerBoundMs));
        ul.MachEsJetzt();
    }
    Extended ErrorNo() { return Ctl(TUL_ControlPort::ErrorNo).GetValue(); }
    std::string Error() { return Ctl(TUL_ControlPort::Error).Text; }
};

} // namespace

TEST_F(UniversalLibrary, OneCallAClockFallWhileNotBusyWithParametersLimitedAndBusyUntilItsResult)
{
    TCbwSim sim;
    // The second Fall afterwards needs one step with the clock low so Busy can drop, otherwise the
    // fall would call nothing.
    TFunctionRig r(2); // cbAOut
    rig.Start(r.ul);
    ASSERT_TRUE(r.ul.Running);
    r.Param(0).SetValue(3);
    r.Param(1).SetValue(1);
    // 70000 is above the 16-bit range and goes out as 65535.
    r.Param(2).SetValue(70000);
    sim.Clear();
    r.Clock(true);
    EXPECT_EQ(sim.Take(), "") << "a rise calls nothing";
    r.Clock(false);
    ASSERT_TRUE(CbwWorker().WaitIdle(cardtest::kWorkerBoundMs));
    // The cbAOut arguments are board 0, channel 3, range 1 and the limited value.
    EXPECT_EQ(sim.Take(), Call("cbAOut", {0, 3, 1, 65535}));
    EXPECT_TRUE(r.Ctl(TUL_ControlPort::Busy).IsHigh()) << "busy from the fall";
    r.ul.MachEsJetzt();
    EXPECT_TRUE(r.Ctl(TUL_ControlPort::Busy).IsHigh()) << "busy in the step that takes the result";
    EXPECT_EQ(r.ErrorNo(), 0.0L);
    EXPECT_EQ(r.Error(), "OK");
    // Two more steps with Clock low let Busy fall without making any call.
    r.ul.MachEsJetzt();
    r.ul.MachEsJetzt();
    EXPECT_EQ(sim.Take(), "") << "Clock held low calls nothing";
    EXPECT_FALSE(r.Ctl(TUL_ControlPort::Busy).IsHigh());
    r.Param(2).SetValue(-3);
    // -3 goes out as 0 and 2.6 selects channel 3, as the logged call shows. The simulator's output
    // 3 then holds 0.
    r.Param(0).SetValue(2.6);
    r.Fall();
    EXPECT_EQ(sim.Take(), Call("cbAOut", {0, 3, 1, 0}));
    EXPECT_EQ(sim.Get(0, "ao", 3), 0u);
    r.ul.SimStop();
}

TEST_F(UniversalLibrary, AFailingCallShowsTheLibrarysCodeAndText)
{
    TCbwSim sim;
    TFunctionRig r(1); // cbAIn
    // Board 7 has no simulated board, so cbAIn fails with code 1 and the text cbGetErrMsg gives
    // for it.
    r.ul.BaseAddress = 7; // not configured
    rig.Start(r.ul);
    r.Fall();
    EXPECT_EQ(r.ErrorNo(), 1.0L);
    EXPECT_EQ(r.Error(), "Invalid board number.");
    // BoardLog(7) holds only the calls made for board 7.
    EXPECT_EQ(sim.BoardLog(7), Call("cbAIn", {7, 0, 0})) << "the board's own journal";
    r.ul.SimStop();
    r.ul.BaseAddress = 0;
    // Channel 4 holds 40000, and the reading comes back on parameter pin 2.
    sim.Set(0, "ai", 4, 40000);
    rig.Start(r.ul);
    r.Param(0).SetValue(4);
    r.Fall();
    EXPECT_EQ(r.Error(), "OK");
    EXPECT_EQ(r.Param(2).GetValue(), 40000.0L);
    // Fail makes the next cbAIn return 8, which shows as the number and its library text.
    sim.Fail("cbAIn", 8);
    r.Fall();
    EXPECT_EQ(r.ErrorNo(), 8.0L);
    EXPECT_EQ(r.Error(), "Invalid range.");
    r.ul.SimStop();
}

// A board that takes its time holds the library's worker, never the step:
// steps go on while the call is held, Busy stays high and a fall meanwhile
// calls nothing; the value and OK come in a later step. A stop waits for a
// held call.
TEST_F(UniversalLibrary, StepsGoOnWhileACallIsHeldAndItsResultComesLater)
{
    TCbwSim sim;
    TFunctionRig r(1); // cbAIn
    sim.Set(0, "ai", 2, 1234);
    rig.Start(r.ul);
    r.Param(0).SetValue(2);
    sim.Clear();
    sim.Hold("cbAIn");
    r.Clock(true);
    r.Clock(false);
    ASSERT_TRUE(sim.Held());
    // Twenty-five more falls while the held call keeps Busy high queue nothing.
    for (int i = 0; i < 25; ++i) {
        r.Clock(true);
        r.Clock(false);
    }
    EXPECT_EQ(sim.Holding(), 1) << "the steps returned while the call is held";
    EXPECT_TRUE(r.Ctl(TUL_ControlPort::Busy).IsHigh());
    // Error stays empty until the step that takes the result.
    EXPECT_EQ(r.Error(), "");
    sim.Release();
    ASSERT_TRUE(CbwWorker().WaitIdle(cardtest::kWorkerBoundMs));
    r.ul.MachEsJetzt();
    EXPECT_EQ(r.Param(2).GetValue(), 1234.0L);
    EXPECT_EQ(r.Error(), "OK");
    EXPECT_EQ(Count(sim.Take(), "cbAIn"), 1u) << "the falls while it was busy called nothing";

    // This step lets Busy drop after the last result, so the next fall can start a call.
    r.ul.MachEsJetzt();
    sim.Hold("cbAIn");
    r.Clock(true);
    r.Clock(false);
    ASSERT_TRUE(sim.Held());
    EXPECT_TRUE(vk::test::StopWhileHeld(CbwWorker(), [&] { r.ul.SimStop(); }, [&] { sim.Release(); }))
        << "the stop returned while the library still held its call";
    EXPECT_EQ(Count(sim.Take(), "cbAIn"), 1u);
    EXPECT_EQ(sim.Overlaps(), 0);
}

TEST_F(UniversalLibrary, TemperatureScanReadsFromLowToHighChannelWithinTheBuffer)
{
    TCbwSim sim;
    TFunctionRig r(6); // cbTInScan
    for (int c = 0; c < 256; ++c)
        sim.Set(0, "mdeg", c, uint32_t(c * 1000 + 500));
    rig.Start(r.ul);
    sim.Clear();
    r.Param(0).SetValue(3);
    // The high channel 1 lies below the low channel 3.
    r.Param(1).SetValue(1);
    r.Fall();
    // The cbTInScan arguments start with board, low channel and high channel. The high channel
    // goes out raised to 3.
    EXPECT_EQ(sim.Take(), Call("cbTInScan", {0, 3, 3, 0, 0}));
    EXPECT_EQ(r.Param(4).Text, "3.5") << "the high channel raised to the low one: one value";
    EXPECT_EQ(r.Error(), "OK");
    // Channels beyond 255 are held at 255: never more values than the buffer holds.
    r.Param(0).SetValue(253);
    // With 100000 held at 255, the scan covers 253 to 255, giving three values joined by ';'.
    r.Param(1).SetValue(100000);
    const int before = rig.nestedSteps;
    r.Fall();
    EXPECT_EQ(sim.Take(), Call("cbTInScan", {0, 253, 255, 0, 0}));
    EXPECT_EQ(r.Param(4).Text, "253.5;254.5;255.5");
    EXPECT_EQ(rig.nestedSteps, before) << "the worker rests 1 ms a value, not the circuit";
    r.ul.SimStop();
}

TEST_F(UniversalLibrary, DigitalPortSetsEachBitsDirectionWritesOutputsAndReadsAll)
{
    TCbwSim sim;
    TFunctionRig r(21);
    sim.Set(0, "bitin", 3, 1);
    rig.Start(r.ul);
    r.Param(0).SetValue(1);    // port type
    r.Param(1).SetValue(0x01); // out
    r.Param(2).SetValue(0x05); // dir: bits 0 and 2 are outputs
    r.Param(3).SetValue(2);    // start bit
    sim.Clear();
    r.Fall();
    const std::string log = sim.Take();
    EXPECT_EQ(log.substr(0, log.find("cbDConfigBit 0 1 4")),
              Call("cbDConfigBit", {0, 1, 2, 1}) + Call("cbDBitOut", {0, 1, 2, 1}) + Call("cbDBitIn", {0, 1, 2}) +
                  Call("cbDConfigBit", {0, 1, 3, 2}) + Call("cbDBitIn", {0, 1, 3}));
    // Each of the eight bits is read once.
    EXPECT_EQ(Count(log, "cbDBitIn"), 8u);
    // The result is 1 + 2 = 3.
    EXPECT_EQ(r.Param(4).GetValue(), 3.0L) << "bit 0 reads back the 1 written, bit 1 the input line";
    sim.Fail("cbDBitIn", 9);
    r.Fall();
    // The failing cbDBitIn returns 9, and that first failing code reaches ErrorNo.
    EXPECT_EQ(r.ErrorNo(), 9.0L) << "the first failing call's code";
    r.ul.SimStop();
}

TEST_F(UniversalLibrary, ChoosingAFunctionOnThePageReplacesItsPinsAndTheStreamKeepsIt)
{
    TCbwSim sim;
    TULInterface ul;
    ul.SetFunction(1, false);
    {
        TCbwPage page(ul);
        ASSERT_NE(page.Combo("Function"), nullptr);
        ASSERT_NE(page.Combo("Board"), nullptr);
        EXPECT_EQ(page.Combo("Board")->count(), 100);
        // The combo lists 22 functions, and index 6 is cbTInScan.
        EXPECT_EQ(page.Combo("Function")->count(), 22);
        EXPECT_EQ(page.Combo("Function")->itemText(6).toStdString(), "cbTInScan");
        // Index 16 replaces the function pins with two named port and val.
        page.Combo("Function")->setCurrentIndex(16);
        page.Combo("Board")->setCurrentIndex(5);
        page.Ok();
    }
    const auto& pins = ul.Function().Pins;
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0]->ShortName, "port");
    EXPECT_EQ(pins[1]->ShortName, "val");
    EXPECT_TRUE(pins[0]->IsOutput && pins[1]->IsOutput) << "both are the component's inputs";
    EXPECT_EQ(ul.Function().BaseAddress, 5);
    EXPECT_EQ(ul.PinCount(), 6);

    pins[1]->Name = "my value";
    TStream s;
    TWriter w(s);
    // The stream round trip keeps the function number, the pin names and the board. remaining() ==
    // 0 shows the reader consumed exactly what was written.
    ul.writeToStream(s, w);
    TULInterface back;
    s.seek(0);
    TReader rd(s);
    back.readFromStream(s, rd);
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back.FunctionNo(), 16);
    EXPECT_EQ(back.Function().Pins[1]->Name, "my value");
    EXPECT_EQ(back.Function().BaseAddress, 5);

    test::TempDir dir;
    TIniFile ini(dir.file("hw.ini"));
    ul.SaveSettings(ini, "1.UL-1");
    // The board number is saved as four digits.
    EXPECT_EQ(ini.ReadString("1.UL-1", "Device", ""), "0005");
}

TEST_F(UniversalLibrary, AFunctionTheLibraryLacksIsMarkedAndNeverCalled)
{
    SetProgramFolder(IncompleteFolder());
    TCbwSim sim("../Cards-incomplete/cbw32");
    ASSERT_NE(sim.h, nullptr) << dlerror();
    TFunctionRig r(2);
    ASSERT_TRUE(Cbw32Loaded);
    // The missing entry leaves its pointer null while the library still counts as loaded, and the
    // function list marks it.
    EXPECT_EQ(Cbw32.cbAOut, nullptr);
    const auto items = r.ul.FunctionList();
    EXPECT_EQ(items[2], "cbAOut - not found!");
    EXPECT_EQ(items[1], "cbAIn");
    EXPECT_EQ(items[4], "cbVOut - not found!");
    rig.Start(r.ul);
    sim.Clear();
    r.Fall();
    EXPECT_EQ(sim.Take(), "");
    // The missing function is never called. It reports -1 and the same text as its list entry.
    EXPECT_EQ(r.ErrorNo(), -1.0L);
    EXPECT_EQ(r.Error(), "cbAOut - not found!");
    // Without cbGetErrMsg the number stands for the text.
    r.ul.SimStop();
    r.ul.SetFunction(1, false);
    // Board 9 makes cbAIn fail with code 1.
    r.ul.BaseAddress = 9;
    rig.Start(r.ul);
    r.Fall();
    EXPECT_EQ(r.Error(), "Error 1");
    r.ul.SimStop();
}

TEST_F(UniversalLibrary, WithoutTheLibraryThePagesStayClosedAndTheRunsDoNotStart)
{
    test::TempDir empty;
    SetProgramFolder(empty.path());
    int dialogs = 0;
    // This runner counts every modal dialog, and none must open.
    SetModalRunner([&](QDialog&) {
        ++dialogs;
        return 1;
    });
    TULInterface ul;
    TPMD_31xx pmd;
    for (TIOInterface* itf : {static_cast<TIOInterface*>(&ul), static_cast<TIOInterface*>(&pmd)}) {
        TCbwPage page(*itf);
        // RunConfigDialog returns 2 without opening a dialog. Each component leaves one message
        // that starts with its own name.
        EXPECT_EQ(itf->RunConfigDialog(), 2);
    }
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(rig.env.messages.size(), 2u);
    EXPECT_EQ(rig.env.messages[0].rfind("Universal Library: ", 0), 0u) << rig.env.messages[0];
    EXPECT_EQ(rig.env.messages[1].rfind("RedLab PMD 31xx: ", 0), 0u) << rig.env.messages[1];
    rig.Start(ul);
    EXPECT_FALSE(ul.Running);
    rig.Start(pmd);
    pmd.MachEsJetzt();
    // Starting both components and stepping the PMD add two more messages. The function component
    // does not run.
    EXPECT_EQ(rig.env.messages.size(), 4u);
    ul.SimStop();
    pmd.SimStop();
}

// ---- PMD 31xx -----------------------------------------------------------------------------------

TEST_F(UniversalLibrary, PmdWritesEveryOutputInTheFirstStepThenOnlyChanges)
{
    TCbwSim sim;
    TPMD_31xx pmd;
    TPin& ch0 = *pmd.Analog().Pins[0];
    // Channel 0 gets range code 1 at -5 V.
    pmd31xx::RangeCode(ch0) = 1;
    ch0.SetValue(-5);
    rig.Start(pmd);
    sim.Clear();
    Step(pmd);
    const std::string first = sim.Take();
    // The log is cut at the first cbFromEngUnits, so calls made before the analog writes are
    // ignored. -5 in range 1 is passed as -5000 and written as 16384.
    const std::string analog = first.substr(first.find("cbFromEngUnits"));
    EXPECT_EQ(analog.substr(0, analog.find("cbFromEngUnits 0 100")),
              Call("cbFromEngUnits", {0, 1, -5000}) + Call("cbAOut", {0, 0, 1, 16384}));
    // Channel 1 keeps range 100 and value 0, and it is still converted and written in the first
    // step.
    EXPECT_NE(first.find(Call("cbFromEngUnits", {0, 100, 0}) + Call("cbAOut", {0, 1, 100, 0})), std::string::npos)
        << "an output the circuit holds at 0 is written too";
    EXPECT_EQ(Count(first, "cbAOut"), 16u);
    Step(pmd);
    const std::string next = sim.Take();
    // The second step sends no conversion and no write because no analog value changed.
    EXPECT_EQ(Count(next, "cbAOut") + Count(next, "cbFromEngUnits"), 0u) << "-5 again sends nothing";
    pmd.SimStop();
}

TEST_F(UniversalLibrary, PmdResetsTheCounterOnEachFallOfResAndReadsItEveryStep)
{
    TCbwSim sim;
    TPMD_31xx pmd;
    TPin& res = *pmd.CounterControl().Pins[0];
    // The count is set just below the 32-bit limit.
    sim.Set(0, "count", 1, 0xFFFFFFF0u);
    rig.Start(pmd);
    sim.Clear();
    Step(pmd);
    std::string log = sim.Take();
    EXPECT_EQ(Count(log, "cbCLoad32"), 0u) << "/RES low from the start does not reset";
    EXPECT_EQ(Count(log, "cbCIn32 0 1"), 1u);
    Step(pmd);
    // 0xFFFFFFF0 reads as 4294967280, not as a negative number.
    EXPECT_EQ(pmd.Counter().Pins[0]->GetValue(), Extended(0xFFFFFFF0u)) << "unsigned 32 bits";
    sim.Clear();
    // /RES going high and then low loads 0 once. Each of the three steps reads the counter.
    res.SetValue(5);
    Step(pmd);
    res.SetValue(0);
    Step(pmd);
    Step(pmd);
    log = sim.Take();
    EXPECT_EQ(Count(log, Call("cbCLoad32", {0, 1, 0})), 1u);
    EXPECT_EQ(Count(log, "cbCIn32"), 3u);
    EXPECT_EQ(pmd.Counter().Pins[0]->GetValue(), 0.0L);
    pmd.SimStop();
}

// A board that takes its time holds the library's worker, never the step:
// steps go on while the counter read is held, and the count comes later.
TEST_F(UniversalLibrary, PmdStepsGoOnWhileACallIsHeldAndTheCountComesLater)
{
    TCbwSim sim;
    TPMD_31xx pmd;
    TPin& cnt = *pmd.Counter().Pins[0];
    sim.Set(0, "count", 1, 1234);
    rig.Start(pmd);
    // With cbCIn32 held, the first step queues the read and the worker blocks in it, while the
    // count pin keeps 0.
    sim.Hold("cbCIn32");
    pmd.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    for (int i = 0; i < 50; ++i)
        pmd.MachEsJetzt();
    EXPECT_EQ(sim.Holding(), 1) << "the steps returned while the read is held";
    EXPECT_EQ(cnt.GetValue(), 0.0L);
    sim.Release();
    ASSERT_TRUE(CbwWorker().WaitIdle(cardtest::kWorkerBoundMs));
    Step(pmd);
    EXPECT_EQ(cnt.GetValue(), 1234.0L);
    pmd.SimStop();
    EXPECT_EQ(sim.Overlaps(), 0);
}

TEST_F(UniversalLibrary, PmdSetsLineDirectionsAtTheStartNotOnThePageAndWritesAnOutputOnce)
{
    TCbwSim sim;
    TPMD_31xx pmd;
    {
        TCbwPage page(pmd);
        TPinEdit* edit = PinPortDialog()->PinEdit;
        // The page hooks the pin editor's configure action for this component.
        ASSERT_TRUE(edit->OnConfigurePin);
        TPin* line = pmd.Digital().Pins[3].get();
        edit->ShowPin(line);
        // For one-row dialogs this runner selects index 1 and presses OK. Any other dialog gets 2.
        SetModalRunner([](QDialog& d) {
            auto* p = qobject_cast<THwPropDialog*>(&d);
            if (!p || p->RowCount() != 1)
                return 2;
            qobject_cast<QComboBox*>(p->RowEditor(0))->setCurrentIndex(1);
            p->OkClick();
            return d.result();
        });
        edit->ConfigureClick();
        EXPECT_EQ(line->IsOutput, 1);
        TPin* out = pmd.Analog().Pins[4].get();
        edit->ShowPin(out);
        edit->ConfigureClick();
        SetModalRunner({});
        // Index 1 on the analog pin 4 dialog gives range code 1, whose limits are -10 to 10.
        EXPECT_EQ(pmd31xx::RangeCode(*out), 1);
        EXPECT_EQ(out->Min, -10.0L);
        EXPECT_EQ(out->Max, 10.0L);
        EXPECT_TRUE(edit->OnConfigurePin) << "hooked again after its own dialog";
        page.Combo("Board")->setCurrentIndex(5);
        page.Ok();
    }
    EXPECT_EQ(pmd.BaseAddress, 5);
    // The board is not touched until the run starts.
    EXPECT_EQ(sim.Log().find("cbDConfigBit"), std::string::npos) << "the page leaves the board alone";
    test::TempDir dir;
    TIniFile ini(dir.file("hw.ini"));
    pmd.SaveSettings(ini, "1.PMD31xx-1");
    EXPECT_EQ(ini.ReadString("1.PMD31xx-1", "Device", ""), "0005");

    sim.Name(5, "PMD-3112");
    pmd.Digital().Pins[3]->SetValue(5);
    sim.Clear();
    rig.Start(pmd);
    std::string log = sim.Take();
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(log.find(Call("cbDConfigBit", {5, 1, i, i == 3 ? 1 : 2})), std::string::npos) << i;
    Step(pmd);
    Step(pmd);
    log = sim.Take();
    // Over two steps the high output is written once. Seven inputs are read in each step, 14 in
    // all.
    EXPECT_EQ(Count(log, "cbDBitOut"), 1u);
    EXPECT_NE(log.find(Call("cbDBitOut", {5, 1, 3, 1})), std::string::npos);
    EXPECT_EQ(Count(log, "cbDBitIn"), 14u) << "seven inputs read in each step";
    pmd.SimStop();
}
