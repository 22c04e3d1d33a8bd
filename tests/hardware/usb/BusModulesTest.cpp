// The EasyBus components (transactions on a worker thread, taking turns on
// the bus) and the ETDL components (their worker, the address text) against
// their simulated libraries.
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/IO_EasyBus.h"
#include "hardware/usb/io_ETDL.h"
#include "platform/IniFile.h"
#include "support/PtyDevice.h"
#include "support/HeldCall.h"
#include "support/TempDir.h"

#include <thread>

#include "UsbSimSupport.h"
#include "hardware/framework/InterfaceRecord.h"

using namespace vk;
using namespace vk::test;
using namespace usbsim;

namespace {

// ---- EasyBus ----------------------------------------------------------------------

class EasyBus : public ::testing::Test {
protected:
    // The constructor unloads whatever the shared loader still holds before pointing the program
    // folder at the simulations, so each test loads the EasyBus simulation fresh; message boxes
    // are collected instead of shown and the event pump does nothing.
    EasyBus() : sim("B32E.drv")
    {
        B32ELibrary().Unload();
        SetProgramFolder(SimFolder());
        env.CollectMessages();
        SetEventPump([] {});
    }
    // Unloading again at the end keeps a library loaded, or a failed load, in one test from
    // reaching the next.
    ~EasyBus() override { B32ELibrary().Unload(); }
    // The trigger is a pulse on the first port's fourth pin: high for exactly one step, then low
    // again.
    static void Trigger(TEasyBus& e)
    {
        e.Ports[0]->Pins[3]->SetValue(5);
        e.MachEsJetzt();
        e.Ports[0]->Pins[3]->SetValue(0);
    }
    // The second port's fourth pin is the busy output, read as a level.
    static bool Busy(TEasyBus& e) { return e.Ports[1]->Pins[3]->IsHigh(); }
    // Steps both until neither is busy.
    static void RunOut(TEasyBus& a, TEasyBus& b)
    {
        // Both components step in the same round so each can take its turn on the bus; PumpUntil
        // fails the test if Pending is still set on either when its bound passes.
        ASSERT_TRUE(vk::test::PumpUntil([&] {
            a.MachEsJetzt();
            b.MachEsJetzt();
            return !a.Pending && !b.Pending;
        }));
    }
    HwTestEnv env;
    TSimLib sim;
};

TEST_F(EasyBus, TwoComponentsTriggeredTogetherTransmitInTurn)
{
    // A delay of 30 in slot 0 keeps each transaction running long enough that two could overlap if
    // the components did not take turns.
    sim.Set("delay", 0, 30);
    sim.Set("add", 0, 0.5);
    TEasyBus a, b;
    a.BaseAddress = 3;
    a.Function = 5; // a code without a name is sent as it is
    b.BaseAddress = 4;
    b.ComChoice = 2;
    // Each start opens its port: a keeps ComChoice 0 and b uses 2, both at 4800 and 8, as the
    // journal shows.
    a.SimStart();
    b.SimStart();
    EXPECT_EQ(sim.Take(), "EBOpenCom 0 4800 8\nEBOpenCom 2 4800 8\n");
    // Pin 0's 1.25 goes out as it is, while pin 2's 2.4 appears as 2 in a's EBTransmit line.
    a.Ports[0]->Pins[0]->SetValue(1.25);
    a.Ports[0]->Pins[2]->SetValue(2.4);
    Trigger(a);
    Trigger(b);
    // Both were triggered in the same step; a goes first, so b holds back with its busy pin
    // already high.
    a.MachEsJetzt(); // a's turn: its transaction starts
    b.MachEsJetzt();
    EXPECT_TRUE(a.Transmitting);
    EXPECT_FALSE(b.Transmitting) << "one transaction on the bus at a time";
    EXPECT_TRUE(Busy(a));
    EXPECT_TRUE(Busy(b));
    // A trigger while a's own transaction runs is absorbed.
    Trigger(a);
    RunOut(a, b);
    // One transmit each, in trigger order: the trigger absorbed during a's transaction added none,
    // and b's unset function and pins go out as zeros.
    EXPECT_EQ(sim.Take(), "EBTransmit 3 5 2 1.25 0\nEBTransmit 4 0 0 0 0\n");
    EXPECT_EQ(a.Ports[1]->Pins[0]->GetValue(), 1.75L);
    EXPECT_EQ(a.Ports[1]->Pins[1]->GetValue(), 305.0L);
    EXPECT_EQ(a.Ports[1]->Pins[2]->GetValue(), 3.0L);
    EXPECT_EQ(b.Ports[1]->Pins[1]->GetValue(), 400.0L);
    EXPECT_FALSE(Busy(a));
    EXPECT_FALSE(Busy(b));
    // EBSim_Overlaps counts transactions the simulation saw running at the same time; 0 confirms
    // the turn-taking.
    EXPECT_EQ(sim.fn<int32_t (*)()>("EBSim_Overlaps")(), 0);
    a.SimStop();
    b.SimStop();
}

TEST_F(EasyBus, AStopWaitsForATransactionStillRunning)
{
    // A delay of 100 keeps the transaction running while SimStop is called.
    sim.Set("delay", 0, 100);
    TEasyBus a;
    a.SimStart();
    Trigger(a);
    a.MachEsJetzt();
    // Waiting until the simulation reports one running transaction makes the stop fall inside the
    // transaction rather than before it starts.
    ASSERT_TRUE(vk::test::PumpUntil([&] { return sim.fn<int32_t (*)()>("EBSim_Running")() == 1; }));
    a.SimStop();
    // SimStop returns only once its transaction has ended, and the journal's last entry is the
    // close, after the transmit; 11 is the length of "EBCloseCom\n".
    EXPECT_EQ(sim.fn<int32_t (*)()>("EBSim_Running")(), 0) << "joined before the bus is closed";
    const std::string log = sim.Take();
    EXPECT_NE(log.find("EBTransmit"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 11), "EBCloseCom\n");
}

TEST_F(EasyBus, WithoutTheLibraryNothingIsCalled)
{
    // Unloaded and pointed at an empty folder, the loader finds no library.
    B32ELibrary().Unload();
    TempDir dir;
    SetProgramFolder(dir.path());
    TEasyBus a;
    a.SimStart();
    Trigger(a);
    a.MachEsJetzt();
    a.SimStop();
    EXPECT_EQ(sim.Take(), "");
    // Exactly one message, from the failed load: the trigger and the step add none, and nothing
    // reaches the journal.
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_FALSE(a.Transmitting);
}

TEST_F(EasyBus, ThePageOffersTheNamedFunctionsAndTheRecordKeepsTheChoices)
{
    TEasyBus a;
    {
        TPage page(a);
        // 513 entries where the index equals the function code: index 5 shows the bare number,
        // index 254 the number followed by its name.
        ASSERT_EQ(page.Combo("Function")->count(), 513);
        EXPECT_EQ(page.Combo("Function")->itemText(5).toStdString(), "5");
        EXPECT_EQ(page.Combo("Function")->itemText(254).toStdString(), "254 EB_GetSoftwareInfo");
        EXPECT_EQ(page.Combo("Converter")->currentIndex(), 8);
        EXPECT_EQ(page.Spin("Address")->maximum(), 31);
        page.Combo("Function")->setCurrentIndex(14);
        page.Combo("COM")->setCurrentIndex(3);
        page.Spin("Address")->setValue(17);
        // Ok writes the page's choices into the component before the page is destroyed at the end
        // of the block.
        page.Ok();
    }
    auto back = RoundTrip(a);
    EXPECT_EQ(back->Function, 14);
    EXPECT_EQ(back->ComChoice, 3);
    EXPECT_EQ(back->Converter, 8);
    EXPECT_EQ(back->BaseAddress, 17);

    // The hardware settings keep the bus address as four hexadecimal digits.
    TempDir dir;
    TIniFile ini(dir.file("hw.ini"));
    a.SaveSettings(ini, "EB");
    // 17 is 0x11, written as "0011".
    EXPECT_EQ(ini.ReadString("EB", "Device", ""), "0011");
    TEasyBus loaded;
    loaded.LoadSettings(ini, "EB");
    EXPECT_EQ(loaded.BaseAddress, 17);
}

// ---- ETDL -------------------------------------------------------------------------

class Etdl : public ::testing::Test {
protected:
    // The same setup as the EasyBus fixture for the ETDL simulation, plus FastMode and a TClockRun
    // whose clock the request-delay test moves.
    Etdl() : sim("ETDL.so")
    {
        ETDLLibrary().Unload();
        SetProgramFolder(SimFolder());
        env.CollectMessages();
        SetEventPump([] {});
        Program().FastMode = true;
    }
    ~Etdl() override { ETDLLibrary().Unload(); }
    HwTestEnv env;
    TSimLib sim;
    TClockRun run;
};

TEST(EtdlAddress, TextAndNumber)
{
    // The four parts are packed most significant first: 192, 168, 1, 10 are C0, A8, 01, 0A.
    EXPECT_EQ(TextToIP("192.168.1.10"), 0xC0A8010Au);
    EXPECT_EQ(IPToText(0xC0A8010A), "192.168.1.10");
    // Too few or too many parts, letters, a part above 255, an empty text and an empty part all
    // give 0.
    for (const char* bad : {"192.168.1", "1.2.3.4.5", "a.b.c.d", "300.1.1.1", "", "1..2.3"})
        EXPECT_EQ(TextToIP(bad), 0u) << bad;
}

TEST_F(Etdl, ComponentsExchangeOneAfterTheOtherAndOutputsOnlyOnChange)
{
    TETDL_ReadDI in;
    TETDL_WriteDO out;
    // 0x7F000001 is 2130706433, the number the journal shows for both components.
    in.Port().Address = out.Port().Address = 0x7F000001;
    in.Port().Module = 2;
    // The simulation answers module 2's digital input with 0xA5.
    sim.Set("di", 2, 0xA5);
    in.SimStart();
    out.SimStart();
    ASSERT_TRUE(ETDLWorker().WaitIdle(kBoundMs));
    // Two components at one address: the journal shows two status queries and a single connect.
    EXPECT_EQ(sim.Take(), "ETDL_Status\nETDL_Connect 2130706433\nETDL_Status\n");
    // Output 0 at 5 is what puts the 1 at the end of the WriteDigital lines.
    out.SetValue(0, 5);
    in.MachEsJetzt();
    out.MachEsJetzt();
    ASSERT_TRUE(ETDLWorker().WaitIdle(kBoundMs));
    // Each exchange is a pair of calls; in's reads come before out's writes, in the order the
    // steps handed them over.
    EXPECT_EQ(sim.Take(), "ReadDigital 2130706433 0 2\nReadDigital 2130706433 0 2\n"
                          "WriteDigital 2130706433 0 0 1\nWriteDigital 2130706433 0 0 1\n");
    EXPECT_EQ(sim.Overlaps(), 0) << "one exchange at a time";
    // The step handed the read to the worker and returned without waiting, so the pins still hold
    // 0.
    EXPECT_EQ(in.Port().GetBits16(), 0) << "the step took nothing it had to wait for";
    in.MachEsJetzt();
    EXPECT_EQ(in.Port().GetBits16(), 0xA5) << "the next step takes what was read";
    out.MachEsJetzt();
    ASSERT_TRUE(ETDLWorker().WaitIdle(kBoundMs));
    // out's pins are what it wrote last, so its step hands nothing over.
    EXPECT_EQ(sim.Take().find("WriteDigital"), std::string::npos) << "unchanged outputs are not written again";
    in.SimStop();
    out.SimStop();
    // One disconnect per component.
    EXPECT_EQ(sim.Take(), "ETDL_Disconnect\nETDL_Disconnect\n");
}

// A station that takes its time holds the worker, never the step: steps go
// on while the library holds a read, ask for no second exchange meanwhile,
// and the value reaches the pins in a step after the read came back.
TEST_F(Etdl, StepsGoOnWhileTheLibraryHoldsAReadAndTheValueComesLater)
{
    TETDL_ReadDI in;
    in.Port().Module = 1;
    // Address is left at 0, so the journal lines below show 0 as the address and 1 as the module.
    sim.Set("di", 1, 0x3C);
    run.Start(in);
    ASSERT_TRUE(ETDLWorker().WaitIdle(kBoundMs));
    sim.Take();
    // The held ReadDigital call does not return until Release.
    sim.Hold("ReadDigital");
    in.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    EXPECT_EQ(sim.Holding(), 1) << "the step returned while its read is held";
    // Fifty more steps while the read is held: each returns, and Holding staying at 1 shows none
    // of them started another exchange.
    for (int i = 0; i < 50; ++i)
        in.MachEsJetzt();
    EXPECT_EQ(sim.Holding(), 1);
    EXPECT_EQ(in.Port().GetBits16(), 0);
    sim.Release();
    ASSERT_TRUE(ETDLWorker().WaitIdle(kBoundMs));
    EXPECT_EQ(sim.Take(), "ReadDigital 0 0 1\nReadDigital 0 0 1\n") << "one exchange, however many steps asked";
    in.MachEsJetzt();
    EXPECT_EQ(in.Port().GetBits16(), 0x3C);

    // A stop while a read is held waits for that call only: the second read
    // of the exchange is not made, and the disconnect follows it.
    in.SimStop();
    run.Start(in);
    ASSERT_TRUE(ETDLWorker().WaitIdle(kBoundMs));
    sim.Take();
    sim.Hold("ReadDigital");
    in.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    // The failure message names the case this check catches: a stop that returned while the
    // library still held the read.
    EXPECT_TRUE(vk::test::StopWhileHeld(ETDLWorker(), [&] { in.SimStop(); }, [&] { sim.Release(); }))
        << "the stop returned while the library still held its call";
    // Only the held read, then the disconnect: the exchange's second read was skipped.
    EXPECT_EQ(sim.Take(), "ReadDigital 0 0 1\nETDL_Disconnect\n");
    EXPECT_FALSE(ETDLWorker().Running());
}

TEST_F(Etdl, TheAnalogTypeAndChannelSurviveTheRecord)
{
    TETDL_ReadAI ai;
    {
        TPage page(ai);
        // Type 3 and channel 6 entered on the page reach the component on Ok.
        page.Spin("Type")->setValue(3);
        page.Spin("Channel")->setValue(6);
        page.Ok();
    }
    ai.Port().Address = TextToIP("10.0.0.7");
    ai.Port().Module = 4;
    ai.Port().RequestDelay = 250;
    auto back = RoundTrip(ai);
    EXPECT_EQ(back->Analog().Type(), 3);
    EXPECT_EQ(back->Analog().Channel(), 6);
    EXPECT_EQ(IPToText(back->Port().Address), "10.0.0.7");
    EXPECT_EQ(back->Port().Module, 4);
    EXPECT_EQ(back->Port().RequestDelay, 250);

    // The simulation answers analog channel 6 with 2.75.
    sim.Set("ai", 6, 2.75);
    run.Start(*back);
    ASSERT_TRUE(ETDLWorker().WaitIdle(kBoundMs));
    sim.Take();
    // 251 ms is just past the 250 ms request delay, so the next step asks.
    run.clock.AdvanceMs(251);
    back->MachEsJetzt();
    ASSERT_TRUE(ETDLWorker().WaitIdle(kBoundMs));
    EXPECT_EQ(sim.Take(), "ReadAnalog 167772167 0 3 4 6\n");
    back->MachEsJetzt();
    // The value the worker read during the previous step reaches the input in this step.
    EXPECT_EQ(back->GetInputValue(0), 2.75L);
    ASSERT_TRUE(ETDLWorker().WaitIdle(kBoundMs));
    // The clock has not moved since the last request, so this step asks for nothing.
    EXPECT_EQ(sim.Take(), "") << "not before the request delay";
    back->SimStop();
}

TEST_F(Etdl, AMissingLibraryOrARefusedConnectionLeavesTheComponentIdle)
{
    // With open switched off, the simulation refuses the connect.
    sim.Switch("open", false);
    TETDL_ReadDI in;
    run.Start(in);
    ASSERT_TRUE(ETDLWorker().WaitIdle(kBoundMs));
    in.MachEsJetzt();
    in.SimStop();
    // After the refused connect no read is made and no disconnect follows.
    EXPECT_EQ(sim.Take(), "ETDL_Status\nETDL_Connect 0\n");
    EXPECT_TRUE(env.messages.empty()) << "a refused connection shows nothing";

    ETDLLibrary().Unload();
    TempDir dir;
    SetProgramFolder(dir.path());
    TETDL_WriteDO out;
    run.Start(out);
    out.MachEsJetzt();
    out.SimStop();
    ASSERT_EQ(env.messages.size(), 1u);
    // The missing library, unlike the refused connection, gives exactly one message, and it begins
    // with "ETDL".
    EXPECT_EQ(env.messages[0].rfind("ETDL", 0), 0u);
}

} // namespace
