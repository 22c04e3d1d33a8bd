#pragma once
// A scrolling text terminal: character codes written one by one into a
// read-only memo of at most 500 lines, with bell, backspace, new line and
// clear.
#include "panel/controls/DisplayElement.h"

class QPlainTextEdit;

namespace vk {

class TASCII_Display : public TDisplayElement {
    VK_ELEMENT(TASCII_Display)
public:
    static constexpr size_t kMaxLines = 500;

    TASCII_Display();

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SetHintergrundFarbe(TColor c) override;
    void WebPageSnapshot(TStringList& lines) override;

    // 7 bell, 8 backspace, 10 ignored, 13 new line, 18 clear, else appended.
    void AddChar(uint8_t code);
    // 1 clears; 0 nothing.
    void HotkeyAction(int action);
    void Clear();
    bool HasText() const;
    // The lines as Windows-1252 bytes.
    const std::vector<std::string>& Lines() const { return lines_; }
    // The memo's text as it shows (UTF-8).
    std::string MemoText() const;

    QPlainTextEdit* Memo;
    TColor FontColor = 0x808000;
    std::string FontName = "Arial";
    int16_t FontHeight = -11;
    uint8_t FontStyle = 0;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ApplyFont();
    std::vector<std::string> lines_;
};

} // namespace vk
