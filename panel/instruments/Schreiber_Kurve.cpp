/*
 * A curve widget that sits over the raster as a transparent, disabled child and draws the point
 * pointers its owner lists as straight segments. paintEvent redraws the whole list through
 * PaintCurve, DrawLast adds only the newest segments on an existing canvas, and DrawTo renders the
 * curve for printing at scale s. The range given to SetRange feeds every mapping.
 */
#include "panel/instruments/Schreiber_Kurve.h"

#include "panel/instruments/PlotScale.h"
#include "platform/Canvas.h"

#include <QPainter>

namespace vk {

TKurve::TKurve(QWidget* parent)
    : QWidget(parent)
{
    // Mouse input goes to the raster below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setEnabled(false);
}

// Stores the range without any check and without a repaint. The high bound comes before the low
// one in the arguments.
void TKurve::SetRange(double yHigh, double yLow, double xHigh, double xLow)
{
    YHigh = yHigh;
    YLow = yLow;
    XHigh = xHigh;
    XLow = xLow;
}

int32_t TKurve::ValueToX(double x) const
{
    return CurveColumn(x, XLow, XHigh, width());
}

int32_t TKurve::ValueToY(double y) const
{
    return RasterRow(y, YLow, YHigh, height());
}

void TKurve::PaintCurve(TCanvas& canvas) const
{
    // With fewer than two points there is no segment to draw.
    if (Points.size() < 2)
        return;
    // A copy: the owner may append while this draws.
    const std::vector<const TPlotPoint*> pts = Points;
    canvas.Pen.Color = Color;
    canvas.Pen.Width = PenWidth;
    canvas.Pen.Style = psSolid;
    canvas.MoveTo(ValueToX(pts[0]->X), ValueToY(pts[0]->Y));
    for (size_t i = 1; i < pts.size(); ++i)
        canvas.LineTo(ValueToX(pts[i]->X), ValueToY(pts[i]->Y));
}

void TKurve::DrawLast(TCanvas& canvas, int n) const
{
    // Needs n + 1 points for n segments. For example, with n = 3 and 10 points the line starts at
    // index 6 and goes through 7, 8 and 9.
    if (n < 1 || Points.size() < size_t(n) + 1)
        return;
    canvas.Pen.Color = Color;
    canvas.Pen.Width = PenWidth;
    canvas.Pen.Style = psSolid;
    const size_t count = Points.size();
    const TPlotPoint* p = Points[count - size_t(n) - 1];
    canvas.MoveTo(ValueToX(p->X), ValueToY(p->Y));
    for (size_t i = count - size_t(n); i < count; ++i)
        canvas.LineTo(ValueToX(Points[i]->X), ValueToY(Points[i]->Y));
}

void TKurve::DrawTo(TCanvas& canvas, int x0, int y0, bool bw, double s) const
{
    if (Points.size() < 2)
        return;
    const int W = width(), H = height();
    // Shifts the window origin so that the curve's local (0, 0) lands at the scaled (x0, y0).
    canvas.SetWindowOrg(-int(RoundHalfEven(x0 * s)), -int(RoundHalfEven(y0 * s)));
    QPainter* p = canvas.Painter();
    // The save and restore around the clip keep it from limiting whatever is drawn after the
    // curve.
    if (p)
        p->save();
    canvas.IntersectClipRect({0, 0, int(RoundHalfEven(W * s)), int(RoundHalfEven(H * s))});
    canvas.Pen.Color = bw ? 0 : Color;
    // The printed pen is one unit wider than on screen and scaled. For example, PenWidth 0 at s =
    // 4 gives 4.
    canvas.Pen.Width = int(RoundHalfEven((PenWidth + 1) * s));
    canvas.Pen.Style = psSolid;
    // Each segment is drawn on its own, so a point mapped to kOutputMarker drops only the two
    // segments that touch it and does not end the whole line.
    for (size_t i = 1; i < Points.size(); ++i) {
        const int32_t x1 = OutputColumn(Points[i - 1]->X, XLow, XHigh, W, s);
        const int32_t y1 = OutputRow(Points[i - 1]->Y, YLow, YHigh, H, s);
        const int32_t x2 = OutputColumn(Points[i]->X, XLow, XHigh, W, s);
        const int32_t y2 = OutputRow(Points[i]->Y, YLow, YHigh, H, s);
        if (x1 == kOutputMarker || y1 == kOutputMarker || x2 == kOutputMarker || y2 == kOutputMarker)
            continue;
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    }
    canvas.Pen.Width = 1;
    if (p)
        p->restore();
}

void TKurve::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvas canvas(&p);
    PaintCurve(canvas);
}

} // namespace vk
