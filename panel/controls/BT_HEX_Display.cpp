/*
 * Shows four logic inputs as one hex digit. Calculate packs E0..E3 into a number from 0 to 15 and
 * passes it on only when it differs from the element's. SimStart sets the element to 0 and clears
 * drawn_. The element's shown character then decides in SymbolStateChanged whether the symbol is
 * repainted.
 */
#include "panel/controls/BT_HEX_Display.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTHexDisplay::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(4, 0, "THexDisplay", "HD", 18040);
}

std::string TBTHexDisplay::GetDefaultName() const
{
    return ByLanguage("HEX-Display", "HEX display", "Afficheur HEX");
}

void TBTHexDisplay::Calculate()
{
    THexDisplay* e = Element();
    if (!e)
        return;
    int32_t v = 0;
    // E0 is bit 0 and E3 bit 3: E0 and E2 high give 1 | 4 = 5.
    for (int i = 0; i < 4; ++i)
        if (InputHigh(i))
            v |= 1 << i;
    if (v != e->Stand())
        e->SetStand(v);
}

void TBTHexDisplay::SimStart()
{
    if (THexDisplay* e = Element())
        e->SetStand(0);
    // With drawn_ at 0, the first nonzero character shown counts as a change and repaints the
    // symbol.
    drawn_ = 0;
}

bool TBTHexDisplay::SymbolStateChanged()
{
    const char now = Element() ? Element()->ShownChar() : 0;
    if (now == drawn_)
        return false;
    drawn_ = now;
    return true;
}

void TBTHexDisplay::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = Selected ? 255 : 0x808080;
    canvas.Rectangle(cx - 26, cy - 62, cx + 26, cy);
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 64;
    canvas.Font.Style = fsBold;
    std::string text = "F";
    canvas.Font.Color = 0xC0C0C0;
    if (LiveDisplay()) {
        // A zero character draws no digit.
        text = drawn_ ? std::string(1, drawn_) : std::string();
        canvas.Font.Color = 0x00FF00;
    }
    canvas.TextOut(cx - 15, cy - 62, text);
    canvas.Font.Height = 32;
    canvas.Font.Color = 0x808080;
    canvas.TextOut(cx - 28, cy + 5, "HEX");
    canvas.Font.Style = 0;
}

} // namespace vk
