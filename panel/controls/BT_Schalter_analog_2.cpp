/*
 * A changeover switch. Calculate routes the single input's value to output 0 while the element
 * reads on and to output 1 otherwise. It writes both outputs in every step, with 0 on the unused
 * one. The symbol draws the input contact, both output contacts and a lever tilted by DrawnState.
 */
#include "panel/controls/BT_Schalter_analog_2.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTAnalogSchalter2::AfterConstruction()
{
    TSwitchComponentBase::AfterConstruction();
    Setup(1, 2, "SA", "SWA", "INA", 18170);
}

void TBTAnalogSchalter2::NameOutputs()
{
    if (OutputCount > 0)
        Out(0).SetName("A1");
    if (OutputCount > 1)
        Out(1).SetName("A0");
}

std::string TBTAnalogSchalter2::GetDefaultName() const
{
    return ByLanguage("Schalter\r2 Ausgänge", "Switch\r2 outputs", "Interrupteur\r2 Sorties");
}

void TBTAnalogSchalter2::Calculate()
{
    const Extended v = InputValue(0);
    if (ElementState()) {
        SetOutputValue(0, v);
        SetOutputValue(1, 0);
    } else {
        SetOutputValue(0, 0);
        SetOutputValue(1, v);
    }
}

int32_t TBTAnalogSchalter2::PaintLever(TCanvas& canvas)
{
    SymbolPen(canvas);
    canvas.Brush.Style = bsClear;
    const int s = Mirrored ? -1 : 1;
    const int32_t L = Mirrored ? Body.right : Body.left;
    const int32_t R = Mirrored ? Body.left : Body.right;
    const int32_t y = In(0).Y;
    canvas.MoveTo(L, y);
    canvas.LineTo(L + 20 * s, y);
    Contact(canvas, L + 20 * s, y);
    // Needs both outputs, which AfterConstruction creates through Setup(1, 2, ...).
    for (int i = 0; i < 2; ++i) {
        canvas.MoveTo(R, Out(i).Y);
        canvas.LineTo(R - 20 * s, Out(i).Y);
        Contact(canvas, R - 20 * s, Out(i).Y);
    }
    // With DrawnState on and not mirrored, e is -14, so the lever ends 14 pixels below the input
    // line. Mirroring flips the sign.
    const int e = bool(DrawnState) == Mirrored ? 14 : -14;
    canvas.MoveTo(L + 20 * s, y);
    canvas.LineTo(R - 20 * s, y - e);
    return e;
}

void TBTAnalogSchalter2::PaintSymbol(TCanvas& canvas, int32_t, int32_t)
{
    PaintLever(canvas);
}

} // namespace vk
