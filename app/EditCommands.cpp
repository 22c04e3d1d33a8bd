#include "app/EditCommands.h"

#include "app/Main.h"
#include "hardware/core/VendorInfo.h"
#include "core/Globals.h"
#include "core/Iobt.h"
#include "core/Makro.h"
#include "core/Publics.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Translation.h"
#include "core/ui/Hintbox.h"
#include "core/ui/SheetView.h"
#include "panel/base/FP_Designer.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace vk {

namespace {

TIOBauteil* SingleSelectedComponent(TPlatine* sheet)
{
    if (!sheet || sheet->SelectedCount() != 1)
        return nullptr;
    TBauteil* o = sheet->SelectedObject();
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
    const bool active = form_.IsActiveWindow();
    if (!active || !current())
        return;
    if (form_.HintBox)
        form_.HintBox->hide();   // it may name an object that goes now
    current()->DeleteSelected();
    UpdateButtons();
}

void TEditCommands::Cut()
{
    if (!current())
        return;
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
    if (!current() || clipboard_.size() == 0)
        return;
    clipboard_.seek(0);
    try {
        current()->PasteStream(clipboard_, kCurrentVersion);
    } catch (const std::exception& e) {
        MessageBox(e.what(), "Velmarok", MB_OK, MB_ICONERROR);
        return;
    }
    form_.wireMacros(*current());
    if (form_.CurrentDesign())
        form_.CurrentDesign()->BringSelectionToFront();
    UpdateButtons();
}

void TEditCommands::Duplicate()
{
    if (!current() || !current()->HasSelection())
        return;
    Copy();
    Paste();
    current()->SetShowLiveStates(form_.SB_Status->isChecked());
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
    current()->SelectAll(false);
    while (current()->SelectLooseWire()) {
    }
    form_.PlatineScrollbox->ObjectsChanged();
}

void TEditCommands::ToFront()
{
    if (!current())
        return;
    current()->BringToFront();
    form_.PlatineScrollbox->ObjectsChanged();
}

void TEditCommands::ToBack()
{
    if (!current())
        return;
    current()->SendToBack();
    form_.PlatineScrollbox->ObjectsChanged();
}

void TEditCommands::Properties()
{
    if (!current())
        return;
    current()->EditSelection();
    form_.PlatineScrollbox->ObjectsChanged();
}

void TEditCommands::Flip()
{
    if (!current())
        return;
    current()->MirrorSelected();
    form_.PlatineScrollbox->ObjectsChanged();
}

void TEditCommands::EditMacro()
{
    if (!current())
        return;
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
        ShowVendorLinks(*c, &form_);
}

void TEditCommands::UpdateEditMenu()
{
    const bool sel = current() && current()->HasSelection();
    const bool any = current() && !current()->Objects.empty();
    for (QAction* a : {form_.Ausschneiden1, form_.Duplizieren1, form_.Kopieren1, form_.Lschen1,
                       form_.Nachvornesetzen1, form_.Nachhintensetzen1})
        a->setEnabled(sel);
    form_.Einfgen1->setEnabled(clipboard_.size() > 0);
    form_.Allesauswhlen1->setEnabled(any);
    form_.Aufrumen1->setEnabled(any);
}

void TEditCommands::UpdateButtons()
{
    const bool sel = current() && current()->HasSelection();
    for (QToolButton* b :
         {form_.ToolButton6, form_.ToolButton7, form_.ToolButton9, form_.ToolButton12, form_.tb_ZoomMarked})
        b->setEnabled(sel);
    form_.ToolButton8->setEnabled(clipboard_.size() > 0);
    form_.tb_ZoomObjects->setEnabled(current() && !current()->Objects.empty());
}

std::string TEditCommands::HelpCaption(const std::string& defaultName, int language)
{
    std::string name = defaultName;
    std::replace(name.begin(), name.end(), '\r', ' ');
    const char* head = language == LangEnglish ? "Help for \u00B4"
                       : language == LangFrench ? "Aide pour \u00B4"
                                                : "Hilfe zu \u00B4";
    return head + name + "\u00B4";
}

void TEditCommands::ShowComponentMenu(bool pop)
{
    const QPoint at = QCursor::pos();
    const bool sel = current() && current()->HasSelection();
    for (QAction* a :
         {form_.Ausschneiden2, form_.Duplizieren2, form_.Kopieren2, form_.Lschen2, form_.NachVorn, form_.NachHinten})
        a->setEnabled(sel);
    form_.Einfgen2->setEnabled(clipboard_.size() > 0);
    form_.Eigenschaften2->setEnabled(current() && current()->CanEditSelection());
    form_.Tauschen->setEnabled(current() && current()->SingleComponentSelected());
    form_.Bearbeiten2->setEnabled(current() && current()->SingleMacroSelected());
    if (TIOBauteil* c = SingleSelectedComponent(current())) {
        form_.Hilfe2->setVisible(true);
        form_.Hilfe2->setText(QString::fromStdString(HelpCaption(c->GetDefaultName(), UiLanguage())));
        form_.HerstellerDatenblattVertrieb1->setVisible(IsHardwareComponent(*c));
    } else {
        form_.Hilfe2->setVisible(false);
        form_.HerstellerDatenblattVertrieb1->setVisible(false);
    }
    if (pop)
        form_.BauteilMenu->popup(at);
}

} // namespace vk
