/*
 * Copies input E1 or E0 to the output, depending on the element state. PaintLever draws both input
 * contacts, the output contact and a lever between them. It returns the lever's vertical offset so
 * that derived symbols can place parts relative to it.
 */
#include "panel/controls/Bt_Schalter_Analog_1.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTAnalogSchalter::AfterConstruction()
{
    TSwitchComponentBase::AfterConstruction();
    Setup(2, 1, "SB", "SWB", "CM", 18165);
}

void TBTAnalogSchalter::NameInputs()
{
    if (InputCount > 0)
        In(0).SetName("E0");
    if (InputCount > 1)
        In(1).SetName("E1");
}

std::string TBTAnalogSchalter::GetDefaultName() const
{
    return ByLanguage("Schalter\r2 Eingänge", "Switch\r2 inputs", "Commutateur\r2 Entrées");
}

void TBTAnalogSchalter::Calculate()
{
    // A true element state selects input 1, and false selects input 0.
    SetOutputValue(0, InputValue(ElementState() ? 1 : 0));
}

int32_t TBTAnalogSchalter::PaintLever(TCanvas& canvas)
{
    SymbolPen(canvas);
    canvas.Brush.Style = bsClear;
    // When mirrored, the inputs move to the body's right edge and the lines run leftward.
    const int s = Mirrored ? -1 : 1;
    const int32_t L = Mirrored ? Body.right : Body.left;
    const int32_t R = Mirrored ? Body.left : Body.right;
    const int32_t y = Out(0).Y;
    for (int i = 0; i < 2; ++i) {
        canvas.MoveTo(L, In(i).Y);
        canvas.LineTo(L + 20 * s, In(i).Y);
        Contact(canvas, L + 20 * s, In(i).Y);
    }
    canvas.MoveTo(R, y);
    canvas.LineTo(R - 20 * s, y);
    Contact(canvas, R - 20 * s, y);
    // The lever ends 14 above the output line when DrawnState equals Mirrored, and 14 below
    // otherwise.
    const int e = bool(DrawnState) == Mirrored ? 14 : -14;
    canvas.MoveTo(R - 20 * s, y);
    canvas.LineTo(L + 20 * s, y - e);
    return e;
}

void TBTAnalogSchalter::PaintSymbol(TCanvas& canvas, int32_t, int32_t)
{
    PaintLever(canvas);
}

} // namespace vk
