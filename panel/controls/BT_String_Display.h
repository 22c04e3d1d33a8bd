#pragma once
// The string display component: shows the text of its "$" input.
#include "panel/base/FrontComponent.h"

namespace vk {

class TBTStrDisplay : public TFrontComponent {
    VK_CLASS(TBTStrDisplay)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override {}
    std::string GetDefaultName() const override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

} // namespace vk
