#pragma once
// One hexadecimal character, 0 to F, in a bold font filling the element.
#include "panel/controls/DisplayElement.h"

namespace vk {

class THexDisplay : public TDisplayElement {
    VK_ELEMENT(THexDisplay)
public:
    THexDisplay();

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    double AspectRatio() const override { return 0; }

    // Store and repaint; a number beyond 0..15 keeps the character shown.
    void SetStand(int32_t v);
    void SetZeichenFarbe(TColor c);
    int32_t Stand() const { return stand_; }
    TColor ZeichenFarbe() const { return zeichenFarbe_; }
    char ShownChar() const { return shown_; }

private:
    int32_t stand_ = 0;
    TColor zeichenFarbe_ = 0x00FF00;
    char shown_ = '0';
};

} // namespace vk
