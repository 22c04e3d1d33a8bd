#pragma once
// The stopwatch element: elapsed time on the performance counter, shown as
// "hh:mm:ss:fff" (tenths only while running), started, stopped and reset by
// its component, a pop-up menu and ten hotkeys.
#include "panel/base/FP_Element.h"

#include <functional>
#include <string>

class QMenu;

namespace vk {

class TStopUhr : public TFP_Element {
    VK_ELEMENT(TStopUhr)
public:
    TStopUhr();
    ~TStopUhr() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;

    // The text of the elapsed count; stops the watch at 99 hours.
    std::string FormatElapsed();
    // New display text; invalidates only the cells that changed.
    void UpdateDisplay();
    // 1 start, 2 stop, 3 reset (through the callbacks); 0 nothing.
    void MenuClick(int tag);
    void HotkeyAction(int action) { MenuClick(action); }
    QMenu* PopupMenu() const { return popup_; }
    int64_t ElapsedTicks() const { return CurrentCount - StartCount; }

    TColor TextColor = 0;
    bool Running = false;
    std::string DisplayText = "00:00:00:000";
    std::string ShownText = "00:00:00:000";
    int64_t StartCount = 0;
    int64_t CurrentCount = 0;
    std::function<void()> OnStart, OnStop, OnReset;
    // Tests watch what is invalidated; the widget's update() runs when unset.
    std::function<void(const TRect&)> InvalidateHook;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void CreatePopupMenu();
    void invalidate(const TRect& r);
    QMenu* popup_ = nullptr;
};

} // namespace vk
