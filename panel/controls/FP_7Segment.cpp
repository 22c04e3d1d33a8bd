/*
 * Shows one seven-segment digit through a child TLcdDisplay that fills the element inside its
 * frame. Each resize and each stream read recomputes the digit's sizes from the element's size in
 * DoResize. Background colour changes go to the painter, and its repaints go through InvalidateOn.
 * The record stores the size followed by the colours of lit and unlit segments.
 */
#include "panel/controls/FP_7Segment.h"

#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Filer.h"

#include <QResizeEvent>

namespace vk {

T7Segment::T7Segment()
{
    BevelOuter = bvNone;
    BevelWidth = 1;
    HintergrundFarbe = 0;
    BackgroundFollowsPanel = false;
    setMinimumSize(10, 16);
    // The painter is a child widget, so Qt frees it with the element.
    Painter = new TLcdDisplay(this);
    Painter->setObjectName("LcdDisplay");
    // Mouse events pass through the painter to the element underneath.
    Painter->setAttribute(Qt::WA_TransparentForMouseEvents);
    Painter->SetNumDigits(1);
    Painter->SetBackgroundColor(0);
    // The painter's repaints are routed through InvalidateOn, so InvalidateHook sees them as well.
    Painter->RepaintHook = [this] { InvalidateOn(*Painter); };
    resize(32, 64);
    SetHint(ByLanguage("7-Segment-Anzeige", "7 segment display", "Afficheur 7 segments"));
    // Called directly so the painter's sizes are right at once, without waiting for a resize
    // event.
    DoResize();
}

void T7Segment::DoResize()
{
    const int fw = FrameWidth();
    Painter->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
    // With an inner height of 60 the digit is 56 high and its lines are 60 / 10 + 2 = 8 wide.
    Painter->SetDigitHeight(height() - 2 * fw - 4);
    Painter->SetDigitWidth(width() - 2 * fw - 4);
    Painter->SetDigitLineWidth((height() - 2 * fw) / 10 + 2);
}

void T7Segment::resizeEvent(QResizeEvent* e)
{
    TFP_Element::resizeEvent(e);
    DoResize();
}

void T7Segment::SetHintergrundFarbe(TColor c)
{
    // The painter is given the colour only when it differs from the one it already has.
    if (Painter->BackgroundColor() != c)
        Painter->SetBackgroundColor(c);
    TFP_Element::SetHintergrundFarbe(c);
}

void T7Segment::WriteData(TWriter& w) const
{
    // ReadData reads these fields back in exactly this order.
    TFP_Element::WriteData(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    WriteRaw32(w, Painter->LightOnColor());
    WriteRaw32(w, Painter->LightOffColor());
}

void T7Segment::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int32_t w = r.ReadInteger();
    const int32_t h = r.ReadInteger();
    // Stored sizes are clamped to 0 through 10000 so a damaged record cannot produce a huge or
    // negative widget.
    resize(std::clamp(w, 0, 10000), std::clamp(h, 0, 10000));
    // DoResize is called again after resize, so the digit matches the size read from the record.
    DoResize();
    Painter->SetLightOnColor(ReadRaw32(r));
    Painter->SetLightOffColor(ReadRaw32(r));
}

int T7Segment::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18045);
    TPropScrollbox& box = *dlg.PropScrollbox;
    std::string hint = Hint;
    // Working copies are edited in the dialog, and only a result of 1 copies them back.
    TColor on = Painter->LightOnColor(), off = Painter->LightOffColor();
    box.AddColor("Segment [H]", on);
    box.AddColor("Segment [L]", off);
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    // The runtime-adjustable option is offered only when userEdit is set.
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        SetHint(hint);
        // Taken into the picture at its next rebuild.
        Painter->LightOnField() = on;
        Painter->LightOffField() = off;
    }
    return result;
}

} // namespace vk
