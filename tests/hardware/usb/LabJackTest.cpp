// The LabJack UE9, U3 and U6 drivers against the simulated UD library: the
// requests each run start and step queue (one GoOne batch a step), the lines
// the timers and counters take, the pin dialogs' choices, the address rule,
// the stored settings and the mends (one handle for all runs, first-step
// writes, the user's counter setting kept). The worker makes a step's batch:
// a step never waits for the module, and its results reach the pins in the
// step after.
#include "hardware/framework/HwPropDialog.h"
#include "hardware/framework/PinEdit.h"
#include "hardware/framework/VendorLibrary.h"
#include "hardware/usb/DLL_LabJackUD.h"
#include "hardware/usb/io_LabJack.h"
#include "platform/vendor/LabJackUD/LabJackUD_sim.h"

#include "CbwSimSupport.h"

#include "support/HeldCall.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <dlfcn.h>

#include <charconv>
#include <chrono>
#include <functional>
#include <thread>

using namespace vk;
using cardtest::Count;
using cardtest::TCbwPage;

namespace {

// What a wait for the worker may take at most, however loaded the machine.
constexpr int kLabJackBoundMs = 20000;

// Looks a simulator entry up by its own name and types the pointer from its declaration in
// LabJackUD_sim.h, so a call with the wrong arguments fails to compile rather than at run time.
#define LJ_SIM(name) fn<decltype(&name)>(#name)

// Loads the simulated UD library for one test and resets it, so the call log and the results and
// errors one test sets up never reach the next.
struct TLJSim {
    // RTLD_NOW binds every symbol at load and RTLD_LOCAL keeps them out of the global scope; h
    // stays null if the file cannot be loaded, which the tests check with dlerror.
    TLJSim() : h(dlopen((cardtest::SimFolder() + "/LabJackUD.so").c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (h)
            LJ_SIM(SimLJ_Reset)();
    }
    ~TLJSim()
    {
        if (h)
            dlclose(h);
    }
    // dlsym gives a null pointer for a name the library does not export.
    template <class F> F fn(const char* name) const { return reinterpret_cast<F>(dlsym(h, name)); }
    void Result(int io, int ch, double v) const { LJ_SIM(SimLJ_SetResult)(io, ch, v); }
    void Error(const char* entry, int code) const { LJ_SIM(SimLJ_SetError)(entry, code); }
    int Handles() const { return LJ_SIM(SimLJ_OpenHandles)(); }
    // The gate of the simulated libraries (ControlSim.h).
    void Hold(const char* entry) const { fn<void (*)(const char*)>("Sim_Hold")(entry); }
    // The gate waits at most kLabJackBoundMs for a call to reach it; any nonzero answer counts as
    // held.
    bool Held() const { return fn<int32_t (*)(int32_t)>("Sim_Held")(kLabJackBoundMs) != 0; }
    int Holding() const { return fn<int32_t (*)()>("Sim_Holding")(); }
    void Release() const { fn<void (*)()>("Sim_Release")(); }
    int Overlaps() const { return fn<int32_t (*)()>("Sim_Overlaps")(); }
    std::string Log() const
    {
        // The first call, with no buffer, returns the log's length; the string is sized to that,
        // and the second call is given one byte more for the terminator that std::string keeps
        // after its last character.
        auto get = LJ_SIM(SimLJ_CallLog);
        std::string s(size_t(get(nullptr, 0)), '\0');
        get(s.data(), int32_t(s.size() + 1));
        return s;
    }
    std::string Take() const
    {
        // Clearing after reading makes each Take return only the calls made since the one before,
        // which is how the tests separate a start from a step.
        std::string s = Log();
        LJ_SIM(SimLJ_ClearCalls)();
        return s;
    }
    void* h;
};

#undef LJ_SIM

// One request line of a GoOne batch.
std::string Req(int io, int ch, double value = 0, int x1 = 0)
{
    // to_chars writes the shortest form that reads back the same and no terminator, r.ptr marking
    // its end: Req(2006, 0, 200) gives "  AddRequest 2006 0 200 0\n", its two leading spaces
    // matching the request lines indented under a GoOne line.
    char v[32];
    auto r = std::to_chars(v, v + sizeof v, value);
    return "  AddRequest " + std::to_string(io) + ' ' + std::to_string(ch) + ' ' + std::string(v, r.ptr) + ' ' +
           std::to_string(x1) + '\n';
}
std::string Put(int io, int ch, double value)
{
    // Handle 1 and a trailing 0 each time: Put(2013, 3, 1) gives "ePut 1 2013 3 1 0\n".
    char v[32];
    auto r = std::to_chars(v, v + sizeof v, value);
    return "ePut 1 " + std::to_string(io) + ' ' + std::to_string(ch) + ' ' + std::string(v, r.ptr) + " 0\n";
}
// Req and Put end in a newline and Req starts with two spaces, so a match needs the whole line,
// value and x1 included.
bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

// A step, and the batch it handed over made by the worker.
void Step(TLabJack& lj)
{
    // MachEsJetzt only hands the batch to the worker; waiting for the worker to go idle puts the
    // batch's calls in the log before the test reads it.
    lj.MachEsJetzt();
    ASSERT_TRUE(LabJackUDWorker().WaitIdle(kLabJackBoundMs));
}

// SetUp unloads the UD library so each test loads it afresh; TearDown also drops any runner an
// Answer left, which would otherwise answer the next test's dialogs.
class LabJack : public ::testing::Test {
protected:
    cardtest::TRig rig;
    TLJSim sim;
    void SetUp() override { LabJackUDLibrary().Unload(); }
    void TearDown() override
    {
        SetModalRunner({});
        LabJackUDLibrary().Unload();
    }
};

// Answers the next pin dialog through its rows, then OK.
void Answer(std::function<void(THwPropDialog&)> fill)
{
    // A dialog that is not a pin dialog is answered 2 untouched; a pin dialog gets its rows
    // filled, OK pressed and its own result returned. The runner stays until replaced or TearDown.
    SetModalRunner([fill](QDialog& d) {
        auto* p = qobject_cast<THwPropDialog*>(&d);
        if (!p)
            return 2;
        fill(*p);
        p->OkClick();
        return d.result();
    });
}
// Null when row i's editor is not a combo box.
QComboBox* ComboRow(THwPropDialog& d, int i) { return qobject_cast<QComboBox*>(d.RowEditor(i)); }

} // namespace

TEST_F(LabJack, TheAddressChoosesUsbOrEthernetAndOneHandleServesEveryRun)
{
    ASSERT_NE(sim.h, nullptr) << dlerror();
    TLabJack_UE9 ue9;
    ue9.AddressText = "1";
    // The same object runs three times with one step each, so the single open is checked against
    // three starts.
    for (int run = 0; run < 3; ++run) {
        rig.Start(ue9);
        Step(ue9);
        ue9.SimStop();
    }
    std::string log = sim.Take();
    EXPECT_EQ(Count(log, "OpenLabJack 9 1 1 0\n"), 1u) << log;
    EXPECT_EQ(sim.Handles(), 1) << "the module is opened once, not once a run";
    EXPECT_EQ(Count(log, "ePut 1 2017 0 0 0\n"), 3u) << "each run resets the pin configuration";

    TLabJack_UE9 net;
    // A dotted address opens with 2 and the address text where the plain number "1" opened with 1
    // 1.
    net.AddressText = "127.0.0.5";
    rig.Start(net);
    EXPECT_TRUE(Has(sim.Take(), "OpenLabJack 9 2 127.0.0.5 0\n"));
    net.SimStop();
}

TEST_F(LabJack, Ue9TimersAndCountersTakeTheFirstFioLinesInTheirOrder)
{
    TLabJack_UE9_Timer_Counter ue9;
    // Two timers in modes 7 and 4 and both counters take FIO0 to FIO3 in that order, leaving FIO4
    // as the first line the steps read.
    ue9.Timers = 2;
    ue9.TimerModes[0] = 7;
    ue9.TimerModes[1] = 4;
    ue9.Counter0 = ue9.Counter1 = true;
    TPin& bip = *ue9.Port(TLJPort::Ain)->Pins[3];
    // AIN3 is set bipolar with range choice 2, yet the start must ask code 3 for it.
    bip.DriverFlag2() = 1;
    bip.DriverInts[2] = 2;
    rig.Start(ue9);
    std::string log = sim.Take();
    EXPECT_TRUE(Has(log, "GoOne 1\n" + Req(2008, 0, 1) + Req(2008, 1, 1) + Req(2004, 0, 7) + Req(2004, 1, 4) +
                             Req(1000, 1002, 1) + Req(1000, 1001, 0) + Req(1000, 1000, 2) + Req(2002, 1, 1)))
        << log;
    EXPECT_TRUE(Has(log, "eGet 1 2000 3 3 0\n")) << "bipolar: code 3 whatever range was chosen";
    EXPECT_TRUE(Has(log, "eGet 1 2000 0 103 0\n"));
    // FIO0 becomes an input, so it would be read in the steps if a timer did not hold it.
    ue9.Port(TLJPort::Digital)->Pins[0]->IsOutput = 0;
    // Pin 4 + 6 of the timer port is the one whose value goes out as timer 0's, the 2006 0 200
    // request below.
    TPin& t0value = *ue9.TimerPort()->Pins[4 + 6];
    t0value.SetValue(200);
    // Results for the first step's batch; 123.6 shows on its pin as 124.
    sim.Result(60, 1, 123.6);
    sim.Result(50, 1, 4294967295.0);
    // The first step sends the batch, the second brings its results to the pins.
    Step(ue9);
    Step(ue9);
    log = sim.Take();
    for (int line = 0; line < 4; ++line)
        EXPECT_FALSE(Has(log, Req(30, line))) << "FIO" << line << " carries a timer or counter";
    EXPECT_TRUE(Has(log, Req(30, 4)));
    EXPECT_EQ(Count(log, Req(2006, 0, 200)), 2u) << "mode 7 gets its value every step";
    EXPECT_FALSE(Has(log, Req(2006, 1))) << "mode 4 only reads";
    EXPECT_EQ(Count(log, Req(60, 1)), 2u);
    EXPECT_EQ(ue9.TimerPort()->Pins[5]->GetValue(), 124.0L);
    EXPECT_EQ(ue9.TimerPort()->Pins[1]->GetValue(), 4294967295.0L) << "counts as unsigned 32 bits";
    EXPECT_EQ(ue9.TimerPort()->Pins[6]->GetValue(), 0.0L) << "a timer not enabled reads 0";
    ue9.SimStop();

    // Only counter 1: it takes the line after the timers.
    ue9.Counter0 = false;
    rig.Start(ue9);
    // Dropping the start's calls leaves only the step's batch in the log.
    sim.Take();
    Step(ue9);
    log = sim.Take();
    // With the timers on FIO0 and FIO1, counter 1 takes FIO2, so FIO3 is the first line read.
    EXPECT_FALSE(Has(log, Req(30, 2)));
    EXPECT_TRUE(Has(log, Req(30, 3)));
    ue9.SimStop();
}

TEST_F(LabJack, Ue9StoresItsSettingsAndReadsAnOldNumberAsTheAddress)
{
    TLabJack_UE9_Timer_Counter ue9;
    ue9.AddressText = "127.0.0.7";
    ue9.Timers = 3;
    ue9.Divisor = 9;
    ue9.TimerModes[5] = 12;
    ue9.Counter1 = true;
    // TimerModes[5] is stored though only three timers are on, and Counter0 comes back false as it
    // was never set.
    auto back = cardtest::RoundTrip(ue9);
    EXPECT_EQ(back->AddressText, "127.0.0.7");
    EXPECT_EQ(back->Timers, 3);
    EXPECT_EQ(back->Divisor, 9);
    EXPECT_EQ(back->TimerModes[5], 12);
    EXPECT_TRUE(back->Counter1);
    EXPECT_FALSE(back->Counter0);

    // A record from before the address was text: the number stands for it.
    TLabJack_UE9 old;
    old.FormatVersion = 1;
    old.BaseAddress = 3;
    TStream s;
    TWriter w(s);
    // The qualified call skips the UE9's own override and writes only the base record; with
    // FormatVersion 1 the reader must take BaseAddress 3 as the address text.
    old.TIOInterface::writeToStream(s, w);
    s.seek(0);
    TReader r(s);
    TLabJack_UE9 read;
    read.readFromStream(s, r);
    EXPECT_EQ(read.AddressText, "3");
    // Nothing is left over: the reader consumed exactly the old record.
    EXPECT_EQ(s.remaining(), 0u);
}

TEST_F(LabJack, ThePageRefusesAnAddressThatIsNoNumberOrIpAddress)
{
    TLabJack_U3 u3;
    // Letters, three parts, a part above 255 and text after an address are each refused.
    for (const char* typed : {"abc", "1.2.3", "300.1.1.1", "127.0.0.1; x"}) {
        // A fresh page for each attempt, all starting from the stored "1"; clearing the messages
        // first lets each refusal be counted as exactly one message.
        TCbwPage page(u3);
        auto* edit = qobject_cast<QLineEdit*>(u3.SettingsEditor("Address"));
        ASSERT_NE(edit, nullptr);
        edit->setText(typed);
        rig.env.messages.clear();
        page.Ok();
        EXPECT_EQ(u3.AddressText, "1") << typed;
        EXPECT_EQ(rig.env.messages.size(), 1u) << typed;
    }
    TCbwPage page(u3);
    qobject_cast<QLineEdit*>(u3.SettingsEditor("Address"))->setText("127.0.0.9");
    page.Ok();
    EXPECT_EQ(u3.AddressText, "127.0.0.9");
}

TEST_F(LabJack, U3TimersAndCountersStartAtThePinOffsetAndThoseLinesAreLeftAlone)
{
    TLabJack_U3 u3;
    // One timer and both counters take FIO4, FIO5 and FIO6, the 4 in the first request being where
    // they start; the start must leave those lines unconfigured.
    u3.Timers = 1;
    u3.Counter0 = u3.Counter1 = true;
    rig.Start(u3);
    std::string log = sim.Take();
    EXPECT_TRUE(Has(log, "GoOne 1\n" + Req(1000, 1003, 4) + Req(2008, 0, 1) + Req(2008, 1, 1) + Req(2004, 0, 10) +
                             Req(1000, 1002, 1) + Req(1000, 1001, 22) + Req(1000, 1000, 1) + Req(2002, 1, 1)))
        << log;
    for (int ch = 4; ch <= 6; ++ch)
        EXPECT_FALSE(Has(log, "ePut 1 2013 " + std::to_string(ch) + " ")) << "FIO" << ch;
    EXPECT_TRUE(Has(log, Put(2013, 3, 1)) && Has(log, Put(2013, 7, 1))) << "the other lines as analog inputs";
    Step(u3);
    log = sim.Take();
    // In the step none of FIO4 to FIO6 is read, while FIO7 still is.
    for (int ch = 4; ch <= 6; ++ch)
        EXPECT_FALSE(Has(log, Req(10, ch))) << "FIO" << ch;
    EXPECT_TRUE(Has(log, Req(10, 7)));
    u3.SimStop();
    // The stop switches both counters and the timers off with single ePuts, in this order.
    EXPECT_TRUE(Has(sim.Take(), Put(2008, 0, 0) + Put(2008, 1, 0) + Put(1000, 1000, 0)));
}

TEST_F(LabJack, U3DivisorClockLeavesCounterZeroOffForTheRunButKeepsTheSetting)
{
    TLabJack_U3 u3;
    u3.ClockBase = 4; // "4 MHz / Divisor"
    u3.Counter0 = u3.Counter1 = true;
    rig.Start(u3);
    const std::string log = sim.Take();
    // With that clock counter 0 is not enabled for the run, counter 1 is, and it takes FIO4.
    EXPECT_FALSE(Has(log, Req(2008, 0, 1)));
    EXPECT_TRUE(Has(log, Req(2008, 1, 1)));
    EXPECT_TRUE(Has(log, Req(1000, 1001, 24)));
    EXPECT_TRUE(Has(log, "ePut 1 2013 5 ")) << "counter 1 took FIO4: FIO5 is free";
    EXPECT_FALSE(Has(log, "ePut 1 2013 4 "));
    u3.SimStop();
    EXPECT_TRUE(u3.Counter0) << "the user's setting stays";
    EXPECT_TRUE(cardtest::RoundTrip(u3)->Counter0) << "and is saved as made";
}

TEST_F(LabJack, U3LinesDacsAndBuzzerSendWhatTheyShouldWhenTheyShould)
{
    TLabJack_U3 u3;
    TLJPort& fio = *u3.Port(TLJPort::Flexible);
    // FIO0 digital out held high from the start, FIO1 against V ref, FIO2 against FIO3.
    TPin& out = *fio.Pins[0];
    labjack::Mode(out) = labjack::DigitalOut;
    out.IsOutput = 1;
    // A value of 5 on an output counts as high, which the first step writes as 1.
    out.SetValue(5);
    // The stored negative channels 17 and 4 go out as the x1 values 30 and 3 below.
    labjack::Negative(*fio.Pins[1]) = 17;
    labjack::Negative(*fio.Pins[2]) = 4;
    TPin& dac = *u3.Port(TLJPort::Dac)->Pins[0];
    dac.SetValue(2);
    TPin& buzzer = *u3.Port(TLJPort::BuzzerPort)->Pins[0];
    rig.Start(u3);
    // Dropping the start's calls leaves only the first step in the log.
    sim.Take();
    Step(u3);
    std::string log = sim.Take();
    EXPECT_TRUE(Has(log, Req(40, 0, 1))) << "high from the start is written in the first step";
    EXPECT_TRUE(Has(log, Req(15, 1, 0, 30)));
    EXPECT_TRUE(Has(log, Req(15, 2, 0, 3)));
    EXPECT_TRUE(Has(log, Req(20, 0, 2)));
    EXPECT_FALSE(Has(log, Req(300, 1))) << "a buzzer at 0 as made sends nothing";
    // Each entry changes the buzzer: 5 sends 300 0 0, 0 sends 300 1 50, 3 sends 300 1 30; the line
    // and the DAC stay as they were and so must not be written again.
    for (auto [v, line] : std::initializer_list<std::pair<double, std::string>>{
             {5, Req(300, 0, 0)}, {0, Req(300, 1, 50)}, {3, Req(300, 1, 30)}}) {
        buzzer.SetValue(v);
        Step(u3);
        log = sim.Take();
        EXPECT_TRUE(Has(log, line)) << v;
        EXPECT_FALSE(Has(log, Req(40, 0))) << "unchanged line not written";
        EXPECT_FALSE(Has(log, Req(20, 0))) << "unchanged DAC not written";
    }
    Step(u3);
    EXPECT_FALSE(Has(sim.Take(), "AddRequest 300")) << "an unchanged buzzer sends nothing";
    u3.SimStop();
}

TEST_F(LabJack, U3FlexiblePinDialogSetsModeAndNegativeChannel)
{
    TLabJack_U3 u3;
    TCbwPage page(u3);
    // The page hooks the pin editor; ShowPin picks FIO6 for the dialog ConfigureClick opens.
    TPinEdit* edit = PinPortDialog()->PinEdit;
    TPin* pin = u3.Port(TLJPort::Flexible)->Pins[6].get();
    edit->ShowPin(pin);
    bool negativeEnabledForDigital = true;
    Answer([&](THwPropDialog& d) {
        ComboRow(d, 0)->setCurrentIndex(1); // Digital OUT
        // Read while the dialog is open, after the mode change, since the row exists only there.
        negativeEnabledForDigital = ComboRow(d, 1)->isEnabled();
    });
    edit->ConfigureClick();
    EXPECT_FALSE(negativeEnabledForDigital);
    EXPECT_EQ(pin->IsOutput, 1);
    EXPECT_EQ(pin->DirectionSelectable, 1);
    Answer([&](THwPropDialog& d) {
        // Index 18 of the negative channel row is stored as 18.
        ComboRow(d, 0)->setCurrentIndex(2);  // Analog. IN
        ComboRow(d, 1)->setCurrentIndex(18); // 0 - 3.6
    });
    edit->ConfigureClick();
    EXPECT_EQ(pin->IsOutput, 0);
    EXPECT_EQ(labjack::Negative(*pin), 18);
    // The editor's configure hook is still set once the dialog has closed.
    EXPECT_TRUE(edit->OnConfigurePin);
    page.Ok();
}

TEST_F(LabJack, U6DifferentialPairsTemperatureAndTimerValuesOnChange)
{
    TLabJack_U6 u6;
    {
        TCbwPage page(u6);
        TPinEdit* edit = PinPortDialog()->PinEdit;
        TPin* ain2 = u6.Port(TLJPort::Ain)->Pins[2].get();
        edit->ShowPin(ain2);
        // Index 1 of AIN2's mode row stores 1 as its negative channel.
        Answer([](THwPropDialog& d) { ComboRow(d, 0)->setCurrentIndex(1); });
        edit->ConfigureClick();
        EXPECT_EQ(labjack::Negative(*ain2), 1);
        int rows = -1;
        edit->ShowPin(u6.Port(TLJPort::Ain)->Pins[3].get());
        Answer([&rows](THwPropDialog& d) { rows = d.RowCount(); });
        edit->ConfigureClick();
        EXPECT_EQ(rows, 2) << "an odd input has no mode row";
        page.Ok();
    }
    // Four timers and counter 0 take five lines, channels 4 to 8, so channel 9 is the first
    // configured again.
    u6.Timers = 4;
    for (int t = 0; t < 4; ++t)
        u6.TimerModes[size_t(t)] = 0;
    u6.Counter0 = true;
    rig.Start(u6);
    std::string log = sim.Take();
    EXPECT_TRUE(Has(log, Put(2013, 14, 1) + Put(2000, 14, 2))) << "the temperature on channel 14, code 2";
    for (int ch = 4; ch <= 8; ++ch)
        EXPECT_FALSE(Has(log, Put(2013, ch, 0))) << "FIO4..FIO7 and EIO0 are taken";
    EXPECT_TRUE(Has(log, Put(2013, 9, 0)));
    Step(u6);
    log = sim.Take();
    // AIN2 goes out as a 15 request with x1 3, AIN3 and channel 14 as plain reads.
    EXPECT_TRUE(Has(log, Req(15, 2, 0, 3)));
    EXPECT_TRUE(Has(log, Req(10, 3)));
    EXPECT_TRUE(Has(log, Req(10, 14)));
    EXPECT_TRUE(Has(log, Req(2006, 0, 0))) << "a first value of 0 is sent";
    Step(u6);
    log = sim.Take();
    EXPECT_FALSE(Has(log, "AddRequest 2006")) << "unchanged timer values are not sent again";
    // Pin 4 + 4 + 2 carries timer 2's value, so 9 here becomes the 2006 2 9 request.
    u6.TimerPort()->Pins[4 + 4 + 2]->SetValue(9);
    Step(u6);
    EXPECT_TRUE(Has(sim.Take(), Req(2006, 2, 9)));
    u6.SimStop();
    // A new run forgets what the last one sent, so the unchanged 9 goes out once more.
    rig.Start(u6);
    sim.Take();
    Step(u6);
    EXPECT_TRUE(Has(sim.Take(), Req(2006, 2, 9))) << "a new run sends them again";
    u6.SimStop();
}

TEST_F(LabJack, AFailingCallIsShownAndTheRunGoesOn)
{
    TLabJack_U6 u6;
    // Set before the start; two steps bring 1.25 to AIN0 and leave the status empty.
    sim.Result(10, 0, 1.25);
    rig.Start(u6);
    Step(u6);
    Step(u6);
    EXPECT_EQ(u6.Port(TLJPort::Ain)->Pins[0]->GetValue(), 1.25L);
    EXPECT_EQ(u6.StatusText(), "");
    // GoOne now answers 1003; after the step that receives it the status shows the entry and the
    // code.
    sim.Error("GoOne", 1003);
    Step(u6);
    Step(u6);
    EXPECT_EQ(u6.StatusText(), "GoOne: 1003");
    // Code 0 lets GoOne succeed again, and a new value arrives with no restart.
    sim.Error("GoOne", 0);
    sim.Result(10, 0, 2.5);
    Step(u6);
    Step(u6);
    EXPECT_EQ(u6.Port(TLJPort::Ain)->Pins[0]->GetValue(), 2.5L) << "the steps go on";
    u6.SimStop();

    // No module at that address: nothing but the open is tried, and the hint says so.
    sim.fn<decltype(&SimLJ_SetPresent)>("SimLJ_SetPresent")(0);
    TLabJack_UE9 ue9;
    ue9.AddressText = "2";
    rig.Start(ue9);
    Step(ue9);
    EXPECT_EQ(ue9.StatusText(), "OpenLabJack: 1001");
    EXPECT_EQ(Count(sim.Log(), "GoOne 0"), 0u);
    ue9.SimStop();
}

// A module that takes its time holds the worker, never the step: steps go
// on while GoOne is held, and the value comes in a later step. A stop waits
// for the call under way, then switches the counters and timers off.
TEST_F(LabJack, StepsGoOnWhileABatchIsHeldAndAStopWaitsForIt)
{
    TLabJack_U3 u3;
    // Counter 1 alone, so the stop must be seen switching it off.
    u3.Counter1 = true;
    TPin& fio7 = *u3.Port(TLJPort::Flexible)->Pins[7];
    sim.Result(10, 7, 1.5);
    rig.Start(u3);
    // Emptying the log of the start's calls leaves only the held batch and what follows.
    sim.Take();
    sim.Hold("GoOne");
    u3.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    // Each of these steps must return while the worker sits at the gate, with still one call held.
    for (int i = 0; i < 50; ++i)
        u3.MachEsJetzt();
    EXPECT_EQ(sim.Holding(), 1) << "the steps returned while the batch is held";
    // The held batch has not returned, so FIO7 keeps 0.
    EXPECT_EQ(fio7.GetValue(), 0.0L);
    sim.Release();
    ASSERT_TRUE(LabJackUDWorker().WaitIdle(kLabJackBoundMs));
    EXPECT_EQ(Count(sim.Log(), "GoOne 1\n"), 1u) << "one batch while it was held";
    // The next step brings the released batch's 1.5 to FIO7.
    Step(u3);
    EXPECT_EQ(fio7.GetValue(), 1.5L);

    sim.Take();
    sim.Hold("GoOne");
    u3.MachEsJetzt();
    ASSERT_TRUE(sim.Held());
    // The helper runs the stop while the gate is shut and then opens it; it fails if the stop
    // returned first.
    EXPECT_TRUE(vk::test::StopWhileHeld(LabJackUDWorker(), [&] { u3.SimStop(); }, [&] { sim.Release(); }))
        << "the stop returned while the library still held its call";
    const std::string log = sim.Take();
    // The held batch opens the log and the switching off follows it.
    EXPECT_EQ(log.find("GoOne 1\n"), 0u) << log;
    EXPECT_TRUE(Has(log, Put(2008, 1, 0) + Put(1000, 1000, 0))) << "after the held batch: " << log;
    EXPECT_EQ(sim.Overlaps(), 0);
}
