#pragma once
// The LED bar component and what it shares with the light bar's: one input
// value passed to the bar when it changed; a run starts with the bar empty.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_LEDbar.h"

namespace vk {

class TBarComponent : public TFrontComponentOf<TBarElement> {
public:
    void NameInputs() override;
    void NameOutputs() override {}
    void Calculate() override;
    // Empties the bar at once, whatever its attack and decay.
    void SimStart() override;

private:
    TLastPassed<Extended> last_;
};

class TBTLedBar : public TBarComponent {
    VK_CLASS(TBTLedBar)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void SimStart() override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

} // namespace vk
