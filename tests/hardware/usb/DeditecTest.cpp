// The DEDITEC components against the simulated module library: the rotation
// that serves one component per step call, the worker that makes the calls
// (a step never waits for one), the calls of each function, the time-out
// repeats, the pages and records, a missing library.
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_DEDITEC_DELIB.h"
#include "hardware/usb/io_Deditec.h"
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include "UsbSimSupport.h"
#include "hardware/framework/InterfaceRecord.h"

using namespace vk;
using namespace vk::test;
using namespace usbsim;

namespace {

class Deditec : public ::testing::Test {
protected:
    Deditec() : sim("delib.so")
    {
        DelibLibrary().Unload();
        SetProgramFolder(SimFolder());
        env.CollectMessages();
        SetEventPump([] {});
        Program().FastMode = true;
    }
    ~Deditec() override { DelibLibrary().Unload(); }
    // Module type 1, number 0: handle 4352.
    template <class C> void Module(C& c, int type = 1, int number = 0)
    {
        c.ModuleType = type;
        c.ModuleNumber = number;
    }
    void Start(TDEDITECInterface& c) { run.Start(c); }
    // Steps c and lets the worker make what it was asked for.
    static void Step(TDEDITECInterface& c)
    {
        c.MachEsJetzt();
        ASSERT_TRUE(DelibWorker().WaitIdle(kBoundMs));
    }
    HwTestEnv env;
    TSimLib sim;
    TClockRun run;
};

TEST_F(Deditec, EachStepCallServesTheNextComponentInAFixedRotation)
{
    TDEDITEC_ReadDI a, b, c;
    int ch = 1;
    for (TDEDITEC_ReadDI* d : {&a, &b, &c}) {
        Module(*d);
        d->Port().Channel = ch++;
        d->Port().SetRequestDelay(0);
        Start(*d);
    }
    sim.Take();
    // Whichever component's step is called, the next in turn is served.
    for (TDEDITECInterface* caller : {static_cast<TDEDITECInterface*>(&c), static_cast<TDEDITECInterface*>(&c),
                                      static_cast<TDEDITECInterface*>(&a), static_cast<TDEDITECInterface*>(&b),
                                      static_cast<TDEDITECInterface*>(&b), static_cast<TDEDITECInterface*>(&b)})
        Step(*caller);
    EXPECT_EQ(sim.Take(), "DapiDIGet8 4352 1\nDapiDIGet8 4352 2\nDapiDIGet8 4352 3\n"
                          "DapiDIGet8 4352 1\nDapiDIGet8 4352 2\nDapiDIGet8 4352 3\n");
    for (TDEDITEC_ReadDI* d : {&a, &b, &c})
        d->SimStop();
    EXPECT_EQ(sim.Take(), "DapiCloseModule 4352\n") << "a shared module is closed once";
    EXPECT_TRUE(TDEDITECInterface::Rotation().empty());
}

// A module that takes its time holds the worker, never the step: while the
// library holds one component's read, steps go on, the next component's
// call waits its turn (no two calls at once), and the values reach the pins
// in steps after the calls came back.
TEST_F(Deditec, StepsGoOnWhileTheLibraryHoldsACallAndTheCallsKeepTheirTurn)
{
    TDEDITEC_ReadDI a, b;
    Module(a);
    Module(b);
    b.Port().Channel = 2;
    sim.Set("di", 0, 0x81);
    sim.Set("di", 2, 0x02);
    Start(a);
    Start(b);
    sim.Take();
    sim.Hold("DapiDIGet8");
    a.MachEsJetzt(); // serves a
    ASSERT_TRUE(sim.Held());
    EXPECT_EQ(sim.Holding(), 1) << "the step returned while its call is held";
    for (int i = 0; i < 20; ++i) {
        b.MachEsJetzt();
        a.MachEsJetzt();
    }
    EXPECT_EQ(sim.Holding(), 1);
    EXPECT_EQ(a.GetInputValue(0), 0.0L);
    sim.Release();
    ASSERT_TRUE(DelibWorker().WaitIdle(kBoundMs));
    a.MachEsJetzt();
    b.MachEsJetzt();
    EXPECT_EQ(a.GetInputValue(0), 5.0L);
    EXPECT_EQ(a.GetInputValue(7), 5.0L);
    EXPECT_EQ(b.GetInputValue(1), 5.0L);
    EXPECT_EQ(sim.Overlaps(), 0);
    const std::string log = sim.Take();
    EXPECT_EQ(log.rfind("DapiDIGet8 4352 0\nDapiDIGet8 4352 2\n", 0), 0u) << log;
    a.SimStop();
    b.SimStop();
}

TEST_F(Deditec, DigitalOutIsWrittenOnChange)
{
    TDEDITEC_WriteDO d;
    Module(d);
    d.Port().Channel = 8;
    Start(d);
    EXPECT_EQ(sim.Take(), "DapiOpenModule 1 0\n");
    d.SetValue(0, 5);
    d.SetValue(2, 5);
    for (int i = 0; i < 3; ++i)
        Step(d);
    EXPECT_EQ(sim.Take(), "DapiDOSet8 4352 8 5\n");
    EXPECT_EQ(run.nestedSteps, 0) << "the request delay is the worker's rest, not a wait of the step";
    d.SetValue(2, 0);
    Step(d);
    EXPECT_EQ(sim.Take(), "DapiDOSet8 4352 8 1\n");
    d.SimStop();
    // A new run writes at its first step, though the pins did not change.
    Start(d);
    sim.Take();
    Step(d);
    EXPECT_EQ(sim.Take(), "DapiDOSet8 4352 8 1\n");
    d.SimStop();
}

TEST_F(Deditec, AFunctionChangeRebuildsThePinsAndKeepsTheDelay)
{
    TDEDITEC_ReadDI d;
    EXPECT_EQ(d.PinCount(), 8);
    EXPECT_EQ(d.Port().RequestDelay(), kDelibDefaultDelay);
    {
        TPage page(d);
        ASSERT_NE(page.Combo("Function"), nullptr);
        ASSERT_EQ(page.Combo("Interface")->count(), 33);
        EXPECT_EQ(page.Combo("Interface")->itemText(17).toStdString(), "17 = USB-OPTOIN-32/64-RELAIS-32/64/BS-USB-8");
        EXPECT_EQ(page.Combo("Interface")->itemText(32).toStdString(), "32 = Reserved");
        page.Spin("Request Delay [ms]")->setValue(17);
        page.Ok();
    }
    EXPECT_EQ(d.Port().RequestDelay(), 17);
    {
        TPage page(d);
        page.Combo("Function")->setCurrentIndex(3);
        page.Ok();
    }
    EXPECT_EQ(d.PinCount(), 32);
    EXPECT_EQ(d.Pins[31]->ShortName, "IN32");
    EXPECT_EQ(d.Port().RequestDelay(), 17);

    // The record keeps module, function, channel and (in the pins) the delay.
    d.ModuleType = 14;
    d.ModuleNumber = 10;
    d.Port().Channel = 3;
    auto back = RoundTrip(d);
    EXPECT_EQ(back->ModuleType, 14);
    EXPECT_EQ(back->ModuleNumber, 10);
    EXPECT_EQ(back->Port().Function, 3);
    EXPECT_EQ(back->Port().Channel, 3);
    EXPECT_EQ(back->PinCount(), 32);
    EXPECT_EQ(back->Port().RequestDelay(), 17);

    TempDir dir;
    TIniFile ini(dir.path() + "/hw.ini");
    d.SaveSettings(ini, "D");
    EXPECT_EQ(ini.ReadString("D", "Device", ""), "000A");
}

TEST_F(Deditec, AnalogOutClampsToItsRangeAndRoundsHalvesToEven)
{
    struct Case {
        int function, range;
        std::vector<double> values;
        std::string calls;
    } const cases[] = {
        {1, 1, {7.3, 7.3, 9}, "DapiDASetVolt 4352 0 5\n"},
        {2, 7, {2, 12.3, 12.3}, "DapiDASetmA 4352 0 4\nDapiDASetmA 4352 0 12.3\n"},
        {0, 0, {2.5, 3.5, 3.5}, "DapiDASet 4352 0 2\nDapiDASet 4352 0 4\n"},
        // The first step writes even a value equal to the one prepared at the start.
        {1, 0, {-1}, "DapiDASetVolt 4352 0 0\n"},
    };
    for (const Case& c : cases) {
        TDEDITEC_WriteDA d;
        Module(d);
        d.SetFunction(c.function);
        d.Port().Range = c.range;
        d.SetValue(0, Extended(c.values[0]));
        Start(d);
        EXPECT_EQ(sim.Take(), "DapiOpenModule 1 0\nDapiDASetMode 4352 0 " + std::to_string(DelibModeCode(c.range)) + "\n");
        for (double v : c.values) {
            d.SetValue(0, Extended(v));
            Step(d);
        }
        EXPECT_EQ(sim.Take(), c.calls) << c.function << " " << c.range;
        d.SimStop();
        sim.Take();
    }
}

TEST_F(Deditec, AnalogInReadsByFunction)
{
    TDEDITEC_ReadAD d;
    Module(d);
    d.SetFunction(1);
    d.Port().Range = 4;
    sim.Set("advolt", 0, -2.5);
    Start(d);
    EXPECT_EQ(sim.Take(), "DapiOpenModule 1 0\nDapiADSetMode 4352 0 65\n");
    Step(d);
    d.MachEsJetzt(); // takes the value read
    EXPECT_EQ(d.GetInputValue(0), -2.5L);
    d.SetFunction(0);
    sim.Set("ad", 0, -7);
    Step(d);
    Step(d);
    EXPECT_EQ(d.GetInputValue(0), -7.0L);
    d.SimStop();
}

TEST_F(Deditec, TimeOutIsRepeatedEveryHalfAndANewComponentHoldsAValidTime)
{
    TDEDITEC_Timeout t;
    EXPECT_EQ(t.TimeoutPort().Seconds, kDelibDefaultTimeout);
    Module(t);
    Start(t);
    EXPECT_EQ(sim.Take(), "DapiOpenModule 1 0\nDapiSpecialCommand 4352 2 1 10 0\nDapiSpecialCommand 4352 2 3 0 0\n");
    t.SetValue(0, 5);
    Step(t);
    EXPECT_EQ(sim.Take(), "DapiSpecialCommand 4352 2 2 0 0\n") << "activated at once";
    for (int i = 0; i < 49; ++i) {
        run.clock.AdvanceMs(95);
        Step(t);
    }
    EXPECT_EQ(sim.Take(), "") << "not within half the time-out";
    run.clock.AdvanceMs(400);
    Step(t);
    EXPECT_EQ(sim.Take(), "DapiSpecialCommand 4352 2 2 0 0\n") << "again after 5 s";
    t.SetValue(0, 0);
    Step(t);
    EXPECT_EQ(sim.Take(), "DapiSpecialCommand 4352 2 3 0 0\n") << "deactivated at once";
    t.SimStop();

    // A project that held 0 s gets the default, not a time-out of nothing.
    t.TimeoutPort().Seconds = 0;
    auto back = RoundTrip(t);
    EXPECT_EQ(back->TimeoutPort().Seconds, kDelibDefaultTimeout);
}

// The start deactivates the time-out; a circuit that holds EN high through a
// quick stop and start gets it activated in the first step again, not only
// after half the time-out.
TEST_F(Deditec, TimeOutHeldOnThroughAQuickRestartIsActivatedAtOnce)
{
    TDEDITEC_Timeout t;
    Module(t);
    Start(t);
    t.SetValue(0, 5);
    Step(t);
    t.SimStop();
    sim.Take();
    run.clock.AdvanceMs(50);
    Start(t);
    EXPECT_EQ(sim.Take(), "DapiOpenModule 1 0\nDapiSpecialCommand 4352 2 1 10 0\nDapiSpecialCommand 4352 2 3 0 0\n");
    t.SetValue(0, 5);
    Step(t);
    EXPECT_EQ(sim.Take(), "DapiSpecialCommand 4352 2 2 0 0\n");
    t.SimStop();
}

TEST_F(Deditec, SpecialCommandAndCounterRunOnceOnAFallingClock)
{
    TDEDITEC_SpecialCmd s;
    Module(s);
    sim.Set("special", 7, -3);
    Start(s);
    sim.Take();
    s.SetValue(0, 7);
    s.SetValue(1, -5);
    s.SetValue(2, 2.5);
    s.SetValue(3, 3.5);
    s.SetValue(4, 5);
    Step(s); // clock high
    s.SetValue(4, 0);
    Step(s);
    Step(s); // held low
    EXPECT_EQ(sim.Take(), "DapiSpecialCommand 4352 7 0 2 4\n");
    EXPECT_EQ(s.GetInputValue(0), -3.0L);
    EXPECT_EQ(run.nestedSteps, 0) << "no wait";
    s.SimStop();

    TDEDITEC_GetCounter c;
    Module(c);
    c.Port().Channel = 2;
    static_cast<TDEDITEC_GetCounterPort&>(c.Port()).Mode = 1;
    sim.Set("counter", 2, 41);
    Start(c);
    sim.Take();
    for (int edge = 0; edge < 2; ++edge) {
        c.SetValue(0, 5);
        Step(c);
        c.SetValue(0, 0);
        Step(c);
    }
    EXPECT_EQ(sim.Take(), "DapiDIGetCounter 4352 2 1\nDapiDIGetCounter 4352 2 1\n");
    c.MachEsJetzt();
    EXPECT_EQ(c.GetInputValue(0), 41.0L);

    // An edge while the last read is still to be made waits for it instead
    // of replacing it. A digital input's call, held, keeps the worker busy;
    // two step calls serve each of the two components once.
    TDEDITEC_ReadDI r;
    Module(r);
    Start(r);
    auto serveBoth = [&] {
        c.MachEsJetzt();
        c.MachEsJetzt();
    };
    sim.Take();
    sim.Hold("DapiDIGet8");
    serveBoth();
    ASSERT_TRUE(sim.Held());
    for (int edge = 0; edge < 2; ++edge) {
        c.SetValue(0, 5);
        serveBoth();
        c.SetValue(0, 0);
        serveBoth();
    }
    sim.Release();
    ASSERT_TRUE(DelibWorker().WaitIdle(kBoundMs));
    serveBoth();
    ASSERT_TRUE(DelibWorker().WaitIdle(kBoundMs));
    const std::string log = sim.Take();
    size_t reads = 0;
    for (size_t at = log.find("DapiDIGetCounter"); at != std::string::npos; at = log.find("DapiDIGetCounter", at + 1))
        ++reads;
    EXPECT_EQ(reads, 2u) << log;
    r.SimStop();
    c.SimStop();
}

TEST_F(Deditec, WithoutLibraryOrModuleNothingIsCalledAndNothingWaits)
{
    TDEDITEC_WriteDO none;
    Start(none);
    none.SetValue(0, 5);
    none.MachEsJetzt();
    EXPECT_EQ(run.nestedSteps, 0);
    none.SimStop();
    EXPECT_EQ(sim.Take(), "");
    EXPECT_TRUE(env.messages.empty());

    DelibLibrary().Unload();
    TempDir dir;
    SetProgramFolder(dir.path());
    TDEDITEC_ReadDI lost;
    Module(lost);
    Start(lost);
    lost.MachEsJetzt();
    lost.SimStop();
    ASSERT_EQ(env.messages.size(), 1u);
    EXPECT_EQ(env.messages[0].rfind("DELIB", 0), 0u) << env.messages[0];
    EXPECT_EQ(run.nestedSteps, 0);
}

} // namespace
