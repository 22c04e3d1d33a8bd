#pragma once
// A counter of 1 to 8 digit cells that wraps both ways, is stepped by its
// component or by ten hotkeys and keeps its count in the state file.
#include "panel/controls/DisplayElement.h"

#include <QFont>

namespace vk {

class TCounter;

// The digit cells, painted over the element's inner area.
class TZiffern : public QWidget {
public:
    explicit TZiffern(TCounter& owner);

    // Cell i spans DigitX(i) .. DigitX(i + 1).
    int32_t DigitX(int i) const;
    // Invalidates the cells whose character changed since the last call.
    void UpdateDigits();
    const std::string& LastText() const { return lastText_; }

    int16_t CStellen = 4;
    int32_t CZaehlerstand = 0;
    int32_t Preset = 0;
    bool Transparent = false;
    TColor DigitColor = 0xFFFFFF;
    QFont Font;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TCounter& owner_;
    std::string lastText_;
};

class TCounter : public TDisplayElement {
    VK_ELEMENT(TCounter)
public:
    TCounter();

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SetBisteTransparent(bool on) override;
    void ApplyDefaultState() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;

    // Wraps: above 10^digits - 1 to 0, below 0 to 10^digits - 1.
    void SetCZaehlerstand(int32_t v);
    void SetCStellen(int32_t n);
    int32_t Count() const { return Painter->CZaehlerstand; }
    int32_t Digits() const { return Painter->CStellen; }
    int32_t Preset() const { return Painter->Preset; }
    void SetPreset(int32_t v) { Painter->Preset = v; }
    void Increment() { SetCZaehlerstand(Count() + 1); }
    void Decrement() { SetCZaehlerstand(Count() - 1); }
    // 1 zero, 2 preset, 3 up, 4 down; 0 nothing.
    void HotkeyAction(int action);
    // The width follows the height and the number of digits.
    void DoResize();

    TZiffern* Painter;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

} // namespace vk
