#pragma once
// Printing of the circuit sheet and of the front panel: one scheme for both.
// The print preview's zoom bar gives a scale, the page (or the preview's
// paint box) a fit factor, and the user places the printout by dragging it
// in the preview or by centring it on the page. The circuit is drawn by its
// objects; the panel as a picture of the window with a headline above and
// comment lines below.
#include <QImage>

#include <string>
#include <vector>

class QPrinter;
class QWidget;

namespace vk {

class TCanvas;
class TPlatine;
class TPreviewDlg;
struct TPrintSettings;

// 10^((100 - position) / 100): 100 gives 1, 0 gives 10, 200 gives 0.1.
double PrintScaleOf(int zoomPosition);
// The fit factor of an object of w x h pixels on an area of areaW x areaH.
double PrintFitFactor(double areaW, double areaH, double w, double h);

// The preview's step before it draws: the print offsets follow the preview
// offsets at the drawing factor s; with page centre on, the printout is
// centred in the paint box (boxW x boxH) around `content` (left, top, right,
// bottom in the printed object's pixels) and the preview offsets follow.
struct TPreviewPlacement {
    int PrintOffsetX, PrintOffsetY;
    int PreviewOffsetX, PreviewOffsetY;
};
TPreviewPlacement PlacePreview(int previewOffsetX, int previewOffsetY, double s, bool centred, int boxW, int boxH,
                               int contentLeft, int contentTop, int contentRight, int contentBottom);

// Draws the sheet onto a canvas at drawing factor s, shifted by the print
// offsets; in black and white the objects draw monochrome and without
// gradients.
void RenderCircuit(TCanvas& canvas, TPlatine& sheet, double s, int offsetX, int offsetY, bool blackWhite);

// Draws a captured panel at drawing factor s with the headline centred
// above it and the comment lines below.
void RenderPanel(TCanvas& canvas, const QImage& picture, double s, int offsetX, int offsetY,
                 const std::string& headline, const std::vector<std::string>& comments);

// The preview flows: select the stored printer, run the preview with the
// settings, keep them unless cancelled, and print on "Drucken". The sheet's
// settings live in the sheet; the panel's in the panel window.
// The circuit's fit factor is taken from the extent of its objects, so that
// at scale 1 the circuit fills the page.
void PrintCircuitWithPreview(TPlatine& sheet, QWidget* owner);
void PrintPanelWithPreview(TPrintSettings& settings, const QImage& picture, QWidget* owner);
// Prints a captured panel at once with the stored settings. False when no
// printer could start the job.
bool PrintPanelNow(const TPrintSettings& settings, const QImage& picture);

} // namespace vk
