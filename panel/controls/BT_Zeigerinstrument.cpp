/*
 * Passes the single input value to the TMeter element as its pointer value, and only when the
 * value changes. At simulation start both the remembered value and the element are set to -1e8,
 * which parks the pointer.
 */
#include "panel/controls/BT_Zeigerinstrument.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTZeiger::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(1, 0, "TMeter", "M", 18055);
}

std::string TBTZeiger::GetDefaultName() const
{
    return ByLanguage("Zeigerinstrument", "Meter", "Afficheur\ranalogique");
}

void TBTZeiger::NameInputs()
{
    // The meter's input carries no name.
    for (auto& p : Inputs)
        p->Name.clear();
}

void TBTZeiger::Calculate()
{
    const Extended v = InputValue(0);
    // An unchanged input skips the element update.
    if (v == last_)
        return;
    if (TMeter* e = Element())
        e->SetMWert(double(v));
    last_ = v;
}

void TBTZeiger::SimStart()
{
    // -1e8 makes the first Calculate write any input other than -1e8 itself.
    last_ = -1e8;
    if (TMeter* e = Element())
        e->SetMWert(-1e8);
}

void TBTZeiger::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 2;
    canvas.Pen.Color = Selected ? 255 : 0;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = Selected ? 255 : 0xFFFFFF;
    canvas.Rectangle(cx - 32, cy - 34, cx + 32, cy + 6);
    canvas.Pen.Color = 0xC0C0C0;
    canvas.Arc(cx - 25, cy - 22, cx + 25, cy + 16, cx + 25, cy - 10, cx - 25, cy - 10);
    canvas.MoveTo(cx, cy + 2);
    canvas.LineTo(cx - 18, cy - 20);
}

} // namespace vk
