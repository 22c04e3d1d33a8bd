/*
 * Before a run starts, asks the settings-list element to refill. Each step then puts the selected
 * entry's index on output "i" and its name on output "$".
 */
#include "panel/controls/BT_SetListe.h"

#include "core/Translation.h"
#include "platform/Canvas.h"

namespace vk {

void TBTSetliste::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(0, 2, "TSetliste", "SL", 18140);
}

void TBTSetliste::NameOutputs()
{
    static const char* const names[] = {"$", "i"};
    for (int i = 0; i < OutputCount && i < 2; ++i)
        Out(i).SetName(names[i]);
}

std::string TBTSetliste::GetDefaultName() const
{
    return ByLanguage("Setliste", "Set list", "Liste de réglages");
}

void TBTSetliste::PrepareStart()
{
    if (TSetliste* e = Element())
        e->Refill();
}

void TBTSetliste::Calculate()
{
    const TSetliste* e = Element();
    if (!e)
        return;
    const int i = e->SelectedIndex();
    // The index is written in every step. The name is compared with output 0's text first and
    // written only when it differs.
    SetOutputValue(1, i);
    if (Out(0).Text != e->SelectedName())
        SetOutputText(0, e->SelectedName());
}

void TBTSetliste::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 32;
    canvas.Font.Style = fsBold;
    canvas.Font.Color = 0x808080;
    canvas.TextOut(cx - 28, cy - 30, "SET");
    canvas.Font.Style = 0;
}

} // namespace vk
