/*
 * Declares a widget for a plot's vertical scale that keeps a value range and a label step, turns
 * values into pixel rows, and paints onto a TCanvas, either as a widget or through DrawTo.
 */
#pragma once
// The y axis of a recorder plot: right-aligned labels, no ticks.
#include "platform/Types.h"

#include <QWidget>

namespace vk {

class TCanvas;
class TGraf;

class TYScale : public QWidget {
public:
    TYScale(TGraf* graf, QWidget* parent);

    void SetRange(double yHigh, double yLow);
    void ComputeStep();
    int32_t ValueToY(double y) const;
    void PaintScale(TCanvas& canvas) const;
    void DrawTo(TCanvas& canvas, int x0, int y0, bool bg, bool bw, double s) const;

    double LabelStep = 5;
    double YHigh = 11.2, YLow = -1.5;
    // Colours are 0x00BBGGRR, as TColorToQColor reads them, so 0xFFFFFF is white and 0 is black.
    TColor PrintBackground = 0xFFFFFF;
    TColor TextColor = 0;
    TColor Color = 0xFFFFFF;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TGraf* graf_;
};

} // namespace vk
