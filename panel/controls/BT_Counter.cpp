/*
 * Drives a counter element from two count inputs and an active-low reset. SimStart clears the
 * remembered levels and marks the first step; Calculate counts falling edges while "/RST" is high,
 * loads the preset while it is low, and puts the count on the one output. SymbolStateChanged
 * caches the painter's text in drawn_, and PaintSymbol draws its last four characters as digit
 * cells.
 */
#include "panel/controls/BT_Counter.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTCounter::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(3, 1, "TCounter", "CO", 18050);
}

std::string TBTCounter::GetDefaultName() const
{
    return ByLanguage("Z\xC3\xA4hler", "Counter", "Compteur");
}

void TBTCounter::NameInputs()
{
    static const char* const names[] = {"|UP", "|DN", "/RST"};
    for (int i = 0; i < InputCount && i < 3; ++i)
        In(i).SetName(names[i]);
}

void TBTCounter::NameOutputs()
{
    for (int i = 0; i < OutputCount; ++i)
        Out(i).SetName("Z");
}

void TBTCounter::SimStart()
{
    // With both levels false, an input already high in the first step gives no edge there; it
    // counts once it falls.
    lastUp_ = lastDn_ = false;
    SetOutputValue(0, Element() ? Element()->Count() : 0);
    firstStep_ = true;
}

void TBTCounter::Calculate()
{
    TCounter* e = Element();
    if (!e)
        return;
    const bool up = InputHigh(0), dn = InputHigh(1), rst = InputHigh(2);
    if (firstStep_) {
        SetOutputValue(0, e->Count());
        firstStep_ = false;
    }
    // Edges count only while "/RST" reads high; while it is low the count is held at the preset.
    // The levels are still stored below, so an input that fell during reset gives no edge
    // afterwards.
    if (rst) {
        if (lastUp_ && !up)
            e->Increment();
        if (lastDn_ && !dn)
            e->Decrement();
    } else {
        e->SetCZaehlerstand(e->Preset());
    }
    SetOutputValue(0, e->Count());
    lastUp_ = up;
    lastDn_ = dn;
}

bool TBTCounter::SymbolStateChanged()
{
    const std::string& now = Element() ? Element()->Painter->LastText() : std::string();
    if (now == drawn_)
        return false;
    drawn_ = now;
    return true;
}

void TBTCounter::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    SymbolPen(canvas);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = Selected ? 255 : Colour;
    canvas.Rectangle(cx - 40, cy - 31, cx + 40, cy + 1);
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 30;
    canvas.Font.Style = fsBold;
    canvas.Brush.Style = bsClear;
    // Outside a live display a sample value is drawn instead of the count.
    std::string text = "0001";
    canvas.Font.Color = 0xFFFFFF;
    if (LiveDisplay()) {
        // Keeps the last four characters and pads with zeros on the left: "12345" gives "2345",
        // "7" gives "0007".
        text = drawn_.size() > 4 ? drawn_.substr(drawn_.size() - 4) : drawn_;
        text.insert(0, 4 - text.size(), '0');
        canvas.Font.Color = 0x00FF00;
    }
    for (int i = 0; i < 4; ++i)
        canvas.TextOut(cx - 37 + 20 * i, cy - 30, std::string(1, text[size_t(i)]));
    canvas.Pen.Color = 0xC0C0C0;
    canvas.Pen.Width = 1;
    // The three lines fall between the four cells, which start at cx - 37 and are 20 px apart.
    for (int x : {cx - 20, cx, cx + 20}) {
        canvas.MoveTo(x, cy - 31);
        canvas.LineTo(x, cy + 1);
    }
    canvas.Font.Style = 0;
}

} // namespace vk
