#pragma once
// Filled shape of a front panel.
#include "panel/base/FP_Element.h"

namespace vk {

class TFlaeche : public TFP_Element {
    VK_ELEMENT(TFlaeche)
public:
    // Stored shape values.
    enum Shape : uint8_t { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

    explicit TFlaeche(QWidget* parent = nullptr);

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    bool GetPublished() const override { return false; }
    void Paint(TCanvas& canvas) override;

    // Dialog list index <-> stored shape.
    static int ShapeToListIndex(uint8_t shape);
    static uint8_t ListIndexToShape(int index);

    uint8_t ShapeKind = stRectangle;
    TColor FillColor = 0xFFFFFF;
    TColor PenColor = 0;
    int16_t PenWidth = 1;
};

} // namespace vk
