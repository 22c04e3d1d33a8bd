/*
 * Each step copies the keyboard element's last character code bit by bit onto D7..D0 and its
 * key-down flag onto CLK. On a falling edge at /CLR it calls the element's ClearText. The previous
 * /CLR level is kept in lastClr_.
 */
#include "panel/controls/BT_Tastatur.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTTastatur::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(1, 9, "TTastatur", "KB", 18130);
}

void TBTTastatur::NameInputs()
{
    if (InputCount > 0)
        In(0).SetName("/CLR");
}

void TBTTastatur::NameOutputs()
{
    static const char* const names[] = {"CLK", "D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"};
    for (int i = 0; i < OutputCount && i < 9; ++i)
        Out(i).SetName(names[i]);
}

std::string TBTTastatur::GetDefaultName() const
{
    return ByLanguage("ASCII\rEingabe", "ASCII\rInput", "Entrée\rASCII");
}

void TBTTastatur::SimStart()
{
    // Starting high means an input that is already low in the first step counts as a falling edge
    // and clears the text.
    lastClr_ = true;
}

void TBTTastatur::Calculate()
{
    TTastatur* e = Element();
    if (!e)
        return;
    const uint8_t code = e->LastCode;
    // Bit i goes to output 8 - i. For code 0x41 (binary 01000001), outputs 8 (D0) and 2 (D6) go
    // high.
    for (int i = 0; i < 8; ++i)
        SetOutputHigh(8 - i, (code >> i) & 1);
    SetOutputHigh(0, e->KeyDown);
    const bool level = InputHigh(0);
    // Only a high-to-low change triggers ClearText, so a /CLR held low clears the text once.
    if (!level && lastClr_)
        e->ClearText();
    lastClr_ = level;
}

void TBTTastatur::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 2;
    canvas.Brush.Style = bsSolid;
    if (Selected) {
        canvas.Pen.Color = kSelectedColor;
        canvas.Brush.Color = kSelectedColor;
    } else {
        canvas.Pen.Color = 0;
        canvas.Brush.Color = 0xFFFFFF;
    }
    canvas.Rectangle(cx - 50, cy - 50, cx + 50, cy - 10);
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 32;
    canvas.Font.Style = fsBold;
    canvas.Font.Color = 0x808080;
    canvas.TextOut(cx - 35, cy - 45, "ASCII");
    canvas.Font.Style = 0;
}

} // namespace vk
