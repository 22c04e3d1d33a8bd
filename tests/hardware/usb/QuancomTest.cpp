// The Quancom USB relay and opto cards and the QLIB function components
// against the simulated card library: the calls each step has the worker
// make (a step never waits for one), the record of the card type, the relays
// switched off at the stop.
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_QLIB.h"
#include "hardware/usb/io_Quancom.h"
#include "platform/IniFile.h"
#include "support/HeldCall.h"
#include "support/TempDir.h"

#include "UsbSimSupport.h"
#include "hardware/framework/InterfaceRecord.h"

#include <thread>

using namespace vk;
using namespace vk::test;
using namespace usbsim;

namespace {

// Fixture that unloads any loaded QLIB library before and after each test, so each test loads its
// own copy from the simulator folder. It also collects user messages instead of showing them and
// runs the program in fast mode.
class Quancom : public ::testing::Test {
protected:
    Quancom() : sim("QLIB32.so")
    {
        QlibLibrary().Unload();
        SetProgramFolder(SimFolder());
        env.CollectMessages();
        SetEventPump([] {});
        Program().FastMode = true;
    }
    ~Quancom() override { QlibLibrary().Unload(); }
    // Steps the interface and lets the worker make what it was asked for.
    static void Step(TIOInterface& i)
    {
        // The step only hands the card calls to the worker. WaitIdle lets the worker finish them
        // within kBoundMs, so sim.Take sees them and the next step can pick up what was read.
        i.MachEsJetzt();
        ASSERT_TRUE(QlibWorker().WaitIdle(kBoundMs));
    }
    HwTestEnv env;
    TSimLib sim;
    TClockRun run;
};

TEST_F(Quancom, RelaysAreWrittenOnChangeAndSwitchedOffBeforeTheClose)
{
    TQuancom_USBREL8 q;
    EXPECT_EQ(q.OutputPinCount, 8);
    EXPECT_EQ(q.Pins[0]->ShortName, "R1");
    q.BaseAddress = 1;
    run.Start(q);
    // Starting the run opens the card with its type 64 and base address 1, and later calls carry
    // the handle the simulator returns for it.
    EXPECT_EQ(sim.Take(), "QAPIExtOpenCard 64 1\n");
    Step(q);
    EXPECT_EQ(sim.Take(), "") << "all off at the start: nothing to write";
    q.SetValue(0, 5);
    q.SetValue(2, 5);
    Step(q);
    // The card handle comes from the card type and address: 4096 + 16 * 64 + 1 = 5121.
    const int h = 4096 + 16 * 64 + 1;
    // Relays 0 and 2 set high give the mask 1 + 4 = 5. The unchanged values in the next step write
    // nothing.
    EXPECT_EQ(sim.Take(), "QAPIExtWriteDO8 " + std::to_string(h) + " 0 5 0\n");
    Step(q);
    EXPECT_EQ(sim.Take(), "");
    EXPECT_EQ(run.nestedSteps, 0) << "the 10 ms after a call are the worker's rest, not a wait of the step";
    // The stop writes mask 0 so every relay falls before QAPIExtCloseCard, and both calls appear
    // in that order.
    q.SimStop();
    EXPECT_EQ(sim.Take(), "QAPIExtWriteDO8 " + std::to_string(h) + " 0 0 0\nQAPIExtCloseCard " + std::to_string(h) + "\n");
}

TEST_F(Quancom, OptoCardsAreReadInEveryStepAndTheTypeTravelsInTheAddress)
{
    TQuancom_USBREL8 q;
    {
        TPage page(q);
        // Choosing index 2 in both combos makes the component an input card with no outputs and
        // its pins named IN1 onwards.
        page.Combo("Card")->setCurrentIndex(2);
        page.Combo("Type")->setCurrentIndex(2);
        page.Ok();
    }
    EXPECT_EQ(q.OutputPinCount, 0);
    EXPECT_EQ(q.Pins[0]->ShortName, "IN1");
    EXPECT_EQ(q.BaseAddress, 2);
    // The record round trip brings back both the card type and the address, and writing the record
    // leaves the live BaseAddress unchanged.
    auto back = RoundTrip(q);
    EXPECT_EQ(back->CardType(), 2);
    EXPECT_EQ(back->BaseAddress, 2);
    EXPECT_EQ(q.BaseAddress, 2) << "the field is restored after writing";

    // The input byte 0x81 sets bits 0 and 7, so inputs 0 and 7 read 5 and the others read 0.
    sim.Set("di", 0, 0x81);
    run.Start(q);
    sim.Take();
    Step(q);
    Step(q);
    // Each step asks for one QAPIExtReadDI8, even though nothing changed between the two steps.
    EXPECT_EQ(sim.Take(), "QAPIExtReadDI8 5138 0 0\nQAPIExtReadDI8 5138 0 0\n");
    EXPECT_EQ(q.GetInputValue(0), 5.0L);
    EXPECT_EQ(q.GetInputValue(7), 5.0L);
    q.SimStop();

    TempDir dir;
    TIniFile ini(dir.path() + "/hw.ini");
    q.SaveSettings(ini, "Q");
    // The device is saved as four digits.
    EXPECT_EQ(ini.ReadString("Q", "Device", ""), "0002");
}

TEST_F(Quancom, WriteDOBuildsMasksUpTo64Bits)
{
    TQuancom_WriteDO d;
    // Card type 75 gives the handle 4096 + 16 * 75 = 5296, which the test builds as h.
    d.CardTypeId = 75;
    run.Start(d);
    const std::string h = std::to_string(4096 + 16 * 75);
    sim.Take();
    d.SetValue(0, 5);
    d.SetValue(7, 5);
    Step(d);
    Step(d);
    // Pins 0 and 7 high give 1 + 128 = 129. The second step sends nothing because the mask did not
    // change.
    EXPECT_EQ(sim.Take(), "QAPIExtWriteDO8 " + h + " 0 129 0\n");
    d.SimStop();

    // Function 4 widens the component to 64 outputs, and the mask goes out through
    // QAPIExtWriteDO64.
    d.SetFunction(4);
    ASSERT_EQ(d.PinCount(), 64);
    for (int i = 0; i < 64; ++i)
        d.SetValue(i, i == 32 ? 5 : 0);
    run.Start(d);
    sim.Take();
    Step(d);
    // Only pin 32 high gives 2^32 = 4294967296, which fits only in the full 64-bit mask.
    EXPECT_EQ(sim.Take(), "QAPIExtWriteDO64 " + h + " 0 4294967296 0\n");
    d.SimStop();
    // A new run writes the same outputs again at its first step.
    run.Start(d);
    sim.Take();
    Step(d);
    EXPECT_EQ(sim.Take(), "QAPIExtWriteDO64 " + h + " 0 4294967296 0\n");
    d.SimStop();
}

TEST_F(Quancom, ReadDIAndTheAnalogComponents)
{
    TQuancom_ReadDI r;
    r.SetFunction(2);
    r.Port().Channel = 3;
    r.Port().Mode = 1;
    // The word 0x8001 on channel 3 sets bits 0 and 15 of the 16 inputs.
    sim.Set("di", 3, 0x8001);
    run.Start(r);
    Step(r);
    r.MachEsJetzt(); // takes what was read
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.GetInputValue(i), i == 0 || i == 15 ? 5.0L : 0.0L) << i;
    r.SimStop();

    TQuancom_WriteDA a;
    a.SetFunction(1);
    run.Start(a);
    sim.Take();
    const std::string h = std::to_string(4096);
    // 2.5 is written as 2 and latched. The same 2.5 again sends nothing. 3.5 is written as 4. Each
    // write is followed by QAPIExtLatchDA.
    for (double v : {2.5, 2.5, 3.5}) {
        a.SetValue(0, Extended(v));
        Step(a);
    }
    EXPECT_EQ(sim.Take(), "QAPIExtWriteDA " + h + " 0 2 0\nQAPIExtLatchDA " + h + "\nQAPIExtWriteDA " + h +
                              " 0 4 0\nQAPIExtLatchDA " + h + "\n");
    a.SimStop();

    TQuancom_ReadAD ad;
    // A negative raw analog reading reaches the pin unscaled.
    sim.Set("ad", 0, -1234);
    run.Start(ad);
    Step(ad);
    ad.MachEsJetzt();
    EXPECT_EQ(ad.GetInputValue(0), -1234.0L);
    ad.SimStop();
}

// A card that takes its time holds the worker, never the step: steps go on
// while the library holds a read, and the value comes in a later step. A
// stop waits for the call under way, then switches the relays off before
// the card is closed.
TEST_F(Quancom, StepsGoOnWhileACallIsHeldAndAStopWaitsForIt)
{
    TQuancom_ReadAD ad;
    sim.Set("ad", 0, -1234);
    run.Start(ad);
    sim.Take();
    // Hold keeps the next QAPIExtReadAD open inside the simulator until Release, so the worker
    // stays busy while the test keeps stepping.
    sim.Hold("QAPIExtReadAD");
    ad.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    EXPECT_EQ(sim.Holding(), 1) << "the step returned while its read is held";
    // Holding stays at 1 after these fifty steps, so no further read was queued behind the held
    // one, and the pin keeps 0.
    for (int i = 0; i < 50; ++i)
        ad.MachEsJetzt();
    EXPECT_EQ(ad.GetInputValue(0), 0.0L);
    sim.Release();
    ASSERT_TRUE(QlibWorker().WaitIdle(kBoundMs));
    ad.MachEsJetzt();
    EXPECT_EQ(ad.GetInputValue(0), -1234.0L);
    ad.SimStop();
    // Overlaps counts library calls that ran at the same time. The held read and the stop must not
    // overlap.
    EXPECT_EQ(sim.Overlaps(), 0);

    TQuancom_USBREL8 q;
    run.Start(q);
    sim.Take();
    sim.Hold("QAPIExtWriteDO8");
    q.SetValue(1, 5);
    q.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    // StopWhileHeld runs the stop while the write is held and releases the write separately. It
    // passes only if the stop did not return before the release.
    EXPECT_TRUE(vk::test::StopWhileHeld(QlibWorker(), [&] { q.SimStop(); }, [&] { sim.Release(); }))
        << "the stop returned while the library still held its call";
    // The held write of relay 1 (mask 2) finishes first, then the stop's all-off write, then the
    // close.
    EXPECT_EQ(sim.Take(), "QAPIExtWriteDO8 5120 0 2 0\nQAPIExtWriteDO8 5120 0 0 0\nQAPIExtCloseCard 5120\n");
    EXPECT_EQ(sim.Overlaps(), 0);
}

TEST_F(Quancom, SpecialJobRunsOnAFallingClockWithLimitedParameters)
{
    TQuancom_SpecialFunc s;
    // The simulator answers 77 to a special call whose first parameter is 2147483647.
    sim.Set("special", 2147483647, 77);
    run.Start(s);
    sim.Take();
    // Out-of-range parameters are limited: 3e9 becomes 2147483647, -5 becomes 0 and 6.5 becomes 6.
    // Pin 3 acts as the clock.
    s.SetValue(0, 3e9);
    s.SetValue(1, -5);
    s.SetValue(2, 6.5);
    s.SetValue(3, 5);
    Step(s);
    EXPECT_EQ(s.GetInputValue(0), 0.0L) << "no result before the falling edge";
    // The falling clock queues the call in this step, and the result reaches the pin in the step
    // after.
    s.SetValue(3, 0);
    Step(s);
    Step(s);
    EXPECT_EQ(sim.Take(), "QAPIExtSpecial 4096 2147483647 0 6\n");
    EXPECT_EQ(s.GetInputValue(0), 77.0L);
    EXPECT_EQ(run.nestedSteps, 0);
    s.SimStop();

    // The page: the card and device only; the record keeps them.
    {
        TPage page(s);
        // The CardID combo lists all 256 ids with their names, and this component's page has no
        // Function combo.
        ASSERT_EQ(page.Combo("CardID")->count(), 256);
        EXPECT_EQ(page.Combo("CardID")->itemText(64).toStdString(), "64 = USBREL8");
        EXPECT_EQ(page.Combo("CardID")->itemText(200).toStdString(), "200 = RESERVED");
        EXPECT_EQ(page.Combo("Function"), nullptr);
        page.Combo("CardID")->setCurrentIndex(113);
        page.Combo("DevNo")->setCurrentIndex(15);
        page.Ok();
    }
    auto back = RoundTrip(s);
    EXPECT_EQ(back->CardTypeId, 113);
    EXPECT_EQ(back->DeviceNumber, 15);
}

TEST_F(Quancom, AMissingLibraryIsSaidAndTheRunGoesOn)
{
    // The unload and the empty program folder make the library unfindable for both components.
    QlibLibrary().Unload();
    TempDir dir;
    SetProgramFolder(dir.path());
    TQuancom_USBREL8 q;
    TQuancom_WriteDO d;
    run.Start(q);
    run.Start(d);
    q.SetValue(0, 5);
    q.MachEsJetzt();
    d.MachEsJetzt();
    q.SimStop();
    d.SimStop();
    // Each component reports once, the relay card's message first and QLIB's second, and no step
    // was nested inside a wait.
    ASSERT_EQ(env.messages.size(), 2u);
    EXPECT_EQ(env.messages[0].rfind("Quancom", 0), 0u);
    EXPECT_EQ(env.messages[1].rfind("QLIB", 0), 0u);
    EXPECT_EQ(run.nestedSteps, 0);
}

} // namespace
