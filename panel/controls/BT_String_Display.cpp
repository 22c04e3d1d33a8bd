/*
 * Passes the text on the single "$" input to a linked numeric display element as its user text.
 * SimStart gives the element the placeholder "$String", and each step replaces the text only when
 * the input differs from what the element holds.
 */
#include "panel/controls/BT_String_Display.h"

#include "core/Translation.h"
#include "panel/controls/FP_NumDisplay.h"
#include "platform/Canvas.h"

namespace vk {

void TBTStrDisplay::AfterConstruction()
{
    TFrontComponent::AfterConstruction();
    SetupFront(1, 0, "TTDisplay", "$DSP", 18042);
}

void TBTStrDisplay::NameInputs()
{
    if (InputCount > 0)
        In(0).SetName("$");
}

std::string TBTStrDisplay::GetDefaultName() const
{
    return ByLanguage("$Display", "$Display", "$Afficheur");
}

void TBTStrDisplay::Calculate()
{
    auto* d = ElementAs<TNumDisplay>();
    // Without a display element, the step does nothing.
    if (!d)
        return;
    const std::string t = InputText(0);
    if (t != d->GetNDUserText())
        d->SetNDUserText(t);
}

void TBTStrDisplay::SimStart()
{
    if (auto* d = ElementAs<TNumDisplay>())
        d->SetNDUserText("$String");
}

void TBTStrDisplay::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    canvas.Brush.Style = bsSolid;
    // A selected symbol is filled and outlined in colour 255 instead of grey.
    if (Selected) {
        canvas.Brush.Color = 255;
        canvas.Pen.Color = 255;
    } else {
        canvas.Brush.Color = 0x808080;
    }
    canvas.Rectangle(cx - 35, cy - 32, cx + 35, cy + 6);
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 25;
    canvas.Font.Style = fsBold;
    canvas.Font.Color = 0xC0C0C0;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(cx - 23, cy - 26, "$STR");
    canvas.Font.Style = 0;
}

} // namespace vk
