/*
 * Lets a diagram press and release a key as if it were typed on the front panel. Calculate watches
 * "|SND" for changes of level and passes the configured key and shift bits to PanelKeySink(). That
 * sink is one function-local object, empty until the program's composition assigns it. The hotkey
 * is stored after the base block's data.
 */
#include "components/BT_Hotkey_Senden.h"

#include "core/ClassRegistry.h"
#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/ui/Props.h"
#include "platform/Canvas.h"

namespace vk {

const TComponentRow kHotkeySenderRow{
    .ClassName = "TBTHotkey_Senden", .Prefix = {"HKS"},
    .DefaultName = {"Hotkey senden", "Send Hotkey", "Envoi\rtouche raccourci"},
    .HelpContext = 18868, .Inputs = 1, .Outputs = 0, .InputNames = "|SND", .HasDialog = true};

TPanelKeySink& PanelKeySink()
{
    static TPanelKeySink sink;
    return sink;
}

TBTHotkey_Senden::TBTHotkey_Senden() : Hotkey(std::make_unique<THotkey>()) {}

TBTHotkey_Senden::~TBTHotkey_Senden() = default;

void TBTHotkey_Senden::SaveToStream(TWriter& w) const
{
    TTimedBT::SaveToStream(w);
    Hotkey->SaveToStream(w);
}

void TBTHotkey_Senden::LoadFromStream(TReader& r, int version)
{
    TTimedBT::LoadFromStream(r, version);
    Hotkey->LoadFromStream(r);
}

int TBTHotkey_Senden::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    dlg.PropScrollbox->AddHotkey(Translate("Hotkey"), *Hotkey, nullptr);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    optionRows.Apply(*this);
    return result;
}

void TBTHotkey_Senden::Calculate()
{
    // Only a change of level acts: a fall from high to low (level false) sends down = true, a rise
    // sends down = false, and a steady level sends nothing.
    const bool level = InputHigh(0);
    if (level == LastSend)
        return;
    LastSend = level;
    // With no sink assigned the edge is still recorded in LastSend, so it is lost rather than sent
    // later.
    if (PanelKeySink())
        PanelKeySink()(Hotkey->Key, Hotkey->ShiftFlags, !level);
}

void TBTHotkey_Senden::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 40;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(cx - 30, cy - 34, "Key");
}

void RegisterHotkeySenderClasses()
{
    RegisterClass<TBTHotkey_Senden>();
}

} // namespace vk
