#pragma once
// The settings-file list of a front panel: the ".EST" files of the project
// folder; a click on one loads it into the front panels through the panel
// window's settings service, leaving the window where it is.
#include "panel/base/FP_Element.h"

class QListWidget;

namespace vk {

class TSetliste : public TFP_Element {
    VK_ELEMENT(TSetliste)
public:
    TSetliste();
    ~TSetliste() override;

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void ApplyDefaultState() override;
    void SaveState(TIniFile& ini, const std::string& prefix) override;
    bool LoadState(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
    void SetHintergrundFarbe(TColor c) override;
    void WebPageSnapshot(TStringList& lines) override;
    void WebBody(TStringList& lines) override;
    void WebExtras(TStringList& lines) override;
    // An entry index; a text that is no whole number or no entry loads nothing.
    void WebSubmit(const std::string& value) override;

    // The project folder's settings files, by name.
    void Refill();
    // Loads the selected entry's file; nothing without a selection.
    void LoadSelected();
    // Hotkey actions 1 first, 2 last, 3 default, 4 next, 5 previous; each loads.
    void HotkeyHandler(THotkey& h);
    void SetIndex(int i);
    int SelectedIndex() const;
    // The selected entry's name; empty without a selection.
    const std::string& SelectedName() const;
    int Count() const { return int(Names.size()); }
    void SetFontColor(TColor c);

    int32_t DefaultIndex = 0;
    TColor FontColor = 0x00FF00;
    TStringList Names;       // entries: file names without folder and extension
    TStringList Files;       // the files themselves
    QListWidget* List = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void ColourList();
    bool loading_ = false;
};

} // namespace vk
