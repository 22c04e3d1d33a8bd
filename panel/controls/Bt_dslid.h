#pragma once
// The digital adjustor with a slider: puts the slider's rounded value as 8
// bits on its outputs, the highest bit on output 0.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_Slider.h"

namespace vk {

class TBTDSlider : public TFrontComponentOf<TSlider> {
    VK_CLASS(TBTDSlider)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override {}
    void NameOutputs() override;
    std::string GetDefaultName() const override;

    int32_t LastValue = -1;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void ElementAttached() override;
};

} // namespace vk
