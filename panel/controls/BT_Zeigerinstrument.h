#pragma once
// The meter component: one input value drives the pointer.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_Zeigerinstrument.h"

namespace vk {

class TBTZeiger : public TFrontComponentOf<TMeter> {
    VK_CLASS(TBTZeiger)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void NameInputs() override;
    void NameOutputs() override {}
    void Calculate() override;
    // Parks the pointer at the lower end.
    void SimStart() override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;

private:
    Extended last_ = -1e8;
};

} // namespace vk
