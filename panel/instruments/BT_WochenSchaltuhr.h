#pragma once
// The week and day timer components: no inputs, "Q" high while the
// element's switch is on; the element evaluates its switch times on every
// 20th tick of 50 ms.
#include "panel/base/FrontComponent.h"
#include "panel/instruments/FP_Schaltuhr_woechentlich.h"

namespace vk {

// The clock picture of the time switches and the alarm clock.
void PaintClockSymbol(TCanvas& canvas, int32_t cx, int32_t cy, TColor pen);

class TBTWochenSchaltuhr : public TFrontComponentOf<TWochenSchaltuhr> {
    VK_CLASS(TBTWochenSchaltuhr)
public:
    void AfterConstruction() override;
    void TimerTick() override;
    void SimStart() override;
    void NameInputs() override {}
    void NameOutputs() override;
    std::string GetDefaultName() const override;

    int32_t TickCounter = 0;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

class TBTTagesSchaltuhr : public TBTWochenSchaltuhr {
    VK_CLASS(TBTTagesSchaltuhr)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
};

} // namespace vk
