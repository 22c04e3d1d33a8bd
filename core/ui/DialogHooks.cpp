/*
 * Applies the dialog hooks: each Dlg function calls its hook when one is set and otherwise the
 * program's own service. The hook table is a single function-local static, created on first use.
 */
#include "core/ui/DialogHooks.h"

#include "core/Globals.h"
#include "core/ui/ModalRun.h"
#include "core/Publics.h"
#include "core/Translation.h"

#include <QDialog>

namespace vk {

TDialogHooks& DialogHooks()
{
    static TDialogHooks hooks;
    return hooks;
}

std::string DlgTranslate(const std::string& german)
{
    auto& h = DialogHooks();
    return h.Translate ? h.Translate(german) : Translate(german);
}

int DlgLanguage()
{
    auto& h = DialogHooks();
    return h.Language ? h.Language() : UiLanguage();
}

int DlgRunModal(QDialog& dlg)
{
    auto& h = DialogHooks();
    // The scope object is held for the whole modal run, whichever runner shows the dialog.
    const TModalScope scope;
    const int r = h.RunModal ? h.RunModal(dlg) : RunModal(dlg);
    // A plain QDialog rejects with 0; callers expect the Cancel result 2.
    return r == QDialog::Rejected ? 2 : r;
}

void DlgShowHelp(int context)
{
    auto& h = DialogHooks();
    if (h.ShowHelpContext)
        h.ShowHelpContext(context);
    else
        ShowHelpContext(context);
}

bool DlgRunOnly()
{
    auto& h = DialogHooks();
    return h.RunOnly ? h.RunOnly() : Program().RunOnly;
}

TColor DlgPanelColor()
{
    auto& h = DialogHooks();
    return h.PanelColor ? h.PanelColor() : TColor(0xD8E9EC);
}

const char* DlgText(const char* german, const char* english, const char* french)
{
    switch (DlgLanguage()) {
    case 1: return english;
    // A null or empty French text falls back to English; languages other than 1 and 2 get German.
    case 2: return french && *french ? french : english;
    default: return german;
    }
}

} // namespace vk
