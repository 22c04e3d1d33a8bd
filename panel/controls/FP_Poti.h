#pragma once
// The rotary knob of the front panel: a value in a fixed number of steps
// between two end values, linear or along one of two logarithmic curves, set
// by dragging, the wheel, four keys, ten hotkeys or the web link. TDPoti is
// the same knob fixed to 0..255 in 255 steps.
#include "panel/base/FP_Element.h"

#include <QImage>
#include <QPoint>

namespace vk {

class THotkey;

// The built-in knob picture 0..9 (a null image for any other number); the
// corners outside the knob are transparent.
QImage KnobPicture(int style);
constexpr int kKnobStyleCount = 10;

// Long or short scale tick k (1-based), with j counting the ticks since the
// last long one; j is reset after a long tick. Shared by knob and slider.
bool ScaleTickIsLong(int k, int& j, int start, int distance);

class TPoti : public TFP_Element {
    VK_ELEMENT(TPoti)
public:
    TPoti();
    ~TPoti() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void ApplyDefaultState() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    double AspectRatio() const override { return 1.0; }
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;
    void WebAction(int code) override;

    double GetValue() const { return CurrentValue; }
    void SetValue(double target);
    void SetLeftValue(double v);
    void SetRightValue(double v);
    void SetResolution(int r);
    void SetCharacteristic(uint8_t c);
    uint8_t GetCharacteristic() const { return Characteristic; }
    void SetDigital(bool on);
    bool GetDigital() const { return Digital; }
    void SetKnobStyle(int style);

    // Recomputes CurrentValue (and the two curve positions) from Position.
    void ComputeValue();
    // Recomputes the value and redraws the marker.
    void UpdatePosition();
    // The centre of the marker dot for the current position and size.
    QPoint MarkerPoint() const;
    int MarkerRadius() const;

    // Input handlers; the widget's events call them (points in element
    // coordinates).
    void MouseDownHandler(Qt::MouseButton button, QPoint at);
    void MouseMoveHandler(QPoint at);
    void MouseUpHandler(Qt::MouseButton button);
    void WheelUpHandler();
    void WheelDownHandler();
    void KeyDownHandler(int qtKey);
    void HotkeyHandler(THotkey& h);

    QImage KnobBitmap;
    bool Dragging = false;
    int16_t Position = 0;
    int16_t Resolution = 200;
    int16_t LastMouseX = 0, LastMouseY = 0;
    double CurrentValue = 0;
    Extended LogPosition = 0, InvLogPosition = 0;
    double LeftValue = 0;
    double RightValue = 100;
    int32_t MarkerX = -1, MarkerY = -1;
    uint8_t Characteristic = 0;
    QPoint DragStartCursor;
    bool IgnoreNextPress = false;
    TColor PointerColor = 0xC0C0C0;
    bool Digital = false;
    double DefaultValue = 0;
    int32_t CentreX = 0, CentreY = 0;
    int16_t Divisions = 10;
    int16_t TickLength = 0;
    int16_t ScaleStart = 1;
    int16_t ScaleDistance = 1;
    uint8_t ScaleCharacteristic = 1;
    TColor ScaleColor = 0x808080;
    int32_t KnobStyle = 0;
    uint8_t DetentHold = 0;
    bool Detent = false;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void DrawScale(TCanvas& canvas);
    void DrawMarker(TCanvas& canvas);
    void SetPositionClamped(int p);

    std::string savedToolTip_;
};

class TDPoti : public TPoti {
    VK_ELEMENT(TDPoti)
public:
    TDPoti();
};

} // namespace vk
