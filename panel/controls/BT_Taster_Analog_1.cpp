/*
 * Builds on TBTAnalogSchalter with two inputs and one output set by Setup, and turns its element
 * into a push button when linked. The cap sits 40 pixels above the symbol centre, and its plunger
 * ends half of PaintLever's returned offset away from output 0's y.
 */
#include "panel/controls/BT_Taster_Analog_1.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTAnalogTaster::AfterConstruction()
{
    TBTAnalogSchalter::AfterConstruction();
    Setup(2, 1, "TB", "PBB", "BP", 18165);
}

std::string TBTAnalogTaster::GetDefaultName() const
{
    return ByLanguage("Taster\r2 Eingänge", "Push button\r2 inputs", "Bouton-poussoir\r2 Entrées");
}

void TBTAnalogTaster::ElementAttached()
{
    MakePushButton(FrontElement);
}

void TBTAnalogTaster::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    const int e = PaintLever(canvas);
    DrawCap(canvas, cx, cy - 40, Out(0).Y - e / 2, 15);
}

} // namespace vk
