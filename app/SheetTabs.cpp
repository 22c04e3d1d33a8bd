/*
 * Keeps the list of open sheets and the tab bar in step: entry 0 is the top sheet, later entries
 * are macro sheets in the order they were opened, and a tab's index is its sheet's index in open_.
 * Show makes one sheet Visible, hides the one before, tells the host which macro sheet is edited
 * and picks the design to show. Tab changes made here are mostly wrapped in QSignalBlocker.
 * OpenMacro and Next call setCurrentIndex unblocked, so the bar's currentChanged signal reports
 * the change to whatever is connected to it.
 */
#include "app/SheetTabs.h"

#include "core/Makro.h"
#include "core/Schaltung.h"
#include "core/Translation.h"

#include <QTabBar>

#include <algorithm>

namespace vk {

void TSheetTabs::StartWith(TPlatine& root)
{
    current_ = &root;
    current_->Visible = true;
    open_ = {&root};
    form_.CreateRootSheet(root);
    {
        QSignalBlocker block(&bar_);
        bar_.addTab(Text(0).c_str());
    }
}

void TSheetTabs::KeepOnly(TPlatine& root)
{
    // The macro sheets are dropped from the list without closing them one by one; the extra tabs
    // go under a signal block, so the bar reports no index change.
    open_.assign(1, &root);
    current_ = &root;
    current_->Visible = true;
    {
        QSignalBlocker block(&bar_);
        while (bar_.count() > 1)
            bar_.removeTab(bar_.count() - 1);
        bar_.setCurrentIndex(0);
    }
    form_.EditingMacroSheet(nullptr);
    currentDesign_ = form_.RootDesign();
}

void TSheetTabs::Clear()
{
    open_.clear();
    current_ = nullptr;
}

void TSheetTabs::Show(int index)
{
    // An index outside the list is ignored, e.g. the -1 a QTabBar reports when it has no tabs.
    if (index < 0 || index >= int(open_.size()))
        return;
    TPlatine* next = open_[index];
    if (current_ && current_ != next)
        current_->Visible = false;
    current_ = next;
    current_->Visible = true;
    // Index 0 reports null, so the host treats the top sheet as the one edited.
    form_.EditingMacroSheet(index == 0 ? nullptr : current_);
    if (bar_.currentIndex() != index) {
        QSignalBlocker block(&bar_);
        bar_.setCurrentIndex(index);
    }
    TDesign* d = form_.RootDesign();
    // A macro sheet shows its macro's own design when it has one, else the root design.
    if (index > 0 && current_->OwnerMacro && current_->OwnerMacro->Design)
        d = current_->OwnerMacro->Design;
    currentDesign_ = d;
    form_.SheetShown(*current_, d);
}

void TSheetTabs::OpenMacro(TMakro& m)
{
    TPlatine* sheet = m.OwnSheet();
    // A macro without its own sheet gets one made from m.Sheet; if it still has none, no tab
    // opens.
    if (!sheet) {
        if (m.Sheet)
            m.EnsureSheet(*m.Sheet);
        sheet = m.OwnSheet();
        if (!sheet)
            return;
    }
    auto it = std::find(open_.begin(), open_.end(), sheet);
    // An already open sheet only becomes the current tab; no second tab is added.
    if (it != open_.end()) {
        bar_.setCurrentIndex(int(it - open_.begin()));
        return;
    }
    // A sheet whose clipboard stream is not the host's gets CreateRootSheet first; every sheet
    // opened here gets WireMacros.
    if (sheet->ClipboardStream != &form_.Clipboard())
        form_.CreateRootSheet(*sheet);
    form_.WireMacros(*sheet);
    sheet->SelectAll(false);
    open_.push_back(sheet);
    {
        QSignalBlocker block(&bar_);
        bar_.addTab(Text(int(open_.size()) - 1).c_str());
    }
    bar_.setCurrentIndex(int(open_.size()) - 1);
    form_.SheetOpened(*sheet);
}

void TSheetTabs::Close(TPlatine* sheet)
{
    if (!sheet)
        return;
    // Nested macro sheets close first, depth first, so none stays open after its parent's tab has
    // gone.
    for (auto& o : sheet->Objects)
        if (auto* m = dynamic_cast<TMakro*>(o.get()); m && m->OwnSheet())
            Close(m->OwnSheet());
    auto it = std::find(open_.begin(), open_.end(), sheet);
    // A sheet that is not open is not removed, but its nested sheets were still closed above; the
    // top sheet never closes.
    if (it == open_.end() || it == open_.begin())
        return;
    const int index = int(it - open_.begin());
    if (current_ == sheet) {
        // Show runs before the erase, while the indices still hold: closing index 2 of 3 shows 1,
        // closing index 1 of 3 shows 2.
        const int next = index + 1 < int(open_.size()) ? index + 1 : index - 1;
        Show(next);
    }
    open_.erase(open_.begin() + index);
    QSignalBlocker block(&bar_);
    bar_.removeTab(index);
    // After the erase the current sheet may have moved, e.g. from index 2 to 1 when index 1
    // closed, so the bar is pointed at its new place.
    bar_.setCurrentIndex(int(std::find(open_.begin(), open_.end(), current_) - open_.begin()));
    form_.TabsChanged();
}

void TSheetTabs::Next()
{
    const int n = int(open_.size());
    if (n < 2)
        return;
    // Wraps around: with 3 tabs, from index 2 it goes to 0.
    bar_.setCurrentIndex((bar_.currentIndex() + 1) % n);
}

void TSheetTabs::CloseCurrent()
{
    // The top sheet cannot be closed.
    if (!current_ || open_.empty() || current_ == open_.front())
        return;
    Close(current_);
}

std::string TSheetTabs::Text(int index) const
{
    if (index == 0)
        return ByLanguage(" Hauptschaltung ", " Main circuit ", " Circuit principal ");
    if (index < 0 || index >= int(open_.size()) || !open_[index]->OwnerMacro)
        return " ";
    return " " + open_[index]->OwnerMacro->MacroName + " ";
}

} // namespace vk
