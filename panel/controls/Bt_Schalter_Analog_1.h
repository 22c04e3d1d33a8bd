#pragma once
// A changeover switch with two inputs and one output: the output follows
// "E1" while the element is on and "E0" while it is off.
#include "panel/controls/BT_Schalter.h"

namespace vk {

class TBTAnalogSchalter : public TSwitchComponentBase {
    VK_CLASS(TBTAnalogSchalter)
public:
    void AfterConstruction() override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    void Calculate() override;
    void SimStart() override {}
    void NameInputs() override;
    std::string GetDefaultName() const override;

protected:
    // The lever between the contacts; returns the output's y.
    int32_t PaintLever(TCanvas& canvas);
};

} // namespace vk
