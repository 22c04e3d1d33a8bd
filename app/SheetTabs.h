#pragma once
// The sheet tabs of the main window: the top sheet first, then the sheet of
// every macro opened for editing. The current tab's sheet is the one the
// editor view shows, and its design the one the front-panel window shows.
#include <string>
#include <vector>

class QTabBar;

namespace vk {

class TDesign;
class TMakro;
class TPlatine;
class TStream;

// What the tabs need of the window that holds them.
class TSheetTabsHost {
public:
    // Wires a sheet to the window: the top sheet, and a macro's sheet that
    // opens for the first time; then the macros on a sheet.
    virtual void CreateRootSheet(TPlatine& sheet) = 0;
    virtual void WireMacros(TPlatine& sheet) = 0;
    virtual TStream& Clipboard() = 0;
    virtual TDesign* RootDesign() const = 0;
    // The macro sheet edited now (null: the top sheet), for the project files.
    virtual void EditingMacroSheet(TPlatine* sheet) = 0;
    // The current tab changed: the editor view shows its sheet and the panel
    // window its design.
    virtual void SheetShown(TPlatine& sheet, TDesign* design) = 0;
    // A macro's sheet opened: the whole of it in view, in its tool mode.
    virtual void SheetOpened(TPlatine& sheet) = 0;
    // The tabs changed; saving is offered only on the top sheet.
    virtual void TabsChanged() = 0;

protected:
    ~TSheetTabsHost() = default;
};

class TSheetTabs {
public:
    TSheetTabs(TSheetTabsHost& form, QTabBar& bar) : form_(form), bar_(bar) {}
    TSheetTabs(const TSheetTabs&) = delete;
    TSheetTabs& operator=(const TSheetTabs&) = delete;

    TPlatine* Current() const { return current_; }
    const std::vector<TPlatine*>& Open() const { return open_; }
    TDesign* CurrentDesign() const { return currentDesign_; }
    void SetCurrentDesign(TDesign* d) { currentDesign_ = d; }

    // The top sheet alone, current, in the first tab (a new window).
    void StartWith(TPlatine& root);
    // Only the top sheet stays open: the macros' sheets went with the project.
    void KeepOnly(TPlatine& root);
    // No sheet open any more (the window closes).
    void Clear();

    void Show(int index);
    void OpenMacro(TMakro& m);
    // A macro's sheet leaves the tabs, with those of its nested macros.
    void Close(TPlatine* sheet);
    void Next();
    void CloseCurrent();
    std::string Text(int index) const;

private:
    TSheetTabsHost& form_;
    QTabBar& bar_;
    std::vector<TPlatine*> open_;
    TPlatine* current_ = nullptr;
    TDesign* currentDesign_ = nullptr;
};

} // namespace vk
