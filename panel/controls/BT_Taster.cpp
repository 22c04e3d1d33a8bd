/*
 * The logic push button reuses the logic switch's stepping and lever drawing. It turns its element
 * into a push button when linked and draws a cap whose plunger reaches down to the lever's mid
 * height.
 */
#include "panel/controls/BT_Taster.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTTaster::AfterConstruction()
{
    TBTSchalter::AfterConstruction();
    Setup(0, 1, "T", "PB", "BP", 18105);
}

std::string TBTTaster::GetDefaultName() const
{
    return ByLanguage("Taster\rlogisch", "Push button", "Boutton-poussoir");
}

void TBTTaster::ElementAttached()
{
    MakePushButton(FrontElement);
}

void TBTTaster::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    const int32_t y = PaintLever(canvas);
    // Same offset as the lever's, so y - d / 2 is halfway between the lever's ends.
    const int d = DrawnState ? 0 : 18;
    DrawCap(canvas, cx, cy - 30, y - d / 2, 10);
}

} // namespace vk
