/*
 * Drives a selection list element. In analog mode the selected index goes out as a number; in
 * digital mode it goes out as bits on outputs named D0 and up. The component hooks the element's
 * OnItemsEdited callback, so editing the entries resizes the digital outputs. last_ holds the
 * index written last, so outputs are set only on a change.
 */
#include "panel/controls/Bt_Auswahlliste.h"

#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Canvas.h"

#include <QComboBox>

namespace vk {

TBTAuswahlliste::~TBTAuswahlliste()
{
    // Detaching the element clears its OnItemsEdited callback, so the element keeps no lambda that
    // points at this destroyed component.
    SetFrontElement(nullptr);
}

void TBTAuswahlliste::AfterConstruction()
{
    TFrontComponentOf::AfterConstruction();
    SetupFront(0, 5, "TAuswahlliste", "LI", 18125);
    HasDialog = true;
}

void TBTAuswahlliste::NameOutputs()
{
    if (OutputCount < 1)
        return;
    Out(0).SetName("$");
    if (OutputCount == 2) {
        Out(1).SetName("Z");
        return;
    }
    // Bits are named from the last output upward. For example, with 4 outputs the names are $, D2,
    // D1, D0.
    for (int i = 1; i < OutputCount; ++i)
        Out(i).SetName("D" + std::to_string(OutputCount - 1 - i));
}

std::string TBTAuswahlliste::GetDefaultName() const
{
    return ByLanguage("Auswahlliste\rhexadezimal", "HEX selection", "Sélection HEX");
}

void TBTAuswahlliste::SetFrontElement(TFP_Element* e)
{
    // The old element's callback is cleared before the switch so that it stops calling into this
    // component.
    if (TAuswahlliste* old = Element(); old && old != e)
        old->OnItemsEdited = nullptr;
    TFrontComponentOf::SetFrontElement(e);
    if (TAuswahlliste* now = Element())
        now->OnItemsEdited = [this] { AdjustOutputs(); };
}

void TBTAuswahlliste::AdjustOutputs()
{
    // Analog mode always keeps exactly two outputs.
    if (IsAnalog())
        return;
    const int count = Element() ? Element()->Count() : 0;
    // n counts the text output plus n-1 bit outputs, and grows until 2^(n-1) covers the entries,
    // up to kMaxOutputs. For example, 5 entries: n=3 gives 4 < 5, and n=4 gives 8, so 3 bits.
    int32_t n = 3;
    while (n < kMaxOutputs && int64_t(count) > (int64_t(1) << (n - 1)))
        ++n;
    SetOutputCount(n);
}

int TBTAuswahlliste::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    int mode = IsAnalog() ? 1 : 0;
    dlg.PropScrollbox->AddCombo(Translate("Ausgang"), mode, {Translate("Digital"), Translate("Analog")}, 120);
    const int result = dlg.ShowModal();
    if (result == 1) {
        // Digital mode resets to the minimum of 3 outputs, then grows to fit the element's
        // entries.
        if (mode == 1) {
            SetOutputCount(2);
        } else {
            SetOutputCount(3);
            AdjustOutputs();
        }
    }
    return result;
}

void TBTAuswahlliste::SimStart()
{
    TAuswahlliste* e = Element();
    if (e) {
        // At least one row stays visible, even for an empty list.
        e->List->setMaxVisibleItems(std::max(1, e->Count()));
        SetOutputText(0, e->CurrentText());
    }
    // -1 differs from any selection, so the first Calculate writes the outputs.
    last_ = -1;
}

void TBTAuswahlliste::Calculate()
{
    const TAuswahlliste* e = Element();
    if (!e)
        return;
    const int a = e->SelectedIndex;
    if (a == last_)
        return;
    SetOutputText(0, e->CurrentText());
    if (OutputCount == 2) {
        SetOutputValue(1, a);
    } else {
        for (int c = 1; c < OutputCount; ++c)
            SetOutputHigh(OutputCount - c, (a >> (c - 1)) & 1);
    }
    last_ = a;
}

void TBTAuswahlliste::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 2;
    canvas.Brush.Style = bsSolid;
    if (Selected) {
        canvas.Pen.Color = kSelectedColor;
        canvas.Brush.Color = kSelectedColor;
    } else {
        canvas.Pen.Color = Colour;
        canvas.Brush.Color = 0xC0C0C0;
    }
    canvas.Rectangle(cx - 26, cy - 55, cx + 26, cy + 7);
    canvas.Pen.Color = Colour;
    const TPoint arrow[3] = {{cx - 20, cy - 40}, {cx + 20, cy - 40}, {cx, cy - 5}};
    canvas.Polygon(arrow);
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 32;
    canvas.Font.Style = fsBold;
    canvas.Font.Color = 0x808080;
    canvas.TextOut(cx - 28, cy + 10, "HEX");
    canvas.Font.Style = 0;
}

} // namespace vk
