/*
 * Carries a front-panel text field's value. Hotkeys, the web link, a loaded state and the default
 * state all go through SetAndApply, which puts the text in both Value and the field and then
 * commits it. ApplyText is the commit step: it copies the field into Value and reports it through
 * FireSetWert. Only Value is saved as state, while the stream holds the size, the default text and
 * two colours.
 */
#include "panel/controls/FP_String_Eingabe.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/UiThread.h"

namespace vk {

TFP_Str_Edit::TFP_Str_Edit()
{
    resize(160, 21);
    ShowNormalColours();
    SetHint(ByLanguage("Texteingabe", "Text input", "Entrée texte"));
    // Five hotkeys, each routed to HotkeyHandler; in the action list, index 0 does nothing, 1
    // clears and 2 restores the default.
    for (int i = 0; i < 5; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyHandler(k); };
    }
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= CLR", "= RST"});
}

void TFP_Str_Edit::ApplyText()
{
    Value = FieldText();
    FireSetWert();
    ShowNormalColours();
    update();
}

void TFP_Str_Edit::SetAndApply(const std::string& text)
{
    Value = text;
    SetFieldText(text);
    FireSetWert();
    ApplyText();
}

void TFP_Str_Edit::HotkeyHandler(THotkey& h)
{
    // Any action other than 1 or 2 applies the current value again unchanged.
    std::string v = Value;
    if (h.Action == 1)
        v.clear();
    else if (h.Action == 2)
        v = DefaultText;
    SetAndApply(v);
}

void TFP_Str_Edit::ApplyDefaultState()
{
    SetAndApply(DefaultText);
}

void TFP_Str_Edit::WebSubmit(const std::string& value)
{
    // The value is captured by copy, and SetAndApply runs on the element's own thread.
    RunOnThreadOf(this, [this, value] { SetAndApply(value); });
}

void TFP_Str_Edit::SaveState(TIniFile& ini, const std::string& prefix)
{
    ini.WriteString(prefix + "." + ElementName, "Value", Value);
}

bool TFP_Str_Edit::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    if (checkOnly)
        return ini.ValueExists(section, "Value");
    // A missing key gives an empty text, which is applied like any other.
    SetAndApply(ini.ReadString(section, "Value", ""));
    return true;
}

void TFP_Str_Edit::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    w.WriteString(DefaultText);
    WriteRaw32(w, HintergrundFarbe);
    WriteRaw32(w, TextColor);
}

void TFP_Str_Edit::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int32_t w = r.ReadInteger();
    const int32_t h = r.ReadInteger();
    // Negative stored sizes become zero.
    resize(std::max(w, 0), std::max(h, 0));
    DefaultText = r.ReadString();
    HintergrundFarbe = ReadRaw32(r);
    TextColor = ReadRaw32(r);
    SetFieldText(DefaultText);
    ShowNormalColours();
    // Streams older than version 43 get a bevel one pixel narrower, never below zero.
    if (version < 43)
        BevelWidth = std::max(0, BevelWidth - 1);
    update();
}

int TFP_Str_Edit::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18180);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddColor(Translate("Farbe"), TextColor);
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), HintergrundFarbe);
    box.AddEdit(Translate("Vorgabe"), DefaultText, 0, 190);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    std::string hint = Hint;
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1)
        SetHint(hint);
    return result;
}

} // namespace vk
