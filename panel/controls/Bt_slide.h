#pragma once
// The analogue adjustor with a slider: puts the slider's value on its one
// output.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_Slider.h"

namespace vk {

class TBTSlider : public TFrontComponentOf<TSlider> {
    VK_CLASS(TBTSlider)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override {}
    void NameOutputs() override;
    std::string GetDefaultName() const override;

    Extended LastValue = 1e-8L;   // the value written last; any other value is written

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

} // namespace vk
