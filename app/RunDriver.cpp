#include "app/RunDriver.h"

#include "panel/base/FP_Designer.h"
#include "app/Frontpl.h"
#include "app/ProjectFiles.h"
#include "app/HardwareSettings.h"
#include "comm/NetLinks.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "platform/EventPump.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"

#include <QTimer>
#include <exception>

namespace vk {

namespace {

class TQtRunTimer final : public TRunTimer {
public:
    explicit TQtRunTimer(int intervalMs)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (OnTimer)
                OnTimer();
        });
    }
    void SetEnabled(bool on) override
    {
        if (on && !timer_.isActive())
            timer_.start();
        else if (!on)
            timer_.stop();
    }
    bool Enabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<TRunTimer> MakeRunTimer(int intervalMs) { return std::make_unique<TQtRunTimer>(intervalMs); }

std::string StepRateText(int32_t rate)
{
    if (rate < 10000)
        return std::to_string(rate) + " Hz";
    // Whole tenths of a kHz, halves away from zero: 12350 steps are 12.4 kHz
    // (in binary 12.35 lies just below the half).
    const int64_t tenths = (int64_t(rate) + 50) / 100;
    return std::to_string(tenths / 10) + DecimalSeparator() + std::to_string(tenths % 10) + " kHz";
}

TRunDriver::TRunDriver(TPlatine& root, TFrontplatte* panel, TProjectFiles* files, std::unique_ptr<TRunTimer> slow,
                       std::unique_ptr<TRunTimer> display, std::unique_ptr<TRunTimer> close)
    : root_(root), panel_(panel), files_(files), slow_(slow ? std::move(slow) : MakeRunTimer(1)),
      display_(display ? std::move(display) : MakeRunTimer(50)),
      close_(close ? std::move(close) : MakeRunTimer(kCloseAgainMs))
{
    slow_->SetEnabled(false);
    display_->SetEnabled(false);
    close_->SetEnabled(false);
    slow_->OnTimer = [this] { SlowTick(); };
    display_->OnTimer = [this] { DisplayTick(); };
    close_->OnTimer = [this] {
        close_->SetEnabled(false);
        if (OnCloseAgain)
            OnCloseAgain();
    };
}

TRunDriver::~TRunDriver()
{
    slow_->OnTimer = nullptr;
    display_->OnTimer = nullptr;
    close_->OnTimer = nullptr;
}

bool TRunDriver::Running() const { return Program().Running; }

bool TRunDriver::ClosePending() const { return close_->Enabled(); }

void TRunDriver::StartRun()
{
    if (!Program().Running)
        StartSimulation();
}

void TRunDriver::StopRun()
{
    if (!Program().Running)
        return;
    // A key pumped from inside a step (a component waiting on its device):
    // stopping here would stop the components under the running step. The
    // step's waits end on the flag and the stop follows when it returns.
    if (root_.InStep()) {
        Program().StopRequested = true;
        return;
    }
    Stop();
}

void TRunDriver::StartButtonMouseMove()
{
    if (StartPending)
        StartSimulation();
}

void TRunDriver::StartSimulation()
{
    if (panel_)
        panel_->NormalBounds = {panel_->x(), panel_->y(), panel_->x() + panel_->width(),
                                panel_->y() + panel_->height()};
    if (!Program().RunOnly && files_)
        files_->SaveBackup();
    if (Program().RunOnly)
        LoadHardwareIniFile(root_);
    StartPending = false;
    if (Program().Running)
        return;

    if (OnStatusText)
        OnStatusText("Start...");
    // A run is no edit: what it changes on the panel does not make an
    // unchanged project one to save.
    modifiedAtStart_ = !files_ || files_->CheckModified();
    Program().StopRequested = false;
    Program().CloseRequested = false;
    StepErrors = 0;
    root_.PrepareSimulation();
    Program().MeasuredStepRate = 0;
    if (panel_) {
        if (TDesign* d = panel_->CurrentDesign()) {
            d->Unselect(-1);
            d->RestoreZOrder();
        }
        panel_->SetRunMode(true);
    }
    if (OnLockEditing)
        OnLockEditing(true);
    if (panel_)
        panel_->show();
    root_.Plan.StepCount = 0;
    DisplayTicks = 0;
    display_->SetEnabled(true);
    Program().Running = true;
    slow_->SetEnabled(true);
    if (OnRepaintSheet)
        OnRepaintSheet();

    const std::string project = files_ ? files_->ProjectFileName() : std::string();
    if (panel_) {
        if (panel_->Opt.AutoSave)
            panel_->LoadDefaultSettings(project);
        else
            panel_->RootDesign()->ApplyDefaultState();
        panel_->show();
    }
    LoadComponentStates(project);
    if (panel_) {
        if (TDesign* d = panel_->CurrentDesign()) {
            d->RefreshTransparency();
            d->update();
        }
    }
    NetLinks().RunStarted();
    if (panel_)
        panel_->StartWebLink();
    if (Program().FastMode)
        RunFast();
}

void TRunDriver::step()
{
    try {
        root_.SimStep();
    } catch (const std::exception& e) {
        // The run goes on after the report, in both modes alike.
        if (++StepErrors == 1 && OnStepError)
            OnStepError(e.what());
    }
}

bool TRunDriver::stopIfRequested()
{
    if (!Program().StopRequested || root_.InStep())
        return false;
    Program().StopRequested = false;
    const bool close = Program().CloseRequested;
    Program().CloseRequested = false;
    if (Program().Running)
        Stop();
    // A stand-alone program asked to end from inside its circuit closes as
    // its window would: from the event loop, once the run has stopped.
    if (close && OnCloseAgain)
        OnCloseAgain();
    return true;
}

void TRunDriver::RunFast()
{
    // Choosing "Slow" and "Fast" again from a pump inside this loop would
    // nest a second loop; the outer one simply goes on.
    if (fastDepth_ > 0)
        return;
    ++fastDepth_;
    while (Program().Running && Program().FastMode) {
        step();
        if (stopIfRequested())
            break;
        if (root_.Plan.StepCount % kFastPumpEvery == 0) {
            ProcessMessages();
            stopIfRequested();
        }
    }
    --fastDepth_;
}

void TRunDriver::SlowTick()
{
    if (SlowTickBusy || ClosePending())
        return;
    SlowTickBusy = true;
    slow_->SetEnabled(false);
    for (int i = 0; i < kSlowPumps; ++i)
        ProcessMessages();
    if (Program().Running && !Program().FastMode && !root_.InStep()) {
        step();
        if (!stopIfRequested())
            for (int i = 0; i < kSlowPumps; ++i)
                ProcessMessages();
    }
    stopIfRequested();
    SlowTickBusy = false;
    if (Program().Running)
        slow_->SetEnabled(true);
}

void TRunDriver::DisplayTick()
{
    if (ClosePending() || !Program().Running)
        return;
    if (++DisplayTicks >= kTicksPerSecond) {
        Program().MeasuredStepRate = root_.Plan.StepCount;
        if (OnStatusText)
            OnStatusText(StepRateText(Program().MeasuredStepRate));
        DisplayTicks = 0;
        root_.Plan.StepCount = 0;
    }
    root_.TimerTickAll();
    if (OnPinHint) {
        if (TBauteilPin* p = PinUnderMouse)
            OnPinHint(p->Name + " = " + (p->IsStringPin() ? p->Text : FloatToText(p->Value)));
        else
            OnPinHint({});
    }
}

void TRunDriver::Stop()
{
    slow_->SetEnabled(false);
    if (!Program().Running)
        return;
    display_->SetEnabled(false);
    Program().Running = false;
    Program().StopRequested = false;

    // The states are taken before anything below changes them.
    const std::string project = files_ ? files_->ProjectFileName() : std::string();
    // A folder that cannot be written costs the retained states, never the
    // stop: the message, and the program goes on with the project intact.
    SavePanelSettingsAndStates(panel_, root_, project);
    if (panel_)
        panel_->SetRunMode(false);
    if (OnLockEditing)
        OnLockEditing(false);
    if (OnStatusText)
        OnStatusText("---");
    // The pin hint shows a run value: it goes with the run.
    PinUnderMouse = nullptr;
    if (OnPinHint)
        OnPinHint({});
    if (root_.ShowLineStates) {
        // The wires lose their states; the setting stays for the next run.
        root_.SetShowLineStates(false);
        root_.ShowLineStates = true;
    }
    root_.SimStopAll();
    if (OnRepaintSheet)
        OnRepaintSheet();
    if (panel_ && panel_->CurrentDesign())
        panel_->ShowDesign(panel_->CurrentDesign());
    NetLinks().RunStopped();
    if (panel_) {
        panel_->SetPublishMode(panel_->Web.PublishMode);
        if (!panel_->Opt.AutoSave)
            panel_->RootDesign()->ApplyDefaultState();
        panel_->raise();
    }
    if (files_ && !modifiedAtStart_)
        files_->MarkUnmodified();
}

void TRunDriver::SetFastMode(bool fast)
{
    Program().FastMode = fast;
    try {
        TIniFile ini(SettingsFile("Settings/SPEED.INI"));
        ini.WriteBool("Speed", "Fast", fast);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        // The mode still changes; only its setting for the next start is lost.
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
    }
    if (fast)
        RunFast();
    else if (Program().Running)
        slow_->SetEnabled(true);
}

bool TRunDriver::CloseQuery()
{
    if (!Program().Running)
        return true;
    // From inside a step (a wait pumped the close) the stop follows when the
    // step has returned, before the second close comes.
    StopRun();
    close_->SetEnabled(true);
    return false;
}

void TRunDriver::SaveComponentStates(const std::string& projectFile)
{
    vk::SaveComponentStates(root_, projectFile);
}

void TRunDriver::LoadComponentStates(const std::string& projectFile)
{
    vk::LoadComponentStates(root_, projectFile);
}

void TRunDriver::SetLineStates(bool on)
{
    if (Program().Running)
        root_.SetShowLineStates(on);
    root_.ShowLineStates = on;
    if (panel_)
        panel_->raise();
}

void TRunDriver::SetLiveStates(bool on)
{
    root_.SetShowLiveStates(on);
    root_.ShowLiveStates = on;
    if (panel_)
        panel_->raise();
}

} // namespace vk
