#pragma once
// The logic push button: the logic switch with a push-button element.
#include "panel/controls/BT_Schalter.h"

namespace vk {

class TBTTaster : public TBTSchalter {
    VK_CLASS(TBTTaster)
public:
    void AfterConstruction() override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    std::string GetDefaultName() const override;
    void ElementAttached() override;
};

} // namespace vk
