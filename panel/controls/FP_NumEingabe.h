#pragma once
// The numeric input of a front panel: the user types a number and confirms
// it with Enter, the accept button or by leaving the field; only then is it
// taken over, shown reformatted and announced to the component.
#include "panel/controls/EntryField.h"

namespace vk {

class TNumEingabe : public TEntryElement {
    VK_ELEMENT(TNumEingabe)
public:
    TNumEingabe();

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void ApplyDefaultState() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    // A text that is no number is ignored.
    void WebSubmit(const std::string& value) override;

    // Takes the field over; a field that holds no number shows the current
    // value again and announces nothing.
    void Accept() override;
    // Hotkey actions: 1 zero, 2 the default.
    void HotkeyHandler(THotkey& h);

    bool ClearOnNextKey = true;
    double CurrentValue = 0;
    double DefaultValue = 0;

protected:
    void EditKeyDown() override;

private:
    // Shows v, announces it and confirms: the end of every way of setting a value.
    void SetAndAccept(double v);
};

} // namespace vk
