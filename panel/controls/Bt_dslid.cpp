/*
 * Turns the slider element's value into a rounded integer and writes it to the eight outputs
 * through the byte-output helpers. Writing happens only when the value changes. At attach time the
 * component switches the element to its digital mode.
 */
#include "panel/controls/Bt_dslid.h"

#include "core/Globals.h"
#include "core/Translation.h"
#include "panel/controls/BT_Poti_digital.h"
#include "platform/Canvas.h"

namespace vk {

void TBTDSlider::AfterConstruction()
{
    TFrontComponentOf<TSlider>::AfterConstruction();
    SetupFront(0, 8, "TDSlider", "DSR", 18115);
}

void TBTDSlider::ElementAttached()
{
    // The slider is told to work as a digital slider.
    if (TSlider* e = Element())
        e->SetBisteDigital(true);
}

void TBTDSlider::NameOutputs()
{
    NameByteOutputs(*this);
}

std::string TBTDSlider::GetDefaultName() const
{
    return ByLanguage("Einsteller digital\r(Schieber)", "Slider (digital)", "Curseur (digital)");
}

void TBTDSlider::SimStart()
{
    // -1 forces a write on the first Calculate after start, unless the value itself rounds to -1.
    LastValue = -1;
}

void TBTDSlider::Calculate()
{
    TSlider* e = Element();
    if (!e)
        return;
    // Rounding is half to even, so 2.5 gives 2 and 3.5 gives 4.
    const int32_t a = int32_t(RoundHalfEven(e->GetWert()));
    if (a == LastValue)
        return;
    // The bit layout is left to the shared byte-output helper.
    WriteByteOutputs(*this, a);
    LastValue = a;
}

void TBTDSlider::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    canvas.Pen.Width = 5;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(cx - 18, cy - 64, cx + 18, cy + 36);
    canvas.Pen.Width = 2;
    canvas.MoveTo(cx, cy - 82);
    canvas.LineTo(cx, cy - 64);
    canvas.MoveTo(cx, cy + 36);
    canvas.LineTo(cx, cy + 54);
    canvas.MoveTo(cx + 56, cy - 28);
    canvas.LineTo(cx + 20, cy - 28);
    canvas.LineTo(cx + 29, cy - 37);
    canvas.MoveTo(cx + 20, cy - 28);
    canvas.LineTo(cx + 29, cy - 19);
    PaintByteRange(canvas, cx - 45, cy + 86);
}

} // namespace vk
