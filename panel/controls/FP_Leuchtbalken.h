#pragma once
// A continuous light bar with four colour zones and a fine grid every 4
// pixels, rising and falling like the LED bar.
#include "panel/controls/FP_LEDbar.h"

namespace vk {

class TLeuchtbalken : public TBarElement {
    VK_ELEMENT(TLeuchtbalken)
public:
    TLeuchtbalken();

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;

    void SetLEDProzent(int32_t p) override;
    void SetLEDOrientation(TOrientation o);
    int32_t PercentToPos(int32_t p) const;
    // Snaps the length to 4n + 1 pixels.
    void DoResize();

    int32_t Shown() const { return shown_; }
    int32_t Target() const { return target_; }
    int32_t LastDrawn() const { return last_; }

protected:
    void DecayStep() override;
    void AttackStep() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Shows the bar up to position y: invalidates what the move changes.
    void DrawBar(int32_t y);
    void PaintBar(TCanvas& canvas, int32_t y);
    // Whether moving from position a to b raises the level.
    bool Rising(int32_t a, int32_t b) const;
    // The colour zone (0..3) of the current percent.
    int Zone() const;
    // A band across the bar from position a to b (either order).
    TRect Band(int32_t a, int32_t b) const;
    int32_t shown_ = 1, target_ = 0, last_ = 0;
    int lastZone_ = -1;
};

} // namespace vk
