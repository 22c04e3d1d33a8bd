#pragma once
// Bevelled frame or line of a front panel.
#include "panel/base/FP_Element.h"

namespace vk {

class TRahmen : public TFP_Element {
    VK_ELEMENT(TRahmen)
public:
    // Stored shape and style values.
    enum Shape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
    enum Style : uint8_t { bsLowered, bsRaised };

    explicit TRahmen(QWidget* parent = nullptr);

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    bool GetPublished() const override { return false; }
    void Paint(TCanvas& canvas) override;

    static int ShapeToListIndex(uint8_t shape);
    static uint8_t ListIndexToShape(int index);

    uint8_t ShapeKind = bsBox;
    uint8_t StyleKind = bsLowered;
};

} // namespace vk
