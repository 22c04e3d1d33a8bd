/*
 * Copies the slider element's value to the single output whenever it differs from the value
 * written last. SimStart resets LastValue to the same sentinel as its initializer, so the first
 * Calculate after start writes. NameOutputs leaves the output unnamed.
 */
#include "panel/controls/Bt_slide.h"

#include "core/Globals.h"
#include "core/Translation.h"
#include "panel/controls/BT_Poti_analog.h"
#include "platform/Canvas.h"

namespace vk {

void TBTSlider::AfterConstruction()
{
    TFrontComponentOf<TSlider>::AfterConstruction();
    SetupFront(0, 1, "TSlider", "SR", 18155);
}

void TBTSlider::NameOutputs()
{
    // The single output carries no name.
    ClearOutputNames(*this);
}

std::string TBTSlider::GetDefaultName() const
{
    return ByLanguage("Einsteller analog\r(Schieber)", "Adjustor analogue\r(Slider)", "Ajusteur analog.\r(Curseur)");
}

void TBTSlider::SimStart()
{
    // With this sentinel, any slider value other than 1e-8 is written on the first Calculate.
    LastValue = 1e-8L;
}

void TBTSlider::Calculate()
{
    TSlider* e = Element();
    if (!e)
        return;
    const Extended now = e->GetWert();
    if (now != LastValue) {
        // The output and LastValue both take the value converted to double.
        const double v = double(now);
        SetOutputValue(0, v);
        LastValue = v;
    }
}

void TBTSlider::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    canvas.Pen.Width = 3;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(cx - 25, cy - 24, cx + 25, cy - 4);
    canvas.Pen.Width = 1;
    canvas.Brush.Style = bsClear;
    canvas.MoveTo(cx - 35, cy - 14);
    canvas.LineTo(cx - 25, cy - 14);
    canvas.MoveTo(cx + 25, cy - 14);
    canvas.LineTo(cx + 35, cy - 14);
    canvas.MoveTo(cx - 5, cy + 8);
    canvas.LineTo(cx - 5, cy - 4);
    canvas.LineTo(cx - 13, cy + 4);
    canvas.MoveTo(cx - 5, cy - 4);
    canvas.LineTo(cx + 3, cy + 4);
    canvas.Brush.Style = bsSolid;
}

} // namespace vk
