/*
 * Puts the analogue knob element's value on the adjustor's one unnamed output. It writes the value
 * only when it differs from the value written last, which SimStart resets before each run.
 */
#include "panel/controls/BT_Poti_analog.h"

#include "core/Globals.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void ClearOutputNames(TIOBauteil& c)
{
    for (auto& p : c.Outputs)
        p->Name.clear();
}

void TBTPoti::AfterConstruction()
{
    TFrontComponentOf<TPoti>::AfterConstruction();
    SetupFront(0, 1, "TPoti", "PT", 18150);
}

void TBTPoti::NameOutputs()
{
    ClearOutputNames(*this);
}

std::string TBTPoti::GetDefaultName() const
{
    return ByLanguage("Einsteller analog\r(Potentiometer)", "Adjustor analogue\r(Potentiometer)",
                      "Ajusteur analog.\r(Potentiom\xC3\xA8tre)");
}

void TBTPoti::SimStart()
{
    // The memory starts at a sentinel rather than 0, so a knob standing at 0 is still written in
    // the first step. Only a value of exactly 1e-8 would be skipped.
    LastValue = 1e-8;
}

void TBTPoti::Calculate()
{
    TPoti* e = Element();
    if (!e)
        return;
    const double v = e->GetValue();
    // The comparison is exact, so any change, however small, causes a write.
    if (v != LastValue) {
        SetOutputValue(0, v);
        LastValue = v;
    }
}

void TBTPoti::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(cx - 25, cy - 22, cx + 25, cy - 2);
    canvas.Pen.Width = 1;
    canvas.Brush.Style = bsClear;
    canvas.MoveTo(cx - 35, cy - 12);
    canvas.LineTo(cx - 25, cy - 12);
    canvas.MoveTo(cx + 25, cy - 12);
    canvas.LineTo(cx + 35, cy - 12);
    canvas.MoveTo(cx - 20, cy + 10);
    canvas.LineTo(cx + 20, cy - 34);
    canvas.LineTo(cx + 12, cy - 34);
    canvas.MoveTo(cx + 20, cy - 34);
    canvas.LineTo(cx + 20, cy - 26);
    canvas.Brush.Style = bsSolid;
}

} // namespace vk
