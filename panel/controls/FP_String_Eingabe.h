#pragma once
// The text input of a front panel: the typed text reaches the circuit only
// when the user confirms it (Enter, the button, leaving the field), or when
// a hotkey, the web link or a loaded state sets it.
#include "panel/controls/EntryField.h"

namespace vk {

class TFP_Str_Edit : public TEntryElement {
    VK_ELEMENT(TFP_Str_Edit)
public:
    TFP_Str_Edit();

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void ApplyDefaultState() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void WebSubmit(const std::string& value) override;

    // The confirming step: the field becomes the value.
    void Accept() override { ApplyText(); }
    void ApplyText();
    // Hotkey actions: 1 empty, 2 the default text.
    void HotkeyHandler(THotkey& h);

    std::string DefaultText;
    std::string Value;

private:
    void SetAndApply(const std::string& text);
};

} // namespace vk
