/*
 * Draws the y axis strip beside the plot: a background filled in Color and numbers in TextColor,
 * right-aligned at multiples of LabelStep, without tick marks. ComputeStep picks the step from the
 * pixel height of one step, so a height change needs SetRange or ComputeStep to take effect.
 * PaintScale draws on screen, and DrawTo prints at scale s. Mouse events go to TGraf, which
 * carries out the axis drag.
 */
#include "panel/instruments/Schreiber_YScale.h"

#include "panel/instruments/PlotScale.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "platform/Canvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vk {

namespace {
constexpr int kMaxLabels = 5000;
}

TYScale::TYScale(TGraf* graf, QWidget* parent)
    : QWidget(parent), graf_(graf)
{
    setCursor(Qt::SizeVerCursor);
    setMouseTracking(true);
}

void TYScale::SetRange(double yHigh, double yLow)
{
    YHigh = yHigh;
    YLow = yLow;
    // The step depends on both the range and the current height, so it is recomputed here.
    ComputeStep();
}

int32_t TYScale::ValueToY(double y) const
{
    return YScaleRow(y, YLow, YHigh, height());
}

void TYScale::ComputeStep()
{
    LabelStep = ChooseYStep(YLow, YHigh, [this](double step) {
        return std::fabs(double(ValueToY(YLow + step)) - ValueToY(YLow));
    });
}

void TYScale::PaintScale(TCanvas& canvas) const
{
    canvas.Pen.Color = Color;
    canvas.Pen.Width = 1;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = Color;
    // The pen and brush share Color, so the whole strip becomes one solid colour under the text.
    canvas.Rectangle(0, 0, width(), height());
    canvas.Font.Name = "Arial";
    canvas.Font.Height = 12;
    canvas.Font.Style = 0;
    canvas.Font.Color = TextColor;
    canvas.Brush.Style = bsClear;
    if (!(LabelStep > 0))
        return;
    double v = FirstMultiple(YLow, LabelStep);
    for (int i = 0; i < kMaxLabels && v <= YHigh; ++i, v += LabelStep) {
        // Repeated additions can leave a tiny residue near zero. Values smaller than a
        // hundred-thousandth of the span print as 0. For example, with a range of -1..1 the
        // threshold is 2e-5.
        const double shown = std::fabs(v) < (YHigh - YLow) / 100000 ? 0.0 : v;
        const int32_t row = ValueToY(v);
        // Text is drawn 10 pixels above its row, so rows of 8 or less would start above the top
        // edge.
        if (row <= 8)
            continue;
        const std::string text = FormatGeneral(shown, 4, 4);
        // Right-aligned with a 1-pixel margin.
        canvas.TextOut(width() - canvas.TextWidth(text) - 1, row - 10, text);
    }
    canvas.Brush.Style = bsSolid;
}

void TYScale::DrawTo(TCanvas& canvas, int x0, int y0, bool bg, bool bw, double s) const
{
    const int W = width(), H = height();
    canvas.SetWindowOrg(-int(RoundHalfEven(x0 * s)), -int(RoundHalfEven(y0 * s)));
    canvas.Pen.Width = 0;
    if (bg && !bw) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = PrintBackground;
        canvas.FillRect({0, 0, int(RoundHalfEven(W * s)), int(RoundHalfEven(H * s))});
    }
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = int(RoundHalfEven(10 * s));
    canvas.Font.Style = 0;
    canvas.Font.Color = bw ? 0 : TextColor;
    canvas.Brush.Style = bsClear;
    if (LabelStep > 0) {
        double v = FirstMultiple(YLow, LabelStep);
        for (int i = 0; i < kMaxLabels && v <= YHigh; ++i, v += LabelStep) {
            const int32_t row = OutputYScaleRow(v, YLow, YHigh, H, s);
            if (row <= 8)
                continue;
            // Unlike PaintScale, the printout does not snap near-zero values to 0.
            const std::string text = FormatGeneral(v, 4, 4);
            canvas.TextOut(int(RoundHalfEven(W * s)) - canvas.TextWidth(text) - int(RoundHalfEven(s)),
                           row - int(RoundHalfEven(4 * s)), text);
        }
    }
    canvas.Brush.Style = bsSolid;
}

void TYScale::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvas canvas(&p);
    PaintScale(canvas);
}

void TYScale::mousePressEvent(QMouseEvent* e)
{
    graf_->YScaleMouseDown(e->position().toPoint(), e->button());
}

void TYScale::mouseMoveEvent(QMouseEvent* e)
{
    // Unlike the x scale, the arrow cursor needs both AxesLocked and AutoZoom.
    setCursor(graf_->AxesLocked && graf_->AutoZoom ? Qt::ArrowCursor : Qt::SizeVerCursor);
    graf_->YScaleMouseMove(e->position().toPoint(), e->modifiers());
}

void TYScale::mouseReleaseEvent(QMouseEvent*)
{
    graf_->ScaleMouseUp();
}

} // namespace vk
