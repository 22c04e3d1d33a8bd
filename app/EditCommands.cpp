/*
 * Runs the main window's editing commands on whatever sheet the host reports as current, and keeps
 * their menu items and tool buttons enabled or disabled to match. Most commands do nothing without
 * a current sheet; otherwise they act through the sheet and then either refresh the button states
 * or tell the host the objects changed. Paste reads the shared clipboard_ stream back from its
 * start, and Duplicate is Copy followed by Paste. The three state methods derive each item from
 * the selection, the object count and the clipboard's size.
 */
#include "app/EditCommands.h"

#include "hardware/framework/VendorInfo.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Translation.h"
#include "panel/base/FP_Designer.h"
#include "platform/MessageBox.h"

#include <algorithm>

namespace vk {

namespace {

// Yields a component only when exactly one object is selected and that object is an I/O component
// other than a segment. A null sheet, an empty or multiple selection, or a segment all give null.
TIOBauteil* SingleSelectedComponent(TPlatine* sheet)
{
    if (!sheet || sheet->SelectedCount() != 1)
        return nullptr;
    TBauteil* o = sheet->SelectedObject();
    // Segments are turned away before the cast, so a selected segment yields null.
    if (!o || dynamic_cast<TSegment*>(o))
        return nullptr;
    return dynamic_cast<TIOBauteil*>(o);
}

} // namespace

TPlatine* TEditCommands::current() const
{
    return form_.CurrentSheet();
}

void TEditCommands::Delete()
{
    if (!form_.EditorActive() || !current())
        return;
    form_.HideSheetHint();
    current()->DeleteSelected();
    // The selection is gone after deleting, so the selection-bound buttons must be disabled again.
    UpdateButtons();
}

void TEditCommands::Cut()
{
    if (!current())
        return;
    // Copy must come before delete; in the other order nothing would be selected to copy.
    current()->CopySelection();
    current()->DeleteSelected();
    UpdateButtons();
}

void TEditCommands::Copy()
{
    if (!current())
        return;
    current()->CopySelection();
    UpdateButtons();
}

void TEditCommands::Paste()
{
    // With an empty clipboard, Paste changes nothing on the sheet.
    if (!current() || clipboard_.size() == 0)
        return;
    // Rewinding lets every paste read the same content from its beginning, so pasting twice gives
    // two copies.
    clipboard_.seek(0);
    try {
        current()->PasteStream(clipboard_, kCurrentVersion);
    } catch (const std::exception& e) {
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
        // A failed paste shows the exception text and returns before macros are wired or buttons
        // updated.
        return;
    }
    form_.WireMacros(*current());
    if (form_.CurrentDesign())
        form_.CurrentDesign()->BringSelectionToFront();
    UpdateButtons();
}

void TEditCommands::Duplicate()
{
    if (!current() || !current()->HasSelection())
        return;
    // Duplicate goes through the clipboard, so it replaces whatever was copied before.
    Copy();
    Paste();
    current()->SetShowLiveStates(form_.LiveStatesShown());
}

void TEditCommands::SelectAll()
{
    if (current())
        current()->SelectAll(true);
    UpdateButtons();
}

void TEditCommands::CleanUp()
{
    if (!current())
        return;
    // The selection is cleared first, so afterwards only what the repeated SelectLooseWire calls
    // mark is selected; the loop ends at the first false.
    current()->SelectAll(false);
    while (current()->SelectLooseWire()) {
    }
    form_.SheetObjectsChanged();
}

void TEditCommands::ToFront()
{
    if (!current())
        return;
    current()->BringToFront();
    form_.SheetObjectsChanged();
}

void TEditCommands::ToBack()
{
    if (!current())
        return;
    current()->SendToBack();
    form_.SheetObjectsChanged();
}

void TEditCommands::Properties()
{
    if (!current())
        return;
    current()->EditSelection();
    form_.SheetObjectsChanged();
}

void TEditCommands::Flip()
{
    if (!current())
        return;
    current()->MirrorSelected();
    form_.SheetObjectsChanged();
}

void TEditCommands::EditMacro()
{
    if (!current())
        return;
    // Only the first selected macro in Objects order opens; other selected objects are ignored.
    for (auto& o : current()->Objects)
        if (o->Selected)
            if (auto* m = dynamic_cast<TMakro*>(o.get())) {
                form_.OpenMacroSheet(*m);
                return;
            }
}

void TEditCommands::Help()
{
    if (TIOBauteil* c = SingleSelectedComponent(current()))
        ShowHelpContext(c->HelpContext);
}

void TEditCommands::VendorInfo()
{
    if (TIOBauteil* c = SingleSelectedComponent(current()))
        ShowVendorLinks(*c, form_.DialogOwner());
}

void TEditCommands::UpdateEditMenu()
{
    const bool sel = current() && current()->HasSelection();
    const bool any = current() && !current()->Objects.empty();
    for (const char* item :
         {"Ausschneiden1", "Duplizieren1", "Kopieren1", "Lschen1", "Nachvornesetzen1", "Nachhintensetzen1"})
        form_.EnableCommand(item, sel);
    // Paste depends only on the clipboard, so it can be enabled while no sheet exists; Paste then
    // returns at once.
    form_.EnableCommand("Einfgen1", clipboard_.size() > 0);
    form_.EnableCommand("Allesauswhlen1", any);
    form_.EnableCommand("Aufrumen1", any);
}

void TEditCommands::UpdateButtons()
{
    const bool sel = current() && current()->HasSelection();
    for (const char* button : {"ToolButton6", "ToolButton7", "ToolButton9", "ToolButton12", "tb_ZoomMarked"})
        form_.EnableCommand(button, sel);
    form_.EnableCommand("ToolButton8", clipboard_.size() > 0);
    form_.EnableCommand("tb_ZoomObjects", current() && !current()->Objects.empty());
}

std::string TEditCommands::HelpCaption(const std::string& defaultName, int language)
{
    std::string name = defaultName;
    // Carriage returns in a multi-line default name become spaces, so the caption fits one menu
    // line: "AND\rGate" in English gives "Help for ´AND Gate´".
    std::replace(name.begin(), name.end(), '\r', ' ');
    // Any language other than English or French gets the German heading.
    const char* head = language == LangEnglish ? "Help for \u00B4"
                       : language == LangFrench ? "Aide pour \u00B4"
                                                : "Hilfe zu \u00B4";
    return head + name + "\u00B4";
}

void TEditCommands::ShowComponentMenu(bool pop)
{
    const bool sel = current() && current()->HasSelection();
    for (const char* item : {"Ausschneiden2", "Duplizieren2", "Kopieren2", "Lschen2", "NachVorn", "NachHinten"})
        form_.EnableCommand(item, sel);
    form_.EnableCommand("Einfgen2", clipboard_.size() > 0);
    form_.EnableCommand("Eigenschaften", current() && current()->CanEditSelection());
    form_.EnableCommand("Tauschen", current() && current()->SingleComponentSelected());
    form_.EnableCommand("Bearbeiten2", current() && current()->SingleMacroSelected());
    TIOBauteil* c = SingleSelectedComponent(current());
    // Help and vendor items are hidden, not just disabled, unless one component is selected; the
    // vendor item also needs a hardware component.
    form_.ShowCommand("Hilfe2", c);
    form_.ShowCommand("HerstellerDatenblattVertrieb1", c && IsHardwareComponent(*c));
    if (c)
        form_.SetCommandText("Hilfe2", HelpCaption(c->GetDefaultName(), UiLanguage()));
    if (pop)
        form_.PopUpMenu("BauteilMenu");
}

} // namespace vk
