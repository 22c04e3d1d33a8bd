#pragma once
// What the instrument windows (oscilloscope, logic analyser) share when they
// print: the page mapping of a printout, the zoom scale of the preview, the
// preview round trip of their stored print settings and printing on the
// stored printer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vk {

class TCanvas;
class TPreviewDlg;

// The stored print settings of an instrument, as its project data keeps them.
struct TInstrumentPrintSettings {
    int32_t PrintOffsetX = 0, PrintOffsetY = 0, PreviewOffsetX = 0, PreviewOffsetY = 0;
    int32_t ZoomPosition = 120;
    double PrintZoom = 0.5;
    std::string Headline;
    bool BlackWhite = false, PageCenter = true, Background = false;
    int32_t PrinterIndex = -1, Orientation = 0;
    std::vector<std::string> Comments;
};

// The print settings every instrument window keeps.
struct TInstrumentPrintFields {
    double& PrintZoom;
    int32_t& PrintOriginX;
    int32_t& PrintOriginY;
    int32_t& PrintOffsetX;
    int32_t& PrintOffsetY;
};

// Zoom factor of a preview scroller position: 10^((100 - position) / 100).
double InstrumentZoomFactor(int position);

// Scale and origin of a printout of a window of fw x fh pixels with n comment
// lines onto a page of pw x ph (preview == nullptr) or onto the preview's
// sheet, which is cleared white and, when centred, centres the display of
// dw x dh. Ends with the anisotropic mapping set. Returns the scale.
double MapInstrumentPrintout(TCanvas& canvas, TInstrumentPrintFields f, int pw, int ph, int fw, int fh, int n,
                             int dw, int dh, TPreviewDlg* preview);

// Prints on the stored printer: draw gets the canvas and the page size.
void PrintInstrument(int printerIndex, int orientation, const char* docName,
                     const std::function<void(TCanvas&, int pw, int ph)>& draw);

// The print button's preview round trip on a window W with the instrument
// print fields (Orientation, PrinterIndex, PageCenter, BlackWhite,
// Background, ZoomPosition, Headline, Comments, PreviewOffsetX/Y,
// PrintZoom) and a DrawTo(canvas, bw, background, pw, ph, preview).
// Returns the modal result (6: the caller prints).
int RunInstrumentPreview(QWidget* owner, int& orientation, int& printerIndex, bool& pageCenter, bool& blackWhite,
                         bool& background, int& zoomPosition, std::string& headline,
                         std::vector<std::string>& comments, int& previewOffsetX, int& previewOffsetY,
                         double& printZoom,
                         const std::function<void(TCanvas&, bool bw, bool bg, int pw, int ph, TPreviewDlg*)>& draw);

template <class W>
int RunInstrumentPreview(W& w)
{
    return RunInstrumentPreview(
        &w, w.Orientation, w.PrinterIndex, w.PageCenter, w.BlackWhite, w.Background, w.ZoomPosition, w.Headline,
        w.Comments, w.PreviewOffsetX, w.PreviewOffsetY, w.PrintZoom,
        [&w](TCanvas& c, bool bw, bool bg, int pw, int ph, TPreviewDlg* dlg) { w.DrawTo(c, bw, bg, pw, ph, dlg); });
}

} // namespace vk
