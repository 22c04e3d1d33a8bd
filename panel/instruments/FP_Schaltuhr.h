#pragma once
// The alarm clock element: the alarm time and weekday (0 every day), the
// current weekday and time above the alarm on the panel, and five hotkeys
// that reset the alarm through the component.
#include "panel/base/FP_Element.h"

#include <functional>

namespace vk {

class TSchaltUhr : public TFP_Element {
    VK_ELEMENT(TSchaltUhr)
public:
    TSchaltUhr();

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebSubmit(const std::string& value) override;

    void InvalidateTime();
    // 1 resets the alarm through the callback.
    void HotkeyAction(int action);
    // Sets the alarm time of day; false (nothing changed) when out of range.
    bool SetAlarm(int hour, int minute, int second);
    int AlarmSecondOfDay() const;

    TColor TextColor = 0;
    TColor AlarmColor = 0x000080;
    TStringList DayNames;
    std::function<void()> OnReset;
    double AlarmTime = 0;   // fraction of a day
    int32_t Day = 0;        // 0 every day, 1 Sunday .. 7 Saturday
    std::function<void(const TRect&)> InvalidateHook;
};

} // namespace vk
