#pragma once
// A two-axis joystick of the front panel: a square field with a round knob
// that the mouse drags, the wheel and keys nudge, hotkeys throw into eight
// directions and a browser clicks into a 5 x 5 grid. Each axis reads
// -100..+100; the knob may snap to the centre of an axis and may return to
// its default when released.
#include "panel/base/FP_Element.h"

#include <QPoint>
#include <QRect>

#include <atomic>

namespace vk {

class THotkey;

// The knob: a filled circle with a white highlight at its upper left.
class TJoyKnob : public QWidget {
public:
    explicit TJoyKnob(QWidget* parent);
    TColor KnobColor = 0x0000FF;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TFPJoystick : public TFP_Element {
    VK_ELEMENT(TFPJoystick)
public:
    TFPJoystick();
    ~TFPJoystick() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void ApplyDefaultState() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;
    void WebAction(int code) override;

    // The values of the knob's place.
    QPoint GetValue() const;
    // GetValue; a browser press 251 ms or longer ago then ends, returning
    // the stick to its default when AutoReturn is set. Answers the value
    // read before that return. Read it once per use.
    QPoint ReadValue();
    void SetValue(QPoint value);

    // Field rectangle and knob limits from the size and frame.
    void Layout();
    QPoint ValueToPoint(QPoint value) const;
    QPoint PointToValue(QPoint pixel) const;
    // Pixel point: x from the left, y as height above the bottom edge.
    void PlaceKnob(QPoint pixel);
    QPoint KnobPoint() const;

    // Input handlers; the widgets' events call them. Knob points are in knob
    // coordinates.
    void KnobMouseDown(Qt::MouseButton button);
    void KnobMouseMove(QPoint atKnob);
    void KnobMouseUp(Qt::MouseButton button);
    void WheelUpHandler(bool shift);
    void WheelDownHandler(bool shift);
    void KeyDownHandler(int qtKey, bool shift);
    void HotkeyDownHandler(THotkey& h);
    void HotkeyUpHandler(THotkey& h);

    TJoyKnob* Knob = nullptr;
    QRect HLine, VLine;
    bool Dragging = false;
    QRect Field;
    int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    QPoint DefaultValue{0, 0};
    bool AutoReturn = false;
    bool CentreSnap = true;
    uint32_t WebPressTime = 0;
    std::atomic<bool> KnobHeld{false};

protected:
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QSize laidOutSize_;
};

} // namespace vk
