#pragma once
// Seven-segment digit painter: builds the picture of a digit from seven
// polygons into a cached image and paints the cached pictures through an
// off-screen image. In segment mode one picture shows the segments Seg1..Seg7
// (a..g); otherwise ten pictures show the digits 0..9 of Value.
#include "platform/Types.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

namespace vk {

class TLcdDisplay : public QWidget {
public:
    explicit TLcdDisplay(QWidget* parent = nullptr);

    void SetNumDigits(int32_t n);
    void SetValue(int32_t v);
    void SetDigitHeight(int32_t v);
    void SetDigitWidth(int32_t v);
    void SetDigitLineWidth(int32_t v);
    // Rebuilds the pictures without repainting.
    void SetBackgroundColor(TColor c);
    void SetLightOnColor(TColor c);
    void SetLightOffColor(TColor c);
    // Segment i (0 = a .. 6 = g); rebuilds only on a change.
    void SetSeg(int i, bool on);
    bool Seg(int i) const { return (segments_ >> i) & 1; }
    // Bits 0..6 = a..g.
    uint8_t SegmentPattern() const { return segments_; }
    // Sets the segment fields without rebuilding (the caller rebuilds once).
    void SetSegmentFields(uint8_t pattern) { segments_ = uint8_t(pattern & 0x7F); }

    int32_t NumDigits() const { return numDigits_; }
    int32_t Value() const { return value_; }
    int32_t DigitHeight() const { return digitHeight_; }
    int32_t DigitWidth() const { return digitWidth_; }
    int32_t DigitLineWidth() const { return lineWidth_; }
    TColor BackgroundColor() const { return background_; }
    TColor LightOnColor() const { return lightOn_; }
    TColor LightOffColor() const { return lightOff_; }

    void BuildDigits();
    // The cached picture of a digit (0 in segment mode).
    const QImage& Picture(int i) const { return pictures_[size_t(i)]; }
    int BuildCount() const { return builds_; }
    // The segments ("abcdefg" bits 0..6) the digit d lights.
    static uint8_t DigitPattern(int d);

    bool BisteSeg7 = true;
    // Called instead of update() for every repaint the painter asks for.
    std::function<void()> RepaintHook;
    void Repaint();

    // The colours are written directly by the property dialog; the next
    // rebuild takes them.
    TColor& LightOnField() { return lightOn_; }
    TColor& LightOffField() { return lightOff_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int32_t numDigits_ = 6;
    int32_t value_ = 0;
    int32_t digitHeight_ = 30;
    int32_t digitWidth_ = 20;
    int32_t lineWidth_ = 5;
    TColor background_ = 0x008080;
    TColor lightOn_ = 0x00FF00;
    TColor lightOff_ = 0x008000;
    uint8_t segments_ = 0;
    std::array<QImage, 10> pictures_;
    int builds_ = 0;
};

} // namespace vk
