#pragma once
// The editing commands of the main window on the current sheet: cut, copy,
// paste, duplicate, delete, select all, clean up, order, properties, flip,
// edit macro, help; the internal clipboard they share with every sheet; and
// the enabled states of their menu items and tool buttons.
#include "platform/Filer.h"

#include <string>

namespace vk {

class TForm1;
class TPlatine;

class TEditCommands {
public:
    explicit TEditCommands(TForm1& form) : form_(form) {}
    TEditCommands(const TEditCommands&) = delete;
    TEditCommands& operator=(const TEditCommands&) = delete;

    TStream& Clipboard() { return clipboard_; }

    void Delete();
    void Cut();
    void Copy();
    void Paste();
    void Duplicate();
    void SelectAll();
    void CleanUp();
    void ToFront();
    void ToBack();
    void Properties();
    void Flip();
    void EditMacro();
    void Help();
    void VendorInfo();

    // Enabled states: the Edit menu as it opens, the tool buttons, and the
    // component context menu (pop: show it at the mouse).
    void UpdateEditMenu();
    void UpdateButtons();
    void ShowComponentMenu(bool pop);
    static std::string HelpCaption(const std::string& defaultName, int language);

private:
    TPlatine* current() const;

    TForm1& form_;
    TStream clipboard_{false};
};

} // namespace vk
