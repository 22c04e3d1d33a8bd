#pragma once
// The editing commands of the main window on the current sheet: cut, copy,
// paste, duplicate, delete, select all, clean up, order, properties, flip,
// edit macro, help; the internal clipboard they share with every sheet; and
// the enabled states of their menu items and tool buttons.
#include "platform/Filer.h"

#include <string>
#include <string_view>

class QWidget;

namespace vk {

class TDesign;
class TMakro;
class TPlatine;

// What the editing commands need of the window that shows the sheets.
class TEditHost {
public:
    virtual TPlatine* CurrentSheet() const = 0;
    virtual TDesign* CurrentDesign() const = 0;
    // Delete acts only while the editor is the active window.
    virtual bool EditorActive() const = 0;
    // The hint over the sheet may name an object that goes.
    virtual void HideSheetHint() = 0;
    // Pasted macros get their sheets wired to the window.
    virtual void WireMacros(TPlatine& sheet) = 0;
    virtual bool LiveStatesShown() const = 0;
    virtual void SheetObjectsChanged() = 0;
    virtual void OpenMacroSheet(TMakro& m) = 0;
    // The window's commands, by their names.
    virtual void EnableCommand(std::string_view name, bool on) = 0;
    virtual void ShowCommand(std::string_view name, bool on) = 0;
    virtual void SetCommandText(std::string_view name, const std::string& text) = 0;
    // Pops the named menu up at the mouse.
    virtual void PopUpMenu(std::string_view name) = 0;
    virtual QWidget* DialogOwner() = 0;

protected:
    ~TEditHost() = default;
};

class TEditCommands {
public:
    explicit TEditCommands(TEditHost& form) : form_(form) {}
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

    TEditHost& form_;
    TStream clipboard_{false};
};

} // namespace vk
