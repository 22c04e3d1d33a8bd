#pragma once
// The ASCII input's component: the code of the last character typed on
// D7..D0, the key-down state on CLK; a falling edge at /CLR empties the
// element's text box.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_Tastatur.h"

namespace vk {

class TBTTastatur : public TFrontComponentOf<TTastatur> {
    VK_CLASS(TBTTastatur)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override;
    std::string GetDefaultName() const override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;

private:
    bool lastClr_ = true;
};

} // namespace vk
