#pragma once
// Starts, drives and stops a run of the top sheet: the fast loop that lets
// the event queue run every 17th step, the 1 ms timer that runs one step
// between two times 100 event passes, the 50 ms timer with the step rate and
// the display ticks, and the stop with the retained states saved before the
// components stop. Everything runs in the user-interface thread; events are
// pumped through ProcessMessages() so tests drive it with a fake pump and
// timers they fire by hand.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vk {

class TBauteilPin;
class TFrontplatte;
class TPlatine;
class TProjectFiles;

// A timer that delivers its ticks in the user-interface thread and may be
// switched on and off from its own handler.
class TRunTimer {
public:
    virtual ~TRunTimer() = default;
    virtual void SetEnabled(bool on) = 0;
    virtual bool Enabled() const = 0;
    std::function<void()> OnTimer;
};

// A precise Qt timer with the interval in milliseconds.
std::unique_ptr<TRunTimer> MakeRunTimer(int intervalMs);

// "12345" steps -> "12.3 kHz" (decimal separator of the system), below
// 10000 the plain number and " Hz".
std::string StepRateText(int32_t stepsPerSecond);

class TRunDriver {
public:
    static constexpr int kFastPumpEvery = 17;
    // How long after a refused close during a run the close is asked again.
    static constexpr int kCloseAgainMs = 30;
    static constexpr int kSlowPumps = 100;
    static constexpr int kTicksPerSecond = 20;

    // Timers left empty are made with MakeRunTimer (1 ms, 50 ms, 1000 ms).
    // panel and files may be null (tests of the bare driver).
    TRunDriver(TPlatine& root, TFrontplatte* panel, TProjectFiles* files,
               std::unique_ptr<TRunTimer> slowTimer = {}, std::unique_ptr<TRunTimer> displayTimer = {},
               std::unique_ptr<TRunTimer> closeTimer = {});
    ~TRunDriver();
    TRunDriver(const TRunDriver&) = delete;
    TRunDriver& operator=(const TRunDriver&) = delete;

    // F9, the start button's move after its click, " /RUN": when no run is
    // on, start one. In fast mode this returns when the run stops or slow
    // mode is chosen.
    void StartRun();
    // Esc, the stop button, closing the panel window in run mode. Called
    // from inside a step (a component's wait pumped the key), the stop is
    // done when the outermost step has returned.
    void StopRun();
    void StartSimulation();
    void RunFast();
    // SB_StopClick: the stop itself.
    void Stop();
    // The start button: a click only marks the start; the run begins at the
    // button's next mouse move, after the click was handled.
    void StartButtonClick() { StartPending = true; }
    void StartButtonMouseMove();
    // The speed box: index 0 fast. Writes the setting, enters the fast loop
    // or lets the 1 ms timer step.
    void SetFastMode(bool fast);

    // Timer handlers (public for the tests' fake timers).
    void SlowTick();
    void DisplayTick();

    // Closing the main window: true when it may close now; during a run the
    // run stops and the close is repeated through OnCloseAgain once the
    // event loop has run (30 ms later; again while the run still stops).
    bool CloseQuery();
    bool ClosePending() const;
    // A step loop (fast run, slow tick) is on the stack below a pumped
    // event: the driver must outlive it, so a close waits until it returned.
    bool InLoop() const { return fastDepth_ > 0 || SlowTickBusy; }

    // The retained-state file of a project (UNSAVED_Default.set in the
    // data folder for a project without a name).
    void SaveComponentStates(const std::string& projectFile);
    void LoadComponentStates(const std::string& projectFile);

    // Line-state and live-state buttons.
    void SetLineStates(bool on);
    void SetLiveStates(bool on);

    bool Running() const;
    bool StartPending = false;
    bool SlowTickBusy = false;
    int DisplayTicks = 0;
    // Set by the sheet view while the mouse is over a pin's stub.
    TBauteilPin* PinUnderMouse = nullptr;

    // ---- the main window's side, filled by it (TForm1::CreatePanelWindow);
    // a test of the bare driver fills what it watches ----
    std::function<void(const std::string&)> OnStatusText;   // "Start...", rate, "---"
    std::function<void(bool running)> OnLockEditing;         // also the sheet cursor and tool buttons
    std::function<void()> OnRepaintSheet;
    std::function<void(const std::string& text)> OnPinHint;  // empty: hide the hint box
    std::function<void()> OnCloseAgain;                      // the deferred close
    // A component's error that left a step: the first of a run is shown,
    // the run goes on (a failing component would otherwise report at every
    // step). StepErrors counts them all.
    std::function<void(const std::string& text)> OnStepError;
    int StepErrors = 0;

    TRunTimer& SlowTimer() { return *slow_; }
    TRunTimer& DisplayTimer() { return *display_; }
    TRunTimer& CloseTimer() { return *close_; }

private:
    // One step of the top sheet; a component error is reported, not thrown.
    void step();
    // After an outermost step: a stop asked for inside it happens now.
    bool stopIfRequested();

    TPlatine& root_;
    TFrontplatte* panel_;
    TProjectFiles* files_;
    std::unique_ptr<TRunTimer> slow_, display_, close_;
    int fastDepth_ = 0;
    bool modifiedAtStart_ = true;
};

} // namespace vk
