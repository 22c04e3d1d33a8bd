#pragma once
// A changeover switch with one input and two outputs: the input goes to
// "A1" while the element is on and to "A0" while it is off; the other
// output is 0.
#include "panel/controls/BT_Schalter.h"

namespace vk {

class TBTAnalogSchalter2 : public TSwitchComponentBase {
    VK_CLASS(TBTAnalogSchalter2)
public:
    void AfterConstruction() override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void Calculate() override;
    void SimStart() override {}
    void NameOutputs() override;
    std::string GetDefaultName() const override;

protected:
    int32_t PaintLever(TCanvas& canvas);
};

} // namespace vk
