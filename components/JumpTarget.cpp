/*
 * Implements the jump target, which pairs by label with a jump label on the same sheet and copies
 * that label's value to its one output as text. The pairing is looked up again at each SimStart
 * from the sheet's jump list, which CollectJumps refreshes before every read. A target without a
 * matching label keeps the label "?" and its output is never written during a run. Its dialog
 * offers only the labels that currently exist on the sheet.
 */
#include "components/JumpTarget.h"

#include "core/BT_Jump.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"

namespace vk {

namespace {
// A label no jump label is given: the target stays unpaired.
constexpr const char* kUnpaired = "?";
} // namespace

TBTJumpTarget::TBTJumpTarget()
{
    Prefix = "JMPT";
    HasDialog = true;
    HelpContext = 18532;
}

void TBTJumpTarget::AfterConstruction()
{
    TGrundBT::AfterConstruction();
    // No inputs: the value comes from the paired jump label, not a wire.
    SetInputCount(0);
    SetOutputCount(1);
    SetLabel(kUnpaired);
}

void TBTJumpTarget::NameOutputs()
{
    for (auto& p : Outputs)
        p->SetName("$");
}

std::string TBTJumpTarget::GetDefaultName() const
{
    return Translate("Sprung") + " (" + Translate("Ziel") + ")";
}

TRect TBTJumpTarget::GetBounds() const
{
    TRect r = TGrundBT::GetBounds();
    // The body is 20 shorter at the top and at the bottom than the default bounds.
    r.top += 20;
    r.bottom -= 20;
    return r;
}

void TBTJumpTarget::Paint(TCanvas& canvas)
{
    // The pin line without its "$".
    TBauteilPin& pin = Out(0);
    std::string name;
    // The name is swapped out before drawing and back in after, so the pin keeps its "$".
    name.swap(pin.Name);
    DrawPin(canvas, pin, false);
    name.swap(pin.Name);

    // Drawn like the jump label: the arrow in the colour the pin line left
    // in the brush, the name in white on it.
    PaintJumpArrow(canvas, *this, Selected ? kSelectedColor : clBlack);
}

std::vector<std::string> TBTJumpTarget::JumpNames() const
{
    std::vector<std::string> names;
    if (!Sheet)
        return names;
    // The jump list is refreshed before reading so it matches the sheet as it is now.
    Sheet->CollectJumps();
    for (TBauteil* o : Sheet->JumpList)
        names.push_back(static_cast<TBTJump*>(o)->GetLabel());
    return names;
}

int TBTJumpTarget::EditProperties()
{
    const TStringList names = JumpNames();
    // -1 leaves the combo without a selection when the current label is not on the sheet.
    int picked = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == GetLabel()) {
            picked = int(i);
            break;
        }
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    dlg.PropScrollbox->AddCombo(Translate("Sprung"), picked, names, 100);
    const int result = dlg.ShowModal();
    // The label changes only when ShowModal returns 1; an invalid pick resets the target to
    // unpaired.
    if (result == 1)
        SetLabel(picked >= 0 && size_t(picked) < names.size() ? names[size_t(picked)] : kUnpaired);
    return result;
}

void TBTJumpTarget::SimStart()
{
    Source = nullptr;
    if (!Sheet)
        return;
    Sheet->CollectJumps();
    const std::string label = GetLabel();
    // There is no break, so a later label of the same name replaces an earlier one.
    for (TBauteil* o : Sheet->JumpList) {
        const auto* jump = static_cast<const TBTJump*>(o);
        if (jump->GetLabel() == label)
            Source = jump;
    }
}

void TBTJumpTarget::Calculate()
{
    // Without a source the output keeps whatever it last held.
    if (Source)
        SetOutputText(0, Source->Value);
}

void RegisterJumpTargetClasses()
{
    RegisterClass<TBTJumpTarget>();
}

} // namespace vk
