/*
 * Stores, edits and paints a scale of evenly spaced tick marks, where some ticks are drawn as
 * major marks across the whole element. The count, the first major tick and the major spacing all
 * pass through setters that clamp them to 1..100, which keeps the division and the modulo in Paint
 * away from zero. ChangeOrientation swaps width and height when the marks move between the
 * horizontal and the vertical orientations. The stored record is the base record, the three
 * counts, orientation, size and, from version 40 on, the line colour.
 */
#include "panel/base/FP_Skale.h"

#include "core/ui/Default_Dlg.h"
#include "core/Translation.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

namespace vk {

namespace {

// Shared by all three count setters: 0 becomes 1 and 250 becomes 100.
int16_t Clamp100(int v)
{
    return int16_t(std::clamp(v, 1, 100));
}

// The right and left orientations draw horizontal marks stacked down the height; up and down draw
// vertical marks spread across the width.
bool Horizontal(TOrientierung o)
{
    return o == orRechts || o == orLinks;
}

} // namespace

TSkale::TSkale(QWidget* parent)
    : TFP_Element(parent)
{
    resize(200, 30);
}

void TSkale::SetSKTeile(int v)
{
    SKTeile = Clamp100(v);
    update();
}

void TSkale::SetSKGrossStart(int v)
{
    SKGrossStart = Clamp100(v);
    update();
}

void TSkale::SetSKGrossSchritt(int v)
{
    SKGrossSchritt = Clamp100(v);
    update();
}

void TSkale::SetSKOrientierung(TOrientierung o)
{
    SKOrientierung = o;
    update();
}

void TSkale::ChangeOrientation(TOrientierung o)
{
    // Switching from a horizontal to a vertical orientation turns 200 x 30 into 30 x 200; a change
    // within the same group keeps the size.
    if (Horizontal(o) != Horizontal(SKOrientierung))
        resize(height(), width());
    SetSKOrientierung(o);
}

void TSkale::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteRaw16(w, SKTeile);
    WriteRaw16(w, SKGrossStart);
    WriteRaw16(w, SKGrossSchritt);
    WriteRaw8(w, SKOrientierung);
    WriteRaw16(w, width());
    WriteRaw16(w, height());
    // The colour is written with WriteInteger rather than the raw writes, and ReadData reads it
    // back with ReadInteger.
    w.WriteInteger(int32_t(LineColor));
}

void TSkale::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    // Out-of-range counts in a file are clamped by the setters instead of being reported.
    SetSKTeile(ReadRaw16(r));
    SetSKGrossStart(ReadRaw16(r));
    SetSKGrossSchritt(ReadRaw16(r));
    const size_t at = r.stream().position();
    const uint8_t o = ReadRaw8(r);
    // orAb is the last orientation, so any larger byte is reported at its own position.
    if (o > orAb)
        r.fail("orientation " + std::to_string(o) + " out of range", at);
    SetSKOrientierung(TOrientierung(o));
    const int16_t w = ReadRaw16(r);
    const int16_t h = ReadRaw16(r);
    // Files older than version 40 have no colour, and the current LineColor stays.
    if (version >= 40)
        LineColor = TColor(r.ReadInteger());
    resize(w, h);
}

int TSkale::EditProperties()
{
    int orientation = SKOrientierung;
    int teile = SKTeile, schritt = SKGrossSchritt, start = SKGrossStart;
    TDefault_Dlg& dlg = PropertyDialog(Translate("Skale"), 0);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddCombo(Translate("Orientierung"), orientation,
                 {Translate("Rechts"), Translate("Links"), Translate("Auf"), Translate("Ab")}, 120);
    box.AddSpin(Translate("Teilungen"), teile, 1, 100, 64);
    box.AddSpin(Translate("Abstand"), schritt, 1, 100, 64);
    box.AddSpin(Translate("Start"), start, 1, 100, 64);
    box.AddColor(Translate("Farbe"), LineColor);
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), HintergrundFarbe);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    SetSKTeile(teile);
    SetSKGrossSchritt(schritt);
    SetSKGrossStart(start);
    // The combo index is clamped to the four orientations before it is cast.
    ChangeOrientation(TOrientierung(std::clamp(orientation, 0, 3)));
    update();
    return result;
}

void TSkale::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    const int32_t w = FrameWidth(), n = SKTeile;
    const int32_t W = width(), H = height();
    canvas.Pen.Color = LineColor;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = psSolid;
    // n divisions need n + 1 marks, one at each end.
    for (int32_t i = 1; i <= n + 1; ++i) {
        // With start 1 and spacing 5, marks 1, 6 and 11 are major; marks before the start are
        // always minor.
        const bool major = i >= SKGrossStart && (i - SKGrossStart) % SKGrossSchritt == 0;
        if (Horizontal(SKOrientierung)) {
            // With height 30, frame 1 and 4 divisions the marks fall at y 1, 7, 14, 21 and 28, the
            // last pixel row inside the frame.
            const int32_t y = w + ((H - 2 * w - 1) * (i - 1)) / n;
            // Minor marks run from the left edge (right orientation) or the right edge (left
            // orientation) to the middle.
            if (SKOrientierung == orRechts)
                canvas.MoveTo(w, y);
            else
                canvas.MoveTo(W - w, y);
            canvas.LineTo(W / 2, y);
            if (major) {
                canvas.MoveTo(w, y);
                canvas.LineTo(W - w, y);
            }
        } else {
            const int32_t x = w + ((W - 2 * w - 1) * (i - 1)) / n;
            // Minor marks run from the bottom edge for up and from the top edge for down, ending
            // at the middle.
            if (SKOrientierung == orAuf)
                canvas.MoveTo(x, H - w);
            else
                canvas.MoveTo(x, w);
            canvas.LineTo(x, H / 2);
            // A major mark spans the full inner area from top to bottom.
            if (major) {
                canvas.MoveTo(x, w);
                canvas.LineTo(x, H - w);
            }
        }
    }
}

} // namespace vk
