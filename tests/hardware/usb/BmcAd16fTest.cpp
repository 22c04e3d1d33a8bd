// The BMC USB-AD16f on the LIBADX pool, against the simulated LIBADX
// library: the inputs' own choice of range, outputs sent only on change,
// one control for two interfaces with one device name, the 50 ms between
// exchanges, a control that raises errors and a device that holds a call
// while the steps go on.
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_LibadX.h"
#include "hardware/usb/IO_BMC_USB_AD16f.h"
#include "platform/Filer.h"
#include "platform/vendor/ControlSim.h"

#include "hardware/framework/CardSimSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace vk;

namespace {

// Each method looks up the library entry of that name through fn and calls it with the type of the
// matching Sim_ declaration.
struct TLibadxSim : cardtest::TSim {
    TLibadxSim() : TSim("LIBADX") {}
    void Switch(const char* s, bool on) const { fn<decltype(&Sim_SetSwitch)>("Sim_SetSwitch")(s, on); }
    void Set(const char* v, int slot, double x) const { fn<decltype(&Sim_SetValue)>("Sim_SetValue")(v, slot, x); }
    int Live() const { return fn<decltype(&Sim_LiveControls)>("Sim_LiveControls")(); }
    void Hold(const char* entry) const { fn<decltype(&Sim_Hold)>("Sim_Hold")(entry); }
    bool Held(int ms) const { return fn<decltype(&Sim_Held)>("Sim_Held")(ms) != 0; }
    int Holding() const { return fn<decltype(&Sim_Holding)>("Sim_Holding")(); }
    void Release() const { fn<decltype(&Sim_Release)>("Sim_Release")(); }
    int Overlaps() const { return fn<decltype(&Sim_Overlaps)>("Sim_Overlaps")(); }
};

// Generous: a bound, not a measure.
constexpr int kAd16fBoundMs = 10000;

// Builds one line of the simulated library's call log: BmcAd16fLine("LibadxAnalogIn 1", {"5",
// "0"}) gives "LibadxAnalogIn 1 5 0\n".
std::string BmcAd16fLine(const std::string& entry, std::initializer_list<std::string> args = {})
{
    std::string s = entry;
    for (const std::string& a : args)
        s += ' ' + a;
    return s + '\n';
}

class BmcAd16f : public ::testing::Test {
protected:
    cardtest::TRig rig;
    // Unloading before and after makes each test load the library anew; TearDown also resets the
    // program folder, since the last test points it at an empty directory.
    void SetUp() override { LibadxLibrary().Unload(); }
    void TearDown() override
    {
        LibadxLibrary().Unload();
        SetProgramFolder(cardtest::SimFolder());
    }
    // One exchange of the port: 60 ms on, the step that asks for it, the
    // worker's calls, the step that takes what they brought.
    void Exchange(TIOPort& port)
    {
        // 60 ms is past the 50 ms that must lie between two exchanges.
        rig.clock.AdvanceMs(60);
        port.MachEsJetzt();
        // The bound makes the test fail rather than hang if the worker never becomes idle.
        ASSERT_TRUE(LibadxWorker().WaitIdle(kAd16fBoundMs));
        port.MachEsJetzt();
    }
};

TEST_F(BmcAd16f, AnInputStepsItsRangeDownBeforeTheReadAndUpAfterIt)
{
    TLibadxSim sim;
    ASSERT_NE(sim.h, nullptr) << dlerror();
    TAD16f itf;
    EXPECT_EQ(itf.OutputPinCount, 6);
    EXPECT_EQ(itf.BiboName(), "BMC\rUSB-AD16f");
    itf.DeviceName = "usbbase";
    TAinPort& in = itf.Inputs();
    in.Pins[0]->Used = true;
    in.Pins[4]->Used = true;
    in.Pins[0]->SetValue(0.5);
    // Channel 4 starts on range 0, where its 3 V reading will need stepping up.
    in.Range[4] = 0;
    // Slot 5 of ain is what pin 4 reads; the call log names that channel with the same 5.
    sim.Set("ain", 5, 3.0);
    rig.Start(itf);
    sim.Clear();
    // Channel 0 was last 0.5 V on range 3: all three steps down come before the read.
    Exchange(in);
    EXPECT_EQ(sim.Take(), BmcAd16fLine("LibadxAnalogIn 1", {"1", "0"}));
    EXPECT_EQ(in.Range[0], 0);
    // Channels 1..3 are wired to nothing; channel 4 on range 0 reads 3 V: twice more, ending on range 2.
    Exchange(in);
    EXPECT_EQ(sim.Take(), BmcAd16fLine("LibadxAnalogIn 1", {"5", "0"}) + BmcAd16fLine("LibadxAnalogIn 1", {"5", "1"}) +
                              BmcAd16fLine("LibadxAnalogIn 1", {"5", "2"}));
    EXPECT_EQ(in.Range[4], 2);
    EXPECT_NEAR(double(in.Pins[4]->GetValue()), 3.0, 1e-6);
    // No more than one exchange in 50 ms; the cursor waits on its channel.
    rig.clock.AdvanceMs(10);
    // Only 10 ms after the last exchange, so this step asks for nothing.
    in.MachEsJetzt();
    EXPECT_EQ(sim.Take(), "");
    Exchange(in);
    // After channel 4, the next exchange reads channel 0 again, on the range 0 it was left at.
    EXPECT_EQ(sim.Take(), BmcAd16fLine("LibadxAnalogIn 1", {"1", "0"}));
    itf.SimStop();
}

TEST_F(BmcAd16f, OutputsGoOnlyWhenTheyChangeAndTwoInterfacesShareTheirDevice)
{
    TLibadxSim sim;
    TAD16f a, b;
    a.DeviceName = b.DeviceName = "usbbase";
    a.Ports[3]->Pins[2]->SetValue(5);
    sim.Set("dinline", 100 + 1, 1);
    rig.Start(a);
    rig.Start(b);
    // With the same device name, both interfaces hold one control, counted once for each.
    EXPECT_EQ(a.Control, b.Control);
    EXPECT_EQ(TLibadxManager::Instance().RefCount("usbbase"), 2);
    sim.Clear();
    Exchange(*a.Ports[1]);
    EXPECT_EQ(sim.Take(), "") << "0.0 equals the value last sent";
    a.Ports[1]->Pins[1]->SetValue(-2.5);
    Exchange(*a.Ports[1]);
    EXPECT_EQ(sim.Take(), BmcAd16fLine("LibadxAnalogOut 1", {"2", "0", "-2.5"}));
    Exchange(*a.Ports[1]);
    EXPECT_EQ(sim.Take(), "");
    Exchange(*a.Ports[3]);
    EXPECT_EQ(sim.Take(), BmcAd16fLine("LibadxDigitalOutLine 1", {"2", "2", "-1"}));
    Exchange(*a.Ports[2]);
    EXPECT_TRUE(a.Ports[2]->Pins[1]->IsHigh());
    EXPECT_FALSE(a.Ports[2]->Pins[0]->IsHigh());
    sim.Clear();
    a.SimStop();
    // Closing a leaves the control open.
    EXPECT_EQ(sim.Take(), "") << "the other interface still holds the control";
    b.SimStop();
    // Closing b, the last holder, closes the control and frees it.
    EXPECT_EQ(sim.Take(), BmcAd16fLine("LibadxClose 1") + BmcAd16fLine("LibadxFree 1"));
    EXPECT_EQ(sim.Live(), 0);
    EXPECT_TRUE(rig.env.messages.empty());
}

TEST_F(BmcAd16f, AControlErrorIsSaidOnceAndTheRunGoesOn)
{
    TLibadxSim sim;
    TAD16f itf;
    itf.DeviceName = "usbbase";
    itf.Inputs().Pins[0]->Used = true;
    itf.Inputs().Pins[0]->SetValue(7);
    rig.Start(itf);
    // From here on, every call of the control fails.
    sim.Switch("fail", true);
    for (int i = 0; i < 5; ++i) {
        rig.clock.AdvanceMs(60);
        itf.MachEsJetzt();
        ASSERT_TRUE(LibadxWorker().WaitIdle(kAd16fBoundMs));
    }
    // A last step takes what the five requested exchanges brought.
    itf.MachEsJetzt();
    EXPECT_TRUE(itf.Running);
    EXPECT_EQ(itf.Inputs().Pins[0]->GetValue(), 7.0L) << "a failed read sets nothing";
    itf.SimStop();
    ASSERT_EQ(rig.env.messages.size(), 1u);
    // Five failing exchanges give one message, prefixed with the card's name.
    EXPECT_EQ(rig.env.messages[0].rfind("USB-AD16f: ", 0), 0u) << rig.env.messages[0];
}

TEST_F(BmcAd16f, AReadTheDeviceHoldsLeavesTheStepsFreeAndItsValueReachesThePinInALaterStep)
{
    TLibadxSim sim;
    TAD16f itf;
    itf.DeviceName = "usbbase";
    TAinPort& in = itf.Inputs();
    in.Pins[0]->Used = true;
    in.Pins[0]->SetValue(7);
    sim.Set("ain", 1, 6.5);
    rig.Start(itf);
    // The next LibadxAnalogIn call blocks inside the library until Release.
    sim.Hold("LibadxAnalogIn");
    rig.clock.AdvanceMs(60);
    itf.MachEsJetzt();
    ASSERT_TRUE(sim.Held(kAd16fBoundMs));
    for (int i = 0; i < 3; ++i) {
        rig.clock.AdvanceMs(60);
        // These steps return while the read is held; nestedSteps stays 0 below.
        itf.MachEsJetzt();
    }
    EXPECT_EQ(sim.Holding(), 1) << "the steps went on while the device held the read";
    EXPECT_EQ(in.Pins[0]->GetValue(), 7.0L);
    EXPECT_EQ(rig.nestedSteps, 0);
    sim.Release();
    ASSERT_TRUE(LibadxWorker().WaitIdle(kAd16fBoundMs));
    // The step after the worker goes idle takes the released value.
    itf.MachEsJetzt();
    EXPECT_NEAR(double(in.Pins[0]->GetValue()), 6.5, 1e-6);
    EXPECT_EQ(in.Range[0], 3);
    EXPECT_EQ(sim.Overlaps(), 0) << "one call at a time in the library";
    itf.SimStop();
    EXPECT_TRUE(rig.env.messages.empty());
}

TEST_F(BmcAd16f, TheDeviceNameTravelsInTheStreamAndAMissingLibraryKeepsThePageClosed)
{
    TAD16f itf;
    itf.DeviceName = "usb:2";
    TStream s;
    TWriter w(s);
    itf.writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TAD16f back;
    back.readFromStream(s, r);
    // The reader took the whole record and no more.
    EXPECT_EQ(s.remaining(), 0u);
    EXPECT_EQ(back.DeviceName, "usb:2");

    test::TempDir empty;
    // An empty program folder holds no library, so the dialog returns 2 and the run does not
    // start.
    SetProgramFolder(empty.path());
    EXPECT_EQ(itf.RunConfigDialog(), 2);
    rig.Start(itf);
    EXPECT_FALSE(itf.Running);
    itf.SimStop();
    // Two messages come out, and the second is prefixed with the card's name.
    ASSERT_EQ(rig.env.messages.size(), 2u);
    EXPECT_EQ(rig.env.messages[1].rfind("USB-AD16f: ", 0), 0u) << rig.env.messages[1];
}

} // namespace
