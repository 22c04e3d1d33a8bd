/*
 * Puts the hex selector's digit on its outputs. Calculate reads the element's Stand and writes the
 * outputs only when it differs from last_. SimStart sets last_ to -1, which forces a full write in
 * the first step. SymbolStateChanged keeps DrawnChar in step with the element's shown character
 * for PaintSymbol.
 */
#include "panel/controls/BT_HEX_Eingabe.h"

#include "panel/controls/FP_HEX_Eingabe.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

#include <cstdio>

namespace vk {

void TBTHexInput::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(0, 5, "THexInput", "HI", 18120);
    // A 32-bit value prints as at most eight hex digits.
    text_.reserve(8);
}

void TBTHexInput::NameOutputs()
{
    static const char* const names[] = {"D3", "D2", "D1", "D0", "$"};
    for (int i = 0; i < OutputCount && i < 5; ++i)
        Out(i).SetName(names[i]);
}

std::string TBTHexInput::GetDefaultName() const
{
    return ByLanguage("Einsteller\rhexadezimal", "HEX selector", "Sélecteur HEX");
}

void TBTHexInput::SimStart()
{
    last_ = -1;
}

void TBTHexInput::Calculate()
{
    const THexInput* e = Element();
    if (!e)
        return;
    const int32_t a = e->Stand;
    if (a == last_)
        return;
    // Only projects with five outputs have the "$" text output.
    if (OutputCount > 4) {
        char buf[12];
        // Upper-case hex of the value: 11 gives "B". Twelve bytes hold any 32-bit unsigned value
        // in hex plus the terminator.
        std::snprintf(buf, sizeof buf, "%X", unsigned(a));
        text_.assign(buf);
        SetOutputText(4, text_);
    }
    // Bit 0 goes to output 3 (D0) and bit 3 to output 0 (D3). For a = 6 (0110), D3 is low, D2
    // high, D1 high and D0 low.
    for (int bit = 0; bit < 4; ++bit)
        SetOutputHigh(3 - bit, (a >> bit) & 1);
    last_ = a;
}

bool TBTHexInput::SymbolStateChanged()
{
    const THexInput* e = Element();
    const char now = e ? e->ShownChar : 0;
    if (now == DrawnChar)
        return false;
    DrawnChar = now;
    return true;
}

void TBTHexInput::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 2;
    canvas.Brush.Style = bsSolid;
    if (Selected) {
        canvas.Pen.Color = kSelectedColor;
        canvas.Brush.Color = kSelectedColor;
    } else {
        canvas.Pen.Color = Colour;
        canvas.Brush.Color = 0x808080;
    }
    canvas.Rectangle(cx - 26, cy - 55, cx + 26, cy + 7);
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 64;
    canvas.Font.Style = fsBold;
    // A zero DrawnChar falls back to the grey placeholder digit, just as a display that is not
    // live does.
    if (LiveDisplay() && DrawnChar) {
        canvas.Font.Color = 0x00FF00;
        canvas.TextOut(cx - 15, cy - 55, std::string(1, DrawnChar));
    } else {
        canvas.Font.Color = 0xC0C0C0;
        canvas.TextOut(cx - 15, cy - 55, "F");
    }
    canvas.Font.Height = 32;
    canvas.Font.Color = 0x808080;
    // The caption sits above the box, and the two small rectangles below it.
    canvas.TextOut(cx - 28, cy - 87, "HEX");
    canvas.Pen.Color = 0xC0C0C0;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0x800000;
    canvas.Rectangle(cx - 26, cy + 10, cx - 2, cy + 30);
    canvas.Brush.Color = 0x000080;
    canvas.Rectangle(cx + 2, cy + 10, cx + 26, cy + 30);
    canvas.Font.Style = 0;
}

} // namespace vk
