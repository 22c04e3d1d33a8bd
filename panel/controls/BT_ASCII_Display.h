#pragma once
// The ASCII display component: a character code on D0..D7 is latched on the
// rising edge of CLK and written on the falling edge; "/CLR" low clears.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_ASCII_Display.h"

namespace vk {

class TBTASCII_Display : public TFrontComponentOf<TASCII_Display> {
    VK_CLASS(TBTASCII_Display)
public:
    void AfterConstruction() override;
    std::string GetDefaultName() const override;
    void NameInputs() override;
    void NameOutputs() override {}
    void Calculate() override;
    void SimStart() override;

    uint8_t Latched() const { return latched_; }

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;

private:
    uint8_t latched_ = 0;
    bool lastClk_ = false;
};

} // namespace vk
