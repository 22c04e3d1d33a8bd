#pragma once
// The hex digit selector's component: the element's digit as four bits on
// D3..D0 and as one hexadecimal character on the text output "$".
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_HEX_Eingabe.h"

namespace vk {

class THexInput;

class TBTHexInput : public TFrontComponentOf<THexInput> {
    VK_CLASS(TBTHexInput)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override {}
    void NameOutputs() override;
    std::string GetDefaultName() const override;
    // Projects stored before the text output carry four outputs.
    bool AcceptsPinCounts(int32_t in, int32_t out) const override { return in == 0 && (out == 4 || out == 5); }

    char DrawnChar = 0;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    bool SymbolStateChanged() override;

private:
    int32_t last_ = 0;
    std::string text_;
};

} // namespace vk
