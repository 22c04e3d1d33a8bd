#pragma once
// The hex digit selector of a front panel: one large digit (0..F, or 0..9
// in decimal mode) above a "-" and a "+" button that step it with
// wrap-around.
#include "panel/base/FP_Element.h"

class QPushButton;

namespace vk {

class THexInput : public TFP_Element {
    VK_ELEMENT(THexInput)
public:
    THexInput();

    void Paint(TCanvas& canvas) override;
    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SetBisteTransparent(bool on) override;
    void ApplyDefaultState() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;
    // 4 steps up, 5 down; others nothing.
    void WebAction(int code) override;

    // -1 gives the top digit, top + 1 gives 0; nothing else is clamped.
    void SetStand(int32_t v);
    int32_t TopDigit() const { return Decimal ? 9 : 15; }
    void SetZeichenFarbe(TColor c);
    void StepUp();
    void StepDown();
    // Page Up / Page Down step, End the top digit, Home 0.
    void KeyDownHandler(int qtKey);
    void HotkeyHandler(THotkey& h);
    void LayoutButtons();
    // The character for a digit 0..15; the previous one for other values.
    char CharFor(int32_t v) const;

    int32_t Stand = 0;
    TColor ZeichenFarbe = 0x00FF00;
    int32_t DefaultValue = 0;
    bool Decimal = false;
    char ShownChar = '0';
    QPushButton* PlusButton = nullptr;
    QPushButton* MinusButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void ColourButtons();
    void TakeFocus();
};

} // namespace vk
