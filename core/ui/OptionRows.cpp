/*
 * TOptionRows copies a component's label and run-time flag into its own fields, lets the property
 * box edit those fields, and Apply writes them back. EditInputCount builds a property dialog whose
 * one row is a combo of the allowed input counts.
 */
#include "core/ui/OptionRows.h"

#include "core/ComponentRow.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"

#include <algorithm>

namespace vk {

bool OptionRowsAllowed()
{
    // Neither during a run nor in the run-only program.
    return !Program().Running && !Program().RunOnly;
}

TOptionRows::TOptionRows(TPropScrollbox& box, const TIOBauteil& component)
    : shown_(OptionRowsAllowed()), label_(component.Label), adjustable_(component.RuntimeAdjustable)
{
    if (!shown_)
        return;
    box.AddCaption(Translate("Optionen"));
    box.AddEdit(Translate("Name"), label_, 0, 120);
    box.AddCheck(Translate("Zur Laufzeit einstellbar"), adjustable_);
}

void TOptionRows::Apply(TIOBauteil& component) const
{
    if (!shown_)
        return;
    component.SetLabel(label_);
    component.RuntimeAdjustable = adjustable_;
}

int EditInputCount(TIOBauteil& component)
{
    const int low = component.Row->MinInputs, high = component.Row->MaxInputs;
    TDefault_Dlg& dlg = PropertyDialog(component.GetDefaultName(), component.HelpContext);
    // The combo index counts from the lowest allowed count: with MinInputs 2 and 3 inputs, the
    // index is 1.
    int index = component.InputCount - low;
    TStringList counts;
    for (int n = low; n <= high; ++n)
        counts.push_back(std::to_string(n));
    dlg.PropScrollbox->AddCombo(Translate("Eingänge"), index, counts, 64);
    const int result = dlg.ShowModal();
    // The clamp keeps the count within the row's limits even when the index is out of range.
    component.SetInputCount(std::clamp(index + low, low, high));
    return result;
}

} // namespace vk
