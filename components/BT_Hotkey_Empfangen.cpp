/*
 * Gives a component an output that follows a key directly. The constructor hooks the press and
 * release callbacks of the owned THotkey to output 0 and adds the THotkey to the shared
 * HotkeyReceivers() list, where the panel window finds it. The destructor takes it out of that
 * list again. The hotkey is saved and loaded right after the base block's data, and the dialog
 * edits it through a hotkey row.
 */
#include "components/BT_Hotkey_Empfangen.h"

#include "core/Hotkey.h"
#include "core/ClassRegistry.h"
#include "core/ui/Default_Dlg.h"
#include "core/ui/OptionRows.h"
#include "core/Hotkey.h"
#include "core/ui/Props.h"
#include "core/Translation.h"
#include "platform/Canvas.h"

#include <algorithm>

namespace vk {

const TComponentRow kHotkeyReceiverRow{
    .ClassName = "TBTHotkey_Empfangen", .Prefix = {"HKR"},
    .DefaultName = {"Hotkey empfangen", "Receive Hotkey", "Réception\rtouche raccourci"},
    .HelpContext = 18865, .Inputs = 0, .Outputs = 1, .OutputNames = "", .HasDialog = true};

TBTHotkey_Empfangen::TBTHotkey_Empfangen() : Hotkey(std::make_unique<THotkey>())
{
    // The output follows the key; no Calculate is needed for it.
    Hotkey->OnKeyDown = [this](THotkey&) { SetOutputHigh(0, true); };
    Hotkey->OnKeyUp = [this](THotkey&) { SetOutputHigh(0, false); };
    // The raw pointer stays valid while this object lives, because the destructor body removes the
    // list entry before the THotkey member is freed.
    HotkeyReceivers().push_back(Hotkey.get());
}

TBTHotkey_Empfangen::~TBTHotkey_Empfangen()
{
    auto& list = HotkeyReceivers();
    list.erase(std::remove(list.begin(), list.end(), Hotkey.get()), list.end());
}

void TBTHotkey_Empfangen::SaveToStream(TWriter& w) const
{
    TTimedBT::SaveToStream(w);
    Hotkey->SaveToStream(w);
}

void TBTHotkey_Empfangen::LoadFromStream(TReader& r, int version)
{
    TTimedBT::LoadFromStream(r, version);
    Hotkey->LoadFromStream(r);
}

int TBTHotkey_Empfangen::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(GetDefaultName(), HelpContext);
    dlg.PropScrollbox->AddHotkey(Translate("Hotkey"), *Hotkey, nullptr);
    const TOptionRows optionRows(*dlg.PropScrollbox, *this);
    const int result = dlg.ShowModal();
    // The option rows are applied whatever the dialog returned.
    optionRows.Apply(*this);
    return result;
}

void TBTHotkey_Empfangen::SimStart() { SetOutputHigh(0, false); }

void TBTHotkey_Empfangen::PaintGlyph(TCanvas& canvas, int32_t cx, int32_t cy)
{
    canvas.Font.Name = "ARIAL";
    canvas.Font.Style = 0;
    canvas.Font.Height = 40;
    canvas.TextOut(cx - 30, cy - 34, "Key");
}

void RegisterHotkeyReceiverClasses()
{
    RegisterClass<TBTHotkey_Empfangen>();
}

} // namespace vk
