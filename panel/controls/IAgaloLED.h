#pragma once
// A plastic lamp cap computed pixel by pixel: a shape (rectangle, ellipse,
// rhomb, half ellipse, triangle, trapezium) with an optional gap ring and
// raised or sunken borders, turned by any angle. A lit and a dark picture
// are rendered whenever the look changes; painting only copies one of them.
// The widget's mask is the outer outline, so the panel shows around it.
#include "platform/Types.h"

#include <QImage>
#include <QPointF>
#include <QPolygon>
#include <QWidget>

#include <random>
#include <vector>

namespace vk {

enum TIALedClass : uint8_t { ialcRect, ialcRound, ialcRomb, ialcHalfCircle, ialcTriangle, ialcTrapezium };
enum TIABorderLedStyle : uint8_t { iablsUp, iablsDown, iablsNone };
enum TIAglSubstanceMode : uint8_t { iasmTile, iasmStretch };

// Each channel -32 (not below 0) / +32 (not above 255); system colours are
// converted first.
TColor DarkenColor32(TColor c);
TColor LightenColor32(TColor c);
// Every byte of a picture -n / +n, limited to 0..255 (made 24-bit).
QImage DarkenBitmap(const QImage& img, int n);
QImage LightenBitmap(const QImage& img, int n);

struct TLampOutline {
    std::vector<QPointF> Points;
    QPolygon Rounded;
};

class TIAgaloLED : public QWidget {
public:
    explicit TIAgaloLED(QWidget* parent = nullptr);

    // Setters: equal or out-of-range values are ignored.
    void SetLedClass(TIALedClass v);
    void SetLedWidth(int v);
    void SetLedHeight(int v);
    void SetLedPlasticColor(TColor v);
    void SetLedPlasticDepth(int v);
    void SetLedOn(bool v);
    void SetAngle(int tenths);
    void SetGap(int v);
    void SetGapColor(TColor v);
    void SetInnerBorderStyle(TIABorderLedStyle v);
    void SetOuterBorderStyle(TIABorderLedStyle v);
    void SetInnerBorderDepth(int v);
    void SetOuterBorderDepth(int v);
    void SetBorderColor(TColor v);
    void SetBorderSubstance(const QImage& img);
    void SetLedPlasticSubstance(const QImage& img);
    void SetBorderSubsMode(TIAglSubstanceMode v);
    void SetLedPlasticSubsMode(TIAglSubstanceMode v);
    void SetGaloON(bool v);
    void SetGaloSize(int v);
    void SetGaloIntensity(int v);
    // What is drawn behind the cap (not owned); nullptr for none.
    void SetBackground(const QImage* img) { Background = img; }

    TIALedClass LedClass() const { return ledClass_; }
    int LedWidth() const { return ledWidth_; }
    int LedHeight() const { return ledHeight_; }
    TColor LedPlasticColor() const { return plasticColor_; }
    int LedPlasticDepth() const { return plasticDepth_; }
    bool LedOn() const { return ledOn_; }
    int Angle() const { return angle_; }
    int Gap() const { return gap_; }
    TColor GapColor() const { return gapColor_; }
    TIABorderLedStyle InnerBorderStyle() const { return innerStyle_; }
    TIABorderLedStyle OuterBorderStyle() const { return outerStyle_; }
    int InnerBorderDepth() const { return innerDepth_; }
    int OuterBorderDepth() const { return outerDepth_; }
    TColor BorderColor() const { return borderColor_; }
    bool GaloON() const { return galoOn_; }
    int GaloSize() const { return galoSize_; }
    int GaloIntensity() const { return galoIntensity_; }

    // Gap plus the widths of the borders in use.
    int Margin() const;
    bool AtRightAngle() const;
    // The control's size for the current lamp, borders and angle.
    QSize ComputedSize() const;
    // Sizes the control to ComputedSize and rebuilds the outlines.
    void UpdateSize();
    void BuildOutlines();
    void RenderBoth();
    // A size request from outside: adopted at right angles (the lamp takes
    // the new size), refused otherwise. Answers whether it was adopted.
    bool RequestSize(int w, int h);
    // Whether an edge of angle phi (tenths of a degree) lies in the shade.
    static bool IsShadedEdge(int phi);
    // Edge angle in tenths of a degree of the step from a to b, screen y down.
    static int EdgeAngle(QPointF a, QPointF b);

    const QImage& OnImage() const { return onImage_; }
    const QImage& OffImage() const { return offImage_; }
    const TLampOutline& LedOutline() const { return led_; }
    const TLampOutline& GapOutline() const { return gapO_; }
    const TLampOutline& InnerOutline() const { return innerO_; }
    const TLampOutline& OuterOutline() const { return outerO_; }
    // Plain repaints and renders, for callers that must not repeat work.
    int Renders = 0;

    const QImage* Background = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Changed(bool resize);
    QImage RenderBitmap(bool lit);
    void FillShape(QImage& img, const QRegion& region, TColor colour, const QImage& texture,
                   TIAglSubstanceMode mode) const;
    void PaintBorder(QImage& img, const TLampOutline& in, const TLampOutline& out,
                     TIABorderLedStyle style) const;

    TIALedClass ledClass_ = ialcRect;
    int ledWidth_ = 22, ledHeight_ = 12;
    TColor plasticColor_ = 0x0000FF;
    int plasticDepth_ = 5;
    bool ledOn_ = false;
    int angle_ = 0;
    int gap_ = 0;
    TColor gapColor_ = 0x808080;
    TIABorderLedStyle innerStyle_ = iablsNone, outerStyle_ = iablsDown;
    int innerDepth_ = 0, outerDepth_ = 2;
    TColor borderColor_ = 0x808080;
    QImage borderSubstance_, plasticSubstance_, borderLight_, borderDark_;
    TIAglSubstanceMode borderMode_ = iasmTile, plasticMode_ = iasmTile;
    bool galoOn_ = false;
    int galoSize_ = 10, galoIntensity_ = 5;

    TLampOutline led_, gapO_, innerO_, outerO_;
    QImage onImage_, offImage_;
    bool sizing_ = false;
    std::minstd_rand grain_;
};

} // namespace vk
