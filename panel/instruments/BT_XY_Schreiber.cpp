/*
 * Implements the XY recorder component. Falling edges on "|Add" call AddPoint, which passes (Xin,
 * Yin) to the element, and falling edges on "|RST" clear the element. Each tick moves the
 * element's marker to the present inputs. Projects saved with three inputs are widened to four
 * when loaded, and until then "|RST" reads as not high.
 */
#include "panel/instruments/BT_XY_Schreiber.h"

#include "core/Translation.h"
#include "panel/instruments/FP_XY_Schreiber.h"
#include "platform/Canvas.h"

namespace vk {

TBTXY::~TBTXY()
{
    if (TFPXY* e = Element())
        e->OnAddPoint = nullptr;
}

void TBTXY::AfterConstruction()
{
    TFrontComponentOf<TFPXY>::AfterConstruction();
    SetupFront(4, 0, "TFPXY", "XY", 18070);
    WantsTicks = true;
}

std::string TBTXY::GetDefaultName() const
{
    return ByLanguage("X/Y-Schreiber", "X/Y plotter", "Plotteur X/Y");
}

void TBTXY::NameInputs()
{
    static const char* const names[] = {"Xin", "Yin", "|Add", "|RST"};
    // Names only as many pins as exist, up to the four known names.
    for (int i = 0; i < InputCount && i < 4; ++i)
        In(i).SetName(names[i]);
}

void TBTXY::LoadFromStream(TReader& r, int version)
{
    TFrontComponentOf<TFPXY>::LoadFromStream(r, version);
    // A three-input component from an older project gets the fourth pin, "|RST", and the names are
    // set again.
    if (InputCount == 3) {
        SetInputCount(4);
        NameInputs();
    }
}

void TBTXY::AddPoint()
{
    if (TFPXY* e = Element())
        e->AddPoint(double(InputValue(0)), double(InputValue(1)));
}

void TBTXY::Calculate()
{
    // Without a fourth input, r stays false; since PrevRst then never becomes true, no reset edge
    // is ever seen.
    const bool a = InputHigh(2), r = InputCount > 3 && InputHigh(3);
    // The reset is handled before the add, so a point added in the same step as a reset stays in
    // the plot.
    if (PrevRst && !r)
        if (TFPXY* e = Element())
            e->Clear();
    if (PrevAdd && !a)
        AddPoint();
    PrevAdd = a;
    PrevRst = r;
}

void TBTXY::TimerTick()
{
    if (TFPXY* e = Element())
        e->MoveMarker(double(InputValue(0)), double(InputValue(1)));
}

void TBTXY::SimStart()
{
    if (TFPXY* e = Element())
        e->OnAddPoint = [this] { AddPoint(); };
    // A new run does not clear the plot; it only installs the point callback and forgets earlier
    // edges.
    PrevAdd = PrevRst = false;
}

void TBTXY::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    const int32_t x0 = cx - 26, y0 = cy + 30;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 40;
    canvas.Font.Color = 0x808080;
    canvas.Font.Style = fsBold | fsItalic;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(x0, y0 - 105, "X/Y");
    canvas.Font.Style = 0;
    canvas.Brush.Style = bsSolid;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 3;
    canvas.Pen.Color = Selected ? kSelectedColor : Colour;
    canvas.MoveTo(x0, y0 + 4);
    canvas.LineTo(x0, y0 - 66);
    canvas.LineTo(x0 + 6, y0 - 60);
    canvas.MoveTo(x0, y0 - 66);
    canvas.LineTo(x0 - 6, y0 - 60);
    canvas.MoveTo(x0 - 4, y0);
    canvas.LineTo(x0 + 48, y0);
    canvas.LineTo(x0 + 42, y0 + 6);
    canvas.MoveTo(x0 + 48, y0);
    canvas.LineTo(x0 + 42, y0 - 6);
    canvas.Pen.Color = 0x00FFFF;
    canvas.MoveTo(x0, y0 - 15);
    canvas.LineTo(x0 + 20, y0 - 15);
    canvas.LineTo(x0 + 35, y0 - 55);
}

} // namespace vk
