/*
 * A selection frame widget that carries one element 6 pixels inside it and turns mouse input into
 * move offsets or resize bands. A mouse-down starts a handle resize, a Shift-click notification or
 * a move. MouseMove then either updates offset_ and fires OnChange, or recomputes the band with
 * ResizeRect and shows it as a rubber band on the parent. MouseUp ends the move, notifies, and for
 * a resize applies the band to frame and element. Grid snapping truncates toward zero by the
 * panel's grid step, and Ctrl turns it off.
 */
#include "panel/base/Sizer.h"

#include "panel/base/FP_Element.h"
#include "panel/base/PanelGlobals.h"
#include "core/Globals.h"
#include "platform/Canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <cstdlib>

namespace vk {

namespace {

// The element sits this far inside the frame.
constexpr int kInset = 6;

// Truncates the floating position toward zero to whole pixels.
TPoint Pt(const QPointF& p)
{
    return {int32_t(p.x()), int32_t(p.y())};
}

// Integer division truncates toward zero: Snap(37, 16) is 32 and Snap(-5, 16) is 0. g must not be
// 0; the callers pass Grid(), which is at least 1.
int32_t Snap(int32_t v, int32_t g)
{
    return (v / g) * g;
}

} // namespace

TSizer::TSizer(QWidget* parent)
    : QWidget(parent)
{
    // Starts empty; SetElement sizes it around its element.
    setGeometry(0, 0, 0, 0);
    setMouseTracking(true);
}

TSizer::~TSizer() = default;

void TSizer::SetSizeable(bool on)
{
    // An unchanged value skips the repaint.
    if (on == sizeable_)
        return;
    sizeable_ = on;
    update();
}

void TSizer::SetElement(TFP_Element* e)
{
    Element = e;
    if (!e)
        return;
    const QRect g = e->geometry();
    // The frame takes the element's old place grown by kInset per side, so once the element is
    // reparented at (kInset, kInset) it stays where it was in the parent.
    setGeometry(g.x() - kInset, g.y() - kInset, g.width() + 2 * kInset, g.height() + 2 * kInset);
    e->setParent(this);
    e->move(kInset, kInset);
    e->show();
}

void TSizer::FitToElement()
{
    if (Element)
        resize(Element->width() + 2 * kInset, Element->height() + 2 * kInset);
}

int TSizer::Grid() const
{
    // A GridStep below 1 counts as 1, which keeps Snap from dividing by zero.
    return std::max(1, PanelGlobals().GridStep);
}

// ---- handles ----

std::array<TRect, 9> TSizer::HandleRects() const
{
    // Each handle spans 6 pixels per axis, corners inclusive. Numbering: 1 top-left, 2 left, 3
    // bottom-left, 4 top, 5 bottom, 6 right, 7 top-right, 8 bottom-right. With w=100 the right
    // handles span x 94..99 and the top and bottom ones x 47..52.
    const int32_t w = width(), h = height();
    const int32_t mx = w / 2, my = h / 2;
    return {{
        {},
        {0, 0, 5, 5},
        {0, my - 3, 5, my + 2},
        {0, h - 6, 5, h - 1},
        {mx - 3, 0, mx + 2, 5},
        {mx - 3, h - 6, mx + 2, h - 1},
        {w - 6, my - 3, w - 1, my + 2},
        {w - 6, 0, w - 1, 5},
        {w - 6, h - 6, w - 1, h - 1},
    }};
}

bool TSizer::HandleUsable(int handle) const
{
    if (handle < 1 || handle > 8)
        return false;
    // Without an element every handle is usable; side handles need only their own axis, and
    // corners need both.
    const bool hz = !Element || Element->GetBisteHSkalierbar();
    const bool vt = !Element || Element->GetBisteVSkalierbar();
    switch (handle) {
    case 2: case 6: return hz;
    case 4: case 5: return vt;
    default: return hz && vt;
    }
}

int TSizer::HandleAt(TPoint p) const
{
    const auto rects = HandleRects();
    // Where rectangles overlap on a tiny frame, the higher number wins. A hit on an unusable
    // handle yields 0 rather than another handle.
    int found = 0;
    for (int i = 1; i <= 8; ++i) {
        const TRect& r = rects[size_t(i)];
        if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom)
            found = i;
    }
    return HandleUsable(found) ? found : 0;
}

// ---- painting ----

void TSizer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvas c(&p);
    const TPanelGlobals& pg = PanelGlobals();
    p.fillRect(rect(), TColorToQColor(pg.PanelColor));
    const int g = pg.GridStep;
    // The grid is drawn only at design time and for steps of 2 or more. With the frame at x=37 and
    // g=16, ox is -5, so the first line falls at parent x 32, on the designer's grid.
    if (pg.GridShown && g >= 2 && !Program().Running && !Program().RunOnly) {
        // Continue the designer's grid inside the frame.
        const int ox = -(x() % g), oy = -(y() % g);
        c.Pen.Color = pg.GridColor;
        c.Pen.Width = 1;
        for (int i = 0; i <= width() / g + 1; ++i) {
            c.MoveTo(i * g + ox, 0);
            c.LineTo(i * g + ox, height());
        }
        for (int i = 0; i <= height() / g + 1; ++i) {
            c.MoveTo(0, i * g + oy);
            c.LineTo(width(), i * g + oy);
        }
    }
    // Handles are left out while the selection moves.
    if (moving_)
        return;
    const auto rects = HandleRects();
    for (int i = 1; i <= 8; ++i) {
        // Usable handles of a sizeable frame get clBlack; all others get the other colour.
        const TColor col = sizeable_ && HandleUsable(i) ? clBlack : TColor(0x808080);
        c.Pen.Color = col;
        c.Brush.Color = col;
        c.Brush.Style = bsSolid;
        const TRect& r = rects[size_t(i)];
        c.Rectangle(r.left, r.top, r.right + 1, r.bottom + 1);
    }
}

// ---- rubber band ----

void TSizer::ShowBand(const TRect& r)
{
    // band_ and bandDrawn_ are set even without a parent, so MouseUp can still apply the band.
    band_ = r;
    bandDrawn_ = true;
    if (!parentWidget())
        return;
    // The band lives on the parent so it can reach past the frame; Qt's parenting owns it.
    // normalized() keeps it valid when a drag turns the band inside out.
    if (!rubber_)
        rubber_ = new QRubberBand(QRubberBand::Rectangle, parentWidget());
    // The dotted rectangle lies one pixel inside the band.
    rubber_->setGeometry(QRect(QPoint(r.left + 1, r.top + 1), QPoint(r.right - 2, r.bottom - 2)).normalized());
    rubber_->show();
}

void TSizer::HideBand()
{
    // The band stays in band_ after hiding; MouseUp reads it from there.
    bandDrawn_ = false;
    if (rubber_)
        rubber_->hide();
}

void TSizer::SetHandleCursor(int handle)
{
    // Each cursor matches the direction its handle drags, per the numbering in HandleRects.
    switch (handle) {
    case 1: case 8: setCursor(Qt::SizeFDiagCursor); break;
    case 2: case 6: setCursor(Qt::SizeHorCursor); break;
    case 3: case 7: setCursor(Qt::SizeBDiagCursor); break;
    case 4: case 5: setCursor(Qt::SizeVerCursor); break;
    default: unsetCursor();
    }
}

// ---- resize geometry ----

TRect TSizer::ResizeRect(TPoint q, bool shiftSnap) const
{
    const int h = resizeHandle_;
    // Starts from the box 5 pixels inside the frame, one pixel outside the element, and moves only
    // the edges the handle owns by the mouse delta since the resize began.
    int32_t L = 5, T = 5, R = width() - 5, B = height() - 5;
    const int32_t dx = q.x - resizeStart_.x, dy = q.y - resizeStart_.y;
    const bool movesLeft = h == 1 || h == 2 || h == 3;
    const bool movesRight = h == 6 || h == 7 || h == 8;
    const bool movesTop = h == 1 || h == 4 || h == 7;
    const bool movesBottom = h == 3 || h == 5 || h == 8;
    if (movesLeft) L += dx;
    if (movesRight) R += dx;
    if (movesTop) T += dy;
    if (movesBottom) B += dy;

    // A ratio of 0 or less leaves both axes free.
    const double ratio = Element ? Element->AspectRatio() : 0;
    // The element becomes the dotted rectangle, one pixel inside the band on
    // every side: the ratio is kept on that size, less the element's frame.
    const int32_t f = (Element ? 2 * Element->FrameWidth() : 0) + 2;
    // Side handles lead with their own axis. A corner leads with whichever axis moved more, and a
    // tie lets height lead.
    const bool corner = h == 1 || h == 3 || h == 7 || h == 8;
    const bool widthLeads = h == 2 || h == 6 || (corner && std::abs(dx) > std::abs(dy));

    // Recomputes the following edge from the leading one.
    auto follow = [&] {
        if (ratio <= 0)
            return;
        if (widthLeads) {
            // With ratio 2, a frame width of 1 (f=4) and R-L=204, innerH is 100 and the height
            // span becomes 104.
            const int32_t innerH = int32_t(RoundHalfEven(Extended(R - L - f) / Extended(ratio)));
            // Top-moving corners (1, 7) anchor the bottom edge; otherwise the bottom follows.
            if (movesTop && corner)
                T = B - (innerH + f);
            else
                B = T + innerH + f;
        } else {
            const int32_t innerW = int32_t(RoundHalfEven(Extended(B - T - f) * Extended(ratio)));
            // Left-moving corners (1, 3) anchor the right edge; otherwise the right edge follows.
            if (movesLeft && corner)
                L = R - (innerW + f);
            else
                R = L + innerW + f;
        }
    };
    follow();

    // To the parent's (the designer's) coordinates.
    L += x(); R += x(); T += y(); B += y();
    // Each moved edge lands one pixel outside a grid line, e.g. L=37 with g=16 gives 31. The ratio
    // is then applied again, so the following edge may leave the grid.
    if (shiftSnap) {
        const int32_t g = Grid();
        if (movesLeft) L = Snap(L, g) - 1;
        if (movesTop) T = Snap(T, g) - 1;
        if (movesRight) R = Snap(R, g) + 1;
        if (movesBottom) B = Snap(B, g) + 1;
        follow();
    }
    return {L, T, R, B};
}

// ---- mouse ----

void TSizer::BeginMove(TPoint p)
{
    // downPoint_ is the origin of every offset until the button is released.
    downPoint_ = p;
    moving_ = true;
    if (OnSetMoving)
        OnSetMoving(this);
    update();
}

void TSizer::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, TPoint p)
{
    // The right button never starts anything here.
    if (button == Qt::RightButton)
        return;
    // The first press after a double-click is swallowed once.
    if (afterDblClick_) {
        afterDblClick_ = false;
        return;
    }
    // When the designer switches the selection, this frame does nothing more with the press.
    if (OnSelectRequest && OnSelectRequest(this))
        return;
    const int handle = HandleAt(p);
    if (handle && sizeable_) {
        resizeHandle_ = handle;
        update();
        const int g = Grid();
        // Snapped like the later move points unless Ctrl is held, so with the same keys the delta
        // stays a whole number of grid steps.
        resizeStart_ = (mods & Qt::ControlModifier) ? p : TPoint{Snap(p.x, g), Snap(p.y, g)};
        // At start the delta is zero, so the band shows the current box with the ratio applied.
        ShowBand(ResizeRect(resizeStart_, false));
        return;
    }
    downPoint_ = p;
    // Shift outside the handles only notifies; no move starts.
    if (mods & Qt::ShiftModifier) {
        if (OnShiftClick)
            OnShiftClick(this);
        return;
    }
    BeginMove(p);
}

void TSizer::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, TPoint p)
{
    const int handle = HandleAt(p);
    overHandle_ = handle != 0;
    if (OnMouseMoveForward)
        OnMouseMoveForward(this, {p.x + x(), p.y + y()});
    SetHandleCursor(handle);

    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int g = Grid();
    // Not dragging yet: over a usable handle of a sizeable frame the move waits, elsewhere a held
    // left button starts a move.
    if (!moving_ && !resizeHandle_) {
        if (overHandle_ && sizeable_)
            return;
        downPoint_ = p;
        if (buttons & Qt::LeftButton)
            BeginMove(p);
        return;
    }
    if (moving_) {
        // Offsets are measured from the press point. Without modifiers they are truncated to grid
        // steps, so dx=37 with g=16 proposes 32.
        int32_t dx = p.x - downPoint_.x, dy = p.y - downPoint_.y;
        if (!ctrl) {
            if (shift) {
                // Shift puts the element onto the grid.
                const int32_t ex = x() + kInset, ey = y() + kInset;
                // Shift snaps the element's resulting position instead: element at x=38 and dx=20
                // gives Snap(58)=48, so dx becomes 10.
                dx = Snap(ex + dx, g) - ex;
                dy = Snap(ey + dy, g) - ey;
            } else {
                dx = Snap(dx, g);
                dy = Snap(dy, g);
            }
        }
        offset_ = {dx, dy};
        if (OnChange)
            OnChange(this);
        if (ctrl || shift)
            update();
        return;
    }
    if (resizeHandle_ && sizeable_) {
        const TPoint q = ctrl ? p : TPoint{Snap(p.x, g), Snap(p.y, g)};
        const TRect r = ResizeRect(q, shift);
        // The band is replaced only when it changed or is not shown.
        if (!bandDrawn_ || !(r == band_)) {
            HideBand();
            ShowBand(r);
        }
    }
}

void TSizer::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, TPoint p)
{
    if (button == Qt::RightButton)
        return;
    if (sizeable_)
        HideBand();
    moving_ = false;
    // The last drag step has already been applied by MouseMove; the closing
    // notification must not move the selection once more.
    offset_ = {0, 0};
    if (OnResetMoving)
        OnResetMoving(this);
    unsetCursor();
    update();
    if (OnChange)
        OnChange(this);
    // A move ends here; a resize goes on to apply its band.
    if (!resizeHandle_)
        return;
    resizeHandle_ = 0;
    TRect r = band_;
    // A band dragged past the opposite edge is put back in order.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const int32_t fx = r.left - x(), fy = r.top - y();
    // The frame becomes the band grown by 5 on each side, so the element fills the band less one
    // pixel per side. With a band spanning 100..200, the frame sits at 95 and is 108 wide, and the
    // element is 98 wide at parent x 101.
    setGeometry(x() + fx - 5, y() + fy - 5, r.width() + 8, r.height() + 8);
    if (Element) {
        const QSize want(width() - 10, height() - 10);
        Element->resize(want);
        // When the element ends up at another size, the frame is refit to it.
        if (Element->size() != want)
            resize(Element->width() + 2 * kInset, Element->height() + 2 * kInset);
    }
    if (MachTransparent)
        MachTransparent(this);
}

void TSizer::DblClick()
{
    // Set even without an element, so the following press is still swallowed.
    afterDblClick_ = true;
    if (!Element)
        return;
    Element->EditProperties();
    // The dialog may change the size, so the aspect ratio is restored and the frame refit in that
    // order.
    Element->FitAspect();
    FitToElement();
}

void TSizer::mousePressEvent(QMouseEvent* e)
{
    // Qt events pass through to the methods that take frame-coordinate points.
    MouseDown(e->button(), e->modifiers(), Pt(e->position()));
}

void TSizer::mouseMoveEvent(QMouseEvent* e)
{
    MouseMove(e->buttons(), e->modifiers(), Pt(e->position()));
}

void TSizer::mouseReleaseEvent(QMouseEvent* e)
{
    MouseUp(e->button(), e->modifiers(), Pt(e->position()));
}

void TSizer::mouseDoubleClickEvent(QMouseEvent*)
{
    DblClick();
}

} // namespace vk
