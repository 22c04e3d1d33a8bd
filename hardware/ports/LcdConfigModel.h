#pragma once
// What the LCD configuration form edits, without widgets: its own copies of
// the 256 screens, the preview type, the chosen screen, the kind list's and
// the program list's selection, and the rules of adding, deleting, editing
// and previewing inserts. The form (Dlg_LCD.h) only shows this model.
//
// The form's Cancel puts the screens back as they were when it opened; the
// interface takes them over when its settings dialog is accepted.
#include "hardware/ports/LCD_Screens.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vk {

using TLcdScreens = std::array<std::unique_ptr<TLCDScreen>, 256>;

// A character of the preview: its cell's top left corner, the display
// character and whether it belongs to the selected insert.
struct TLcdPreviewCell {
    int X = 0;
    int Y = 0;
    char Char = ' ';
    bool Bold = false;
};

// The editors of the selected insert.
struct TLcdInsertEditors {
    std::string Text;
    int Row = 1;
    int Column = 1;
    int Channel = 0;
    bool ChannelShown = false; // the input list instead of the text edit
    bool FormatEnabled = false;
};

// The insert format form's values, limits and enabled fields.
struct TLcdFormatFields {
    std::string Caption;
    int Digits = 5;
    int MaxDigits = 8;
    int Decimals = 2;
    bool ShowSign = true;
    bool NoLeadingZeros = true;
    bool RightAlign = true;
    std::string HighText;
    std::string LowText;
    bool DigitsEnabled = false;
    bool DecimalsEnabled = false;
    bool HighLowEnabled = false;
    bool SignEnabled = false;
    bool ZerosEnabled = false;
    bool RightEnabled = false;
};

class TLcdConfigModel {
public:
    explicit TLcdConfigModel(TLcdEnvironment env = {});

    TLcdScreens Screens;
    int PreviewType = 11;
    int ScreenIndex = 0; // -1: none chosen
    int KindIndex = -1;  // the kind list's selection
    int Line = -1;       // the program list's selection
    bool ClearOnStop = false;
    TLcdEnvironment Env;

    // Copies of the screens (references unset) in and out.
    void LoadScreens(const TLcdScreens& from);
    void StoreScreens(TLcdScreens& to) const;
    // The form opens: what its Cancel returns to.
    void BeginEdit();
    void CancelEdit();

    TLCDScreen* Screen();
    TInsert* Selected();
    // Renders the chosen screen, and keeps the program list's selection if it
    // still names a line, else selects the first line.
    void Refresh();
    std::vector<std::string> ProgramLines() const;

    bool CanAdd() const { return KindIndex >= 0 && KindIndex < kLcdInsertKindCount; }
    // A new insert of the chosen kind at the end, selected.
    void Add();
    // The selected insert goes; the selection moves one line up.
    void Delete();
    void SetRowColumn(int row, int column);
    void SetText(const std::string& text);
    void SetChannel(int channel);
    TLcdInsertEditors Editors();

    // Width and height of the preview panel in pixels.
    int PreviewWidth() const;
    int PreviewHeight() const;
    std::vector<TLcdPreviewCell> PreviewCells();

    TLcdFormatFields FormatFields();
    void ApplyFormat(const TLcdFormatFields& f);

    // "Screen 10 ($0A)" in the language (0 German, 1 English, 2 French).
    static std::string ScreenItemText(int screen, int language);

private:
    TLcdScreens saved_;
    int savedType_ = 11;
    int savedScreen_ = 0;
    bool savedClear_ = false;
};

} // namespace vk
