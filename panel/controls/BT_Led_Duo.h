#pragma once
// The two-colour LED's component: "L1" lights colour 1, "L2" colour 2, both
// the third colour.
#include "panel/controls/FP_PanelLED.h"
#include "panel/base/FrontComponent.h"

namespace vk {

class TBTDuoLED : public TFrontComponentOf<TPLED> {
    VK_CLASS(TBTDuoLED)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void NameInputs() override;
    void SimStart() override;
    void Calculate() override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    bool SymbolStateChanged() override { return Element() && drawn_.Changed(Element()->DuoLEDStatus); }

private:
    uint8_t last_ = 0;
    TLastPassed<uint8_t> drawn_;
};

} // namespace vk
