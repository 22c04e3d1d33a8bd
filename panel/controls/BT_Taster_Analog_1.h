#pragma once
// The two-input changeover with a push-button element.
#include "panel/controls/Bt_Schalter_Analog_1.h"

namespace vk {

class TBTAnalogTaster : public TBTAnalogSchalter {
    VK_CLASS(TBTAnalogTaster)
public:
    void AfterConstruction() override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    std::string GetDefaultName() const override;
    void ElementAttached() override;
};

} // namespace vk
