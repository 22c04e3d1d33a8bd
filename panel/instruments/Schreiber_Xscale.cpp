/*
 * Draws the x axis strip below the plot: ticks and labels at multiples of LabelStep, with a date
 * line under each label in tmUhrzeit mode. ComputeStep picks the step from the pixel width of one
 * step, so it has to run again after a width change. SetRange already does this. PaintScale draws
 * on screen with a fixed 12 px font, and DrawTo prints at scale s. Mouse events go to TGraf, which
 * carries out the axis drag. This widget only sets its cursor.
 */
#include "panel/instruments/Schreiber_Xscale.h"

#include "core/Publics.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "platform/Canvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vk {

namespace {
// More labels than any screen or page can hold means a broken range.
constexpr int kMaxLabels = 5000;
}

TXScale::TXScale(TGraf* graf, QWidget* parent)
    : QWidget(parent), graf_(graf)
{
    setCursor(Qt::SizeHorCursor);
    setMouseTracking(true);
}

void TXScale::SetRange(double xHigh, double xLow)
{
    XHigh = xHigh;
    XLow = xLow;
    // The step depends on both the range and the current width, so it is recomputed here.
    ComputeStep();
}

int32_t TXScale::ValueToX(double x) const
{
    return CurveColumn(x, XLow, XHigh, width());
}

void TXScale::ComputeStep()
{
    // The callback returns how many pixels one candidate step spans at the present width.
    LabelStep = ChooseXStep(TimeMode, XLow, XHigh, false, [this](double step) {
        return std::fabs(double(ValueToX(XLow + step)) - ValueToX(XLow));
    });
}

std::string TXScale::LabelText(double v) const
{
    return XValueText(v, TimeMode, XLow, XHigh, StartZeit, 2);
}

void TXScale::PaintScale(TCanvas& canvas) const
{
    canvas.Font.Name = "Arial";
    canvas.Font.Height = 12;
    canvas.Font.Style = 0;
    canvas.Font.Color = Color;
    canvas.Pen.Color = Color;
    canvas.Pen.Width = 1;
    canvas.Brush.Style = bsClear;
    // A step that is zero, negative or NaN draws no ticks or labels.
    if (!(LabelStep > 0))
        return;
    double v = FirstMultiple(XLow, LabelStep);
    for (int i = 0; i < kMaxLabels && v <= XHigh; ++i, v += LabelStep) {
        const int32_t c = ValueToX(v);
        canvas.MoveTo(c, 0);
        canvas.LineTo(c, 2);
        const std::string text = LabelText(v);
        const int tw = canvas.TextWidth(text);
        // Centres the label on its tick and skips it if it would start left of 0. The right edge
        // is not checked on screen. For example, c = 5 with tw = 30 starts at -10 and is skipped.
        if (c - tw / 2 >= 0)
            canvas.TextOut(c - tw / 2, 2, text);
        // On screen a date is shown only for v > 0. DrawTo shows one for every label.
        if (TimeMode == tmUhrzeit && v > 0) {
            const std::string date = SecondsToDateText(StartZeit, v);
            const int dw = canvas.TextWidth(date);
            if (c - dw / 2 >= 0)
                canvas.TextOut(c - dw / 2, 12, date);
        }
    }
    canvas.Brush.Style = bsSolid;
}

void TXScale::DrawTo(TCanvas& canvas, int x0, int y0, bool bg, bool bw, double s, TColor parentColor) const
{
    const int W = width(), H = height();
    canvas.SetWindowOrg(-int(RoundHalfEven(x0 * s)), -int(RoundHalfEven(y0 * s)));
    canvas.Pen.Width = 0;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = int(RoundHalfEven(11 * s));
    canvas.Font.Style = 0;
    canvas.Font.Color = bw ? 0 : Color;
    if (bg && !bw) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = parentColor;
        // The background strip runs from the XLow column to the XHigh column and is H * s high.
        canvas.FillRect({OutputColumn(XLow, XLow, XHigh, W, s), 0, OutputColumn(XHigh, XLow, XHigh, W, s),
                         int(RoundHalfEven(H * s))});
    }
    canvas.Pen.Color = bw ? 0 : Color;
    canvas.Brush.Style = bsClear;
    const double right = W * s;
    if (LabelStep > 0) {
        double v = FirstMultiple(XLow, LabelStep);
        for (int i = 0; i < kMaxLabels && v <= XHigh; ++i, v += LabelStep) {
            const int32_t c = OutputColumn(v, XLow, XHigh, W, s);
            canvas.MoveTo(c, 0);
            canvas.LineTo(c, int(RoundHalfEven(2 * s)));
            const std::string text = LabelText(v);
            const int tw = canvas.TextWidth(text);
            // Printed labels must fit both edges. For example, with W = 500 and s = 2 the right
            // edge is 1000. A label at c = 990 with tw = 40 would end at 1010 and is skipped.
            if (c - tw / 2 >= 0 && c - tw / 2 + tw <= right)
                canvas.TextOut(c - tw / 2, int(RoundHalfEven(2 * s)), text);
            if (TimeMode == tmUhrzeit) {
                const std::string date = SecondsToDateText(StartZeit, v);
                const int dw = canvas.TextWidth(date);
                if (c - dw / 2 >= 0 && c - dw / 2 + dw <= right)
                    canvas.TextOut(c - dw / 2, int(RoundHalfEven(15 * s)), date);
            }
        }
    }
    canvas.Brush.Style = bsSolid;
}

void TXScale::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvas canvas(&p);
    PaintScale(canvas);
}

void TXScale::mousePressEvent(QMouseEvent* e)
{
    graf_->XScaleMouseDown(e->position().toPoint(), e->button());
}

void TXScale::mouseMoveEvent(QMouseEvent* e)
{
    // The arrow cursor shows that the axes are locked.
    setCursor(graf_->AxesLocked ? Qt::ArrowCursor : Qt::SizeHorCursor);
    graf_->XScaleMouseMove(e->position().toPoint(), e->modifiers());
}

void TXScale::mouseReleaseEvent(QMouseEvent*)
{
    graf_->ScaleMouseUp();
}

} // namespace vk
