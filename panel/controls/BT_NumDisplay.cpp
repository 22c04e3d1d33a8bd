/*
 * TBTNumDisplay copies its one input to a numeric display, as text for an unformatted display and
 * as a number otherwise. It writes only values that differ from those shown. TBTLEDDisplay adds
 * three colour inputs and an enable input, then transfers its value input the same way.
 * SymbolStateChanged caches the display's number text for PaintSymbol.
 */
#include "panel/controls/BT_NumDisplay.h"

#include "core/Translation.h"
#include "panel/controls/FP_NumDisplay.h"
#include "platform/Canvas.h"

#include <algorithm>

namespace vk {

void TBTNumDisplay::AfterConstruction()
{
    TFrontComponent::AfterConstruction();
    SetupFront(1, 0, "TNumDisplay", "ND", 18030);
}

void TBTNumDisplay::NameInputs()
{
    for (auto& p : Inputs)
        p->Name.clear();
}

std::string TBTNumDisplay::GetDefaultName() const
{
    return ByLanguage("Numerisches\rDisplay", "Numeric display", "Afficheur\rnum\xC3\xA9rique");
}

TNumDisplay* TBTNumDisplay::Display() const
{
    // Both components reach their element through this view of it.
    return ElementAs<TNumDisplay>();
}

void TBTNumDisplay::TransferInput(int i)
{
    TNumDisplay* d = Display();
    if (!d)
        return;
    // An unformatted display takes the input's text; any other display takes its value. Each is
    // written only when it differs.
    if (d->IsUnformatted()) {
        const std::string t = InputText(i);
        if (t != d->GetNDUserText())
            d->SetNDUserText(t);
    } else {
        const double v = double(InputValue(i));
        if (v != d->GetNDValue())
            d->SetNDValue(v);
    }
}

void TBTNumDisplay::Calculate()
{
    TransferInput(0);
}

void TBTNumDisplay::SimStart()
{
    if (TNumDisplay* d = Display())
        d->SetNDValue(0);
}

bool TBTNumDisplay::SymbolStateChanged()
{
    TNumDisplay* d = Display();
    const std::string& now = d ? d->NumberText() : std::string();
    if (now == DrawnText)
        return false;
    DrawnText = now;
    return true;
}

void TBTNumDisplay::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    canvas.Brush.Style = bsSolid;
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
    canvas.Brush.Style = bsClear;
    std::string text = "1,23";
    canvas.Font.Color = 0xC0C0C0;
    if (LiveDisplay()) {
        // Leading spaces are dropped and up to four characters kept: "   12.5" gives "12.5". An
        // all-space text gives nothing.
        const size_t first = DrawnText.find_first_not_of(' ');
        text = first == std::string::npos ? std::string() : DrawnText.substr(first, 4);
        canvas.Font.Color = 0x00FF00;
    }
    // The text is centred on cx.
    canvas.TextOut(cx - canvas.TextWidth(text) / 2, cy - 26, text);
    canvas.Font.Style = 0;
}

// ---- LED display ----

void TBTLEDDisplay::AfterConstruction()
{
    TBTNumDisplay::AfterConstruction();
    // The base setup runs first; this second setup then gives the LED display its five inputs.
    SetupFront(5, 0, "TLEDDisplay", "LD", 18044);
}

void TBTLEDDisplay::NameInputs()
{
    // Input 0 is the value, 1..3 the colour channels and 4 the enable.
    static const char* names[] = {"IN", "R", "G", "B", "EN"};
    for (int i = 0; i < InputCount && i < 5; ++i)
        In(i).SetName(names[i]);
}

std::string TBTLEDDisplay::GetDefaultName() const
{
    return ByLanguage("LED-Display", "LED display", "Afficheur\rnum\xC3\xA9rique LED");
}

void TBTLEDDisplay::Calculate()
{
    auto* d = ElementAs<TLEDDisplay>();
    if (!d)
        return;
    TColor colour = 0;
    for (int i = 1; i <= 3; ++i) {
        // Each channel maps 0..5 V to 0..255, clamped, with halves rounded to even: 2.5 V gives
        // 128. R fills the low byte, G the middle one and B the next.
        const Extended c = std::clamp(InputLevel(i) / 5 * 255, Extended(0), Extended(255));
        colour |= TColor(RoundHalfEven(c)) << (8 * (i - 1));
    }
    if (d->Label->ActiveColor() != colour)
        d->Label->SetActiveColor(colour);
    // A high EN input switches the display on, a low one off.
    d->SetNDEingeschaltet(InputHigh(4));
    // The value goes through the same transfer as the numeric display, after the colour and the
    // enable state are set.
    TransferInput(0);
}

} // namespace vk
