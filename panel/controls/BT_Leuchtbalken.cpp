/*
 * Sets up the light bar on TBarComponent, which supplies its input handling and its empty start,
 * and draws its symbol.
 */
#include "panel/controls/BT_Leuchtbalken.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTLeuchtbalken::AfterConstruction()
{
    // One input and no outputs, as for the LED bar.
    TBarComponent::AfterConstruction();
    SetupFront(1, 0, "TLeuchtbalken", "LE", 18025);
}

std::string TBTLeuchtbalken::GetDefaultName() const
{
    return ByLanguage("Leuchtbalken", "Luminous row", "Rampe lumineuse");
}

void TBTLeuchtbalken::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 0;
    canvas.Pen.Color = 0x808080;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0x00FF00;
    // The symbol is a long segment and a short end segment in another colour.
    canvas.Rectangle(cx - 30, cy - 22, cx + 15, cy - 6);
    canvas.Brush.Color = 0x0000FF;
    canvas.Rectangle(cx + 15, cy - 22, cx + 30, cy - 6);
}

} // namespace vk
