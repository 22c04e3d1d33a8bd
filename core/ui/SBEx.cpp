/*
 * Turns the scroll bars' slider actions, the mouse wheel and key presses into OnScroll codes, zoom
 * events and key callbacks. When WillsteZoom is set, arrow and page actions and the plain wheel
 * fire OnZoomUp or OnZoomDown instead of scrolling. A horizontal zoom waits in pending_ until the
 * mouse button is released, which EndScroll picks up. An event filter on both bars sends their
 * wheel and release events through the same paths as the box. The navigation keys reach the key
 * callbacks only when OnWantSpecialKey accepts them.
 */
#include "core/ui/SBEx.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace vk {

TScrollBoxEx::TScrollBoxEx(QWidget* parent) : QScrollArea(parent)
{
    // Both bars get the same wiring; tracking follows smooth_, so with smoothing off a dragged
    // thumb changes the value only on release.
    for (bool horizontal : {true, false}) {
        QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
        bar->setTracking(smooth_);
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, horizontal](int action) { Action(action, horizontal); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, horizontal] {
            // The release reports SB_THUMBPOSITION only outside zoom mode.
            if (!WillsteZoom && OnScroll)
                OnScroll(this, SB_THUMBPOSITION, horizontal);
        });
        bar->installEventFilter(this);
    }
}

void TScrollBoxEx::SetSmoothScrolling(bool on)
{
    smooth_ = on;
    horizontalScrollBar()->setTracking(on);
    verticalScrollBar()->setTracking(on);
}

// SliderMove and any action not listed fall through to SB_THUMBTRACK.
static uint16_t CodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return TScrollBoxEx::SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return TScrollBoxEx::SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return TScrollBoxEx::SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return TScrollBoxEx::SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return TScrollBoxEx::SB_TOP;
    case QAbstractSlider::SliderToMaximum: return TScrollBoxEx::SB_BOTTOM;
    default: return TScrollBoxEx::SB_THUMBTRACK;
    }
}

// Example: a wheel notch with positive delta sets wheelDir_ to 1, so its SliderMove is reported as
// SB_LINEUP rather than SB_THUMBTRACK.
void TScrollBoxEx::Action(int action, bool horizontal)
{
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    uint16_t code = CodeOf(action);
    // A wheel notch moves the bar like a line step.
    if (wheel_ && action == QAbstractSlider::SliderMove)
        code = wheelDir_ > 0 ? SB_LINEUP : SB_LINEDOWN;
    // Only a real thumb drag counts; a wheel-driven move does not, and a drag scrolls even in zoom
    // mode.
    const bool dragging = action == QAbstractSlider::SliderMove && !wheel_;

    if (!WillsteZoom || dragging) {
        // Move first, so that OnScroll sees the new position. A thumb that
        // is not tracked moves the view only when it is released.
        if (action != QAbstractSlider::SliderMove || bar->hasTracking() || !bar->isSliderDown())
            bar->setValue(bar->sliderPosition());
        if (OnScroll)
            OnScroll(this, code, horizontal);
        return;
    }
    // Zoom mode: arrow and page actions zoom instead of scrolling.
    const bool toStart = code == SB_LINEUP || code == SB_PAGEUP;
    const bool toEnd = code == SB_LINEDOWN || code == SB_PAGEDOWN;
    if (!toStart && !toEnd)
        return;
    // Puts the slider back to its current value, so a zoom action leaves the view where it was.
    bar->setSliderPosition(bar->value());
    // Horizontal zoom waits for the button release (1 means up, 2 down); vertical zoom fires at
    // once.
    if (horizontal)
        pending_ = toStart ? 1 : 2;
    else
        FireZoom(toStart);
}

void TScrollBoxEx::EndScroll(bool horizontal)
{
    if (!WillsteZoom) {
        if (OnScroll)
            OnScroll(this, SB_ENDSCROLL, horizontal);
        return;
    }
    // pending_ is cleared before firing, so each deferred zoom fires once.
    if (horizontal && pending_ != 0) {
        const bool up = pending_ == 1;
        pending_ = 0;
        FireZoom(up);
    }
}

void TScrollBoxEx::FireZoom(bool up)
{
    auto& ev = up ? OnZoomUp : OnZoomDown;
    if (ev)
        ev(this);
}

bool TScrollBoxEx::eventFilter(QObject* watched, QEvent* e)
{
    const bool onBar = watched == horizontalScrollBar() || watched == verticalScrollBar();
    // While wheelEvent is forwarding to QScrollArea (wheel_ set), a wheel event that reaches a bar
    // goes to the default handling instead of back into wheelEvent.
    if (onBar && e->type() == QEvent::Wheel && !wheel_) {
        // The wheel over a bar follows the same rules as over the box.
        wheelEvent(static_cast<QWheelEvent*>(e));
        return true;
    }
    if (onBar && e->type() == QEvent::MouseButtonRelease) {
        // The bar finishes first (thumb position), then the scroll ends.
        watched->event(e);
        // Returning true keeps the bar from handling the release a second time.
        EndScroll(watched == horizontalScrollBar());
        return true;
    }
    return QScrollArea::eventFilter(watched, e);
}

void TScrollBoxEx::wheelEvent(QWheelEvent* e)
{
    const QPoint d = e->angleDelta();
    // Only a purely sideways delta counts as horizontal; a mixed delta uses its y part.
    const bool horizontal = d.y() == 0 && d.x() != 0;
    const int delta = horizontal ? d.x() : d.y();
    // A zero delta is ignored so the parent may take it.
    if (delta == 0) {
        e->ignore();
        return;
    }
    // Ctrl+wheel always zooms; in zoom mode the plain wheel does, as the
    // arrow buttons do.
    if (WillsteZoom || (e->modifiers() & Qt::ControlModifier)) {
        FireZoom(delta > 0);
        e->accept();
        return;
    }
    // wheel_ brackets the base call so Action treats the resulting SliderMove as a wheel notch;
    // every wheel event ends with SB_ENDSCROLL.
    wheel_ = true;
    wheelDir_ = delta > 0 ? 1 : -1;
    QScrollArea::wheelEvent(e);
    wheel_ = false;
    if (OnScroll)
        OnScroll(this, SB_ENDSCROLL, horizontal);
}

uint16_t TScrollBoxEx::SpecialKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: return 0;
    }
}

// Without a handler no special key is wanted.
bool TScrollBoxEx::WantsSpecialKey(uint16_t vk)
{
    bool wanted = false;
    if (OnWantSpecialKey)
        OnWantSpecialKey(this, vk, wanted);
    return wanted;
}

void TScrollBoxEx::keyPressEvent(QKeyEvent* e)
{
    const uint16_t vk = SpecialKeyCode(e->key());
    // Navigation keys go to the parent unless the handler claims them; other keys map to 0 and
    // pass straight on.
    if (vk != 0 && !WantsSpecialKey(vk)) {
        e->ignore();
        return;
    }
    if (OnKeyDown)
        OnKeyDown(this, e);
    // OnKeyPress is called only for keys that produce text.
    if (OnKeyPress && !e->text().isEmpty())
        OnKeyPress(this, e);
    // With no key handler the event is ignored so it propagates to the parent.
    if (!OnKeyDown && !OnKeyPress)
        e->ignore();
}

void TScrollBoxEx::keyReleaseEvent(QKeyEvent* e)
{
    if (OnKeyUp)
        OnKeyUp(this, e);
    else
        e->ignore();
}

} // namespace vk
