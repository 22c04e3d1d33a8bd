#pragma once
// The recorder plot shared by the Y(t) and XY recorders: a y scale, a plot
// panel with the raster, the curves, an x scale strip, two unit labels, the
// inscriptions and a playback cursor. It maps data to pixels and lets the
// user zoom, drag the axes and annotate; its owner feeds the data. It also
// prints itself, shows a print preview and copies itself as a bitmap.
#include "panel/instruments/PlotScale.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QLabel;

namespace vk {

class TCanvas;
class TKurve;
class TPreviewDlg;
class TRaster;
class TXScale;
class TYScale;

// What DrawTo draws on: it decides the scale and the origin.
enum class TDrawTarget { Printer, Preview, Bitmap };

class TGraf : public QFrame {
public:
    explicit TGraf(QWidget* parent = nullptr);
    ~TGraf() override;

    void SetTimeMode(uint8_t mode);
    void SetStartZeit(double t);
    void SetRange(double yHigh, double yLow, double xHigh, double xLow);
    TKurve* AddCurve();
    void ZoomYIn();
    void ZoomYOut();
    void ZoomXIn();
    void ZoomXOut();
    void ScrollLeft(int n);
    void RasterZoomed();
    // Repaints of the three parts that callers name.
    void RepaintPlot();
    void RepaintXScale();
    void RepaintYScale();
    void SetFrameWidth(int w);
    // Lays the parts out for the current size. A hidden widget gets its
    // resize event only when shown, so owners call this after resizing it.
    void Relayout();
    void SetPlotColor(TColor c);

    // Axis drags (the scales hand their mouse here).
    void YScaleMouseDown(QPoint p, Qt::MouseButton b);
    void YScaleMouseMove(QPoint p, Qt::KeyboardModifiers mods);
    void XScaleMouseDown(QPoint p, Qt::MouseButton b);
    void XScaleMouseMove(QPoint p, Qt::KeyboardModifiers mods);
    void ScaleMouseUp() { yDrag_ = xDrag_ = false; }

    // ---- printout ----
    // Draws the whole plot; width and height are the device size of the
    // printer page, the preview box or the bitmap.
    void DrawTo(TCanvas& canvas, TDrawTarget target, int width, int height, bool bw, bool bg);
    // The scale of a printed page of this size.
    double PrinterScale(int pageWidth, int pageHeight) const;
    // Throws std::runtime_error when the printer cannot print.
    void Print();
    void ShowPrintPreview();
    void CopyToClipboard();
    QImage RenderBitmap();
    void PreviewPaint(TCanvas& canvas);
    void PreviewTextChanged();
    void PreviewZoomChanged();
    static double ZoomFactorOf(int scrollerPosition);

    // ---- fields ----
    uint8_t TimeMode = tmZeit;
    double StartZeit = 0;
    std::function<void()> OnZoomChanged;
    QWidget* XStrip = nullptr;
    TRaster* Raster = nullptr;
    std::vector<TKurve*> Curves;   // owned (Qt children of the plot panel)
    TXScale* XScale = nullptr;
    TYScale* YScale = nullptr;
    double YLowerLimit = -1e20, YUpperLimit = 1e20;
    double XLowerLimit = -1e33, XUpperLimit = 1e33;
    bool AutoZoom = false;
    QWidget* PlotPanel = nullptr;
    TColor PlotColor = 0xD8E9EC;
    // Print settings, stored by the owner.
    TPreviewDlg* PreviewDlg = nullptr;
    double PrintZoom = 1.0;
    int32_t ZoomScrollerPos = 100;
    bool BlackWhite = false;
    bool CenterOnPage = true;
    int32_t PrinterIndex = -1;
    int32_t Orientation = 0;
    bool PrintBackground = false;
    int32_t PrintOriginX = 0, PrintOriginY = 0;
    int32_t PreviewOffsetX = 0, PreviewOffsetY = 0;
    QLabel* XUnitLabel = nullptr;
    QLabel* YUnitLabel = nullptr;
    TColor UnitColor = 0x808080;
    std::string Headline;
    std::vector<std::string> Comments;
    bool AxesLocked = false;
    bool SoftScrolling = true;
    QFrame* Cursor = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyUnitLabels();
    void drawUnitLabel(TCanvas& canvas, QLabel* label, int x, int y, double s, bool bw, bool bg);
    bool copying_ = false;
    int frameWidth_ = 6;
    bool yDrag_ = false, xDrag_ = false;
    QPoint lastDrag_;
};

} // namespace vk
