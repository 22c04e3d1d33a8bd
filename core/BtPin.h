#pragma once
// A macro pin component: inside a macro's sheet, its one input's stub is
// where the inside net meets the macro pin with the same number.
#include "core/GrundBT.h"

#include <functional>
#include <string>

namespace vk {

class TBTPin : public TGrundBT {
    VK_CLASS(TBTPin)
public:
    TBTPin();
    void AfterConstruction() override;

    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    std::string GetDefaultName() const override;
    std::string GetHintText() const override;
    int EditProperties() override;
    void NameInputs() override;
    void Paint(TCanvas& canvas) override;
    // Shows no live states: its one pin has no driver of its own.
    void DrawPinStates(TCanvas& canvas) override {}

    // Cut to 5 characters; tells OnLabelChanged.
    void SetPinLabel(const std::string& s);

    std::function<void(TBTPin&)> OnLabelChanged;
    std::string PinLabel;   // at most 5 characters; names the macro's pin
};

} // namespace vk
