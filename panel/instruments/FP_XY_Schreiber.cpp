/*
 * The XY plotter element: a TGraf with one curve in which each pixel column of the plot panel
 * holds at most one point. AddPoint maps an x value to its column, stores the point in Points and
 * marks the column in Slots; UpdateCurve then rebuilds the curve from pointers into Points. Points
 * must therefore not be reallocated while the curve holds those pointers: Clear and the destructor
 * empty the curve before Points changes or goes. The range and the units come from the property
 * dialog, the element stream or the ini file, and each path hands them to Graf through ApplyUnits,
 * SetRange and the repaint calls.
 */
#include "panel/instruments/FP_XY_Schreiber.h"

#include "core/ui/Default_Dlg.h"
#include "core/Hotkey.h"
#include "core/Publics.h"
#include "core/Translation.h"
#include "panel/instruments/Schreiber_Graf.h"
#include "panel/instruments/Schreiber_Raster.h"
#include "panel/instruments/Schreiber_Xscale.h"
#include "panel/instruments/Schreiber_YScale.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vk {

namespace {

// The index is the action number: 1 to 3 are handled on key down by HotkeyAction, and 4 on key up
// by HotkeyRelease.
const char* const kHotkeyActions[] = {" ---", "= RST", "= ADD", "= CPY", "= PRT"};

std::string Label(const char* german)
{
    const std::string t = Translate(german);
    return t == "???" ? std::string(german) : t;
}

// The yellow dot that follows the inputs.
class TMarker : public QWidget {
public:
    explicit TMarker(QWidget* parent) : QWidget(parent)
    {
        // The marker lets mouse events through to the plot beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(TColorToQColor(0x00FFFF));
        // The ellipse is inset by half a pixel so its one-pixel outline lies inside the widget.
        p.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
    }
};

} // namespace

TFPXY::TFPXY(QWidget* parent)
    : TFP_Element(parent)
{
    buildPopup();
    BevelOuter = bvLowered;
    BevelWidth = 1;

    Graf = new TGraf(this);
    Graf->OnZoomChanged = [] {};
    Graf->SetTimeMode(tmNone);
    Graf->Raster->ZoomLock = true;
    Graf->AddCurve();
    Graf->Raster->XLow = XMin;
    Graf->Raster->XHigh = XMax;
    Graf->Raster->YHigh = YMax;
    Graf->Raster->YLow = YMin;
    Graf->SetFrameWidth(0);
    Graf->SetPlotColor(0xC0C0C0);
    Graf->SetStartZeit(GetClock().Now());
    Graf->PrintZoom = 0.5;
    Graf->ZoomScrollerPos = 120;
    Graf->CenterOnPage = true;
    Graf->PrinterIndex = -1;
    Graf->Curves[0]->Color = 0x0000FF;
    ApplyUnits();
    setMinimumSize(115, 92);

    // As a child of the plot panel, the marker is placed in the same pixel coordinates that the
    // raster's ValueToX and ValueToY return; it starts outside the visible area until MoveMarker
    // is first called.
    Marker = new TMarker(Graf->PlotPanel);
    Marker->move(-100, -100);
    Marker->raise();

    resize(320, 192);
    SetHint(ByLanguage("XY-Schreiber", "XY-Plotter", "Plotteur-XY"));
    BackgroundFollowsPanel = false;
    SetHintergrundFarbe(0xFFFFFF);
    HotkeyActions = std::make_unique<TStringList>(std::begin(kHotkeyActions), std::end(kHotkeyActions));
    for (int i = 0; i < 10; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyAction(k.Action); };
        h.OnKeyUp = [this](THotkey& k) { HotkeyRelease(k.Action); };
    }
    // Layout comes before Clear because Clear sizes Points to the plot panel's width.
    Layout();
    Clear();
}

TFPXY::~TFPXY()
{
    // The curve holds pointers into Points, so they are dropped before that member is destroyed.
    Graf->Curves[0]->Points.clear();
}

void TFPXY::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    Layout();
}

void TFPXY::Layout()
{
    const int fw = FrameWidth();
    // Graf fills the area inside the bevel and is relaid out for its new size.
    Graf->setGeometry(fw, fw, std::max(width() - 2 * fw, 1), std::max(height() - 2 * fw, 1));
    Graf->Relayout();
}

void TFPXY::SetHintergrundFarbe(TColor c)
{
    TFP_Element::SetHintergrundFarbe(c);
    // Painting hands the colour over each time; setting it again repaints.
    if (Graf && Graf->PlotColor != c)
        Graf->SetPlotColor(c);
}

void TFPXY::ApplyTextColor(TColor c)
{
    Graf->UnitColor = c;
    Graf->XScale->Color = c;
    Graf->YScale->TextColor = c;
    // Setting the plot colour to itself makes the graph redraw with the new text colours.
    Graf->SetPlotColor(Graf->PlotColor);
}

void TFPXY::ApplyUnits()
{
    Graf->YUnitLabel->setText(QString::fromStdString(YUnit));
    Graf->XUnitLabel->setText(QString::fromStdString(XUnit));
    // The labels are resized to fit their new text.
    Graf->YUnitLabel->adjustSize();
    Graf->XUnitLabel->adjustSize();
}

// ---- columns and points ----

int TFPXY::PlotWidth() const
{
    return Graf->PlotPanel->width();
}

double TFPXY::ColumnToX(int column) const
{
    // Example: XMin 0, XMax 100 and a plot 200 pixels wide give column 50 an x of 25.
    return XMin + (XMax - XMin) / PlotWidth() * column;
}

int TFPXY::XToColumn(double x) const
{
    // A range without width has no columns.
    if (!(x >= XMin && x <= XMax) || !(XMax > XMin))
        return -1;
    // The inverse of ColumnToX, rounded: with the numbers above, x = 25 gives column 50. x = XMax
    // gives the plot width itself, which AddPoint rejects.
    return int(RoundHalfEven((x - XMin) / ((XMax - XMin) / PlotWidth())));
}

void TFPXY::Clear()
{
    const int w = PlotWidth();
    Graf->Curves[0]->Points.clear();
    // Every column gets its own x and y 0, but all slots are unset, so the curve starts empty.
    Points.assign(size_t(w), TPlotPoint{});
    for (int i = 0; i < w; ++i)
        Points[size_t(i)] = {ColumnToX(i), 0};
    Slots.assign(size_t(w), false);
    Graf->Raster->ClearInscriptions();
    UpdateCurve();
    Graf->SetRange(YMax, YMin, XMax, XMin);
    Graf->RepaintPlot();
    Graf->RepaintXScale();
    Graf->RepaintYScale();
}

void TFPXY::AddPoint(double x, double y)
{
    // A change in the plot width since the last Clear drops all points, because the columns no
    // longer match.
    if (PlotWidth() != int(Points.size()))
        Clear();
    const int c = XToColumn(x);
    if (c < 0 || c >= PlotWidth())
        return;
    TPlotPoint& p = Points[size_t(c)];
    // A filled column that gets the same y again causes no redraw.
    if (p.Y == y && Slots[size_t(c)])
        return;
    // The point keeps the exact x passed in, not the column's x.
    p = {x, y};
    Slots[size_t(c)] = true;
    UpdateCurve();
    Graf->RepaintPlot();
}

void TFPXY::UpdateCurve()
{
    // The curve is rebuilt in column order, so it runs left to right whatever order the points
    // came in.
    TKurve* k = Graf->Curves[0];
    k->Points.clear();
    for (size_t i = 0; i < Slots.size(); ++i)
        if (Slots[i])
            k->Points.push_back(&Points[i]);
}

std::vector<TPlotPoint> TFPXY::StoredPoints() const
{
    std::vector<TPlotPoint> out;
    // Copies the values, so the result stays valid after the curve changes.
    for (const TPlotPoint* p : Graf->Curves[0]->Points)
        out.push_back(*p);
    return out;
}

void TFPXY::MoveMarker(double x, double y)
{
    const int col = Graf->Raster->ValueToX(x), row = Graf->Raster->ValueToY(y);
    // Centres the marker on the value's pixel, shifted by 2 pixels in each direction.
    Marker->move(col - Marker->width() / 2 + 2, row - Marker->height() / 2 + 2);
}

// ---- menu and hotkeys ----

void TFPXY::buildPopup()
{
    popup_ = new QMenu(this);
    auto add = [this](const std::string& caption, int tag) {
        QAction* a = popup_->addAction(QString::fromStdString(caption));
        QObject::connect(a, &QAction::triggered, this, [this, tag] { MenuClick(tag); });
    };
    // The menu shows the tags in the order 1, 4, 2, 3; MenuClick maps them.
    add("Reset", 1);
    popup_->addSeparator();
    add(Label("Eigenschaften") + "...", 4);
    popup_->addSeparator();
    add(ByLanguage("Drucken...", "Print...", "Imprimer..."), 2);
    add(ByLanguage("Zwischenablage", "Clipboard", "Presse-papiers"), 3);
}

void TFPXY::contextMenuEvent(QContextMenuEvent* e)
{
    popup_->popup(e->globalPos());
}

void TFPXY::MenuClick(int tag)
{
    switch (tag) {
    case 1: Clear(); break;
    case 2: Graf->ShowPrintPreview(); break;
    case 3: Graf->CopyToClipboard(); break;
    case 4: EditProperties(); break;
    default: break;
    }
}

void TFPXY::HotkeyAction(int action)
{
    switch (action) {
    case 1: Clear(); break;
    case 2:
        if (OnAddPoint)
            OnAddPoint();
        break;
    case 3: Graf->CopyToClipboard(); break;
    default: break;
    }
}

void TFPXY::HotkeyRelease(int action)
{
    // Only action 4 acts on release; a printing error is shown in a message box with the hint as
    // caption.
    if (action != 4)
        return;
    try {
        Graf->Print();
    } catch (const std::exception& e) {
        MessageBox(e.what(), Hint, MB_OK, MB_ICONERROR);
    }
}

// ---- property dialog ----

int TFPXY::EditProperties()
{
    // The range is edited as text and parsed back with ParseValue only after the dialog is
    // accepted.
    std::string xLow = FormatValue(XMin), xHigh = FormatValue(XMax);
    std::string yLow = FormatValue(YMin), yHigh = FormatValue(YMax);
    std::string xUnit = XUnit, yUnit = YUnit, hint = Hint;
    TColor bk = HintergrundFarbe, grid = Graf->Raster->GridColor, zero = Graf->Raster->ZeroColor,
           text = Graf->UnitColor;

    TDefault_Dlg& dlg = PropertyDialog(Hint, 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddCaption(Label("Bereich") + " X");
    box.AddRange(Label("Bereich"), xLow, xHigh);
    box.AddEdit(Label("Einheit"), xUnit, 10, 64);
    box.AddCaption(Label("Bereich") + " Y");
    box.AddRange(Label("Bereich"), yLow, yHigh);
    box.AddEdit(Label("Einheit"), yUnit, 10, 64);
    box.AddCaption(Label("Farbe"));
    box.AddColor(Label("Hintergrund"), bk);
    box.AddColor(Label("Raster"), grid);
    box.AddColor(Label("Nulllinien"), zero);
    box.AddColor(Label("Text"), text);
    box.AddCaption(Label("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Label("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Label("Optionen"));
    box.AddEdit(Label("Hinweistext"), hint, 0, 140);
    const int result = dlg.ShowModal();
    // Any result other than 1 leaves the element unchanged.
    if (result != 1)
        return result;
    SetHintergrundFarbe(bk);
    Graf->Raster->GridColor = grid;
    Graf->Raster->ZeroColor = zero;
    SetHint(hint);
    // Units are cut to 10 characters, the size of their text blocks in the stream.
    XUnit = xUnit.substr(0, 10);
    YUnit = yUnit.substr(0, 10);
    // The bounds are taken as they parse; a range with XMax not above XMin makes XToColumn reject
    // every point.
    XMin = ParseValue(xLow);
    XMax = ParseValue(xHigh);
    YMin = ParseValue(yLow);
    YMax = ParseValue(yHigh);
    ApplyTextColor(text);
    ApplyUnits();
    Graf->SetRange(YMax, YMin, XMax, XMin);
    Graf->RepaintPlot();
    Graf->RepaintXScale();
    Graf->RepaintYScale();
    // Clear runs last because the columns now stand for new x values; all points are dropped.
    Clear();
    return result;
}

// ---- element stream ----

void TFPXY::WriteData(TWriter& w) const
{
    // The field order here is the order ReadData expects; the fields after the X unit are read
    // only from version 40 on.
    TFP_Element::WriteData(w);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
    WriteReal48(w, YMin);
    WriteReal48(w, YMax);
    // The bytes after a unit are zero, never stale memory.
    WriteTextBlock(w, YUnit, 10);
    WriteReal48(w, XMin);
    WriteReal48(w, XMax);
    WriteTextBlock(w, XUnit, 10);
    w.WriteInteger(int32_t(Graf->Raster->GridColor));
    w.WriteInteger(int32_t(Graf->Raster->ZeroColor));
    w.WriteInteger(int32_t(Graf->UnitColor));
    w.WriteInteger(Graf->PrintOriginX);
    w.WriteInteger(Graf->PrintOriginY);
    w.WriteInteger(Graf->PreviewOffsetX);
    w.WriteInteger(Graf->PreviewOffsetY);
    w.WriteInteger(Graf->ZoomScrollerPos);
    w.WriteFloat(Graf->PrintZoom);
    w.WriteString(Graf->Headline);
    w.WriteBoolean(Graf->BlackWhite);
    w.WriteBoolean(Graf->CenterOnPage);
    w.WriteBoolean(Graf->PrintBackground);
    w.WriteInteger(Graf->PrinterIndex);
    w.WriteInteger(Graf->Orientation);
    // The count goes before the lines so ReadData can check it against the bytes left.
    w.WriteInteger(int32_t(Graf->Comments.size()));
    for (const auto& l : Graf->Comments)
        w.WriteString(l);
}

void TFPXY::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    // These fields are present in every version; the rest are collected in v and applied only
    // after everything has been read.
    const int w = ReadRaw16(r), h = ReadRaw16(r);
    const double yMin = ReadReal48(r), yMax = ReadReal48(r);
    const std::string yUnit = ReadTextBlock(r, 10);
    const double xMin = ReadReal48(r), xMax = ReadReal48(r);
    const std::string xUnit = ReadTextBlock(r, 10);
    struct Later {
        TColor grid, zero, text;
        int32_t ox, oy, px, py, zoomPos;
        double zoom;
        std::string headline;
        bool bw, centre, background;
        int32_t printer, orientation;
        std::vector<std::string> comments;
    } v{};
    if (version >= 40) {
        v.grid = TColor(r.ReadInteger());
        v.zero = TColor(r.ReadInteger());
        v.text = TColor(r.ReadInteger());
        v.ox = r.ReadInteger();
        v.oy = r.ReadInteger();
        v.px = r.ReadInteger();
        v.py = r.ReadInteger();
        // The zoom scroller position is held within 0..200.
        v.zoomPos = std::clamp(r.ReadInteger(), 0, 200);
        v.zoom = double(r.ReadFloat());
        v.headline = r.ReadString();
        v.bw = r.ReadBoolean();
        v.centre = r.ReadBoolean();
        v.background = r.ReadBoolean();
        // A damaged negative index means the default printer.
        v.printer = std::max(r.ReadInteger(), -1);
        v.orientation = r.ReadInteger() & 0x7F;
        const size_t at = r.stream().position();
        const int32_t n = r.ReadInteger();
        // Each comment string takes at least two bytes, so a count the rest of the stream cannot
        // hold fails here, before any loop: with 10 bytes left, 6 lines fail.
        if (n < 0 || size_t(n) * 2 > r.stream().remaining())
            r.fail("comment line count " + std::to_string(n), at);
        for (int32_t i = 0; i < n; ++i)
            v.comments.push_back(r.ReadString());
    }

    YMin = yMin;
    YMax = yMax;
    YUnit = yUnit;
    XMin = xMin;
    XMax = xMax;
    XUnit = xUnit;
    ApplyUnits();
    Graf->SetRange(YMax, YMin, XMax, XMin);
    // The stored size, at least 1 by 1, is applied before Layout fits Graf into it.
    resize(std::max(w, 1), std::max(h, 1));
    Layout();
    if (version >= 40) {
        Graf->Raster->GridColor = v.grid;
        Graf->Raster->ZeroColor = v.zero;
        ApplyTextColor(v.text);
        Graf->PrintOriginX = v.ox;
        Graf->PrintOriginY = v.oy;
        Graf->PreviewOffsetX = v.px;
        Graf->PreviewOffsetY = v.py;
        Graf->ZoomScrollerPos = v.zoomPos;
        Graf->PrintZoom = v.zoom;
        Graf->Headline = v.headline;
        Graf->BlackWhite = v.bw;
        Graf->CenterOnPage = v.centre;
        Graf->PrintBackground = v.background;
        Graf->PrinterIndex = v.printer;
        Graf->Orientation = v.orientation;
        Graf->Comments = v.comments;
    }
    Graf->RepaintPlot();
    Graf->RepaintXScale();
    Graf->RepaintYScale();
}

// ---- retained state ----

void TFPXY::SaveState(TIniFile& ini, const std::string& prefix)
{
    // The section is the prefix and the element name joined with a dot, e.g. "Panel.XY1".
    const std::string s = prefix + "." + ElementName;
    ini.WriteFloat(s, "yRangeLow", YMin);
    ini.WriteFloat(s, "yRangeHigh", YMax);
    ini.WriteString(s, "yRangeUnit", YUnit);
    ini.WriteFloat(s, "xRangeLow", XMin);
    ini.WriteFloat(s, "xRangeHigh", XMax);
    ini.WriteString(s, "xRangeUnit", XUnit);
}

bool TFPXY::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string s = prefix + "." + ElementName;
    // A check only reports whether all six keys are present; it changes nothing.
    if (checkOnly) {
        for (const char* key : {"yRangeLow", "yRangeHigh", "yRangeUnit", "xRangeLow", "xRangeHigh", "xRangeUnit"})
            if (!ini.ValueExists(s, key))
                return false;
        return true;
    }
    // A missing key keeps the current value; units are cut to 10 characters as in the dialog.
    // Unlike EditProperties, this does not call Clear.
    YMin = ini.ReadFloat(s, "yRangeLow", YMin);
    YMax = ini.ReadFloat(s, "yRangeHigh", YMax);
    YUnit = ini.ReadString(s, "yRangeUnit", YUnit).substr(0, 10);
    XMin = ini.ReadFloat(s, "xRangeLow", XMin);
    XMax = ini.ReadFloat(s, "xRangeHigh", XMax);
    XUnit = ini.ReadString(s, "xRangeUnit", XUnit).substr(0, 10);
    ApplyUnits();
    Graf->SetRange(YMax, YMin, XMax, XMin);
    Graf->RepaintPlot();
    Graf->RepaintXScale();
    Graf->RepaintYScale();
    return true;
}

} // namespace vk
