/*
 * TBarComponent holds the bar behaviour for both the LED bar and the light bar. Calculate passes
 * the input to the element only when it changed. SimStart empties the bar at once. TBTLedBar wraps
 * that start with peak hold switched off, so no held peak survives the reset.
 */
#include "panel/controls/BT_LEDbar.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBarComponent::NameInputs()
{
    for (auto& p : Inputs)
        p->Name.clear();
}

void TBarComponent::Calculate()
{
    TBarElement* e = Element();
    if (!e)
        return;
    const Extended v = InputValue(0);
    // last_ remembers the value passed last, so an unchanged input never reaches the element.
    if (last_.Changed(v))
        e->SetWert(v);
}

void TBarComponent::SimStart()
{
    // The first real input, anything but -1e8, then counts as a change.
    last_.Set(-1e8);
    TBarElement* e = Element();
    if (!e)
        return;
    // Attack and decay are saved, zeroed for the empty, and restored. That order makes the bar
    // drop to empty in one call rather than decaying.
    const int32_t attack = e->LEDAttack(), decay = e->LEDDecay();
    e->SetLEDAttack(0);
    e->SetLEDDecay(0);
    e->SetWert(-1e8);
    e->SetLEDAttack(attack);
    e->SetLEDDecay(decay);
}

void TBTLedBar::AfterConstruction()
{
    TBarComponent::AfterConstruction();
    SetupFront(1, 0, "TLEDBAR", "LB", 18020);
}

std::string TBTLedBar::GetDefaultName() const
{
    return ByLanguage("LED-Bar", "LED bar", "Bar-Graph Led");
}

void TBTLedBar::SimStart()
{
    // The base works on any bar element; peak hold exists only on a TLEDBAR, and the cast gives
    // null otherwise.
    auto* bar = dynamic_cast<TLEDBAR*>(Element());
    const bool peak = bar && bar->LEDPeakHold();
    if (bar)
        bar->SetLEDPeakHold(false);
    TBarComponent::SimStart();
    if (bar)
        bar->SetLEDPeakHold(peak);
}

void TBTLedBar::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    // Four round lamps 20 px apart, centred on cx.
    static const TColor fills[4] = {0x008000, 0x008000, 0x00FFFF, 0x0000FF};
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = Selected ? 255 : 0x808080;
    canvas.Brush.Style = bsSolid;
    const int y = cy - 14;
    for (int i = 0; i < 4; ++i) {
        const int x = cx - 30 + 20 * i;
        canvas.Brush.Color = fills[i];
        canvas.Ellipse(x - 8, y - 8, x + 9, y + 9);
    }
}

} // namespace vk
