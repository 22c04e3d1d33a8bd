#pragma once
// The text display component: four logic inputs select one of sixteen
// texts, which its element shows.
#include "panel/base/FrontComponent.h"

#include <array>

namespace vk {

class TBTTextDisplay : public TFrontComponent {
    VK_CLASS(TBTTextDisplay)
public:
    static constexpr size_t kMaxText = 50;

    void AfterConstruction() override;
    void SaveToStream(TWriter& w) const override;
    void LoadFromStream(TReader& r, int version) override;
    int EditProperties() override;
    void Calculate() override;
    void SimStart() override;
    void NameInputs() override;
    void NameOutputs() override {}
    std::string GetDefaultName() const override;
    void PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy) override;

    // Stores a text, cut to 50 characters.
    void SetText(int i, const std::string& text);
    std::array<std::string, 16> Texts;
};

} // namespace vk
