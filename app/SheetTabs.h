#pragma once
// The sheet tabs of the main window: the top sheet first, then the sheet of
// every macro opened for editing. The current tab's sheet is the one the
// editor view shows, and its design the one the front-panel window shows.
#include <string>
#include <vector>

class QTabBar;

namespace vk {

class TDesign;
class TForm1;
class TMakro;
class TPlatine;

class TSheetTabs {
public:
    TSheetTabs(TForm1& form, QTabBar& bar) : form_(form), bar_(bar) {}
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
    TForm1& form_;
    QTabBar& bar_;
    std::vector<TPlatine*> open_;
    TPlatine* current_ = nullptr;
    TDesign* currentDesign_ = nullptr;
};

} // namespace vk
