#pragma once
// The ASCII input field of a front panel: a text box that records the code
// of the last character typed and whether a key is held, for its component
// to put on its outputs.
#include "panel/base/FP_Element.h"
#include "platform/Canvas.h"

class QPlainTextEdit;

namespace vk {

class TTastatur : public TFP_Element {
    VK_ELEMENT(TTastatur)
public:
    TTastatur();

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void SetHintergrundFarbe(TColor c) override;

    void SetZeichenFarbe(TColor c);
    // A typed character (UTF-8) and a key release, as the text box reports them.
    void CharTyped(const std::string& utf8);
    void KeyReleased();
    void ClearText();
    void HotkeyHandler(THotkey& h);
    // Font and colour of the text box from TextFont.
    void ApplyFont();

    TColor ZeichenFarbe = 0x00FF00;
    uint8_t LastCode = 0;
    bool KeyDown = false;
    TFont TextFont;
    QPlainTextEdit* Memo = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

} // namespace vk
