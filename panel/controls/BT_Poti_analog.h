#pragma once
// The analogue adjustor with a knob: puts the knob's value on its one output.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_Poti.h"

namespace vk {

class TBTPoti : public TFrontComponentOf<TPoti> {
    VK_CLASS(TBTPoti)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override {}
    void NameOutputs() override;
    std::string GetDefaultName() const override;

    double LastValue = 1e-8;   // the value written last; any other value is written

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

// Clears the names of a component's output pins.
void ClearOutputNames(TIOBauteil& c);

} // namespace vk
