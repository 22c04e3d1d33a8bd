/*
 * Turns the knob element's value into a byte on eight outputs. ElementAttached switches the
 * element to digital mode when it is linked. Calculate rounds the value with RoundHalfEven and,
 * only when the result differs from LastValue, spreads its low eight bits over the pins with
 * WriteByteOutputs, most significant first. This order matches the D7..D0 names that
 * NameByteOutputs gives.
 */
#include "panel/controls/BT_Poti_digital.h"

#include "core/Globals.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void NameByteOutputs(TIOBauteil& c)
{
    // Stops at the output count, so a component with fewer than eight outputs names only the pins
    // it has.
    for (int i = 0; i < c.OutputCount && i < 8; ++i)
        c.Out(i).SetName("D" + std::to_string(7 - i));
}

void WriteByteOutputs(TIOBauteil& c, int32_t a)
{
    // Bit b goes to output 7 - b. For a = 300 (hex 12C) the low byte is 0x2C, so outputs 2, 4 and
    // 5 go high, the rest low, and bit 8 is dropped.
    for (int bit = 0; bit < 8 && bit < c.OutputCount; ++bit)
        c.SetOutputHigh(7 - bit, (a >> bit) & 1);
}

void PaintByteRange(TCanvas& canvas, int32_t x, int32_t y)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 25;
    canvas.Font.Style = 0;
    canvas.Font.Color = 0x808080;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(x, y, "h00...hFF");
    canvas.Brush.Style = bsSolid;
}

void TBTDPoti::AfterConstruction()
{
    TFrontComponentOf<TPoti>::AfterConstruction();
    SetupFront(0, 8, "TDPoti", "DPT", 18110);
}

void TBTDPoti::ElementAttached()
{
    if (TPoti* e = Element())
        e->SetDigital(true);
}

void TBTDPoti::NameOutputs()
{
    NameByteOutputs(*this);
}

std::string TBTDPoti::GetDefaultName() const
{
    return ByLanguage("Einsteller digital\r(Potentiometer)", "Adjustor digital\r(Potentiometer)",
                      "Ajusteur digital\r(Potentiom\xC3\xA8tre)");
}

void TBTDPoti::Calculate()
{
    TPoti* e = Element();
    if (!e)
        return;
    const int32_t a = int32_t(RoundHalfEven(e->GetValue()));
    // Values that round to the same integer write nothing.
    if (a == LastValue)
        return;
    WriteByteOutputs(*this, a);
    LastValue = a;
}

void TBTDPoti::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    canvas.Pen.Width = 5;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(cx - 18, cy - 60, cx + 18, cy + 40);
    canvas.Pen.Width = 2;
    canvas.MoveTo(cx, cy - 78);
    canvas.LineTo(cx, cy - 60);
    canvas.MoveTo(cx, cy + 40);
    canvas.LineTo(cx, cy + 58);
    canvas.MoveTo(cx - 36, cy + 22);
    canvas.LineTo(cx + 36, cy - 42);
    canvas.LineTo(cx + 24, cy - 42);
    canvas.MoveTo(cx + 36, cy - 42);
    canvas.LineTo(cx + 36, cy - 30);
    PaintByteRange(canvas, cx - 45, cy + 90);
}

} // namespace vk
