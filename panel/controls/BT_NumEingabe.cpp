/*
 * Links the numeric input element to its component's single output through a callback rather than
 * by polling in each step. SimStart hooks the element's OnSetWert to ValueSet and then calls the
 * element's Accept, and ValueSet writes the element's CurrentValue. SetFrontElement clears the
 * hook on an element being let go, and the destructor uses it with nullptr so no element keeps
 * calling a destroyed component. The symbol shows the field text that SymbolStateChanged captured.
 */
#include "panel/controls/BT_NumEingabe.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

TBTNumEingabe::~TBTNumEingabe()
{
    SetFrontElement(nullptr);
}

void TBTNumEingabe::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(0, 1, "TNumEingabe", TFrontPrefixes{"NE", "NI", "EN"}, 18160);
}

void TBTNumEingabe::NameOutputs()
{
    for (auto& p : Outputs)
        p->SetName("A");
}

std::string TBTNumEingabe::GetDefaultName() const
{
    return ByLanguage("Numerisches\rEingabefeld", "Numeric\rinput", "Entrée\rnumérique");
}

void TBTNumEingabe::SetFrontElement(TFP_Element* e)
{
    // An element that is let go must not call this component any more.
    if (TNumEingabe* old = Element(); old && old != e)
        old->OnSetWert = nullptr;
    TFrontComponentOf::SetFrontElement(e);
}

void TBTNumEingabe::SimStart()
{
    TNumEingabe* e = Element();
    if (!e)
        return;
    // The lambda captures this. It is set again at every run start, replacing any earlier hook.
    e->OnSetWert = [this](TFP_Element&) { ValueSet(); };
    e->Accept();
}

void TBTNumEingabe::ValueSet()
{
    if (TNumEingabe* e = Element())
        SetOutputValue(0, e->CurrentValue);
}

bool TBTNumEingabe::SymbolStateChanged()
{
    const TNumEingabe* e = Element();
    const std::string now = e ? e->FieldText() : std::string();
    // A missing element counts as empty text. Only a real change returns true, so an unchanged
    // field causes no repaint.
    if (now == DrawnText)
        return false;
    DrawnText = now;
    return true;
}

void TBTNumEingabe::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 1;
    canvas.Pen.Color = Selected ? kSelectedColor : Colour;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0;
    canvas.Rectangle(cx - 36, cy - 30, cx + 36, cy + 2);
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 30;
    canvas.Font.Style = 0;
    if (LiveDisplay()) {
        canvas.Font.Color = 0x00FF00;
        // At most five characters fit the box, so "12.3456" is drawn as "12.34".
        canvas.TextOut(cx - 32, cy - 30, DrawnText.substr(0, 5));
    } else {
        canvas.Font.Color = 0xC0C0C0;
        canvas.TextOut(cx - 32, cy - 30, "1.234");
    }
    canvas.Font.Style = 0;
}

} // namespace vk
