/*
 * Stores, edits and paints a bevelled frame or a single bevelled line. After the base record it
 * writes size, then shape and style; ReadData reads both bytes and checks them before applying any
 * of the fields. The dialog lists the shapes in its own order, translated through one table with
 * the box as fallback both ways. Paint picks a dark and a light button colour, swapped for the
 * raised style, and draws each listed shape from one-pixel lines.
 */
#include "panel/base/FP_Rahmen.h"

#include "core/ui/Default_Dlg.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

namespace vk {

namespace {

// Dialog list order: frame, box, left, right, top, bottom line.
constexpr uint8_t kListToShape[6] = {TRahmen::bsFrame, TRahmen::bsBox, TRahmen::bsLeftLine,
                                     TRahmen::bsRightLine, TRahmen::bsTopLine, TRahmen::bsBottomLine};

} // namespace

TRahmen::TRahmen(QWidget* parent)
    : TFP_Element(parent)
{
    BackgroundFollowsPanel = true;
}

// A stored value not in the table maps to index 1, the entry labelled "Panel", which is bsBox.
int TRahmen::ShapeToListIndex(uint8_t shape)
{
    for (int i = 0; i < 6; ++i)
        if (kListToShape[i] == shape)
            return i;
    return 1;
}

uint8_t TRahmen::ListIndexToShape(int index)
{
    return index >= 0 && index < 6 ? kListToShape[index] : uint8_t(bsBox);
}

void TRahmen::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
    WriteRaw8(w, ShapeKind);
    WriteRaw8(w, StyleKind);
}

void TRahmen::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int16_t w = ReadRaw16(r);
    const int16_t h = ReadRaw16(r);
    // The reported position is that of the shape byte, although the check covers the style byte as
    // well.
    const size_t at = r.stream().position();
    const uint8_t shape = ReadRaw8(r);
    const uint8_t style = ReadRaw8(r);
    // Both values are checked before anything is applied, so the element keeps its old shape,
    // style and size when the check fails.
    if (shape > bsRightLine || style > bsRaised)
        r.fail("frame shape or style out of range", at);
    resize(w, h);
    ShapeKind = shape;
    StyleKind = style;
    update();
}

int TRahmen::EditProperties()
{
    int listIndex = ShapeToListIndex(ShapeKind);
    // The line combo lists raised first (index 0) and lowered second (index 1).
    int lineIndex = StyleKind == bsRaised ? 0 : 1;
    const std::string line = Translate("Linie") + " ";
    TDefault_Dlg& dlg = PropertyDialog(Translate("Rahmen"), 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddCombo(Translate("Stil"), listIndex,
                 {Translate("Rahmen"), Translate("Panel"), line + Translate("Links"),
                  line + Translate("Rechts"), line + Translate("Oben"), line + Translate("Unten")},
                 130);
    box.AddCombo(Translate("Linie"), lineIndex, {Translate("Erhöhung"), Translate("Vertiefung")}, 130);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        ShapeKind = ListIndexToShape(listIndex);
        // Shape and style change only when the dialog ends with OK.
        StyleKind = lineIndex == 0 ? bsRaised : bsLowered;
    }
    update();
    return result;
}

void TRahmen::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int32_t fw = FrameWidth();
    // Right and bottom are the last pixels inside the frame, so a 100-pixel-wide element with
    // frame 0 gives r 99.
    const int32_t l = fw, t = fw, r = width() - fw - 1, b = height() - fw - 1;
    // Lowered puts the shadow on top and left and the highlight on bottom and right; raised swaps
    // them.
    TColor c1 = clBtnShadow, c2 = clBtnHighlight;
    if (StyleKind == bsRaised)
        std::swap(c1, c2);
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    auto line = [&](TColor c, int x1, int y1, int x2, int y2) {
        canvas.Pen.Color = c;
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    // Top and left edges take the first colour, right and bottom the second; the top and bottom
    // lines are drawn one pixel longer than the box's corner coordinates.
    auto box = [&](int x1, int y1, int x2, int y2, TColor tl, TColor br) {
        line(tl, x1, y2, x1, y1);
        line(tl, x1, y1, x2 + 1, y1);
        line(br, x2, y1, x2, y2);
        line(br, x2, y2, x1 - 1, y2);
    };
    switch (ShapeKind) {
    case bsBox: box(l, t, r, b, c1, c2); break;
    // Two boxes one pixel apart, the first wholly in the first colour and the second wholly in the
    // second, give a double-line outline.
    case bsFrame:
        box(l, t, r - 1, b - 1, c1, c1);
        box(l + 1, t + 1, r, b, c2, c2);
        break;
    // Each single line is two adjacent one-pixel lines, the first colour on the outer side for top
    // and left lines and on the inner side for bottom and right lines.
    case bsTopLine: line(c1, l, t, r + 1, t); line(c2, l, t + 1, r + 1, t + 1); break;
    case bsBottomLine: line(c1, l, b - 1, r + 1, b - 1); line(c2, l, b, r + 1, b); break;
    case bsLeftLine: line(c1, l, t, l, b + 1); line(c2, l + 1, t, l + 1, b + 1); break;
    case bsRightLine: line(c1, r - 1, t, r - 1, b + 1); line(c2, r, t, r, b + 1); break;
    }
}

} // namespace vk
