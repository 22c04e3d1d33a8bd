/*
 * Drives the text input's single "$" output from its element's callback. SimStart hooks OnSetWert
 * to ValueSet and calls ApplyText, and each announced value is written as the output text.
 * SetFrontElement and the destructor unhook the callback from an element being let go.
 */
#include "panel/controls/BT_String_Edit.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

TBTStrEdit::~TBTStrEdit()
{
    SetFrontElement(nullptr);
}

void TBTStrEdit::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(0, 1, "TFP_Str_Edit", "$EDT", 18180);
}

void TBTStrEdit::NameOutputs()
{
    for (auto& p : Outputs)
        p->SetName("$");
}

std::string TBTStrEdit::GetDefaultName() const
{
    return ByLanguage("$Eingabe", "$Edit", "$Entrée");
}

void TBTStrEdit::SetFrontElement(TFP_Element* e)
{
    if (TFP_Str_Edit* old = Element(); old && old != e)
        old->OnSetWert = nullptr;
    TFrontComponentOf::SetFrontElement(e);
}

void TBTStrEdit::SimStart()
{
    TFP_Str_Edit* e = Element();
    if (!e)
        return;
    // The hook is set again at every run start, replacing any earlier one.
    e->OnSetWert = [this](TFP_Element&) { ValueSet(); };
    e->ApplyText();
}

void TBTStrEdit::ValueSet()
{
    if (TFP_Str_Edit* e = Element())
        SetOutputText(0, e->Value);
}

void TBTStrEdit::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 35;
    canvas.Font.Style = 0;
    canvas.Font.Color = Selected ? kSelectedColor : TColor(0);
    canvas.TextOut(cx - 35, cy - 24, "$EDT");
}

} // namespace vk
