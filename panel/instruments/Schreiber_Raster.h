#pragma once
// The plot area of a recorder plot: grid and zero lines, the rubber-band
// zoom, the read-out of the point under the mouse, and the inscriptions:
// movable labels joined by a line to the point they comment.
#include "panel/instruments/PlotScale.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QRubberBand;
class QTimer;

namespace vk {

class TCanvas;
class TGraf;
class TRaster;

class TKommentar : public QLabel {
public:
    TKommentar(TRaster* raster, QWidget* parent);

    std::function<void(TKommentar*)> OnPosChange;
    std::function<void(TKommentar*)> OnDelete;
    Extended LabelX = 0, LabelY = 0, PointX = 0, PointY = 0;
    bool Dragging = false;
    QPoint DragStart;
    bool DblClickGuard = false;
    bool MarkedForDeletion = false;

    void SetText(const std::string& text);
    std::string Text() const;
    // The double click: the inscription dialog and what its result asks for.
    void EditInscription();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TRaster* raster_;
};

class TRaster : public QWidget {
public:
    TRaster(TGraf* graf, QWidget* parent);
    ~TRaster() override;

    int32_t ValueToX(Extended x) const { return RasterColumn(x, XLow, XHigh, width()); }
    int32_t ValueToY(Extended y) const { return RasterRow(y, YLow, YHigh, height()); }
    Extended XToValue(int col) const { return RasterXValue(col, XLow, XHigh, width()); }
    Extended YToValue(int row) const { return RasterYValue(row, YLow, YHigh, height()); }

    void SetRange(Extended yA, Extended yB, Extended xA, Extended xB);
    void ComputeGridSteps();
    void PlaceInscriptions();
    TKommentar* AddInscription(int col, int row);
    void InscriptionMoved(TKommentar* k);
    // Frees the first marked inscription one timer period after the request.
    void DeleteMarkedInscription();
    void DeletionTimerTick();
    void ClearInscriptions();
    void DrawNewStrip(TCanvas& canvas, int n) const;
    void PaintRaster(TCanvas& canvas) const;
    void DrawTo(TCanvas& canvas, int x0, int y0, bool bg, bool bw, double s) const;
    // The read-out for a mouse position.
    void UpdateReadout(QPoint p);
    QTimer* DeletionTimer() const { return deletionTimer_; }
    TGraf* Graf() const { return graf_; }

    std::function<void()> OnChange;
    double StartZeit = 0;
    Extended XStep = 2, YStep = 5;
    Extended XLow = -1.2L, XHigh = 11.2L, YHigh = 11.2L, YLow = -1.5L;
    std::vector<TKommentar*> Inscriptions;   // owned (Qt children of the plot panel)
    uint8_t TimeMode = tmZeit;
    bool ReadOnly = false;
    bool ZoomLock = false;
    TColor GridColor = 0xC0C0C0;
    TColor ZeroColor = 0;
    std::string XReadout, YReadout;
    std::function<void()> OnReadout;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TGraf* graf_;
    QRubberBand* band_ = nullptr;
    QPoint bandStart_;
    QTimer* deletionTimer_;
};

} // namespace vk
