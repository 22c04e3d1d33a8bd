/*
 * Backs the LCD screen editor: holds the screens being edited, the selected screen and program
 * line, and the environment used to render. Every edit goes through Selected, changes the insert
 * and calls Refresh, which re-renders the screen and keeps Line inside the insert list. BeginEdit
 * takes a copy of screens and settings that CancelEdit puts back; LoadScreens and StoreScreens
 * copy screens in and out by value, so the model never shares inserts with the caller. Preview and
 * format methods turn the selected insert into pixel cells and editor fields, using the chosen
 * display type's size.
 */
#include "hardware/ports/LcdConfigModel.h"

#include <algorithm>
#include <cstdio>

namespace vk {

namespace {

void NewScreens(TLcdScreens& s)
{
    for (auto& p : s)
        p = std::make_unique<TLCDScreen>();
}

// Missing target screens are created first; a null source slot leaves its target unchanged.
void CopyScreens(const TLcdScreens& from, TLcdScreens& to)
{
    for (size_t i = 0; i < to.size(); ++i) {
        if (!to[i])
            to[i] = std::make_unique<TLCDScreen>();
        if (from[i])
            to[i]->Assign(*from[i]);
    }
}

// INT through %BAR and STRING take a channel; TEXT, TIME and DATE do not.
bool HasChannel(int kind) { return (kind >= lkInt && kind <= lkBar) || kind == lkString; }

} // namespace

TLcdConfigModel::TLcdConfigModel(TLcdEnvironment env) : Env(std::move(env))
{
    NewScreens(Screens);
}

void TLcdConfigModel::LoadScreens(const TLcdScreens& from) { CopyScreens(from, Screens); }
void TLcdConfigModel::StoreScreens(TLcdScreens& to) const { CopyScreens(Screens, to); }

void TLcdConfigModel::BeginEdit()
{
    CopyScreens(Screens, saved_);
    savedType_ = PreviewType;
    savedScreen_ = ScreenIndex;
    savedClear_ = ClearOnStop;
}

void TLcdConfigModel::CancelEdit()
{
    // Without a prior BeginEdit there is no copy to restore, so nothing changes.
    if (!saved_[0])
        return;
    CopyScreens(saved_, Screens);
    PreviewType = savedType_;
    ScreenIndex = savedScreen_;
    ClearOnStop = savedClear_;
    // Line -1 lets Refresh pick the first insert again.
    Line = -1;
    Refresh();
}

TLCDScreen* TLcdConfigModel::Screen()
{
    return ScreenIndex >= 0 && ScreenIndex < int(Screens.size()) ? Screens[size_t(ScreenIndex)].get() : nullptr;
}

TInsert* TLcdConfigModel::Selected()
{
    TLCDScreen* s = Screen();
    return s && Line >= 0 && Line < int(s->Inserts.size()) ? s->Inserts[size_t(Line)].get() : nullptr;
}

void TLcdConfigModel::Refresh()
{
    TLCDScreen* s = Screen();
    if (!s)
        return;
    s->Render(Env);
    const int n = int(s->Inserts.size());
    // An index past the list is reset, then the first insert is selected when there is one; Line
    // stays -1 only on an empty screen.
    if (Line >= n)
        Line = -1;
    if (Line < 0 && n > 0)
        Line = 0;
}

std::vector<std::string> TLcdConfigModel::ProgramLines() const
{
    std::vector<std::string> lines;
    if (ScreenIndex < 0 || ScreenIndex >= int(Screens.size()))
        return lines;
    for (auto& ins : Screens[size_t(ScreenIndex)]->Inserts)
        lines.push_back(ins->Describe());
    return lines;
}

void TLcdConfigModel::Add()
{
    TLCDScreen* s = Screen();
    if (!s || !CanAdd())
        return;
    auto ins = std::make_unique<TInsert>();
    ins->Kind = uint8_t(KindIndex);
    s->Inserts.push_back(std::move(ins));
    // The new insert becomes the selection.
    Line = int(s->Inserts.size()) - 1;
    Refresh();
}

void TLcdConfigModel::Delete()
{
    TLCDScreen* s = Screen();
    // Selected is non-null only when Screen is, so s is valid below.
    if (!Selected())
        return;
    const int at = Line;
    // Deleting the first insert sets Line to -1, which Refresh turns into the new first insert.
    Line = at - 1;
    s->Inserts.erase(s->Inserts.begin() + at);
    Refresh();
}

void TLcdConfigModel::SetRowColumn(int row, int column)
{
    if (TInsert* i = Selected()) {
        i->Row = row;
        i->Column = column;
        Refresh();
    }
}

void TLcdConfigModel::SetText(const std::string& text)
{
    if (TInsert* i = Selected()) {
        i->Text = text;
        Refresh();
    }
}

void TLcdConfigModel::SetChannel(int channel)
{
    TInsert* i = Selected();
    // Only channels 0..7 are accepted; other values are ignored.
    if (i && channel >= 0 && channel <= 7) {
        i->Channel = channel;
        Refresh();
    }
}

TLcdInsertEditors TLcdConfigModel::Editors()
{
    TLcdInsertEditors e;
    if (TInsert* i = Selected()) {
        e.Text = i->Text;
        e.Row = i->Row;
        e.Column = i->Column;
        e.Channel = i->Channel;
        e.ChannelShown = HasChannel(i->Kind);
        e.FormatEnabled = e.ChannelShown;
    }
    return e;
}

// 8 pixels per column and 16 per row plus a margin: a 2x16 type gives 136 by 36.
int TLcdConfigModel::PreviewWidth() const { return LCDColumns(PreviewType) * 8 + 8; }
int TLcdConfigModel::PreviewHeight() const { return LCDRows(PreviewType) * 16 + 4; }

std::vector<TLcdPreviewCell> TLcdConfigModel::PreviewCells()
{
    std::vector<TLcdPreviewCell> cells;
    TLCDScreen* s = Screen();
    if (!s)
        return cells;
    const int columns = LCDColumns(PreviewType);
    const TInsert* selected = Selected();
    std::string text;
    for (auto& ins : s->Inserts) {
        ins->Render(text, Env);
        for (size_t k = 0; k < text.size(); ++k) {
            const int64_t col = int64_t(ins->Column) + int64_t(k);
            // Characters are clipped to the preview type's column count rather than the
            // 50-character line.
            if (col > columns)
                break;
            if (col < 1)
                continue;
            cells.push_back({int(col - 1) * 8, (ins->Row - 1) * 16, text[k], ins.get() == selected});
        }
    }
    return cells;
}

TLcdFormatFields TLcdConfigModel::FormatFields()
{
    TLcdFormatFields f;
    TInsert* i = Selected();
    if (!i)
        return f;
    const int k = i->Kind;
    f.Caption = i->Describe();
    // Bar and string fields may span the whole display width; every other kind is limited to 8
    // digits.
    f.MaxDigits = k == lkBar || k == lkString ? LCDColumns(PreviewType) : 8;
    f.Digits = i->Digits;
    f.Decimals = i->Decimals;
    f.ShowSign = i->ShowSign;
    f.NoLeadingZeros = !i->LeadingZeros;
    f.RightAlign = i->RightAlign;
    f.HighText = i->HighText;
    f.LowText = i->LowText;
    f.DigitsEnabled = (k >= lkInt && k <= lkHex) || k == lkBin || k == lkBar || k == lkString;
    f.DecimalsEnabled = k == lkFixed;
    f.HighLowEnabled = k == lkBool || k == lkBin;
    f.SignEnabled = k >= lkInt && k <= lkExp;
    f.ZerosEnabled = k >= lkInt && k <= lkFloat;
    f.RightEnabled = (k >= lkInt && k <= lkExp) || k == lkBar;
    return f;
}

void TLcdConfigModel::ApplyFormat(const TLcdFormatFields& f)
{
    TInsert* i = Selected();
    if (!i)
        return;
    // The limits come from the insert before it is changed, so MaxDigits reflects its kind and the
    // preview type.
    const TLcdFormatFields limits = FormatFields();
    // Digits are clamped to 1..MaxDigits, e.g. 40 for a bar on a 2x16 type becomes 16; decimals to
    // 1..8.
    i->Digits = std::clamp(f.Digits, 1, std::max(1, limits.MaxDigits));
    i->Decimals = std::clamp(f.Decimals, 1, 8);
    i->ShowSign = f.ShowSign;
    i->LeadingZeros = !f.NoLeadingZeros;
    i->RightAlign = f.RightAlign;
    i->HighText = f.HighText;
    i->LowText = f.LowText;
    Refresh();
}

std::string TLcdConfigModel::ScreenItemText(int screen, int language)
{
    const char* word = language == 1 ? "Screen " : language == 2 ? "\u00C9cran " : "Schirm ";
    char hex[16];
    // The number is shown again as two hex digits of its low byte: screen 10 in language 1 gives
    // "Screen 10 ($0A)".
    std::snprintf(hex, sizeof hex, " ($%02X)", screen & 0xFF);
    return word + std::to_string(screen) + hex;
}

} // namespace vk
