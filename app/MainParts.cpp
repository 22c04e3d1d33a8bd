// What the main window gives the parts it is composed of: the editing
// commands, the sheet tabs and the palette reach it only through these.
#include "app/Main.h"

#include "app/CommandBuilder.h"
#include "app/Frontpl.h"
#include "app/ProjectFiles.h"
#include "core/Globals.h"
#include "core/ui/Hintbox.h"
#include "core/ui/SheetView.h"
#include "panel/base/FP_Designer.h"

#include <QCursor>

namespace vk {

// The main window counts as the active editor only while it is itself the active window, as
// IsActiveWindow reports.
bool TForm1::EditorActive() const
{
    return IsActiveWindow();
}

void TForm1::HideSheetHint()
{
    if (HintBox)
        HintBox->hide();
}

bool TForm1::LiveStatesShown() const
{
    return SB_Status->isChecked();
}

void TForm1::SheetObjectsChanged()
{
    PlatineScrollbox->ObjectsChanged();
}

void TForm1::EnableCommand(std::string_view name, bool on)
{
    // A command name may stand for a QAction or a QToolButton; any other object under that name,
    // and a name commands_ does not know, leaves everything unchanged.
    if (QObject* o = commands_.Find(name)) {
        if (auto* a = qobject_cast<QAction*>(o))
            a->setEnabled(on);
        else if (auto* b = qobject_cast<QToolButton*>(o))
            b->setEnabled(on);
    }
}

void TForm1::ShowCommand(std::string_view name, bool on)
{
    if (QAction* a = CommandAction(commands_, name))
        a->setVisible(on);
}

void TForm1::SetCommandText(std::string_view name, const std::string& text)
{
    if (QAction* a = CommandAction(commands_, name))
        a->setText(QString::fromStdString(text));
}

void TForm1::PopUpMenu(std::string_view name)
{
    if (QMenu* m = CommandMenu(commands_, name))
        m->popup(QCursor::pos());
}

void TForm1::EditingMacroSheet(TPlatine* sheet)
{
    if (files_)
        files_->CurrentSheet = sheet;
}

void TForm1::SheetShown(TPlatine& sheet, TDesign* design)
{
    PlatineScrollbox->SetSheet(&sheet);
    // Without a panel or a design only the sheet view changes; the tool panel shows only for the
    // root design, and during a run the root design is kept out of editing.
    if (panel_ && design) {
        panel_->ShowDesign(design);
        if (panel_->NewToolPanel)
            panel_->NewToolPanel->setVisible(design == RootDesign());
        if (Program().Running && RootDesign())
            panel_->SetDesignEditing(false, RootDesign());
    }
    // Edit buttons and the save command are refreshed after every sheet switch, whether or not a
    // design was given.
    UpdateEditButtons();
    setSaveEnabled();
}

void TForm1::SheetOpened(TPlatine& sheet)
{
    viewZoomObjects(sheet, false);
    viewToolMode(sheet, sheet.ToolMode);
}

void TForm1::SetMacroFolder(const std::string& folder)
{
    MacroFolder = folder;
    if (files_)
        files_->MacroFolder = folder;
}

void TForm1::PartPlaced()
{
    UpdateEditButtons();
    PlatineScrollbox->ObjectsChanged();
}

void TForm1::HangSelectionAtMouse()
{
    Ausschneiden1Click();
    // Einfgen1Click runs after Ausschneiden1Click on the same selection, and only then is the
    // sheet view told that its objects changed.
    Einfgen1Click();
    PlatineScrollbox->ObjectsChanged();
}

void TForm1::AttachToPanel(TPlatine& sheet)
{
    if (panel_)
        panel_->Binding().AttachSheet(sheet);
}

TMakro* TForm1::ReadMacroFile(const std::string& file, TPlatine& sheet)
{
    // Without a files_ object nothing is read and the result is null.
    return files_ ? files_->ImportMacroFile(file, sheet) : nullptr;
}

} // namespace vk
