/*
 * A clocked character input for a text element: inputs 0..7 carry the code, 8 is the clock and 9
 * an active-low clear. Calculate reacts only to clock edges, latching on the rising edge and
 * appending on the falling one. SimStart clears the text and the latch state.
 */
#include "panel/controls/BT_ASCII_Display.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

namespace {
constexpr int kClk = 8, kClr = 9;
}

void TBTASCII_Display::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(10, 0, "TASCII_Display", "ASCII", 18090);
}

std::string TBTASCII_Display::GetDefaultName() const
{
    return ByLanguage("ASCII-Display", "ASCII display", "Afficheur ASCII");
}

void TBTASCII_Display::NameInputs()
{
    for (int i = 0; i < InputCount; ++i)
        In(i).SetName(i < 8 ? "D" + std::to_string(i) : i == kClk ? "CLK" : "/CLR");
}

void TBTASCII_Display::Calculate()
{
    TASCII_Display* e = Element();
    const bool clk = InputHigh(kClk);
    // A low /CLR wins over the clock. lastClk_ still follows CLK, so releasing /CLR while CLK is
    // high does not count as an edge.
    if (!InputHigh(kClr)) {
        if (e && e->HasText())
            e->Clear();
        latched_ = 0;
        lastClk_ = clk;
        return;
    }
    if (clk == lastClk_)
        return;
    lastClk_ = clk;
    if (clk) {
        // The code is rebuilt from zero on every rising edge; with D0 and D6 high it is 65.
        latched_ = 0;
        for (int i = 0; i < 8; ++i)
            if (InputHigh(i))
                latched_ |= uint8_t(1 << i);
    } else if (latched_ != 0 && e) {
        // A zero code is never written, and a falling edge with no element drops the character.
        e->AddChar(latched_);
    }
}

void TBTASCII_Display::SimStart()
{
    if (TASCII_Display* e = Element(); e && e->HasText())
        e->Clear();
    latched_ = 0;
    lastClk_ = false;
}

void TBTASCII_Display::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = Selected ? 255 : 0x808080;
    canvas.Rectangle(cx - 35, cy - 27, cx + 35, cy + 5);
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 32;
    canvas.Font.Style = fsBold;
    canvas.Font.Color = 0xC0C0C0;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(cx - 25, cy - 27, "TXT");
    canvas.Font.Style = 0;
}

} // namespace vk
