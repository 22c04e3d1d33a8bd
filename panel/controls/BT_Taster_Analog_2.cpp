/*
 * Sets up a two-output changeover whose front element becomes a push button. Its symbol adds a cap
 * to the lever the base class paints.
 */
#include "panel/controls/BT_Taster_Analog_2.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTAnalogTaster2::AfterConstruction()
{
    TBTAnalogSchalter2::AfterConstruction();
    Setup(1, 2, "TA", "PBA", "PBA", 18170);
}

std::string TBTAnalogTaster2::GetDefaultName() const
{
    return ByLanguage("Taster\r2 Ausgänge", "Push button\r2 outputs", "Bouton-poussoir\r2 Sorties");
}

void TBTAnalogTaster2::ElementAttached()
{
    MakePushButton(FrontElement);
}

void TBTAnalogTaster2::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    const int e = PaintLever(canvas);
    // The cap's position comes from the value PaintLever returns, halved and taken from input 0's
    // y.
    DrawCap(canvas, cx, cy - 40, In(0).Y - e / 2, 15);
}

} // namespace vk
