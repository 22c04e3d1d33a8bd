#pragma once
// The RGB LED's component: three voltages, 0..5 V each, mixed into the
// LED's colour. It keeps its last colour after a run.
#include "panel/controls/FP_PanelLED.h"
#include "panel/base/FrontComponent.h"

namespace vk {

class TBTRGB_LED : public TFrontComponentOf<TPLED> {
    VK_CLASS(TBTRGB_LED)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void NameInputs() override;
    void Calculate() override;

    // 0..5 V -> 0..255, halves to even; below 0 V (or no number) 0.
    static uint32_t Channel(Extended volts);

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

} // namespace vk
