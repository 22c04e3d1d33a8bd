#pragma once
// The numeric input's component: one output, written whenever its element
// announces an accepted value, not in every step.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_NumEingabe.h"

namespace vk {

class TBTNumEingabe : public TFrontComponentOf<TNumEingabe> {
    VK_CLASS(TBTNumEingabe)
public:
    ~TBTNumEingabe() override;
    void AfterConstruction() override;
    void SimStart() override;
    void NameOutputs() override;
    std::string GetDefaultName() const override;
    void SetFrontElement(TFP_Element* e) override;

    // The element accepted a value.
    void ValueSet();
    // The field text the symbol shows.
    std::string DrawnText;

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
    bool SymbolStateChanged() override;
};

} // namespace vk
