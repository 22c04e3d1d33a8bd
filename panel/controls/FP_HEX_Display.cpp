/*
 * Implements the single-character hex display. SetStand maps a number to its character and
 * repaints, and Paint centres that character in bold Arial sized to the inner height. The stream
 * record holds the text colour and then the background colour.
 */
#include "panel/controls/FP_HEX_Display.h"

#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Canvas.h"
#include "platform/Filer.h"

namespace vk {

THexDisplay::THexDisplay()
{
    BevelOuter = bvLowered;
    BevelWidth = 1;
    resize(21, 26);
    HintergrundFarbe = 0;
    SetHint(ByLanguage("HEX-Display", "HEX display", "Afficheur HEX"));
}

void THexDisplay::SetStand(int32_t v)
{
    stand_ = v;
    // Example: 10 gives 'A' and 15 gives 'F'.
    if (v >= 0 && v <= 9)
        shown_ = char('0' + v);
    else if (v >= 10 && v <= 15)
        shown_ = char('A' + v - 10);
    // Repaints even when the character did not change.
    InvalidateOn(*this);
}

void THexDisplay::SetZeichenFarbe(TColor c)
{
    zeichenFarbe_ = c;
    InvalidateOn(*this);
}

void THexDisplay::Paint(TCanvas& canvas)
{
    TFP_Element::Paint(canvas);
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "Arial";
    canvas.Font.Style = fsBold;
    // The font fills the inner height; for example, height 26 with a frame of 1 gives 24.
    canvas.Font.Height = std::max(1, height() - 2 * FrameWidth());
    canvas.Font.Color = zeichenFarbe_;
    const std::string text(1, shown_);
    // Centred both ways from the measured text size.
    canvas.TextOut((width() - canvas.TextWidth(text)) / 2, (height() - canvas.TextHeight(text)) / 2, text);
}

void THexDisplay::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    WriteRaw32(w, zeichenFarbe_);
    WriteRaw32(w, HintergrundFarbe);
}

void THexDisplay::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    zeichenFarbe_ = ReadRaw32(r);
    HintergrundFarbe = ReadRaw32(r);
    update();
}

int THexDisplay::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18040);
    TPropScrollbox& box = *dlg.PropScrollbox;
    TColor colour = zeichenFarbe_;
    TColor background = HintergrundFarbe;
    std::string hint = Hint;
    box.AddColor(Translate("Farbe"), colour);
    if (!BackgroundFollowsPanel)
        box.AddColor(Translate("Hintergrund"), background);
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    // The edited values are applied only when the result is 1.
    if (result == 1) {
        SetHint(hint);
        SetHintergrundFarbe(background);
        SetZeichenFarbe(colour);
    }
    return result;
}

} // namespace vk
