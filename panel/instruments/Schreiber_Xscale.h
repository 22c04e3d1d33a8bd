#pragma once
// The x axis of a recorder plot: labels at multiples of a step chosen for
// the width, as numbers, durations or clock times with dates.
#include "panel/instruments/PlotScale.h"

#include <QWidget>

namespace vk {

class TCanvas;
class TGraf;

class TXScale : public QWidget {
public:
    TXScale(TGraf* graf, QWidget* parent);

    void SetRange(double xHigh, double xLow);
    void ComputeStep();
    int32_t ValueToX(double x) const;
    std::string LabelText(double v) const;
    // Printed output; parentColor fills the label strip with the background.
    void DrawTo(TCanvas& canvas, int x0, int y0, bool bg, bool bw, double s, TColor parentColor) const;
    void PaintScale(TCanvas& canvas) const;

    double StartZeit = 0;
    double LabelStep = 1;
    double XLow = -1.2, XHigh = 11.2;
    uint8_t TimeMode = tmZeit;
    TColor Color = 0;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TGraf* graf_;
};

} // namespace vk
