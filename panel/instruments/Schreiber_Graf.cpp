/*
 * Builds the recorder's plot frame: a Y scale strip on the left, and beside it a plot panel
 * holding the grid, the curves, an X scale strip along the bottom, two unit labels and a cursor
 * line. Zooms, scale drags and the grid's own OnChange all change the range through SetRange,
 * which clamps and checks it and then passes it to the grid, both scales and every curve. DrawTo
 * renders the same parts for the printer, the print preview and a clipboard bitmap, with a scale
 * and origin chosen per target. ShowPrintPreview lets the dialog change the print settings live
 * and restores them on cancel.
 */
#include "panel/instruments/Schreiber_Graf.h"

#include "panel/instruments/DLG_Ausdruck_Beschriften.h"
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"
#include "panel/instruments/Schreiber_Kurve.h"
#include "panel/instruments/Schreiber_Raster.h"
#include "panel/instruments/Schreiber_Xscale.h"
#include "panel/instruments/Schreiber_YScale.h"
#include "platform/Canvas.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <cmath>
#include <stdexcept>

namespace vk {

namespace {

void setLabelColors(QLabel* l, TColor text, TColor back)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, TColorToQColor(text));
    pal.setColor(QPalette::Window, TColorToQColor(back));
    l->setPalette(pal);
}

// Unlike setLabelColors, this also turns on background filling.
void setWidgetColor(QWidget* w, TColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, TColorToQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

TGraf::TGraf(QWidget* parent)
    : QFrame(parent)
{
    setGeometry(5, 5, 200, 100);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    PlotPanel = new QWidget(this);
    PlotPanel->setObjectName("PlotPanel");
    setWidgetColor(PlotPanel, PlotColor);
    XStrip = new QWidget(PlotPanel);
    XStrip->setObjectName("XStrip");
    // Raster and both scales are created before SetTimeMode below, which writes into them.
    Raster = new TRaster(this, PlotPanel);
    Raster->setObjectName("Raster");
    // Zooming on the grid itself comes back through RasterZoomed, so the scales and curves follow
    // it.
    Raster->OnChange = [this] { RasterZoomed(); };
    XScale = new TXScale(this, XStrip);
    YScale = new TYScale(this, this);
    YScale->setObjectName("YScale");
    XUnitLabel = new QLabel("t", PlotPanel);
    YUnitLabel = new QLabel("mAh", PlotPanel);
    for (QLabel* l : {XUnitLabel, YUnitLabel}) {
        QFont f(QString::fromStdString(TCanvas::MapFontName("Arial")));
        f.setBold(true);
        f.setPixelSize(12);
        l->setFont(f);
        l->setAutoFillBackground(true);
        setLabelColors(l, UnitColor, PlotColor);
    }
    Cursor = new QFrame(PlotPanel);
    setWidgetColor(Cursor, 0x008000);
    Cursor->hide();
    SetTimeMode(tmZeit);
    Relayout();
}

TGraf::~TGraf() = default;

// The mode is copied into the X scale and the grid, so set it only through this method to keep the
// three in step; SetStartZeit works the same way.
void TGraf::SetTimeMode(uint8_t mode)
{
    TimeMode = mode;
    XScale->TimeMode = mode;
    Raster->TimeMode = mode;
}

void TGraf::SetStartZeit(double t)
{
    StartZeit = t;
    XScale->StartZeit = t;
    Raster->StartZeit = t;
}

void TGraf::SetFrameWidth(int w)
{
    frameWidth_ = w;
    // The width is also the inset Relayout uses for the child widgets; 0 removes the frame.
    setFrameStyle(w > 0 ? QFrame::Panel | QFrame::Raised : QFrame::NoFrame);
    Relayout();
}

void TGraf::SetPlotColor(TColor c)
{
    PlotColor = c;
    setWidgetColor(PlotPanel, c);
    YScale->Color = c;
    applyUnitLabels();
    PlotPanel->update();
    YScale->update();
}

void TGraf::applyUnitLabels()
{
    // Font size follows the frame height: 300 pixels tall gives 300 / 30 + 9 = 19 pixels.
    const int fontH = height() / 30 + 9;
    for (QLabel* l : {XUnitLabel, YUnitLabel}) {
        QFont f = l->font();
        f.setPixelSize(fontH);
        l->setFont(f);
        setLabelColors(l, UnitColor, PlotColor);
        l->adjustSize();
    }
    YUnitLabel->move(3, 3);
    // The X unit label sits 5 pixels in from the grid's bottom-right corner.
    XUnitLabel->move(Raster->width() - XUnitLabel->width() - 5, Raster->height() - XUnitLabel->height() - 5);
}

void TGraf::Relayout()
{
    const int fw = frameWidth_;
    // Clamped to at least 1 so no part gets an empty or negative size.
    const int w = std::max(width() - 2 * fw, 1), h = std::max(height() - 2 * fw, 1);
    // Y scale is a fixed 30 pixels wide and the plot panel takes the rest; the X strip is the
    // bottom 25 pixels of the panel and the grid the part above it. For a 200 by 100 frame with no
    // border: panel 170 by 100, grid 170 by 75, strip at y 75.
    YScale->setGeometry(fw, fw, 30, h);
    PlotPanel->setGeometry(fw + 30, fw, std::max(w - 30, 1), h);
    const int pw = PlotPanel->width(), ph = PlotPanel->height();
    XStrip->setGeometry(0, std::max(ph - 25, 0), pw, 25);
    XScale->setGeometry(0, 0, pw, 25);
    Raster->setGeometry(0, 0, pw, std::max(ph - 25, 1));
    for (TKurve* k : Curves)
        k->setGeometry(Raster->geometry());
    Cursor->resize(1, Raster->height());
    // Each part's own current range is applied again after the resize.
    Raster->SetRange(Raster->YHigh, Raster->YLow, Raster->XHigh, Raster->XLow);
    XScale->SetRange(XScale->XHigh, XScale->XLow);
    YScale->SetRange(YScale->YHigh, YScale->YLow);
    applyUnitLabels();
    // Z-order from bottom to top: grid and curves, unit labels, grid inscriptions, cursor.
    XUnitLabel->raise();
    YUnitLabel->raise();
    for (TKommentar* k : Raster->Inscriptions)
        k->raise();
    Cursor->raise();
}

void TGraf::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    Relayout();
}

void TGraf::SetRange(double yHigh, double yLow, double xHigh, double xLow)
{
    // Limits are applied first and the bounds swapped if reversed; a range narrower than 1e-15 or
    // wider than 1e15 is ignored, leaving every part as it was.
    yHigh = std::min(yHigh, YUpperLimit);
    yLow = std::max(yLow, YLowerLimit);
    xHigh = std::min(xHigh, XUpperLimit);
    xLow = std::max(xLow, XLowerLimit);
    if (xLow > xHigh)
        std::swap(xLow, xHigh);
    if (yLow > yHigh)
        std::swap(yLow, yHigh);
    const double wx = std::fabs(xHigh - xLow), wy = std::fabs(yHigh - yLow);
    // NaN fails every comparison: it is refused as well.
    if (!(wx >= 1e-15 && wx <= 1e15 && wy >= 1e-15 && wy <= 1e15))
        return;
    // Enforces a minimum span of one ten-thousandth of the low bound: xLow 1000 with xHigh 1000.05
    // becomes xHigh 1000.1.
    xHigh = std::max(xHigh, xLow + std::fabs(xLow / 10000));
    yHigh = std::max(yHigh, yLow + std::fabs(yLow / 10000));
    Raster->SetRange(yHigh, yLow, xHigh, xLow);
    YScale->SetRange(yHigh, yLow);
    XScale->SetRange(xHigh, xLow);
    // Curves get exactly the range passed to the grid and scales, and OnZoomChanged fires only
    // after all of them have it.
    for (TKurve* k : Curves)
        k->SetRange(yHigh, yLow, xHigh, xLow);
    if (OnZoomChanged)
        OnZoomChanged();
}

TKurve* TGraf::AddCurve()
{
    // Each curve is a widget the same size as the grid, stacked above it, and starts with the
    // scales' current range.
    auto* k = new TKurve(PlotPanel);
    k->setGeometry(Raster->geometry());
    k->SetRange(YScale->YHigh, YScale->YLow, XScale->XHigh, XScale->XLow);
    k->show();
    Curves.push_back(k);
    // A widget created later sits above earlier ones, so labels and cursor are raised again to
    // stay over the new curve.
    XUnitLabel->raise();
    YUnitLabel->raise();
    Cursor->raise();
    return k;
}

void TGraf::RepaintPlot()
{
    PlotPanel->update();
    Raster->update();
    for (TKurve* k : Curves)
        k->update();
}

void TGraf::RepaintXScale()
{
    XScale->update();
}

void TGraf::RepaintYScale()
{
    YScale->update();
}

void TGraf::ZoomYIn()
{
    // Halves the span around its centre: 0..10 becomes 2.5..7.5.
    const double hi = YScale->YHigh, lo = YScale->YLow, c = (hi + lo) / 2;
    SetRange(hi - (hi - c) / 2, lo - (lo - c) / 2, XScale->XHigh, XScale->XLow);
    RepaintPlot();
    RepaintYScale();
}

void TGraf::ZoomYOut()
{
    // Grows the span by half around its centre: 0..10 becomes -2.5..12.5, so a zoom in followed by
    // a zoom out does not return to the first range.
    const double hi = YScale->YHigh, lo = YScale->YLow, c = (hi + lo) / 2;
    SetRange(hi + (hi - c) / 2, lo + (lo - c) / 2, XScale->XHigh, XScale->XLow);
    RepaintPlot();
    RepaintYScale();
}

void TGraf::ZoomXIn()
{
    const double hi = XScale->XHigh, lo = XScale->XLow, c = (hi + lo) / 2;
    SetRange(YScale->YHigh, YScale->YLow, hi - (hi - c) / 2, lo - (lo - c) / 2);
    RepaintPlot();
    RepaintXScale();
}

void TGraf::ZoomXOut()
{
    const double hi = XScale->XHigh, lo = XScale->XLow, c = (hi + lo) / 2;
    SetRange(YScale->YHigh, YScale->YLow, hi + (hi - c) / 2, lo + (lo - c) / 2);
    RepaintPlot();
    RepaintXScale();
}

// n is ignored; the plot and the X scale are simply repainted.
void TGraf::ScrollLeft(int n)
{
    // Shifting the old picture is only a shortcut; a repaint gives the same picture.
    (void)n;
    RepaintPlot();
    RepaintXScale();
}

void TGraf::RasterZoomed()
{
    // Sending the grid's range through SetRange applies the limits and updates the scales and
    // curves as well.
    SetRange(double(Raster->YHigh), double(Raster->YLow), double(Raster->XHigh), double(Raster->XLow));
    RepaintPlot();
    RepaintXScale();
    RepaintYScale();
}

void TGraf::YScaleMouseDown(QPoint p, Qt::MouseButton b)
{
    // Y dragging is refused only when the axes are locked and auto-zoom is on; the X scale below
    // needs only the lock.
    if (AxesLocked && AutoZoom)
        return;
    if (b == Qt::LeftButton)
        yDrag_ = true;
    // The start point is stored for any button, but only the left button starts a drag.
    lastDrag_ = p;
}

void TGraf::YScaleMouseMove(QPoint p, Qt::KeyboardModifiers mods)
{
    if (!yDrag_)
        return;
    const double hi = double(Raster->YHigh), lo = double(Raster->YLow);
    // Pixels become values in proportion to the grid height: a span of 10 on 200 pixels moves 1
    // per 20-pixel drag.
    const double d = (p.y() - lastDrag_.y()) * (hi - lo) / std::max(Raster->height(), 1);
    // With Shift the bounds move apart or together, stretching the span; otherwise both move and
    // the span shifts.
    if (mods & Qt::ShiftModifier)
        SetRange(hi + d, lo - d, XScale->XHigh, XScale->XLow);
    else
        SetRange(hi + d, lo + d, XScale->XHigh, XScale->XLow);
    RepaintPlot();
    RepaintYScale();
    lastDrag_ = p;
}

void TGraf::XScaleMouseDown(QPoint p, Qt::MouseButton b)
{
    if (AxesLocked)
        return;
    if (b == Qt::LeftButton)
        xDrag_ = true;
    lastDrag_ = p;
}

void TGraf::XScaleMouseMove(QPoint p, Qt::KeyboardModifiers mods)
{
    if (!xDrag_)
        return;
    const double hi = double(Raster->XHigh), lo = double(Raster->XLow);
    const double rw = std::max(Raster->width(), 1);
    // Without Shift the range moves against the mouse, so the curve appears to follow it; with
    // Shift both bounds move inward or outward by d.
    const double d = (p.x() - lastDrag_.x()) * (hi - lo) / rw;
    if (mods & Qt::ShiftModifier) {
        const double w = ((hi - d) - (lo + d)) / rw;
        // The stretch applies only if one pixel would still cover between 1e-6 and 1e6 units.
        if (std::fabs(w) > 1e-6 && std::fabs(w) < 1e6)
            SetRange(YScale->YHigh, YScale->YLow, hi - d, lo + d);
    } else {
        SetRange(YScale->YHigh, YScale->YLow, hi - d, lo - d);
    }
    RepaintPlot();
    RepaintXScale();
    lastDrag_ = p;
}

// ---- printout ----

double TGraf::ZoomFactorOf(int pos)
{
    // Slider position to print zoom, a factor of ten per 100 steps: 200 gives 0.1, 100 gives 1, 0
    // gives 10.
    return std::pow(10.0, (200 - pos) / 100.0) / 10;
}

double TGraf::PrinterScale(int pageWidth, int pageHeight) const
{
    const double plotW = std::max(width(), 1), plotH = std::max(height(), 1);
    const double sW = pageWidth / plotW, sH = pageHeight / plotH;
    const int fontH = YUnitLabel->font().pixelSize();
    // When the height is the tighter fit, the comment lines are counted too: 3 comments at font 19
    // add 3 * 19 * 2 / 3 + 19 = 57 to a 300-pixel plot, so the scale is pageHeight / 357 times the
    // zoom.
    if (sW >= sH) {
        const double total = double(int(Comments.size()) * fontH * 2 / 3 + fontH) + plotH;
        return pageHeight / total * PrintZoom;
    }
    return pageWidth / plotW * PrintZoom;
}

void TGraf::drawUnitLabel(TCanvas& canvas, QLabel* label, int x, int y, double s, bool bw, bool bg)
{
    canvas.Font.Name = TCanvas::MapFontName("Arial");
    canvas.Font.Height = int(RoundHalfEven(label->font().pixelSize() * s));
    canvas.Font.Style = fsBold;
    const std::string text = label->text().toStdString();
    const TPoint ext = canvas.TextExtent(text);
    // INT32_MIN means "place at the bottom-right", 5 scaled pixels in from the grid's edge.
    if (x == INT32_MIN)
        x = int(RoundHalfEven(PlotPanel->width() * s)) - ext.x - int(RoundHalfEven(5 * s));
    if (y == INT32_MIN)
        y = int(RoundHalfEven(Raster->height() * s)) - ext.y - int(RoundHalfEven(5 * s));
    canvas.Brush.Style = bsSolid;
    // The box behind the text is white unless a background is printed in colour.
    canvas.Brush.Color = bg && !bw ? PlotColor : 0xFFFFFF;
    canvas.Pen.Style = psClear;
    canvas.FillRect({x, y, x + ext.x, y + ext.y});
    canvas.Brush.Style = bsClear;
    canvas.TextOut(x, y, text);
    canvas.Brush.Style = bsSolid;
}

void TGraf::DrawTo(TCanvas& canvas, TDrawTarget target, int devW, int devH, bool bw, bool bg)
{
    double s = 1;
    int ox = 0, oy = 0;
    const int fontH = YUnitLabel->font().pixelSize();
    switch (target) {
    case TDrawTarget::Printer:
        s = PrinterScale(devW, devH);
        // The printer reuses the origin the last preview paint stored, so the printout matches the
        // preview position.
        ox = PrintOriginX;
        oy = PrintOriginY;
        break;
    case TDrawTarget::Bitmap:
        break;
    case TDrawTarget::Preview: {
        const double plotW = std::max(width(), 1), plotH = std::max(height(), 1);
        const double sW = devW / plotW, sH = devH / plotH;
        // Same choice as PrinterScale: the width fits when it is the tighter side, otherwise
        // height plus comment lines.
        if (sH > sW) {
            s = sW * PrintZoom;
        } else {
            const double total = double(int(Comments.size()) * fontH * 2 / 3 + fontH) + plotH;
            s = devH / total * PrintZoom;
        }
        const int offX = PreviewDlg ? PreviewDlg->OffsetX : PreviewOffsetX;
        const int offY = PreviewDlg ? PreviewDlg->OffsetY : PreviewOffsetY;
        // Dialog offsets are in device pixels; dividing by s gives plot units.
        ox = int(RoundHalfEven(offX / s));
        oy = int(RoundHalfEven(offY / s));
        canvas.Pen.Color = 0xFFFFFF;
        canvas.Pen.Style = psSolid;
        canvas.Brush.Color = 0xFFFFFF;
        canvas.Brush.Style = bsSolid;
        canvas.Rectangle(0, 0, devW, devH);
        // Centring works out the origin from the device size and writes the matching offsets back
        // into the dialog.
        if (PreviewDlg && PreviewDlg->CB_Mitte->isChecked()) {
            ox = int(RoundHalfEven(devW / 2.0 / s - (PlotPanel->width() + YScale->width()) / 2.0));
            oy = int(RoundHalfEven(devH / 2.0 / s - PlotPanel->height() / 2.0));
            PreviewDlg->OffsetX = int(RoundHalfEven(ox * s));
            PreviewDlg->OffsetY = int(RoundHalfEven(oy * s));
        }
        PrintOriginX = ox;
        PrintOriginY = oy;
        break;
    }
    }
    // Refuses zero, negative, NaN and infinite scales before anything is drawn.
    if (!(s > 0) || !std::isfinite(s))
        return;
    canvas.SetMapMode(MM_TEXT);
    YScale->PrintBackground = PlotColor;
    // Each part is drawn at its widget position plus the origin plus 2 pixels.
    YScale->DrawTo(canvas, YScale->x() + ox + 2, YScale->y() + oy + 2, bg, bw, s);
    XScale->DrawTo(canvas, PlotPanel->x() + ox + 2, XStrip->y() + oy + 2, bg, bw, s, PlotColor);
    Raster->DrawTo(canvas, PlotPanel->x() + ox + 2, PlotPanel->y() + oy + 2, bg, bw, s);

    // Headline centred above the plot; shrunk to the plot's width.
    const double panelW = PlotPanel->width() * s;
    canvas.Font.Name = TCanvas::MapFontName("Arial");
    canvas.Font.Color = 0;
    canvas.Font.Style = fsBold;
    canvas.Brush.Style = bsClear;
    if (!Headline.empty()) {
        canvas.Font.Height = int(RoundHalfEven(fontH * s));
        int tw = canvas.TextWidth(Headline);
        // A headline wider than the panel shrinks in proportion: panel 400, text 500, height 20
        // becomes 16.
        if (tw > panelW) {
            canvas.Font.Height = int(RoundHalfEven(canvas.Font.Height * panelW / tw));
            tw = canvas.TextWidth(Headline);
        }
        const int th = canvas.TextHeight(Headline);
        canvas.TextOut(int(RoundHalfEven((panelW - tw) / 2)), -int(RoundHalfEven(th * 1.5)), Headline);
    }
    // Comment lines below it, one common size that fits the widest.
    canvas.Font.Style = 0;
    // Comments start at two-thirds of the unit-label size; each line wider than the panel shrinks
    // the common height further, so all lines share the smallest size needed.
    canvas.Font.Height = int(RoundHalfEven(fontH * 2.0 / 3 * s));
    for (const std::string& line : Comments) {
        const int lw = canvas.TextWidth(line);
        if (lw > panelW && lw > 0)
            canvas.Font.Height = int(canvas.Font.Height * panelW / lw);
    }
    for (size_t i = 0; i < Comments.size(); ++i)
        canvas.TextOut(int(RoundHalfEven(YScale->x() * s)),
                       int(RoundHalfEven(canvas.Font.Height * double(i + 1) + PlotPanel->height() * s)),
                       Comments[i]);
    canvas.Brush.Style = bsSolid;

    // Curves are drawn after the grid so they lie on top of it, and the unit labels last of all.
    for (TKurve* k : Curves)
        k->DrawTo(canvas, PlotPanel->x() + ox + 2, PlotPanel->y() + oy + 2, bw, s);

    canvas.Font.Color = bw ? 0 : UnitColor;
    // Labels hidden on screen are left out of the output as well.
    if (YUnitLabel->isVisibleTo(this))
        drawUnitLabel(canvas, YUnitLabel, int(RoundHalfEven(3 * s)), int(RoundHalfEven(3 * s)), s, bw, bg);
    if (XUnitLabel->isVisibleTo(this))
        drawUnitLabel(canvas, XUnitLabel, INT32_MIN, INT32_MIN, s, bw, bg);
    canvas.Pen.Style = psSolid;
    canvas.SetWindowOrg(0, 0);
}

void TGraf::Print()
{
    std::unique_ptr<QPrinter> printer = SelectPrinter(PrinterIndex, Orientation);
    // Throws when no printer is chosen or painting on it cannot begin.
    if (!printer)
        throw std::runtime_error("No printer");
    printer->setDocName("Plot");
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw std::runtime_error("The printer cannot print: " + printer->printerName().toStdString());
    {
        // The canvas is scoped so it is gone before painter.end().
        TCanvas canvas(&painter);
        DrawTo(canvas, TDrawTarget::Printer, painter.device()->width(), painter.device()->height(), BlackWhite,
               PrintBackground);
    }
    painter.end();
}

void TGraf::PreviewPaint(TCanvas& canvas)
{
    // Preview callbacks work only while ShowPrintPreview has the dialog set.
    if (!PreviewDlg)
        return;
    DrawTo(canvas, TDrawTarget::Preview, PreviewDlg->pvPaintBox->width(), PreviewDlg->pvPaintBox->height(),
           PreviewDlg->CB_SW->isChecked(), PreviewDlg->cb_Hintergrund->isChecked());
}

void TGraf::PreviewTextChanged()
{
    if (!PreviewDlg)
        return;
    Headline = PreviewDlg->TextDlg->Headline();
    Comments = PreviewDlg->TextDlg->Comments();
}

void TGraf::PreviewZoomChanged()
{
    if (PreviewDlg)
        PrintZoom = ZoomFactorOf(PreviewDlg->ZoomScroller->value());
}

void TGraf::ShowPrintPreview()
{
    TPrintLayout layout;
    layout.Orientation = Orientation;
    layout.PrinterIndex = PrinterIndex;
    layout.Center = CenterOnPage;
    layout.BlackWhite = BlackWhite;
    layout.Background = PrintBackground;
    layout.ScrollerPos = ZoomScrollerPos;
    layout.Headline = Headline;
    layout.Comments = Comments;
    layout.OffsetX = PreviewOffsetX;
    layout.OffsetY = PreviewOffsetY;
    const double oldZoom = PrintZoom;
    const std::string oldHeadline = Headline;
    const std::vector<std::string> oldComments = Comments;
    const int oldOriginX = PrintOriginX, oldOriginY = PrintOriginY;
    // Makes the dialog reachable through PreviewDlg and hooks its paint, text and zoom events for
    // as long as it runs.
    const int result = RunPrintPreview(layout, this, [this](TPreviewDlg& dlg) {
        PreviewDlg = &dlg;
        dlg.OnPaintPreview = [this](TCanvas& c) { PreviewPaint(c); };
        dlg.OnTextChange = [this] { PreviewTextChanged(); };
        dlg.OnZoomChange = [this] { PreviewZoomChanged(); };
    });
    PreviewDlg = nullptr;
    // These values were changed live by the callbacks, so they are restored from the copies taken
    // above.
    if (result == 2) {
        // Cancel leaves every stored setting as it was.
        PrintZoom = oldZoom;
        Headline = oldHeadline;
        Comments = oldComments;
        PrintOriginX = oldOriginX;
        PrintOriginY = oldOriginY;
        return;
    }
    Orientation = layout.Orientation;
    PrinterIndex = layout.PrinterIndex;
    CenterOnPage = layout.Center;
    BlackWhite = layout.BlackWhite;
    PrintBackground = layout.Background;
    ZoomScrollerPos = layout.ScrollerPos;
    // PrintZoom is derived again from the stored slider position.
    PrintZoom = ZoomFactorOf(ZoomScrollerPos);
    Headline = layout.Headline;
    Comments = layout.Comments;
    PreviewOffsetX = layout.OffsetX;
    PreviewOffsetY = layout.OffsetY;
    if (result == TPreviewDlg::mrPrint)
        Print();
}

QImage TGraf::RenderBitmap()
{
    // Widget-sized white image at scale 1 with no offset, in colour and with background.
    QImage image(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    copying_ = true;
    {
        QPainter p(&image);
        TCanvas canvas(&p);
        DrawTo(canvas, TDrawTarget::Bitmap, image.width(), image.height(), false, true);
    }
    copying_ = false;
    return image;
}

void TGraf::CopyToClipboard()
{
    QGuiApplication::clipboard()->setImage(RenderBitmap());
}

} // namespace vk
