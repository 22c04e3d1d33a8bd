#pragma once
// The logic push button: the logic switch with a push-button element.
#include "panel/controls/BT_Schalter.h"

namespace vk {

class TBTTaster : public TBTSchalter {
    VK_CLASS(TBTTaster)
public:
    void AfterConstruction() override;
    void Paint(TCanvas& canvas) override;
    std::string GetDefaultName() const override;
    void SetFrontElement(TFP_Element* e) override;
};

} // namespace vk
