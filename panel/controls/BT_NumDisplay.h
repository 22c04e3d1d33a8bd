#pragma once
// The numeric display and the LED display components: they pass their
// input to a numeric display element, as a number or, when the element's
// format is unformatted, as text.
#include "panel/base/FrontComponent.h"

namespace vk {

class TNumDisplay;

class TBTNumDisplay : public TFrontComponent {
    VK_CLASS(TBTNumDisplay)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override {}
    std::string GetDefaultName() const override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    bool SymbolStateChanged() override;

    TNumDisplay* Display() const;
    // The element's number text at the last pin-state drawing.
    std::string DrawnText;

protected:
    // Transfers input i as a value or a text, only when it changed.
    void TransferInput(int i);
};

class TBTLEDDisplay : public TBTNumDisplay {
    VK_CLASS(TBTLEDDisplay)
public:
    void AfterConstruction() override;
    void Calculate() override;
    void NameInputs() override;
    std::string GetDefaultName() const override;
};

} // namespace vk
