#pragma once
// The hex display component: four logic inputs E0..E3 as a 4-bit number
// shown by its element.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_HEX_Display.h"

namespace vk {

class TBTHexDisplay : public TFrontComponentOf<THexDisplay> {
    VK_CLASS(TBTHexDisplay)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void Calculate() override;
    void SimStart() override;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    bool SymbolStateChanged() override;

private:
    char drawn_ = 0;
};

} // namespace vk
