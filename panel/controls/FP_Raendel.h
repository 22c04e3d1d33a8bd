#pragma once
// A knurled thumbwheel of the front panel. It has no value: every turn step
// (a mouse move while dragging, a wheel notch, a key, a hotkey or a browser
// click) is queued as up or down, and the knurl lines move by one pixel so
// that the wheel seems to turn. Its component passes the steps on one by one.
#include "panel/base/FP_Element.h"

#include <QPoint>

#include <deque>
#include <mutex>

namespace vk {

class THotkey;

// One queued step of the wheel.
struct TWheelEvent {
    uint8_t Up = 0;   // 1 up, 0 down
};

// The knurl lines over the wheel; it also takes the mouse.
class TKnurl : public QWidget {
public:
    explicit TKnurl(QWidget* parent);
    void PhaseUp();
    void PhaseDown();

    uint8_t GrooveSpacing = 4;
    int32_t Phase = 0;
    TColor KnurlColor = 0x808080;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TFPRaendel : public TFP_Element {
    VK_ELEMENT(TFPRaendel)
public:
    TFPRaendel();
    ~TFPRaendel() override;

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;
    void WebAction(int code) override;

    void StepUp();
    void StepDown();

    // The queue, shared by the panel (producer) and the step (consumer).
    // Takes the oldest step; false when none waits.
    bool TakeEvent(TWheelEvent& out);
    // Answers the oldest step without taking it.
    bool PeekEvent(TWheelEvent& out) const;
    void ClearEvents();
    size_t PendingEvents() const;
    // Steps from browsers beyond this many waiting are refused, so that
    // remote clicks cannot grow the queue without bound.
    static constexpr size_t kWebQueueLimit = 1000;

    void KnurlMouseDown(Qt::MouseButton button, QPoint at);
    void KnurlMouseMove(QPoint at);
    void KnurlMouseUp(Qt::MouseButton button);
    void KeyDownHandler(int qtKey);
    void HotkeyHandler(THotkey& h);
    void SetHorizontal(bool on);

    TKnurl* Knurl = nullptr;
    bool Dragging = false;
    QPoint DragStart;
    int32_t LastMouseX = 0, LastMouseY = 0;
    bool Horizontal = false;

protected:
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Append(uint8_t up);
    mutable std::mutex lock_;
    std::deque<TWheelEvent> events_;
};

} // namespace vk
