#pragma once
// The table element: a grid with one column per channel and a time and a
// date column, filled row by row by its component. Its rows go out as a
// semicolon-separated text file, as tab-separated text on the clipboard,
// and to the desktop's spreadsheet, word processor or text editor as a
// file the desktop opens; its web page shows them as plain lines.
#include "core/NumberFormat.h"
#include "panel/base/FP_Element.h"

#include <QTableWidget>

#include <array>
#include <functional>
#include <string>

class QMenu;

namespace vk {

// The grid; rows can be deleted from outside.
class TMyStringGrid : public QTableWidget {
public:
    explicit TMyStringGrid(QWidget* parent = nullptr) : QTableWidget(parent) {}
    void DeleteRow(int row) { removeRow(row); }
};

constexpr int kTableMaxChannels = 64;
// The grid never holds this many rows (header included): the oldest goes.
constexpr int kTableRowLimit = 30000;

// The table handed to another program: the spreadsheet gets the text file's
// content (".csv"), the word processor an HTML document with the table in
// the grid's font (".html"), the text editor the clipboard text (".txt").
enum class TTableTarget { Spreadsheet, WordProcessor, TextEditor };

class TTabelle : public TFP_Element {
    VK_ELEMENT(TTabelle)
public:
    // Where the files for other programs go; empty: the program's own
    // temporary folder.
    static std::string HandOverFolder;

    explicit TTabelle(QWidget* parent = nullptr);
    ~TTabelle() override;

    void WriteData(TWriter& w) const override;
    void ReadData(TReader& r, int version) override;
    int EditProperties() override;
    void SetHintergrundFarbe(TColor c) override;
    void WebPageSnapshot(TStringList& lines) override;

    int16_t GetKanal() const { return Kanal; }
    void SetKanal(int n);
    void Clear();
    // Row 0 is the header; data rows from 1. Columns 0..Kanal+1.
    int RowCount() const;
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);
    // Appends a row (or fills an empty first row) and returns its index.
    int NewRow();
    // Puts the current time and date into a row and shows it.
    void StampRow(int row);

    // The hotkey actions: 1 add, 2 reset, 3 copy on key down; 4..6 hand the
    // table to another program on key up.
    void HotkeyAction(int action);
    void HotkeyRelease(int action);
    // The pop-up menu's tags: 1 text file, 2 copy, 3..5 other programs.
    void MenuClick(int tag);
    QMenu* PopupMenu() const { return popup_; }

    // ---- exports ----
    // The header line and one line per data row, tab-separated.
    TStringList BuildTableText() const;
    // Those lines, each ending with CR LF.
    std::string ClipboardText() const;
    void CopyToClipboard() const;
    // The text file: ";" for the tabs, CR LF, Windows-1252 bytes.
    std::string TextFileBytes() const;
    // The HTML document for the word processor (UTF-8).
    std::string HtmlDocument() const;
    // Writes beside the file, then renames; throws std::runtime_error.
    void WriteTextFile(const std::string& fileName) const;
    // Asks for a file and writes it; a failure is shown, the table stays.
    void ExportTextFile();
    // Copies, writes the file for the target into the hand-over folder and
    // opens it; returns the file written, empty when that failed (shown).
    std::string HandOver(TTableTarget target);

    std::string WordTemplate;
    std::string ExcelTemplate;
    std::array<TFormat, kTableMaxChannels + 1> Formats;
    TMyStringGrid* Grid = nullptr;
    TColor TitleColor = 0xC0C0C0;
    TColor GridFontColor = 0;
    TColor GridColor = 0xFFFFFF;
    std::function<void()> OnAddRow;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildPopup();
    void applyGridLook();
    void setHeader(int col, const std::string& text);
    int16_t Kanal = 0;
    QMenu* popup_ = nullptr;
};

} // namespace vk
