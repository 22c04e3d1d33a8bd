#pragma once
// The alarm clock component: once per second it compares the clock with the
// element's alarm time, raises "Q" when the time has passed and holds it
// until a falling edge on "|RST", the reset hotkey or a new run; the
// triggered state survives in the state file.
#include "panel/base/FrontComponent.h"
#include "panel/instruments/FP_Schaltuhr.h"
#include "platform/Clock.h"

namespace vk {

class TBTSchaltUhr : public TFrontComponentOf<TSchaltUhr> {
    VK_CLASS(TBTSchaltUhr)
public:
    ~TBTSchaltUhr() override;
    void AfterConstruction() override;
    void TimerTick() override;
    std::string GetHintText() const override;
    void SaveState(TIniFile& ini, const std::string& sheetPath) override;
    void LoadState(TIniFile& ini, const std::string& sheetPath, int mode) override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override;
    std::string GetDefaultName() const override;
    void SetFrontElement(TFP_Element* e) override;

    void ResetAlarm() { SimStart(); }
    // One evaluation (every 20th tick).
    void Evaluate();

    int32_t TickCounter = 0;
    bool PrevReset = false;
    TDateTime PrevTime = 0;
    bool Triggered = false;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

} // namespace vk
