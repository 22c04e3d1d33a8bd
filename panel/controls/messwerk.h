#pragma once
// The movement of the pointer meter: scale, mirror band, ticks, texts and the
// pointer, in eight layouts, with a pointer inertia driven by a 50 ms timer.
// Angles run from 3*pi/4 (second value) to 5*pi/4 (first value).
#include "panel/controls/DisplayElement.h"
#include "platform/Canvas.h"

#include <array>
#include <numbers>
#include <vector>

namespace vk {

class TMeter;

// A text the paint draws: its font height (negative: character height in
// pixels, "Arial" bold) and top-left position.
struct TMeterText {
    std::string Text;
    int32_t FontHeight = -10;
    int32_t Left = 0, Top = 0;
};

class tmesswerk : public QWidget {
public:
    static constexpr double kFirstEnd = 5 * std::numbers::pi / 4;   // MLinks
    static constexpr double kSecondEnd = 3 * std::numbers::pi / 4;  // MRechts

    explicit tmesswerk(TMeter& owner);

    TPoint PivotPoint() const;
    TPoint ScalePoint(double r, double theta) const;
    TPoint PointerTip(double theta) const;
    // The two strokes of the pointer to tip.
    std::array<std::pair<TPoint, TPoint>, 2> PointerStrokes(TPoint tip) const;
    // Angle of tick i and whether it is a long one.
    double TickAngle(int i) const;
    std::vector<bool> LongTicks() const;

    // Shows the pointer at tip; nothing when it is already there.
    void DrawPointer(TPoint tip);
    // One 50 ms step of the inertia: five sub-steps towards the target.
    void InertiaStep();
    // Font heights and positions of the four texts for the current size.
    void LayoutLabels();

    uint8_t Layout = 0;
    uint8_t ScaleType = 0;      // 0 linear, 1 log rising, 2 log falling, 3 none
    int16_t MSkalenteile = 20;
    int16_t MGrossStart = 1;
    int16_t MGrossSchritt = 5;
    int16_t MTraegheit = 20;
    double TargetAngle = kFirstEnd;
    double CurrentAngle = kFirstEnd;
    bool BackgroundTransparent = false;
    TColor ScaleColor = 0;
    TColor PointerColor = 255;
    TColor MirrorColor = clBtnFace;
    TColor BackgroundColor = 0xFFFFFF;
    // Unit, first value, second value, caption.
    TMeterText UnitText, FirstText, SecondText, CaptionText;
    TTickTimer Timer{50};

    TPoint LastTip() const { return lastTip_; }
    bool PointerDrawn() const { return drawn_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void DrawScale(TCanvas& canvas) const;
    void InvalidateStrokes(const std::array<std::pair<TPoint, TPoint>, 2>& s);
    TMeter& owner_;
    TPoint lastTip_{};
    bool drawn_ = false;
    bool busy_ = false;
};

} // namespace vk
