/*
 * Shared printing for instrument windows. MapInstrumentPrintout chooses the scale that fits a
 * window onto a page or preview sheet and sets a mapping in which one window pixel spans s device
 * pixels. PrintInstrument opens the stored printer and hands the paint area to a draw callback.
 * RunInstrumentPreview copies the stored settings into a print layout, runs the preview dialog
 * with callbacks that redraw and update the text and zoom, and then copies the layout back.
 */
#include "panel/instruments/InstrumentPrint.h"

#include "core/Publics.h"
#include "panel/instruments/DLG_Ausdruck_Beschriften.h"
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"
#include "platform/Canvas.h"

#include <QCheckBox>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <cmath>

namespace vk {

namespace {
// RoundHalfEven rounds 2.5 to 2 and 3.5 to 4.
int roundi(double v) { return int(RoundHalfEven(v)); }
} // namespace

double InstrumentZoomFactor(int position)
{
    // Position 100 gives 1, 120 gives about 0.631 and 0 gives 10.
    return std::exp(std::log(10.0) * (200 - position) / 100) / 10;
}

// f is a copy, but its members are references, so the origin and offset assignments below reach
// the caller's fields.
double MapInstrumentPrintout(TCanvas& canvas, TInstrumentPrintFields f, int pw, int ph, int fw, int fh, int n,
                             int dw, int dh, TPreviewDlg* preview)
{
    // Keeps the divisions below away from zero for an empty window.
    fw = std::max(fw, 1);
    fh = std::max(fh, 1);
    double s;
    if (!preview) {
        // On a page that is wider relative to the window, the height limits the scale, with 10
        // units reserved for each comment line. For example, pw=3000, ph=2000, fw=600, fh=400 and
        // n=2 give s = 2000/420, about 4.76, before PrintZoom.
        if (double(pw) / fw >= double(ph) / fh)
            s = double(ph) / (fh + 10 * n);
        else
            s = double(pw) / fw;
        s *= f.PrintZoom;
        f.PrintOriginX = f.PrintOffsetX;
        f.PrintOriginY = f.PrintOffsetY;
    } else {
        if (double(ph) / fh > double(pw) / fw)
            s = double(pw) / fw * f.PrintZoom;
        else
            s = double(ph) / (fh + 10 * n + 12) * f.PrintZoom;
        // A zero zoom would otherwise divide by zero in the offset conversion.
        if (s <= 0)
            s = 1;
        // The preview keeps its offsets in device pixels; dividing by s turns them into window
        // units.
        f.PrintOriginX = roundi(preview->OffsetX / s);
        f.PrintOriginY = roundi(preview->OffsetY / s);
        canvas.Pen.Style = psClear;
        canvas.Brush.Color = 0xFFFFFF;
        canvas.Brush.Style = bsSolid;
        canvas.FillRect(TRect{0, 0, pw, ph});
        if (preview->CB_Mitte && preview->CB_Mitte->isChecked()) {
            // Puts the middle of the dw x dh display at the sheet's centre and stores the result
            // back in preview pixels.
            f.PrintOriginX = roundi(pw / 2.0 / s - dw / 2.0);
            f.PrintOriginY = roundi(ph / 2.0 / s - dh / 2.0);
            preview->OffsetX = roundi(f.PrintOriginX * s);
            preview->OffsetY = roundi(f.PrintOriginY * s);
        }
        f.PrintOffsetX = f.PrintOriginX;
        f.PrintOffsetY = f.PrintOriginY;
    }
    canvas.SetMapMode(MM_ANISOTROPIC);
    canvas.SetViewportOrg(0, 0);
    // With the window origin at minus the print origin, window point x lands at (x + origin) * s.
    canvas.SetWindowOrg(-f.PrintOriginX, -f.PrintOriginY);
    canvas.SetWindowExt(100, 100);
    // A window extent of 100 against s*100 keeps two decimals of the scale. The minimum of 1
    // guards against a zero extent.
    canvas.SetViewportExt(std::max(roundi(s * 100), 1), std::max(roundi(s * 100), 1));
    return s;
}

void PrintInstrument(int printerIndex, int orientation, const char* docName,
                     const std::function<void(TCanvas&, int pw, int ph)>& draw)
{
    // Returns without printing when no printer factory exists, no printer is chosen, or painting
    // cannot begin.
    if (!PrintServices().MakePrinter)
        return;
    std::unique_ptr<QPrinter> printer = SelectPrinter(printerIndex, orientation);
    if (!printer)
        return;
    printer->setDocName(docName);
    QPainter painter;
    if (!painter.begin(printer.get()))
        return;
    {
        // In its own scope so that the canvas is destroyed before the painter ends.
        TCanvas canvas(&painter);
        const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
        draw(canvas, page.width(), page.height());
    }
    painter.end();
}

int RunInstrumentPreview(QWidget* owner, int& orientation, int& printerIndex, bool& pageCenter, bool& blackWhite,
                         bool& background, int& zoomPosition, std::string& headline,
                         std::vector<std::string>& comments, int& previewOffsetX, int& previewOffsetY,
                         double& printZoom,
                         const std::function<void(TCanvas&, bool bw, bool bg, int pw, int ph, TPreviewDlg*)>& draw)
{
    TPrintLayout layout;
    layout.Orientation = orientation;
    layout.PrinterIndex = printerIndex;
    layout.Center = pageCenter;
    layout.BlackWhite = blackWhite;
    layout.Background = background;
    layout.ScrollerPos = zoomPosition;
    layout.Headline = headline;
    layout.Comments = comments;
    layout.OffsetX = previewOffsetX;
    layout.OffsetY = previewOffsetY;
    // The callbacks capture references, so while the dialog is open they write headline, comments
    // and printZoom directly.
    const int result = RunPrintPreview(layout, owner, [&](TPreviewDlg& dlg) {
        dlg.OnPaintPreview = [&draw, &dlg](TCanvas& c) {
            draw(c, dlg.CB_SW->isChecked(), dlg.cb_Hintergrund->isChecked(), dlg.pvPaintBox->width(),
                 dlg.pvPaintBox->height(), &dlg);
        };
        dlg.OnTextChange = [&headline, &comments, &dlg] {
            headline = dlg.TextDlg->Headline();
            comments = dlg.TextDlg->Comments();
        };
        dlg.OnZoomChange = [&printZoom, &dlg] { printZoom = InstrumentZoomFactor(dlg.ZoomScroller->value()); };
    });
    // On result 2 the layout is not copied back, but the text and zoom changes already made by the
    // callbacks stay.
    if (result == 2)
        return result;
    orientation = layout.Orientation;
    printerIndex = layout.PrinterIndex;
    pageCenter = layout.Center;
    blackWhite = layout.BlackWhite;
    background = layout.Background;
    zoomPosition = layout.ScrollerPos;
    // Overwrites what OnTextChange wrote with the layout's final headline and comments.
    headline = layout.Headline;
    comments = layout.Comments;
    previewOffsetX = layout.OffsetX;
    previewOffsetY = layout.OffsetY;
    return result;
}

} // namespace vk
