/*
 * Front-panel numeric entry. Every way a value arrives ends in SetAndAccept or Accept: the accept
 * path, hotkeys, the web page, retained state and the default reset. These parse the field, store
 * CurrentValue, rewrite the text in the element's format and announce the value with FireSetWert.
 * ClearOnNextKey is set after each confirm, so the first keystroke that follows empties the field
 * before typing goes on. The record holds size, default value and the two colours. The property
 * dialog edits the default as text and parses it back.
 */
#include "panel/controls/FP_NumEingabe.h"

#include "core/Hotkey.h"
#include "core/Translation.h"
#include "core/ui/Default_Dlg.h"
#include "platform/Filer.h"
#include "platform/IniFile.h"
#include "platform/UiThread.h"

#include <QLineEdit>

namespace vk {

TNumEingabe::TNumEingabe()
{
    resize(96, 21);
    SetFieldText(" " + FormatValue(0));
    ShowNormalColours();
    SetHint(ByLanguage("Numerische Eingabe", "Numeric input", "Entrée numérique"));
    // Five hotkeys share one handler. Their actions index HotkeyActions, so entry 1 means zero and
    // entry 2 the default.
    for (int i = 0; i < 5; ++i) {
        THotkey& h = AddHotkey(*this);
        h.OnKeyDown = [this](THotkey& k) { HotkeyHandler(k); };
    }
    HotkeyActions = std::make_unique<TStringList>(TStringList{" ---", "= NUL", "= RST"});
}

void TNumEingabe::Accept()
{
    double v = 0;
    if (!ParseEnteredNumber(FieldText(), v)) {
        SetFieldText(" " + FormatValue(CurrentValue));
        ShowNormalColours();
        ClearOnNextKey = true;
        update();
        return;
    }
    CurrentValue = v;
    SetFieldText(" " + FormatValue(v));
    FireSetWert();
    ShowNormalColours();
    ClearOnNextKey = true;
    update();
}

void TNumEingabe::EditKeyDown()
{
    // Only the first key after a confirm or a rejected entry clears the field; later keys edit it
    // normally.
    if (ClearOnNextKey)
        Edit->clear();
    ClearOnNextKey = false;
}

void TNumEingabe::SetAndAccept(double v)
{
    // FireSetWert runs here, and then Accept reparses the formatted text and fires again.
    // CurrentValue therefore ends as the number read back from that text.
    CurrentValue = v;
    SetFieldText(" " + FormatValue(v));
    FireSetWert();
    Accept();
}

void TNumEingabe::HotkeyHandler(THotkey& h)
{
    // Action 0, or any unknown action, resubmits the current value unchanged.
    double v = CurrentValue;
    if (h.Action == 1)
        v = 0;
    else if (h.Action == 2)
        v = DefaultValue;
    SetAndAccept(v);
}

void TNumEingabe::ApplyDefaultState()
{
    SetAndAccept(DefaultValue);
}

void TNumEingabe::WebSubmit(const std::string& value)
{
    double v = 0;
    if (!ParseEnteredNumber(value, v))
        return;
    // Parsing happens on the caller's thread; only the change is posted to the element's thread.
    RunOnThreadOf(this, [this, v] { SetAndAccept(v); });
}

// ---- retained state ----

void TNumEingabe::SaveState(TIniFile& ini, const std::string& prefix)
{
    // The field's text is stored as shown, not CurrentValue; LoadState parses it back.
    ini.WriteString(prefix + "." + ElementName, "Value", FieldText());
}

bool TNumEingabe::LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly)
{
    const std::string section = prefix + "." + ElementName;
    double v = 0;
    if (checkOnly)
        return ini.ValueExists(section, "Value") &&
               ParseEnteredNumber(ini.ReadString(section, "Value", "0"), v);
    // A damaged value leaves the current one.
    if (ParseEnteredNumber(ini.ReadString(section, "Value", "0"), v))
        SetAndAccept(v);
    // A present but unparsable value still reports success.
    return true;
}

// ---- record ----

void TNumEingabe::WriteData(TWriter& w) const
{
    TFP_Element::WriteData(w);
    w.WriteInteger(width());
    w.WriteInteger(height());
    const double d = DefaultValue;
    w.Write(&d, sizeof d);
    WriteRaw32(w, HintergrundFarbe);
    WriteRaw32(w, TextColor);
}

void TNumEingabe::ReadData(TReader& r, int version)
{
    TFP_Element::ReadData(r, version);
    const int32_t w = r.ReadInteger();
    const int32_t h = r.ReadInteger();
    resize(std::max(w, 0), std::max(h, 0));
    double d = 0;
    r.Read(&d, sizeof d);
    // A NaN or infinite default read from the stream is replaced by 0.
    DefaultValue = std::isfinite(d) ? d : 0;
    HintergrundFarbe = ReadRaw32(r);
    TextColor = ReadRaw32(r);
    SetFieldText(" " + FormatValue(DefaultValue));
    ShowNormalColours();
    // Records before version 43 drop one bevel pixel, never going below 0.
    if (version < 43)
        BevelWidth = std::max(0, BevelWidth - 1);
    update();
}

// ---- dialog ----

int TNumEingabe::EditProperties()
{
    TDefault_Dlg& dlg = PropertyDialog(Hint, 18160);
    TPropScrollbox& box = *dlg.PropScrollbox;
    box.AddColor(Translate("Farbe"), TextColor);
    if (!BackgroundFollowsPanel && !GetBisteTransparent())
        box.AddColor(Translate("Hintergrund"), HintergrundFarbe);
    std::string defaultText = FormatValue(DefaultValue);
    box.AddEdit(Translate("Vorgabe"), defaultText, 0, 64);
    box.AddCaption(Translate("Hotkeys"));
    for (size_t i = 0; i < HotkeyList.size(); ++i)
        box.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *HotkeyList[i], HotkeyActions.get());
    box.AddCaption(Translate("Optionen"));
    std::string hint = Hint;
    box.AddEdit(Translate("Hinweistext"), hint, 0, 190);
    if (userEdit)
        box.AddCheck(Translate("Zur Laufzeit einstellbar"), RuntimeAdjustable);
    const int result = dlg.ShowModal();
    if (result == 1) {
        SetHint(hint);
        ShowNormalColours();
    }
    // The default text is parsed back whatever ShowModal returned, while the hint is taken only on
    // result 1. Text without a number keeps the old default.
    double v = 0;
    if (ParseEnteredNumber(defaultText, v))
        DefaultValue = v;
    return result;
}

} // namespace vk
