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
    switch (UiLanguage()) {
    case 1: return "Push button\r2 outputs";
    case 2: return "Bouton-poussoir\r2 Sorties";
    default: return "Taster\r2 Ausgänge";
    }
}

void TBTAnalogTaster2::SetFrontElement(TFP_Element* e)
{
    TBTAnalogSchalter2::SetFrontElement(e);
    MakePushButton(e);
}

void TBTAnalogTaster2::Paint(TCanvas& canvas)
{
    TSwitchComponentBase::Paint(canvas);
    const int e = PaintLever(canvas);
    const int32_t cx = Body.left + (Body.right - Body.left) / 2;
    const int32_t cy = Body.top + (Body.bottom - Body.top) / 2;
    DrawCap(canvas, cx, cy - 40, In(0).Y - e / 2, 15);
}

} // namespace vk
