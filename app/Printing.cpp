/*
 * Prints the circuit sheet, or a captured front panel, through one shared preview flow. Each flow
 * copies the stored settings into a TPrintLayout for RunPrintPreview. It then wires the dialog's
 * callbacks, so that zoom changes (and, for the panel, text changes) go straight into the settings
 * and every repaint goes through previewStep. Afterwards it either restores its snapshot of the
 * settings or takes the layout back and recomputes the scale. RenderCircuit and RenderPanel draw
 * at a factor s on both the preview canvas and the printer page, so the preview and the printout
 * share one drawing path.
 */
#include "app/Printing.h"

#include "core/Bauteil.h"
#include "core/Globals.h"
#include "core/PrintSettings.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "panel/instruments/DLG_Ausdruck_Beschriften.h"
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"
#include "platform/Canvas.h"
#include "platform/MessageBox.h"
#include "platform/Types.h"

#include <QCheckBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vk {

namespace {

// Rounds through RoundHalfEven on the Extended type; every pixel position here goes through it, so
// preview and print round the same way.
int nearest(double v) { return int(RoundHalfEven(Extended(v))); }

// Orders the corners so that meets can compare edges whichever corner a mapped rectangle starts
// from.
TRect normalised(TRect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// A closed-interval overlap on both axes, so rectangles that only share an edge still meet, e.g.
// a.right 5 and b.left 5.
bool meets(const TRect& a, const TRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Copies the fields the preview dialog edits; takeLayout is its inverse, so a field added to one
// must be added to the other. PrintScale and the print offsets are not part of the layout: the
// scale is recomputed from the zoom position, and previewStep writes the offsets.
TPrintLayout layoutOf(const TPrintSettings& p)
{
    TPrintLayout l;
    l.Orientation = p.PrintOrientation;
    l.PrinterIndex = p.PrinterIndex;
    l.Center = p.PrintCentred;
    l.BlackWhite = p.PrintBlackWhite;
    l.Background = p.PrintBackground;
    l.ScrollerPos = p.PrintZoomPosition;
    l.Headline = p.PrintHeadline;
    l.Comments = p.PrintComments;
    l.OffsetX = p.PreviewOffsetX;
    l.OffsetY = p.PreviewOffsetY;
    return l;
}

void takeLayout(TPrintSettings& p, const TPrintLayout& l)
{
    p.PrintOrientation = l.Orientation;
    p.PrinterIndex = l.PrinterIndex;
    p.PrintCentred = l.Center;
    p.PrintBlackWhite = l.BlackWhite;
    p.PrintBackground = l.Background;
    p.PrintZoomPosition = l.ScrollerPos;
    p.PrintHeadline = l.Headline;
    p.PrintComments = l.Comments;
    p.PreviewOffsetX = l.OffsetX;
    p.PreviewOffsetY = l.OffsetY;
}

// The preview's paint step shared by circuit and panel: offsets follow the
// drag or the centring, the paint box is cleared, and the factor is given.
double previewStep(TPreviewDlg& dlg, TCanvas& canvas, TPrintSettings& p, double w, double h, TRect content)
{
    // s combines the fit of w by h into the paint box with the user's scale; e.g. a 400 by 300
    // box, w 800, h 300 and scale 0.5 give min(0.5, 1) * 0.5 = 0.25.
    const int boxW = dlg.pvPaintBox->width(), boxH = dlg.pvPaintBox->height();
    const double s = PrintFitFactor(boxW, boxH, w, h) * double(p.PrintScale);
    canvas.Pen.Color = clWhite;
    canvas.Brush.Color = clWhite;
    canvas.Brush.Style = bsSolid;
    // The box is cleared before the factor is checked, so a zero factor leaves a blank white
    // preview.
    canvas.Rectangle(0, 0, boxW, boxH);
    // Written as !(s > 0) so that NaN is refused as well as zero; the caller then skips drawing.
    if (!(s > 0))
        return 0;
    const TPreviewPlacement at = PlacePreview(dlg.OffsetX, dlg.OffsetY, s, dlg.CB_Mitte->isChecked(), boxW, boxH,
                                              content.left, content.top, content.right, content.bottom);
    // The print offsets go into the settings at once, so the stored layout follows the last
    // painted preview.
    p.PrintOffsetX = at.PrintOffsetX;
    p.PrintOffsetY = at.PrintOffsetY;
    dlg.OffsetX = at.PreviewOffsetX;
    dlg.OffsetY = at.PreviewOffsetY;
    return s;
}

std::string printFailedText()
{
    return ByLanguage("Der Druckauftrag konnte nicht gestartet werden.", "The print job could not be started.",
                      "Impossible de lancer l'impression.");
}

} // namespace

// 10 to the power (200 - position) / 100, divided by 10; e.g. position 150 gives 10^0.5 / 10,
// about 0.316.
double PrintScaleOf(int zoomPosition)
{
    return std::exp(std::log(10.0) * (200 - zoomPosition) / 100) / 10;
}

// Takes the smaller ratio so the object fits both ways: 200 by 100 on 800 by 600 gives min(4, 6) =
// 4. A non-positive size gives 0, which every caller treats as nothing to draw.
double PrintFitFactor(double areaW, double areaH, double w, double h)
{
    if (w <= 0 || h <= 0)
        return 0;
    return std::min(areaW / w, areaH / h);
}

TPreviewPlacement PlacePreview(int previewOffsetX, int previewOffsetY, double s, bool centred, int boxW, int boxH,
                               int contentLeft, int contentTop, int contentRight, int contentBottom)
{
    // By default the preview offsets stay as dragged, and the print offsets are the same offsets
    // in unscaled units.
    TPreviewPlacement p{nearest(previewOffsetX / s), nearest(previewOffsetY / s), previewOffsetX, previewOffsetY};
    if (centred) {
        // Centring puts the content's middle on the box's middle in unscaled units, then scales
        // back so the preview matches the rounded print offset; e.g. box width 400, s 2 and
        // content 0 to 100 give 400 / 2 / 2 - 0 - 50 = 50, and a preview offset of 100.
        p.PrintOffsetX = nearest(boxW / 2.0 / s - contentLeft - (contentRight - contentLeft) / 2.0);
        p.PrintOffsetY = nearest(boxH / 2.0 / s - contentTop - (contentBottom - contentTop) / 2.0);
        p.PreviewOffsetX = nearest(p.PrintOffsetX * s);
        p.PreviewOffsetY = nearest(p.PrintOffsetY * s);
    }
    return p;
}

void RenderCircuit(TCanvas& canvas, TPlatine& sheet, double s, int offsetX, int offsetY, bool blackWhite)
{
    // The 1000 to nearest(1000 s) extents map logical units to device units by s, and the origin
    // is shifted by the scaled print offset.
    canvas.SetMapMode(MM_ISOTROPIC);
    canvas.SetWindowExt(1000, 1000);
    canvas.SetViewportExt(nearest(1000 * s), nearest(1000 * s));
    canvas.SetWindowOrg(0, 0);
    canvas.SetViewportOrg(nearest(offsetX * s), nearest(offsetY * s));
    // The clip in device units, widened by one pixel so that objects touching its edge after
    // rounding are still painted; objects wholly outside it are skipped.
    const TRect clip = normalised(canvas.LPtoDP(canvas.ClipRect()));
    const TRect grown{clip.left - 1, clip.top - 1, clip.right + 1, clip.bottom + 1};
    // Black and white also switches the component boxes' gradients off; the
    // screen gets both back afterwards.
    const bool gradients = Program().Gradients;
    // The sheet flag and the global flag are set only for this pass and reset after the loop; each
    // object's own flag is reset right after it paints.
    sheet.Monochrome = blackWhite;
    Program().Gradients = !blackWhite;
    for (const auto& o : sheet.Objects) {
        if (!meets(normalised(canvas.LPtoDP(o->GetBounds())), grown))
            continue;
        o->Monochrome = blackWhite;
        o->Paint(canvas);
        o->Monochrome = false;
    }
    sheet.Monochrome = false;
    Program().Gradients = gradients;
}

void RenderPanel(TCanvas& canvas, const QImage& picture, double s, int offsetX, int offsetY,
                 const std::string& headline, const std::vector<std::string>& comments)
{
    // A 1 to 1 mapping: unlike RenderCircuit, every coordinate here is scaled by hand with s.
    canvas.SetMapMode(MM_ISOTROPIC);
    canvas.SetWindowExt(1, 1);
    canvas.SetViewportExt(1, 1);
    const int w = picture.width(), h = picture.height();
    const int x = nearest(offsetX * s), y = nearest(offsetY * s);
    canvas.StretchDraw(TRect{x, y, x + nearest(w * s), y + nearest(h * s)}, picture);
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "Arial";
    canvas.Font.Color = clBlack;
    canvas.Font.Style = fsBold;
    canvas.Font.Height = nearest(20 * s);
    const int tw = canvas.TextWidth(headline), th = canvas.TextHeight(headline);
    // The headline is centred over the picture's scaled width, and its top sits one and a half
    // text heights above the picture.
    canvas.TextOut(nearest(w * s / 2 - tw / 2.0 + offsetX * s), nearest(offsetY * s - 3.0 * th / 2), headline);
    canvas.Font.Style = 0;
    canvas.Font.Height = nearest(12 * s);
    for (size_t i = 0; i < comments.size(); ++i) {
        const int lh = canvas.TextHeight(comments[i]);
        // Comment i sits (i + 1) line heights below the picture's bottom edge, so the first line
        // is one line height below it.
        canvas.TextOut(nearest(offsetX * s), nearest((h + offsetY) * s + double(i + 1) * lh), comments[i]);
    }
}

void PrintCircuitWithPreview(TPlatine& sheet, QWidget* owner)
{
    // Nothing stays selected while the preview and the printout draw the sheet.
    sheet.SelectAll(false);
    // A copy of all the settings, including the scale and offsets that the dialog callbacks change
    // live, for the cancel path.
    const TPrintSettings before = sheet.Print;
    TPrintLayout layout = layoutOf(sheet.Print);
    // The objects' extent, with a margin of a twentieth on every side.
    const TRect bounds = normalised(sheet.GetObjectsBounds(false));
    // The extent is fixed at the start; std::max keeps each side at least 1, so an empty sheet
    // still gives a finite fit factor.
    const double w = std::max(1, bounds.right - bounds.left) * 1.1, h = std::max(1, bounds.bottom - bounds.top) * 1.1;
    const int result = RunPrintPreview(layout, owner, [&sheet, w, h](TPreviewDlg& dlg) {
        dlg.cb_Hintergrund->hide();
        dlg.TextBtn->hide();
        // The scale follows the zoom bar at once, so the next preview paint uses it.
        dlg.OnZoomChange = [&sheet, &dlg] { sheet.Print.PrintScale = PrintScaleOf(dlg.ZoomScroller->value()); };
        dlg.OnPaintPreview = [&sheet, &dlg, w, h](TCanvas& canvas) {
            // The objects' bounds are taken anew on each paint for centring, while w and h stay
            // fixed.
            const double s = previewStep(dlg, canvas, sheet.Print, w, h, sheet.GetObjectsBounds(false));
            if (s > 0)
                RenderCircuit(canvas, sheet, s, sheet.Print.PrintOffsetX, sheet.Print.PrintOffsetY,
                              dlg.CB_SW->isChecked());
        };
    });
    // Result 2 discards everything the dialog wrote into sheet.Print, not only the layout fields.
    if (result == 2) {
        sheet.Print = before;
        return;
    }
    takeLayout(sheet.Print, layout);
    // Recomputed so that the stored scale agrees with the stored zoom position.
    sheet.Print.PrintScale = PrintScaleOf(sheet.Print.PrintZoomPosition);
    if (result != TPreviewDlg::mrPrint)
        return;
    // With no printer the flow ends silently; only a printer that cannot start shows a message.
    std::unique_ptr<QPrinter> printer = SelectPrinter(sheet.Print.PrinterIndex, sheet.Print.PrintOrientation);
    if (!printer)
        return;
    printer->setDocName(QStringLiteral("Velmarok"));
    QPainter painter;
    if (!painter.begin(printer.get())) {
        MessageBox(printFailedText(), "Velmarok", MB_OK, MB_ICONERROR);
        return;
    }
    TCanvas canvas(&painter);
    // The fit is taken against the painter's viewport, so s is in printer device pixels and the
    // printout fills the page at scale 1.
    const QRect page = painter.viewport();
    const double s = PrintFitFactor(page.width(), page.height(), w, h) *
                     double(sheet.Print.PrintScale);
    RenderCircuit(canvas, sheet, s, sheet.Print.PrintOffsetX, sheet.Print.PrintOffsetY, sheet.Print.PrintBlackWhite);
    painter.end();
}

void PrintPanelWithPreview(TPrintSettings& settings, const QImage& picture, QWidget* owner)
{
    const TPrintSettings before = settings;
    TPrintLayout layout = layoutOf(settings);
    // With an owner window the preview fits the window's size; without one it fits the picture's
    // size.
    const double w = owner ? owner->width() : picture.width(), h = owner ? owner->height() : picture.height();
    const int result = RunPrintPreview(layout, owner, [&](TPreviewDlg& dlg) {
        dlg.cb_Hintergrund->hide();
        dlg.CB_SW->hide();
        // As with the circuit, zoom and text edits go straight into settings, which the cancel
        // path restores from before.
        dlg.OnZoomChange = [&settings, &dlg] { settings.PrintScale = PrintScaleOf(dlg.ZoomScroller->value()); };
        dlg.OnTextChange = [&settings, &dlg] {
            settings.PrintHeadline = dlg.TextDlg->Headline();
            settings.PrintComments = dlg.TextDlg->Comments();
        };
        dlg.OnPaintPreview = [&](TCanvas& canvas) {
            const double s =
                previewStep(dlg, canvas, settings, w, h, TRect{0, 0, picture.width(), picture.height()});
            if (s > 0)
                RenderPanel(canvas, picture, s, settings.PrintOffsetX, settings.PrintOffsetY,
                            dlg.TextDlg->Headline(), dlg.TextDlg->Comments());
        };
    });
    if (result == 2) {
        settings = before;
        return;
    }
    takeLayout(settings, layout);
    settings.PrintScale = PrintScaleOf(settings.PrintZoomPosition);
    // PrintPanelNow prints with the kept settings; its false return is the only case that shows a
    // message.
    if (result == TPreviewDlg::mrPrint && !PrintPanelNow(settings, picture))
        MessageBox(printFailedText(), "FPL", MB_OK, MB_ICONERROR);
}

bool PrintPanelNow(const TPrintSettings& settings, const QImage& picture)
{
    // Returns false when there is no printer or the painter cannot begin on it, and leaves
    // reporting to the caller.
    std::unique_ptr<QPrinter> printer = SelectPrinter(settings.PrinterIndex, settings.PrintOrientation);
    if (!printer)
        return false;
    printer->setDocName(QStringLiteral("FPL"));
    QPainter painter;
    if (!painter.begin(printer.get()))
        return false;
    TCanvas canvas(&painter);
    const QRect page = painter.viewport();
    // The fit is taken against the picture's own size, not the window's.
    const double s = PrintFitFactor(page.width(), page.height(), picture.width(), picture.height()) *
                     double(settings.PrintScale);
    RenderPanel(canvas, picture, s, settings.PrintOffsetX, settings.PrintOffsetY, settings.PrintHeadline,
                settings.PrintComments);
    painter.end();
    return true;
}

} // namespace vk
