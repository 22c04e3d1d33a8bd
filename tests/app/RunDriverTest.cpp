// The run driver with a fake event pump and timers fired by hand: how often
// and in which order it pumps and steps, the step-rate measurement, and the
// order of the stop.
#include "app/Frontpl.h"
#include "app/ProjectFiles.h"
#include "app/RunDriver.h"
#include "components/Gates.h"
#include "components/Library.h"
#include "core/ClassRegistry.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "platform/EventPump.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/GermanNumbers.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace vk {
namespace {

// Stands in for the driver's run timers. Nothing ticks by itself: a test calls Fire to play one
// event-loop tick, and the driver sees only the enabled flag it set.
class FakeTimer : public TRunTimer {
public:
    void SetEnabled(bool on) override { on_ = on; }
    bool Enabled() const override { return on_; }
    // A tick as the event loop delivers it: only while enabled.
    void Fire()
    {
        if (on_ && OnTimer)
            OnTimer();
    }

private:
    // Starts switched off, so Fire does nothing until the driver enables the timer.
    bool on_ = false;
};

// Counts its steps; the test hooks in at each step and at the stop.
class TCountBT : public TIOBauteil {
    VK_CLASS(TCountBT)
public:
    // The prefix gives the names the tests read back; the stop-order test expects this component
    // to be named CNT1.
    TCountBT() { Prefix = "CNT"; }
    // Steps is counted before the hook runs, so a hook that sees Steps == 5 is inside the fifth
    // step.
    void Calculate() override
    {
        ++Steps;
        if (OnCalc)
            OnCalc(*this);
    }
    void SimStart() override {}
    // Stops counts every SimStop call; the tests use it to check that a run stops its components
    // exactly once, and only after a running step has returned.
    void SimStop() override
    {
        ++Stops;
        if (OnStop)
            OnStop(*this);
    }
    // Saves the step count under section path.name; the stop-order test reads it back from section
    // MAIN.CNT1 to prove the states reach disk before any component stops.
    void SaveState(TIniFile& ini, const std::string& path) override
    {
        ini.WriteInteger(path + "." + Name(), "Steps", Steps);
    }
    int Steps = 0, Stops = 0;
    std::function<void(TCountBT&)> OnCalc, OnStop;
};

class RunDriverTest : public ::testing::Test {
protected:
    // Classes must be registered before CreateObjectByName can build TCountBT. Settings such as
    // SPEED.INI go to the temp folder. Message boxes are answered IDOK, so no dialog can block a
    // test. counter points into the sheet's object list.
    void SetUp() override
    {
        RegisterCoreClasses();
        RegisterComponentClasses();
        RegisterClass<TCountBT>();
        SetProgramFolder(dir.path());
        Program() = ProgramState();
        SetMessageBoxHandler([](const MessageRequest&) { return IDOK; });
        counter = static_cast<TCountBT*>(&sheet.AddObject(CreateObjectByName("TCountBT")));
    }
    // The driver holds a reference to the sheet and owns the fake timers, so it is destroyed
    // first. Then the components go, and the global program state and the separator are reset for
    // the next test.
    void TearDown() override
    {
        driver.reset();
        sheet.Objects.clear();
        Program() = ProgramState();
        SetMessageBoxHandler({});
        SetProgramFolder({});
        SetDecimalSeparator(".");
    }

    // The bare driver: no panel window, no project files.
    void MakeDriver(TFrontplatte* panel = nullptr, TProjectFiles* files = nullptr)
    {
        // The driver owns the three timers; the raw pointers kept below stay valid only until
        // driver.reset() in TearDown.
        auto s = std::make_unique<FakeTimer>();
        auto d = std::make_unique<FakeTimer>();
        auto c = std::make_unique<FakeTimer>();
        slow = s.get();
        display = d.get();
        closeTimer = c.get();
        driver = std::make_unique<TRunDriver>(sheet, panel, files, std::move(s), std::move(d), std::move(c));
        // Records every status text in order, e.g. "Start..." at the start and "---" at the stop.
        driver->OnStatusText = [this](const std::string& t) { status.push_back(t); };
    }

    test::TempDir dir;
    TPlatine sheet;
    TCountBT* counter = nullptr;
    std::unique_ptr<TRunDriver> driver;
    FakeTimer *slow = nullptr, *display = nullptr, *closeTimer = nullptr;
    std::vector<std::string> status;
};

TEST_F(RunDriverTest, FastLoopPumpsAfterEvery17thStep)
{
    MakeDriver();
    std::vector<int> pumpedAt;
    // The lambda runs at each pump the driver does. It records the step count at that moment and
    // stops the run at the third pump, so pumps come at 17, 34 and 51 and no step follows the
    // last.
    ScopedEventPump pump([&] {
        pumpedAt.push_back(counter->Steps);
        if (pumpedAt.size() == 3)
            driver->StopRun();
    });
    Program().FastMode = true;
    driver->StartRun(); // returns when the run stops
    EXPECT_EQ(pumpedAt, (std::vector<int>{17, 34, 51}));
    EXPECT_EQ(counter->Steps, 51);
    EXPECT_EQ(counter->Stops, 1);
    EXPECT_FALSE(Program().Running);
    EXPECT_FALSE(slow->Enabled());
    EXPECT_FALSE(display->Enabled());
    EXPECT_EQ(status, (std::vector<std::string>{"Start...", "---"}));
}

// In slow mode StartRun returns at once with both timers on and no step done. Each slow tick then
// does the work.
TEST_F(RunDriverTest, SlowTickPumpsAroundOneStep)
{
    MakeDriver();
    Program().FastMode = false;
    driver->StartRun();
    ASSERT_TRUE(Program().Running);
    EXPECT_TRUE(slow->Enabled());
    EXPECT_TRUE(display->Enabled());
    EXPECT_EQ(counter->Steps, 0);

    int pumps = 0;
    std::vector<int> stepsSeenAt; // the step count at each pump
    bool timerOffWhilePumping = true;
    ScopedEventPump pump([&] {
        ++pumps;
        stepsSeenAt.push_back(counter->Steps);
        // Stays true only if the 1 ms timer was off at every one of the 200 pumps, so a tick
        // cannot be delivered again while the handler is pumping.
        timerOffWhilePumping = timerOffWhilePumping && !slow->Enabled();
        // A tick delivered from inside the handler's own pumping returns at once.
        if (pumps == 50)
            driver->SlowTick();
    });
    // One tick does 100 pumps, one step and 100 more pumps. The step falls between pump 100 and
    // pump 101 (stepsSeenAt[99] is 0, stepsSeenAt[100] is 1). The nested SlowTick at pump 50 adds
    // no pump and no step.
    slow->Fire();
    EXPECT_EQ(pumps, 200);
    EXPECT_EQ(counter->Steps, 1);
    EXPECT_EQ(stepsSeenAt[99], 0);
    EXPECT_EQ(stepsSeenAt[100], 1);
    EXPECT_TRUE(timerOffWhilePumping);
    EXPECT_TRUE(slow->Enabled());
    EXPECT_FALSE(driver->SlowTickBusy);

    // In fast mode a tick only pumps.
    pumps = 0;
    Program().FastMode = true;
    slow->Fire();
    EXPECT_EQ(pumps, 100);
    EXPECT_EQ(counter->Steps, 1);

    // While a close is pending nothing happens at all.
    Program().FastMode = false;
    pumps = 0;
    // An enabled close timer means a close is pending; the tick must neither pump nor step.
    closeTimer->SetEnabled(true);
    slow->Fire();
    EXPECT_EQ(pumps, 0);
    closeTimer->SetEnabled(false);
    driver->StopRun();
    EXPECT_FALSE(slow->Enabled());
    // Stopping with no run on only switches the 1 ms timer off.
    slow->SetEnabled(true);
    // A second StopRun and a Stop with no run on leave Stops at 1: SimStop is not called again,
    // and only the timer is switched off.
    driver->StopRun();
    driver->Stop();
    EXPECT_FALSE(slow->Enabled());
    EXPECT_EQ(counter->Stops, 1);
}

// Rates below 10000 print as whole hertz. From 10000 up they print as tenths of a kilohertz, with
// the half rounded away from zero. For example, 10049 is 10.049 kHz and gives 10.0, while 10050 is
// 10.05 kHz and gives 10.1. 99950 rounds up to 100.0, and the int32 maximum gives 2147483.6.
TEST(StepRateText, TenthsOfAKilohertzRoundAHalfAwayFromZero)
{
    const struct {
        int32_t rate;
        const char* dot;
    } cases[] = {{9999, "9999 Hz"},        {10000, "10.0 kHz"},   {10049, "10.0 kHz"},
                 {10050, "10.1 kHz"},      {12345, "12.3 kHz"},   {12349, "12.3 kHz"},
                 {12350, "12.4 kHz"},      {99950, "100.0 kHz"},  {100250, "100.3 kHz"},
                 {2147483647, "2147483.6 kHz"}};
    for (const char* sep : {".", ","}) {
        SetDecimalSeparator(sep);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.rate);
            std::string want = c.dot;
            // The table is written with a dot; for each separator the expected text takes that
            // separator instead.
            if (const size_t at = want.find('.'); at != std::string::npos)
                want.replace(at, 1, sep);
            EXPECT_EQ(StepRateText(c.rate), want);
        }
    }
    SetDecimalSeparator("");
}

// The German locale would format with a comma. This checks that StepRateText follows only the
// separator the program set.
TEST(StepRate, TextKeepsTheProgramsSeparatorOnAGermanDesktop)
{
    test::GermanNumbers de;
    ASSERT_TRUE(de.ok()) << "the locale de_DE.UTF-8 is missing: run scripts/setup.sh";
    SetDecimalSeparator(".");
    EXPECT_EQ(StepRateText(12345), "12.3 kHz");
    SetDecimalSeparator(",");
    EXPECT_EQ(StepRateText(987654), "987,7 kHz");
    SetDecimalSeparator("");
}

// Every 20th display tick the driver takes sheet.Plan.StepCount as the measured rate, shows its
// text and sets both the step count and DisplayTicks back to 0. Ticks 1 to 19 show nothing. For
// example, 12345 steps give "12,3 kHz".
TEST_F(RunDriverTest, StepRateOnceASecond)
{
    SetDecimalSeparator(",");
    const struct {
        int steps;
        const char* text;
    } cases[] = {{0, "0 Hz"}, {9999, "9999 Hz"}, {10000, "10,0 kHz"}, {12345, "12,3 kHz"}, {987654, "987,7 kHz"}};
    MakeDriver();
    Program().FastMode = false;
    driver->StartRun();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        status.clear();
        sheet.Plan.StepCount = c.steps;
        for (int i = 0; i < 19; ++i)
            display->Fire();
        EXPECT_TRUE(status.empty());
        EXPECT_EQ(driver->DisplayTicks, 19);
        display->Fire();
        EXPECT_EQ(status, std::vector<std::string>{c.text});
        EXPECT_EQ(Program().MeasuredStepRate, c.steps);
        EXPECT_EQ(sheet.Plan.StepCount, 0);
        EXPECT_EQ(driver->DisplayTicks, 0);
    }
    // No ticks count while a close is pending.
    closeTimer->SetEnabled(true);
    display->Fire();
    EXPECT_EQ(driver->DisplayTicks, 0);
}

// Each display tick sends the hint for PinUnderMouse. A value pin shows "name = value" through
// FloatToText, a pin named $TXT shows its Text, and no pin sends an empty hint.
TEST_F(RunDriverTest, PinUnderTheMouseShowsItsValue)
{
    MakeDriver();
    std::vector<std::string> hints;
    driver->OnPinHint = [&](const std::string& t) { hints.push_back(t); };
    auto& gate = static_cast<TIOBauteil&>(sheet.AddObject(CreateObjectByName("TBTAnd")));
    Program().FastMode = false;
    driver->StartRun();
    TBauteilPin& pin = gate.Out(0);
    pin.Value = 2.5L;
    driver->PinUnderMouse = &pin;
    display->Fire();
    TBauteilPin& text = gate.In(0);
    // With this name the hint shows the pin's Text in place of its Value ("$TXT = hello").
    text.SetName("$TXT");
    text.Text = "hello";
    driver->PinUnderMouse = &text;
    display->Fire();
    driver->PinUnderMouse = nullptr;
    display->Fire();
    EXPECT_EQ(hints, (std::vector<std::string>{pin.Name + " = " + FloatToText(2.5L), "$TXT = hello", ""}));

    // A stop takes the value hint away; no display tick follows to do it.
    driver->PinUnderMouse = &pin;
    display->Fire();
    hints.clear();
    // StopRun itself sends the empty hint and clears PinUnderMouse, since no display tick comes
    // after a stop.
    driver->StopRun();
    EXPECT_EQ(hints, std::vector<std::string>{""});
    EXPECT_EQ(driver->PinUnderMouse, nullptr);
}

TEST_F(RunDriverTest, StopAskedForInsideAStepWaitsForTheStepToReturn)
{
    MakeDriver();
    // Every pump asks for a stop, including the one a component causes from inside its own step.
    ScopedEventPump pump([&] { driver->StopRun(); });
    int stopsWhenPumpReturned = -1;
    counter->OnCalc = [&](TCountBT& c) {
        if (c.Steps == 5) {
            // A component waiting on its device lets the events run; Esc comes.
            ProcessMessages();
            // Taken right after the nested pump. The stop has only been requested: the run is
            // still on and SimStop has not run yet.
            stopsWhenPumpReturned = c.Stops;
            EXPECT_TRUE(Program().StopRequested);
            EXPECT_TRUE(Program().Running);
        }
    };
    Program().FastMode = true;
    driver->StartRun();
    // The run stops once step 5 has returned. Exactly 5 steps and 1 stop are done, and both flags
    // are clear again.
    EXPECT_EQ(stopsWhenPumpReturned, 0);
    EXPECT_EQ(counter->Steps, 5);
    EXPECT_EQ(counter->Stops, 1);
    EXPECT_FALSE(Program().Running);
    EXPECT_FALSE(Program().StopRequested);
}

TEST_F(RunDriverTest, SpeedChoiceDuringARun)
{
    MakeDriver();
    int pumps = 0, depth = 0, maxDepth = 0;
    std::function<void()> onPump;
    // depth and maxDepth count how deeply pumps are nested. A second fast loop started inside the
    // first would push maxDepth above 1.
    ScopedEventPump pump([&] {
        ++pumps;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        if (onPump)
            onPump();
        --depth;
    });
    // "Slow" chosen from inside the fast loop ends the loop; the run goes on.
    onPump = [&] {
        // Choosing slow at the first pump, at step 17, ends the fast loop and makes StartRun
        // return. The run stays on with the 1 ms timer enabled, and the choice is saved as Fast=0.
        if (pumps == 1)
            driver->SetFastMode(false);
    };
    Program().FastMode = true;
    driver->StartRun();
    EXPECT_TRUE(Program().Running);
    EXPECT_EQ(counter->Steps, 17);
    EXPECT_TRUE(slow->Enabled());
    {
        // The braces close this reader before the driver writes the file again.
        TIniFile ini(dir.file("Settings/SPEED.INI"));
        EXPECT_EQ(ini.ReadString("Speed", "Fast", "?"), "0");
    }
    onPump = nullptr;
    slow->Fire();
    EXPECT_EQ(counter->Steps, 18);

    // "Fast" enters the loop from the speed box; "Slow" and "Fast" again
    // inside it do not start a second loop inside the first.
    pumps = 0;
    // The loop entered at step 18 pumps where the step count reaches a multiple of 17 (34, then
    // 51), not 17 steps after it began. Switching slow and then fast again at the first of these
    // pumps keeps the same loop going; the second pump stops the run.
    onPump = [&] {
        if (pumps == 1) {
            driver->SetFastMode(false);
            driver->SetFastMode(true);
        }
        if (pumps == 2)
            driver->StopRun();
    };
    driver->SetFastMode(true);
    EXPECT_EQ(counter->Steps, 51); // pumps at 34 and 51
    EXPECT_EQ(maxDepth, 1);
    EXPECT_FALSE(Program().Running);
    // With no run on, choosing a speed only stores it.
    driver->SetFastMode(true);
    EXPECT_EQ(counter->Steps, 51);
    TIniFile ini(dir.file("Settings/SPEED.INI"));
    EXPECT_EQ(ini.ReadString("Speed", "Fast", "?"), "1");
}

TEST_F(RunDriverTest, ComponentErrorsAreShownOncePerRunAndTheRunGoesOn)
{
    MakeDriver();
    std::vector<std::string> errors;
    driver->OnStepError = [&](const std::string& e) { errors.push_back(e); };
    // Every step from the third on throws. The run goes on anyway: the odd pump at step 17
    // continues, and the even pump at step 34 stops it.
    counter->OnCalc = [](TCountBT& c) {
        if (c.Steps >= 3)
            throw std::runtime_error("division by zero");
    };
    int pumps = 0;
    ScopedEventPump pump([&] {
        if (++pumps % 2 == 0)
            driver->StopRun();
    });
    Program().FastMode = true;
    driver->StartRun();
    // Steps 3 to 34 all fail, 32 errors in all. StepErrors counts them, but OnStepError is told
    // only the first.
    EXPECT_EQ(errors, std::vector<std::string>{"division by zero"}) << "not once per failing step";
    EXPECT_EQ(counter->Steps, 34);
    EXPECT_GT(driver->StepErrors, 20);
    // The pump counter carries on: pump 3 continues, pump 4 stops. The new run shows its own first
    // error, so two are shown in all.
    driver->StartRun();
    EXPECT_EQ(errors.size(), 2u) << "the next run shows its first error again";
}

TEST_F(RunDriverTest, CloseDuringARunStopsAndClosesAgainLater)
{
    MakeDriver();
    int closes = 0;
    driver->OnCloseAgain = [&] { ++closes; };
    // With no run on, the window may close at once.
    EXPECT_TRUE(driver->CloseQuery());
    bool allowed = true;
    ScopedEventPump pump([&] { allowed = driver->CloseQuery(); });
    Program().FastMode = true;
    // A close asked for during a run is refused. The run stops and the close timer is armed;
    // firing that timer calls OnCloseAgain once and clears the pending close.
    driver->StartRun();
    EXPECT_FALSE(allowed);
    EXPECT_FALSE(Program().Running);
    EXPECT_EQ(counter->Stops, 1);
    EXPECT_TRUE(driver->ClosePending());
    EXPECT_EQ(closes, 0);
    closeTimer->Fire();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(driver->ClosePending());
}

TEST_F(RunDriverTest, CloseFromInsideAStepStopsAfterTheStep)
{
    MakeDriver();
    bool allowed = true;
    int stopsAtClose = -1;
    counter->OnCalc = [&](TCountBT& c) {
        if (c.Steps == 2) {
            // Asked inside step 2, the close is refused and the components are not yet stopped.
            // The run ends once the step has returned.
            allowed = driver->CloseQuery();
            stopsAtClose = c.Stops;
        }
    };
    Program().FastMode = true;
    driver->StartRun();
    EXPECT_FALSE(allowed);
    EXPECT_EQ(stopsAtClose, 0);
    EXPECT_EQ(counter->Steps, 2);
    EXPECT_EQ(counter->Stops, 1);
    EXPECT_TRUE(driver->ClosePending());
}

TEST_F(RunDriverTest, LineStatesEndWithTheRunAndComeBackWithTheNext)
{
    MakeDriver();
    Program().FastMode = false;
    // Without a run, only the sheet's setting changes; components take the line-state flag at
    // StartRun and lose it at StopRun, while the sheet keeps the setting for the next run.
    driver->SetLineStates(true); // no run: only the setting
    EXPECT_FALSE(counter->ShowLineStates);
    driver->StartRun();
    EXPECT_TRUE(counter->ShowLineStates);
    driver->StopRun();
    EXPECT_FALSE(counter->ShowLineStates);
    EXPECT_TRUE(sheet.ShowLineStates);
    driver->StartRun();
    EXPECT_TRUE(counter->ShowLineStates);
    // During a run, a change reaches the components at once.
    driver->SetLineStates(false);
    EXPECT_FALSE(counter->ShowLineStates);
    driver->StopRun();
}

// With the panel window and the project files: the backup before the run,
// the states saved before anything stops, the order of the stop.
TEST_F(RunDriverTest, StartAndStopOrder)
{
    SetUiLanguage(1);
    TFrontplatte win;
    SetPanelSeam(&win.Binding());
    // The project files and the panel window together make the driver write the backup and the
    // state file.
    TProjectFiles files(sheet, win);
    files.ClearProject();
    // counter points to a component added after ClearProject; only this one carries the hooks set
    // below.
    counter = static_cast<TCountBT*>(&sheet.AddObject(CreateObjectByName("TCountBT")));
    MakeDriver(&win, &files);
    std::vector<std::string> log;
    // The expected order is lock at the start, then unlock at the stop before any component is
    // stopped.
    driver->OnLockEditing = [&](bool on) { log.push_back(on ? "lock" : "unlock"); };
    const std::string stateFile = dir.file("UNSAVED_Default.set");
    // At SimStop the window is already back in design mode and the run flag is clear. The state
    // file already holds the 34 steps.
    counter->OnStop = [&](TCountBT& c) {
        log.push_back("stop " + c.Name());
        // Design mode and the states on disk before the components stop.
        EXPECT_FALSE(win.RunMode());
        EXPECT_FALSE(Program().Running);
        TIniFile ini(stateFile);
        EXPECT_EQ(ini.ReadInteger("MAIN." + c.Name(), "Steps", -1), 34) << test::TempDir::read(stateFile);
    };
    // While the fast loop runs, the window stays in run mode; the pump at step 34 stops the run.
    ScopedEventPump pump([&] {
        EXPECT_TRUE(win.RunMode());
        if (counter->Steps == 34)
            driver->StopRun();
    });
    Program().FastMode = true;
    driver->StartRun();
    EXPECT_EQ(log, (std::vector<std::string>{"lock", "unlock", "stop CNT1"}));
    // The backup of the unsaved project; the project stays unnamed.
    EXPECT_TRUE(std::filesystem::exists(dir.file("Backup.prj")));
    EXPECT_EQ(files.ProjectFileName(), "");
    EXPECT_EQ(win.Opt.AutoSave, true);
}

} // namespace
} // namespace vk
