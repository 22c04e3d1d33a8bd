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
    switch (UiLanguage()) {
    case 1: return "Push button\r2 inputs";
    case 2: return "Bouton-poussoir\r2 Entrées";
    default: return "Taster\r2 Eingänge";
    }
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
