/*
 * Fills rectangles with a two-colour gradient and scales colours channel by channel. GradientRect
 * first turns both colours into plain RGB by going through QColor and back. It then paints one of
 * three ways: a flat fill, a QLinearGradient when the canvas is rotated or sheared, or one-pixel
 * stripes in device coordinates whose colours Interpolate computes. A file-local flag records
 * whether LoadGradientFill has run; GradientRect sets it on first use and UnloadGradientFill
 * clears it.
 */
#include "core/Gradient_Fill.h"

#include "platform/Canvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

namespace vk {

namespace {
bool gGradientLoaded = false;

// One 8-bit channel of a TColor: shift 0 is red, 8 green, 16 blue.
int Channel(TColor c, int shift) { return int((c >> shift) & 0xFF); }

QColor Interpolate(TColor c1, TColor c2, long long i, long long n)
{
    auto ch = [&](int shift) {
        const long long a = Channel(c1, shift), b = Channel(c2, shift);
        // Fixed point with 8 fraction bits. For example a=0, b=255, i=1, n=2 gives
        // (0+65280*1/2)>>8 = 32640>>8 = 127. Since i stays below n, the last stripe comes close to
        // c2 but never reaches it exactly.
        return int((a * 256 + (b - a) * 256 * i / n) >> 8);
    };
    return QColor(ch(0), ch(8), ch(16));
}
} // namespace

QColor ToQColor(TColor c)
{
    return TColorToQColor(c);
}

TColor FromQColor(const QColor& c)
{
    return QColorToTColor(c);
}

bool LoadGradientFill()
{
    gGradientLoaded = true;
    return true;
}

void UnloadGradientFill() { gGradientLoaded = false; }

bool GradientRect(QPainter& canvas, const TRect& r, TColor c1, bool on, bool horizontal, TColor c2)
{
    if (!gGradientLoaded)
        LoadGradientFill();
    const QRect rect(r.left, r.top, r.width(), r.height());
    // With the gradient off, the rectangle gets c1 flat, and the painter's brush is left set to
    // c1.
    if (!on) {
        canvas.setBrush(QBrush(ToQColor(c1), Qt::SolidPattern));
        canvas.fillRect(rect, ToQColor(c1));
        return true;
    }
    if (rect.width() <= 0 || rect.height() <= 0)
        return true;
    // System colours take part with their current RGB values.
    const TColor a = FromQColor(ToQColor(c1)), b = FromQColor(ToQColor(c2));
    const QTransform t = canvas.worldTransform();
    // TxScale and below means only translation and scaling, which map the rectangle onto an
    // axis-aligned device rectangle that can be filled stripe by stripe.
    if (t.type() > QTransform::TxScale) {
        // Rotated or sheared canvas: no pixel grid to step along.
        QLinearGradient g(rect.topLeft(), horizontal ? QPointF(rect.right() + 1, rect.top())
                                                     : QPointF(rect.left(), rect.bottom() + 1));
        g.setColorAt(0, ToQColor(a));
        g.setColorAt(1, ToQColor(b));
        canvas.fillRect(rect, g);
        return true;
    }
    // Step along device pixels, so a zoomed canvas gets a smooth gradient too.
    const QRect dev = t.mapRect(QRectF(rect)).toRect().normalized();
    if (dev.width() <= 0 || dev.height() <= 0)
        return true;
    // The transform is cleared so the stripes are given in device pixels; restore puts the
    // caller's transform back afterwards.
    canvas.save();
    canvas.resetTransform();
    // One stripe per device pixel along the gradient: a 50-unit-wide rectangle at 2x zoom gives
    // n=100.
    const long long n = horizontal ? dev.width() : dev.height();
    for (long long i = 0; i < n; ++i) {
        const QColor col = Interpolate(a, b, i, n);
        if (horizontal)
            canvas.fillRect(QRect(dev.left() + int(i), dev.top(), 1, dev.height()), col);
        else
            canvas.fillRect(QRect(dev.left(), dev.top() + int(i), dev.width(), 1), col);
    }
    canvas.restore();
    return true;
}

TColor ScaleColor(TColor c, double f)
{
    auto scale = [&](int shift) -> TColor {
        // Rounds half to even: channel 101 with f=0.5 gives 50.5, which becomes 50, while 103
        // gives 51.5, which becomes 52.
        long long v = RoundHalfEven(Extended(Channel(c, shift)) * Extended(f));
        // A negative factor would spill into the neighbouring channels.
        v = std::clamp(v, 0LL, 255LL);
        return TColor(v) << shift;
    };
    // Each channel is clamped before shifting, so the OR can never carry into a neighbouring
    // channel.
    return scale(0) | scale(8) | scale(16);
}

} // namespace vk
