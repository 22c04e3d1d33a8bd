#pragma once
// One curve of a recorder plot: the points its owner lists for drawing
// (the owner keeps the points), its colour and pen width, drawn over the
// raster as a polyline.
#include "platform/Types.h"

#include <QWidget>

#include <string>
#include <vector>

namespace vk {

class TCanvas;

// A recorded point: time (or x) in seconds, then the value.
struct TPlotPoint {
    double X = 0;
    double Y = 0;
};
static_assert(sizeof(TPlotPoint) == 16);

class TKurve : public QWidget {
public:
    explicit TKurve(QWidget* parent = nullptr);

    void SetRange(double yHigh, double yLow, double xHigh, double xLow);
    int32_t ValueToX(double x) const;
    int32_t ValueToY(double y) const;
    // Draws all listed points as one polyline.
    void PaintCurve(TCanvas& canvas) const;
    // Draws only the last n segments (nothing with fewer than n + 1 points).
    void DrawLast(TCanvas& canvas, int n) const;
    // Printed output at scale s with the top-left corner at (x0, y0).
    void DrawTo(TCanvas& canvas, int x0, int y0, bool bw, double s) const;

    double XLow = -1.2, XHigh = 11.2, YHigh = 11.2, YLow = -1.5;
    std::string Name = "Kurve";
    std::string Text2;
    TColor Color = 255;
    int32_t PenWidth = 0;
    std::vector<const TPlotPoint*> Points;

protected:
    void paintEvent(QPaintEvent* e) override;
};

} // namespace vk
