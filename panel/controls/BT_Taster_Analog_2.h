#pragma once
// The two-output changeover with a push-button element.
#include "panel/controls/BT_Schalter_analog_2.h"

namespace vk {

class TBTAnalogTaster2 : public TBTAnalogSchalter2 {
    VK_CLASS(TBTAnalogTaster2)
public:
    void AfterConstruction() override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    std::string GetDefaultName() const override;
    void ElementAttached() override;
};

} // namespace vk
