#pragma once
// What the memory editor shows and edits, apart from its widgets: a 64 KiB
// buffer of which the first Size bytes are the memory, shown in one of three
// views (hexadecimal and decimal eight bytes a row, binary one byte a row),
// cell checks with their normal forms, fill, the memory text file and the
// size list. The dialog (HexEditor.h) is a thin view over it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// The memory text file: one byte a line as two upper-case hexadecimal
// digits. Reading takes non-overlapping pairs of upper-case hexadecimal
// digits from each line and stops when size bytes are read; bytes the text
// does not supply are 0. Returns the number of bytes read.
int ReadMemoryText(std::string_view text, uint8_t* bytes, int size);
std::string MemoryText(const uint8_t* bytes, int size);
// Reads the file into the bytes; a file that cannot be opened clears them
// and gives -1.
int LoadMemoryFile(const std::string& path, uint8_t* bytes, int size);

class THexEditorModel {
public:
    enum { kHex = 0, kBin = 1, kDec = 2 };
    static constexpr int kCapacity = 65536;

    std::vector<uint8_t> Buffer = std::vector<uint8_t>(kCapacity, 0);
    int Size = 1024;
    int View = kHex;
    int FirstByte = 0;   // the byte of the top row

    // Rows are counted from 1, data columns 1..8, as in the grid.
    int RowCount() const { return View == kBin ? Size : Size / 8; }
    std::string RowLabel(int row) const;
    std::string ColumnHead(int column) const;
    std::string CellText(int row, int column) const;
    // The row that shows a byte in the current view.
    int RowOfByte(int byte) const { return View == kBin ? byte + 1 : byte / 8 + 1; }
    int ByteOfRow(int row) const { return View == kBin ? row - 1 : 8 * (row - 1); }

    // Checks a cell text of the current view; on success normal is its normal
    // form and value the byte (binary: the bit).
    bool CheckCell(const std::string& text, std::string& normal, int& value) const;
    // Checks and stores a cell; false (nothing stored) when it is invalid.
    bool StoreCell(int row, int column, const std::string& text, std::string& normal);
    // The warning of an invalid cell in the current view and language.
    std::string InvalidCellText(int language) const;
    static std::string InvalidCellCaption(int language);

    // Binary view: "1" becomes "0", anything else "1".
    void FlipBit(int row, int column);
    // Switches the view keeping the byte of the top row.
    void SetView(int view, int topRow);
    void Fill(uint8_t value);
    // The size list's index: 0 for 256 bytes up to 8 for 64 KiB. Bytes beyond
    // the old size keep what the buffer holds.
    void SetSizeIndex(int index);
    int SizeIndex() const;
    // Replaces the memory's bytes by the text's; returns the bytes read.
    int LoadText(std::string_view text);
    std::string SaveText() const { return MemoryText(Buffer.data(), Size); }

    static std::string BytesReadText(int count, int language);
};

} // namespace vk
