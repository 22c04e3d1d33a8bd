#pragma once
// The selection list of a front panel: a drop-down list whose entries the
// user types in the property dialog; the selected entry's index and text go
// to the circuit through its component.
#include "panel/base/FP_Element.h"

#include <functional>

class QComboBox;

namespace vk {

class TAuswahlliste : public TFP_Element {
    VK_ELEMENT(TAuswahlliste)
public:
    TAuswahlliste();
    ~TAuswahlliste() override;

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void ApplyDefaultState() override;
    bool GetBisteVSkalierbar() const override { return false; }
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void SetHintergrundFarbe(TColor c) override;
    void Paint(TCanvas& canvas) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;
    // The index as a whole number; any other text is ignored.
    void WebSubmit(const std::string& value) override;

    void SetZeichenFarbe(TColor c);
    // SelectedIndex := the list's index.
    void SyncIndex();
    // An index outside the entries leaves none selected (-1).
    void SetIndex(int i);
    int ItemIndex() const;
    int Count() const;
    std::string CurrentText() const;
    TStringList Items() const;
    void SetItems(const TStringList& items);
    // Hotkey actions: 1 first, 2 last, 3 default, 4 next (none past the
    // last, then the first), 5 previous while above the first.
    void HotkeyHandler(THotkey& h);
    // The element's height follows the list's.
    void FitHeight();

    TColor ZeichenFarbe = 0x00FF00;
    int32_t DefaultIndex = 0;
    int SelectedIndex = -1;
    QComboBox* List = nullptr;
    // Called after the property dialog; the component adjusts its outputs.
    std::function<void()> OnItemsEdited;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ColourList(TColor text, TColor back);
};

} // namespace vk
