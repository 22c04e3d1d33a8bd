#pragma once
// The text input's component: its string output carries the element's
// confirmed text; it changes only when the element announces a value.
#include "panel/base/FrontComponent.h"
#include "panel/controls/FP_String_Eingabe.h"

namespace vk {

class TBTStrEdit : public TFrontComponentOf<TFP_Str_Edit> {
    VK_CLASS(TBTStrEdit)
public:
    ~TBTStrEdit() override;
    void AfterConstruction() override;
    void SimStart() override;
    void NameOutputs() override;
    std::string GetDefaultName() const override;
    void SetFrontElement(TFP_Element* e) override;
    void ValueSet();

protected:
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;
};

} // namespace vk
