#pragma once
// The week timer and the day timer elements: a sorted list of switch times,
// the current date and time on the panel, and the switching logic that
// their components evaluate once per second. The day timer is the week
// timer without weekdays.
#include "panel/base/FP_Element.h"
#include "panel/instruments/SchaltZeit.h"

#include <functional>

namespace vk {

class TWochenSchaltuhr : public TFP_Element {
    VK_ELEMENT(TWochenSchaltuhr)
public:
    TWochenSchaltuhr() : TWochenSchaltuhr(true) {}

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebSubmit(const std::string& value) override;

    void InvalidateFace();
    void CheckSwitchTimes() { Timer.Check(); }
    void ResetSwitchTimes() { Timer.Reset(); }
    bool State() const { return Timer.State; }
    bool IsWeekTimer() const { return Timer.Week; }
    const TSwitchTimes& SwitchTimes() const { return Timer.List; }
    // Replaces the list (sorted), resynchronises and repaints.
    void SetSwitchTimes(TSwitchTimes list);

    TColor TextColor = 0;
    int32_t Tag = 0;
    TSwitchTimer Timer;
    // Tests watch what is invalidated; the widget's update() runs when unset.
    std::function<void(const TRect&)> InvalidateHook;

protected:
    explicit TWochenSchaltuhr(bool week);
    int32_t HelpContextId() const { return Timer.Week ? 18215 : 18210; }
};

class TTagesSchaltuhr : public TWochenSchaltuhr {
    VK_ELEMENT(TTagesSchaltuhr)
public:
    TTagesSchaltuhr() : TWochenSchaltuhr(false) {}
};

} // namespace vk
