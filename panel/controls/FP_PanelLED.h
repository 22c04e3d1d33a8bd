#pragma once
// The single, two-colour and RGB LEDs of a front panel, and the LED shape
// painter they share with the LED bar. Every LED also reports the mouse over
// and on it, which the single LED's component can put on sensor outputs.
#include "panel/base/FP_Element.h"
#include "platform/Canvas.h"

namespace vk {

// Round, square, four triangles, glowing text (6): draws with the canvas's
// pen and brush into r, then the text centred in the given font.
void DrawLedShape(TCanvas& canvas, const TRect& r, int shape, const TFont& font, const std::string& text);

class TPLED : public TFP_Element {
    VK_ELEMENT(TPLED)
public:
    explicit TPLED(QWidget* parent = nullptr);

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    double AspectRatio() const override { return Shape == 0 ? 1 : 0; }
    void Paint(TCanvas& canvas) override;

    void SetEingeschaltet(bool on);
    // Values above 3 are taken as 0 (off).
    void SetDuoLEDStatus(uint8_t status);
    void SetRGBFarbe(TColor c);
    TColor CurrentColor() const;

    // Sensors: buttons held on the LED and the mouse over it.
    void SensorMouseDown(Qt::MouseButton b);
    void SensorMouseUp(Qt::MouseButton b);
    void SensorMouseMove(int x, int y);

    bool Eingeschaltet = false;
    uint8_t DuoLEDStatus = 1;
    bool IsDuo = false;
    bool IsRgb = false;
    TColor ColorLed1 = 0x00FF00;
    TColor ColorLed2 = 0x0000FF;
    TColor ColorBoth = 0x00FFFF;
    TColor RGBFarbe = 0;
    uint8_t Shape = 0;
    std::string Text;
    TFont LedFont;
    bool LeftDown = false, RightDown = false, MouseInside = false;
    // Repaints asked for by state changes.
    int RepaintRequests = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void Repaint();
    int32_t HelpContextNo = 18005;

private:
    void Capture(bool on);
};

class TDuoLED : public TPLED {
    VK_ELEMENT(TDuoLED)
public:
    explicit TDuoLED(QWidget* parent = nullptr);
};

class TRGBLED : public TPLED {
    VK_ELEMENT(TRGBLED)
public:
    explicit TRGBLED(QWidget* parent = nullptr);
};

// The element's font for Qt dialogs and back.
QFont LedFontToQFont(const TFont& f);
void QFontToLedFont(const QFont& q, TFont& f);

} // namespace vk
