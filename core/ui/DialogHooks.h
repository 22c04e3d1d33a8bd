#pragma once
// Services that the shared dialogs need from units above or beside them
// (translation, UI language, help, the front-panel colour, the pins-and-ports
// dialog). Each hook has a working default, so the dialogs run on their own;
// the program wires the real services at start-up.
#include "platform/Types.h"

#include <functional>
#include <string>

class QDialog;

namespace vk {

struct TDialogHooks {
    // German key -> text in the current UI language. Default: the translation table.
    std::function<std::string(const std::string&)> Translate;
    // UI language index: 0 German, 1 English, 2 French. Default: the program's.
    std::function<int()> Language;
    // Shows a dialog modally and returns its result (1 OK, 2 Cancel; a plain
    // rejected QDialog's 0 is turned into 2). Default: RunModal of core/ModalRun.h.
    // Tests replace it to fill and close a dialog without an event loop.
    std::function<int(QDialog&)> RunModal;
    // Opens the help at a context number. Default: ShowHelpContext.
    std::function<void(int)> ShowHelpContext;
    // True when the program runs as a stand-alone program. Default: the program's flag.
    std::function<bool()> RunOnly;
    // The current front-panel colour. Default: 0xD8E9EC.
    std::function<TColor()> PanelColor;
    // Shows the pins-and-ports dialog with the given caption. Default: nothing.
    std::function<void(const std::string&)> ShowPinPortDlg;
    // Clears the pin editor's callbacks of the pins-and-ports dialog.
    std::function<void()> ClearPinPortCallbacks;
};

TDialogHooks& DialogHooks();

// The hooks with their defaults applied.
std::string DlgTranslate(const std::string& german);
int DlgLanguage();
int DlgRunModal(QDialog& dlg);
void DlgShowHelp(int context);
bool DlgRunOnly();
TColor DlgPanelColor();

// Picks the text of the current UI language; French falls back to English
// where it is empty.
const char* DlgText(const char* german, const char* english, const char* french = nullptr);

} // namespace vk
