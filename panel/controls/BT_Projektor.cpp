/*
 * Drives the slide projector element from its single input. Each step clamps the input level to
 * 0..1000 and, when it differs from the level used last, passes its integer part as the picture
 * index. SimStart shows picture 0 and sets the memory to -1, which no clamped level can equal, so
 * the first step always sets the index.
 */
#include "panel/controls/BT_Projektor.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

#include <cmath>

namespace vk {

void PaintSlidesSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 2;
    canvas.Pen.Color = 0x808080;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(cx - 7, cy - 33, cx + 23, cy - 9);
    canvas.Rectangle(cx - 15, cy - 26, cx + 15, cy - 2);
    canvas.Rectangle(cx - 23, cy - 19, cx + 7, cy + 5);
}

void TBTProjektor::AfterConstruction()
{
    TFrontComponentOf<TProjektor>::AfterConstruction();
    SetupFront(1, 0, "TProjektor", "PJ", 18085);
}

void TBTProjektor::NameInputs()
{
    for (auto& p : Inputs)
        p->Name.clear();
}

std::string TBTProjektor::GetDefaultName() const
{
    return ByLanguage("Diaprojektor", "Slide projector", "Projecteur\rSlide-Show");
}

void TBTProjektor::SimStart()
{
    LastValue = -1;
    if (TProjektor* e = Element())
        e->SetPictureIndex(0);
}

void TBTProjektor::Calculate()
{
    TProjektor* e = Element();
    if (!e)
        return;
    Extended v = InputLevel(0);
    if (v > 1000)
        v = 1000;
    // The negated comparison also sends a NaN level, which fails every comparison, to 0.
    if (!(v >= 0))
        v = 0;
    if (v == LastValue)
        return;
    // Levels 2.0 to 2.99 all show picture 2, though each distinct level still calls
    // SetPictureIndex.
    e->SetPictureIndex(int32_t(std::trunc(v)));
    LastValue = v;
}

void TBTProjektor::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    PaintSlidesSymbol(canvas, cx, cy);
}

} // namespace vk
