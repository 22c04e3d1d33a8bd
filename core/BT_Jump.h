#pragma once
// The jump label: publishes the text of its one input under its label, so
// that jump targets of the same name on the sheet pick it up without a wire.
#include "core/GrundBT.h"

namespace vk {

class TBTJump : public TGrundBT {
    VK_CLASS(TBTJump)
public:
    static constexpr int kMaxNameLength = 6;

    TBTJump();
    void AfterConstruction() override;

    void Calculate() override;
    void NameInputs() override;
    std::string GetDefaultName() const override;
    TRect GetBounds() const override;
    void Paint(TCanvas& canvas) override;
    int EditProperties() override;

    // The text of the input after the last step; not stored.
    std::string Value;
};

// The arrow tag of jump labels and targets: in the colour the pin line left
// in the brush, outlined, with the label in white on it.
void PaintJumpArrow(TCanvas& canvas, const TGrundBT& c, TColor outline);

} // namespace vk
