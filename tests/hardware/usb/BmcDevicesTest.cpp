// The BMC drivers against their simulated control libraries: the LIBADX
// pool and its two devices, the meM-PIO/USB-PIO modules, the meM-ADfo,
// meM-ADDA and USB-AD12 modules and the PC16/PC20 card; the calls each step
// makes (as the simulations journal them), the pages, the stored records, a
// missing library and the failures a start says once.
#include "hardware/framework/DriverSettings.h"
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/BmcControls.h"
#include "hardware/usb/DLL_LibadX.h"
#include "hardware/usb/IO_BMC_LIBADX.h"
#include "hardware/usb/IO_BMC_PC20.h"
#include "hardware/usb/IO_MEMPIO.h"
#include "hardware/usb/io_BMC_memADDA.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/vendor/ControlSim.h"

#include "hardware/framework/CardSimSupport.h"
#include "support/HeldCall.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace vk;

namespace {

// Unloads each of the five vendor libraries the BMC drivers use, so that every test begins and
// ends with none of them loaded; SetUp and TearDown both call it.
void BmcDevicesUnloadAll()
{
    for (TVendorLibrary* l : {&LibadxLibrary(), &MemPioLibrary(), &MemAdfoLibrary(), &MemAddaLibrary(), &Pc20Library()})
        l->Unload();
}

// A simulated control library with the switches and values of ControlSim.h.
struct TControlLib : cardtest::TSim {
    // The name picks which simulated control library cardtest::TSim stands for. Each helper below
    // looks up an exported entry of that library by its name, with the type from its ControlSim.h
    // declaration, and calls it.
    explicit TControlLib(const char* name) : TSim(name) {}
    void Switch(const char* s, bool on) const { fn<decltype(&Sim_SetSwitch)>("Sim_SetSwitch")(s, on); }
    void Set(const char* v, int slot, double x) const { fn<decltype(&Sim_SetValue)>("Sim_SetValue")(v, slot, x); }
    double Get(const char* v, int slot) const { return fn<decltype(&Sim_GetValue)>("Sim_GetValue")(v, slot); }
    int Live() const { return fn<decltype(&Sim_LiveControls)>("Sim_LiveControls")(); }
    void Hold(const char* entry) const { fn<decltype(&Sim_Hold)>("Sim_Hold")(entry); }
    // Any nonzero result of the simulation's wait counts as held; ms bounds how long that wait may
    // take.
    bool Held(int ms) const { return fn<decltype(&Sim_Held)>("Sim_Held")(ms) != 0; }
    int Holding() const { return fn<decltype(&Sim_Holding)>("Sim_Holding")(); }
    void Release() const { fn<decltype(&Sim_Release)>("Sim_Release")(); }
};

// Generous: a bound, not a measure.
constexpr int kBmcBoundMs = 10000;

// The LIBADX calls a step asked for have been made.
void LibadxSettled() { ASSERT_TRUE(LibadxWorker().WaitIdle(kBmcBoundMs)); }

// A step of a meM-PIO or meM-AD module and the calls it asked for made.
void BmcSettledStep(TIOInterface& itf)
{
    // One step, then a wait until every library worker, not only this module's, has made the calls
    // the step queued. The journal is complete only after that wait.
    itf.MachEsJetzt();
    ASSERT_TRUE(TLibraryWorker::WaitAllIdle(kBmcBoundMs));
}

// One journal line: the entry, the control's number, the arguments.
std::string BmcDevicesLine(const std::string& entry, std::initializer_list<std::string> args = {})
{
    // The entry and each argument are joined by single spaces, and a newline ends the line. For
    // example, ("MemPioPortRead", {"1", "2"}) gives "MemPioPortRead 1 2\n". In this file the whole
    // line is passed as the entry, so the result is that text plus '\n'.
    std::string s = entry;
    for (const std::string& a : args)
        s += ' ' + a;
    return s + '\n';
}

// An interface's settings page while it is open.
struct TBmcDevicesPage {
    // ConfigDialog is set before getKonfigData so the settings load into the dialog just made; the
    // initialiser order follows the member order itf, dlg.
    explicit TBmcDevicesPage(TIOInterface& i) : itf(i), dlg(i.CreateConfigDialog())
    {
        itf.ConfigDialog = dlg.get();
        itf.getKonfigData();
    }
    ~TBmcDevicesPage()
    {
        // A page left without Ok or Cancel takes back whatever its editors changed, so a failed
        // assertion inside the scope cannot leak edits into the next check.
        if (!done)
            itf.RestoreConfig();
        // Cleared here, before dlg is destroyed with the other members, so the interface never
        // points at a dialog that is gone.
        itf.ConfigDialog = nullptr;
    }
    // qobject_cast yields nullptr when the editor is missing or of another widget type; the tests
    // assert on that before using it.
    QComboBox* Combo(const char* id) const { return qobject_cast<QComboBox*>(itf.SettingsEditor(id)); }
    QLineEdit* Edit(const char* id) const { return qobject_cast<QLineEdit*>(itf.SettingsEditor(id)); }
    void Ok()
    {
        // The dialog is taken to be a THwPropDialog. OkClick runs first, then ApplyConfig takes
        // over what it accepted.
        static_cast<THwPropDialog*>(dlg.get())->OkClick();
        itf.ApplyConfig();
        done = true;
    }
    void Cancel()
    {
        itf.RestoreConfig();
        done = true;
    }
    TIOInterface& itf;
    std::unique_ptr<QDialog> dlg;
    bool done = false;
};

template <class I> std::unique_ptr<I> BmcRoundTrip(I& itf, std::vector<uint8_t>* bytes = nullptr)
{
    TStream s;
    TWriter w(s);
    itf.writeToStream(s, w);
    if (bytes)
        *bytes = s.bytes();
    auto back = std::make_unique<I>();
    s.seek(0);
    TReader r(s);
    back->readFromStream(s, r);
    EXPECT_EQ(s.remaining(), 0u);
    return back;
}

// port indexes Ports and pin indexes that port's Pins, without a range check; the pin is returned
// by reference, so SetValue and GetValue act on the interface's own pin.
TPin& BmcDevicesPortPin(TIOInterface& itf, int port, int pin) { return *itf.Ports[size_t(port)]->Pins[size_t(pin)]; }

// Counts the pins with IsOutput set across all ports; the MemPio tests read this count to see
// direction changes.
int OutputPins(TIOInterface& itf)
{
    int n = 0;
    for (auto& p : itf.Ports)
        for (auto& pin : p->Pins)
            n += pin->IsOutput ? 1 : 0;
    return n;
}

class BmcDevices : public ::testing::Test {
protected:
    // The rig starts the interfaces and holds the messages the tests count, the tick clock they
    // set and advance, and the count of nested steps.
    cardtest::TRig rig;
    void SetUp() override { BmcDevicesUnloadAll(); }
    void TearDown() override
    {
        BmcDevicesUnloadAll();
        // Some tests point the program folder at an empty directory so the libraries cannot be
        // found; this puts back the folder of the simulations.
        SetProgramFolder(cardtest::SimFolder());
    }
    // Steps the interface n times.
    static void Steps(TIOInterface& itf, int n)
    {
        // Plain steps, with no wait for the library workers, unlike BmcSettledStep.
        for (int i = 0; i < n; ++i)
            itf.MachEsJetzt();
    }
};

// ---- LIBADX pool and devices --------------------------------------------------------------

TEST_F(BmcDevices, TwoLibadxInterfacesWithOneDeviceNameShareOneControlFreedOnceAfterBothStop)
{
    TControlLib sim("LIBADX");
    // A null handle means the simulation did not load; dlerror gives the loader's reason.
    ASSERT_NE(sim.h, nullptr) << dlerror();
    TBMC_LIBADX a, b;
    a.DeviceName = b.DeviceName = "usb:ad16f:1";
    rig.Start(a);
    rig.Start(b);
    TLibadxManager& pool = TLibadxManager::Instance();
    // Equal device names share one pool entry: its count is 2 and both interfaces hold the same
    // control, which was created and opened once.
    EXPECT_EQ(pool.RefCount("usb:ad16f:1"), 2);
    EXPECT_EQ(a.Control, b.Control);
    EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxCreate 1") + BmcDevicesLine("LibadxOpen 1 usb:ad16f:1"));
    // The first stop only lowers the count; nothing reaches the library.
    a.SimStop();
    EXPECT_EQ(pool.RefCount("usb:ad16f:1"), 1);
    EXPECT_EQ(sim.Take(), "") << "the other interface still holds the control";
    b.SimStop();
    // The last holder's stop closes and frees the control, the entry leaves the pool and the
    // simulation has no live control left.
    EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxClose 1") + BmcDevicesLine("LibadxFree 1"));
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_EQ(sim.Live(), 0);
    EXPECT_TRUE(rig.env.messages.empty());
}

TEST_F(BmcDevices, ThePoolFreesTheControlsStillHeldWhenItsLibraryGoes)
{
    TControlLib sim("LIBADX");
    TLibadxManager& pool = TLibadxManager::Instance();
    // Two acquires of "dev-a" and one of "dev-b" make two controls, one per name; the count of
    // "dev-a" becomes 2.
    ASSERT_NE(pool.Acquire("dev-a"), nullptr);
    ASSERT_NE(pool.Acquire("dev-b"), nullptr);
    ASSERT_NE(pool.Acquire("dev-a"), nullptr);
    // Releasing a name the pool does not hold changes no count.
    pool.Release("unknown");
    EXPECT_EQ(pool.RefCount("dev-a"), 2);
    EXPECT_EQ(sim.Live(), 2);
    // What the program does at its end.
    UnloadVendorLibraries();
    EXPECT_EQ(pool.Count(), 0u);
    EXPECT_EQ(sim.Live(), 0);
}

TEST_F(BmcDevices, AFailedCreationOrOpenIsSaidOnceLeavesNoPoolEntryAndTheNextStartTriesAgain)
{
    TControlLib sim("LIBADX");
    SetUiLanguage(1);
    TBMC_LIBADX itf;
    itf.DeviceName = "dev";
    struct {
        const char* sw;
        const char* said;
    } cases[] = {{"create", "cannot be created"}, {"open", "\"dev\" cannot be opened"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        // The messages are cleared per case, so the count of 1 at the end of a case covers both of
        // its starts.
        rig.env.messages.clear();
        sim.Switch(c.sw, false);
        rig.Start(itf);
        EXPECT_FALSE(itf.Running) << "the interface stays idle";
        EXPECT_EQ(itf.Control, nullptr);
        // Steps and the stop of an interface whose start failed add no message.
        Steps(itf, 3);
        itf.SimStop();
        ASSERT_EQ(rig.env.messages.size(), 1u);
        EXPECT_NE(rig.env.messages[0].find(c.said), std::string::npos) << rig.env.messages[0];
        EXPECT_EQ(TLibadxManager::Instance().Count(), 0u) << "nothing of the name stays in the pool";
        EXPECT_EQ(sim.Live(), 0);
        // Once the device is there, the next start gets it.
        sim.Switch(c.sw, true);
        rig.Start(itf);
        EXPECT_TRUE(itf.Running);
        EXPECT_NE(itf.Control, nullptr);
        itf.SimStop();
        EXPECT_EQ(rig.env.messages.size(), 1u);
    }
}

TEST_F(BmcDevices, AMissingLibadxLibraryShowsTheDriverBoxOnceAStartAndTheRunGoesOn)
{
    test::TempDir empty;
    // An empty program folder leaves the LIBADX library unfound for both interface types.
    SetProgramFolder(empty.path());
    TBMC_LIBADX libadx;
    TBMC_AD25A ad25a;
    for (int run = 0; run < 2; ++run) {
        rig.Start(libadx);
        rig.Start(ad25a);
        Steps(libadx, 3);
        Steps(ad25a, 3);
        EXPECT_FALSE(libadx.Running);
        EXPECT_FALSE(ad25a.Running);
        libadx.SimStop();
        ad25a.SimStop();
    }
    // Two runs of two interfaces give 4 messages: one per interface per start, with steps and
    // stops adding none. The first two carry each interface's name as a prefix.
    ASSERT_EQ(rig.env.messages.size(), 4u);
    EXPECT_EQ(rig.env.messages[0].rfind("BMC-LIBADX V4: ", 0), 0u) << rig.env.messages[0];
    EXPECT_EQ(rig.env.messages[1].rfind("BMC iM-AD25a: ", 0), 0u) << rig.env.messages[1];
}

TEST_F(BmcDevices, AnAnalogOutputIsWrittenInTheFirstStepOfEachRunThenOnlyOnChangeOnceIn101Steps)
{
    TControlLib sim("LIBADX");
    TBMC_LIBADX itf;
    itf.DeviceName = "dev";
    itf.Port().SetFunction(libadxfn::AnalogOut);
    itf.Port().Index = 7;
    itf.Port().RangeOrLine = 3;
    BmcDevicesPortPin(itf, 0, 0).SetValue(2);
    // Two runs, so the check covers the first step of a run that follows an earlier one.
    for (int run = 0; run < 2; ++run) {
        rig.Start(itf);
        sim.Clear();
        // The step must not raise the rig's nested count: the device call runs on the worker.
        const int nested = rig.nestedSteps;
        itf.MachEsJetzt();
        LibadxSettled();
        // Each run acquires a control of its own (the last stop freed the one before).
        const std::string control = std::to_string(run + 1);
        EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxAnalogOut " + control + " 7 3 2")) << "run " << run;
        EXPECT_EQ(rig.nestedSteps, nested) << "the device's breath is the worker's, not the step's";
        // Steps 2..151 include the look at step 102, which finds the value still 2 and writes
        // nothing.
        Steps(itf, 150);
        LibadxSettled();
        EXPECT_EQ(sim.Take(), "") << "an unchanged value is not written again";
        BmcDevicesPortPin(itf, 0, 0).SetValue(3);
        Steps(itf, 51); // steps 152..202: the next look is step 203
        LibadxSettled();
        EXPECT_EQ(sim.Take(), "");
        // Step 203: the look finds 3 and writes it.
        itf.MachEsJetzt();
        LibadxSettled();
        EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxAnalogOut " + control + " 7 3 3"));
        itf.SimStop();
        // Puts the value back to 2 so the second run's first write matches the first run's.
        BmcDevicesPortPin(itf, 0, 0).SetValue(2);
    }
}

TEST_F(BmcDevices, EachLibadxFunctionGivesItsPinAndMakesItsCall)
{
    TControlLib sim("LIBADX");
    sim.Set("ain", 4, 1.5);
    sim.Set("din", 4, 3);
    // The dinline slot is index*100+line: 4*100+6 = 406 for Index 4 and RangeOrLine 6.
    sim.Set("dinline", 4 * 100 + 6, 1);
    const struct {
        uint8_t code;
        const char* pin;
        bool input;
        double value; // an output's pin value
        std::string call;
        double read; // an input's pin afterwards
    } cases[] = {
        {libadxfn::AnalogIn, "AIN", true, 0, BmcDevicesLine("LibadxAnalogIn 1 4 6"), 1.5},
        {libadxfn::AnalogOut, "AOUT", false, 1.25, BmcDevicesLine("LibadxAnalogOut 1 4 6 1.25"), 0},
        {libadxfn::DigitalIn, "DIN", true, 0, BmcDevicesLine("LibadxDigitalIn 1 4"), 3},
        {libadxfn::DigitalOut, "DOUT", false, 2.5, BmcDevicesLine("LibadxDigitalOut 1 4 2"), 0}, // halves to even
        {libadxfn::DigitalInLine, "DIN", true, 0, BmcDevicesLine("LibadxDigitalInLine 1 4 6"), 5},
        {libadxfn::DigitalOutLine, "DOUT", false, 2.5, BmcDevicesLine("LibadxDigitalOutLine 1 4 6 -1"), 0}, // 2.5 is high
        {libadxfn::DigitalDirection, "DIR", false, 3.5, BmcDevicesLine("LibadxDigitalDirection 1 4 4"), 0},
    };
    // The cases run in order on fresh interfaces, so case k uses control k.
    int control = 0; // each case's run acquires a control of its own
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin + std::to_string(c.code));
        ++control;
        TBMC_LIBADX itf;
        itf.DeviceName = "dev";
        itf.Port().SetFunction(c.code);
        itf.Port().Index = 4;
        itf.Port().RangeOrLine = 6;
        TPin& pin = BmcDevicesPortPin(itf, 0, 0);
        EXPECT_EQ(pin.Name, c.pin);
        EXPECT_EQ(pin.ShortName, c.pin);
        EXPECT_EQ(bool(pin.IsOutput), !c.input);
        // Only the digital functions let the direction be chosen; this holds because the codes
        // from DigitalIn on are the digital ones in this table.
        EXPECT_EQ(pin.DirectionSelectable, c.code >= libadxfn::DigitalIn ? 1 : 0);
        if (!c.input)
            pin.SetValue(c.value);
        rig.Start(itf);
        sim.Clear();
        itf.MachEsJetzt();
        LibadxSettled();
        std::string call = c.call;
        // Swaps the control number into the first " 1 ", which comes right after the entry name.
        // For example, the third case's "LibadxDigitalIn 1 4\n" becomes "LibadxDigitalIn 3 4\n".
        call.replace(call.find(" 1 "), 3, " " + std::to_string(control) + " ");
        EXPECT_EQ(sim.Take(), call);
        // The next step takes what the look read.
        itf.MachEsJetzt();
        if (c.input) {
            EXPECT_DOUBLE_EQ(double(pin.GetValue()), c.read);
        }
        itf.SimStop();
    }
}

TEST_F(BmcDevices, ALibadxAccessTheControlRefusesSetsThePinToZero)
{
    TControlLib sim("LIBADX");
    sim.Set("ain", 1, 4.0);
    TBMC_LIBADX itf;
    itf.DeviceName = "dev";
    itf.Port().SetFunction(libadxfn::AnalogIn);
    rig.Start(itf);
    // A start zeroes the pins: a value of its own shows the refusal's.
    BmcDevicesPortPin(itf, 0, 0).SetValue(3);
    sim.Switch("fail", true);
    itf.MachEsJetzt();
    LibadxSettled();
    // The first step's look meets the refusal; this second step takes its result to the pin.
    itf.MachEsJetzt();
    EXPECT_EQ(BmcDevicesPortPin(itf, 0, 0).GetValue(), 0.0L);
    itf.SimStop();
}

TEST_F(BmcDevices, ALibadxReadTheDeviceHoldsLeavesTheStepsFreeAndItsValueReachesThePinInALaterStep)
{
    TControlLib sim("LIBADX");
    sim.Set("ain", 2, 4.25);
    TBMC_LIBADX itf;
    itf.DeviceName = "dev";
    itf.Port().SetFunction(libadxfn::AnalogIn);
    itf.Port().Index = 2;
    rig.Start(itf);
    BmcDevicesPortPin(itf, 0, 0).SetValue(1);
    sim.Hold("LibadxAnalogIn");
    itf.MachEsJetzt();
    // The read is now inside the simulated library and stays there until Release.
    ASSERT_TRUE(sim.Held(kBmcBoundMs));
    // Well past the next look: a look still under way holds the count.
    Steps(itf, 150);
    EXPECT_EQ(sim.Holding(), 1) << "the steps went on while the device held the read";
    // While the read is held, the pin keeps the 1 set before it, and no step ran nested.
    EXPECT_EQ(BmcDevicesPortPin(itf, 0, 0).GetValue(), 1.0L);
    EXPECT_EQ(rig.nestedSteps, 0);
    sim.Release();
    LibadxSettled();
    sim.Clear();
    // First step after the release: it takes the 4.25 the held read got.
    itf.MachEsJetzt();
    EXPECT_EQ(BmcDevicesPortPin(itf, 0, 0).GetValue(), 4.25L);
    // With that step as number 1, steps 2..100 make no read; the step at 379 is the 101st and
    // makes the next look.
    Steps(itf, 99);
    LibadxSettled();
    EXPECT_EQ(sim.Take(), "") << "101 steps from the end of the held look";
    itf.MachEsJetzt();
    LibadxSettled();
    // Control 1, index 2 and range 0, the port's range left at its default.
    EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxAnalogIn 1 2 0"));
    itf.SimStop();
}

// Two interfaces on one device share the library's worker: the stop of one
// whose read the device holds returns only once that read has ended, while
// the other stays attached and reads on.
TEST_F(BmcDevices, StoppingOneOfTwoLibadxInterfacesWaitsForItsHeldReadWhileTheOtherReadsOn)
{
    TControlLib sim("LIBADX");
    sim.Set("ain", 2, 4.25);
    sim.Set("ain", 3, 1.5);
    TBMC_LIBADX held, other;
    held.DeviceName = other.DeviceName = "usb:ad16f:1";
    held.Port().SetFunction(libadxfn::AnalogIn);
    held.Port().Index = 2;
    other.Port().SetFunction(libadxfn::AnalogIn);
    other.Port().Index = 3;
    rig.Start(held);
    rig.Start(other);
    sim.Clear();
    sim.Hold("LibadxAnalogIn");
    held.MachEsJetzt();
    ASSERT_TRUE(sim.Held(kBmcBoundMs));
    int holdingAtReturn = -1;
    // The helper runs the stop and the release; the test treats its result as showing that the
    // stop waited for the held call. holdingAtReturn records whether the read was still held when
    // the stop returned.
    const bool waited = test::DetachWaitsForHeldCall(
        LibadxWorker(),
        [&] {
            held.SimStop();
            holdingAtReturn = sim.Holding();
        },
        [&] { sim.Release(); });
    EXPECT_TRUE(waited) << "the stop returned while the device still held its read";
    EXPECT_EQ(holdingAtReturn, 0);
    EXPECT_FALSE(held.Port().Attached());
    EXPECT_TRUE(other.Port().Attached()) << "the other interface stays in the run";
    // The stopped interface detached, while the other keeps the shared control with a count of 1.
    EXPECT_EQ(TLibadxManager::Instance().RefCount("usb:ad16f:1"), 1);
    LibadxSettled();
    // The only journal line is the held read itself, so the stop queued no further read for its
    // interface.
    EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxAnalogIn 1 2 0")) << "the held read, and nothing after the stop";

    // First step looks for the other interface; after the worker settles, the second takes the
    // value.
    other.MachEsJetzt();
    LibadxSettled();
    other.MachEsJetzt();
    EXPECT_EQ(BmcDevicesPortPin(other, 0, 0).GetValue(), 1.5L);
    EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxAnalogIn 1 3 0"));
    other.SimStop();
    // The remaining holder's stop closes and frees the shared control.
    EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxClose 1") + BmcDevicesLine("LibadxFree 1"));
    EXPECT_EQ(sim.Live(), 0);
}

TEST_F(BmcDevices, AnIndexThatIsNoWholeNumberKeepsEveryRowOfThePage)
{
    TBMC_LIBADX itf;
    // Index 5 with the function left as the port has it, which the combo shows as DigitalOut.
    itf.Port().Index = 5;
    {
        TBmcDevicesPage page(itf);
        ASSERT_NE(page.Combo("Function"), nullptr);
        EXPECT_EQ(page.Combo("Function")->count(), 7);
        EXPECT_EQ(page.Combo("Function")->itemText(5).toStdString(), "DigitalOutLine [index, line]");
        EXPECT_EQ(page.Combo("Function")->currentIndex(), libadxfn::DigitalOut);
        page.Combo("Function")->setCurrentIndex(libadxfn::AnalogIn);
        page.Edit("Open")->setText("dev 2");
        // "12a" is not a whole number, so Ok rejects the whole page: the function, device name and
        // RangeOrLine typed beside it are dropped too, and one message names Index.
        page.Edit("Index")->setText("12a");
        page.Edit("RangeOrLine")->setText("9");
        page.Ok();
    }
    EXPECT_EQ(itf.Port().Function, libadxfn::DigitalOut) << "the function stays with the rest";
    EXPECT_EQ(itf.DeviceName, "");
    EXPECT_EQ(itf.Port().Index, 5);
    EXPECT_EQ(itf.Port().RangeOrLine, 0);
    EXPECT_EQ(BmcDevicesPortPin(itf, 0, 0).Name, "DOUT");
    ASSERT_EQ(rig.env.messages.size(), 1u);
    EXPECT_NE(rig.env.messages[0].find("Index"), std::string::npos) << rig.env.messages[0];
    {
        TBmcDevicesPage page(itf);
        page.Combo("Function")->setCurrentIndex(libadxfn::AnalogIn);
        // A negative whole number is accepted and the function change goes through, which rebuilds
        // the single pin as AIN.
        page.Edit("Index")->setText("-12");
        page.Ok();
    }
    EXPECT_EQ(itf.Port().Function, libadxfn::AnalogIn);
    EXPECT_EQ(itf.Port().Index, -12);
    EXPECT_EQ(BmcDevicesPortPin(itf, 0, 0).Name, "AIN");
    EXPECT_EQ(itf.PinCount(), 1);
}

TEST_F(BmcDevices, LibadxDevicesKeepTheirSettingsInTheStreamAndTheSettingsFile)
{
    TBMC_LIBADX itf;
    itf.DeviceName = "usb:1";
    itf.Port().SetFunction(libadxfn::DigitalInLine);
    itf.Port().Index = 3;
    itf.Port().RangeOrLine = -2;
    // The stream keeps the device name, function, index and a negative RangeOrLine, and the read
    // side rebuilds the pin named after the function.
    auto back = BmcRoundTrip(itf);
    EXPECT_EQ(back->DeviceName, "usb:1");
    EXPECT_EQ(back->Port().Function, libadxfn::DigitalInLine);
    EXPECT_EQ(back->Port().Index, 3);
    EXPECT_EQ(back->Port().RangeOrLine, -2);
    EXPECT_EQ(BmcDevicesPortPin(*back, 0, 0).Name, "DIN");

    TBMC_AD25A ad;
    ad.Address = "192.168.0.40";
    ad.Inputs().Range = 0;
    auto adBack = BmcRoundTrip(ad);
    EXPECT_EQ(adBack->Address, "192.168.0.40");
    EXPECT_EQ(adBack->Inputs().Range, 0);

    test::TempDir dir;
    TIniFile ini(dir.file("hw.ini"));
    itf.SaveSettings(ini, "1.LibadX-1");
    ad.SaveSettings(ini, "2.iM-1");
    // The settings file stores the driver's name under Name and the device name or module address
    // under ADDRESS.
    EXPECT_EQ(ini.ReadString("1.LibadX-1", "Name", ""), "BMC-LIBADX V4");
    EXPECT_EQ(ini.ReadString("1.LibadX-1", "ADDRESS", ""), "usb:1");
    EXPECT_EQ(ini.ReadString("2.iM-1", "ADDRESS", ""), "192.168.0.40");
    TBMC_AD25A fresh;
    // A section that is not in the file leaves the default address in place.
    fresh.LoadSettings(ini, "missing");
    EXPECT_EQ(fresh.Address, "0.0.0.0");
    fresh.LoadSettings(ini, "2.iM-1");
    EXPECT_EQ(fresh.Address, "192.168.0.40");
}

TEST_F(BmcDevices, Ad25aReadsSixteenChannelsInItsRangeAndWritesEveryOutputInTheFirstLook)
{
    TControlLib sim("LIBADX");
    sim.Set("ain", 16, 7.5);
    TBMC_AD25A ad;
    ad.Address = "10.0.0.5";
    ad.Inputs().Range = 0;
    // 16 analog inputs and 4 digital outputs make 20 pins.
    ASSERT_EQ(ad.PinCount(), 20);
    EXPECT_EQ(BmcDevicesPortPin(ad, 0, 15).Name, "Anal. In16");
    EXPECT_EQ(BmcDevicesPortPin(ad, 1, 3).ShortName, "D4");
    // An output left high by an earlier run goes low in the first look.
    ad.Outputs().LastState[0] = true;
    BmcDevicesPortPin(ad, 1, 2).SetValue(5);
    rig.Start(ad);
    // The start creates and opens a control named "im:" followed by the address.
    EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxCreate 1") + BmcDevicesLine("LibadxOpen 1 im:10.0.0.5"));
    ad.MachEsJetzt();
    LibadxSettled();
    // The first step makes the look; after the worker settles, this second step takes the values
    // onto the pins.
    ad.MachEsJetzt();
    std::string expected;
    for (int c = 1; c <= 16; ++c)
        expected += BmcDevicesLine("LibadxAnalogIn 1 " + std::to_string(c) + " 0");
    for (int i = 0; i < 4; ++i)
        expected += BmcDevicesLine("LibadxDigitalOutLine 1 1 " + std::to_string(i) + (i == 2 ? " -1" : " 0"));
    EXPECT_EQ(sim.Take(), expected);
    EXPECT_EQ(BmcDevicesPortPin(ad, 0, 15).GetValue(), 7.5L);
    EXPECT_EQ(sim.Get("doutline", 100), 0.0) << "line 0 was cleared";
    // 202 more steps hold two further looks. They read the inputs again but write no line, since
    // no output changed.
    Steps(ad, 202);
    LibadxSettled();
    const std::string later = sim.Take();
    EXPECT_EQ(later.find("DigitalOutLine"), std::string::npos) << "a high output is not written again";
    EXPECT_NE(later.find("LibadxAnalogIn 1 1 0"), std::string::npos) << "the inputs are read at every look";
    ad.SimStop();
    EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxClose 1") + BmcDevicesLine("LibadxFree 1"));
}

TEST_F(BmcDevices, Ad25aStoppedInTheMiddleOfAScanWaitsOnlyForTheCallInsideTheControl)
{
    TControlLib sim("LIBADX");
    TBMC_AD25A ad;
    ad.Address = "10.0.0.6";
    rig.Start(ad);
    sim.Clear();
    sim.Hold("LibadxAnalogIn");
    ad.MachEsJetzt();
    ASSERT_TRUE(sim.Held(kBmcBoundMs));
    // The step returned with the first channel's read still held in the library.
    EXPECT_EQ(sim.Holding(), 1) << "the step returned while the device held the first read";
    // The gate opens once the stop waits for the worker.
    std::thread opener([&sim] {
        for (int i = 0; i < kBmcBoundMs && !LibadxWorker().Stopping(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sim.Release();
    });
    ad.SimStop();
    opener.join();
    // The held read of channel 1 with the default range 1, then the close and free: the scan's
    // other 15 reads never ran.
    EXPECT_EQ(sim.Take(), BmcDevicesLine("LibadxAnalogIn 1 1 1") + BmcDevicesLine("LibadxClose 1") +
                              BmcDevicesLine("LibadxFree 1"))
        << "no read after the one the stop found inside the control";
}

// ---- meM-PIO / USB-PIO ----------------------------------------------------------------------

TEST_F(BmcDevices, ANewMemPioStoresControlWord0x8AWithTwelveOutputsAndTwelveInputs)
{
    TBMCMEMPIO pio;
    std::vector<uint8_t> bytes;
    // A default-made module, read back from its own stream, keeps 0x8A and the port layout the
    // checks below expect.
    auto back = BmcRoundTrip(pio, &bytes);
    EXPECT_EQ(back->ControlWord, 0x8A);
    EXPECT_EQ(back->PinCount(), 24);
    EXPECT_EQ(OutputPins(*back), 12);
    // Ports 0..3 are A, B, C low and C high; A and C low are outputs, B and C high inputs.
    EXPECT_FALSE(back->Ports[0]->IsInputPort);
    EXPECT_TRUE(back->Ports[1]->IsInputPort);
    EXPECT_FALSE(back->Ports[2]->IsInputPort);
    EXPECT_TRUE(back->Ports[3]->IsInputPort);
    EXPECT_EQ(back->Ports[0]->Name, "Port A als Ausgang");
    EXPECT_EQ(back->Ports[3]->Name, "Port C als Eingang (Bit 4..7)");
    EXPECT_EQ(BmcDevicesPortPin(*back, 3, 1).Name, "Port C - Bit 5");
    EXPECT_EQ(BmcDevicesPortPin(*back, 3, 1).ShortName, "C5");
    TBMCUSBPIO usb;
    EXPECT_EQ(usb.Name, "BMC USB-PIO");
    // BiboName keeps the \r between the two parts of the name.
    EXPECT_EQ(usb.BiboName(), "BMC\rUSB-PIO");
}

TEST_F(BmcDevices, MemPioDirectionRowsRebuildThePortsLiveAndOkStoresTheControlWord)
{
    TControlLib sim("MEMPIO");
    TBMCMEMPIO pio;
    // Construction alone loads the library and creates the control with errors disabled and card
    // 0.
    EXPECT_EQ(sim.Take(), BmcDevicesLine("MemPioCreate 1") + BmcDevicesLine("MemPioSetDisableErrors 1 1") + BmcDevicesLine("MemPioSetCardId 1 0"));
    {
        TBmcDevicesPage page(pio);
        ASSERT_NE(page.Combo("PortA"), nullptr);
        // Index 1 of the PortA row is shown for an output port.
        EXPECT_EQ(page.Combo("PortA")->currentIndex(), 1);
        page.Edit("Device")->setText("00A");
        page.Combo("PortA")->setCurrentIndex(0);
        // Changing the row rebuilds the ports at once: port A's 8 pins become inputs and the
        // outputs fall from 12 to 4.
        EXPECT_TRUE(pio.Ports[0]->IsInputPort) << "the port follows before OK";
        EXPECT_EQ(OutputPins(pio), 4);
        page.Cancel();
    }
    EXPECT_FALSE(pio.Ports[0]->IsInputPort) << "Cancel brings the direction back";
    EXPECT_EQ(pio.ControlWord, 0x8A);
    sim.Clear();
    {
        TBmcDevicesPage page(pio);
        page.Edit("Device")->setText("00A");
        page.Combo("PortA")->setCurrentIndex(0);
        page.Ok();
    }
    // Ok stores the new control word, and "00A" sets the module number to 10.
    EXPECT_EQ(pio.ControlWord, 0x9A);
    EXPECT_EQ(pio.BaseAddress, 10);
    EXPECT_TRUE(pio.Ports[0]->IsInputPort);
    EXPECT_EQ(OutputPins(pio), 4);
    // Because the module number is not 0, Ok also sends port 1's direction to the module.
    EXPECT_NE(sim.Take().find(BmcDevicesLine("MemPioSetDirPort1 1 0")), std::string::npos)
        << "with a module number the module gets the direction";
}

TEST_F(BmcDevices, MemPioWritesPortCAsOneByteOfBothHalvesOnlyWhenABitChanges)
{
    TControlLib sim("MEMPIO");
    sim.Set("port", 2, 0x5A);
    TBMCMEMPIO pio;
    pio.BaseAddress = 1;
    // With B an input, ports 0, 2 and 3 are A, C low and C high as outputs.
    pio.ControlWord = 0x82; // B input, the others outputs
    pio.CopyAddressToPorts();
    pio.BuildPinList();
    BmcDevicesPortPin(pio, 2, 0).SetValue(5); // C0
    BmcDevicesPortPin(pio, 2, 2).SetValue(5); // C2
    BmcDevicesPortPin(pio, 3, 1).SetValue(5); // C5
    sim.Clear();
    rig.Start(pio);
    // Starting makes no library call; the module number and the directions go out with the first
    // exchange.
    EXPECT_EQ(sim.Take(), "") << "the card number and directions go with the first exchange";
    // The start resets the pins; the circuit sets them again.
    BmcDevicesPortPin(pio, 2, 0).SetValue(5);
    BmcDevicesPortPin(pio, 2, 2).SetValue(5);
    BmcDevicesPortPin(pio, 3, 1).SetValue(5);
    BmcSettledStep(pio);
    // The first exchange: module number, four directions, port A written 0, port B read, then port
    // C written 37. 37 is 0x25, bits 0, 2 and 5 for C0, C2 and C5, both halves in one byte.
    EXPECT_EQ(sim.Take(), BmcDevicesLine("MemPioSetCardId 1 1") + BmcDevicesLine("MemPioSetDirPort1 1 1") +
                              BmcDevicesLine("MemPioSetDirPort2 1 0") + BmcDevicesLine("MemPioSetDirPort3L 1 1") +
                              BmcDevicesLine("MemPioSetDirPort3H 1 1") + BmcDevicesLine("MemPioPortWrite 1 1 0") +
                              BmcDevicesLine("MemPioPortRead 1 2") + BmcDevicesLine("MemPioPortWrite 1 3 37"));
    EXPECT_EQ(pio.Ports[1]->GetBits16(), 0) << "a reading reaches its pins in the next step";
    for (int i = 0; i < 3; ++i)
        BmcSettledStep(pio);
    // 0x5A is the simulation's port 2 value, which reached port B's pins in a later step. The
    // steps since wrote nothing because no bit changed.
    EXPECT_EQ(pio.Ports[1]->GetBits16(), 0x5A);
    EXPECT_EQ(sim.Take().find("PortWrite"), std::string::npos);
    BmcDevicesPortPin(pio, 2, 2).SetValue(0);
    BmcSettledStep(pio);
    // C2 cleared: 0x25 minus bit 2 gives 0x21, which is 33.
    EXPECT_NE(sim.Take().find(BmcDevicesLine("MemPioPortWrite 1 3 33")), std::string::npos);
    pio.SimStop();
}

TEST_F(BmcDevices, MemPioServiceCallsGoOnAcrossAWrappingTickCount)
{
    TControlLib sim("MEMPIO");
    TBMCMEMPIO pio;
    pio.BaseAddress = 1;
    // 16 ms before the 32-bit tick count wraps, so the 400 ms below cross the wrap.
    rig.clock.SetTickCountMs(0xFFFFFFF0u);
    rig.Start(pio);
    sim.Clear();
    int services = 0;
    // 40 steps 10 ms apart; the service calls are counted from each step's journal.
    for (int ms = 0; ms < 400; ms += 10) {
        BmcSettledStep(pio);
        rig.clock.AdvanceMs(10);
        const std::string log = sim.Take();
        for (size_t at = log.find("MemPioService"); at != std::string::npos; at = log.find("MemPioService", at + 1))
            ++services;
    }
    // Every 60 ms: at most every more than 50 ms, in steps of 10.
    EXPECT_GE(services, 6);
    EXPECT_LE(services, 7);
    // A stamp later than the clock (a wrapped count) starts over.
    uint32_t stamp = 0xFFFFFF00u;
    // A stamp ahead of the clock is not due: it is reset to the current count, 20.
    rig.clock.SetTickCountMs(20);
    EXPECT_FALSE(BmcServiceDue(stamp));
    EXPECT_EQ(stamp, 20u);
    // 71 - 20 = 51 ms, more than 50, so the service is due.
    rig.clock.SetTickCountMs(71);
    EXPECT_TRUE(BmcServiceDue(stamp));
    pio.SimStop();
}

TEST_F(BmcDevices, MemPioWithoutModuleNumberLeavesTheModuleAlone)
{
    TControlLib sim("MEMPIO");
    // A new module has number 0: neither the steps nor a service interval of 100 ms reach the
    // library.
    TBMCMEMPIO pio;
    rig.Start(pio);
    sim.Clear();
    rig.clock.AdvanceMs(100);
    Steps(pio, 3);
    EXPECT_EQ(sim.Take(), "");
    pio.SimStop();
}

TEST_F(BmcDevices, AMissingControlLibraryKeepsThePageClosedAndIsSaidOnceAStart)
{
    test::TempDir empty;
    SetProgramFolder(empty.path());
    int dialogs = 0;
    // Counts the dialogs that would be shown; returning 1 stands for the user's answer.
    SetModalRunner([&](QDialog&) {
        ++dialogs;
        return 1;
    });
    TBMCMEMPIO pio;
    TBMCMEMADFO adfo;
    TBMCMEMADDA adda;
    TBMC_PC20 pc20;
    pc20.BaseAddress = 1;
    for (TIOInterface* itf : std::initializer_list<TIOInterface*>{&pio, &adfo, &adda}) {
        TBmcDevicesPage page(*itf);
        // Without their library, the three modules return 2 and show no page; each says so once,
        // and the last message is meM-ADDA's.
        EXPECT_EQ(itf->RunConfigDialog(), 2);
    }
    EXPECT_EQ(dialogs, 0) << "no page without the control";
    ASSERT_EQ(rig.env.messages.size(), 3u);
    EXPECT_EQ(rig.env.messages[2].rfind("BMC meM-ADDA: ", 0), 0u) << rig.env.messages[2];
    {
        TBmcDevicesPage page(pc20);
        // PC20's page still opens and returns the runner's 1.
        EXPECT_EQ(pc20.RunConfigDialog(), 1) << "the card's page opens all the same";
    }
    EXPECT_EQ(dialogs, 1);
    rig.env.messages.clear();
    // Each of the four starts adds one message, the PC20 on module number 1 included, and none of
    // them runs.
    for (TIOInterface* itf : std::initializer_list<TIOInterface*>{&pio, &adfo, &adda, &pc20}) {
        rig.Start(*itf);
        Steps(*itf, 2);
        EXPECT_FALSE(itf->Running);
        itf->SimStop();
    }
    EXPECT_EQ(rig.env.messages.size(), 4u);
}

// ---- meM-ADfo, meM-ADDA, USB-AD12 --------------------------------------------------------------

TEST_F(BmcDevices, AdfoClampsItsAnalogOutputAndWritesItAndTheRelaysOnlyWhenTheyChange)
{
    TControlLib sim("MEMADFO");
    TBMCMEMADFO adfo;
    ASSERT_EQ(adfo.Ports.size(), 4u);
    // 8 relays, 8 opto inputs, 16 analog inputs and 1 analog output.
    EXPECT_EQ(adfo.PinCount(), 8 + 8 + 16 + 1);
    EXPECT_EQ(BmcDevicesPortPin(adfo, 0, 2).Name, "Relais 3");
    EXPECT_EQ(BmcDevicesPortPin(adfo, 1, 0).Name, "Opto IN1");
    EXPECT_EQ(BmcDevicesPortPin(adfo, 3, 0).ShortName, "AO1");
    adfo.BaseAddress = 2;
    sim.Set("din", 1, 0x181);
    rig.Start(adfo);
    // Creation happens at the start here, with card number 0 until the first step.
    EXPECT_EQ(sim.Take(), BmcDevicesLine("MemAdCreate 1") + BmcDevicesLine("MemAdSetDisableErrors 1 1") + BmcDevicesLine("MemAdSetCardId 1 0"));
    BmcSettledStep(adfo);
    // The first step sends module 2's card number, writes the relays and the analog output even at
    // 0, and reads the opto inputs and all 16 channels.
    std::string first = BmcDevicesLine("MemAdSetCardId 1 2") + BmcDevicesLine("MemAdDigitalOut 1 2 0") +
                        BmcDevicesLine("MemAdDigitalIn 1 1");
    for (int c = 1; c <= 16; ++c)
        first += BmcDevicesLine("MemAdAnalogIn 1 " + std::to_string(c));
    first += BmcDevicesLine("MemAdAnalogOut 1 1 0");
    EXPECT_EQ(sim.Take(), first) << "the first step writes the relays and the output even at 0";
    BmcDevicesPortPin(adfo, 3, 0).SetValue(7.3L);
    BmcDevicesPortPin(adfo, 0, 2).SetValue(5);
    BmcSettledStep(adfo);
    // 0x181 from the simulation shows as 0x81: only bits 0..7 reach the opto pins.
    EXPECT_EQ(adfo.Ports[1]->GetBits16(), 0x81) << "bits 0..7 of the opto inputs";
    std::string log = sim.Take();
    // Relay 3 is bit 2, written as 4; 7.3 is clamped to 5.
    EXPECT_NE(log.find(BmcDevicesLine("MemAdDigitalOut 1 2 4")), std::string::npos) << log;
    EXPECT_NE(log.find(BmcDevicesLine("MemAdAnalogOut 1 1 5")), std::string::npos) << log;
    BmcDevicesPortPin(adfo, 3, 0).SetValue(6.0L);
    BmcSettledStep(adfo);
    log = sim.Take();
    // 6.0 clamps to the same 5 already written, so neither output is written again.
    EXPECT_EQ(log.find("AnalogOut"), std::string::npos) << "6.0 clamps to the 5.0 written";
    EXPECT_EQ(log.find("DigitalOut"), std::string::npos);
    BmcDevicesPortPin(adfo, 3, 0).SetValue(-7);
    BmcSettledStep(adfo);
    // -7 clamps to -5 and is written.
    EXPECT_NE(sim.Take().find(BmcDevicesLine("MemAdAnalogOut 1 1 -5")), std::string::npos);
    adfo.SimStop();
}

TEST_F(BmcDevices, AddaShowsOnlyTheLowFourInputBitsAndItsNameKeepsItsLineBreakOutOfTheSettingsFile)
{
    TControlLib sim("MEMADDA");
    TBMC_USB_AD12 usb;
    EXPECT_EQ(usb.Name, "BMC\rUSB-AD12");
    TBMCMEMADDA adda;
    EXPECT_EQ(adda.Name, "BMC\rmeM-ADDA");
    EXPECT_EQ(adda.Ports[2]->Name, "Digitaleing\u00E4nge");
    EXPECT_EQ(BmcDevicesPortPin(adda, 3, 3).ShortName, "DO4");
    sim.Set("din", 1, 0xF5);
    sim.Set("ain", 3, -1.25);
    rig.Start(adda);
    BmcSettledStep(adda);
    BmcSettledStep(adda);
    // 0xF5 shows as 0x5, its low four bits.
    EXPECT_EQ(adda.Ports[2]->GetBits16(), 0x5);
    // Channel 3's -1.25 reaches pin index 2 once the second step has taken it.
    EXPECT_EQ(BmcDevicesPortPin(adda, 0, 2).GetValue(), -1.25L);
    adda.SimStop();

    test::TempDir dir;
    const std::string file = dir.file("hw.ini");
    {
        TIniFile ini(file);
        adda.BaseAddress = 0x12;
        adda.SaveSettings(ini, "1.meM-ADDA-1");
        // Writes the file out so it can be read as raw bytes below.
        ini.UpdateFile();
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // In the file the \r of the name is a space, and lines end in \r\n.
    EXPECT_NE(text.str().find("Name=BMC meM-ADDA\r\n"), std::string::npos) << text.str();
    TIniFile ini(file);
    TBMCMEMADDA back;
    back.LoadSettings(ini, "1.meM-ADDA-1");
    EXPECT_EQ(back.BaseAddress, 0x12);
}

// ---- a module that holds a call ---------------------------------------------------------------

TEST_F(BmcDevices, AModuleCallTheDeviceHoldsLeavesTheStartAndStepsFreeAndAStopWaitsOnlyForIt)
{
    struct TCase {
        const char* lib;
        // Each case makes its own module, so every case starts without a control from an earlier
        // case.
        TBmcModule* (*make)();
        TLibraryWorker& (*worker)();
        // Settled steps, 100 ms apart, before the hold.
        int before;
        const char* held;
        // The line of the held call: once, as no exchange follows the one the stop found.
        const char* line;
    };
    const TCase cases[] = {
        {"MEMPIO", []() -> TBmcModule* { return new TBMCUSBPIO; }, &MemPioWorker, 0, "MemPioSetCardId",
         "MemPioSetCardId 1 1\n"},
        {"MEMPIO", []() -> TBmcModule* { return new TBMCMEMPIO; }, &MemPioWorker, 1, "MemPioPortRead",
         "MemPioPortRead 1 2\n"},
        {"MEMPIO", []() -> TBmcModule* { return new TBMCMEMPIO; }, &MemPioWorker, 1, "MemPioService",
         "MemPioService 1\n"},
        {"MEMADFO", []() -> TBmcModule* { return new TBMCMEMADFO; }, &MemAdfoWorker, 1, "MemAdDigitalIn",
         "MemAdDigitalIn 1 1\n"},
        {"MEMADDA", []() -> TBmcModule* { return new TBMC_USB_AD12; }, &MemAddaWorker, 0, "MemAdAnalogIn",
         "MemAdAnalogIn 1 1\n"},
    };
    // Each case loads its own simulation, named by lib.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.held);
        TControlLib sim(c.lib);
        std::unique_ptr<TBmcModule> m(c.make());
        m->BaseAddress = 1;
        // Held from the start, or once the first exchanges are made.
        if (c.before == 0)
            sim.Hold(c.held);
        rig.Start(*m);
        for (int i = 0; i < c.before; ++i) {
            rig.clock.AdvanceMs(100);
            BmcSettledStep(*m);
        }
        sim.Hold(c.held);
        // Another 100 ms, so a service interval has passed by the 50 steps below.
        rig.clock.AdvanceMs(100);
        sim.Clear();
        Steps(*m, 50);
        ASSERT_TRUE(sim.Held(kBmcBoundMs));
        EXPECT_EQ(sim.Holding(), 1) << "the start and the steps went on while the module held the call";
        EXPECT_EQ(rig.nestedSteps, 0);
        // The stop runs while the call is held and another thread releases it. The helper's result
        // shows that the stop waited for the call.
        EXPECT_TRUE(test::StopWhileHeld(c.worker(), [&] { m->SimStop(); }, [&] { sim.Release(); }))
            << "the stop returned while the library still held its call";
        const std::string log = sim.Take();
        size_t lines = 0;
        for (size_t at = log.find(c.line); at != std::string::npos; at = log.find(c.line, at + 1))
            ++lines;
        // The held call appears exactly once: no exchange followed the one the stop found.
        EXPECT_EQ(lines, 1u) << log;
        m.reset();
        // Drops the lines made by destroying the module before the next case.
        sim.Take();
    }
}

// ---- PC16/PC20 ------------------------------------------------------------------------------------

TEST_F(BmcDevices, Pc20HandsCardRangeAndDirectionsToTheControlAndWritesEveryOutputLineEveryStep)
{
    TControlLib sim("PC20");
    TBMC_PC20 pc;
    // 16 analog inputs, 2 analog outputs and 32 digital lines.
    EXPECT_EQ(pc.PinCount(), 16 + 2 + 32);
    EXPECT_EQ(BmcDevicesPortPin(pc, 3, 3).Name, "Digital 12");
    EXPECT_EQ(pc.Ports[3]->Name, "Digital 9..16");
    {
        TBmcDevicesPage page(pc);
        ASSERT_NE(page.Combo("Range"), nullptr);
        EXPECT_EQ(page.Combo("Range")->itemText(2).toStdString(), " 2 V");
        page.Combo("Range")->setCurrentIndex(2);
        page.Combo("Dir2")->setCurrentIndex(1);
        EXPECT_FALSE(pc.Ports[3]->IsInputPort) << "the group follows before OK";
        // The card number is typed in decimal: "12" gives 12.
        page.Edit("Card")->setText("12");
        page.Ok();
    }
    EXPECT_EQ(pc.BaseAddress, 12);
    EXPECT_EQ(pc.JumperRange, 2);
    {
        TBmcDevicesPage page(pc);
        EXPECT_EQ(page.Edit("Card")->text().toStdString(), "12") << "the card number in decimal";
    }
    sim.Clear();
    rig.Start(pc);
    EXPECT_EQ(sim.Take(), BmcDevicesLine("Pc20SetCardId 1 12") + BmcDevicesLine("Pc20SetAnalogInRange 1 2") +
                              BmcDevicesLine("Pc20SetDirPin01to08 1 0") + BmcDevicesLine("Pc20SetDirPin09to16 1 1") +
                              BmcDevicesLine("Pc20SetDirPin17to24 1 0") + BmcDevicesLine("Pc20SetDirPin25to32 1 0"));
    BmcDevicesPortPin(pc, 3, 3).SetValue(3);
    sim.Set("line", 5, 1);
    // Each of three steps writes every output line, high or low, and the analog output, and reads
    // every input line up to 32.
    for (int step = 0; step < 3; ++step) {
        pc.MachEsJetzt();
        const std::string log = sim.Take();
        EXPECT_NE(log.find(BmcDevicesLine("Pc20LineWrite 1 12 1")), std::string::npos) << log;
        EXPECT_NE(log.find(BmcDevicesLine("Pc20LineWrite 1 9 0")), std::string::npos);
        EXPECT_NE(log.find(BmcDevicesLine("Pc20AnalogOut 1 2 0")), std::string::npos);
        EXPECT_NE(log.find(BmcDevicesLine("Pc20LineRead 1 32")), std::string::npos);
    }
    EXPECT_EQ(BmcDevicesPortPin(pc, 2, 4).GetValue(), 5.0L) << "line 5 reads high";
    pc.SimStop();
}

TEST_F(BmcDevices, Pc20WithCardZeroWritesNothing)
{
    TControlLib sim("PC20");
    TBMC_PC20 pc;
    // Group 0 as outputs with a pin set high still writes nothing on card 0, and, with the library
    // present, no message is said.
    pc.Digital(0).SetInputPort(false);
    BmcDevicesPortPin(pc, 2, 0).SetValue(5);
    rig.Start(pc);
    sim.Clear();
    Steps(pc, 3);
    EXPECT_EQ(sim.Take(), "");
    pc.SimStop();
    EXPECT_TRUE(rig.env.messages.empty());
}

TEST_F(BmcDevices, Pc20LeftOnCardZeroWithoutItsLibrarySaysSoOnceEveryRun)
{
    test::TempDir empty;
    SetProgramFolder(empty.path());
    TBMC_PC20 pc;
    // Here card 0 does not keep the start quiet: the missing library is still said.
    ASSERT_EQ(pc.BaseAddress, 0) << "a new interface is on card 0";
    for (int run = 1; run <= 2; ++run) {
        rig.Start(pc);
        Steps(pc, 3);
        EXPECT_FALSE(pc.Running);
        pc.SimStop();
        // One message per run, each starting with "BMC-PC20: ".
        ASSERT_EQ(rig.env.messages.size(), size_t(run)) << "once a run";
        EXPECT_EQ(rig.env.messages.back().rfind("BMC-PC20: ", 0), 0u) << rig.env.messages.back();
    }
}

TEST_F(BmcDevices, ANewPc20StreamEndsWithRangeZeroAndFourInputGroups)
{
    TBMC_PC20 pc;
    std::vector<uint8_t> bytes;
    auto back = BmcRoundTrip(pc, &bytes);
    // Builds the bytes the stream must end with: an integer 0 for the range and one true per input
    // group.
    TStream tail;
    TWriter w(tail);
    w.WriteInteger(0);
    for (int g = 0; g < 4; ++g)
        w.WriteBoolean(true);
    const std::vector<uint8_t>& end = tail.bytes();
    ASSERT_GE(bytes.size(), end.size());
    EXPECT_TRUE(std::equal(end.begin(), end.end(), bytes.end() - std::ptrdiff_t(end.size())));
    // Digital group 2 is port 4, so the digital groups begin at Ports[2].
    pc.Digital(2).SetInputPort(false);
    pc.JumperRange = 3;
    auto changed = BmcRoundTrip(pc);
    EXPECT_FALSE(changed->Ports[4]->IsInputPort);
    EXPECT_TRUE(changed->Ports[5]->IsInputPort);
    EXPECT_EQ(changed->JumperRange, 3);
}

} // namespace
