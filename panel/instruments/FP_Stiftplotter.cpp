/*
 * A virtual pen draws into the persistent image Picture. MovePen maps X and Y from their ranges to
 * pixels and draws a line from the last point while the pen is down. FadeStep blends every pixel
 * toward the background colour and then repaints grid and labels. Paint only copies the picture to
 * the screen and adds the cursor. ClearDrawing rebuilds the picture from background, grid and
 * labels. MovePen, FadeStep and Paint each call CheckResize first, so a changed size restarts the
 * picture before it is used. The pop-up menu and the hotkeys lead to copy, reset, save and print,
 * and WriteData and ReadData use one field order.
 */
#include "panel/instruments/FP_Stiftplotter.h"

#include "core/Hotkey.h"
#include "core/NumberFormat.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "panel/instruments/DLG_Schreiber_Druckvorschau.h"
#include "panel/instruments/InstrumentPrint.h"
#include "panel/instruments/SchaltZeit.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMenu>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vk {

namespace {

// General format with 15 significant digits and the user's separator.
std::string GeneralText(Extended v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", double(v));
    std::string s = buf;
    // "%.15g" always writes a dot, whatever the locale, and only that dot is swapped, so 2.5
    // becomes "2" + separator + "5". Exponent forms such as "1e+20" have no dot and stay as they
    // are.
    const size_t dot = s.find('.');
    if (dot != std::string::npos)
        s.replace(dot, 1, DecimalSeparator());
    return s;
}

// Every pixel position of the grid, the labels and the pen goes through this conversion.
int RoundInt(double v)
{
    return int(RoundHalfEven(Extended(v)));
}

} // namespace

TStiftplotter::TStiftplotter()
{
    // Color follows the background colour here, after ReadData and after the dialog, so the panel
    // colour behind the picture matches it.
    HintergrundFarbe = 0xFFFFFF;
    Color = HintergrundFarbe;
    BevelInner = bvLowered;
    BevelOuter = bvNone;
    BevelWidth = 1;
    BorderWidth = 0;
    setFocusPolicy(Qt::NoFocus);
    resize(192, 192);
    SetHint(ByLanguage("Stiftplotter", "Pen plotter", "Plotteur"));
    popup_ = new QMenu(this);
    // The order gives the tags 1 to 4 that MenuClick switches on: copy, reset, save as, print.
    const std::string items[] = {Translate("Kopieren"), "Reset",
                                 ByLanguage("Speichern als...", "Save as...", "Sauvegarder..."),
                                 Translate("Drucken") + "..."};
    for (int i = 0; i < 4; ++i) {
        QAction* a = popup_->addAction(QString::fromStdString(items[i]));
        const int tag = i + 1;
        QObject::connect(a, &QAction::triggered, this, [this, tag] { MenuClick(tag); });
    }
    // Each action index picks an entry of HotkeyActions: 1 reset, 2 save, 3 print, 4 copy.
    // HotkeyDown handles 1, 2 and 4, and HotkeyUp handles 3.
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyDown(k.Action); };
        h.OnKeyUp = [this](THotkey& k) { HotkeyUp(k.Action); };
    }
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= RST", "= SAV", "= PRT", "= CPY"});
    lastSize_ = size();
    ClearDrawing();
}

TStiftplotter::~TStiftplotter() = default;

void TStiftplotter::ReportError(const std::string& what)
{
    // The text stays in LastError after the box is closed.
    LastError = what;
    MessageBox(what, Hint, MB_OK, MB_ICONERROR);
}

// ---- drawing ----

void TStiftplotter::ClearDrawing()
{
    // The minimum of one pixel keeps the image valid when the widget has zero width or height. The
    // image is only reallocated when the size differs.
    const QSize s(std::max(1, width()), std::max(1, height()));
    if (Picture.size() != s)
        Picture = QImage(s, QImage::Format_RGB32);
    Picture.fill(Qt::black);
    lastSize_ = size();
    // The next MovePen starts a new stroke instead of joining the old point to the new one.
    LastPointValid = false;
    DrawBackground();
    update();
}

void TStiftplotter::DrawBackground()
{
    {
        // The inner block ends this painter before DrawGrid opens its own painter on the same
        // image. The 2-pixel rectangle in the grid colour forms the border, and its fill is the
        // background.
        QPainter p(&Picture);
        TCanvas c(&p);
        c.Pen.Color = GridColor;
        c.Pen.Width = 2;
        c.Pen.Style = psSolid;
        c.Brush.Color = HintergrundFarbe;
        c.Brush.Style = bsSolid;
        c.Rectangle(1, 1, Picture.width(), Picture.height());
    }
    DrawGrid();
}

void TStiftplotter::DrawGrid()
{
    // w and h are the last pixel indices. With a 193-pixel-wide picture, w is 192 and the vertical
    // centre line sits at x 96.
    const int w = Picture.width() - 1, h = Picture.height() - 1;
    {
        QPainter p(&Picture);
        TCanvas c(&p);
        c.Pen.Color = GridColor;
        c.Pen.Style = psSolid;
        c.Pen.Width = 2;
        if (CentreLineY) {
            c.MoveTo(RoundInt(w / 2.0), 0);
            c.LineTo(RoundInt(w / 2.0), h);
        }
        if (CentreLineX) {
            c.MoveTo(0, RoundInt(h / 2.0));
            c.LineTo(w, RoundInt(h / 2.0));
        }
        // Grid lines use width 0, thinner than the 2-pixel centre lines.
        c.Pen.Width = 0;
        if (GridStyle == 1) {
            // Twenty-one lines in each direction, at multiples of w/20: i = 5 on a 192-pixel width
            // gives x 48.
            for (int i = 0; i <= 20; ++i) {
                c.MoveTo(RoundInt(w * i / 20.0), 0);
                c.LineTo(RoundInt(w * i / 20.0), h);
                c.MoveTo(0, RoundInt(h * i / 20.0));
                c.LineTo(w, RoundInt(h * i / 20.0));
            }
        } else if (GridStyle == 2) {
            c.Brush.Style = bsClear;
            // Eleven nested ellipses step inward by 1/20 of the size on each side. For i = 10 the
            // ellipse collapses to the centre point.
            for (int i = 0; i <= 10; ++i)
                c.Ellipse(RoundInt(w * i / 20.0), RoundInt(h * i / 20.0), RoundInt(w - w * i / 20.0),
                          RoundInt(h - h * i / 20.0));
            c.Brush.Style = bsSolid;
        }
    }
    // The labels are part of every grid redraw, so fading and a foreground grid never leave them
    // covered.
    DrawRangeLabels();
}

void TStiftplotter::DrawRangeLabels()
{
    QPainter p(&Picture);
    TCanvas c(&p);
    c.Font.Name = "Arial";
    c.Font.Height = 12;
    c.Font.Style = 0;
    c.Font.Color = TextColor;
    // The solid background brush puts each label text on an opaque box above the traces.
    c.Brush.Style = bsSolid;
    c.Brush.Color = HintergrundFarbe;
    const int W = Picture.width(), H = Picture.height();
    // Left and right labels sit just below the horizontal centre, and top and bottom labels just
    // right of the vertical centre, 3 pixels in from the edge.
    if (LabelLeft)
        c.TextOut(3, H / 2 + 3, XMinLabel);
    if (LabelRight)
        c.TextOut(W - c.TextWidth(XMaxLabel) - 3, H / 2 + 3, XMaxLabel);
    if (LabelTop)
        c.TextOut(W / 2 + 3, 3, YMaxLabel);
    if (LabelBottom)
        c.TextOut(W / 2 + 3, H - c.TextHeight(YMinLabel) - 3, YMinLabel);
}

void TStiftplotter::MovePen()
{
    CheckResize();
    // A point outside either range breaks the stroke, and the next point inside the range starts a
    // new one.
    if (X < XMin || Y < YMin || X > XMax || Y > YMax) {
        LastPointValid = false;
        return;
    }
    const int W = Picture.width(), H = Picture.height();
    // Y is inverted because pixel rows grow downward. With W = H = 192 and ranges -10 to 10, X = 0
    // gives Px 96, and Y = 10 gives Py 0, the top row.
    Px = RoundInt(double(W * (X - XMin) / (XMax - XMin)));
    Py = RoundInt(double(H - H * (Y - YMin) / (YMax - YMin)));
    // Red is packed in the lowest byte, as HintergrundFarbe is read in FadeStep.
    const TColor colour = TColor(Red) | TColor(Green) << 8 | TColor(Blue) << 16;
    // Nothing is drawn while the point stays on the same pixel.
    if (Px != LastPx || Py != LastPy) {
        if (PenDown && LastPointValid) {
            QPainter p(&Picture);
            p.setPen(QPen(TColorToQColor(colour), PenWidth, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(LastPx, LastPy, Px, Py);
            // The pad covers the round caps around the end points: PenWidth 5 gives a pad of 3
            // pixels around the repainted box.
            const int pad = 1 + PenWidth / 2;
            update(QRect(QPoint(std::min(LastPx, Px) - pad, std::min(LastPy, Py) - pad),
                         QPoint(std::max(LastPx, Px) + pad, std::max(LastPy, Py) + pad)));
        }
        if (CursorVisible) {
            // The old cursor square is repainted, then the new 7 by 7 square centred on the point,
            // each grown by one pixel.
            update(CursorRect.adjusted(-1, -1, 1, 1));
            CursorRect = QRect(Px - 3, Py - 3, 7, 7);
            update(CursorRect.adjusted(-1, -1, 1, 1));
        }
        LastPx = Px;
        LastPy = Py;
        LastPointValid = true;
    }
    // The labels are rebuilt from the ranges and units on every call. This overwrites any label
    // text read from the stream or set before.
    const std::string labels[4] = {GeneralText(XMin) + UnitX, GeneralText(YMin) + UnitY,
                                   GeneralText(XMax) + UnitX, GeneralText(YMax) + UnitY};
    bool changed = false;
    for (int i = 0; i < 4; ++i)
        changed = changed || labels[i] != PrevLabels[i];
    if (changed) {
        for (int i = 0; i < 4; ++i)
            PrevLabels[i] = labels[i];
        XMinLabel = labels[0];
        YMinLabel = labels[1];
        XMaxLabel = labels[2];
        YMaxLabel = labels[3];
        // With fading off, a range change clears the picture. With fading on, the next FadeStep
        // repaints the new labels over the faded picture.
        if (Fade == 0)
            ClearDrawing();
    }
    // The cursor takes the current pen colour.
    if (CursorVisible && CursorColor != colour) {
        CursorColor = colour;
        update(CursorRect);
    }
}

void TStiftplotter::FadeStep()
{
    CheckResize();
    if (Fade == 0)
        return;
    const int f = Fade;
    // The background is split with red in the lowest byte, as MovePen packs the pen colour.
    const int br = HintergrundFarbe & 0xFF, bg = (HintergrundFarbe >> 8) & 0xFF, bb = (HintergrundFarbe >> 16) & 0xFF;
    for (int y = 0; y < Picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(Picture.scanLine(y));
        for (int x = 0; x < Picture.width(); ++x) {
            const QRgb o = line[x];
            const int r = qRed(o), g = qGreen(o), b = qBlue(o);
            // Each channel moves the fraction f/255 of its distance to the background. For f = 64,
            // black 0 toward 255 becomes 64. For f = 255 the pixel becomes the background in one
            // step. The integer division stops a channel short when the distance times f is under
            // 255: 254 toward 255 with f = 64 stays 254.
            line[x] = qRgb(r + (br - r) * f / 255, g + (bg - g) * f / 255, b + (bb - b) * f / 255);
        }
    }
    DrawGrid();
    update();
}

void TStiftplotter::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    CheckResize();
    // The grid is drawn into the picture itself, so it lies above every trace before the copy to
    // the screen.
    if (GridForeground)
        DrawGrid();
    QPainter& p = *canvas.Painter();
    p.drawImage(0, 0, Picture);
    // The cursor is drawn on screen only, so it never appears in copied, saved or printed bitmaps.
    if (CursorVisible) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(TColorToQColor(CursorColor));
        p.drawEllipse(CursorRect.adjusted(0, 0, -1, -1));
    }
}

void TStiftplotter::CheckResize()
{
    // A hidden element gets its resize event only when shown: the size is
    // also compared wherever the picture is used.
    if (size() != lastSize_) {
        lastSize_ = size();
        ClearDrawing();
    }
}

void TStiftplotter::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    CheckResize();
}

void TStiftplotter::contextMenuEvent(QContextMenuEvent* e)
{
    popup_->popup(e->globalPos());
}

// ---- files, clipboard, printing ----

void TStiftplotter::SaveToFile(const std::string& name) const
{
    const QImage bitmap = MakeBitmap();
    // ExportFormat 0 writes JPEG and any other value writes BMP. Qt's error text goes into the
    // exception.
    QImageWriter writer(QString::fromStdString(name), ExportFormat == 0 ? "jpg" : "bmp");
    if (!writer.write(bitmap))
        throw std::runtime_error(name + ": " + writer.errorString().toStdString());
}

std::string TStiftplotter::DataFolderFileName(const std::string& hint, TDateTime now, int exportFormat)
{
    // The hint is project text: it names a file, never a folder.
    std::string h = hint;
    // Colons become dots before sanitising, and any ".." left after sanitising is replaced
    // repeatedly. For example, "a...b" becomes "a_.b", so no parent-folder step can remain in the
    // name.
    for (char& c : h)
        if (c == ':')
            c = '.';
    h = SanitizeFileName(h);
    for (size_t at; (at = h.find("..")) != std::string::npos;)
        h.replace(at, 2, "_");
    std::string name = h + " " + SanitizeFileName(ShortDateText(now)) + " " + SanitizeFileName(LongTimeText(now));
    // Any colons left in the date and time parts become dots as well.
    for (char& c : name)
        if (c == ':')
            c = '.';
    name += exportFormat == 0 ? ".JPG" : ".BMP";
    // An existing "Data" folder is found whatever its case. Otherwise the path uses "Data" under
    // the program folder.
    const std::string found = FindFileNoCase(ProgramFolder(), "Data");
    return (found.empty() ? ProgramFolder() + "Data" : found) + "/" + name;
}

std::string TStiftplotter::SaveToDataFolder()
{
    // The time comes from GetClock, the same clock source that FP_Stoppuhr uses for its counter
    // frequency.
    const std::string path = DataFolderFileName(Hint, GetClock().Now(), ExportFormat);
    try {
        SaveToFile(path);
    } catch (const std::exception& e) {
        ReportError(e.what());
        // An empty path tells the caller that the save failed and the error has been shown.
        return {};
    }
    return path;
}

void TStiftplotter::CopyToClipboard()
{
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setImage(MakeBitmap());
}

void TStiftplotter::DrawTo(TCanvas& canvas, bool, bool, int pw, int ph, TPreviewDlg* preview)
{
    const int fw = std::max(width(), 1), fh = std::max(height(), 1);
    const int n = int(Comments.size());
    // MapInstrumentPrintout sets up the canvas for the page, the zoom and the offsets. The element
    // size and the number of comment lines are the layout it receives.
    MapInstrumentPrintout(canvas, {PrintZoom, PrintOriginX, PrintOriginY, PrintOffsetX, PrintOffsetY}, pw, ph, fw,
                          fh, n, fw, fh, preview);
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "Arial";
    canvas.Font.Color = 0;
    canvas.Font.Style = fsBold;
    canvas.Font.Height = 12;
    // The headline is centred 18 units above the drawing, and the comment lines follow below it at
    // 10-unit steps.
    canvas.TextOut((fw - canvas.TextWidth(Headline)) / 2, -18, Headline);
    canvas.Font.Style = 0;
    canvas.Font.Height = 10;
    for (int i = 0; i < n; ++i)
        canvas.TextOut(0, fh + 10 * i, Comments[size_t(i)]);
    canvas.Draw(0, 0, MakeBitmap());
}

void TStiftplotter::Print()
{
    PrintInstrument(PrinterIndex, Orientation, "Plot", [this](TCanvas& canvas, int pw, int ph) {
        DrawTo(canvas, BlackWhite, Background, pw, ph, nullptr);
    });
}

void TStiftplotter::ShowPrintPreview()
{
    // Printing follows the preview only when the dialog ends with its print result.
    if (RunInstrumentPreview(*this) == TPreviewDlg::mrPrint)
        Print();
}

void TStiftplotter::MenuClick(int tag)
{
    switch (tag) {
    case 1: CopyToClipboard(); break;
    case 2: ClearDrawing(); break;
    case 3: {
        const std::string filter = ExportFormat == 0 ? "JPEG (*.JPG)" : "Bitmap (*.BMP)";
        const std::string initial = ExportFormat == 0 ? "*.JPG" : "*.BMP";
        std::string name;
        // Save as uses ChooseSaveFile when it is set and the file dialog otherwise. An empty
        // answer counts as a cancel.
        if (ChooseSaveFile)
            name = ChooseSaveFile(filter, initial);
        else
            name = QFileDialog::getSaveFileName(this, QString(), QString(), QString::fromStdString(filter))
                       .toStdString();
        if (name.empty())
            break;
        try {
            SaveToFile(name);
        } catch (const std::exception& e) {
            // A failed write is shown to the user and stored in LastError, never passed on to the
            // menu.
            ReportError(e.what());
        }
        break;
    }
    case 4: ShowPrintPreview(); break;
    default: break;
    }
}

void TStiftplotter::HotkeyDown(int action)
{
    switch (action) {
    case 1: ClearDrawing(); break;
    case 2: SaveToDataFolder(); break;
    case 4: CopyToClipboard(); break;
    default: break;
    }
}

void TStiftplotter::HotkeyUp(int action)
{
    // Printing runs on key release, while the other actions run on key press.
    if (action == 3)
        Print();
}

// ---- stream ----

void TStiftplotter::WriteData(TWriter& w) const
{
    // ReadData reads these fields in exactly this order, so both methods must change together.
    // Width and height are written as 16-bit values.
    TFP_Element::WriteData(w);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
    w.WriteBoolean(GridForeground);
    w.WriteBoolean(CentreLineX);
    w.WriteBoolean(CentreLineY);
    WriteRaw32(w, TextColor);
    WriteRaw32(w, HintergrundFarbe);
    WriteRaw32(w, GridColor);
    w.WriteString(XMinLabel);
    w.WriteString(XMaxLabel);
    w.WriteString(YMinLabel);
    w.WriteString(YMaxLabel);
    w.WriteString(UnitX);
    w.WriteString(UnitY);
    w.WriteInteger(GridStyle);
    w.WriteInteger(ExportFormat);
    w.WriteBoolean(LabelTop);
    w.WriteBoolean(LabelBottom);
    w.WriteBoolean(LabelRight);
    w.WriteBoolean(LabelLeft);
    w.WriteInteger(PrintOffsetX);
    w.WriteInteger(PrintOffsetY);
    w.WriteInteger(PreviewOffsetX);
    w.WriteInteger(PreviewOffsetY);
    w.WriteInteger(ZoomPosition);
    w.WriteFloat(PrintZoom);
    w.WriteString(Headline);
    w.WriteBoolean(BlackWhite);
    w.WriteBoolean(PageCenter);
    w.WriteBoolean(Background);
    w.WriteInteger(PrinterIndex);
    w.WriteInteger(Orientation);
    w.WriteInteger(int32_t(Comments.size()));
    for (const std::string& c : Comments)
        w.WriteString(c);
}

void TStiftplotter::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    // The size is applied only at the end. The following ClearDrawing then builds the picture at
    // the stored size, and negative values become 0.
    const int16_t wd = ReadRaw16(r);
    const int16_t ht = ReadRaw16(r);
    GridForeground = r.ReadBoolean();
    CentreLineX = r.ReadBoolean();
    CentreLineY = r.ReadBoolean();
    TextColor = ReadRaw32(r);
    HintergrundFarbe = ReadRaw32(r);
    Color = HintergrundFarbe;
    GridColor = ReadRaw32(r);
    XMinLabel = r.ReadString();
    XMaxLabel = r.ReadString();
    YMinLabel = r.ReadString();
    YMaxLabel = r.ReadString();
    UnitX = r.ReadString();
    UnitY = r.ReadString();
    // Out-of-range values are clamped to the combo choices: grid 0 to 2, format 0 to 1.
    GridStyle = uint8_t(std::clamp(r.ReadInteger(), 0, 2));
    ExportFormat = uint8_t(std::clamp(r.ReadInteger(), 0, 1));
    LabelTop = r.ReadBoolean();
    LabelBottom = r.ReadBoolean();
    LabelRight = r.ReadBoolean();
    LabelLeft = r.ReadBoolean();
    PrintOffsetX = r.ReadInteger();
    PrintOffsetY = r.ReadInteger();
    PreviewOffsetX = r.ReadInteger();
    PreviewOffsetY = r.ReadInteger();
    ZoomPosition = r.ReadInteger();
    PrintZoom = double(r.ReadFloat());
    Headline = r.ReadString();
    BlackWhite = r.ReadBoolean();
    PageCenter = r.ReadBoolean();
    Background = r.ReadBoolean();
    PrinterIndex = r.ReadInteger();
    Orientation = r.ReadInteger();
    const int32_t n = r.ReadInteger();
    Comments.clear();
    for (int32_t i = 0; i < n; ++i)
        Comments.push_back(r.ReadString());   // a count past the data ends in the reader's error
    setGeometry(x(), y(), std::max<int>(0, wd), std::max<int>(0, ht));
    ClearDrawing();
}

// ---- dialog ----

int TStiftplotter::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18081);
    TPropScrollbox& box = *dlg.PropScrollbox;
    // Grid and format are edited through int copies because the fields are uint8_t. Together with
    // the hint, they are applied only when the dialog returns 1.
    int grid = GridStyle, format = ExportFormat;
    std::string hint = Hint;
    box.AddEdit(Translate("Einheit") + " [X]", UnitX, 0, 64);
    box.AddEdit(Translate("Einheit") + " [Y]", UnitY, 0, 64);
    box.AddCaption(Translate("Bereich"));
    box.AddCheck(Translate("Oben"), LabelTop);
    box.AddCheck(Translate("Unten"), LabelBottom);
    box.AddCheck(Translate("Links"), LabelLeft);
    box.AddCheck(Translate("Rechts"), LabelRight);
    box.AddCaption(Translate("Raster"));
    box.AddCombo(Translate("Raster"), grid, {Translate("Kein"), Translate("Kartesisch"), Translate("Polar")}, 120);
    box.AddCheck(Translate("Mittellinie") + " [X]", CentreLineX);
    box.AddCheck(Translate("Mittellinie") + " [Y]", CentreLineY);
    box.AddCheck(Translate("Raster im Vordergrund"), GridForeground);
    box.AddCaption(Translate("Farbe"));
    box.AddColor(Translate("Raster"), GridColor);
    box.AddColor(Translate("Text"), TextColor);
    box.AddColor(Translate("Hintergrund"), HintergrundFarbe);
    box.AddCaption(Translate("Export"));
    box.AddCombo(Translate("Format"), format, {"JPEG (*.JPG)", "BITMAP (*.BMP)"}, 120);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Hinweistext"), hint, 0, 120);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        GridStyle = uint8_t(std::clamp(grid, 0, 2));
        ExportFormat = uint8_t(std::clamp(format, 0, 1));
        SetHint(hint);
        Color = HintergrundFarbe;
        // The picture is rebuilt so new colours and grid settings show, and the drawing is lost.
        ClearDrawing();
    }
    update();
    return result;
}

} // namespace vk
