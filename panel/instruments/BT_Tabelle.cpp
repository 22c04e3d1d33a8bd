/*
 * Implements the table component. Its inputs are a variable number of channels, then "|Add", then
 * "/RST", so Channels() is the input count minus two. SetChannels keeps the element's column count
 * and the pin count together, and ElementAttached makes the element follow the pins. Each falling
 * edge of "|Add" calls AddRow, which fills one new row of cells and stamps it. While "/RST" is
 * low, the table is cleared in every step.
 */
#include "panel/instruments/BT_Tabelle.h"

#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/Translation.h"
#include "panel/instruments/FP_TABELLE.h"
#include "platform/Canvas.h"

#include <algorithm>

namespace vk {

TBTTabelle::~TBTTabelle()
{
    // Clears the row callback so the element keeps no lambda that captures this destroyed
    // component.
    if (TTabelle* e = Element())
        e->OnAddRow = nullptr;
}

void TBTTabelle::AfterConstruction()
{
    TFrontComponentOf<TTabelle>::AfterConstruction();
    SetupFront(3, 0, "TTabelle", "TAB", 18060);
    HasDialog = true;
}

std::string TBTTabelle::GetDefaultName() const
{
    return ByLanguage("Tabelle", "Table", "Table");
}

void TBTTabelle::NameInputs()
{
    const int n = Channels();
    for (int i = 0; i < n; ++i)
        In(i).SetName("E" + std::to_string(i + 1));
    // The two control pins always follow the last channel: with 3 channels they are inputs 3 and
    // 4.
    if (n >= 0) {
        In(n).SetName("|Add");
        In(n + 1).SetName("/RST");
    }
}

void TBTTabelle::SetChannels(int n)
{
    // Out-of-range counts are clamped, for example 0 becomes 1, before both the element and the
    // pin count are set.
    n = std::clamp(n, 1, kTableMaxChannels);
    if (TTabelle* e = Element())
        e->SetKanal(n);
    SetInputCount(n + 2);
    NameInputs();
}

void TBTTabelle::ElementAttached()
{
    // The wired pins decide: the element shows one column per channel input.
    TTabelle* e = Element();
    if (e && e->GetKanal() != Channels())
        e->SetKanal(Channels());
}

int TBTTabelle::EditProperties()
{
    // The combo box is zero-based: entry 0 shows "1", so the index is the channel count minus one.
    int index = Channels() - 1;
    TStringList items;
    for (int i = 1; i <= kTableMaxChannels; ++i)
        items.push_back(std::to_string(i));
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    TPropScrollbox& box = *dlg.PropScrollbox;
    const bool pinsMayChange = OptionRowsAllowed();
    // The channel row is offered only when the option rows allow the pins to change; otherwise
    // index keeps its starting value.
    if (pinsMayChange)
        box.AddCombo(Translate("Kanäle"), index, items, 64);
    TOptionRows options(box, *this);
    const int result = dlg.ShowModal();
    if (result == 1) {
        options.Apply(*this);
        // The pins are rebuilt only when the chosen count differs, so confirming the dialog
        // without a change keeps the wiring.
        if (pinsMayChange && index + 1 != Channels())
            SetChannels(index + 1);
    }
    return result;
}

void TBTTabelle::AddRow()
{
    TTabelle* e = Element();
    if (!e)
        return;
    const int row = e->NewRow();
    // Fills only columns that exist both in the element and as inputs, in case the two counts
    // differ.
    const int n = std::min(e->GetKanal(), int16_t(Channels()));
    for (int i = 0; i < n; ++i) {
        const TFormat& f = e->Formats[size_t(i)];
        // A column flagged as unformatted gets the input's text; the others get the input's
        // numeric value through the column's number format.
        const std::string cell = (f.Flags & fmtUnformatted) ? f.FormatText(InputText(i))
                                                           : f.FormatValue(double(InputValue(i)));
        e->SetCell(i, row, cell);
    }
    e->StampRow(row);
}

void TBTTabelle::Calculate()
{
    const int n = Channels();
    const bool a = InputHigh(n);
    // A low "/RST" clears the table and takes precedence over "|Add", but PrevAdd is still
    // updated, so an edge during reset is not replayed later.
    if (!InputHigh(n + 1)) {
        if (TTabelle* e = Element())
            e->Clear();
    } else if (PrevAdd && !a) {
        AddRow();
    }
    PrevAdd = a;
}

void TBTTabelle::SimStart()
{
    if (TTabelle* e = Element()) {
        e->Clear();
        // The row callback is installed at each start, so the element can add rows through the
        // same path as "|Add".
        e->OnAddRow = [this] { AddRow(); };
    }
    PrevAdd = false;
}

void TBTTabelle::PaintSymbol(TCanvas& canvas, int32_t cx, int32_t cy)
{
    // The half-width and half-height come from the body, less margins of 20 and 40.
    const int32_t hw = (Body.right - Body.left) / 2 - 20, hh = (Body.bottom - Body.top) / 2 - 40;
    const int32_t y = cy - 14;
    const TColor pen = Selected ? kSelectedColor : Colour;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 2;
    canvas.Pen.Color = pen;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = 0xFFFFFF;
    canvas.Rectangle(cx - hw, y - hh, cx + hw, y + hh);
    canvas.Brush.Color = pen;
    // A 10-pixel bar in the pen colour across the top of the box.
    canvas.FillRect({cx - hw, y - hh, cx + hw, y - hh + 10});
    canvas.Pen.Width = 1;
    canvas.Pen.Color = 0xC0C0C0;
    // Grey row lines every 10 pixels below the bar.
    for (int32_t ly = y - hh + 20; ly < y + hh; ly += 10) {
        canvas.MoveTo(cx - hw + 1, ly);
        canvas.LineTo(cx + hw - 1, ly);
    }
    canvas.MoveTo(cx - 9, y - hh + 10);
    canvas.LineTo(cx - 9, y + hh - 1);
    canvas.Pen.Width = 2;
    canvas.Pen.Color = 0;
    canvas.Brush.Style = bsClear;
    // The border is drawn again over the grid, with no fill.
    canvas.Rectangle(cx - hw, y - hh, cx + hw, y + hh);
}

} // namespace vk
