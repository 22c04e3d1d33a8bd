#pragma once
// The one message box of the program. Callers pass the Windows flags; the
// box is a QMessageBox, or, for tests and headless runs, a handler or the
// default answer without any window.
#include <functional>
#include <string>
#include <string_view>

namespace vk {

// One set of flags, combined with "|": buttons (low 4 bits) ...
enum : int {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    // Icons (bits 4-7).
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    // Default button (bits 8-11); the first button otherwise.
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
// Results.
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

struct MessageRequest {
    std::string text;
    std::string caption;
    int buttons = MB_OK;          // MB_OK .. MB_RETRYCANCEL
    int icon = 0;                 // 0 or one MB_ICON* value
    int defaultResult = IDOK;     // the answer of the default button
};

// Shows the box and returns the ID* of the button pressed (closing the box
// counts as Cancel where there is one, else as the default button).
// buttons and icon may each carry any of the flags above; they are combined.
// From another thread the box is shown by the user-interface thread.
// Without a handler and without a display (no QApplication, or the offscreen
// or minimal platform) nothing waits: the box is logged to stderr and the
// default button is the answer.
int MessageBox(const std::string& text, const std::string& caption, int buttons = MB_OK, int icon = 0);

// A box with only OK; the caption is left empty, and a window shows the
// application name there.
void ShowMessage(const std::string& text);

// Answers every box instead of a window (tests read the request); an empty
// function restores the window.
void SetMessageBoxHandler(std::function<int(const MessageRequest&)> handler);

// The request MessageBox builds from its arguments (flags split, default
// answer found, the caption on one line).
MessageRequest MakeMessageRequest(const std::string& text, const std::string& caption, int buttons, int icon);

// A window title or a box caption from a name that may carry the palette's
// line break ("SORVEK\rUSB relay card"): every line break ("\r\n", "\r" or
// "\n") becomes one blank.
std::string TitleText(std::string_view text);

} // namespace vk
