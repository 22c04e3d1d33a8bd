/*
 * The plot area of the recorder. TRaster maps values to pixels over its own range and paints the
 * background, the grid, the zero lines and the leader lines of the inscriptions. It turns mouse
 * input into a rubber-band zoom, a coordinate read-out and new inscriptions. Each TKommentar label
 * is a sibling placed in data coordinates (LabelX/LabelY), so PlaceInscriptions can move it when
 * the range changes. A label reports drags and delete requests back through OnPosChange and
 * OnDelete. Deletion waits for a 50 ms timer, so a label is never freed inside its own handler.
 * DrawTo repeats the screen drawing for printing at scale s.
 */
#include "panel/instruments/Schreiber_Raster.h"

#include "core/ui/DialogHooks.h"
#include "core/Publics.h"
#include "panel/instruments/DLG_Schreiber_Kommentar.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "platform/Canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vk {

namespace {
// Caps every grid loop, so a tiny step over a huge range cannot spin for long.
constexpr int kMaxLines = 5000;
}

// ---- inscriptions ----

TKommentar::TKommentar(TRaster* raster, QWidget* parent)
    : QLabel(parent), raster_(raster)
{
    // The white, filled background makes the label opaque over the grid lines.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    QFont f(QString::fromStdString(TCanvas::MapFontName("Arial")));
    f.setPixelSize(12);
    setFont(f);
}

void TKommentar::SetText(const std::string& text)
{
    setText(QString::fromStdString(text));
    // Resizes the label so that the new text fits.
    adjustSize();
}

std::string TKommentar::Text() const
{
    return text().toStdString();
}

void TKommentar::mousePressEvent(QMouseEvent* e)
{
    // Global coordinates are used because the label itself moves during the drag, and local
    // positions would shift along with it.
    Dragging = true;
    DragStart = e->globalPosition().toPoint();
}

void TKommentar::mouseMoveEvent(QMouseEvent* e)
{
    if (!Dragging)
        return;
    // Set by a double click. Without this guard, the first move after the modal dialog would shift
    // the label by however far the mouse travelled since the press that started the double click.
    if (DblClickGuard) {
        DblClickGuard = false;
        Dragging = false;
        return;
    }
    const QPoint p = e->globalPosition().toPoint();
    // Moves the label by the mouse delta. For example, from (100, 50) to (104, 48) moves it by (4,
    // -2).
    move(pos() + (p - DragStart));
    DragStart = p;
}

void TKommentar::mouseReleaseEvent(QMouseEvent*)
{
    Dragging = false;
    // Lets the raster turn the new pixel position back into data coordinates.
    if (OnPosChange)
        OnPosChange(this);
}

void TKommentar::mouseDoubleClickEvent(QMouseEvent*)
{
    DblClickGuard = true;
    EditInscription();
}

void TKommentar::EditInscription()
{
    TKommentarDlg dlg(window());
    // The dialog edits a local copy of the font through a pointer. The font is applied only when
    // the result is 1.
    dlg.Text = Text();
    dlg.PointX = double(PointX);
    dlg.PointY = double(PointY);
    QFont f = font();
    dlg.EditFont = &f;
    dlg.FormShow();
    const int r = DlgRunModal(dlg);
    // Result 1 applies the edits, and mrDelete asks for deletion. Any other result leaves the
    // label unchanged.
    if (r == 1) {
        SetText(dlg.Text);
        PointX = dlg.PointX;
        PointY = dlg.PointY;
        setFont(f);
        adjustSize();
        if (OnPosChange)
            OnPosChange(this);
    } else if (r == TKommentarDlg::mrDelete) {
        // The label is still alive when this returns. DeletionTimerTick later frees the first
        // label that carries this mark.
        MarkedForDeletion = true;
        if (OnDelete)
            OnDelete(this);
    }
    // Cleared because the press of the double click had set it.
    Dragging = false;
}

// ---- raster ----

TRaster::TRaster(TGraf* graf, QWidget* parent)
    : QWidget(parent), graf_(graf)
{
    setCursor(Qt::CrossCursor);
    // Mouse tracking keeps the read-out updating while no button is held.
    setMouseTracking(true);
    deletionTimer_ = new QTimer(this);
    deletionTimer_->setInterval(50);
    QObject::connect(deletionTimer_, &QTimer::timeout, this, [this] { DeletionTimerTick(); });
}

TRaster::~TRaster() = default;

void TRaster::SetRange(Extended yA, Extended yB, Extended xA, Extended xB)
{
    // The ends are sorted, so the argument order does not matter. The negated test also rejects
    // NaN. A zero width, as with xA == xB, leaves the range unchanged.
    const Extended xl = std::min(xA, xB), xh = std::max(xA, xB);
    const Extended yh = std::max(yA, yB), yl = std::min(yA, yB);
    const Extended wx = xh - xl, wy = yh - yl;
    if (!(wx >= 1e-15L && wx <= 1e15L && wy >= 1e-15L && wy <= 1e15L))
        return;
    XLow = xl;
    // Widens a span narrower than a thousandth of the low end. For example, xl = 1000 and xh =
    // 1000.5 give XHigh = 1001.
    XHigh = std::max(xh, xl + std::fabs(xl / 1000));
    YLow = yl;
    YHigh = std::max(yh, yl + std::fabs(yl / 1000));
    // Both follow the new range. Nothing here calls update(), so the raster itself is not
    // repainted by this method.
    ComputeGridSteps();
    PlaceInscriptions();
}

void TRaster::ComputeGridSteps()
{
    // The callback measures one step in pixels at the current width, so the chosen step depends on
    // the widget size at the time of the call.
    XStep = ChooseXStep(TimeMode, double(XLow), double(XHigh), true, [this](double step) {
        return std::fabs(double(ValueToX(XLow + step)) - ValueToX(XLow));
    });
    YStep = ChooseYStep(double(YLow), double(YHigh), [this](double step) {
        return std::fabs(double(ValueToY(YLow + step)) - ValueToY(YLow));
    });
}

void TRaster::PlaceInscriptions()
{
    // Labels live in the parent's coordinates, so the raster's own x() and y() are added.
    for (TKommentar* k : Inscriptions)
        k->move(ValueToX(k->LabelX) + x(), ValueToY(k->LabelY) + y());
}

TKommentar* TRaster::AddInscription(int col, int row)
{
    const Extended xv = XToValue(col), yv = YToValue(row);
    std::string text;
    // In tmZeit, a range that lies within ±60 at both ends shows a plain number. For example,
    // 0..30 gives "x=…", while 0..120 gives a duration text.
    switch (TimeMode) {
    case tmNone:
        text = "x=" + FormatGeneral(double(xv), 4, 4) + " ; ";
        break;
    case tmZeit:
        text = (XLow > -60 && XLow < 60 && XHigh > -60 && XHigh < 60 ? "x=" + FormatGeneral(double(xv), 4, 4)
                                                                      : SecondsToDurationText(double(xv))) +
               " ; ";
        break;
    default:
        text = SecondsToTimeText(false, StartZeit, double(xv)) + " ; ";
        break;
    }
    text += "y=" + FormatGeneral(double(yv), 4, 4);
    // The label is a child of the raster's parent, not of the raster. That is why its positions
    // add x() and y().
    auto* k = new TKommentar(this, parentWidget());
    k->SetText(text);
    k->PointX = xv;
    k->PointY = yv;
    // The label starts 10 pixels right of and below the clicked point.
    k->LabelX = XToValue(col + 10);
    k->LabelY = YToValue(row + 10);
    k->move(ValueToX(k->LabelX) + x(), ValueToY(k->LabelY) + y());
    k->OnPosChange = [this](TKommentar* c) { InscriptionMoved(c); };
    // The argument is ignored, because deletion picks the first marked label.
    k->OnDelete = [this](TKommentar*) { DeleteMarkedInscription(); };
    k->show();
    k->raise();
    Inscriptions.push_back(k);
    update();
    return k;
}

void TRaster::InscriptionMoved(TKommentar* k)
{
    // Storing the position in data terms keeps the label in place across later range changes.
    // update() redraws its leader line.
    k->LabelY = YToValue(k->y() - y());
    k->LabelX = XToValue(k->x() - x());
    update();
}

void TRaster::DeleteMarkedInscription()
{
    // A label is never freed inside its own event: the timer does it.
    if (!deletionTimer_->isActive())
        deletionTimer_->start();
}

void TRaster::DeletionTimerTick()
{
    // The timer works one shot at a time. Each tick frees only the first marked label.
    deletionTimer_->stop();
    auto it = std::find_if(Inscriptions.begin(), Inscriptions.end(),
                           [](TKommentar* k) { return k->MarkedForDeletion; });
    if (it == Inscriptions.end())
        return;
    TKommentar* k = *it;
    Inscriptions.erase(it);
    delete k;
    update();
}

void TRaster::ClearInscriptions()
{
    // Frees every label, marked or not.
    for (TKommentar* k : Inscriptions)
        delete k;
    Inscriptions.clear();
    update();
}

// The drawing order is background, then grid, then zero lines over the grid, then the leader
// lines.
void TRaster::PaintRaster(TCanvas& canvas) const
{
    const int W = width(), H = height();
    const TColor bk = graf_->PlotColor;
    canvas.Pen.Color = GridColor;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = bk;
    canvas.Rectangle(0, 0, W, H);
    if (XStep > 0) {
        Extended v = FirstMultiple(double(XLow), double(XStep));
        for (int i = 0; i < kMaxLines && v < XHigh; ++i, v += XStep) {
            const int32_t c = ValueToX(v);
            canvas.MoveTo(c, 0);
            canvas.LineTo(c, H);
        }
    }
    // Horizontal lines run from the XLow column to the XHigh column, not from 0 to the full width.
    const int32_t left = ValueToX(XLow), right = ValueToX(XHigh);
    if (YStep > 0) {
        Extended v = FirstMultiple(double(YLow), double(YStep));
        for (int i = 0; i < kMaxLines && v < YHigh; ++i, v += YStep) {
            const int32_t r = ValueToY(v);
            canvas.MoveTo(left, r);
            canvas.LineTo(right, r);
        }
    }
    canvas.Pen.Color = ZeroColor;
    // Each zero line is drawn only when the range contains 0.
    if (XLow <= 0 && XHigh >= 0) {
        canvas.MoveTo(ValueToX(0), ValueToY(YHigh));
        canvas.LineTo(ValueToX(0), ValueToY(YLow));
    }
    if (YLow <= 0 && YHigh >= 0) {
        canvas.MoveTo(left, ValueToY(0));
        canvas.LineTo(right, ValueToY(0));
    }
    for (const TKommentar* k : Inscriptions) {
        canvas.MoveTo(ValueToX(k->PointX), ValueToY(k->PointY));
        // The leader line runs from the commented point to the label's centre, which is its mapped
        // top-left corner plus half its size.
        canvas.LineTo(ValueToX(k->LabelX) + k->width() / 2, ValueToY(k->LabelY) + k->height() / 2);
    }
}

// Repaints the n + 1 rightmost columns after a scroll: the fill, the top, bottom and right frame
// edges, the grid lines inside the strip and the zero lines. For example, with W = 400 and n = 3
// the strip starts at column 396.
void TRaster::DrawNewStrip(TCanvas& canvas, int n) const
{
    const int W = width(), H = height();
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = graf_->PlotColor;
    canvas.FillRect({W - n - 1, 0, W, H});
    canvas.Pen.Color = GridColor;
    canvas.Pen.Width = 1;
    canvas.MoveTo(W - n - 1, 0);
    canvas.LineTo(W, 0);
    canvas.MoveTo(W - n - 1, H - 1);
    canvas.LineTo(W, H - 1);
    canvas.MoveTo(W - 1, 0);
    canvas.LineTo(W - 1, H);
    if (XStep > 0) {
        Extended v = FirstMultiple(double(XLow), double(XStep));
        for (int i = 0; i < kMaxLines && v <= XHigh; ++i, v += XStep) {
            const int32_t c = ValueToX(v);
            if (c >= W - n - 1 && c < W - 1) {
                canvas.MoveTo(c, 0);
                canvas.LineTo(c, H + 1);
            }
        }
    }
    if (YStep > 0) {
        // Starts at the rounded multiple, which may lie below YLow. For example, YLow = -7 with
        // YStep = 5 starts at -5.
        Extended v = Extended(RoundHalfEven(YLow / YStep)) * YStep;
        for (int i = 0; i < kMaxLines && v < YHigh; ++i, v += YStep) {
            canvas.MoveTo(W - n - 1, ValueToY(v));
            canvas.LineTo(W, ValueToY(v));
        }
    }
    canvas.Pen.Color = ZeroColor;
    // The vertical zero line is added only when 0 maps to column W - 2, the newest column.
    if (ValueToX(0) == W - 2) {
        canvas.MoveTo(W - 2, 0);
        canvas.LineTo(W - 2, H);
    }
    canvas.MoveTo(W - n - 1, ValueToY(0));
    canvas.LineTo(W, ValueToY(0));
}

// The argument order here is bg then bw, unlike TKurve::DrawTo.
void TRaster::DrawTo(TCanvas& canvas, int x0, int y0, bool bg, bool bw, double s) const
{
    const int W = width(), H = height();
    const double xl = double(XLow), xh = double(XHigh), yl = double(YLow), yh = double(YHigh);
    auto col = [&](double v) { return OutputColumn(v, xl, xh, W, s); };
    auto row = [&](double v) { return OutputRow(v, yl, yh, H, s); };
    canvas.SetWindowOrg(-int(RoundHalfEven(x0 * s)), -int(RoundHalfEven(y0 * s)));
    QPainter* p = canvas.Painter();
    if (p)
        p->save();
    canvas.IntersectClipRect({0, 0, int(RoundHalfEven(W * s)), int(RoundHalfEven(H * s))});
    canvas.Pen.Width = 0;
    canvas.Pen.Style = psSolid;
    // The plot rectangle in output coordinates, with top at YHigh and bottom at YLow.
    const TRect plot{col(xl), row(yh), col(xh), row(yl)};
    if (bg && !bw) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = graf_->PlotColor;
        canvas.FillRect(plot);
    }
    canvas.Pen.Color = bw ? 0 : GridColor;
    if (XStep > 0) {
        double v = FirstMultiple(xl, double(XStep));
        for (int i = 0; i < kMaxLines && v < xh; ++i, v += double(XStep)) {
            const int32_t c = col(v);
            // Grid columns at or left of 0 are skipped.
            if (c > 0) {
                canvas.MoveTo(c, plot.top);
                canvas.LineTo(c, plot.bottom);
            }
        }
    }
    if (YStep > 0) {
        double v = FirstMultiple(yl, double(YStep));
        for (int i = 0; i < kMaxLines && v < yh; ++i, v += double(YStep)) {
            canvas.MoveTo(plot.left, row(v));
            canvas.LineTo(plot.right, row(v));
        }
    }
    canvas.Pen.Color = bw ? 0 : ZeroColor;
    if (xl <= 0 && xh >= 0) {
        canvas.MoveTo(col(0), plot.top);
        canvas.LineTo(col(0), plot.bottom);
    }
    if (yl <= 0 && yh >= 0) {
        canvas.MoveTo(plot.left, row(0));
        canvas.LineTo(plot.right, row(0));
    }
    for (const TKommentar* k : Inscriptions) {
        const double px = double(k->PointX), py = double(k->PointY);
        // Only inscriptions whose point lies strictly inside the range are printed. Both the label
        // and its line are dropped otherwise.
        if (!(px > xl && px < xh && py > yl && py < yh))
            continue;
        canvas.Pen.Color = 0;
        canvas.Brush.Color = 0xFFFFFF;
        canvas.Brush.Style = bsSolid;
        const int32_t lx = col(double(k->LabelX)), ly = row(double(k->LabelY));
        canvas.MoveTo(col(px), row(py));
        canvas.LineTo(lx + int(RoundHalfEven(k->width() * s / 2)), ly + int(RoundHalfEven(k->height() * s / 2)));
        const QFont f = k->font();
        canvas.Font.Name = f.family().toStdString();
        // A font without a pixel size falls back to 12. For example, 12 at s = 4 prints 48.
        canvas.Font.Height = int(RoundHalfEven((f.pixelSize() > 0 ? f.pixelSize() : 12) * s));
        canvas.Font.Style = (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0);
        canvas.Font.Color = 0;
        const std::string text = k->Text();
        const TPoint ext = canvas.TextExtent(text);
        // A white box behind the text matches the label's background on screen.
        canvas.FillRect({lx, ly, lx + ext.x, ly + ext.y});
        canvas.TextOut(lx, ly, text);
    }
    // Restoring first removes the clip, so the frame drawn next is not cut off at the clip edge.
    if (p)
        p->restore();
    canvas.Pen.Width = 0;
    canvas.Pen.Color = bw ? 0 : GridColor;
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(plot);
    canvas.Brush.Style = bsSolid;
}

// tmNone shows a number and tmZeit shows XValueText. Every other mode shows a clock time from
// StartZeit.
void TRaster::UpdateReadout(QPoint p)
{
    const Extended xv = XToValue(p.x()), yv = YToValue(p.y());
    switch (TimeMode) {
    case tmNone:
        XReadout = "x = " + FormatGeneral(double(xv), 4, 4);
        break;
    case tmZeit:
        XReadout = "t = " + XValueText(double(xv), tmZeit, double(XLow), double(XHigh), StartZeit, 4);
        break;
    default:
        XReadout = "t = " + SecondsToTimeText(true, StartZeit, double(xv));
        break;
    }
    YReadout = "y = " + FormatGeneral(double(yv), 4, 4);
    if (OnReadout)
        OnReadout();
}

void TRaster::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TCanvas canvas(&p);
    PaintRaster(canvas);
}

void TRaster::mousePressEvent(QMouseEvent* e)
{
    // A zoom band starts only on the left button and only when neither ReadOnly nor ZoomLock is
    // set.
    if (ReadOnly || ZoomLock || e->button() != Qt::LeftButton)
        return;
    bandStart_ = e->position().toPoint();
    if (!band_)
        band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(bandStart_, QSize()));
    band_->show();
}

void TRaster::mouseMoveEvent(QMouseEvent* e)
{
    if (ReadOnly)
        return;
    const QPoint p = e->position().toPoint();
    // The read-out still updates while zooming is locked.
    UpdateReadout(p);
    if (!ZoomLock && band_ && band_->isVisible())
        band_->setGeometry(QRect(bandStart_, p).normalized());
}

void TRaster::mouseReleaseEvent(QMouseEvent* e)
{
    // A release with no visible band does nothing.
    if (!band_ || !band_->isVisible())
        return;
    const QRect r = QRect(bandStart_, e->position().toPoint()).normalized();
    band_->hide();
    // The band is deleted after each use and created again on the next press.
    delete band_;
    band_ = nullptr;
    // The flags are checked again because they may have changed during the drag.
    if (ReadOnly || ZoomLock)
        return;
    // Rows grow downward, so r.bottom is the low value. A click without a drag gives equal ends,
    // which SetRange rejects.
    SetRange(YToValue(r.bottom()), YToValue(r.top()), XToValue(r.right()), XToValue(r.left()));
    if (OnChange)
        OnChange();
}

void TRaster::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Drops any open band, so the double click cannot finish as a zoom.
    if (band_) {
        band_->hide();
        delete band_;
        band_ = nullptr;
    }
    if (!ReadOnly)
        AddInscription(e->position().toPoint().x(), e->position().toPoint().y());
}

} // namespace vk
