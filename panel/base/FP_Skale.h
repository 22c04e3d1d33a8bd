#pragma once
// Tick scale of a front panel.
#include "panel/base/FP_Element.h"

namespace vk {

enum TOrientierung : uint8_t { orRechts = 0, orLinks = 1, orAuf = 2, orAb = 3 };

class TSkale : public TFP_Element {
    VK_ELEMENT(TSkale)
public:
    explicit TSkale(QWidget* parent = nullptr);

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    bool GetPublished() const override { return false; }
    void Paint(TCanvas& canvas) override;

    // Each clamps to 1..100 and repaints.
    void SetSKTeile(int v);
    void SetSKGrossStart(int v);
    void SetSKGrossSchritt(int v);
    void SetSKOrientierung(TOrientierung o);
    // Sets the orientation; a change between horizontal (0, 1) and vertical
    // (2, 3) swaps width and height.
    void ChangeOrientation(TOrientierung o);

    int16_t SKTeile = 20;
    int16_t SKGrossStart = 1;
    int16_t SKGrossSchritt = 5;
    TOrientierung SKOrientierung = orAuf;
    TColor LineColor = 0;
};

} // namespace vk
