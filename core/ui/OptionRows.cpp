#include "core/ui/OptionRows.h"

#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Translation.h"
#include "core/ui/Props.h"

namespace vk {

bool OptionRowsAllowed()
{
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

} // namespace vk
