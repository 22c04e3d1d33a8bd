#pragma once
// The selection frame the designer puts around each selected element: the
// element sits 6 pixels inside it; eight handles resize a single selected
// element (keeping its aspect ratio) and a drag moves the whole selection in
// grid steps. The new size shows as a dotted band until the button is
// released.
#include "platform/Types.h"

#include <QWidget>

#include <array>
#include <functional>

class QRubberBand;

namespace vk {

class TFP_Element;

class TSizer : public QWidget {
public:
    using Event = std::function<void(TSizer*)>;

    explicit TSizer(QWidget* parent = nullptr);
    ~TSizer() override;

    // Fired while the selection is moved (read Offset) and once at the end
    // of a move or resize.
    Event OnChange;
    Event OnSetMoving;
    Event OnResetMoving;
    // Fired after a resize has been applied.
    Event MachTransparent;

    // Asked at every mouse-down; true when the designer switched the
    // selection to another element under the cursor (the frame then stops).
    std::function<bool(TSizer*)> OnSelectRequest;
    // Mouse-down with Shift outside the handles.
    Event OnShiftClick;
    // Every mouse move, in the designer's (the parent's) coordinates.
    std::function<void(TSizer*, TPoint)> OnMouseMoveForward;

    bool Sizeable() const { return sizeable_; }
    void SetSizeable(bool on);

    // The element in the frame; the frame takes it as child at (6, 6).
    TFP_Element* Element = nullptr;
    void SetElement(TFP_Element* e);
    // Frame bounds = element bounds grown by 6 on every side.
    void FitToElement();

    // The move the last mouse move proposes to the designer.
    TPoint Offset() const { return offset_; }
    void SetOffset(TPoint o) { offset_ = o; }
    bool Moving() const { return moving_; }
    int ResizeHandle() const { return resizeHandle_; }
    // Band of a resize in the parent's coordinates (the dotted rectangle is
    // this one shrunk by 1 on every side).
    TRect Band() const { return band_; }
    bool BandDrawn() const { return bandDrawn_; }
    // Set while the keyboard moves the selection (designer's arrow keys).
    bool MovedByKeyboard = false;

    // Handle rectangles 1..8 (index 0 unused), corners inclusive.
    std::array<TRect, 9> HandleRects() const;
    bool HandleUsable(int handle) const;
    // The usable handle under a point of the frame, or 0.
    int HandleAt(TPoint p) const;

    // Mouse handling in frame coordinates; the Qt events call these.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, TPoint p);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, TPoint p);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, TPoint p);
    void DblClick();

    // The band a resize with the point p (frame coordinates) gives, in the
    // parent's coordinates.
    TRect ResizeRect(TPoint p, bool shiftSnap) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int Grid() const;
    void BeginMove(TPoint p);
    void ShowBand(const TRect& r);
    void HideBand();
    void SetHandleCursor(int handle);

    bool sizeable_ = true;
    bool moving_ = false;
    int resizeHandle_ = 0;
    bool overHandle_ = false;
    TPoint downPoint_;
    TPoint resizeStart_;
    TPoint offset_;
    TRect band_;
    bool bandDrawn_ = false;
    bool afterDblClick_ = false;
    QRubberBand* rubber_ = nullptr;
};

} // namespace vk
