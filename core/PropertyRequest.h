#pragma once
// What an object asks of the shared property dialog: a caption, a help
// context and rows bound to the caller's variables. The program installs the
// core UI's dialog (ShowPropertyRequestDialog) as PropertyDialogHook at
// start-up; it writes the rows back on OK only and returns the modal result
// (1 OK, 2 Cancel).
#include "platform/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace vk {

struct TPropRequestRow {
    enum Kind { Text, Section, FontName, FontStyle, Colour };
    Kind kind = Text;
    std::string caption;
    std::string* text = nullptr;      // Text: the edited text; FontName: the font name
    int32_t* size = nullptr;          // FontName: the font size
    uint8_t* style = nullptr;         // FontStyle: bold 1, italic 2, underline 4, strike-out 8
    TColor* colour = nullptr;         // Colour
    int32_t editWidth = 0;            // Text: width of the edit, 0 for the dialog's default
    int32_t maxLength = 0;            // Text: most characters, 0 for no limit
};

struct TPropRequest {
    std::string caption;
    int32_t helpContext = 0;
    std::vector<TPropRequestRow> rows;
};

// Without a dialog (headless use) nothing is edited and the answer is Cancel.
extern std::function<int(TPropRequest&)> PropertyDialogHook;
int ShowPropertyRequest(TPropRequest& request);

// The UI-language text of a German word.
std::string Tr(const std::string& german);

} // namespace vk
