/*
 * Stores, edits and paints a filled shape element. After the base element record it writes shape,
 * fill colour, pen colour, pen width and size, and ReadData reads them back in the same order,
 * reporting a shape value it does not know. The property dialog lists the shapes in its own order,
 * so two static functions translate between list index and stored value through one table, each
 * falling back to the rectangle. Paint keeps the outline inside the frame and centres square,
 * rounded square and circle in the largest square that fits.
 */
#include "panel/base/FP_Flaeche.h"

#include "core/ui/Default_Dlg.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

namespace vk {

namespace {

// Dialog list order: circle, ellipse, rectangle, rounded rectangle, square,
// rounded square.
constexpr uint8_t kListToShape[6] = {TFlaeche::stCircle, TFlaeche::stEllipse, TFlaeche::stRectangle,
                                     TFlaeche::stRoundRect, TFlaeche::stSquare, TFlaeche::stRoundSquare};

} // namespace

TFlaeche::TFlaeche(QWidget* parent)
    : TFP_Element(parent)
{
}

// Linear search of the list-order table; a value not in it maps to index 2, the rectangle entry,
// so the combo always gets a valid selection.
int TFlaeche::ShapeToListIndex(uint8_t shape)
{
    for (int i = 0; i < 6; ++i)
        if (kListToShape[i] == shape)
            return i;
    return 2;
}

uint8_t TFlaeche::ListIndexToShape(int index)
{
    // An index outside 0..5 gives the rectangle, which matches the fallback of ShapeToListIndex.
    return index >= 0 && index < 6 ? kListToShape[index] : uint8_t(stRectangle);
}

void TFlaeche::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    // The field order here must match ReadData exactly, with the size last.
    WriteRaw8(w, ShapeKind);
    WriteRaw32(w, FillColor);
    WriteRaw32(w, PenColor);
    WriteRaw16(w, PenWidth);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
}

void TFlaeche::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    // The position of the shape byte is kept so that a failure is reported at that byte rather
    // than at a later one.
    const size_t at = r.stream().position();
    const uint8_t shape = ReadRaw8(r);
    // stCircle is the last enum value, so any larger byte is no known shape.
    if (shape > stCircle)
        r.fail("shape " + std::to_string(shape) + " out of range", at);
    ShapeKind = shape;
    FillColor = ReadRaw32(r);
    PenColor = ReadRaw32(r);
    PenWidth = ReadRaw16(r);
    const int16_t w = ReadRaw16(r);
    const int16_t h = ReadRaw16(r);
    resize(w, h);
    update();
}

int TFlaeche::EditProperties()
{
    // The dialog edits copies; they are written back after ShowModal returns.
    int listIndex = ShapeToListIndex(ShapeKind);
    int penWidth = PenWidth;
    TColor penColor = PenColor, fillColor = FillColor;
    TDefault_Dlg& dlg = PropertyDialog(Translate("Fläche"), 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddCombo(Translate("Stil"), listIndex,
                 {Translate("Kreis"), Translate("Ellipse"), Translate("Rechteck"),
                  Translate("Rechteck, abgerundet"), Translate("Quadrat"), Translate("Quadrat, abgerundet")},
                 130);
    box.AddSpin(Translate("Stiftbreite"), penWidth, 0, 20, 64);
    box.AddColor(Translate("Stiftfarbe"), penColor);
    box.AddColor(Translate("Füllfarbe"), fillColor);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    // Clamped again to the spin's range 0..20; a width of 0 means no outline.
    PenWidth = int16_t(std::clamp(penWidth, 0, 20));
    PenColor = penColor;
    FillColor = fillColor;
    ShapeKind = ListIndexToShape(listIndex);
    update();
    return result;
}

void TFlaeche::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int32_t fw = FrameWidth();
    int32_t x1 = fw, y1 = fw, w = width() - 2 * fw, h = height() - 2 * fw;
    // The outline lies inside the area.
    const int32_t pw = std::max<int32_t>(PenWidth, 0);
    // Pen width 3 gives half 1: the origin moves in by 1 and width and height shrink by 2. Pen
    // width 1 or 0 changes nothing, and 0 also clears the pen.
    const int32_t half = pw / 2;
    x1 += half;
    y1 += half;
    w -= pw - (pw ? 1 : 0);
    h -= pw - (pw ? 1 : 0);
    // For an inner area of 100 x 60 the side is 60 and x1 moves right by 20, centring the square.
    if (ShapeKind == stSquare || ShapeKind == stRoundSquare || ShapeKind == stCircle) {
        const int32_t s = std::min(w, h);
        x1 += (w - s) / 2;
        y1 += (h - s) / 2;
        w = h = s;
    }
    canvas.Pen.Color = PenColor;
    canvas.Pen.Width = pw;
    canvas.Pen.Style = pw ? psSolid : psClear;
    canvas.Brush.Color = FillColor;
    canvas.Brush.Style = bsSolid;
    switch (ShapeKind) {
    case stEllipse:
    case stCircle: canvas.Ellipse(x1, y1, x1 + w, y1 + h); break;
    case stRoundRect:
    case stRoundSquare: {
        // The corner size is a quarter of the shorter side: 80 x 40 gives 10.
        const int32_t c = std::min(w, h) / 4;
        canvas.RoundRect(x1, y1, x1 + w, y1 + h, c, c);
        break;
    }
    default: canvas.Rectangle(x1, y1, x1 + w, y1 + h);
    }
}

} // namespace vk
