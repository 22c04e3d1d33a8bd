/*
 * Feeds the plastic lamp its voltage from the one input and repaints the symbol when the lamp's
 * colour changes.
 */
#include "panel/controls/BT_Lampe.h"

#include "core/Translation.h"
#include "panel/controls/IAgaloLED.h"
#include "platform/Canvas.h"

namespace vk {

void TBTLampe::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(1, 0, "TPLampe", "LA", 18015);
}

void TBTLampe::NameInputs()
{
    // The one input has no name.
    for (auto& p : Inputs)
        p->Name.clear();
}

std::string TBTLampe::GetDefaultName() const
{
    return ByLanguage("Plastikleuchte", "Plastic lamp", "Lampe plastique");
}

void TBTLampe::Calculate()
{
    if (TPLampe* e = Element())
        e->SetIstSpannung(InputValue(0));
}

bool TBTLampe::SymbolStateChanged()
{
    // drawn_ holds the colour drawn last; only a new colour reports a change.
    return Element() && drawn_.Changed(Element()->Lamp->LedPlasticColor());
}

void TBTLampe::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    const TPLampe* e = Element();
    canvas.Brush.Style = bsSolid;
    // A live display shows the lamp's colour; otherwise the symbol is grey.
    canvas.Brush.Color = e && LiveDisplay() ? e->Lamp->LedPlasticColor() : TColor(0x808080);
    canvas.Rectangle(cx - 18, cy - 30, cx + 19, cy + 7);
}

} // namespace vk
