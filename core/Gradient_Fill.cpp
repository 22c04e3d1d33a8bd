#include "core/Gradient_Fill.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

namespace vk {

namespace {
bool gGradientLoaded = false;

// System colours keep their Windows index in the low byte.
QColor SystemColor(uint32_t index)
{
    const QPalette pal = QApplication::palette();
    switch (index) {
    case 5: return pal.color(QPalette::Base);          // window
    case 8: return pal.color(QPalette::Text);          // window text
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);       // button face
    case 16: return pal.color(QPalette::Dark);         // button shadow
    case 18: return pal.color(QPalette::ButtonText);
    case 20: return pal.color(QPalette::Light);        // button highlight
    case 23: return pal.color(QPalette::ToolTipText);  // info text
    case 24: return pal.color(QPalette::ToolTipBase);  // info background
    default: return pal.color(QPalette::Window);
    }
}

int Channel(TColor c, int shift) { return int((c >> shift) & 0xFF); }

QColor Interpolate(TColor c1, TColor c2, long long i, long long n)
{
    auto ch = [&](int shift) {
        const long long a = Channel(c1, shift), b = Channel(c2, shift);
        return int((a * 256 + (b - a) * 256 * i / n) >> 8);
    };
    return QColor(ch(0), ch(8), ch(16));
}
} // namespace

QColor ToQColor(TColor c)
{
    if ((c & 0xFF000000u) == 0x80000000u)
        return SystemColor(c & 0xFF);
    return QColor(Channel(c, 0), Channel(c, 8), Channel(c, 16));
}

TColor FromQColor(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return TColor(rgb.red()) | TColor(rgb.green()) << 8 | TColor(rgb.blue()) << 16;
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
    canvas.save();
    canvas.resetTransform();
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
        long long v = RoundHalfEven(Extended(Channel(c, shift)) * Extended(f));
        // A negative factor would spill into the neighbouring channels.
        v = std::clamp(v, 0LL, 255LL);
        return TColor(v) << shift;
    };
    return scale(0) | scale(8) | scale(16);
}

} // namespace vk
