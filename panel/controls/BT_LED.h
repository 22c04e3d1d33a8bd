#pragma once
// The single LED's component: lights its element from one input, and with
// sensor outputs reports the mouse over ("S") and the right ("R") and left
// ("L") button held on the LED.
#include "panel/controls/FP_PanelLED.h"
#include "panel/base/FrontComponent.h"

namespace vk {

class TBTLed : public TFrontComponentOf<TPLED> {
    VK_CLASS(TBTLed)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void NameInputs() override;
    void NameOutputs() override;
    int EditProperties() override;
    // Sensor outputs on (3) or off (0).
    bool AcceptsPinCounts(int32_t in, int32_t out) const override
    {
        return in == InputCount && (out == 0 || out == 3);
    }
    void SimStart() override;
    void Calculate() override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    bool SymbolStateChanged() override { return Element() && drawn_.Changed(Element()->Eingeschaltet); }

private:
    bool last_ = false;
    TLastPassed<bool> drawn_;
};

// The filled circle of the LED symbols.
void PaintLedSymbol(TCanvas& canvas, int32_t cx, int32_t cy, TColor fill);

} // namespace vk
